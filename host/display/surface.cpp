#include "host/display/surface.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>

namespace host::display {

std::unique_ptr<Surface> Surface::Create(const SurfaceOptions& options) {
    std::unique_ptr<Surface> surface(new Surface);
    surface->window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        options.width, options.height, options.windowFlags);
    if (surface->window_ == nullptr) {
        std::fprintf(stderr, "quorvex: can't open an SDL window: %s\n", SDL_GetError());
        return nullptr;
    }
    if (options.vsync) surface->renderer_ = SDL_CreateRenderer(surface->window_, -1, SDL_RENDERER_PRESENTVSYNC);
    if (surface->renderer_ == nullptr) surface->renderer_ = SDL_CreateRenderer(surface->window_, -1, 0);
    if (surface->renderer_ == nullptr) {
        std::fprintf(stderr, "quorvex: can't make an SDL renderer: %s\n", SDL_GetError());
        return nullptr;
    }
    if (options.logicalSize) SDL_RenderSetLogicalSize(surface->renderer_, options.width, options.height);
    surface->id_ = SDL_GetWindowID(surface->window_);
    return surface;
}

Surface::~Surface() {
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
}

bool Surface::EnsureTexture(int width, int height) {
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

void Surface::Show(const BitMap& bitmap, int x, int y, int width, int height) {
    x = std::max(x, 0);
    y = std::max(y, 0);
    width = std::min<int64_t>(width, int64_t(bitmap.Width) - x);
    height = std::min<int64_t>(height, int64_t(bitmap.Height) - y);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    if (width > 0 && height > 0 && EnsureTexture(width, height)) {
        SDL_Rect area{0, 0, width, height};
        const uint32_t* first = bitmap.Pixels + size_t(y) * (bitmap.BytesPerRow / 4) + x;
        SDL_UpdateTexture(texture_, &area, first, static_cast<int>(bitmap.BytesPerRow));
        SDL_RenderCopy(renderer_, texture_, &area, &area);
    }
    SDL_RenderPresent(renderer_);
}

}  // namespace host::display
