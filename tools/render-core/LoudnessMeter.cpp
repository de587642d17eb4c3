#include "LoudnessMeter.h"

#include "LevelStatistics.h"

#include <ebur128.h>

#include <cmath>

struct LoudnessMeter::State
{
    explicit State (ebur128_state* stateToOwn)
        : meter (stateToOwn)
    {
    }

    ~State() { ebur128_destroy (&meter); }

    ebur128_state* meter;

    JUCE_DECLARE_NON_COPYABLE (State)
};

std::unique_ptr<LoudnessMeter> LoudnessMeter::create (int channels, double sampleRate, Scope scope)
{
    if (channels < 1 || sampleRate < 16.0)
        return {};

    // Without a histogram the meter keeps one value per 100 ms block, so integrated loudness
    // is exact (the histogram rounds it to 0.1 LU bins) at about 1 MB per hour of audio.
    // Range and short-term readings cost a 3 s window and its history, so only when read.
    const int modes = scope == Scope::everything ? (EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_S) : EBUR128_MODE_I;
    auto* meter = ebur128_init ((unsigned int) channels, (unsigned long) juce::roundToInt (sampleRate), modes);

    if (meter == nullptr)
        return {};

    auto state = std::make_unique<State> (meter);
    return std::unique_ptr<LoudnessMeter> (new LoudnessMeter (std::move (state), channels, sampleRate, scope));
}

LoudnessMeter::LoudnessMeter (std::unique_ptr<State> stateToUse, int channelsToMeasure, double sampleRate, Scope scope)
    : state (std::move (stateToUse))
    , truePeak (channelsToMeasure, sampleRate)
    , channels (channelsToMeasure)
    , readsShortTerm (scope == Scope::everything)
    , hopLength (juce::jmax (1, juce::roundToInt (sampleRate * LevelStatistics::hopSeconds)))
    , readsWholeHops ((juce::int64) hopLength * 1000 == (juce::int64) juce::roundToInt (sampleRate) * hopMilliseconds)
{
}

LoudnessMeter::~LoudnessMeter() = default;

void LoudnessMeter::add (const juce::AudioBuffer<float>& buffer, int numSamples)
{
    jassert (buffer.getNumChannels() >= channels);
    truePeak.add (buffer, numSamples);

    if (! readsShortTerm)
    {
        addFrames (buffer, 0, numSamples);
        return;
    }

    // Fed up to each hop boundary, then read, so the short-term curve lines up with the levels.
    for (int start = 0; start < numSamples;)
    {
        const int length = juce::jmin (numSamples - start, hopLength - samplesInHop);
        addFrames (buffer, start, length);
        start += length;
        samplesInHop += length;

        if (samplesInHop == hopLength)
            readShortTerm();
    }
}

void LoudnessMeter::finish()
{
    truePeak.finish();

    if (readsShortTerm && samplesInHop > 0)
        readShortTerm();
}

namespace
{
// libebur128's conversions between a mean square and loudness (ITU-R BS.1770).
double toLoudness (double energy) { return energy > 0.0 ? 10.0 * std::log10 (energy) - 0.691 : LoudnessMeter::nothingHeard; }
double toEnergy (double loudness) { return std::isfinite (loudness) ? std::pow (10.0, (loudness + 0.691) / 10.0) : 0.0; }
} // namespace

void LoudnessMeter::addFrames (const juce::AudioBuffer<float>& buffer, int start, int numSamples)
{
    // libebur128 takes interleaved frames.
    interleaved.resize ((size_t) (numSamples * channels));

    for (int channel = 0; channel < channels; ++channel)
    {
        const float* source = buffer.getReadPointer (channel, start);

        for (int i = 0; i < numSamples; ++i)
            interleaved[(size_t) (i * channels + channel)] = source[i];
    }

    ebur128_add_frames_float (state->meter, interleaved.data(), (size_t) numSamples);
}

void LoudnessMeter::readShortTerm()
{
    double loudness = nothingHeard;

    if (readsWholeHops && samplesInHop == hopLength)
        loudness = shortTermOfWholeHops();
    else
        ebur128_loudness_shortterm (state->meter, &loudness);

    samplesInHop = 0;
    shortTermHistory.push_back ((float) loudness);
    maxShortTermLufs = juce::jmax (maxShortTermLufs, loudness);
}

double LoudnessMeter::shortTermOfWholeHops()
{
    // The mean square of 3 s is the mean of its thirty 100 ms mean squares: reading only the
    // newest 100 ms from libebur128 costs a thirtieth of having it read all 3 s every time.
    double hopLoudness = nothingHeard;
    ebur128_loudness_window (state->meter, (unsigned long) hopMilliseconds, &hopLoudness);
    hopEnergies[(size_t) nextHop] = toEnergy (hopLoudness);
    nextHop = (nextHop + 1) % hopsPerShortTerm;

    double sum = 0.0;

    for (const auto energy : hopEnergies)
        sum += energy;

    return toLoudness (sum / hopsPerShortTerm);
}

LoudnessMeter::Figures LoudnessMeter::getFigures() const
{
    Figures figures;
    ebur128_loudness_global (state->meter, &figures.integratedLufs);

    if (readsShortTerm)
        ebur128_loudness_range (state->meter, &figures.rangeLu);

    const double peak = truePeak.getPeak();
    figures.truePeakDbtp = peak > 0.0 ? 20.0 * std::log10 (peak) : nothingHeard;
    figures.maxShortTermLufs = maxShortTermLufs;
    return figures;
}
