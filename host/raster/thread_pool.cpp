#include "host/raster/thread_pool.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <chrono>

namespace host::raster {

namespace {

// An idle worker spins for far shorter than the gap between frames. Waits inside a pass of the
// command ring spin for as long as a wake-up from sleep may take on a virtual machine (0.1 to 1 ms), as what
// they wait for (a slice's bins, a scene, a tile) is mostly done sooner. They never
// yield: on a loaded machine, a yield hands the core to another process for milliseconds.
constexpr auto kSpinTime = std::chrono::microseconds(250);
constexpr int kBackoffPauses = 64;
// Sleeping workers that each woken worker wakes in turn.
constexpr unsigned kFanOut = 2;

}  // namespace

void SpinPause() {
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#else
    std::this_thread::yield();
#endif
}

void Backoff() {
    for (int n = 0; n < kBackoffPauses; ++n) SpinPause();
}

void Progress::Advance() {
    value_.fetch_add(1);
    if (waiters_.load() != 0) value_.notify_all();
}

void Progress::WaitUntil(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + kSpinTime;
    for (unsigned n = 1;; ++n) {
        if (done()) return;
        SpinPause();
        if (n % 64 == 0 && std::chrono::steady_clock::now() >= end) break;
    }
    // Counted before the last look: an advance after it either sees the waiter or is seen.
    waiters_.fetch_add(1);
    for (;;) {
        uint32_t seen = value_.load();
        if (done()) break;
        value_.wait(seen);
    }
    waiters_.fetch_sub(1);
}

ThreadPool::ThreadPool(unsigned workers, std::function<void(unsigned)> work, FrameRole role, int idleSpins)
    : work_(std::move(work)), idleSpins_(idleSpins) {
    if (workers > 1) threads_.reserve(workers - 1);
    for (unsigned worker = 1; worker < workers; ++worker)
        threads_.emplace_back([this, worker, role] { WorkerLoop(worker, role); });
}

ThreadPool::~ThreadPool() {
    stopping_.store(true);
    epoch_.fetch_add(1);
    epoch_.notify_all();
    for (std::thread& thread : threads_) thread.join();
}

void ThreadPool::Wake(unsigned count) {
    epoch_.fetch_add(1);
    const uint32_t sleeping = sleepers_.load();
    if (sleeping == 0) return;
    const uint32_t awake = Workers() > sleeping ? Workers() - sleeping : 0;
    if (count <= awake) return;
    // A futex wake-up costs the waker some 20 to 40 µs on a virtual machine (all 14 at once, 150
    // to 240 µs): the caller pays for one, and each worker it wakes passes the rest on before it
    // works, so that they fan out as a tree.
    const uint32_t wanted = std::min(count - awake, sleeping);
    for (uint32_t owed = owed_.load(); owed < wanted && !owed_.compare_exchange_weak(owed, wanted);) {
    }
    PassOn(1);
}

void ThreadPool::PassOn(unsigned count) {
    for (unsigned n = 0; n < count; ++n) {
        uint32_t owed = owed_.load();
        do {
            if (owed == 0) return;
        } while (!owed_.compare_exchange_weak(owed, owed - 1));
        epoch_.notify_one();
    }
}

void ThreadPool::WorkerLoop(unsigned worker, FrameRole role) {
    CountThreadAs(role);
    for (;;) {
        // Read before looking for work: a wake-up after the look changes it, so none is lost.
        uint32_t seen = epoch_.load();
        if (stopping_.load()) return;
        work_(worker);
        bool woken = false;
        for (int n = 0; n < idleSpins_ && !woken; ++n) {
            woken = epoch_.load(std::memory_order_relaxed) != seen;
            SpinPause();
        }
        if (woken) continue;
        sleepers_.fetch_add(1);
        epoch_.wait(seen);
        sleepers_.fetch_sub(1);
        PassOn(kFanOut);
    }
}

}  // namespace host::raster
