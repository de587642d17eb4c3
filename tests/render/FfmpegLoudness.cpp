/*
 * Runs ffmpeg from a fixed path with its ebur128 filter on a file, sends the decoded audio to a
 * null output, and reads the integrated loudness, loudness range and true peak from the summary
 * printed at the end. measure gives no result when the process cannot start or exits with an
 * error, when no summary is printed, or when any of the three figures is missing.
 */
#include "FfmpegLoudness.h"

namespace FfmpegLoudness
{
namespace
{
const juce::File ffmpeg ("/usr/bin/ffmpeg");

/** The number after "label:" on the first summary line that starts with it ("-inf" included). */
std::optional<double> readValue (const juce::StringArray& summary, const juce::String& label)
{
    for (const auto& line : summary)
    {
        const auto text = line.trim();

        if (! text.startsWith (label + ":"))
            continue;

        // For a line such as "I: -23.0 LUFS", this takes the text after the colon up to the next
        // space, giving "-23.0".
        const auto value = text.fromFirstOccurrenceOf (":", false, false).trim().upToFirstOccurrenceOf (" ", false, false);

        // The text -inf is turned into negative infinity explicitly instead of being passed to
        // getDoubleValue.
        if (value == "-inf")
            return -std::numeric_limits<double>::infinity();

        return value.getDoubleValue();
    }

    return std::nullopt;
}
} // namespace

bool isInstalled() { return ffmpeg.existsAsFile(); }

std::optional<Figures> measure (const juce::File& file)
{
    juce::ChildProcess process;

    if (! process.start (juce::StringArray { ffmpeg.getFullPathName(),
                                             "-hide_banner",
                                             "-nostats",
                                             "-i",
                                             file.getFullPathName(),
                                             "-af",
                                             "ebur128=peak=true",
                                             "-f",
                                             "null",
                                             "-" }))
        return std::nullopt;

    const auto output = process.readAllProcessOutput();
    // Waits up to 60 seconds; the exit code is checked next.
    process.waitForProcessToFinish (60000);

    if (process.getExitCode() != 0 || ! output.contains ("Summary:"))
        return std::nullopt;

    // Only lines after the last "Summary:" are searched, so values printed earlier in the output
    // cannot match.
    const auto summary = juce::StringArray::fromLines (output.fromLastOccurrenceOf ("Summary:", false, false));
    const auto integrated = readValue (summary, "I");
    const auto range = readValue (summary, "LRA");
    const auto truePeak = readValue (summary, "Peak");

    if (! integrated.has_value() || ! range.has_value() || ! truePeak.has_value())
        return std::nullopt;

    return Figures { *integrated, *range, *truePeak };
}
} // namespace FfmpegLoudness
