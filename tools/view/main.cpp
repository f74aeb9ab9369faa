// quorvex-view FILE: any model that quorvex-import reads, or one in the engine's own form, in a
// window until Esc (drag to turn it, wheel to move it, the title names the Sub under the
// pointer), or with --png one frame drawn headless into a PNG file.
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "assets/objects.h"
#include "assets/wavefront.h"
#include "host/image/png_file.h"
#include "platform/resources.h"
#include "platform/workspace.h"
#include "tools/common/video_progress.h"
#include "tools/view/desktop_window.h"
#include "tools/view/engine_form.h"
#include "tools/view/model_cache.h"
#include "tools/view/options.h"
#include "tools/view/scene.h"
#include "tools/view/turntable.h"

namespace fs = std::filesystem;

namespace {

// The left button's codes in IDCMP_MOUSEBUTTONS messages.
constexpr uint16_t kSelectDown = 0x68, kSelectUp = 0xe8;
constexpr float kTurnPerPixel = 0.01f, kWheelStep = 0.9f;
constexpr float kNearest = 5.0f, kFarthest = 300.0f;

int64_t now() {
    timeval time;
    gettimeofday(&time, nullptr);
    return int64_t(time.tv_sec) * 1000000 + time.tv_usec;
}

// The window's inner size is two thirds of the desktop: pick the desktop that gives the size.
void useHeadlessDisplayOf(int width, int height) {
    std::string desktop = std::to_string((3 * width + 1) / 2) + "x" + std::to_string((3 * height + 1) / 2);
    setenv("QUORVEX_VIDEO_DRIVER", "offscreen", 1);
    setenv("QUORVEX_DESKTOP", desktop.c_str(), 1);
}

struct Controls {
    Orbit orbit;
    bool turning = true;  // at the demo's speed, until the user first drags
    bool dragging = false;
};

// Esc ends; a drag with the left button turns and tilts the model; the wheel moves it.
bool escPressed(Controls& controls) {
    bool escape = false;
    while (auto* message = reinterpret_cast<IntuiMessage*>(IExec->GetMsg(WS->window->UserPort))) {
        if (message->Class == IDCMP_VANILLAKEY) escape = escape || message->Code == 27;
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
    return escape;
}

bool savePng(const std::string& path) {
    host::Image image;
    image.width = WS->width;
    image.height = WS->height;
    image.pixels.resize(size_t(image.width) * image.height);
    for (uint32_t y = 0; y < image.height; ++y) {
        const uint32_t* row = bitmap->Pixels + size_t(y) * (bitmap->BytesPerRow / 4);
        for (uint32_t x = 0; x < image.width; ++x) image.pixels[size_t(y) * image.width + x] = row[x] | 0xff000000u;
    }
    std::string reason;
    if (host::WritePng(path, image, &reason)) return true;
    std::fprintf(stderr, "quorvex-view: %s\n", reason.c_str());
    return false;
}

void showInWindow(Object& object, float scale, const std::string& name) {
    Controls controls;
    std::string title;
    int64_t launch = now();
    WatchWheel();
    while (!escPressed(controls)) {
        int32_t microseconds = int32_t(now() - launch);
        if (controls.turning) controls.orbit.yaw = float(microseconds * 0.000002);
        DrawScene(object, scale, controls.orbit, microseconds);
        int under = SubUnderPointer(object, scale, controls.orbit);
        std::string wanted = "quorvex-view: " + name + (under >= 0 ? " - " + SubLabel(object, under) : "");
        if (wanted != title) SetTitle(WS->window, title = wanted);
    }
    StopWheel();
}

int show(const ViewOptions& options, const std::string& path, const std::string& name) {
    Object* object = KOV_OpenWavefront(path.c_str());
    float scale = object ? FrameModel(*object) : 0.0f;
    int status = 0;
    if (scale <= 0.0f) {
        std::fprintf(stderr, "quorvex-view: %s: no model to show\n", options.model.c_str());
        status = 1;
    } else if (!options.png.empty()) {
        // The first switch sets the drawing size; the frame is then drawn at the asked instant.
        int32_t microseconds = int32_t(options.seconds * 1e6);
        Orbit orbit;
        orbit.yaw = float(microseconds * 0.000002);
        DrawScene(*object, scale, orbit, microseconds);
        DrawScene(*object, scale, orbit, microseconds);
        status = savePng(options.png) ? 0 : 1;
    } else if (!options.video.empty()) {
        status =
            RecordTurntable(*object, scale, options.video, options.width, options.height, options.turnSeconds) ? 0 : 1;
    } else {
        showInWindow(*object, scale, name);
    }
    if (object) KOV_FreeObject(object);
    return status;
}

// The engine-form OBJ to load: the file itself, or its import in the cache, which is then
// loaded from its own folder so that the engine's paths stay short wherever the cache is.
std::optional<std::string> engineModel(ViewOptions& options) {
    const fs::path file = options.model;
    if (IsEngineForm(file)) return options.model;
    const fs::path root = CacheRoot();
    if (root.empty()) {
        std::fprintf(stderr, "quorvex-view: no cache folder for the import: set XDG_CACHE_HOME or HOME\n");
        return std::nullopt;
    }
    std::optional<fs::path> obj = CachedImport(file, root, options.largestTexture);
    if (!obj) return std::nullopt;
    std::error_code error;
    if (!options.png.empty()) options.png = fs::absolute(options.png, error).string();
    if (!options.video.empty()) options.video = fs::absolute(options.video, error).string();
    if (error || chdir(obj->parent_path().c_str()) != 0) {
        std::fprintf(stderr, "quorvex-view: cannot enter %s\n", obj->parent_path().c_str());
        return std::nullopt;
    }
    return obj->filename().string();
}

}  // namespace

int main(int argc, char** argv) {
    auto options = ParseViewOptions(argc, argv);
    if (!options) return 2;
    std::optional<std::string> path = engineModel(*options);
    if (!path) return 1;
    if (!options->png.empty() || !options->video.empty()) useHeadlessDisplayOf(options->width, options->height);
    if (!options->video.empty()) HoldLastLine();
    setenv("QUORVEX_MODE", "cancel", 1);  // always a window
    if (!KOV_OpenRessources()) {
        KOV_CloseRessources(nullptr);
        return 1;
    }
    if (!KOV_OpenWorkSpace(500000, 500000)) {
        KOV_CloseRessources(nullptr);
        return 1;
    }
    WS->lightCount = 1;
    int status = show(*options, *path, fs::path(options->model).filename().string());
    KOV_CloseWorkSpace(nullptr);
    KOV_CloseRessources(nullptr);
    return status;
}
