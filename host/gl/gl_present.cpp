/*
 * Puts frames from the driver's framebuffers or from bitmap memory into an SDL window, on a second
 * OpenGL context that shares the driver's textures. Make creates that context on the OpenGL
 * thread; the presenting thread then binds it once through Current. CopyDrawn waits for a fence
 * set on the driver's thread, CopyPixels uploads into a texture of its own, and both end in Blit,
 * after which Show swaps. Sdl gates the drawing: once LeaveDisplay has set the shared flag, no
 * device is found and the copies return false.
 */
#include "host/gl/gl_present.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>

#include "host/gl/gl_surface.h"
#include "host/gl/gl_thread.h"
#include "host/w3d/driver_choice.h"

namespace host::gl {

namespace {

constexpr GLuint64 kWaitNanoseconds = 1000000000;  // a bound for each wait, waited again

std::atomic<bool> left = false;  // SDL's video has ended

const GlDevice* Sdl() {
    const GlDevice* device = OpenedGlDevice();
    return device != nullptr && device->sdlContext != nullptr && !left ? device : nullptr;
}

// The driver's colour texture that holds what the bitmap shows, and a fence after the last
// drawing into it.
struct Held {
    GLuint texture = 0;
    int width = 0, height = 0, yOffset = 0;
    GLsync drawn = nullptr;
};

Held HeldFor(const Gl& gl, const BitMap& bitmap) {
    // Surfaces belong to the OpenGL thread, so both the lookup and the fence are made there; the
    // fence then follows the drawing commands already issued in that context.
    return OnGlThread([&] {
        const GlContext* c = nullptr;
        const GlSurface* s = SurfaceShowing(&bitmap, &c);
        if (s == nullptr) return Held{};
        Held held{s->color, int(c->width), int(c->height), s->yOffset,
                  gl.FenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0)};
        gl.Flush();  // so that the fence is reached without this context doing more
        return held;
    });
}

}  // namespace

uint32_t PresentingWindowFlags() {
    if (!host::RasterDriverIsGl() || Sdl() == nullptr) return 0;
    SetWindowAttributes();  // another renderer's context may have changed them
    return SDL_WINDOW_OPENGL;
}

std::unique_ptr<WindowPresenter> WindowPresenter::Make(SDL_Window* window, bool fit) {
    const GlDevice* device = Sdl();
    if (device == nullptr) return nullptr;
    // Made where the driver's context is current, to share its objects, which then is again.
    std::string error;
    void* context = OnGlThread([&] {
        SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
        SDL_GLContext made = SDL_GL_CreateContext(window);
        // SDL keeps its error text per thread, so it is copied here, before the calls below can
        // replace it.
        if (made == nullptr) error = SDL_GetError();
        SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
        // Creating a context makes it current. Rebinding the driver's own also releases the new
        // one, which can be current on only one thread at a time and is wanted on the presenting
        // one.
        SDL_GL_MakeCurrent(device->home, device->sdlContext);
        return made;
    });
    if (context == nullptr) {
        std::fprintf(stderr, "quorvex: no OpenGL context shows frames in the window: %s\n", error.c_str());
        return nullptr;
    }
    return std::unique_ptr<WindowPresenter>(new WindowPresenter(window, fit, context));
}

WindowPresenter::~WindowPresenter() {
    const GlDevice* device = Sdl();
    if (current_ && device != nullptr) {
        // Framebuffer objects are not shared between contexts, so these can be deleted only while
        // this context is current; names still 0 are ignored.
        device->gl.DeleteFramebuffers(1, &readFramebuffer_);
        device->gl.DeleteFramebuffers(1, &uploadFramebuffer_);
        device->gl.DeleteTextures(1, &upload_);
    }
    if (current_) SDL_GL_MakeCurrent(window_, nullptr);
    SDL_GL_DeleteContext(context_);
}

bool WindowPresenter::Current() {
    const GlDevice* device = Sdl();
    if (device == nullptr) return false;
    if (!current_) {
        if (SDL_GL_MakeCurrent(window_, context_) != 0) return false;
        current_ = true;
        SDL_GL_SetSwapInterval(fit_ ? 1 : 0);  // a display that cannot follow its refresh shows at once
        device->gl.GenFramebuffers(1, &readFramebuffer_);
    }
    SDL_GL_GetDrawableSize(window_, &drawableWidth_, &drawableHeight_);
    return true;
}

Shown WindowPresenter::Visible(const Shown& shown) const {
    Shown visible = shown;
    if (!fit_) {
        // The cut keeps the top-left corner: a 640x480 rectangle in a 300x200 drawable shows its
        // first 300 columns and 200 rows.
        visible.width = std::min(shown.width, drawableWidth_);
        visible.height = std::min(shown.height, drawableHeight_);
    }
    return visible;
}

// The caller has bound the source as the read framebuffer and checked that the rectangle is not
// empty, which the divisions below need.
void WindowPresenter::Blit(const Area& from, const Shown& visible) {
    // At the window's top-left, or letterboxed in its proportions.
    Area to{0, drawableHeight_ - visible.height, visible.width, visible.height};
    if (fit_ && (visible.width != drawableWidth_ || visible.height != drawableHeight_)) {
        // The smaller ratio fits both ways: 640x480 in 1920x1080 gives min(3, 2.25), so 1440x1080
        // at x 240, y 0.
        const double scale = std::min(double(drawableWidth_) / visible.width, double(drawableHeight_) / visible.height);
        to.width = int(visible.width * scale);
        to.height = int(visible.height * scale);
        to.x = (drawableWidth_ - to.width) / 2;
        to.y = (drawableHeight_ - to.height) / 2;
    }
    const Gl& gl = Sdl()->gl;
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // A back buffer's contents are undefined after a swap, so uncovered borders have to be painted
    // on every frame.
    if (to.x > 0 || to.y > 0 || to.width < drawableWidth_ || to.height < drawableHeight_) {
        gl.ClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        gl.Clear(GL_COLOR_BUFFER_BIT);
    }
    const bool scaled = to.width != from.width || to.height != from.height;
    // Upside down: the source's rows go down.
    gl.BlitFramebuffer(from.x, from.y, from.x + from.width, from.y + from.height, to.x, to.y + to.height,
                       to.x + to.width, to.y, GL_COLOR_BUFFER_BIT, scaled ? GL_LINEAR : GL_NEAREST);
}

bool WindowPresenter::CopyDrawn(const BitMap& bitmap, const Shown& shown) {
    if (!Current()) return false;
    const Gl& gl = Sdl()->gl;
    const Held held = HeldFor(gl, bitmap);
    if (held.drawn == nullptr) return false;
    GLenum waited = GL_TIMEOUT_EXPIRED;
    while (waited == GL_TIMEOUT_EXPIRED) waited = gl.ClientWaitSync(held.drawn, 0, kWaitNanoseconds);
    gl.DeleteSync(held.drawn);
    const Shown visible = Visible(shown);
    // From bitmap rows to texture rows: with a yOffset of 256, bitmap row 300 is texture row 44,
    // while row 100 gives -156 and is refused as outside the texture.
    const int top = visible.y - held.yOffset;
    if (visible.width <= 0 || visible.height <= 0 || top < 0 || visible.x + visible.width > held.width ||
        top + visible.height > held.height)
        return false;
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer_);
    gl.FramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, held.texture, 0);
    const bool complete = gl.CheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (complete) Blit({visible.x, top, visible.width, visible.height}, visible);
    // Detached so that this framebuffer does not keep the texture's memory alive after the
    // driver's thread deletes it.
    gl.FramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    gl.Finish();  // the driver may draw into the texture again once this returns
    return complete;
}

bool WindowPresenter::CopyPixels(const BitMap& bitmap, const Shown& shown) {
    if (!Current()) return false;
    const Gl& gl = Sdl()->gl;
    const Shown visible = Visible(shown);
    if (visible.width <= 0 || visible.height <= 0) return false;
    if (upload_ == 0 || visible.width > uploadWidth_ || visible.height > uploadHeight_) {
        if (upload_ == 0) {
            gl.GenTextures(1, &upload_);
            gl.GenFramebuffers(1, &uploadFramebuffer_);
        }
        // The texture grows and never shrinks: 640x480 followed by 800x300 makes it 800x480, so
        // changing sizes soon stop reallocating.
        uploadWidth_ = std::max(visible.width, uploadWidth_);
        uploadHeight_ = std::max(visible.height, uploadHeight_);
        gl.BindTexture(GL_TEXTURE_2D, upload_);
        gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, uploadWidth_, uploadHeight_, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                      nullptr);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl.BindFramebuffer(GL_READ_FRAMEBUFFER, uploadFramebuffer_);
        gl.FramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, upload_, 0);
    }
    gl.BindTexture(GL_TEXTURE_2D, upload_);
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gl.PixelStorei(GL_UNPACK_ROW_LENGTH, GLint(bitmap.BytesPerRow / 4));
    gl.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, visible.width, visible.height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                     bitmap.Pixels + size_t(visible.y) * (bitmap.BytesPerRow / 4) + visible.x);
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, uploadFramebuffer_);
    if (gl.CheckFramebufferStatus(GL_READ_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return false;
    Blit({0, 0, visible.width, visible.height}, visible);
    return true;
}

void WindowPresenter::Show() {
    if (Current()) SDL_GL_SwapWindow(window_);
}

void LeaveDisplay() {
    if (Sdl() == nullptr) return;
    // A context can be released only by the thread it is current on, so this runs there; the flag
    // follows, and later calls find no device.
    OnGlThread([] {
        SDL_GL_MakeCurrent(nullptr, nullptr);
        left = true;
    });
}

}  // namespace host::gl
