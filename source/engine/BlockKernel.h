#pragma once

/**
    The data the trim engine's block kernel works on, and the kernel's entry points: one in
    plain C++ for any processor and, on x86-64, one built for SSE2 and one for AVX2, which
    all produce the very same results. The engine calls them one chunk of at most
    chunkFrames frames at a time.
*/
namespace BlockKernel
{
constexpr int chunkFrames = 64;

/** Samples quieter than this are treated as silence everywhere in the kernel. */
constexpr double tinySample = 1.0e-8;

/** Samples louder than this (+200 dBFS) cannot come from any real signal; they are treated
    like non-finite ones, because they could overflow the detector filters.
*/
constexpr double largestSample = 1.0e10;

/** Largest boost the level correction may apply: +20 dB as a gain factor. */
constexpr double maximumBoostGain = 10.0;

/** Below this a follower or the gate no longer changes any result (its effect on the output
    is under 1e-29 relative), so it is set to 0 instead of decaying into subnormal numbers,
    which would slow the arithmetic several times over.
*/
constexpr double negligibleState = 1.0e-30;

/** Where one chunk's samples come from and go. The main samples are processed in place;
    right is nullptr in mono. A null sideLeft means a silent side-chain, a null sideRight
    one side-chain channel feeding both side-chain inputs.
*/
template <typename Sample>
struct Channels
{
    Sample* left = nullptr;
    Sample* right = nullptr;
    const Sample* sideLeft = nullptr;
    const Sample* sideRight = nullptr;

    Channels advancedBy (int frames) const noexcept
    {
        const auto advance = [frames] (auto* p) { return p != nullptr ? p + frames : nullptr; };
        return { advance (left), advance (right), advance (sideLeft), advance (sideRight) };
    }
};

/** Retention factors of the one-pole followers and the gate. */
struct FollowerCoefficients
{
    double peakAttack = 0, peakRelease = 0;
    double bandAttack = 0, bandRelease = 0;
    double gateOpen = 0, gateClose = 0;
    double sideChainAttack = 0, sideChainRelease = 0;
};

/** The decibels a 0-to-1 parameter value v stands for: atZero + v * span. */
struct DecibelMap
{
    double atZero = 0, span = 0;

    double decibelsAt (double v) const noexcept { return atZero + v * span; }
};

/** Everything the per-frame arithmetic reads but never changes. The biquads are divided by
    a0 once: b0, b1, b2, a1, a2. Dividing here yields the very same doubles as dividing at
    every step, so the filter output is unchanged. Level and Sense map to the target and the
    threshold in decibels as the engine's owner said when it prepared the engine.
*/
struct Constants
{
    FollowerCoefficients followers;
    double lowPass[5] = {}, highPass[5] = {};
    DecibelMap level, sense;
};

/** Everything carried from one frame to the next. Lane 0 of each filter memory is the left
    channel, lane 1 the right. The high-pass filter's input memories are the low-pass
    filter's output memories, so they are not kept twice.
*/
struct State
{
    double lowPassX1[2] = {}, lowPassX2[2] = {}, lowPassY1[2] = {}, lowPassY2[2] = {};
    double highPassY1[2] = {}, highPassY2[2] = {};
    double peakEnvelope = 0.0, bandEnvelope = 0.0, gateFactor = 0.0, sideChainEnvelope = 0.0;

    // Conversions that only change when their parameter does; NaN forces the first one.
    double convertedLevel = __builtin_nan (""), targetGain = 1.0, targetLogGain = 0.0;
    double convertedSense = __builtin_nan (""), threshold = 0.0;
};

/** One chunk's frames laid out for the kernel's loops; the parameter values of each frame
    are filled in by the engine before the kernel runs.
*/
struct alignas (64) Scratch
{
    double level[chunkFrames], sense[chunkFrames], amount[chunkFrames], sideChain[chunkFrames];
    double targetGain[chunkFrames], targetLogGain[chunkFrames], threshold[chunkFrames];
    double inL[chunkFrames], inR[chunkFrames];
    double detectorInput[2 * chunkFrames], followerInput[2 * chunkFrames];
    double peakEnvelope[chunkFrames], sideChainEnvelope[chunkFrames], gateFactor[chunkFrames];
};

/** Peak magnitudes of the results of both channels, across chunks. */
struct Peaks
{
    double left = 0.0, right = 0.0;
};

/** The kernel's entry points: run numFrames (1 to chunkFrames) frames of the chunk. */
struct Entry
{
    void (*processFloat) (const Constants&, State&, Scratch&, const Channels<float>&, int numFrames, Peaks&) noexcept;
    void (*processDouble) (const Constants&, State&, Scratch&, const Channels<double>&, int numFrames, Peaks&) noexcept;
};

/** Plain C++, built for every processor. */
Entry scalarEntry() noexcept;

#if KALVOREN_ENGINE_SSE2
/** Built for x86-64 processors, all of which have SSE2. */
Entry sse2Entry() noexcept;
#endif

#if KALVOREN_ENGINE_AVX2
/** Built where the build defines KALVOREN_ENGINE_AVX2 (not in the Windows build, whose
    compiler does not keep the stack aligned for 32-byte vectors); call it only on
    processors that have AVX2.
*/
Entry avx2Entry() noexcept;
#endif
} // namespace BlockKernel
