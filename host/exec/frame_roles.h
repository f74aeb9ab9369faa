// Processor time by the part each thread plays in drawing frames, so that a user can see where
// a frame goes: the engine's thread, the rasterizer's threads, the presenting thread.
#pragma once
#include <cstdint>

namespace host {

enum class FrameRole { Main, Rasterizer, Presenter };

// The calling thread counts in the role from now until it ends; again in the same role, nothing.
void CountThreadAs(FrameRole role);

// Processor time of each role so far, in seconds, ended threads included. Spinning waits count
// as busy.
struct RoleTimes {
    double main = 0, rasterizer = 0, presenter = 0;
    uint32_t rasterizerThreads = 0;  // counted so far
};
RoleTimes RoleTimesNow();

}  // namespace host
