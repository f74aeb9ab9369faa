#include "host/display/video.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace host::display {

namespace {

constexpr const char* kDefaultCaptureFolder = "quorvex-frames";

bool StartVideo(const char* driver) {
    if (driver != nullptr) SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, driver, SDL_HINT_OVERRIDE);
    return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

}  // namespace

Video* Video::Get() {
    static std::unique_ptr<Video> video(new Video);
    return video->started_ ? video.get() : nullptr;
}

Video::Video() {
    std::string forced = VideoDriverSetting();
    bool fallback = false;
    if (!forced.empty()) {
        started_ = StartVideo(forced.c_str());
        if (!started_) std::fprintf(stderr, "quorvex: video driver %s: %s\n", forced.c_str(), SDL_GetError());
    } else {
        bool server = std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr;
        started_ = server && StartVideo(nullptr);
        if (!started_) {
            fallback = true;
            started_ = StartVideo("offscreen");
            if (!started_) std::fprintf(stderr, "quorvex: no video at all: %s\n", SDL_GetError());
        }
    }
    if (!started_) return;
    const char* driver = SDL_GetCurrentVideoDriver();
    headless_ = driver != nullptr && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
    if (headless_) {
        // Nothing is seen: SDL's own software renderer, rather than an EGL context that loads the GPU stack.
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
    if (auto size = DesktopSetting()) {
        desktop_ = *size;
    } else if (!headless_) {
        SDL_DisplayMode mode;
        if (SDL_GetDesktopDisplayMode(0, &mode) == 0) desktop_ = {mode.w, mode.h};
    }
    std::optional<std::string> folder = CaptureDirSetting();
    if (!folder && fallback) folder = kDefaultCaptureFolder;
    if (folder) capture_ = std::make_unique<Capture>(*folder, CaptureIntervalSetting());
    if (fallback) {
        std::fprintf(stderr, "quorvex: no display, running headless on SDL's offscreen driver at %dx%d, frames in %s\n",
                     desktop_.width, desktop_.height, folder->c_str());
    }
}

Video::~Video() {
    if (frames_ > 0) {
        double seconds = std::chrono::duration<double>(last_ - first_).count();
        double rate = seconds > 0.0 ? (frames_ - 1) / seconds : 0.0;
        std::fprintf(stderr, "quorvex: %d frames in %.1f s, %.1f fps, %dx%d\n", frames_, seconds, rate,
                     lastSize_.width, lastSize_.height);
    }
    capture_.reset();
    if (started_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

std::vector<Mode> Video::Modes() const {
    std::vector<Mode> modes = ModesSetting();
    if (modes.empty() && headless_) {
        for (int depth : {16, 24, 32}) modes.push_back({desktop_.width, desktop_.height, depth});
    }
    if (modes.empty()) {
        int count = SDL_GetNumDisplayModes(0);
        for (int i = 0; i < count; ++i) {
            SDL_DisplayMode mode;
            if (SDL_GetDisplayMode(0, i, &mode) == 0)
                modes.push_back({mode.w, mode.h, int(SDL_BITSPERPIXEL(mode.format))});
        }
    }
    std::vector<Mode> offered;
    for (const Mode& mode : modes) {
        bool fits = mode.depth >= 16 && mode.depth <= 32;
        if (fits && std::find(offered.begin(), offered.end(), mode) == offered.end()) offered.push_back(mode);
    }
    return offered;
}

void Video::FrameShown(const BitMap& bitmap, int x, int y, int width, int height) {
    auto now = std::chrono::steady_clock::now();
    if (frames_ == 0) first_ = now;
    last_ = now;
    ++frames_;
    lastSize_ = {width, height};
    if (capture_) capture_->Offer(bitmap, x, y, width, height, std::chrono::duration<double>(now - first_).count(), frames_);
}

}  // namespace host::display
