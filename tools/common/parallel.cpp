/*
 * Workers draw indices from one shared atomic counter, so each index runs once and slow jobs hold
 * up no fixed share; the caller works too, then joins the others.
 */
#include "tools/common/parallel.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

void parallelFor(int count, const std::function<void(int)>& job) {
    // hardware_concurrency() may return 0, hence the minimum of one.
    const int workers = std::max(1, std::min<int>(count, static_cast<int>(std::thread::hardware_concurrency())));
    std::atomic<int> next{0};
    auto run = [&] {
        for (int i = next++; i < count; i = next++) job(i);
    };
    std::vector<std::thread> threads;
    for (int t = 1; t < workers; ++t) threads.emplace_back(run);
    run();
    for (auto& thread : threads) thread.join();
}
