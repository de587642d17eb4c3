#pragma once

#include "FileRow.h"

#include <juce_events/juce_events.h>

#include <functional>

/**
    Reads a newly added file in the background: its length and format, and its loudness and
    true peak measured over the whole file, so the list shows them before anything is levelled.
*/
class InputProbe : public juce::ThreadPoolJob
{
public:
    struct Facts
    {
        double seconds = 0.0;
        juce::String formatDescription, error;
        LoudnessMeter::Figures figures;
    };

    /** `done` is called on the message thread, unless the job was stopped first. */
    InputProbe (juce::File input, std::function<void (const Facts&)> done);

    JobStatus runJob() override;

    /** Reads and measures without a thread of its own. */
    static Facts measure (const juce::File& input, const std::function<bool()>& shouldStop);

private:
    const juce::File input;
    const std::function<void (const Facts&)> done;
};
