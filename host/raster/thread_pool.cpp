#include "host/raster/thread_pool.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace host::raster {

namespace {

// Some 40 µs of spinning for an idle worker (a pause is about 20 ns): longer than the gap
// between two draws of one frame, far shorter than the gap between frames. Waits inside a step
// spin less, then yield: the worker they wait for may need this core.
constexpr int kIdleSpins = 2000;
constexpr int kSpins = 500;
constexpr int kYields = 16;

}  // namespace

void SpinPause() {
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#else
    std::this_thread::yield();
#endif
}

void Progress::Advance() {
    value_.fetch_add(1);
    if (waiters_.load() != 0) value_.notify_all();
}

void Progress::WaitUntil(const std::function<bool()>& done) {
    for (int n = 0; n < kSpins; ++n) {
        if (done()) return;
        SpinPause();
    }
    for (int n = 0; n < kYields; ++n) {
        if (done()) return;
        std::this_thread::yield();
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

ThreadPool::ThreadPool(unsigned workers, std::function<void(unsigned)> work) : work_(std::move(work)) {
    if (workers > 1) threads_.reserve(workers - 1);
    for (unsigned worker = 1; worker < workers; ++worker) threads_.emplace_back([this, worker] { WorkerLoop(worker); });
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
    if (count - awake >= sleeping) {
        epoch_.notify_all();
        return;
    }
    // One futex wake-up each: the others sleep on, though the epoch moved.
    for (uint32_t n = awake; n < count; ++n) epoch_.notify_one();
}

void ThreadPool::WorkerLoop(unsigned worker) {
    for (;;) {
        // Read before looking for work: a wake-up after the look changes it, so none is lost.
        uint32_t seen = epoch_.load();
        if (stopping_.load()) return;
        work_(worker);
        bool woken = false;
        for (int n = 0; n < kIdleSpins && !woken; ++n) {
            woken = epoch_.load(std::memory_order_relaxed) != seen;
            SpinPause();
        }
        if (woken) continue;
        sleepers_.fetch_add(1);
        epoch_.wait(seen);
        sleepers_.fetch_sub(1);
    }
}

}  // namespace host::raster
