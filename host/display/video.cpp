/*
 * Starts SDL's video once, falling back to its offscreen driver when no display answers, then
 * measures the frames put on view. The constructor settles driver, desktop size and capture
 * folder. DisplayOpened restarts the wait for a first drawn frame, and FrameShown, under the same
 * lock, counts each frame, samples processor time and offers the bitmap to the capture. The
 * destructor prints the figures gathered, then closes capture, GL and SDL in that order.
 */
#include "host/display/video.h"

#include <SDL.h>
#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "host/exec/data_folder.h"
#include "host/gl/gl_present.h"
#include "host/w3d/driver_choice.h"

namespace host::display {

namespace {

constexpr const char* kDefaultCaptureFolder = "quorvex-frames";

// As the program's static objects are made, a few milliseconds after its start.
const std::chrono::steady_clock::time_point programStarted = std::chrono::steady_clock::now();

bool IsHeadless(const char* driver) {
    return driver != nullptr && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

bool StartVideo(const char* driver) {
    // Override priority lets the choice win over the environment and over a hint set by an earlier
    // attempt; null leaves the choice to SDL.
    if (driver != nullptr) SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, driver, SDL_HINT_OVERRIDE);
    return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

}  // namespace

Video* Video::Get() {
    // Built once even if threads race here, and destroyed at exit, which prints the summary. A
    // failed start is kept too, so later calls return null without trying again.
    static std::unique_ptr<Video> video(new Video);
    return video->started_ ? video.get() : nullptr;
}

Video::Video() {
    // SDL's own choice of driver, when one is asked for, is taken as it is.
    const std::string forced = std::getenv("SDL_VIDEODRIVER") ? std::getenv("SDL_VIDEODRIVER") : "";
    std::string noDisplay;  // why the display is not there, when it is not
    // A named driver that fails gets no fallback: started_ stays false. An empty variable counts
    // as unset.
    if (!forced.empty()) {
        started_ = StartVideo(forced.c_str());
        if (!started_) std::fprintf(stderr, "quorvex: video driver %s: %s\n", forced.c_str(), SDL_GetError());
    } else {
        const char* x11 = std::getenv("DISPLAY");
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        // With only an X server named, only X is tried: the other drivers' probes say things of
        // their own.
        started_ = (x11 != nullptr || wayland != nullptr) && StartVideo(wayland != nullptr ? nullptr : "x11");
        // SDL falls back to its offscreen driver by itself when the server named is not there.
        if (started_ && IsHeadless(SDL_GetCurrentVideoDriver())) {
            // Closed again so that this case goes through the fallback below, which records the
            // reason and leads to the default capture folder.
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            started_ = false;
        }
        if (!started_) {
            noDisplay = x11 != nullptr       ? std::string("DISPLAY=") + x11 + " names no X server that answers"
                        : wayland != nullptr ? std::string("WAYLAND_DISPLAY=") + wayland + " names no server that answers"
                                             : "no X or Wayland server";
            started_ = StartVideo("offscreen");
            if (!started_) std::fprintf(stderr, "quorvex: %s, and no video at all: %s\n", noDisplay.c_str(), SDL_GetError());
        }
    }
    if (!started_) return;
    shares_ = FrameSharesSetting();
    headless_ = IsHeadless(SDL_GetCurrentVideoDriver());
    // The window's own framebuffer (shared memory on X11) takes one copy; SDL's default puts a
    // renderer behind it.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // A size from the settings wins over the display's; without one, the 1920x1080 default stays
    // when headless or when SDL cannot tell.
    if (auto size = DesktopSetting()) {
        desktop_ = *size;
    } else if (!headless_) {
        SDL_DisplayMode mode;
        if (SDL_GetDesktopDisplayMode(0, &mode) == 0) desktop_ = {mode.w, mode.h};
    }
    std::optional<std::string> folder = CaptureDirSetting();
    // The default folder is for the fallback run; a driver forced to offscreen does not get it.
    // With an empty StartFolder the path is just quorvex-frames, relative to the working folder.
    if (!folder && !noDisplay.empty()) folder = (std::filesystem::path(StartFolder()) / kDefaultCaptureFolder).string();
    std::string frames;
    if (folder) {
        std::string reason;
        capture_ = Capture::Open(*folder, CaptureIntervalSetting(), &reason);
        frames = capture_ ? ", frames in " + *folder : ", no frames saved: " + reason;
        // Skips the leading comma and space, which join the text to the headless line below.
        if (!capture_ && noDisplay.empty()) std::fprintf(stderr, "quorvex: %s\n", frames.c_str() + 2);
    }
    if (!noDisplay.empty()) {
        std::fprintf(stderr, "quorvex: %s, running headless on SDL's offscreen driver at %dx%d%s\n", noDisplay.c_str(),
                     desktop_.width, desktop_.height, frames.c_str());
    }
}

Video::~Video() {
    if (firstFrame_) {
        std::fprintf(
            stderr,
            "quorvex: first drawn frame on view %.0f ms after the display opened, %.0f ms after the first frame "
            "began, %.0f ms after the program started\n",
            firstFrame_->fromOpening, firstFrame_->fromLoop, firstFrame_->fromStart);
    }
    if (frames_ > 0) {
        double seconds = std::chrono::duration<double>(last_ - first_).count();
        // There is one interval fewer than there are frames: 61 frames over 1.0 s are 60 fps, and
        // a lone frame gives 0.
        double rate = seconds > 0.0 ? (frames_ - 1) / seconds : 0.0;
        std::fprintf(stderr, "quorvex: %d frames in %.1f s, %.1f fps, %dx%d, drawn by %s\n", frames_, seconds, rate,
                     lastSize_.width, lastSize_.height, RasterDriverSummary().c_str());
    }
    PrintShares();
    // Let go by hand, since members are destroyed after this body, when SDL would already be down.
    capture_.reset();
    host::gl::LeaveDisplay();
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
        // Applies to modes from the settings too. SDL can list one size at several refresh rates,
        // which become equal here as the rate is not copied; the first is kept, in order.
        bool fits = mode.depth >= 16 && mode.depth <= 32;
        if (fits && std::find(offered.begin(), offered.end(), mode) == offered.end()) offered.push_back(mode);
    }
    return offered;
}

void Video::DisplayOpened() {
    host::CountThreadAs(host::FrameRole::Main);
    std::lock_guard guard(lock_);
    opened_ = std::chrono::steady_clock::now();
    // frames_ is left alone: the totals run across displays, while the first-frame times are those
    // of the last one opened.
    framesSinceOpened_ = 0;
    firstFrame_.reset();
}

void Video::FrameShown(const BitMap& bitmap, int x, int y, int width, int height) {
    std::lock_guard guard(lock_);
    auto now = std::chrono::steady_clock::now();
    // The first frame shown is the one before anything was drawn, as the frame loop begins; the
    // second is the first drawn.
    ++framesSinceOpened_;
    if (framesSinceOpened_ == 1) loopBegan_ = now;
    if (framesSinceOpened_ == 2) {
        // Opened at 100 ms, loop begun at 400 and now 450, counted from the program's start, give
        // 350, 50 and 450.
        firstFrame_ = FirstFrame{std::chrono::duration<double, std::milli>(now - opened_).count(),
                                 std::chrono::duration<double, std::milli>(now - loopBegan_).count(),
                                 std::chrono::duration<double, std::milli>(now - programStarted).count()};
        // The loading is over: what it freed goes back to the system instead of staying
        // resident, once the first drawn frame is on its way.
        malloc_trim(0);
    }
    if (frames_ == 0) first_ = now;
    last_ = now;
    ++frames_;
    lastSize_ = {width, height};
    if (shares_) SampleRoles(now);
    if (capture_) capture_->Offer(bitmap, x, y, width, height, std::chrono::duration<double>(now - first_).count(), frames_);
}

void Video::SampleRoles(std::chrono::steady_clock::time_point now) {
    // Runs with lock_ held by FrameShown. The first frame after an opening is skipped, so the
    // baseline is taken at the first drawn one.
    if (framesSinceOpened_ < 2) return;
    if (sharesTo_ && now - sharesTo_->at < std::chrono::milliseconds(100)) return;
    // The first sample becomes the fixed baseline; later ones replace sharesTo_, so two are held
    // at most. The 100 ms limit starts once sharesTo_ exists.
    RoleSample sample{now, frames_, host::RoleTimesNow()};
    (sharesFrom_ ? sharesTo_ : sharesFrom_) = sample;
}

void Video::PrintShares() const {
    if (!sharesFrom_ || !sharesTo_ || sharesTo_->frames <= sharesFrom_->frames) return;
    const double wall = std::chrono::duration<double>(sharesTo_->at - sharesFrom_->at).count();
    const int frames = sharesTo_->frames - sharesFrom_->frames;
    const host::RoleTimes& a = sharesFrom_->times;
    const host::RoleTimes& b = sharesTo_->times;
    // 100 frames in 2 s make 20 ms a frame; a main thread going from 1.0 to 2.5 s of processor
    // time spent 15 ms on each, or 75 %.
    const double frame = wall / frames * 1e3;  // milliseconds
    auto perFrame = [&](double from, double to) { return (to - from) / frames * 1e3; };
    const double main = perFrame(a.main, b.main), workers = perFrame(a.worker, b.worker),
                 presenter = perFrame(a.presenter, b.presenter);
    // Workers are measured against the time of all their threads: 4 threads using 40 ms in all
    // within a 20 ms frame are 50 % busy. At least 1 keeps the divisor from being zero when no
    // worker was counted.
    const uint32_t threads = std::max<uint32_t>(b.workerThreads, 1);
    std::fprintf(
        stderr,
        "quorvex: a frame of %.3f ms: main thread %.3f ms (%.0f %%), %u worker threads %.3f ms in all (%.0f %% "
        "of their time), presenter %.3f ms (%.0f %%); processor time, spinning included\n",
        frame, main, 100 * main / frame, b.workerThreads, workers, 100 * workers / (frame * threads), presenter,
        100 * presenter / frame);
}

}  // namespace host::display
