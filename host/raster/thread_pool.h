// Persistent workers that run one job on every worker at once and wait for all of them.
#pragma once
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace host::raster {

class ThreadPool {
public:
    explicit ThreadPool(unsigned workers);
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    unsigned Size() const { return size_; }
    // Calls job(worker) once for each worker 0..Size()-1 (the caller is worker 0) and returns
    // when every call has returned. Jobs share work among themselves, e.g. with an atomic counter.
    void Run(const std::function<void(unsigned)>& job);

private:
    void WorkerLoop(unsigned worker);

    unsigned size_;
    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable start_;
    std::condition_variable done_;
    const std::function<void(unsigned)>* job_ = nullptr;
    unsigned long generation_ = 0;
    unsigned running_ = 0;
    bool stopping_ = false;
};

}  // namespace host::raster
