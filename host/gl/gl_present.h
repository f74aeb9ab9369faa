// Frames on view in the display's windows through the OpenGL driver's own context, when that
// driver draws on SDL's context there: straight from the framebuffer a frame was drawn in, with
// no trip through the processor; other bitmaps from their pixels. Every call waits for its work
// on the driver's thread.
#pragma once
#include <cstdint>

#include "platform/graphics.h"

struct SDL_Window;

namespace host::gl {

// SDL_WINDOW_OPENGL, with the attributes the context needs set for the window about to be made,
// when the OpenGL driver draws on the display's context; else 0, and windows show frames
// otherwise.
uint32_t PresentingWindowFlags();

struct Shown {
    int x = 0, y = 0, width = 0, height = 0;  // the bitmap's rectangle, clipped to it
    // Scaled to the window in its proportions, following the refresh; else at its top-left, as it is.
    bool fit = false;
};

// Puts the rectangle in the window's back buffer from the framebuffer that holds what was last
// drawn into the bitmap; false when none does.
bool CopyDrawn(SDL_Window* window, const BitMap& bitmap, const Shown& shown);
// The same from the bitmap's pixels, which the caller has made current; false on failure.
bool CopyPixels(SDL_Window* window, const BitMap& bitmap, const Shown& shown);
// Puts the back buffer on view.
void Show(SDL_Window* window, bool fit);
// The window is about to be destroyed: the context is no longer current with it.
void ForgetWindow(SDL_Window* window);
// SDL's video is about to end: the context is current with nothing any more, and draws nothing.
void LeaveDisplay();

}  // namespace host::gl
