#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

/** Deterministic test material shared by the tests and the benchmarks. */
namespace TestSignals
{
/** Small linear congruential generator: identical sequences on every platform. */
class Random
{
public:
    explicit Random (std::uint32_t seed)
        : state (seed)
    {
    }

    /** Uniform in [-1, 1). */
    double next()
    {
        state = state * 1664525u + 1013904223u;
        return (double) (state >> 8) / 8388608.0 - 1.0;
    }

private:
    std::uint32_t state;
};

/** Speech-like material: voiced syllables with a few formants over a gliding pitch,
    breathy noise, syllable envelopes, pauses and slow changes of loudness spanning
    roughly 30 dB, so the level rider both boosts and cuts.
*/
inline std::vector<double> speechLike (double sampleRate, double seconds, std::uint32_t seed)
{
    const auto length = (std::size_t) (sampleRate * seconds);
    std::vector<double> out (length);
    Random random (seed);
    const double twoPi = 6.283185307179586;

    double phase = 0.0, syllablePhase = 0.0, noiseState = 0.0;
    double syllableRate = 4.0, loudness = 0.3, pitch = 140.0;

    for (std::size_t i = 0; i < length; ++i)
    {
        const double t = (double) i / sampleRate;
        syllablePhase += syllableRate / sampleRate;

        if (syllablePhase >= 1.0)
        {
            syllablePhase -= 1.0;
            syllableRate = 3.0 + 3.0 * (random.next() + 1.0) / 2.0;
            loudness = std::pow (10.0, (-30.0 + 28.0 * (random.next() + 1.0) / 2.0) / 20.0);
            pitch = 110.0 + 60.0 * (random.next() + 1.0) / 2.0;
        }

        // Every fifth second holds a pause, as between phrases.
        const bool pause = std::fmod (t, 5.0) > 4.4;
        const double envelope = pause ? 0.0 : std::pow (std::sin (3.141592653589793 * syllablePhase), 2.0);

        phase += twoPi * pitch * (1.0 + 0.03 * std::sin (twoPi * 0.7 * t)) / sampleRate;
        double voiced = 0.0;

        for (int harmonic = 1; harmonic <= 12; ++harmonic)
        {
            const double frequency = pitch * harmonic;
            const double formants = std::exp (-std::pow ((frequency - 500.0) / 250.0, 2.0))
                                    + 0.6 * std::exp (-std::pow ((frequency - 1500.0) / 400.0, 2.0)) + 0.2;
            voiced += formants * std::sin (phase * harmonic) / harmonic;
        }

        noiseState = 0.7 * noiseState + 0.3 * random.next();
        out[i] = loudness * envelope * (0.5 * voiced + 0.1 * noiseState);
    }

    return out;
}

inline std::vector<double> sine (double sampleRate, double seconds, double frequency, double amplitude)
{
    std::vector<double> out ((std::size_t) (sampleRate * seconds));

    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = amplitude * std::sin (6.283185307179586 * frequency * (double) i / sampleRate);

    return out;
}

/** A square wave whose samples are exactly +amplitude or -amplitude. */
inline std::vector<double> square (double sampleRate, double seconds, double frequency, double amplitude)
{
    std::vector<double> out ((std::size_t) (sampleRate * seconds));
    const auto halfPeriod = (std::size_t) (sampleRate / frequency / 2.0);

    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = (i / halfPeriod) % 2 == 0 ? amplitude : -amplitude;

    return out;
}
} // namespace TestSignals
