// An SDL window and the thread that presents bitmaps in it, so that the next frame is drawn
// while this one goes on view.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/exec.h"
#include "platform/graphics.h"

struct SDL_Window;

namespace host::display {

struct SurfaceOptions {
    std::string title;
    int width = 0;
    int height = 0;
    uint32_t windowFlags = 0;  // SDL_WindowFlags
    bool vsync = false;        // on a real display, presenting follows its refresh (scaled to fit)
};

class Surface {
public:
    // Null when SDL cannot make the window.
    static std::unique_ptr<Surface> Create(const SurfaceOptions& options);
    ~Surface();  // presents what is still handed over, then closes the window
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    uint32_t id() const { return id_; }
    SDL_Window* window() const { return window_; }

    struct Frame {
        const BitMap* bitmap = nullptr;
        int x = 0, y = 0, width = 0, height = 0;  // clipped to the bitmap, shown at the window's top-left
        Message* safe = nullptr;                  // replied once the frame shown before is no longer read
        Message* shown = nullptr;                 // replied once this one is on view
    };
    // Hands the frame to the presenting thread and returns; with untilCopied, only once the
    // bitmap is no longer read. Messages without a reply port are not sent.
    void Present(const Frame& frame, bool untilCopied);
    // Returns once everything handed over is on view and no bitmap is read any more.
    void Finish();

private:
    Surface() = default;
    void Run();

    SurfaceOptions options_;
    SDL_Window* window_ = nullptr;
    bool throughGl_ = false;  // made for the OpenGL driver's context, which shows its frames
    uint32_t id_ = 0;

    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<Frame> queue_;
    uint64_t handed_ = 0, copied_ = 0, shown_ = 0;  // frames so far
    bool stopping_ = false;
    std::thread thread_;  // started with the first frame, once the window is set up
};

}  // namespace host::display
