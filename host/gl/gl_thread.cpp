#include "host/gl/gl_thread.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

namespace host::gl {

namespace {

// Lives as long as the process: the context it owns is never given back before exit.
struct GlThread {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::function<void()>> queue;
    uint64_t handed = 0, done = 0;  // pieces of work

    GlThread() {
        std::thread([this] {
            std::unique_lock lock(mutex);
            for (;;) {
                changed.wait(lock, [this] { return !queue.empty(); });
                std::function<void()> work = std::move(queue.front());
                queue.pop_front();
                lock.unlock();
                work();
                lock.lock();
                ++done;
                changed.notify_all();
            }
        }).detach();
    }

    uint64_t Hand(std::unique_lock<std::mutex>&, std::function<void()> work) {
        queue.push_back(std::move(work));
        changed.notify_all();
        return ++handed;
    }
};

GlThread& Thread() {
    static GlThread* thread = new GlThread;
    return *thread;
}

}  // namespace

void RunOnGlThread(void (*work)(void*), void* data) {
    GlThread& thread = Thread();
    std::unique_lock lock(thread.mutex);
    const uint64_t mine = thread.Hand(lock, [work, data] { work(data); });
    thread.changed.wait(lock, [&] { return thread.done >= mine; });
}

void PostToGlThread(std::function<void()> work) {
    GlThread& thread = Thread();
    std::unique_lock lock(thread.mutex);
    thread.Hand(lock, std::move(work));
}

}  // namespace host::gl
