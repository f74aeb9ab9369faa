// An SDL window with a renderer and a streaming texture: what shows a bitmap on the display.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "platform/graphics.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace host::display {

struct SurfaceOptions {
    std::string title;
    int width = 0;
    int height = 0;
    uint32_t windowFlags = 0;  // SDL_WindowFlags
    bool vsync = false;        // presenting waits for the display's refresh
    bool logicalSize = false;  // scale width x height to whatever size the window really has
};

class Surface {
public:
    // Null when SDL cannot make the window or its renderer.
    static std::unique_ptr<Surface> Create(const SurfaceOptions& options);
    ~Surface();
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    uint32_t id() const { return id_; }
    SDL_Window* window() const { return window_; }
    // Shows the width x height rectangle of the bitmap at (x, y), clipped to the bitmap, at the
    // top-left of the window, and presents it.
    void Show(const BitMap& bitmap, int x, int y, int width, int height);

private:
    Surface() = default;
    bool EnsureTexture(int width, int height);

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    int textureWidth_ = 0, textureHeight_ = 0;
    uint32_t id_ = 0;
};

}  // namespace host::display
