#pragma once

#include <cstdint>
#include <cstring>

// Internal linkage: the kernel is compiled once per instruction set, and no function built
// for one may stand in for another's at link time.
namespace
{
/** One double at a time in plain C++, for any processor. Masks are doubles whose bits are
    all ones where a comparison holds, as in the vector instruction sets, so every operation
    gives the very bits of its SSE2 and AVX2 counterparts.
*/
struct VectorScalar
{
    static constexpr int lanes = 1;
    using Vector = double;
    using Bits = std::uint64_t;

    static Vector load (const double* p) noexcept { return *p; }
    static void store (double* p, Vector v) noexcept { *p = v; }
    static Vector broadcast (double x) noexcept { return x; }

    // Host samples, widened to double on loading and rounded to the sample type on storing.
    static Vector loadSamples (const double* p) noexcept { return *p; }
    static Vector loadSamples (const float* p) noexcept { return static_cast<double> (*p); }
    static void storeSamples (double* p, Vector v) noexcept { *p = v; }
    static void storeSamples (float* p, Vector v) noexcept { *p = static_cast<float> (v); }

    /** Stores a, b. */
    static void storeInterleaved (double* p, Vector a, Vector b) noexcept
    {
        p[0] = a;
        p[1] = b;
    }

    static Vector add (Vector a, Vector b) noexcept { return a + b; }
    static Vector sub (Vector a, Vector b) noexcept { return a - b; }
    static Vector mul (Vector a, Vector b) noexcept { return a * b; }
    static Vector div (Vector a, Vector b) noexcept { return a / b; }
    // Like the vector instructions, min and max give their second operand where either is NaN.
    static Vector min (Vector a, Vector b) noexcept { return a < b ? a : b; }
    static Vector max (Vector a, Vector b) noexcept { return a > b ? a : b; }
    static Vector abs (Vector a) noexcept { return fromBits (bitsOf (a) & ~signBit); }

    static Vector greater (Vector a, Vector b) noexcept { return mask (a > b); }
    static Vector greaterOrEqual (Vector a, Vector b) noexcept { return mask (a >= b); }
    static Vector lessOrEqual (Vector a, Vector b) noexcept { return mask (a <= b); }
    static Vector equal (Vector a, Vector b) noexcept { return mask (a == b); }
    static Vector notEqual (Vector a, Vector b) noexcept { return mask (a != b); }
    static Vector bitAnd (Vector a, Vector b) noexcept { return fromBits (bitsOf (a) & bitsOf (b)); }
    /** b where a is not set. */
    static Vector bitAndNot (Vector a, Vector b) noexcept { return fromBits (~bitsOf (a) & bitsOf (b)); }
    static Vector bitOr (Vector a, Vector b) noexcept { return fromBits (bitsOf (a) | bitsOf (b)); }
    static Vector select (Vector mask, Vector whereSet, Vector elsewhere) noexcept { return bitsOf (mask) != 0 ? whereSet : elsewhere; }
    static bool any (Vector mask) noexcept { return bitsOf (mask) != 0; }

    // The bits of doubles as 64-bit integers; unsigned, so that shifts and sums wrap as the
    // vector instructions' do.
    static Bits bitsOf (Vector v) noexcept
    {
        Bits b;
        std::memcpy (&b, &v, sizeof b);
        return b;
    }

    static Vector fromBits (Bits b) noexcept
    {
        Vector v;
        std::memcpy (&v, &b, sizeof v);
        return v;
    }

    static Bits broadcastBits (std::int64_t x) noexcept { return static_cast<Bits> (x); }
    static Bits addBits (Bits a, Bits b) noexcept { return a + b; }
    static Bits subBits (Bits a, Bits b) noexcept { return a - b; }
    static Bits andBits (Bits a, Bits b) noexcept { return a & b; }
    static Bits orBits (Bits a, Bits b) noexcept { return a | b; }
    static Bits shiftLeft52 (Bits a) noexcept { return a << 52; }
    static Bits shiftRight52 (Bits a) noexcept { return a >> 52; }

private:
    static constexpr Bits signBit = Bits { 1 } << 63;

    static Vector mask (bool holds) noexcept { return fromBits (holds ? ~Bits { 0 } : Bits { 0 }); }
};
} // namespace
