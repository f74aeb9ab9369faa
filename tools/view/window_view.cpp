#include "tools/view/window_view.h"

#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>

#include "assets/objects.h"
#include "host/display/desktop_window.h"
#include "platform/workspace.h"
#include "tools/view/model_source.h"
#include "tools/view/scene.h"
#include "tools/view/wireframe.h"

namespace fs = std::filesystem;
using host::display::RefreshRate;
using host::display::SetTitle;
using host::display::StopWatching;
using host::display::TakeDroppedFile;
using host::display::TakeWheelSteps;
using host::display::WatchWindow;
using host::display::WriteLine;

namespace {

// The left button's codes in IDCMP_MOUSEBUTTONS messages.
constexpr uint16_t kSelectDown = 0x68, kSelectUp = 0xe8;
constexpr float kTurnPerPixel = 0.01f, kWheelStep = 0.9f;
constexpr float kNearest = 5.0f, kFarthest = 300.0f;
// The wireframe's strips, in radii of the model's bounding sphere: about a pixel and a half at
// the start.
constexpr float kEdgeWidth = 0.008f;
// A look from a little above, as model viewers start.
constexpr float kStartPitch = 0.35f;

int64_t now() {
    timeval time;
    gettimeofday(&time, nullptr);
    return int64_t(time.tv_sec) * 1000000 + time.tv_usec;
}

struct Controls {
    Orbit orbit = Orbit{0.0f, kStartPitch};
    bool turning = true;  // at the demo's speed, until the user first drags
    bool dragging = false;
};

struct Input {
    bool escape = false, reset = false, wireframe = false;
};

// Esc ends (the window's close button comes as Esc from the host); R resets the camera, W
// toggles the edges; a drag with the left button turns and tilts the model; the wheel moves it.
Input readInput(Controls& controls) {
    Input input;
    while (auto* message = reinterpret_cast<IntuiMessage*>(IExec->GetMsg(WS->window->UserPort))) {
        if (message->Class == IDCMP_VANILLAKEY) {
            const uint16_t key = message->Code;
            input.escape = input.escape || key == 27;
            input.reset = input.reset || key == 'r' || key == 'R';
            input.wireframe = input.wireframe != (key == 'w' || key == 'W');
        }
        if (message->Class == IDCMP_MOUSEBUTTONS && message->Code == kSelectDown) {
            controls.dragging = true;
            controls.turning = false;
        }
        if (message->Class == IDCMP_MOUSEBUTTONS && message->Code == kSelectUp) controls.dragging = false;
        if (message->Class == IDCMP_MOUSEMOVE && controls.dragging) {  // moves arrive as deltas
            controls.orbit.yaw += message->MouseX * kTurnPerPixel;
            controls.orbit.pitch = std::clamp(controls.orbit.pitch + message->MouseY * kTurnPerPixel, -1.5f, 1.5f);
        }
        IExec->ReplyMsg(&message->ExecMessage);
    }
    float distance = controls.orbit.distance * std::pow(kWheelStep, float(TakeWheelSteps()));
    controls.orbit.distance = std::clamp(distance, kNearest, kFarthest);
    return input;
}

// One import beside the window; its steps for the title.
class Import {
public:
    Import(const fs::path& file, const ImportOptions& options)
        : file_(file), worker_([this, options] {
              result_ = EngineFormOf(file_, options, [this](const std::string& step) {
                  std::lock_guard guard(lock_);
                  step_ = step;
              });
              done_ = true;
          }) {}
    ~Import() { worker_.join(); }  // an import under way ends before the program does
    bool done() const { return done_; }
    const fs::path& file() const { return file_; }
    std::optional<fs::path> result() const { return done_ ? result_ : std::nullopt; }
    std::string step() const {
        std::lock_guard guard(lock_);
        return step_;
    }

private:
    const fs::path file_;
    mutable std::mutex lock_;
    std::string step_ = "starting";
    std::optional<fs::path> result_;
    std::atomic<bool> done_{false};
    std::thread worker_;
};

// Sleeps until the next refresh of the display, as a swap that waits for it would.
class Pacer {
public:
    explicit Pacer(int hertz) : period_(hertz > 0 ? 1000000 / hertz : 0), next_(now()) {}
    void wait() {
        if (period_ == 0) return;
        next_ += period_;
        const int64_t left = next_ - now();
        if (left > 0)
            usleep(useconds_t(left));
        else if (left < -period_)
            next_ = now();  // late by a whole frame: start again from here
    }

private:
    int64_t period_, next_;
};

// Frames a second over the last second.
class FrameRate {
public:
    void frame() {
        ++frames_;
        const int64_t time = now();
        if (time - start_ >= 1000000) {
            rate_ = double(frames_) * 1e6 / double(time - start_);
            frames_ = 0, start_ = time;
        }
    }
    int rate() const { return int(std::lround(rate_)); }

private:
    int64_t start_ = now();
    int frames_ = 0;
    double rate_ = 0.0;
};

}  // namespace

int ShowInWindow(const ViewOptions& options) {
    Controls controls;
    ShownModel shown;
    std::optional<fs::path> shownObj;
    std::string shownName, title;
    auto import = std::make_unique<Import>(options.model, options.import);
    bool wireframe = false;
    std::unique_ptr<Object, void (*)(Object*)> edges(nullptr, KOV_FreeObject);
    int status = 0;
    Pacer pacer(options.vsync ? RefreshRate(WS->window) : 0);
    FrameRate rate;
    const int64_t launch = now();
    WatchWindow();
    for (;;) {
        const Input input = readInput(controls);
        if (input.escape) break;
        if (input.reset) controls = Controls{};
        wireframe = wireframe != input.wireframe;
        const std::string dropped = TakeDroppedFile();
        if (!dropped.empty() && !import) import = std::make_unique<Import>(dropped, options.import);
        if (import && import->done()) {
            const std::string name = import->file().filename().string();
            const std::optional<fs::path> obj = import->result();
            import.reset();
            if (obj) {
                // The engine's tables hold one model's textures and materials at a time.
                FreeShownModel(shown);
                edges.reset();
                std::optional<ShownModel> loaded = LoadShownModel(*obj, name);
                if (loaded) {
                    shownObj = obj, shownName = name, controls = Controls{};
                } else if (shownObj) {
                    loaded = LoadShownModel(*shownObj, shownName);  // the one before, again
                }
                if (loaded) shown = *loaded;
            }
            if (!shown.object) {
                status = 1;
                break;
            }
        }
        const int32_t microseconds = int32_t(now() - launch);
        if (controls.turning) controls.orbit.yaw = float(microseconds * 0.000002);
        std::string wanted = "quorvex-view: ";
        if (shown.object) {
            if (wireframe && !edges)
                edges.reset(MakeWireframe(*shown.object, kEdgeWidth * kFramedRadius / shown.scale));
            DrawScene(wireframe && edges ? *edges : *shown.object, shown.scale, controls.orbit, microseconds);
            rate.frame();
            WriteLine(bitmap, std::to_string(rate.rate()) + " FPS  " + std::to_string(shown.triangles) + " TRIANGLES" +
                                  (wireframe ? "  EDGES" : ""));
            const int under = SubUnderPointer(*shown.object, shown.scale, controls.orbit);
            wanted += shownName + (under >= 0 ? " - " + SubLabel(*shown.object, under) : "");
        } else {
            ShowEmptyFrame();
        }
        if (import)
            wanted += (shown.object ? " - importing " : "") + import->file().filename().string() +
                      (shown.object ? ": " : " - importing: ") + import->step();
        if (wanted != title) SetTitle(WS->window, title = wanted);
        pacer.wait();
    }
    // An import under way is not cut off half way through its files; the user is told why the
    // window stays.
    if (import && !import->done()) SetTitle(WS->window, "quorvex-view: ending once the import of " +
                                                            import->file().filename().string() + " stops");
    import.reset();
    StopWatching();
    edges.reset();
    FreeShownModel(shown);
    return status;
}
