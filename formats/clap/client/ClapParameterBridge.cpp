/*
 * Connects the processor's parameters, through ParameterTraffic, to the host's parameter calls and
 * events. The constructor computes each host ID once, so ids[i] belongs to traffic index i, and
 * lookups by ID scan that list. Values from the host enter through applyHostEvent. Editor changes
 * arrive through the traffic callback and are put in a fixed-size FIFO, with a flush request to
 * the host. sendQueuedEvents later drains the FIFO into the host's output list.
 */
#include "ClapParameterBridge.h"

#include <cmath>

// If two IDs share the masked hash, indexOf always finds the earlier one.
KvClapId ClapParameterBridge::clapIdFor (const juce::String& parameterId) noexcept
{
    // The VST3 build's ids: the ID's hash with the top bit clear, which some hosts reserve.
    return (KvClapId) parameterId.hashCode() & 0x7fffffffu;
}

ClapParameterBridge::ClapParameterBridge (juce::AudioProcessor& processor)
    : traffic (processor, [this] (ParameterTraffic::EditorChange change, int index, float value) { queue (change, index, value); })
{
    for (int i = 0; i < traffic.count(); ++i)
        ids.push_back (clapIdFor (traffic.identifier (i)));
}

void ClapParameterBridge::attachHost (const KvClapHost* newHost, const KvClapHostParams* newHostParams) noexcept
{
    host = newHost;
    hostParams = newHostParams;
}

int ClapParameterBridge::indexOf (KvClapId id) const noexcept
{
    for (size_t i = 0; i < ids.size(); ++i)
        if (ids[i] == id)
            return (int) i;

    return -1;
}

// Values are always reported normalised, from 0 to 1, whatever the parameter's own range. The name
// is cut one short of the buffer to leave room for its terminator.
bool ClapParameterBridge::getInfo (uint32_t index, KvClapParamInfo& info) const
{
    if (index >= count())
        return false;

    auto& parameter = traffic.parameter ((int) index);
    info = {};
    info.id = ids[index];
    info.flags = (parameter.isAutomatable() ? (uint32_t) kvClapParamIsAutomatable : 0u)
                 | (parameter.isDiscrete() ? (uint32_t) kvClapParamIsStepped : 0u);
    parameter.getName (KV_CLAP_NAME_SIZE - 1).copyToUTF8 (info.name, sizeof (info.name));
    info.minValue = 0.0;
    info.maxValue = 1.0;
    info.defaultValue = (double) parameter.getDefaultValue();
    return true;
}

bool ClapParameterBridge::getValue (KvClapId id, double& value) const noexcept
{
    const auto index = indexOf (id);

    // An ID that belongs to no parameter is refused, not read as some default.
    if (index < 0)
        return false;

    value = (double) traffic.parameter (index).getValue();
    return true;
}

bool ClapParameterBridge::valueToText (KvClapId id, double value, char* text, uint32_t capacity) const
{
    const auto index = indexOf (id);

    // A zero capacity leaves no room for the terminator. Values that are not finite cannot be
    // formatted, so both cases are refused.
    if (index < 0 || text == nullptr || capacity == 0 || ! std::isfinite (value))
        return false;

    // The text is held to one character less than the capacity and to at most 1024 characters. For
    // example, a capacity of 64 allows at most 63 characters.
    const auto maximumLength = (int) juce::jmin (capacity - 1, (uint32_t) 1024);
    // A value outside 0 to 1 is clamped before formatting, so 1.5 is shown as the text for 1.
    const auto shown = traffic.parameter (index).getText ((float) juce::jlimit (0.0, 1.0, value), maximumLength);
    shown.copyToUTF8 (text, capacity);
    return true;
}

bool ClapParameterBridge::textToValue (KvClapId id, const char* text, double& value) const
{
    const auto index = indexOf (id);

    if (index < 0 || text == nullptr)
        return false;

    const auto read = traffic.parameter (index).getValueForText (juce::String::fromUTF8 (text));

    // A parse that is not finite is refused rather than clamped. Finite results outside 0 to 1 are
    // clamped below.
    if (! std::isfinite (read))
        return false;

    value = juce::jlimit (0.0, 1.0, (double) read);
    return true;
}

void ClapParameterBridge::applyHostEvent (const KvClapEventHeader& header) noexcept
{
    // Only core-space parameter-value events at least as large as that struct are read, so the
    // cast below stays within the event. All other events are skipped.
    if (header.spaceId != KV_CLAP_CORE_EVENT_SPACE_ID || header.type != kvClapEventParamValue
        || header.size < sizeof (KvClapEventParamValue))
        return;

    const auto& event = reinterpret_cast<const KvClapEventParamValue&> (header);
    const auto index = indexOf (event.paramId);

    if (index < 0 || ! std::isfinite (event.value))
        return;

    // After each accepted value, the host is asked to call back on its main thread.
    traffic.applyHostValue (index, event.value);

    if (host != nullptr && host->requestCallback != nullptr)
        host->requestCallback (host);
}

void ClapParameterBridge::queue (ParameterTraffic::EditorChange change, int index, float value)
{
    // Before attachHost nothing is queued, because there would be nobody to flush to.
    if (host == nullptr)
        return;

    const auto type = change == ParameterTraffic::EditorChange::value          ? kvClapEventParamValue
                      : change == ParameterTraffic::EditorChange::gestureBegin ? kvClapEventParamGestureBegin
                                                                               : kvClapEventParamGestureEnd;

    // Asks for one slot. If the FIFO is full, both block sizes are zero.
    const auto scope = outgoingFifo.write (1);

    // A host that neither processes nor flushes for a thousand changes has stopped
    // listening; the processor holds the values all the same.
    if (scope.blockSize1 + scope.blockSize2 == 0)
        return;

    // The single slot sits in whichever of the two blocks holds it.
    outgoing[(size_t) (scope.blockSize1 > 0 ? scope.startIndex1 : scope.startIndex2)] = { (uint16_t) type,
                                                                                          ids[(size_t) index],
                                                                                          (double) value };

    if (hostParams != nullptr && hostParams->requestFlush != nullptr)
        hostParams->requestFlush (host);
}

void ClapParameterBridge::sendQueuedEvents (const KvClapOutputEvents* out) noexcept
{
    if (out == nullptr || out->tryPush == nullptr)
        return;

    // Takes every ready change at once. The read is finished when scope goes, whether or not
    // tryPush accepted each event.
    const auto scope = outgoingFifo.read (outgoingFifo.getNumReady());

    scope.forEach (
        [&] (int slot)
        {
            const auto& change = outgoing[(size_t) slot];

            if (change.type == kvClapEventParamValue)
            {
                KvClapEventParamValue event {};
                event.header = { sizeof (event), 0, KV_CLAP_CORE_EVENT_SPACE_ID, kvClapEventParamValue, 0 };
                event.paramId = change.id;
                // -1 for note, port, channel and key marks the value as meant for the parameter as
                // a whole, not for one note.
                event.noteId = -1;
                event.portIndex = event.channel = event.key = -1;
                event.value = change.value;
                out->tryPush (out, &event.header);
            }
            else
            {
                // A gesture event carries only the parameter ID; its type, begin or end, comes
                // from the queued change.
                KvClapEventParamGesture event {};
                event.header = { sizeof (event), 0, KV_CLAP_CORE_EVENT_SPACE_ID, change.type, 0 };
                event.paramId = change.id;
                out->tryPush (out, &event.header);
            }
        });
}
