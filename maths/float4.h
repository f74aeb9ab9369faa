// Four floats side by side, for the four components of a vertex's colour or position: each lane
// is rounded as the same float operation on its own would be (no fused or reordered steps, as
// the engine's float rules keep it), so a record computed this way has the very bits of one
// computed a component at a time. GCC and Clang lower the type to the target's vector registers,
// or to four floats where it has none.
#pragma once

typedef float Float4 __attribute__((vector_size(16)));
typedef int Int4 __attribute__((vector_size(16)));
typedef unsigned UInt4 __attribute__((vector_size(16)));

// From and to four floats of a record, which need not be aligned.
inline Float4 loadFloat4(const float* from) {
    Float4 v;
    __builtin_memcpy(&v, from, sizeof v);
    return v;
}

inline void storeFloat4(float* to, Float4 v) { __builtin_memcpy(to, &v, sizeof v); }

// Lane by lane: where the mask is set, a, else b.
inline Float4 select(Int4 mask, Float4 a, Float4 b) { return mask ? a : b; }

// Lane by lane a < b ? a : b and a > b ? a : b, b where they are equal or either is a NaN: what
// SSE's minimum and maximum give, in one instruction where there is SSE (the compiler does not
// see them in the selects, as they keep signed zeros and NaNs in an order of their own).
inline Float4 lesser(Float4 a, Float4 b) {
#if defined(__SSE__)
    return __builtin_ia32_minps(a, b);
#else
    return select(a < b, a, b);
#endif
}

inline Float4 greater(Float4 a, Float4 b) {
#if defined(__SSE__)
    return __builtin_ia32_maxps(a, b);
#else
    return select(a > b, a, b);
#endif
}

// Four vectors of four turned about their diagonal: lane k of vector j becomes lane j of
// vector k, so that four records read a vector each give one field of all four a vector, and back.
template <typename V>
inline void transpose(V (&v)[4]) {
    const V t0 = __builtin_shufflevector(v[0], v[1], 0, 4, 1, 5);
    const V t1 = __builtin_shufflevector(v[0], v[1], 2, 6, 3, 7);
    const V t2 = __builtin_shufflevector(v[2], v[3], 0, 4, 1, 5);
    const V t3 = __builtin_shufflevector(v[2], v[3], 2, 6, 3, 7);
    v[0] = __builtin_shufflevector(t0, t2, 0, 1, 4, 5);
    v[1] = __builtin_shufflevector(t0, t2, 2, 3, 6, 7);
    v[2] = __builtin_shufflevector(t1, t3, 0, 1, 4, 5);
    v[3] = __builtin_shufflevector(t1, t3, 2, 3, 6, 7);
}
