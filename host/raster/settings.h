// Host settings of the rasterizer, read from QUORVEX_ environment variables.
#pragma once
#include <cstdint>

namespace host::raster {

// QUORVEX_RASTER_THREADS, or every core when unset or invalid; at most the cores the process
// may run on.
unsigned ThreadCountSetting();
// The cores this process may run on (taskset, cgroups' cpusets), or all of them when that is
// unknown (0 when even that is).
unsigned AllowedCores();

}  // namespace host::raster
