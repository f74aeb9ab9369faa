/*
 * Records one whole turn of the model as a video. The encoder opens first, an extra draw then
 * settles the drawing size, and each pass of the loop draws, waits for the writes to the bitmap
 * and hands over its pixels. Signals only raise a flag that the loop reads between frames, and the
 * previous handlers are back before the video is finished or given up.
 */
#include "tools/view/turntable.h"

#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <numbers>

#include "host/w3d/bitmap_sync.h"
#include "platform/workspace.h"
#include "tools/video/video_encoder.h"
#include "tools/video/video_progress.h"
#include "tools/view/scene.h"

namespace {

constexpr int kFps = 60;

std::atomic<bool> interrupted{false};

void interrupt(int) { interrupted = true; }

}  // namespace

bool RecordTurntable(Object& object, float scale, const Orbit& start, const std::string& path, int width, int height, double seconds) {
    // At least one frame, so the yaw's division by `frames` holds even for zero seconds; 10
    // seconds give 600.
    const int64_t frames = std::max<int64_t>(1, std::llround(seconds * kFps));
    std::string reason;
    std::unique_ptr<VideoEncoder> video = VideoEncoder::Open({path, width, height, kFps, 18, 0}, &reason);
    if (!video) {
        SetLastLine(stderr, "quorvex-view: " + reason);
        return false;
    }
    // Ctrl-C ends the recording, and nothing is left behind.
    auto previousInt = std::signal(SIGINT, interrupt), previousTerm = std::signal(SIGTERM, interrupt);
    Orbit orbit = start;
    DrawScene(object, scale, orbit, 0);  // the first switch sets the drawing size
    const bool sized = int(WS->width) == width && int(WS->height) == height;
    if (!sized)
        SetLastLine(stderr, "quorvex-view: drawn at " + std::to_string(WS->width) + "x" + std::to_string(WS->height) +
                                " instead of the size asked");
    bool encoding = sized;
    VideoProgress progress(frames);
    int64_t frame = 0;
    for (; encoding && frame < frames && !interrupted; ++frame) {
        // Stops one step short of the full turn, so a looped video repeats no pose: of 600 frames,
        // the last is 359.4 degrees past the start.
        orbit.yaw = start.yaw + float(2.0 * std::numbers::pi * double(frame) / double(frames));
        DrawScene(object, scale, orbit, int32_t(frame * 1000000 / kFps));
        host::w3d::FinishWritesTo(bitmap);
        encoding = video->AddFrame(bitmap->Pixels, bitmap->BytesPerRow / 4);
        progress.Done(frame + 1);
    }
    std::signal(SIGINT, previousInt);
    std::signal(SIGTERM, previousTerm);
    if (!sized) return false;
    // After a failed AddFrame control goes on to Finish, which takes `reason`; a signal during the
    // last frame still leaves a complete video.
    if (frame < frames && encoding) {
        SetLastLine(stderr, "quorvex-view: interrupted after " + std::to_string(frame) + " of " +
                                std::to_string(frames) + " frames; no video written");
        return false;
    }
    std::optional<VideoSummary> summary = video->Finish(&reason);
    SetLastLine(summary ? stdout : stderr, summary ? DescribeVideo(path, *summary) : "quorvex-view: " + reason);
    return summary.has_value();
}
