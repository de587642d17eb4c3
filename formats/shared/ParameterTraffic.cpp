/*
 * Collects the processor's parameters once and applies host values without locks, flagging each
 * one. It later replays the flagged values to listeners on the main thread, under a Silence, so
 * they are not echoed to the sink. Changes the processor reports for its listeners reach the sink
 * through pass().
 */
#include "ParameterTraffic.h"

#include <cmath>

namespace
{
/** A stepped parameter only ever holds one of its steps, as the host shows it. */
float snapped (const juce::AudioProcessorParameter& parameter, double value) noexcept
{
    auto normalised = (float) juce::jlimit (0.0, 1.0, value);

    if (parameter.isDiscrete() && parameter.getNumSteps() > 1)
    {
        const auto intervals = (float) (parameter.getNumSteps() - 1);
        // With 5 steps there are 4 intervals: 0.3 becomes round(1.2) / 4 = 0.25.
        normalised = std::round (normalised * intervals) / intervals;
    }

    return normalised;
}
} // namespace

ParameterTraffic::ParameterTraffic (juce::AudioProcessor& p, EditorSink editorSink)
    : processor (p)
    , sink (std::move (editorSink))
{
    for (auto* parameter : processor.getParameters())
        parameters.push_back (parameter);

    // Sized once from the parameters collected above, and indexed like them; every index is
    // checked against count() first.
    changedByHost = std::make_unique<std::atomic<bool>[]> (parameters.size());

    for (size_t i = 0; i < parameters.size(); ++i)
        changedByHost[i] = false;

    processor.addListener (this);
}

ParameterTraffic::~ParameterTraffic() { processor.removeListener (this); }

juce::String ParameterTraffic::identifier (int index) const
{
    auto& p = parameter (index);

    if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (&p))
        return withId->paramID;

    return juce::String (p.getParameterIndex());
}

void ParameterTraffic::applyHostValue (int index, double normalised) noexcept
{
    // Out-of-range indices and NaN or infinite values are dropped without setting a flag.
    if (! juce::isPositiveAndBelow (index, count()) || ! std::isfinite (normalised))
        return;

    // Only the value itself here: telling listeners takes locks, so that waits for the main thread.
    auto& target = parameter (index);
    target.setValue (snapped (target, normalised));
    changedByHost[(size_t) index] = true;
}

void ParameterTraffic::notifyListenersOfHostValues()
{
    // Keeps the callbacks these messages trigger from going back to the host as editor changes.
    const Silence silence (*this);

    // exchange clears each flag as it reads it, so a value the host sets meanwhile is flagged
    // again and told on the next call.
    for (size_t i = 0; i < parameters.size(); ++i)
        if (changedByHost[i].exchange (false))
            parameters[i]->sendValueChangedMessageToListeners (parameters[i]->getValue());
}

void ParameterTraffic::pass (EditorChange change, int index, float value)
{
    if (! silenced && sink && juce::isPositiveAndBelow (index, count()))
        sink (change, index, value);
}

void ParameterTraffic::audioProcessorParameterChanged (juce::AudioProcessor*, int index, float newValue)
{
    pass (EditorChange::value, index, newValue);
}

void ParameterTraffic::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index)
{
    pass (EditorChange::gestureBegin, index, 0.0f);
}

void ParameterTraffic::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index)
{
    pass (EditorChange::gestureEnd, index, 0.0f);
}
