#pragma once

#include "LevelStatistics.h"
#include "TruePeakMeter.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <limits>
#include <memory>
#include <vector>

/**
    EBU R128 loudness of one signal at its own sample rate and channel layout, measured by
    libebur128 as the signal streams past: integrated loudness, loudness range and the
    short-term (3 s) loudness every 100 ms, the hops LevelStatistics uses too, as the mean
    of libebur128's readings of the last thirty 100 ms. True peak
    comes from the tool's own TruePeakMeter, which skips the stretches that cannot beat the
    peak so far and so costs a fraction of libebur128's.
*/
class LoudnessMeter
{
public:
    /** The quietest loudness that counts; integrated loudness below it is no loudness at all. */
    static constexpr double absoluteGateLufs = -70.0;
    static constexpr double nothingHeard = -std::numeric_limits<double>::infinity();

    /** Loudness in LUFS, range in LU, true peak in dBTP; -infinity where nothing was heard. */
    struct Figures
    {
        double integratedLufs = nothingHeard, rangeLu = 0.0, truePeakDbtp = nothingHeard, maxShortTermLufs = nothingHeard;

        bool isMeasurable() const noexcept { return integratedLufs > absoluteGateLufs; }
    };

    /** Everything, or only what a loudness target needs: integrated loudness and true peak. */
    enum class Scope
    {
        everything,
        integratedAndPeak
    };

    /** nullptr where libebur128 cannot measure that layout or rate (below 16 Hz, for one). */
    static std::unique_ptr<LoudnessMeter> create (int channels, double sampleRate, Scope = Scope::everything);
    ~LoudnessMeter();

    /** Adds the next stretch of the signal: the buffer's first `channels` channels. */
    void add (const juce::AudioBuffer<float>& buffer, int numSamples);

    /** Takes a short-term reading for a final partial hop; call once after the last add(). */
    void finish();

    Figures getFigures() const;

    /** Short-term loudness at the end of each 100 ms hop, in LUFS (-infinity in silence). */
    const std::vector<float>& getShortTermHistory() const noexcept { return shortTermHistory; }

private:
    /** libebur128's state, kept out of this header: its type cannot be declared ahead. */
    struct State;

    LoudnessMeter (std::unique_ptr<State>, int channels, double sampleRate, Scope);

    void addFrames (const juce::AudioBuffer<float>& buffer, int start, int numSamples);
    void readShortTerm();
    double shortTermOfWholeHops();

    static constexpr int hopMilliseconds = (int) (LevelStatistics::hopSeconds * 1000.0 + 0.5);
    static constexpr int hopsPerShortTerm = 3000 / hopMilliseconds; // the short-term window is 3 s

    std::unique_ptr<State> state;
    TruePeakMeter truePeak;
    const int channels;
    const bool readsShortTerm;
    const int hopLength;
    /** Whether libebur128's 100 ms window is exactly one hop: at every rate with a whole
        number of samples in 100 ms. */
    const bool readsWholeHops;
    int samplesInHop = 0;
    /** The mean square of the last hops, oldest overwritten first. */
    std::array<double, hopsPerShortTerm> hopEnergies {};
    int nextHop = 0;
    std::vector<float> interleaved;
    std::vector<float> shortTermHistory;
    double maxShortTermLufs = nothingHeard;
};
