#include "host/raster/settings.h"

#include <sched.h>

#include <cstdlib>
#include <cstring>
#include <thread>

#include "host/w3d/settings.h"

namespace host::raster {

using w3d::PositiveSetting;

unsigned AllowedCores() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        int count = CPU_COUNT(&set);
        if (count > 0) return static_cast<unsigned>(count);
    }
    return std::thread::hardware_concurrency();
}

unsigned ThreadCountSetting() {
    constexpr unsigned long kMaxThreads = 256;
    unsigned long threads = PositiveSetting("QUORVEX_RASTER_THREADS");
    // Threads beyond the cores only wait for one another.
    unsigned long cores = AllowedCores();
    if (threads == 0 || (cores != 0 && threads > cores)) threads = cores;
    if (threads == 0) threads = 1;
    return static_cast<unsigned>(threads < kMaxThreads ? threads : kMaxThreads);
}

int64_t TakeoverNanosecondsSetting() {
    const char* text = std::getenv("QUORVEX_RASTER_TAKEOVER_US");
    if (text != nullptr && std::strcmp(text, "0") == 0) return 0;
    unsigned long microseconds = PositiveSetting("QUORVEX_RASTER_TAKEOVER_US");
    constexpr unsigned long kDefault = 250, kMax = 1000000;
    return int64_t(microseconds == 0 || microseconds > kMax ? kDefault : microseconds) * 1000;
}

}  // namespace host::raster
