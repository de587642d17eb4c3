#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/**
    An independent EBU R128 meter: Debian's ffmpeg and its ebur128 filter, run on a file.
    Its summary prints one decimal, so its figures carry up to 0.05 of rounding.
*/
namespace FfmpegLoudness
{
struct Figures
{
    double integratedLufs, rangeLu, truePeakDbtp;
};

bool isInstalled();

/** The summary of the filter, or nothing when ffmpeg fails or prints no summary. */
std::optional<Figures> measure (const juce::File& file);
} // namespace FfmpegLoudness
