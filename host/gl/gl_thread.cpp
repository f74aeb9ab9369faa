#include "host/gl/gl_thread.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace host::gl {

namespace {

// Lives as long as the process: the context it owns is never given back before exit.
struct GlThread {
    std::mutex callers;  // one piece of work at a time
    std::mutex mutex;
    std::condition_variable changed;
    void (*work)(void*) = nullptr;
    void* data = nullptr;
    bool done = false;

    GlThread() {
        std::thread([this] {
            std::unique_lock lock(mutex);
            for (;;) {
                changed.wait(lock, [this] { return work != nullptr; });
                work(data);
                work = nullptr;
                done = true;
                changed.notify_all();
            }
        }).detach();
    }
};

}  // namespace

void RunOnGlThread(void (*work)(void*), void* data) {
    static GlThread* thread = new GlThread;
    std::lock_guard one(thread->callers);
    std::unique_lock lock(thread->mutex);
    thread->work = work;
    thread->data = data;
    thread->done = false;
    thread->changed.notify_all();
    thread->changed.wait(lock, [&] { return thread->done; });
}

}  // namespace host::gl
