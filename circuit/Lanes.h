#pragma once

#include <emmintrin.h>

// Two channels side by side in one SSE2 register: the stereo strip runs its
// left and right chains through one instruction stream. Every operation here
// is a single IEEE operation per lane (no fused multiply-add, no reordering),
// so a lane gives bit for bit what the same expression gives on a scalar.
// SSE2 is part of baseline x86-64; nothing is dispatched at run time.
//
// This header is the only place in the signal code that names intrinsics.
namespace lanes
{
// Two doubles. A comparison gives a mask: all bits set in a lane where true.
struct D2
{
    __m128d v;

    static D2 of (double a, double b) noexcept { return { _mm_setr_pd (a, b) }; }
    static D2 both (double a) noexcept { return { _mm_set1_pd (a) }; }
    static D2 load (const double* p) noexcept { return { _mm_loadu_pd (p) }; }

    double lane0() const noexcept { return _mm_cvtsd_f64 (v); }
    double lane1() const noexcept { return _mm_cvtsd_f64 (_mm_unpackhi_pd (v, v)); }
};

// Two floats in the low half of a register (the upper half is unused).
struct F2
{
    __m128 v;

    static F2 of (float a, float b) noexcept { return { _mm_setr_ps (a, b, 0.0f, 0.0f) }; }
    static F2 both (float a) noexcept { return of (a, a); }

    float lane0() const noexcept { return _mm_cvtss_f32 (v); }
    float lane1() const noexcept { return _mm_cvtss_f32 (_mm_shuffle_ps (v, v, 1)); }
};

inline D2 operator- (D2 a) noexcept
{
    return { _mm_xor_pd (a.v, _mm_set1_pd (-0.0)) };
}
inline D2 operator+ (D2 a, D2 b) noexcept
{
    return { _mm_add_pd (a.v, b.v) };
}
inline D2 operator- (D2 a, D2 b) noexcept
{
    return { _mm_sub_pd (a.v, b.v) };
}
inline D2 operator* (D2 a, D2 b) noexcept
{
    return { _mm_mul_pd (a.v, b.v) };
}
inline D2 operator/ (D2 a, D2 b) noexcept
{
    return { _mm_div_pd (a.v, b.v) };
}
inline D2 operator& (D2 a, D2 b) noexcept
{
    return { _mm_and_pd (a.v, b.v) };
}
inline D2 operator| (D2 a, D2 b) noexcept
{
    return { _mm_or_pd (a.v, b.v) };
}
inline D2 operator> (D2 a, D2 b) noexcept
{
    return { _mm_cmpgt_pd (a.v, b.v) };
}
inline D2 operator<(D2 a, D2 b) noexcept
{
    return { _mm_cmplt_pd (a.v, b.v) };
}
inline D2 operator== (D2 a, D2 b) noexcept
{
    return { _mm_cmpeq_pd (a.v, b.v) };
}

inline F2 operator+ (F2 a, F2 b) noexcept
{
    return { _mm_add_ps (a.v, b.v) };
}
inline F2 operator- (F2 a, F2 b) noexcept
{
    return { _mm_sub_ps (a.v, b.v) };
}
inline F2 operator* (F2 a, F2 b) noexcept
{
    return { _mm_mul_ps (a.v, b.v) };
}
inline F2 operator/ (F2 a, F2 b) noexcept
{
    return { _mm_div_ps (a.v, b.v) };
}
inline F2 operator<(F2 a, F2 b) noexcept
{
    return { _mm_cmplt_ps (a.v, b.v) };
}

// minpd and maxpd: the second operand where either is not-a-number.
inline D2 min (D2 a, D2 b) noexcept
{
    return { _mm_min_pd (a.v, b.v) };
}
inline D2 max (D2 a, D2 b) noexcept
{
    return { _mm_max_pd (a.v, b.v) };
}

// mask ? a : b, lane by lane.
inline D2 select (D2 mask, D2 a, D2 b) noexcept
{
    return { _mm_or_pd (_mm_and_pd (mask.v, a.v), _mm_andnot_pd (mask.v, b.v)) };
}
inline F2 select (F2 mask, F2 a, F2 b) noexcept
{
    return { _mm_or_ps (_mm_and_ps (mask.v, a.v), _mm_andnot_ps (mask.v, b.v)) };
}

// Zero where the mask is set, the value elsewhere.
inline D2 zeroWhere (D2 mask, D2 a) noexcept
{
    return { _mm_andnot_pd (mask.v, a.v) };
}
inline F2 zeroWhere (F2 mask, F2 a) noexcept
{
    return { _mm_andnot_ps (mask.v, a.v) };
}

inline D2 abs (D2 a) noexcept
{
    return { _mm_andnot_pd (_mm_set1_pd (-0.0), a.v) };
}
inline F2 abs (F2 a) noexcept
{
    return { _mm_andnot_ps (_mm_set1_ps (-0.0f), a.v) };
}

// Lanes that hold neither infinity nor not-a-number (x - x is 0 only there).
inline D2 isFinite (D2 a) noexcept
{
    return { _mm_cmpeq_pd (_mm_sub_pd (a.v, a.v), _mm_setzero_pd()) };
}
inline D2 isNan (D2 a) noexcept
{
    return { _mm_cmpunord_pd (a.v, a.v) };
}
inline F2 isNan (F2 a) noexcept
{
    return { _mm_cmpunord_ps (a.v, a.v) };
}

// Conversions round as static_cast does between float and double.
inline D2 toDouble (F2 a) noexcept
{
    return { _mm_cvtps_pd (a.v) };
}
inline F2 toFloat (D2 a) noexcept
{
    return { _mm_cvtpd_ps (a.v) };
}

// Truncated towards zero, as int (x) does for an in-range x; the integer
// lanes back as doubles, and each lane's integer on its own.
struct Truncated
{
    __m128i v;
    D2 asDouble() const noexcept { return { _mm_cvtepi32_pd (v) }; }
    int lane0() const noexcept { return _mm_cvtsi128_si32 (v); }
    int lane1() const noexcept { return _mm_cvtsi128_si32 (_mm_shuffle_epi32 (v, 1)); }
};
inline Truncated truncate (D2 a) noexcept
{
    return { _mm_cvttpd_epi32 (a.v) };
}

// Bit 0 for lane 0, bit 1 for lane 1.
inline int maskBits (D2 mask) noexcept
{
    return _mm_movemask_pd (mask.v);
}
inline int maskBits (F2 mask) noexcept
{
    return _mm_movemask_ps (mask.v) & 3;
}

// Lane 0 of a and lane 0 of b; lane 1 of a and lane 1 of b: the two pairs a
// gather of (entry, next entry) per lane returns, turned into lanes.
inline D2 firsts (D2 a, D2 b) noexcept
{
    return { _mm_unpacklo_pd (a.v, b.v) };
}
inline D2 seconds (D2 a, D2 b) noexcept
{
    return { _mm_unpackhi_pd (a.v, b.v) };
}
} // namespace lanes
