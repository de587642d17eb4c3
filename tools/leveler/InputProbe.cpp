/*
 * Measures one file's length, format, loudness and true peak, through the JUCE readers that
 * RenderPlan registers or, when none opens the file, through MediaInput's decoder. runJob runs
 * measure on a pool thread with shouldExit as the stop test, and posts the facts to the message
 * thread only if it was not stopped. A stop cuts measuring short and leaves the figures at their
 * defaults.
 */
#include "InputProbe.h"

#include "MediaInput.h"
#include "RenderPlan.h"

#include <cmath>

InputProbe::InputProbe (juce::File inputToRead, std::function<void (const Facts&)> onDone)
    : juce::ThreadPoolJob ("input probe")
    , input (std::move (inputToRead))
    , done (std::move (onDone))
{
}

juce::ThreadPoolJob::JobStatus InputProbe::runJob()
{
    const auto facts = measure (input, [this] { return shouldExit(); });

    if (! shouldExit())
        juce::MessageManager::callAsync ([callback = done, facts] { callback (facts); });

    return jobHasFinished;
}

namespace
{
juce::String describeLayout (const juce::String& formatName, double sampleRate, int channels)
{
    const double kilohertz = sampleRate / 1000.0;
    // Whole kilohertz print without decimals and others with one: 48000 gives "48 kHz" and 44100
    // gives "44.1 kHz"; six channels read "6 channels".
    return formatName + ", " + juce::String (kilohertz, std::floor (kilohertz) == kilohertz ? 0 : 1) + " kHz, "
           + (channels == 1   ? "mono"
              : channels == 2 ? "stereo"
                              : juce::String (channels) + " channels");
}

// MP3, AAC, Opus and the audio of videos: decoded once through the core's FFmpeg reader.
void measureMedia (const juce::File& input, const std::function<bool()>& shouldStop, InputProbe::Facts& facts)
{
    std::unique_ptr<MediaInput> media;

    // A folder gets its own message rather than the generic one.
    if (input.isDirectory() || MediaInput::open (input, 0, media).failed())
    {
        facts.error = input.isDirectory() ? "a folder" : "not an audio file this program reads";
        return;
    }

    const auto& info = media->getInfo();
    facts.formatDescription = describeLayout (info.codecName.toUpperCase(), info.sampleRate, info.channels);
    const auto meter = LoudnessMeter::create (info.channels, info.sampleRate, LoudnessMeter::Scope::integratedAndPeak);

    if (meter == nullptr)
        return;

    juce::AudioBuffer<float> buffer;
    MediaInput::Outcome outcome;
    const auto take = [&] (const float* const* channels, int numSamples)
    {
        // The buffer only refers to the decoder's channel data, without copying; the callback
        // returns false once a stop is asked.
        buffer.setDataToReferTo (const_cast<float**> (channels), info.channels, numSamples);
        meter->add (buffer, numSamples);
        return ! shouldStop();
    };

    if (media->decode (take, outcome).failed() || shouldStop())
        return;

    // Length comes from the frames actually decoded: 480000 frames at 48000 Hz give 10 s.
    facts.seconds = (double) outcome.frames / info.sampleRate;
    meter->finish();
    facts.figures = meter->getFigures();
}
} // namespace

InputProbe::Facts InputProbe::measure (const juce::File& input, const std::function<bool()>& shouldStop)
{
    Facts facts;
    juce::AudioFormatManager formats;
    RenderPlan::registerFormats (formats);
    const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (input));

    if (reader == nullptr)
    {
        measureMedia (input, shouldStop, facts);
        return facts;
    }

    const int channels = (int) reader->numChannels;
    // A zero sample rate gives a length of 0 instead of dividing by zero.
    facts.seconds = reader->sampleRate > 0.0 ? (double) reader->lengthInSamples / reader->sampleRate : 0.0;
    facts.formatDescription =
        describeLayout (reader->getFormatName().upToFirstOccurrenceOf (" ", false, false), reader->sampleRate, channels);

    const auto meter = LoudnessMeter::create (channels, reader->sampleRate, LoudnessMeter::Scope::integratedAndPeak);

    if (meter == nullptr)
        return facts;

    constexpr int chunk = 65536;
    juce::AudioBuffer<float> buffer (channels, chunk);

    for (juce::int64 position = 0; position < reader->lengthInSamples; position += chunk)
    {
        if (shouldStop())
            return facts;

        // The last chunk is shorter: 100000 samples are read as 65536 and then 34464.
        const int length = (int) juce::jmin ((juce::int64) chunk, reader->lengthInSamples - position);

        // A failed read ends the loop, and the figures cover what was read up to that point.
        if (! reader->read (&buffer, 0, length, position, true, true))
            break;

        meter->add (buffer, length);
    }

    meter->finish();
    facts.figures = meter->getFigures();
    return facts;
}
