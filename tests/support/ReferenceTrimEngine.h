/*
 * A reference level rider in double precision, one sample at a time. prepare must run first: it
 * sets follower coefficients from the sample rate, builds a low-pass and a high-pass biquad, and
 * clears their memories. peak, band, gate and side are left as they were and stay public. Each
 * processSample follows the input peak and a band-passed level, and moves a gate against the sense
 * threshold. It corrects toward the level target in proportion to the gate, then lifts the result
 * by how far the side chain exceeds the target.
 */
#pragma once

#include <algorithm>
#include <cmath>

/** The level rider's formulas written out literally, step by step, with no shortcuts:
    the yardstick the optimised TrimEngine is measured against. The one addition is that
    non-finite samples, and samples beyond +200 dBFS that no real signal reaches, are
    treated like tiny ones, as the product does.
*/
class ReferenceTrimEngine
{
public:
    void prepare (double fs)
    {
        /* One-pole coefficient that covers 99 % of a step in the given time, since c^(fs·ms/1000)
           = 0.01. At 48 kHz, 200 ms is 9600 samples and c ≈ 0.99952. */
        const auto c = [fs] (double ms) { return std::exp (std::log (0.01) / (fs * ms * 0.001)); };
        peakAttack = c (1.25);
        peakRelease = c (200.0);
        bandAttack = c (10.0);
        bandRelease = c (200.0);
        gateOpen = c (10.0);
        gateClose = c (200.0);
        sideAttack = c (10.0);
        sideRelease = c (200.0);

        const double wl = 5026.548245743669 / fs, al = std::sin (wl) / 1.6;
        /* Coefficients are stored unnormalised, a0 first; filter divides by a0 on every sample. */
        low = { 1 + al, -2 * std::cos (wl), 1 - al, (1 - std::cos (wl)) / 2, 1 - std::cos (wl), (1 - std::cos (wl)) / 2 };
        const double wh = 2199.114857512855 / fs, ah = std::sin (wh) / 1.6;
        high = { 1 + ah, -2 * std::cos (wh), 1 - ah, (1 + std::cos (wh)) / 2, -(1 + std::cos (wh)), (1 + std::cos (wh)) / 2 };

        for (auto& m : memories)
            m = {};
    }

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
                        bool mono)
    {
        inL = clean (inL);
        inR = clean (inR);
        sideL = clean (sideL);
        sideR = clean (sideR);

        /* Level 0 to 1 maps to a target of -12 to 0 dB; 0.5 gives -6 dB. */
        const double target = level * 12 - 12;

        follow (peak, std::fmax (std::abs (inL), std::abs (inR)), peakAttack, peakRelease);

        const double lowL = filter (low, inL, memories[0]);
        const double lowR = filter (low, inR, memories[1]);
        const double bandL = filter (high, lowL, memories[2]);
        const double bandR = filter (high, lowR, memories[3]);
        follow (band, std::fmax (std::abs (bandL), std::abs (bandR)), bandAttack, bandRelease);

        /* Sense 0 to 1 maps to a threshold of -60 to -30 dBFS as linear amplitude; 0 gives 0.001. */
        const double threshold = std::pow (10.0, (sense * 30 - 60) / 20);

        /* The gate is a smoothed weight from 0 to 1 that blends corrected and dry signal below. */
        if (band > threshold)
            gate = 1 + (gate - 1) * gateOpen;
        else
            gate = gate * gateClose;

        /* A zero peak counts as -160 dB instead of taking the log of 0. */
        const double levelDb = peak == 0 ? -160 : 20 * std::log10 (peak);
        /* Boosts are capped at 20 dB, but cuts are not: a target of -6 dB with a peak at -40 dB
           asks for +34 dB and gets +20, which amount then scales. */
        const double correction = std::min (20.0, target - levelDb) * amount;
        const double gain = std::pow (10.0, correction / 20);
        const double mixL = gain * inL * gate + (1 - gate) * inL;
        const double mixR = gain * inR * gate + (1 - gate) * inR;

        follow (side, std::fmax (std::abs (sideL), std::abs (sideR)), sideAttack, sideRelease);
        const double sideDb = side == 0 ? -160 : 20 * std::log10 (side);
        /* Only ever raises the output: a side at -2 dB over a -6 dB target with sideChain 1 gives
           +4 dB, and a side below target gives exactly 1. */
        const double lift = std::pow (10.0, std::max (0.0, sideDb - target) * sideChain / 20);

        outL = lift * mixL;

        /* In mono, outR is left as passed in, though the right input still feeds the peak and band
           followers. */
        if (! mono)
            outR = lift * mixR;
    }

    double peak = 0, band = 0, gate = 0, side = 0;

private:
    struct Biquad
    {
        double a0, a1, a2, b0, b1, b2;
    };

    struct Memory
    {
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    };

    /* Zeroes non-finite values and magnitudes below 1e-8 or above 1e10. */
    static double clean (double x) { return std::isfinite (x) && std::abs (x) >= 1e-8 && std::abs (x) <= 1e10 ? x : 0.0; }

    static void follow (double& y, double x, double attack, double release) { y = x + (y - x) * (x > y ? attack : release); }

    static double filter (const Biquad& c, double x, Memory& m)
    {
        double y = (c.b0 / c.a0) * x + (c.b1 / c.a0) * m.x1 + (c.b2 / c.a0) * m.x2 - (c.a1 / c.a0) * m.y1 - (c.a2 / c.a0) * m.y2;

        /* Tiny outputs are flushed before entering the feedback memory, so decaying tails reach
           exactly 0. */
        if (std::abs (y) < 1e-8)
            y = 0;

        m.x2 = m.x1;
        m.x1 = x;
        m.y2 = m.y1;
        m.y1 = y;
        return y;
    }

    double peakAttack = 0, peakRelease = 0, bandAttack = 0, bandRelease = 0;
    double gateOpen = 0, gateClose = 0, sideAttack = 0, sideRelease = 0;
    Biquad low {}, high {};
    Memory memories[4];
};
