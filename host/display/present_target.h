// What puts pixels on view in a window: its framebuffer (one copy, no waiting), on a real
// display a renderer whose presents follow the refresh, without tearing, or the OpenGL driver's
// context when that driver draws the frames.
#pragma once
#include <memory>

#include "platform/graphics.h"

struct SDL_Window;

namespace host::display {

class PresentTarget {
public:
    // Made and used on the presenting thread only. With vsync, a renderer synced to the display
    // when there is one, else the framebuffer; null when neither can be had.
    // A window made with host::gl::PresentingWindowFlags() is shown through OpenGL, the frames
    // fitted to it with vsync.
    static std::unique_ptr<PresentTarget> Make(SDL_Window* window, bool vsync, bool throughGl);
    virtual ~PresentTarget() = default;

    // Copies the rectangle, in one pass, to be shown at the window's top-left (centred on black
    // in a framebuffer larger than it), once what the
    // rasterizer drew into it has landed where it is read from; the bitmap is not read
    // afterwards. False when nothing could be copied.
    virtual bool Copy(const BitMap& bitmap, int x, int y, int width, int height) = 0;
    // Puts what was copied on view.
    virtual void Show() = 0;
};

}  // namespace host::display
