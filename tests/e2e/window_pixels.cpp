/*
 * Copies a window's pixels into a Picture from one of two sources. ReadWindowPixels asks SDL which
 * window system it is on: on X11 it clamps the size itself and ReadX11 fetches the image from the
 * server; otherwise, or when SDL cannot tell, ReadFramebuffer clamps and copies SDL's window
 * surface. Pixels are appended, so the picture must arrive empty.
 */
#include "tests/e2e/window_pixels.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>

namespace e2e {

namespace {

bool ReadX11(const SDL_SysWMinfo& info, Picture& picture) {
    XImage* image = XGetImage(info.info.x11.display, info.info.x11.window, 0, 0, unsigned(picture.width),
                              unsigned(picture.height), AllPlanes, ZPixmap);
    if (image == nullptr) return false;
    // The loop copies words unconverted, so another layout would give wrong colours; it skips the
    // loop but still reaches XDestroyImage.
    const bool known = image->bits_per_pixel == 32 && image->red_mask == 0xff0000 && image->green_mask == 0xff00 &&
                       image->blue_mask == 0xff;
    for (int y = 0; known && y < picture.height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(image->data + size_t(y) * image->bytes_per_line);
        for (int x = 0; x < picture.width; ++x) picture.pixels.push_back(row[x] | 0xff000000u);  // opaque on view
    }
    XDestroyImage(image);
    return known;
}

bool ReadFramebuffer(SDL_Window* window, int width, int height, Picture& picture) {
    SDL_Surface* framebuffer = SDL_GetWindowSurface(window);
    if (framebuffer == nullptr || framebuffer->format->BytesPerPixel != 4) return false;
    picture.width = std::min(width, framebuffer->w);
    picture.height = std::min(height, framebuffer->h);
    for (int y = 0; y < picture.height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(framebuffer->pixels) +
                                                            size_t(y) * framebuffer->pitch);
        picture.pixels.insert(picture.pixels.end(), row, row + picture.width);
    }
    return true;
}

}  // namespace

bool ReadWindowPixels(SDL_Window* window, int width, int height, Picture& picture) {
    SDL_SysWMinfo info;
    // SDL checks this version before it fills in info, so it has to be set first.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return ReadFramebuffer(window, width, height, picture);
    int windowWidth = 0, windowHeight = 0;
    SDL_GetWindowSize(window, &windowWidth, &windowHeight);
    // XGetImage fails on a rectangle that reaches outside the window, hence the smaller of the two
    // sizes.
    picture.width = std::min(width, windowWidth);
    picture.height = std::min(height, windowHeight);
    return ReadX11(info, picture);
}

}  // namespace e2e
