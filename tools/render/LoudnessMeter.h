#pragma once

#include "TruePeakMeter.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <limits>
#include <memory>
#include <vector>

/**
    EBU R128 loudness of one signal at its own sample rate and channel layout, measured as
    the signal streams past: integrated loudness, loudness range, true peak, and the
    short-term (3 s) loudness every 100 ms, the hops LevelStatistics uses too.

    The K-weighting filters run on each channel's block in turn and keep one energy per
    100 ms, from which every figure follows (ITU-R BS.1770, EBU Tech 3341 and 3342). It is
    checked against libebur128, which measures the same at about a tenth of the speed.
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

    /** nullptr where loudness cannot be measured at that layout or rate (below 16 Hz, for one). */
    static std::unique_ptr<LoudnessMeter> create (int channels, double sampleRate, Scope = Scope::everything);

    /** Adds the next stretch of the signal: the buffer's first `channels` channels. */
    void add (const juce::AudioBuffer<float>& buffer, int numSamples);

    /** Takes a short-term reading for a final partial hop; call once after the last add(). */
    void finish();

    Figures getFigures() const;

    /** Short-term loudness at the end of each 100 ms hop, in LUFS (-infinity in silence). */
    const std::vector<float>& getShortTermHistory() const noexcept { return shortTermHistory; }

private:
    /** Transposed direct form II, one per filter stage. */
    struct Biquad
    {
        double b0, b1, b2, a1, a2;
    };

    LoudnessMeter (int channels, double sampleRate, Scope);

    void addFrames (const juce::AudioBuffer<float>& buffer, int start, int numSamples);
    void closeHop();
    void readShortTerm (double windowEnergy);
    double takeHopEnergy();
    static double toLufs (double energy);

    TruePeakMeter truePeak;
    const int channels;
    const bool readsShortTerm;
    const int hopLength;
    std::array<Biquad, 2> kWeighting;
    /** Per channel: two stages of two delays each, then the hop's energy so far, summed in
        sample order so that the block size changes nothing. */
    std::vector<std::array<double, 5>> channelState;
    int samplesInHop = 0;
    std::vector<double> hops; // mean K-weighted energy of each whole 100 ms
    std::vector<double> shortTermWindows; // energies of whole 3 s windows, for the loudness range
    std::vector<float> shortTermHistory;
    double maxShortTermLufs = nothingHeard;
};
