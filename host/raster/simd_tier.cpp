#include "host/raster/simd_tier.h"

#if defined(QUORVEX_LANE_TIERS)
#include <cpuid.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace host::raster {

namespace {

constexpr const char* kNames[] = {"scalar", "sse4", "avx2", "avx512"};

// QUORVEX_RASTER_SIMD, or null.
const char* SimdSetting() { return std::getenv("QUORVEX_RASTER_SIMD"); }

// Whether the processor runs 512-bit instructions as two halves: AMD's family 19h (Zen 4), where
// sixteen lanes were measured not to pay. Zen 5 (family 1Ah) runs them whole, and there they
// pay: 5 to 15 % less time a frame at 1 thread than eight lanes.
bool SplitsWideVectors() {
#if defined(QUORVEX_LANE_TIERS)
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__builtin_cpu_is("amd") || !__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
    unsigned family = eax >> 8 & 0xf;
    if (family == 0xf) family += eax >> 20 & 0xff;
    return family == 0x19;
#else
    return false;
#endif
}

SimdTier ChooseTier() {
    const SimdTier best = CpuSimdTier();
    const SimdTier standard = best == SimdTier::Avx512 && SplitsWideVectors() ? SimdTier::Avx2 : best;
    const char* text = SimdSetting();
    if (text == nullptr || *text == '\0') return standard;
    SimdTier wanted;
    if (!ParseSimdTier(text, wanted)) {
        std::fprintf(stderr, "QUORVEX_RASTER_SIMD=%s is not scalar, sse4, avx2 or avx512; using %s\n", text,
                     SimdTierName(standard));
        return standard;
    }
    if (wanted > best) {
        std::fprintf(stderr, "QUORVEX_RASTER_SIMD=%s: this processor runs at most %s\n", text, SimdTierName(best));
        return best;
    }
    return wanted;
}

}  // namespace

SimdTier CpuSimdTier() {
#if defined(QUORVEX_LANE_TIERS)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
        __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl"))
        return SimdTier::Avx512;
    if (__builtin_cpu_supports("avx2")) return SimdTier::Avx2;
    if (__builtin_cpu_supports("sse4.1")) return SimdTier::Sse4;
#endif
    return SimdTier::Scalar;
}

SimdTier ShadingSimdTier() {
    static const SimdTier tier = ChooseTier();
    return tier;
}

bool ParseSimdTier(const char* text, SimdTier& tier) {
    for (int n = 0; n < 4; ++n)
        if (std::strcmp(text, kNames[n]) == 0) {
            tier = static_cast<SimdTier>(n);
            return true;
        }
    return false;
}

const char* SimdTierName(SimdTier tier) { return kNames[static_cast<int>(tier)]; }

}  // namespace host::raster
