#include "host/raster/simd_tier.h"

#include <cstdio>
#include <cstring>

#include "host/settings/settings.h"

namespace host::raster {

namespace {

// Indexed by the value of SimdTier, both when parsing and when naming, so the order must match the
// enum.
constexpr const char* kNames[] = {"scalar", "sse4", "avx2", "avx512"};

SimdTier ChooseTier() {
    const SimdTier best = CpuSimdTier();
    // Sixteen lanes do not pay where measured: on Zen 4, which splits them in two, nor on Zen 5,
    // which runs them whole (4 to 6 % more time for the frame benchmark at 1 thread): the
    // engine's triangles fill few lanes, and texels are loaded one by one in either. AVX-512
    // only when asked for.
    const SimdTier standard = best < SimdTier::Avx2 ? best : SimdTier::Avx2;
    const std::optional<std::string> text = settings::Choice("QUORVEX_RASTER_SIMD");
    SimdTier wanted;
    if (!text || !ParseSimdTier(text->c_str(), wanted)) return standard;
    if (wanted > best) {
        std::fprintf(stderr, "QUORVEX_RASTER_SIMD=%s: this processor runs at most %s\n", text->c_str(),
                     SimdTierName(best));
        return best;
    }
    return wanted;
}

}  // namespace

SimdTier CpuSimdTier() {
#if defined(QUORVEX_LANE_TIERS)
    __builtin_cpu_init();
    // All four AVX-512 subsets must be present; with one missing, the processor counts as AVX2 at
    // most.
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

// On failure tier is left unwritten, so it may be read only after a true result.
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
