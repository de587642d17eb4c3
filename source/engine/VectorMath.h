#pragma once

#include <cstdint>

namespace
{
/** Natural logarithm and exponential of whole vectors, within about one unit in the last
    place, built only from operations that round lane by lane: every instruction set gives
    the same bits for the same argument.
*/
template <typename Ops>
struct VectorMath
{
    using Vector = typename Ops::Vector;

    /** For normal positive x. 0 gives about -709.1, which callers use as "below anything". */
    static Vector log (Vector x) noexcept
    {
        const auto bits = Ops::bitsOf (x);
        const auto mantissa = Ops::orBits (Ops::andBits (bits, Ops::broadcastBits (fractionMask)), Ops::broadcastBits (exponentOfOne));

        // x = m * 2^k with m in [sqrt (1/2), sqrt (2)), so that log (m) is small.
        auto m = Ops::fromBits (mantissa);
        const auto halve = Ops::greater (m, Ops::broadcast (sqrtTwo));
        m = Ops::select (halve, Ops::mul (m, Ops::broadcast (0.5)), m);
        const auto biasedExponent = Ops::addBits (Ops::shiftRight52 (bits), Ops::andBits (Ops::bitsOf (halve), Ops::broadcastBits (1)));
        const auto k = Ops::sub (Ops::fromBits (Ops::addBits (biasedExponent, Ops::broadcastBits (roundingMagicBits - exponentBias))), Ops::broadcast (roundingMagic));

        // log (1 + f) = 2 atanh (s) with s = f / (2 + f), arranged so that the large part f
        // is added last and exactly.
        const auto f = Ops::sub (m, Ops::broadcast (1.0));
        const auto s = Ops::div (f, Ops::add (Ops::broadcast (2.0), f));
        const auto z = Ops::mul (s, s);
        // 2/3 z + 2/5 z^2 + ... + 2/21 z^10; the first omitted term is below 1e-17 relative.
        auto series = Ops::broadcast (2.0 / 21.0);

        for (int odd = 19; odd >= 3; odd -= 2)
            series = Ops::add (Ops::broadcast (2.0 / odd), Ops::mul (z, series));

        const auto r = Ops::mul (z, series);
        const auto halfSquare = Ops::mul (Ops::mul (Ops::broadcast (0.5), f), f);
        const auto tail = Ops::add (Ops::mul (s, Ops::add (halfSquare, r)), Ops::mul (k, Ops::broadcast (lnTwoLow)));
        return Ops::sub (Ops::mul (k, Ops::broadcast (lnTwoHigh)), Ops::sub (Ops::sub (halfSquare, tail), f));
    }

    /** For any finite x; arguments beyond +-700 are taken as +-700. */
    static Vector exp (Vector x) noexcept
    {
        x = Ops::min (Ops::max (x, Ops::broadcast (-700.0)), Ops::broadcast (700.0));

        // x = n ln 2 + r with n whole and |r| <= ln 2 / 2; adding the magic number rounds.
        const auto rounded = Ops::add (Ops::mul (x, Ops::broadcast (oneOverLnTwo)), Ops::broadcast (roundingMagic));
        const auto n = Ops::sub (rounded, Ops::broadcast (roundingMagic));
        const auto r = Ops::sub (Ops::sub (x, Ops::mul (n, Ops::broadcast (lnTwoHigh))), Ops::mul (n, Ops::broadcast (lnTwoLow)));

        // Taylor series of e^r to r^13, whose first omitted term is below 1e-17 relative.
        double inverseFactorial[14] = { 1.0 };

        for (int i = 1; i < 14; ++i)
            inverseFactorial[i] = inverseFactorial[i - 1] / i;

        auto series = Ops::broadcast (inverseFactorial[13]);

        for (int i = 12; i >= 0; --i)
            series = Ops::add (Ops::broadcast (inverseFactorial[i]), Ops::mul (r, series));

        const auto exponent = Ops::addBits (Ops::subBits (Ops::bitsOf (rounded), Ops::broadcastBits (roundingMagicBits)), Ops::broadcastBits (exponentBias));
        return Ops::mul (series, Ops::fromBits (Ops::shiftLeft52 (exponent)));
    }

private:
    static constexpr std::int64_t fractionMask = 0x000fffffffffffff;
    static constexpr std::int64_t exponentOfOne = 0x3ff0000000000000;
    static constexpr std::int64_t exponentBias = 1023;

    // 1.5 * 2^52: adding it to a double below 2^51 in magnitude rounds that double to a
    // whole number, which then sits in the low bits of the sum.
    static constexpr double roundingMagic = 6755399441055744.0;
    static constexpr std::int64_t roundingMagicBits = 0x4338000000000000;

    static constexpr double sqrtTwo = 1.4142135623730951;
    static constexpr double oneOverLnTwo = 1.4426950408889634;

    // ln 2 in two parts: the high part has 21 significant bits, so its product with any
    // exponent is exact.
    static constexpr double lnTwoHigh = 0.6931467056274414;
    static constexpr double lnTwoLow = 4.7493250390316726e-07;
};
} // namespace
