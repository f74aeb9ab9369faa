// Persistent workers that look for work whenever they are woken, spin a little once they find
// none (the next job often follows at once), and then sleep until the next wake-up.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

#include "host/exec/frame_roles.h"

namespace host::raster {

class ThreadPool {
public:
    // Starts the workers 1..workers-1; each calls work(worker) after every wake-up, and work
    // returns once it finds nothing more to do, then spins for idleSpins pauses (some 30 ns
    // each) before it sleeps. No workers for a count of 0 or 1. Their processor time counts in
    // the role.
    static constexpr int kIdleSpins = 2000;  // some 60 µs: longer than the gap between two draws of a frame
    ThreadPool(unsigned workers, std::function<void(unsigned)> work, FrameRole role = FrameRole::Worker,
               int idleSpins = kIdleSpins);
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    // Every worker that is awake calls work again soon, and sleeping ones are woken until at
    // least count workers are awake (the woken ones wake the others); one syscall at most,
    // only when some worker sleeps.
    void Wake(unsigned count);
    unsigned Workers() const { return static_cast<unsigned>(threads_.size()); }

private:
    void WorkerLoop(unsigned worker, FrameRole role);
    // Delivers up to count of the wake-ups owed.
    void PassOn(unsigned count);

    std::function<void(unsigned)> work_;
    int idleSpins_;
    std::atomic<uint32_t> epoch_{0};
    std::atomic<uint32_t> sleepers_{0};
    std::atomic<uint32_t> owed_{0};  // wake-ups asked for and not yet delivered
    std::atomic<bool> stopping_{false};
    std::vector<std::thread> threads_;
};

// A counter that threads wait on: whoever makes a waited-for condition true advances it.
class Progress {
public:
    void Advance();
    // Spins for a while, then sleeps until done() holds.
    void WaitUntil(const std::function<bool()>& done);

private:
    std::atomic<uint32_t> value_{0};
    std::atomic<uint32_t> waiters_{0};
};

// One pause of a spin loop.
void SpinPause();
// A couple of microseconds' pause between two looks of a loop that polls.
void Backoff();

}  // namespace host::raster
