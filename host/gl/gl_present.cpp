#include "host/gl/gl_present.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>

#include "host/gl/driver_choice.h"
#include "host/gl/gl_surface.h"
#include "host/gl/gl_thread.h"

namespace host::gl {

namespace {

// State of the driver's thread.
SDL_Window* current = nullptr;   // the window the context is current with; null: its home
int interval = -1;               // the swap interval set for it
std::atomic<bool> left = false;  // SDL's video has ended

// A texture the size of the largest bitmap rectangle shown from pixels, and its framebuffer.
struct Upload {
    GLuint framebuffer = 0, texture = 0;
    int width = 0, height = 0;
} upload;

struct Area {
    int x, y, width, height;  // in a framebuffer object rows go down, in the back buffer up
};

const GlDevice* Sdl() {
    const GlDevice* device = OpenedGlDevice();
    return device != nullptr && device->sdlContext != nullptr && !left ? device : nullptr;
}

bool UseWindow(const GlDevice& device, SDL_Window* window, bool fit) {
    if (current != window) {
        if (SDL_GL_MakeCurrent(window, device.sdlContext) != 0) return false;
        current = window;
        interval = -1;
    }
    const int wanted = fit ? 1 : 0;
    if (interval != wanted) {
        SDL_GL_SetSwapInterval(wanted);  // a display that cannot follow its refresh shows at once
        interval = wanted;
    }
    return true;
}

// The part of the rectangle shown: all of it when fitted, else what the window has room for.
Shown Visible(SDL_Window* window, const Shown& shown, int* drawableWidth, int* drawableHeight) {
    SDL_GL_GetDrawableSize(window, drawableWidth, drawableHeight);
    Shown visible = shown;
    if (!shown.fit) {
        visible.width = std::min(shown.width, *drawableWidth);
        visible.height = std::min(shown.height, *drawableHeight);
    }
    return visible;
}

// Where the visible rectangle goes in the drawable: at its top-left, or letterboxed in its
// proportions.
Area Target(const Shown& visible, int drawableWidth, int drawableHeight) {
    if (!visible.fit || (visible.width == drawableWidth && visible.height == drawableHeight))
        return {0, drawableHeight - visible.height, visible.width, visible.height};
    const double scale = std::min(double(drawableWidth) / visible.width, double(drawableHeight) / visible.height);
    const int width = int(visible.width * scale), height = int(visible.height * scale);
    return {(drawableWidth - width) / 2, (drawableHeight - height) / 2, width, height};
}

// Copies the source area of a framebuffer whose rows go down, as a bitmap's, into the back
// buffer, black around it.
void Blit(const Gl& gl, GLuint source, const Area& from, int drawableWidth, int drawableHeight, const Area& to) {
    GLint drawing = 0;
    gl.GetIntegerv(GL_FRAMEBUFFER_BINDING, &drawing);
    gl.Disable(GL_SCISSOR_TEST);
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    if (to.x > 0 || to.y > 0 || to.width < drawableWidth || to.height < drawableHeight) {
        gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        gl.ClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        gl.Clear(GL_COLOR_BUFFER_BIT);
    }
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, source);
    const int top = to.y + to.height;
    const bool scaled = to.width != from.width || to.height != from.height;
    gl.BlitFramebuffer(from.x, from.y, from.x + from.width, from.y + from.height, to.x, top, to.x + to.width, to.y,
                       GL_COLOR_BUFFER_BIT, scaled ? GL_LINEAR : GL_NEAREST);
    gl.BindFramebuffer(GL_FRAMEBUFFER, GLuint(drawing));
}

bool EnsureUpload(const Gl& gl, int width, int height) {
    if (upload.texture != 0 && width <= upload.width && height <= upload.height) return true;
    width = std::max(width, upload.width);
    height = std::max(height, upload.height);
    if (upload.texture == 0) {
        gl.GenTextures(1, &upload.texture);
        gl.GenFramebuffers(1, &upload.framebuffer);
    }
    while (gl.GetError() != GL_NO_ERROR) {
    }
    gl.BindTexture(GL_TEXTURE_2D, upload.texture);
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, nullptr);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    GLint drawing = 0;
    gl.GetIntegerv(GL_FRAMEBUFFER_BINDING, &drawing);
    gl.BindFramebuffer(GL_FRAMEBUFFER, upload.framebuffer);
    gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, upload.texture, 0);
    const bool complete = gl.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    gl.BindFramebuffer(GL_FRAMEBUFFER, GLuint(drawing));
    const bool made = complete && gl.GetError() == GL_NO_ERROR;
    upload.width = made ? width : 0;  // asked for again next time
    upload.height = made ? height : 0;
    return made;
}

}  // namespace

uint32_t PresentingWindowFlags() {
    if (!host::RasterDriverIsGl() || Sdl() == nullptr) return 0;
    SetWindowAttributes();  // another renderer's context may have changed them
    return SDL_WINDOW_OPENGL;
}

bool CopyDrawn(SDL_Window* window, const BitMap& bitmap, const Shown& shown) {
    return OnGlThread([&] {
        const GlDevice* device = Sdl();
        const GlContext* c = nullptr;
        const GlSurface* s = device != nullptr ? SurfaceShowing(&bitmap, &c) : nullptr;
        if (s == nullptr || !UseWindow(*device, window, shown.fit)) return false;
        int drawableWidth = 0, drawableHeight = 0;
        const Shown visible = Visible(window, shown, &drawableWidth, &drawableHeight);
        const int top = visible.y - s->yOffset;  // the surface's rows go down, as the bitmap's
        if (visible.width <= 0 || visible.height <= 0 || top < 0 || visible.x + visible.width > int(c->width) ||
            top + visible.height > int(c->height))
            return false;
        Blit(device->gl, s->framebuffer, {visible.x, top, visible.width, visible.height}, drawableWidth, drawableHeight,
             Target(visible, drawableWidth, drawableHeight));
        return true;
    });
}

bool CopyPixels(SDL_Window* window, const BitMap& bitmap, const Shown& shown) {
    return OnGlThread([&] {
        const GlDevice* device = Sdl();
        if (device == nullptr || !UseWindow(*device, window, shown.fit)) return false;
        int drawableWidth = 0, drawableHeight = 0;
        const Shown visible = Visible(window, shown, &drawableWidth, &drawableHeight);
        const Gl& gl = device->gl;
        if (visible.width <= 0 || visible.height <= 0 || !EnsureUpload(gl, visible.width, visible.height)) return false;
        gl.BindTexture(GL_TEXTURE_2D, upload.texture);
        gl.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
        gl.PixelStorei(GL_UNPACK_ROW_LENGTH, GLint(bitmap.BytesPerRow / 4));
        gl.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, visible.width, visible.height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                         bitmap.Pixels + size_t(visible.y) * (bitmap.BytesPerRow / 4) + visible.x);
        gl.PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        Blit(gl, upload.framebuffer, {0, 0, visible.width, visible.height}, drawableWidth, drawableHeight,
             Target(visible, drawableWidth, drawableHeight));
        return true;
    });
}

void Show(SDL_Window* window, bool fit) {
    OnGlThread([&] {
        const GlDevice* device = Sdl();
        if (device != nullptr && UseWindow(*device, window, fit)) SDL_GL_SwapWindow(window);
    });
}

void ForgetWindow(SDL_Window* window) {
    const GlDevice* device = Sdl();
    if (device == nullptr) return;
    OnGlThread([&] {
        if (current != window) return;
        SDL_GL_MakeCurrent(device->home, device->sdlContext);
        current = nullptr;
    });
}

void LeaveDisplay() {
    if (Sdl() == nullptr) return;
    OnGlThread([] {
        SDL_GL_MakeCurrent(nullptr, nullptr);
        current = nullptr;
        left = true;
    });
}

}  // namespace host::gl
