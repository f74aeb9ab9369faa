#include "host/display/present_target.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "host/gl/gl_present.h"
#include "host/raster/bitmap_content.h"
#include "host/raster/piece_runner.h"
#include "host/w3d/bitmap_sync.h"

namespace host::display {

namespace {

// Below this a copy costs less than waking a helper (some 20 to 40 µs on a virtual machine).
constexpr size_t kSplitBytes = size_t(4) << 20;
// A copy takes the memory's bandwidth with a few threads; more would take cores from drawing.
constexpr unsigned kMostBands = 4;

// Copies rows of 0xAARRGGBB pixels into memory of the given SDL format, a large frame in bands
// by several threads at once (made on first need).
void CopyRows(std::unique_ptr<host::raster::PieceRunner>& bands, const BitMap& bitmap, int x, int y, int width,
              int height, void* target, int pitch, uint32_t format) {
    const bool split = size_t(width) * size_t(height) * 4 >= kSplitBytes;
    if (split && !bands) bands = std::make_unique<host::raster::PieceRunner>(kMostBands, host::FrameRole::Presenter);
    const uint32_t count = split ? std::min(bands->Threads(), uint32_t(height)) : 1u;
    const size_t stride = bitmap.BytesPerRow / 4;
    const uint32_t* first = bitmap.Pixels + size_t(y) * stride + x;
    const bool same = format == SDL_PIXELFORMAT_ARGB8888 || format == SDL_PIXELFORMAT_RGB888;
    auto band = [&](uint32_t n) {
        const int row = int(int64_t(height) * n / count), rows = int(int64_t(height) * (n + 1) / count) - row;
        const uint32_t* from = first + size_t(row) * stride;
        uint8_t* to = static_cast<uint8_t*>(target) + size_t(row) * pitch;
        if (!same) {
            SDL_ConvertPixels(width, rows, SDL_PIXELFORMAT_ARGB8888, from, int(bitmap.BytesPerRow), format, to, pitch);
            return;
        }
        for (int k = 0; k < rows; ++k)
            std::memcpy(to + size_t(k) * pitch, from + size_t(k) * stride, size_t(width) * 4);
    };
    if (count > 1)
        bands->Run(count, band);
    else
        band(0);
}

// What a framebuffer holds of the frames copied into it, band by band (8 rows of a 32-pixel
// tile, as the rasterizer knows its bitmaps): a band that the next frame holds in the same single
// colour is there already. Only the bands that differ are copied, mostly where the model is.
class ShownBands {
public:
    void Forget() { shown_.clear(); }

    // Copies the top-left width x height of the bitmap, whose writes are all in, into target.
    void Copy(std::unique_ptr<host::raster::PieceRunner>& bands, const BitMap& bitmap, int width, int height,
              uint8_t* target, int pitch, uint32_t format) {
        using namespace host::raster;
        const int32_t tilesX = (width + kTileSize - 1) >> kTileShift, rows = (height + kBandRows - 1) >> kBandShift;
        auto content = KnownContentOf(bitmap, 0);
        if (content == nullptr || content->TilesX() < tilesX || content->Bands() < rows) {
            Forget();
            CopyRows(bands, bitmap, 0, 0, width, height, target, pitch, format);
            return;
        }
        if (shown_.size() != size_t(tilesX) * rows || width != width_ || height != height_) {
            shown_.assign(size_t(tilesX) * rows, kUnknown);
            width_ = width, height_ = height;
        }
        const int bytesPerPixel = SDL_BYTESPERPIXEL(format);
        auto copyBands = [&](uint32_t n, uint32_t count) {
            for (int32_t band = int32_t(int64_t(rows) * n / count); band < int32_t(int64_t(rows) * (n + 1) / count);
                 ++band) {
                const int y = band << kBandShift, bandRows = std::min(kBandRows, height - y);
                uint64_t* shown = &shown_[size_t(band) * tilesX];
                for (int32_t tile = 0; tile < tilesX;) {
                    const int32_t first = tile;
                    for (uint32_t value; tile < tilesX; ++tile) {
                        const bool uniform = content->Uniform(tile, band, value);
                        if (uniform && shown[tile] == value) break;
                        shown[tile] = uniform ? value : kUnknown;
                    }
                    if (tile > first) {
                        const int x = first << kTileShift, w = std::min(tile << kTileShift, width) - x;
                        CopyRows(bands, bitmap, x, y, w, bandRows,
                                 target + size_t(y) * pitch + size_t(x) * bytesPerPixel, pitch, format);
                    }
                    for (uint32_t value; tile < tilesX && content->Uniform(tile, band, value) && shown[tile] == value;)
                        ++tile;
                }
            }
        };
        // A large frame in bands of rows by several threads, each band small enough for one.
        if (size_t(width) * size_t(height) * 4 >= kSplitBytes && !bands)
            bands = std::make_unique<PieceRunner>(kMostBands, host::FrameRole::Presenter);
        const uint32_t count = bands && size_t(width) * size_t(height) * 4 >= kSplitBytes
                                   ? std::min(bands->Threads(), uint32_t(rows))
                                   : 1u;
        if (count > 1)
            bands->Run(count, [&](uint32_t n) { copyBands(n, count); });
        else
            copyBands(0, 1);
    }

private:
    static constexpr uint64_t kUnknown = ~uint64_t(0);  // no pixel value: the band holds no known single colour
    std::vector<uint64_t> shown_;                       // per band, the colour it holds all over
    int width_ = 0, height_ = 0;
};

// The window's own framebuffer: the copy is the whole cost, and only the copied rectangle is
// sent to the display. A framebuffer larger than the frame (a screen mode the display would not
// switch to) shows it centred on black.
class FramebufferTarget : public PresentTarget {
public:
    explicit FramebufferTarget(SDL_Window* window) : window_(window) {}

    bool Copy(const BitMap& bitmap, int x, int y, int width, int height) override {
        // Asked for every frame: after a resize SDL hands out a new one.
        SDL_Surface* framebuffer = SDL_GetWindowSurface(window_);
        if (framebuffer == nullptr) return false;
        const int w = std::min(width, framebuffer->w), h = std::min(height, framebuffer->h);
        if (w <= 0 || h <= 0) return false;
        const SDL_Rect area{(framebuffer->w - w) / 2, (framebuffer->h - h) / 2, w, h};
        // What lies around the frame is cleared once for each framebuffer and place.
        const bool bordered = area.w < framebuffer->w || area.h < framebuffer->h;
        whole_ = bordered && (framebuffer != cleared_ || !SDL_RectEquals(&area, &area_) ||
                              clearedWidth_ != framebuffer->w || clearedHeight_ != framebuffer->h);
        area_ = area;
        if (whole_) {
            SDL_FillRect(framebuffer, nullptr, SDL_MapRGB(framebuffer->format, 0, 0, 0));
            cleared_ = framebuffer, clearedWidth_ = framebuffer->w, clearedHeight_ = framebuffer->h;
        }
        if (SDL_MUSTLOCK(framebuffer) && SDL_LockSurface(framebuffer) != 0) return false;
        host::w3d::FinishWritesTo(&bitmap);
        uint8_t* corner = static_cast<uint8_t*>(framebuffer->pixels) + size_t(area_.y) * framebuffer->pitch +
                          size_t(area_.x) * framebuffer->format->BytesPerPixel;
        // A framebuffer SDL made afresh (after a resize), one cleared, or a frame moved holds
        // nothing known. The mark is ours: SDL leaves a surface's user data alone.
        if (whole_ || framebuffer->userdata != this || !SDL_RectEquals(&area, &shownArea_)) shown_.Forget();
        framebuffer->userdata = this;
        shownArea_ = area;
        if (x == 0 && y == 0) {
            shown_.Copy(bands_, bitmap, area_.w, area_.h, corner, framebuffer->pitch, framebuffer->format->format);
        } else {
            shown_.Forget();
            CopyRows(bands_, bitmap, x, y, area_.w, area_.h, corner, framebuffer->pitch, framebuffer->format->format);
        }
        if (SDL_MUSTLOCK(framebuffer)) SDL_UnlockSurface(framebuffer);
        return true;
    }

    void Show() override {
        if (whole_)
            SDL_UpdateWindowSurface(window_);
        else
            SDL_UpdateWindowSurfaceRects(window_, &area_, 1);
    }

private:
    SDL_Window* window_;
    SDL_Rect area_{};
    std::unique_ptr<host::raster::PieceRunner> bands_;
    ShownBands shown_;
    SDL_Rect shownArea_{};
    bool whole_ = false;
    const SDL_Surface* cleared_ = nullptr;
    int clearedWidth_ = 0, clearedHeight_ = 0;
};

// A GL drawn by the processor (a virtual X server's) has no refresh to follow, and its passes
// over the frame cost more than they give.
bool DrawnBySoftware(const SDL_RendererInfo& info) {
    if (std::strncmp(info.name, "opengl", 6) != 0) return false;
    using GetString = const unsigned char* (*)(unsigned);
    constexpr unsigned kRendererName = 0x1F01;  // GL_RENDERER
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const char* name = getString != nullptr ? reinterpret_cast<const char*>(getString(kRendererName)) : nullptr;
    if (name == nullptr) return false;
    for (const char* software : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"}) {
        if (std::strstr(name, software) != nullptr) return true;
    }
    return false;
}

// A renderer that waits for the refresh in its present: the copy goes into a streaming
// texture, which the display scales to the window, keeping the proportions.
class VsyncTarget : public PresentTarget {
public:
    static std::unique_ptr<PresentTarget> Make(SDL_Window* window) {
        SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
        if (renderer == nullptr) return nullptr;
        SDL_RendererInfo info;
        if (SDL_GetRendererInfo(renderer, &info) != 0 || (info.flags & SDL_RENDERER_PRESENTVSYNC) == 0 ||
            DrawnBySoftware(info)) {
            SDL_DestroyRenderer(renderer);
            return nullptr;
        }
        return std::unique_ptr<PresentTarget>(new VsyncTarget(renderer));
    }

    ~VsyncTarget() override {
        if (texture_ != nullptr) SDL_DestroyTexture(texture_);
        SDL_DestroyRenderer(renderer_);
    }

    bool Copy(const BitMap& bitmap, int x, int y, int width, int height) override {
        if (!EnsureTexture(width, height)) return false;
        area_ = {0, 0, width, height};
        void* pixels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(texture_, &area_, &pixels, &pitch) != 0) return false;
        host::w3d::FinishWritesTo(&bitmap);
        CopyRows(bands_, bitmap, x, y, width, height, pixels, pitch, SDL_PIXELFORMAT_ARGB8888);
        SDL_UnlockTexture(texture_);
        return true;
    }

    void Show() override {
        int outputWidth = 0, outputHeight = 0;
        SDL_GetRendererOutputSize(renderer_, &outputWidth, &outputHeight);
        if (outputWidth == area_.w && outputHeight == area_.h) {
            SDL_RenderCopy(renderer_, texture_, &area_, nullptr);
        } else {
            // A display mode of another size: the frame letterboxed in its proportions.
            double scale = std::min(double(outputWidth) / area_.w, double(outputHeight) / area_.h);
            SDL_Rect target{0, 0, int(area_.w * scale), int(area_.h * scale)};
            target.x = (outputWidth - target.w) / 2;
            target.y = (outputHeight - target.h) / 2;
            SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
            SDL_RenderClear(renderer_);
            SDL_RenderCopy(renderer_, texture_, &area_, &target);
        }
        SDL_RenderPresent(renderer_);
    }

private:
    explicit VsyncTarget(SDL_Renderer* renderer) : renderer_(renderer) {}

    bool EnsureTexture(int width, int height) {
        if (texture_ != nullptr && width <= textureWidth_ && height <= textureHeight_) return true;
        if (texture_ != nullptr) SDL_DestroyTexture(texture_);
        textureWidth_ = std::max(width, textureWidth_);
        textureHeight_ = std::max(height, textureHeight_);
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, textureWidth_,
                                     textureHeight_);
        if (texture_ == nullptr) {
            textureWidth_ = textureHeight_ = 0;
            return false;
        }
        // The engine's clear alpha is 0: the pixels are shown as they are, not blended.
        SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
        return true;
    }

    SDL_Renderer* renderer_;
    SDL_Texture* texture_ = nullptr;
    int textureWidth_ = 0, textureHeight_ = 0;
    SDL_Rect area_{};
    std::unique_ptr<host::raster::PieceRunner> bands_;
};

// A context of the OpenGL driver's: a frame it drew goes from its framebuffer to the window's
// back buffer without a trip through the processor.
class GlTarget : public PresentTarget {
public:
    explicit GlTarget(std::unique_ptr<host::gl::WindowPresenter> presenter) : presenter_(std::move(presenter)) {}

    bool Copy(const BitMap& bitmap, int x, int y, int width, int height) override {
        const host::gl::Shown shown{x, y, width, height};
        if (presenter_->CopyDrawn(bitmap, shown)) return true;
        host::w3d::FinishWritesTo(&bitmap);
        return presenter_->CopyPixels(bitmap, shown);
    }

    void Show() override { presenter_->Show(); }

private:
    std::unique_ptr<host::gl::WindowPresenter> presenter_;
};

}  // namespace

std::unique_ptr<PresentTarget> PresentTarget::Make(SDL_Window* window, bool vsync, bool throughGl) {
    if (throughGl) {
        if (auto presenter = host::gl::WindowPresenter::Make(window, vsync))
            return std::make_unique<GlTarget>(std::move(presenter));
    } else if (vsync) {
        if (auto target = VsyncTarget::Make(window)) return target;
    }
    if (SDL_GetWindowSurface(window) == nullptr) {
        std::fprintf(stderr, "quorvex: can't show anything in the window: %s\n", SDL_GetError());
        return nullptr;
    }
    return std::make_unique<FramebufferTarget>(window);
}

}  // namespace host::display
