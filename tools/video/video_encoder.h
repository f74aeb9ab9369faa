// Video files through libavcodec and libavformat, the container and codecs chosen by the name's
// extension: H.264 with AAC in .mp4, VP9 with Opus in .webm. Pictures are converted and encoded
// on threads of the encoder's own while the caller draws the next. The file is written under a
// temporary name in the same folder and takes its own name only once complete.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

struct VideoSettings {
    std::string path;           // ending in .mp4 or .webm
    int width = 0, height = 0;  // even
    int fps = 60;
    int quality = 18;   // the encoder's constant-rate factor: lower is better
    int soundRate = 0;  // of the 16-bit interleaved stereo sound to go with it; 0: no sound
};

struct VideoSummary {
    int64_t frames = 0;
    double seconds = 0.0;
    uint64_t bytes = 0;
    std::string encoders;  // e.g. "H.264 (libx264) and AAC (aac)"
};

// "FILE: 30.000 s, 1800 frames, 123456 bytes, ENCODERS": the line both tools end with.
std::string DescribeVideo(const std::string& path, const VideoSummary& summary);

class VideoEncoder {
public:
    // Nothing, with one line in *reason, when the name has another extension, its folder cannot
    // be written, or this libavcodec lacks an encoder the container needs.
    static std::unique_ptr<VideoEncoder> Open(const VideoSettings& settings, std::string* reason);
    // Without a successful Finish the temporary file goes.
    ~VideoEncoder();
    VideoEncoder(const VideoEncoder&) = delete;
    VideoEncoder& operator=(const VideoEncoder&) = delete;

    // A picture of 0xAARRGGBB pixels, `stride` pixels a row, the settings' size: copied before the
    // call returns. Waits while the encoder is a few pictures behind. False once encoding has
    // failed: Finish then says why.
    bool AddFrame(const uint32_t* pixels, size_t stride);
    // Sound that plays from the end of what was added before: `count` interleaved stereo pairs.
    bool AddSound(const int16_t* samples, size_t count);
    // Encodes what is left and gives the file its name. Nothing, with one line in *reason, when
    // anything failed on the way (a full disk, an encoder's error): the file is then gone.
    std::optional<VideoSummary> Finish(std::string* reason);

    struct State;

private:
    explicit VideoEncoder(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};
