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
        const auto k = Ops::sub (Ops::fromBits (Ops::addBits (biasedExponent, Ops::broadcastBits (roundingMagicBits - exponentBias))),
                                 Ops::broadcast (roundingMagic));

        // log (1 + f) = 2 atanh (s) with s = f / (2 + f), arranged so that the large part f
        // is added last and exactly.
        const auto f = Ops::sub (m, Ops::broadcast (1.0));
        const auto s = Ops::div (f, Ops::add (Ops::broadcast (2.0), f));
        const auto z = Ops::mul (s, s);

        // 2/3 z + 2/5 z^2 + ... + 2/21 z^10; the first omitted term is below 1e-17 relative.
        const auto z2 = Ops::mul (z, z), z4 = Ops::mul (z2, z2);
        const auto a0 = Ops::add (pair (2.0 / 3.0, 2.0 / 5.0, z), Ops::mul (pair (2.0 / 7.0, 2.0 / 9.0, z), z2));
        const auto a1 = Ops::add (pair (2.0 / 11.0, 2.0 / 13.0, z), Ops::mul (pair (2.0 / 15.0, 2.0 / 17.0, z), z2));
        const auto series = Ops::add (Ops::add (a0, Ops::mul (a1, z4)), Ops::mul (pair (2.0 / 19.0, 2.0 / 21.0, z), Ops::mul (z4, z4)));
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

        // e^r = 1 + (r + r^2 (1/2! + r/3! + ... + r^11/13!)): the Taylor series to r^13, whose
        // first omitted term is below 1e-17 relative, with the small terms summed first.
        const auto r2 = Ops::mul (r, r), r4 = Ops::mul (r2, r2);
        const auto a0 = Ops::add (pair (inverseFactorial (2), inverseFactorial (3), r),
                                  Ops::mul (pair (inverseFactorial (4), inverseFactorial (5), r), r2));
        const auto a1 = Ops::add (pair (inverseFactorial (6), inverseFactorial (7), r),
                                  Ops::mul (pair (inverseFactorial (8), inverseFactorial (9), r), r2));
        const auto a2 = Ops::add (pair (inverseFactorial (10), inverseFactorial (11), r),
                                  Ops::mul (pair (inverseFactorial (12), inverseFactorial (13), r), r2));
        const auto higher = Ops::add (Ops::add (a0, Ops::mul (a1, r4)), Ops::mul (a2, Ops::mul (r4, r4)));
        const auto series = Ops::add (Ops::broadcast (1.0), Ops::add (r, Ops::mul (r2, higher)));

        const auto exponent =
            Ops::addBits (Ops::subBits (Ops::bitsOf (rounded), Ops::broadcastBits (roundingMagicBits)), Ops::broadcastBits (exponentBias));
        return Ops::mul (series, Ops::fromBits (Ops::shiftLeft52 (exponent)));
    }

private:
    // The polynomials are evaluated in Estrin's scheme, pairs of terms combined by powers of
    // the argument, which keeps the chain of dependent operations short.
    static Vector pair (double c0, double c1, Vector x) noexcept
    {
        return Ops::add (Ops::broadcast (c0), Ops::mul (Ops::broadcast (c1), x));
    }

    static constexpr double inverseFactorial (int n) noexcept { return n <= 1 ? 1.0 : inverseFactorial (n - 1) / n; }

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
