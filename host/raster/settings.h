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
// QUORVEX_RASTER_TAKEOVER_US: after how many microseconds at most an idle worker sets up and bins again
// a slice of triangles that another worker still holds (250 when unset or invalid; 0 does them
// again whenever a worker is idle).
int64_t TakeoverNanosecondsSetting();

}  // namespace host::raster
