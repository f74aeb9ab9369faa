// The instruction sets the fragment shading can use, chosen once per process from the
// processor and the QUORVEX_RASTER_SIMD setting.
#pragma once
#include <cstdint>

namespace host::raster {

enum class SimdTier : uint8_t { Scalar, Sse4, Avx2, Avx512 };

// The widest tier this processor (and this build) runs.
SimdTier CpuSimdTier();
// QUORVEX_RASTER_SIMD (scalar, sse4, avx2 or avx512) when the processor runs it; unset, the
// widest tier up to AVX2.
SimdTier ShadingSimdTier();

bool ParseSimdTier(const char* text, SimdTier& tier);
const char* SimdTierName(SimdTier tier);

}  // namespace host::raster
