#pragma once

#include "FileJob.h"

/** The per-file report printed after a render: formats, peaks, level spread, gain, speed. */
class SummaryPrinter
{
public:
    static juce::String describe (const FileJob& job);

private:
    static juce::String formatDuration (double seconds);
    static juce::String formatDb (double value, bool withSign);
};
