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

#include "app/help_version.h"
#include "assets/objects.h"
#include "assets/wavefront.h"
#include "host/image/bitmap_image.h"
#include "platform/resources.h"
#include "platform/workspace.h"
#include "tools/view/desktop_window.h"
#include "tools/view/engine_form.h"
#include "tools/view/model_cache.h"
#include "tools/view/options.h"
#include "tools/view/scene.h"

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

bool savePng(const std::string& path, const host::Image& image) {
    std::string reason;
    if (host::WritePng(path, image, &reason)) return true;
    std::fprintf(stderr, "quorvex-view: %s\n", reason.c_str());
    return false;
}

// Pixels other than the clear colour (0.5, 0.5, 0.55), within rounding.
size_t covered(const host::Image& image) {
    auto near = [](uint32_t pixel, int shift, int value) { return std::abs(int(pixel >> shift & 255) - value) <= 1; };
    return size_t(std::count_if(image.pixels.begin(), image.pixels.end(),
                                [&](uint32_t p) { return !(near(p, 16, 128) && near(p, 8, 128) && near(p, 0, 140)); }));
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

constexpr double kRadiansPerDegree = M_PI / 180.0;

// The PNG's camera: the demo's turn at that instant unless a yaw is given.
Orbit pictureOrbit(const ViewOptions& options, int32_t microseconds) {
    Orbit orbit;
    orbit.yaw = options.yawDegrees ? float(*options.yawDegrees * kRadiansPerDegree) : float(microseconds * 0.000002);
    orbit.pitch = float(options.pitchDegrees * kRadiansPerDegree);
    orbit.distance = float(options.distanceRadii) * kFramedRadius;
    return orbit;
}

// A model that covers less than this share of the picture is hardly seen.
constexpr size_t kSeenShare = 200;

host::Image drawPicture(Object& object, float scale, const ViewOptions& options) {
    const int32_t microseconds = int32_t(options.seconds * 1e6);
    // The first switch sets the drawing size; the frame is then drawn at the asked instant.
    auto draw = [&](const Orbit& orbit) {
        DrawScene(object, scale, orbit, microseconds);
        DrawScene(object, scale, orbit, microseconds);
        return host::ImageOfBitmap(*bitmap, 0, 0, int(WS->width), int(WS->height));
    };
    Orbit orbit = pictureOrbit(options, microseconds);
    host::Image picture = draw(orbit);
    // One-sided faces seen from behind are not drawn: unless a turn was asked for, the other
    // side is tried when this one shows next to nothing.
    if (!options.yawDegrees && covered(picture) * kSeenShare < picture.pixels.size()) {
        orbit.yaw += float(M_PI);
        host::Image other = draw(orbit);
        if (covered(other) > covered(picture)) picture = std::move(other);
    }
    return picture;
}

int show(const ViewOptions& options, const std::string& path, const std::string& name) {
    Object* object = KOV_OpenWavefront(path.c_str());
    float scale = object ? FrameModel(*object) : 0.0f;
    int status = 0;
    if (scale <= 0.0f) {
        std::fprintf(stderr, "quorvex-view: %s: no model to show\n", options.model.c_str());
        status = 1;
    } else if (!options.png.empty()) {
        status = savePng(options.png, drawPicture(*object, scale, options)) ? 0 : 1;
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
    std::optional<fs::path> obj = CachedImport(file, root, options.import);
    if (!obj) return std::nullopt;
    std::error_code error;
    if (!options.png.empty()) options.png = fs::absolute(options.png, error).string();
    if (error || chdir(obj->parent_path().c_str()) != 0) {
        std::fprintf(stderr, "quorvex-view: cannot enter %s\n", obj->parent_path().c_str());
        return std::nullopt;
    }
    return obj->filename().string();
}

}  // namespace

int main(int argc, char** argv) {
    if (std::optional<int> status = AnswerHelpOrVersion(argc, argv, "quorvex-view", kViewUsage.c_str())) return *status;
    auto options = ParseViewOptions(argc, argv);
    if (!options) return 2;
    std::optional<std::string> path = engineModel(*options);
    if (!path) return 1;
    if (!options->png.empty()) useHeadlessDisplayOf(options->width, options->height);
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
