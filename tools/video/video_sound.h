// A video's sound: 16-bit stereo at its own rate, resampled to what the encoder takes and cut
// into the encoder's frames, each stamped with its place, so that it stays on the pictures'
// timeline however the rates differ.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tools/video/video_codec.h"

struct SwrContext;
struct AVAudioFifo;

class VideoSound {
public:
    // A stream of the first of `encoders` in `format`; nothing, with the reason, when none can be
    // had or opened.
    static std::unique_ptr<VideoSound> Open(const std::vector<const char*>& encoders, const char* kind, int64_t bitRate,
                                            int rate, AVFormatContext* format, std::string* reason);
    ~VideoSound();
    VideoSound(const VideoSound&) = delete;
    VideoSound& operator=(const VideoSound&) = delete;

    // Interleaved pairs that follow those added before. False with the reason.
    bool Add(const std::vector<int16_t>& samples, std::string* reason);
    // What the resampler holds back, a last short frame, and the encoder's own end.
    bool End(std::string* reason);
    const char* encoder() const { return codec_->codec->name; }

private:
    explicit VideoSound(AVFormatContext* format) : format_(format) {}
    bool convert(const uint8_t** samples, int count, std::string* reason);
    bool sendFrame(int samples, std::string* reason);

    AVFormatContext* format_;
    CodecPtr codec_;
    AVStream* stream_ = nullptr;
    SwrContext* resampler_ = nullptr;
    AVAudioFifo* fifo_ = nullptr;
    FramePtr frame_;
    PacketPtr packet_;
    int64_t sent_ = 0;  // samples at the encoder's rate
};
