#include "TrimEngine.h"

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
    const double omega = twoPiTimesFrequency / sampleRate;
    const double alpha = std::sin (omega) / detectorAlphaDivisor;
    const double cosine = std::cos (omega);

    TrimEngine::BiquadCoefficients c;
    c.a0 = 1.0 + alpha;
    c.a1 = -2.0 * cosine;
    c.a2 = 1.0 - alpha;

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
} // namespace

double TrimEngine::followerCoefficient (double sampleRate, double milliseconds)
{
    return std::exp (std::log (0.01) / (sampleRate * milliseconds * 0.001));
}

void TrimEngine::prepare (double sampleRate)
{
    auto& followers = kernel.followers;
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
    kernel.lowPass.setFrom (detectorLowPass);
    kernel.highPass.setFrom (detectorHighPass);

    for (auto* memory : { state.lowPassMemory, state.highPassMemory })
        memory[0] = memory[1] = FilterMemory {};
}
