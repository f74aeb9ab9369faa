// quorvex-view FILE: any model that quorvex-import reads, or one in the engine's own form, in a
// window until Esc, or with --png one frame drawn headless into a PNG file.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/help_version.h"
#include "host/image/bitmap_image.h"
#include "platform/resources.h"
#include "platform/workspace.h"
#include "tools/video/video_progress.h"
#include "tools/view/model_source.h"
#include "tools/view/options.h"
#include "tools/view/scene.h"
#include "tools/view/turntable.h"
#include "tools/view/window_view.h"

namespace fs = std::filesystem;

namespace {

constexpr double kRadiansPerDegree = M_PI / 180.0;
// A model that covers less than this share of the picture is hardly seen.
constexpr size_t kSeenShare = 200;

// The window's inner size is two thirds of the desktop: pick the desktop that gives the size.
void useHeadlessDisplayOf(int width, int height) {
    std::string desktop = std::to_string((3 * width + 1) / 2) + "x" + std::to_string((3 * height + 1) / 2);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("QUORVEX_DESKTOP", desktop.c_str(), 1);
}

// Pixels other than the clear colour (0.5, 0.5, 0.55), within rounding.
size_t covered(const host::Image& image) {
    auto near = [](uint32_t pixel, int shift, int value) { return std::abs(int(pixel >> shift & 255) - value) <= 1; };
    return size_t(std::count_if(image.pixels.begin(), image.pixels.end(),
                                [&](uint32_t p) { return !(near(p, 16, 128) && near(p, 8, 128) && near(p, 0, 140)); }));
}

// The PNG's camera: the demo's turn at that instant unless a yaw is given.
Orbit pictureOrbit(const ViewOptions& options, int32_t microseconds) {
    Orbit orbit;
    orbit.yaw = options.yawDegrees ? float(*options.yawDegrees * kRadiansPerDegree) : float(microseconds * 0.000002);
    orbit.pitch = float(options.pitchDegrees * kRadiansPerDegree);
    orbit.distance = float(options.distanceRadii) * kFramedRadius;
    return orbit;
}

host::Image drawPicture(const ShownModel& model, const ViewOptions& options) {
    const int32_t microseconds = int32_t(options.seconds * 1e6);
    // The first switch sets the drawing size; the frame is then drawn at the asked instant.
    auto draw = [&](const Orbit& orbit) {
        DrawScene(*model.object, model.scale, orbit, microseconds);
        DrawScene(*model.object, model.scale, orbit, microseconds);
        return host::ImageOfBitmap(*bitmap, 0, 0, int(WS->width), int(WS->height));
    };
    Orbit orbit = pictureOrbit(options, microseconds);
    host::Image picture = draw(orbit);
    // One-sided faces seen from behind are not drawn: unless a turn was asked for, the other
    // sides are tried, a quarter turn at a time, while the picture shows next to nothing.
    size_t seen = covered(picture);
    for (int quarter = 1; quarter < 4 && !options.yawDegrees && seen * kSeenShare < picture.pixels.size(); ++quarter) {
        orbit.yaw += float(M_PI / 2);
        host::Image other = draw(orbit);
        if (covered(other) > seen) seen = covered(other), picture = std::move(other);
    }
    return picture;
}

int savePicture(const fs::path& obj, const ViewOptions& options) {
    std::optional<ShownModel> model = LoadShownModel(obj, options.model);
    if (!model) return 1;
    std::string reason;
    const bool written = host::WritePng(options.png, drawPicture(*model, options), &reason);
    if (!written) std::fprintf(stderr, "quorvex-view: %s\n", reason.c_str());
    FreeShownModel(*model);
    return written ? 0 : 1;
}

// The turntable: one whole turn from the picture's camera, over the video's length.
int saveVideo(const fs::path& obj, const ViewOptions& options) {
    std::optional<ShownModel> model = LoadShownModel(obj, options.model);
    if (!model) return 1;
    Orbit orbit = pictureOrbit(options, 0);
    orbit.yaw = 0.0f;
    const bool made =
        RecordTurntable(*model->object, model->scale, orbit, options.video, options.width, options.height, options.turnSeconds);
    FreeShownModel(*model);
    return made ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (std::optional<int> status = AnswerHelpOrVersion(argc, argv, "quorvex-view", kViewUsage.c_str())) return *status;
    std::optional<ViewOptions> options = ParseViewOptions(argc, argv);
    if (!options) return 2;
    // Headless, the import comes first: a model that cannot be shown opens no display. In a
    // window it runs beside the window, which is seen at once.
    std::optional<fs::path> obj;
    if (!options->png.empty() || !options->video.empty()) {
        std::error_code error;  // the model is loaded from its own folder
        if (!options->png.empty()) options->png = fs::absolute(options->png, error).string();
        if (!options->video.empty()) options->video = fs::absolute(options->video, error).string();
        obj = EngineFormOf(options->model, options->import);
        if (!obj) return 1;
        useHeadlessDisplayOf(options->width, options->height);
        if (!options->video.empty()) HoldLastLine();
    }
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
    const int status = !obj                    ? ShowInWindow(*options)
                       : options->video.empty() ? savePicture(*obj, *options)
                                                : saveVideo(*obj, *options);
    KOV_CloseWorkSpace(nullptr);
    KOV_CloseRessources(nullptr);
    return status;
}
