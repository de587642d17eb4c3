#pragma once

#include "KalvorenAaxInterface.h"

/** A failed result raised inside the plug-in; the entry point that catches it returns the result. */
class AaxResultError
{
public:
    explicit AaxResultError (KvAaxResult resultToReport) noexcept
        : result (resultToReport)
    {
    }

    /** Raises any result other than success, so a host's refusal ends the call that met it. */
    static void check (KvAaxResult resultOfHostCall)
    {
        if (resultOfHostCall != kvAaxOk)
            throw AaxResultError (resultOfHostCall);
    }

    /** Runs fn, turning whatever leaves it into a result: nothing escapes into the host. */
    template <typename Function>
    static KvAaxResult guard (Function&& fn) noexcept
    {
        try
        {
            return fn();
        }
        catch (const AaxResultError& error)
        {
            return error.result;
        }
        catch (...)
        {
            return kvAaxErrorUnexpected;
        }
    }

    const KvAaxResult result;
};
