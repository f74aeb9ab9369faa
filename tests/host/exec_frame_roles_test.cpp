// Processor time by frame role: a thread's time counts in its role while it runs and after it
// has ended, once however often it is counted.
#include <gtest/gtest.h>

#include <time.h>

#include <atomic>
#include <thread>

#include "host/exec/frame_roles.h"

namespace {

double ThreadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Busy until this thread has had `seconds` of processor time, however loaded the machine.
void Burn(double seconds) {
    const double start = ThreadSeconds();
    volatile uint64_t sink = 0;
    while (ThreadSeconds() - start < seconds) sink = sink + 1;
}

TEST(FrameRoles, AThreadsTimeCountsInItsRoleWhileAliveAndAfterItEnds) {
    const host::RoleTimes before = host::RoleTimesNow();
    std::atomic<int> stage{0};
    std::thread worker([&] {
        host::CountThreadAs(host::FrameRole::Worker);
        host::CountThreadAs(host::FrameRole::Worker);  // counted once
        Burn(0.02);
        stage = 1;
        while (stage.load() != 2) std::this_thread::yield();
        Burn(0.02);
    });
    while (stage.load() != 1) std::this_thread::yield();
    const host::RoleTimes alive = host::RoleTimesNow();
    EXPECT_GE(alive.worker - before.worker, 0.02);
    EXPECT_EQ(alive.workerThreads, before.workerThreads + 1);
    stage = 2;
    worker.join();
    const host::RoleTimes after = host::RoleTimesNow();
    EXPECT_GE(after.worker - before.worker, 0.04);
    EXPECT_EQ(after.workerThreads, before.workerThreads + 1);
}

}  // namespace
