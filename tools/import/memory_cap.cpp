/*
 * Lowers the process's soft address space limit for the life of a MemoryCap and puts the saved one
 * back afterwards. The hard limit is left alone, so the soft one may be raised again.
 */
#include "tools/import/memory_cap.h"

#include <unistd.h>

#include <fstream>

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// The address space the process holds now, in bytes.
rlim_t addressSpace() {
    std::ifstream statm("/proc/self/statm");
    unsigned long long pages = 0;
    statm >> pages;
    return rlim_t(pages) * rlim_t(sysconf(_SC_PAGE_SIZE));
}

}  // namespace

bool MemoryCap::Available() { return !kSanitized; }

MemoryCap::MemoryCap() {
    const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGE_SIZE);
    if (kSanitized || pages <= 0 || pageSize <= 0 || getrlimit(RLIMIT_AS, &saved_) != 0) return;
    // A process holding 1 GiB on a machine with 16 GiB may grow to 9 GiB.
    const rlim_t cap = addressSpace() + rlim_t(pages) * rlim_t(pageSize) / 2;
    // A limit that is already as tight stays as it is.
    if (saved_.rlim_cur != RLIM_INFINITY && saved_.rlim_cur <= cap) return;
    rlimit capped = saved_;
    capped.rlim_cur = cap;
    active_ = setrlimit(RLIMIT_AS, &capped) == 0;
}

MemoryCap::~MemoryCap() {
    if (active_) setrlimit(RLIMIT_AS, &saved_);
}
