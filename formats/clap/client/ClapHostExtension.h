#pragma once

#include "KalvorenClapInterface.h"

/** One of the host's extension tables, or null where the host does not offer it. */
template <typename Extension>
const Extension* clapHostExtension (const KvClapHost* host, const char* id)
{
    if (host == nullptr || host->getExtension == nullptr)
        return nullptr;

    return static_cast<const Extension*> (host->getExtension (host, id));
}
