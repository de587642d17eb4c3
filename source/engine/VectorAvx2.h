#pragma once

#include <immintrin.h>

#include <cstdint>

// Internal linkage: the kernel is compiled once per instruction set, and no function built
// for one may stand in for another's at link time.
namespace
{
/** Four doubles at a time with AVX2; only for code compiled for AVX2 and run on a processor
    that has it. Each operation rounds exactly as its scalar counterpart, lane by lane.
*/
struct VectorAvx2
{
    static constexpr int lanes = 4;
    using Vector = __m256d;
    using Bits = __m256i;

    static Vector load (const double* p) noexcept { return _mm256_load_pd (p); }
    static void store (double* p, Vector v) noexcept { _mm256_store_pd (p, v); }
    static Vector broadcast (double x) noexcept { return _mm256_set1_pd (x); }

    // Host samples, widened to double on loading and rounded to the sample type on storing.
    static Vector loadSamples (const double* p) noexcept { return _mm256_loadu_pd (p); }
    static Vector loadSamples (const float* p) noexcept { return _mm256_cvtps_pd (_mm_loadu_ps (p)); }
    static void storeSamples (double* p, Vector v) noexcept { _mm256_storeu_pd (p, v); }
    static void storeSamples (float* p, Vector v) noexcept { _mm_storeu_ps (p, _mm256_cvtpd_ps (v)); }

    /** Stores a0, b0, a1, b1, a2, b2, a3, b3. */
    static void storeInterleaved (double* p, Vector a, Vector b) noexcept
    {
        const auto low = _mm256_unpacklo_pd (a, b), high = _mm256_unpackhi_pd (a, b);
        _mm256_store_pd (p, _mm256_permute2f128_pd (low, high, 0x20));
        _mm256_store_pd (p + 4, _mm256_permute2f128_pd (low, high, 0x31));
    }

    static Vector add (Vector a, Vector b) noexcept { return _mm256_add_pd (a, b); }
    static Vector sub (Vector a, Vector b) noexcept { return _mm256_sub_pd (a, b); }
    static Vector mul (Vector a, Vector b) noexcept { return _mm256_mul_pd (a, b); }
    static Vector div (Vector a, Vector b) noexcept { return _mm256_div_pd (a, b); }
    static Vector min (Vector a, Vector b) noexcept { return _mm256_min_pd (a, b); }
    static Vector max (Vector a, Vector b) noexcept { return _mm256_max_pd (a, b); }
    static Vector abs (Vector a) noexcept { return _mm256_andnot_pd (_mm256_set1_pd (-0.0), a); }

    // Comparisons give all-ones lanes where they hold.
    static Vector greater (Vector a, Vector b) noexcept { return _mm256_cmp_pd (a, b, _CMP_GT_OQ); }
    static Vector greaterOrEqual (Vector a, Vector b) noexcept { return _mm256_cmp_pd (a, b, _CMP_GE_OQ); }
    static Vector lessOrEqual (Vector a, Vector b) noexcept { return _mm256_cmp_pd (a, b, _CMP_LE_OQ); }
    static Vector equal (Vector a, Vector b) noexcept { return _mm256_cmp_pd (a, b, _CMP_EQ_OQ); }
    static Vector notEqual (Vector a, Vector b) noexcept { return _mm256_cmp_pd (a, b, _CMP_NEQ_UQ); }
    static Vector bitAnd (Vector a, Vector b) noexcept { return _mm256_and_pd (a, b); }
    /** b where a is not set. */
    static Vector bitAndNot (Vector a, Vector b) noexcept { return _mm256_andnot_pd (a, b); }
    static Vector bitOr (Vector a, Vector b) noexcept { return _mm256_or_pd (a, b); }
    static Vector select (Vector mask, Vector whereSet, Vector elsewhere) noexcept { return _mm256_blendv_pd (elsewhere, whereSet, mask); }
    static bool any (Vector mask) noexcept { return _mm256_movemask_pd (mask) != 0; }

    // The bits of doubles as 64-bit integers.
    static Bits bitsOf (Vector v) noexcept { return _mm256_castpd_si256 (v); }
    static Vector fromBits (Bits b) noexcept { return _mm256_castsi256_pd (b); }
    static Bits broadcastBits (std::int64_t x) noexcept { return _mm256_set1_epi64x (x); }
    static Bits addBits (Bits a, Bits b) noexcept { return _mm256_add_epi64 (a, b); }
    static Bits subBits (Bits a, Bits b) noexcept { return _mm256_sub_epi64 (a, b); }
    static Bits andBits (Bits a, Bits b) noexcept { return _mm256_and_si256 (a, b); }
    static Bits orBits (Bits a, Bits b) noexcept { return _mm256_or_si256 (a, b); }
    static Bits shiftLeft52 (Bits a) noexcept { return _mm256_slli_epi64 (a, 52); }
    static Bits shiftRight52 (Bits a) noexcept { return _mm256_srli_epi64 (a, 52); }
};
} // namespace
