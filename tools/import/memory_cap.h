// Some hostile files make assimp fill memory until the system kills the process (a vertex count
// of billions, read on past the end of the file). While an import runs, the process may take
// at most half the machine's memory more than it has: beyond that allocations fail, and the
// import is refused as out of memory.
#pragma once

#include <sys/resource.h>

class MemoryCap {
public:
    MemoryCap();
    ~MemoryCap();
    MemoryCap(const MemoryCap&) = delete;
    MemoryCap& operator=(const MemoryCap&) = delete;

    // False in builds with the address sanitizer, which reserves terabytes of address space.
    static bool Available();

private:
    rlimit saved_{};
    bool active_ = false;
};
