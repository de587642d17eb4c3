#pragma once

#include "BlockKernel.h"

/**
    The level-riding kernel: a wideband peak follower drives a gain toward the
    target level, a 350 Hz to 800 Hz detector band with a threshold opens a
    smoothed gate that decides whether that gain applies, and a side-chain
    follower lifts the signal by whatever the side-chain exceeds the target.

    Plain double-precision arithmetic, no allocation, no knowledge of buses,
    parameters or threads. Both channels of a stereo signal share one gain.
*/
class TrimEngine
{
public:
    /** Samples quieter than this are treated as silence everywhere in the kernel. */
    static constexpr double tinySample = BlockKernel::tinySample;

    /** Samples louder than this are treated as silence too: no real signal comes near it. */
    static constexpr double largestSample = BlockKernel::largestSample;

    /** Largest boost the level correction may apply: +20 dB as a gain factor. */
    static constexpr double maximumBoostGain = BlockKernel::maximumBoostGain;

    TrimEngine() = default;

    /** The decibels that the 0-to-1 values 0 and 1 of a setting stand for. */
    struct DecibelRange
    {
        double atZero, atOne;
    };

    /** What Level (the target) and Sense (the gate's threshold) mean in decibels: the
        engine's owner, which defines the settings, says.
    */
    struct Scales
    {
        DecibelRange level, sense;
    };

    /** Recomputes every coefficient for the sample rate and the scales, and clears the
        filter memories. The followers and the gate keep their states, so a re-preparation
        does not restart the level riding. A rate that is not a finite positive number
        changes nothing.
    */
    void prepare (double sampleRate, const Scales&);

    /** The 0-to-1 values of Level, Sense, Amount and Side Chain for one frame. Values
        outside that range, NaN included, count as the nearest end (NaN as 0).
    */
    struct Parameters
    {
        double level = 0.5, sense = 0.0, amount = 1.0, sideChain = 0.0;
    };

    template <typename Sample>
    using Channels = BlockKernel::Channels<Sample>;
    using Peaks = BlockKernel::Peaks;

    /** Processes numFrames frames in place, reading parametersAt (frameIndex) for every
        frame, and returns the peak magnitudes of the results. The results do not depend on
        how a signal is cut into blocks.
    */
    template <typename Sample, typename ParametersAt>
    Peaks processBlock (const Channels<Sample>& channels, int numFrames, ParametersAt&& parametersAt) noexcept
    {
        Peaks peaks;

        for (int start = 0; start < numFrames; start += BlockKernel::chunkFrames)
        {
            const int length = numFrames - start < BlockKernel::chunkFrames ? numFrames - start : BlockKernel::chunkFrames;

            for (int i = 0; i < length; ++i)
            {
                const Parameters p = parametersAt (start + i);
                scratch.level[i] = p.level;
                scratch.sense[i] = p.sense;
                scratch.amount[i] = p.amount;
                scratch.sideChain[i] = p.sideChain;
            }

            processChunk (channels.advancedBy (start), length, peaks);
        }

        return peaks;
    }

    /** Processes one sample frame, exactly as a block would (and as slowly as a block).
        In mono the caller passes the single main sample as both inL and inR, and only outL
        is written. The outputs may alias the inputs.
    */
    void processSample (double inL,
                        double inR,
                        double sideL,
                        double sideR,
                        double& outL,
                        double& outR,
                        double level,
                        double sense,
                        double amount,
                        double sideChain,
                        bool mono) noexcept;

    /** The instruction sets the block kernel is built for; all give the same results.
        Scalar is plain C++ and built everywhere; SSE2 and AVX2 only for x86-64.
    */
    enum class InstructionSet
    {
        scalar,
        sse2,
        avx2
    };

    /** Whether this build has the instruction set and this processor runs it. */
    static bool isAvailable (InstructionSet) noexcept;

    /** The fastest instruction set available. */
    static InstructionSet fastestInstructionSet() noexcept;

    /** Chooses the instruction set of every engine prepared from now on in this process;
        one that is not available falls back to the fastest that is. For comparing them.
    */
    static void useInstructionSet (InstructionSet) noexcept;

    InstructionSet getInstructionSet() const noexcept { return instructionSet; }

    /** Retention factor of a one-pole follower that covers a step to within 1 % in the given time. */
    static double followerCoefficient (double sampleRate, double milliseconds);

    double getPeakEnvelope() const noexcept { return state.peakEnvelope; }
    double getBandEnvelope() const noexcept { return state.bandEnvelope; }
    double getGateFactor() const noexcept { return state.gateFactor; }
    double getSideChainEnvelope() const noexcept { return state.sideChainEnvelope; }

    using FollowerCoefficients = BlockKernel::FollowerCoefficients;

    /** Biquad coefficients, kept unnormalised as designed (a0 included). */
    struct BiquadCoefficients
    {
        double a0 = 0, a1 = 0, a2 = 0, b0 = 0, b1 = 0, b2 = 0;
    };

    const FollowerCoefficients& getFollowerCoefficients() const noexcept { return constants.followers; }
    const BiquadCoefficients& getDetectorLowPass() const noexcept { return detectorLowPass; }
    const BiquadCoefficients& getDetectorHighPass() const noexcept { return detectorHighPass; }

private:
    void processChunk (const Channels<float>&, int numFrames, Peaks&) noexcept;
    void processChunk (const Channels<double>&, int numFrames, Peaks&) noexcept;

    BiquadCoefficients detectorLowPass, detectorHighPass;
    InstructionSet instructionSet = InstructionSet::scalar;
    BlockKernel::Entry kernel = BlockKernel::scalarEntry();
    BlockKernel::Constants constants;
    BlockKernel::State state;
    BlockKernel::Scratch scratch {};
};
