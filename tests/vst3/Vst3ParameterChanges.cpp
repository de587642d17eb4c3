/*
 * Implements the parameter-change interfaces a host passes with a process call, built from a plain
 * list of id and value pairs. Each pair becomes one Queue holding a single point at sample offset
 * 0, and the outer object hands the queues out by index in list order. Both classes answer
 * queryInterface for their own interface and FUnknown, and refuse the calls that would add data.
 */
#include "Vst3ParameterChanges.h"

using namespace Steinberg;

namespace
{
template <typename Interface>
tresult answerInterface (Interface* self, const TUID requested, void** object)
{
    // Either id returns the same pointer. No reference is added, since addRef does nothing for
    // these objects.
    if (FUnknownPrivate::iidEqual (requested, Interface::iid) || FUnknownPrivate::iidEqual (requested, FUnknown::iid))
    {
        *object = self;
        return kResultOk;
    }

    *object = nullptr;
    return kNoInterface;
}
} // namespace

Vst3ParameterChanges::Vst3ParameterChanges (const std::vector<std::pair<Vst::ParamID, Vst::ParamValue>>& changes)
{
    for (const auto& [id, value] : changes)
        queues.emplace_back (id, value);
}

tresult PLUGIN_API Vst3ParameterChanges::queryInterface (const TUID requested, void** object)
{
    return answerInterface<Vst::IParameterChanges> (this, requested, object);
}

int32 PLUGIN_API Vst3ParameterChanges::getParameterCount() { return (int32) queues.size(); }

Vst::IParamValueQueue* PLUGIN_API Vst3ParameterChanges::getParameterData (int32 index)
{
    // Negative or past-the-end indexes give null instead of reading outside the vector.
    return index >= 0 && index < (int32) queues.size() ? &queues[(size_t) index] : nullptr;
}

// The plug-in only reads what the host sends.
Vst::IParamValueQueue* PLUGIN_API Vst3ParameterChanges::addParameterData (const Vst::ParamID&, int32&) { return nullptr; }

Vst3ParameterChanges::Queue::Queue (Vst::ParamID parameter, Vst::ParamValue newValue)
    : id (parameter)
    , value (newValue)
{
}

tresult PLUGIN_API Vst3ParameterChanges::Queue::queryInterface (const TUID requested, void** object)
{
    return answerInterface<Vst::IParamValueQueue> (this, requested, object);
}

tresult PLUGIN_API Vst3ParameterChanges::Queue::getPoint (int32 index, int32& sampleOffset, Vst::ParamValue& pointValue)
{
    // Only point 0 exists, in line with getPointCount returning 1.
    if (index != 0)
        return kInvalidArgument;

    sampleOffset = 0;
    pointValue = value;
    return kResultOk;
}

tresult PLUGIN_API Vst3ParameterChanges::Queue::addPoint (int32, Vst::ParamValue, int32&) { return kResultFalse; }
