#pragma once

#include "engine/ParameterTable.h"
#include "engine/TrimEngine.h"

/** The engine's scales as the plug-in's parameter table states them, as the processor hands them over. */
inline TrimEngine::Scales tableScales()
{
    return { { ParameterTable::level.unitMinimum, ParameterTable::level.unitMaximum },
             { ParameterTable::sense.unitMinimum, ParameterTable::sense.unitMaximum } };
}
