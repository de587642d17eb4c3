/*
 * Turns a sample rate and two decibel scales into the constants the block kernel reads, and picks
 * which build of that kernel runs. prepare designs the two detector biquads, divides them by a0,
 * computes the follower coefficients, and clears only the filter memories. The instruction set is
 * chosen once per process in an atomic and is read only by prepare, so a change reaches an engine
 * at its next preparation. processChunk hands the kernel the constants, state and the scratch that
 * processBlock has already filled. processSample runs a one-frame block.
 */
#include "TrimEngine.h"

#include <atomic>
#include <cmath>
#include <initializer_list>

namespace
{
constexpr double twoPiTimes800Hz = 5026.548245743669;
constexpr double twoPiTimes350Hz = 2199.114857512855;
constexpr double detectorAlphaDivisor = 1.6; // 2 * Q for Q = 0.8

enum class Response
{
    lowPass,
    highPass
};

/** The detector's two filters share Q and so their denominator; only the numerator differs. */
TrimEngine::BiquadCoefficients designDetectorFilter (Response response, double twoPiTimesFrequency, double sampleRate)
{
    // At 48000 Hz the low-pass omega is 5026.548 / 48000 ≈ 0.1047 rad, so alpha ≈ sin (0.1047) /
    // 1.6 ≈ 0.0653.
    const double omega = twoPiTimesFrequency / sampleRate;
    const double alpha = std::sin (omega) / detectorAlphaDivisor;
    const double cosine = std::cos (omega);

    TrimEngine::BiquadCoefficients c;
    c.a0 = 1.0 + alpha;
    c.a1 = -2.0 * cosine;
    c.a2 = 1.0 - alpha;

    // Both responses set b2 to b0; only b0 and b1 differ between the low-pass and the high-pass.
    if (response == Response::lowPass)
    {
        c.b0 = (1.0 - cosine) / 2.0;
        c.b1 = 1.0 - cosine;
    }
    else
    {
        c.b0 = (1.0 + cosine) / 2.0;
        c.b1 = -(1.0 + cosine);
    }

    c.b2 = c.b0;
    return c;
}

// The map keeps the value at 0 and the span to the value at 1: Level's -12 to 0 dB becomes { -12,
// 12 }.
BlockKernel::DecibelMap mapOf (const TrimEngine::DecibelRange& range) { return { range.atZero, range.atOne - range.atZero }; }

/** b0, b1, b2, a1, a2 divided by a0, as the kernel reads them. */
void normalise (const TrimEngine::BiquadCoefficients& c, double (&normalised)[5])
{
    // With a0 divided out, the recursion's a0 is 1, and the kernel reads indices 0 to 4 as b0, b1,
    // b2, a1, a2.
    normalised[0] = c.b0 / c.a0;
    normalised[1] = c.b1 / c.a0;
    normalised[2] = c.b2 / c.a0;
    normalised[3] = c.a1 / c.a0;
    normalised[4] = c.a2 / c.a0;
}

/** The entry points of an available instruction set's build of the block kernel. */
BlockKernel::Entry kernelFor ([[maybe_unused]] TrimEngine::InstructionSet set) noexcept
{
#if KALVOREN_ENGINE_AVX2
    // This checks only what was compiled in; whether the processor runs the set is settled by
    // whoever chose it. A set not built here falls through to scalar.
    if (set == TrimEngine::InstructionSet::avx2)
        return BlockKernel::avx2Entry();
#endif
#if KALVOREN_ENGINE_SSE2
    if (set == TrimEngine::InstructionSet::sse2)
        return BlockKernel::sse2Entry();
#endif

    return BlockKernel::scalarEntry();
}

// Set during static initialisation, which is why isAvailable calls __builtin_cpu_init before
// querying the processor.
std::atomic<TrimEngine::InstructionSet> chosenInstructionSet { TrimEngine::fastestInstructionSet() };
} // namespace

bool TrimEngine::isAvailable (InstructionSet set) noexcept
{
    switch (set)
    {
        case InstructionSet::scalar:
            return true;
        case InstructionSet::sse2:
            return KALVOREN_ENGINE_SSE2 != 0;
        case InstructionSet::avx2:
#if KALVOREN_ENGINE_AVX2
            __builtin_cpu_init();
            return __builtin_cpu_supports ("avx2");
#else
            return false;
#endif
    }

    // Reached only for a value outside the enumerators.
    return false;
}

TrimEngine::InstructionSet TrimEngine::fastestInstructionSet() noexcept
{
    // Tried fastest first; scalar needs no check.
    for (const auto set : { InstructionSet::avx2, InstructionSet::sse2 })
        if (isAvailable (set))
            return set;

    return InstructionSet::scalar;
}

void TrimEngine::useInstructionSet (InstructionSet set) noexcept
{
    chosenInstructionSet = isAvailable (set) ? set : fastestInstructionSet();
}

double TrimEngine::followerCoefficient (double sampleRate, double milliseconds)
{
    // The coefficient c satisfies c^N = 0.01 after N = rate × ms / 1000 samples: 48000 Hz and 10
    // ms give N = 480 and c ≈ 0.99045.
    return std::exp (std::log (0.01) / (sampleRate * milliseconds * 0.001));
}

void TrimEngine::prepare (double sampleRate, const Scales& scales)
{
    // Hosts pass on whatever rate they were told. Coefficients made from a rate that is not a
    // finite positive number would fill the followers with NaN, which every later preparation
    // carries over, so such a rate leaves the engine as it was.
    if (! (std::isfinite (sampleRate) && sampleRate > 0.0))
        return;

    // Read once, so the kernel and the set getInstructionSet reports agree even if
    // useInstructionSet runs meanwhile.
    instructionSet = chosenInstructionSet;
    kernel = kernelFor (instructionSet);

    auto& followers = constants.followers;
    followers.peakAttack = followerCoefficient (sampleRate, 1.25);
    followers.peakRelease = followerCoefficient (sampleRate, 200.0);
    followers.bandAttack = followerCoefficient (sampleRate, 10.0);
    followers.bandRelease = followerCoefficient (sampleRate, 200.0);
    followers.gateOpen = followerCoefficient (sampleRate, 10.0);
    followers.gateClose = followerCoefficient (sampleRate, 200.0);
    followers.sideChainAttack = followerCoefficient (sampleRate, 10.0);
    followers.sideChainRelease = followerCoefficient (sampleRate, 200.0);

    detectorLowPass = designDetectorFilter (Response::lowPass, twoPiTimes800Hz, sampleRate);
    detectorHighPass = designDetectorFilter (Response::highPass, twoPiTimes350Hz, sampleRate);
    normalise (detectorLowPass, constants.lowPass);
    normalise (detectorHighPass, constants.highPass);
    constants.level = mapOf (scales.level);
    constants.sense = mapOf (scales.sense);

    // Only the filter memories start afresh; the followers and the gate carry on.
    BlockKernel::State cleared;
    cleared.peakEnvelope = state.peakEnvelope;
    cleared.bandEnvelope = state.bandEnvelope;
    cleared.gateFactor = state.gateFactor;
    cleared.sideChainEnvelope = state.sideChainEnvelope;
    state = cleared;
}

void TrimEngine::processChunk (const Channels<float>& channels, int numFrames, Peaks& peaks) noexcept
{
    kernel.processFloat (constants, state, scratch, channels, numFrames, peaks);
}

void TrimEngine::processChunk (const Channels<double>& channels, int numFrames, Peaks& peaks) noexcept
{
    kernel.processDouble (constants, state, scratch, channels, numFrames, peaks);
}

void TrimEngine::processSample (double inL,
                                double inR,
                                double sideL,
                                double sideR,
                                double& outL,
                                double& outR,
                                double level,
                                double sense,
                                double amount,
                                double sideChain,
                                bool mono) noexcept
{
    double left = inL, right = inR;
    // In mono the right pointer is null, and the kernel writes only left. The inputs are copied
    // into locals first, so outputs that alias them are written only after processing.
    processBlock (Channels<double> { &left, mono ? nullptr : &right, &sideL, &sideR },
                  1,
                  [&] (int) {
                      return Parameters { level, sense, amount, sideChain };
                  });
    outL = left;

    if (! mono)
        outR = right;
}
