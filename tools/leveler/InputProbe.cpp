#include "InputProbe.h"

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

InputProbe::Facts InputProbe::measure (const juce::File& input, const std::function<bool()>& shouldStop)
{
    Facts facts;
    juce::AudioFormatManager formats;
    RenderPlan::registerFormats (formats);
    const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (input));

    if (reader == nullptr)
    {
        facts.error = input.isDirectory() ? "a folder" : "not an audio file this program reads";
        return facts;
    }

    const int channels = (int) reader->numChannels;
    facts.seconds = reader->sampleRate > 0.0 ? (double) reader->lengthInSamples / reader->sampleRate : 0.0;
    const double kilohertz = reader->sampleRate / 1000.0;
    facts.formatDescription = reader->getFormatName().upToFirstOccurrenceOf (" ", false, false) + ", "
                              + juce::String (kilohertz, std::floor (kilohertz) == kilohertz ? 0 : 1) + " kHz, "
                              + (channels == 1   ? "mono"
                                 : channels == 2 ? "stereo"
                                                 : juce::String (channels) + " channels");

    const auto meter = LoudnessMeter::create (channels, reader->sampleRate, LoudnessMeter::Scope::integratedAndPeak);

    if (meter == nullptr)
        return facts;

    constexpr int chunk = 65536;
    juce::AudioBuffer<float> buffer (channels, chunk);

    for (juce::int64 position = 0; position < reader->lengthInSamples; position += chunk)
    {
        if (shouldStop())
            return facts;

        const int length = (int) juce::jmin ((juce::int64) chunk, reader->lengthInSamples - position);

        if (! reader->read (&buffer, 0, length, position, true, true))
            break;

        meter->add (buffer, length);
    }

    meter->finish();
    facts.figures = meter->getFigures();
    return facts;
}
