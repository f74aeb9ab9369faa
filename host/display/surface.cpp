/*
 * Shows frames in an SDL window from a thread of its own, which the first Present starts. Present
 * queues a frame and Run takes them in order: reply the safe message, copy, show, reply the shown
 * message. The counters handed_, copied_ and shown_ let callers wait for a stage. They, the queue
 * and the stop flag are guarded by lock_, which Run releases while it copies and shows.
 */
#include "host/display/surface.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>

#include "host/display/present_target.h"
#include "host/display/video.h"
#include "host/exec/frame_roles.h"
#include "host/exec/ports.h"
#include "host/gl/gl_present.h"

namespace host::display {

namespace {

void Send(Message* message) {
    if (message != nullptr && message->mn_ReplyPort != nullptr) host::ReplyMsg(message);
}

}  // namespace

std::unique_ptr<Surface> Surface::Create(const SurfaceOptions& options) {
    std::unique_ptr<Surface> surface(new Surface);
    surface->options_ = options;
    // A window presented through a renderer or the OpenGL driver must be made for it, or SDL
    // makes it again.
    const uint32_t glFlags = host::gl::PresentingWindowFlags();
    uint32_t flags = options.windowFlags | glFlags | (options.vsync ? SDL_WINDOW_OPENGL : 0);
    surface->window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        options.width, options.height, flags);
    surface->throughGl_ = surface->window_ != nullptr && glFlags != 0;
    // The second try uses the caller's flags alone. With vsync off and throughGl_ already false,
    // Run then gets a framebuffer target.
    if (surface->window_ == nullptr && flags != options.windowFlags) {
        surface->options_.vsync = false;
        surface->window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                            options.width, options.height, options.windowFlags);
    }
    if (surface->window_ == nullptr) {
        std::fprintf(stderr, "quorvex: can't open an SDL window: %s\n", SDL_GetError());
        return nullptr;
    }
    surface->id_ = SDL_GetWindowID(surface->window_);
    return surface;
}

Surface::~Surface() {
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
    }
    wake_.notify_all();
    // Run leaves only once the queue is empty, so frames still waiting get their replies. The join
    // comes before the window goes because the thread's target uses it.
    if (thread_.joinable()) thread_.join();
    SDL_DestroyWindow(window_);
}

void Surface::Present(const Frame& frame, bool untilCopied) {
    std::unique_lock guard(lock_);
    if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
    queue_.push_back(frame);
    uint64_t number = ++handed_;
    wake_.notify_all();
    // Frames are copied in order, so the third one handed over waits for copied_ to reach 3; later
    // frames may have raised it further by the time this wakes.
    if (untilCopied) wake_.wait(guard, [&] { return copied_ >= number; });
}

void Surface::Finish() {
    std::unique_lock guard(lock_);
    wake_.wait(guard, [&] { return shown_ >= handed_; });
}

void Surface::Run() {
    host::CountThreadAs(host::FrameRole::Presenter);
    // The renderer, if any, belongs to this thread from its making to its end.
    std::unique_ptr<PresentTarget> target = PresentTarget::Make(window_, options_.vsync, throughGl_);
    std::unique_lock guard(lock_);
    for (;;) {
        wake_.wait(guard, [&] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) return;
        Frame frame = queue_.front();
        queue_.pop_front();
        guard.unlock();

        // The frame before was copied out in full when it went on view: its bitmap is free.
        Send(frame.safe);
        const BitMap& bitmap = *frame.bitmap;
        int x = std::max(frame.x, 0), y = std::max(frame.y, 0);
        // Clipped to the bitmap: 100 pixels from x 600 of a 640-wide bitmap leave 40. An x past
        // the edge gives a negative width, which the test below skips.
        int width = int(std::min<int64_t>(frame.width, int64_t(bitmap.Width) - x));
        int height = int(std::min<int64_t>(frame.height, int64_t(bitmap.Height) - y));
        bool copied = false;
        if (width > 0 && height > 0) {
            if (target) copied = target->Copy(bitmap, x, y, width, height);
            if (Video* video = Video::Get()) video->FrameShown(bitmap, x, y, width, height);
        }
        guard.lock();
        // Counted even when nothing was copied, or a Present waiting for this frame would never
        // return.
        ++copied_;
        wake_.notify_all();
        guard.unlock();

        // Without a target copied stays false, so the pointer is not followed.
        if (copied) target->Show();
        Send(frame.shown);
        guard.lock();
        ++shown_;
        wake_.notify_all();
    }
}

}  // namespace host::display
