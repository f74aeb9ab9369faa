/*
 * Derives the rasterizer's worker count and slice takeover time from settings, bounding the count
 * by the CPU affinity mask.
 */
#include "host/raster/settings.h"

#include <sched.h>

#include <thread>

#include "host/settings/settings.h"

namespace host::raster {

unsigned AllowedCores() {
    cpu_set_t set;
    // Pid 0 asks for the calling thread's own mask; on failure the hardware count stands in.
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        int count = CPU_COUNT(&set);
        if (count > 0) return static_cast<unsigned>(count);
    }
    return std::thread::hardware_concurrency();
}

unsigned ThreadCountSetting() {
    constexpr unsigned long kMaxThreads = 256;
    unsigned long threads = settings::Count("QUORVEX_RASTER_THREADS").value_or(0);
    // Threads beyond the cores only wait for one another.
    unsigned long cores = AllowedCores();
    // With 8 cores, 0 or 12 gives 8; an unknown count (0) leaves 12 uncapped.
    if (threads == 0 || (cores != 0 && threads > cores)) threads = cores;
    if (threads == 0) threads = 1;
    return static_cast<unsigned>(threads < kMaxThreads ? threads : kMaxThreads);
}

int64_t TakeoverNanosecondsSetting() {
    // An explicit 0 stays 0; 250 gives 250000.
    return int64_t(settings::Count("QUORVEX_RASTER_TAKEOVER_US").value_or(250)) * 1000;
}

}  // namespace host::raster
