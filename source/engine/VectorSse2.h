#pragma once

#include <emmintrin.h>

#include <cstdint>

// Internal linkage: the kernel is compiled once per instruction set, and no function built
// for one may stand in for another's at link time.
namespace
{
/** Two doubles at a time with SSE2, which every x86-64 processor has. Each operation
    rounds exactly as its scalar counterpart, lane by lane.
*/
struct VectorSse2
{
    static constexpr int lanes = 2;
    using Vector = __m128d;
    using Bits = __m128i;

    static Vector load (const double* p) noexcept { return _mm_load_pd (p); }
    static void store (double* p, Vector v) noexcept { _mm_store_pd (p, v); }
    static Vector broadcast (double x) noexcept { return _mm_set1_pd (x); }

    // Host samples, widened to double on loading and rounded to the sample type on storing.
    static Vector loadSamples (const double* p) noexcept { return _mm_loadu_pd (p); }
    static Vector loadSamples (const float* p) noexcept
    {
        return _mm_cvtps_pd (_mm_castsi128_ps (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (p))));
    }
    static void storeSamples (double* p, Vector v) noexcept { _mm_storeu_pd (p, v); }
    static void storeSamples (float* p, Vector v) noexcept
    {
        _mm_storel_epi64 (reinterpret_cast<__m128i*> (p), _mm_castps_si128 (_mm_cvtpd_ps (v)));
    }

    /** Stores a0, b0, a1, b1. */
    static void storeInterleaved (double* p, Vector a, Vector b) noexcept
    {
        _mm_store_pd (p, _mm_unpacklo_pd (a, b));
        _mm_store_pd (p + 2, _mm_unpackhi_pd (a, b));
    }

    static Vector add (Vector a, Vector b) noexcept { return _mm_add_pd (a, b); }
    static Vector sub (Vector a, Vector b) noexcept { return _mm_sub_pd (a, b); }
    static Vector mul (Vector a, Vector b) noexcept { return _mm_mul_pd (a, b); }
    static Vector div (Vector a, Vector b) noexcept { return _mm_div_pd (a, b); }
    static Vector min (Vector a, Vector b) noexcept { return _mm_min_pd (a, b); }
    static Vector max (Vector a, Vector b) noexcept { return _mm_max_pd (a, b); }
    static Vector abs (Vector a) noexcept { return _mm_andnot_pd (_mm_set1_pd (-0.0), a); }

    // Comparisons give all-ones lanes where they hold.
    static Vector greater (Vector a, Vector b) noexcept { return _mm_cmpgt_pd (a, b); }
    static Vector greaterOrEqual (Vector a, Vector b) noexcept { return _mm_cmpge_pd (a, b); }
    static Vector lessOrEqual (Vector a, Vector b) noexcept { return _mm_cmple_pd (a, b); }
    static Vector equal (Vector a, Vector b) noexcept { return _mm_cmpeq_pd (a, b); }
    static Vector notEqual (Vector a, Vector b) noexcept { return _mm_cmpneq_pd (a, b); }
    static Vector bitAnd (Vector a, Vector b) noexcept { return _mm_and_pd (a, b); }
    /** b where a is not set. */
    static Vector bitAndNot (Vector a, Vector b) noexcept { return _mm_andnot_pd (a, b); }
    static Vector bitOr (Vector a, Vector b) noexcept { return _mm_or_pd (a, b); }
    static Vector select (Vector mask, Vector whereSet, Vector elsewhere) noexcept
    {
        return _mm_or_pd (_mm_and_pd (mask, whereSet), _mm_andnot_pd (mask, elsewhere));
    }
    static bool any (Vector mask) noexcept { return _mm_movemask_pd (mask) != 0; }

    // The bits of doubles as 64-bit integers.
    static Bits bitsOf (Vector v) noexcept { return _mm_castpd_si128 (v); }
    static Vector fromBits (Bits b) noexcept { return _mm_castsi128_pd (b); }
    static Bits broadcastBits (std::int64_t x) noexcept { return _mm_set1_epi64x (x); }
    static Bits addBits (Bits a, Bits b) noexcept { return _mm_add_epi64 (a, b); }
    static Bits subBits (Bits a, Bits b) noexcept { return _mm_sub_epi64 (a, b); }
    static Bits andBits (Bits a, Bits b) noexcept { return _mm_and_si128 (a, b); }
    static Bits orBits (Bits a, Bits b) noexcept { return _mm_or_si128 (a, b); }
    static Bits shiftLeft52 (Bits a) noexcept { return _mm_slli_epi64 (a, 52); }
    static Bits shiftRight52 (Bits a) noexcept { return _mm_srli_epi64 (a, 52); }
};
} // namespace
