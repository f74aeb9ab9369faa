// quorvex-record OUT: the demo's run, started and drawn as the demo does it, on a fixed step of
// simulated time so that the video does not depend on the machine's speed, with the music
// decoded as the audio process decodes it, laid under the pictures on the same timeline.
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "host/exec/paths.h"
#include "platform/graphics.h"
#include "tools/common/stepped_demo.h"
#include "tools/video/video_encoder.h"
#include "tools/video/video_progress.h"
#include "tools/record/music.h"
#include "tools/record/options.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kModel = "Datas/Vusk/Vusk.obj";

std::atomic<bool> interrupted{false};

void interrupt(int) { interrupted = true; }

int fail(const std::string& reason) {
    SetLastLine(stderr, "quorvex-record: " + reason);
    return 1;
}

// The demo's data: in the folder we are in, else where the build lays it out (run/ beside bin/)
// or an install puts it (share/quorvex/ beside bin/).
bool enterDataFolder() {
    std::error_code error;
    if (fs::exists(host::ResolveCaseless(kModel), error)) return true;
    const fs::path prefix = fs::read_symlink("/proc/self/exe", error).parent_path().parent_path();
    for (const fs::path& folder : {prefix / "run", prefix / "share" / "quorvex"})
        if (!error && chdir(folder.c_str()) == 0 && fs::exists(host::ResolveCaseless(kModel), error)) return true;
    std::fprintf(stderr, "quorvex-record: no %s here, in %s or in %s: run it from the demo's data folder\n", kModel,
                 (prefix / "run").c_str(), (prefix / "share" / "quorvex").c_str());
    return false;
}

// A desktop window of exactly the size asked, on SDL's offscreen driver: its inner size is two
// thirds of the desktop. The demo's own audio process plays the music into nothing, as fast as
// it comes.
void useHeadlessWindowOf(int width, int height) {
    const std::string desktop = std::to_string(width / 2 * 3) + "x" + std::to_string(height / 2 * 3);
    setenv("QUORVEX_VIDEO_DRIVER", "offscreen", 1);
    setenv("QUORVEX_DESKTOP", desktop.c_str(), 1);
    setenv("QUORVEX_MODE", "cancel", 1);
    setenv("QUORVEX_AUDIO_FILE", "/dev/null", 1);
    unsetenv("QUORVEX_CAPTURE_DIR");
}

}  // namespace

int main(int argc, char** argv) {
    std::optional<RecordOptions> options = ParseRecordOptions(argc, argv);
    if (!options) return 2;
    if (options->help) {
        std::fputs(kRecordUsage, stdout);
        return 0;
    }
    HoldLastLine();
    std::error_code error;
    const std::string out = fs::absolute(options->out, error).string();
    if (error || !enterDataFolder()) return 1;

    Music music;
    std::string reason;
    bool withMusic = music.Open(&reason);
    if (!withMusic)
        std::fprintf(stderr, "quorvex-record: %s; the video has no sound, as the demo plays none\n", reason.c_str());

    const int64_t frames = std::max<int64_t>(1, std::llround(options->seconds * options->fps));
    VideoSettings settings{out,          options->width, options->height,
                           options->fps, options->crf,   withMusic ? music.rate() : 0};
    std::unique_ptr<VideoEncoder> video = VideoEncoder::Open(settings, &reason);
    if (!video) return fail(reason);

    // Ctrl-C ends the run after the frame in progress, and nothing is left behind.
    std::signal(SIGINT, interrupt);
    std::signal(SIGTERM, interrupt);
    useHeadlessWindowOf(options->width, options->height);
    int64_t added = 0, soundPairs = 0;
    bool encoding = true, sized = true;
    int drawnWidth = 0, drawnHeight = 0;
    std::vector<int16_t> sound;
    VideoProgress progress(frames);
    bool firstShown = true;
    stepped::RunDemo(1000000, options->fps, int(frames), [&](const stepped::Shown& shown) {
        if (firstShown) return !(firstShown = false);  // nothing drawn yet
        const BitMap& bitmap = *shown.bitmap;
        drawnWidth = shown.width, drawnHeight = shown.height;
        sized = drawnWidth == options->width && drawnHeight == options->height && shown.x >= 0 && shown.y >= 0 &&
                uint32_t(shown.x + shown.width) <= bitmap.Width && uint32_t(shown.y + shown.height) <= bitmap.Height;
        const size_t stride = bitmap.BytesPerRow / 4;
        encoding = sized && video->AddFrame(bitmap.Pixels + size_t(shown.y) * stride + size_t(shown.x), stride);
        ++added;
        // The music up to the end of this frame's time.
        const int64_t until = added * settings.soundRate / options->fps;
        sound.clear();
        soundPairs += int64_t(withMusic ? music.Take(size_t(until - soundPairs), sound) : 0);
        encoding = encoding && video->AddSound(sound.data(), sound.size() / 2);
        progress.Done(added);
        return encoding && !interrupted && added < frames;
    });
    // Whatever ended the run short, the encoder's temporary file goes with it.
    if (!sized) {
        return fail("the demo drew " + std::to_string(drawnWidth) + "x" + std::to_string(drawnHeight) +
                    " instead of the size asked");
    }
    if (encoding && added < frames) {
        return fail(std::string(interrupted ? "interrupted" : "the demo ended") + " after " + std::to_string(added) +
                    " of " + std::to_string(frames) + " frames; no video written");
    }
    std::optional<VideoSummary> summary = video->Finish(&reason);
    if (!summary) return fail(reason);
    SetLastLine(stdout, DescribeVideo(options->out, *summary));
    return 0;
}
