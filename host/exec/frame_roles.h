// Processor time by the part each thread plays in drawing frames, so that a user can see where
// a frame goes: the engine's main thread; the workers (the rasterizer's threads, and those that
// take the engine's per-vertex stages in pieces); the presenting thread and its helpers.
#pragma once
#include <cstdint>

namespace host {

enum class FrameRole { Main, Worker, Presenter };

// The calling thread counts in the role from now until it ends; again in the same role, nothing.
void CountThreadAs(FrameRole role);

// Processor time of each role so far, in seconds, ended threads included. Spinning waits count
// as busy.
struct RoleTimes {
    double main = 0, worker = 0, presenter = 0;
    uint32_t workerThreads = 0;  // counted so far
};
RoleTimes RoleTimesNow();

}  // namespace host
