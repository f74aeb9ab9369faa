// Frames on view in the display's windows through OpenGL, when the OpenGL driver draws on SDL's
// context there: a context that shares the driver's textures blits a frame straight from the
// framebuffer it was drawn in, with no trip through the processor (other bitmaps go up from
// their pixels), and swaps, on the presenting thread, so that the driver's thread draws the
// next frame meanwhile.
#pragma once
#include <cstdint>
#include <memory>

#include "platform/graphics.h"

struct SDL_Window;

namespace host::gl {

// SDL_WINDOW_OPENGL, with the attributes the contexts need set for the window about to be made,
// when the OpenGL driver draws on the display's context; else 0, and windows show frames
// otherwise.
uint32_t PresentingWindowFlags();

struct Shown {
    int x = 0, y = 0, width = 0, height = 0;  // the bitmap's rectangle, clipped to it
};

// Made, used and destroyed on one thread, whose context it makes current with the window.
class WindowPresenter {
public:
    // For a window made with PresentingWindowFlags(). With fit, frames are scaled to the window
    // in their proportions and follow the refresh; else they are shown at its top-left as they
    // are. Null when no context can share the driver's.
    static std::unique_ptr<WindowPresenter> Make(SDL_Window* window, bool fit);
    ~WindowPresenter();
    WindowPresenter(const WindowPresenter&) = delete;
    WindowPresenter& operator=(const WindowPresenter&) = delete;

    // Puts the rectangle in the window's back buffer from the framebuffer that holds what was
    // last drawn into the bitmap, and returns once it is no longer read; false when no
    // framebuffer holds it.
    bool CopyDrawn(const BitMap& bitmap, const Shown& shown);
    // The same from the bitmap's pixels, which the caller has made current; false on failure.
    bool CopyPixels(const BitMap& bitmap, const Shown& shown);
    // Puts the back buffer on view.
    void Show();

private:
    WindowPresenter(SDL_Window* window, bool fit, void* context) : window_(window), fit_(fit), context_(context) {}
    // Makes the context current, and notes the drawable's size.
    bool Current();
    // The part of the rectangle shown: all of it when fitted, else what the window has room for.
    Shown Visible(const Shown& shown) const;
    struct Area {
        int x, y, width, height;  // in a framebuffer object rows go down, in the back buffer up
    };
    // Copies the source area of a framebuffer object into the back buffer, black around it.
    void Blit(const Area& from, const Shown& visible);

    SDL_Window* window_;
    bool fit_;
    void* context_;
    bool current_ = false;
    unsigned readFramebuffer_ = 0;  // reads the driver's colour textures
    unsigned uploadFramebuffer_ = 0, upload_ = 0;  // a texture for pixels, as large as asked for
    int uploadWidth_ = 0, uploadHeight_ = 0;
    int drawableWidth_ = 0, drawableHeight_ = 0;
};

// SDL's video is about to end: the driver's context is current with nothing any more, and draws
// nothing.
void LeaveDisplay();

}  // namespace host::gl
