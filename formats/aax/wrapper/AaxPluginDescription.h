#pragma once

#include "KalvorenAaxInterface.h"

/** What ACFRegisterPlugin runs: describes the plug-in into the host's records.
    A refusal from the host is raised as an AaxResultError carrying the host's result.
*/
namespace AaxPluginDescription
{
KvAaxResult describe (KvAaxDescriptionHost& host);
}
