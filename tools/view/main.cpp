// quorvex-view FILE.obj: the model turning in a window until Esc, or with --png one frame
// drawn headless into a PNG file.
#include <sys/time.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "assets/objects.h"
#include "assets/wavefront.h"
#include "host/raster/image_file.h"
#include "platform/resources.h"
#include "platform/workspace.h"
#include "tools/view/options.h"
#include "tools/view/scene.h"

namespace {

int64_t Now() {
    timeval now;
    gettimeofday(&now, nullptr);
    return int64_t(now.tv_sec) * 1000000 + now.tv_usec;
}

// The window's inner size is two thirds of the desktop: pick the desktop that gives the size.
void UseHeadlessDisplayOf(int width, int height) {
    std::string desktop = std::to_string((3 * width + 1) / 2) + "x" + std::to_string((3 * height + 1) / 2);
    setenv("QUORVEX_VIDEO_DRIVER", "offscreen", 1);
    setenv("QUORVEX_DESKTOP", desktop.c_str(), 1);
}

bool EscPressed() {
    bool escape = false;
    while (auto* message = reinterpret_cast<IntuiMessage*>(IExec->GetMsg(WS->window->UserPort))) {
        escape = escape || (message->Class == IDCMP_VANILLAKEY && message->Code == 27);
        IExec->ReplyMsg(&message->ExecMessage);
    }
    return escape;
}

bool SavePng(const std::string& path) {
    host::raster::Image image;
    image.width = WS->width;
    image.height = WS->height;
    image.pixels.resize(size_t(image.width) * image.height);
    for (uint32_t y = 0; y < image.height; ++y) {
        const uint32_t* row = bitmap->Pixels + size_t(y) * (bitmap->BytesPerRow / 4);
        for (uint32_t x = 0; x < image.width; ++x) image.pixels[size_t(y) * image.width + x] = row[x] | 0xff000000u;
    }
    std::string reason;
    if (host::raster::WritePng(path, image, &reason)) return true;
    std::fprintf(stderr, "quorvex-view: %s\n", reason.c_str());
    return false;
}

int Show(const ViewOptions& options) {
    Object* object = KOV_OpenWavefront(options.model.c_str());
    float scale = object ? FrameModel(*object) : 0.0f;
    int status = 0;
    if (scale <= 0.0f) {
        std::fprintf(stderr, "quorvex-view: %s: no model to show\n", options.model.c_str());
        status = 1;
    } else if (!options.png.empty()) {
        // The first switch sets the drawing size; the frame is then drawn at the asked instant.
        int32_t microseconds = int32_t(options.seconds * 1e6);
        DrawScene(*object, scale, microseconds);
        DrawScene(*object, scale, microseconds);
        status = SavePng(options.png) ? 0 : 1;
    } else {
        int64_t launch = Now();
        while (!EscPressed()) DrawScene(*object, scale, int32_t(Now() - launch));
    }
    if (object) KOV_FreeObject(object);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    auto options = ParseViewOptions(argc, argv);
    if (!options) return 2;
    if (!options->png.empty()) UseHeadlessDisplayOf(options->width, options->height);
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
    int status = Show(*options);
    KOV_CloseWorkSpace(nullptr);
    KOV_CloseRessources(nullptr);
    return status;
}
