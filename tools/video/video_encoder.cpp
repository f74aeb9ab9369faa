#include "tools/video/video_encoder.h"

extern "C" {
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <sched.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "tools/video/video_codec.h"
#include "tools/video/video_output.h"
#include "tools/video/video_sound.h"

namespace fs = std::filesystem;

namespace {

// Pictures queued for the encoder before the caller waits: enough to ride over one slow frame
// on either side, few enough to keep memory small at any size.
constexpr size_t kQueuedPictures = 4;

struct Container {
    const char* extension;
    const char* format;
    const char* videoName;  // for the summary
    std::vector<const char*> videoEncoders;
    const char* soundName;
    std::vector<const char*> soundEncoders;  // the first this libavcodec has
    int64_t soundBitRate;
    int worstQuality;  // the encoder's largest constant-rate factor
};

const Container kContainers[] = {
    {".mp4", "mp4", "H.264", {"libx264"}, "AAC", {"aac"}, 192000, 51},
    // Opus through libopus, else FFmpeg's own (experimental) encoder.
    {".webm", "webm", "VP9", {"libvpx-vp9"}, "Opus", {"libopus", "opus"}, 160000, 63},
};

// The processors this process may run on, as taskset or a cpuset limits them.
int usableCores() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) != 0) return int(std::max(1u, std::thread::hardware_concurrency()));
    return std::max(1, CPU_COUNT(&set));
}

// A work item for the encoder's thread: a picture, sound, or (neither) the end.
struct Item {
    std::vector<uint32_t> pixels;
    std::vector<int16_t> sound;
    bool end = false;
};

}  // namespace

struct VideoEncoder::State {
    VideoSettings settings;
    const Container* container = nullptr;
    std::unique_ptr<VideoOutput> output;
    AVFormatContext* format = nullptr;
    CodecPtr video;
    AVStream* videoStream = nullptr;
    SwsContext* scaler = nullptr;
    FramePtr picture;  // the encoder's input
    PacketPtr packet;
    std::unique_ptr<VideoSound> sound;
    int64_t framesEncoded = 0;

    // Between the caller and the encoder's thread.
    std::mutex lock;
    std::condition_variable changed;
    std::deque<Item> queue;
    std::vector<std::vector<uint32_t>> spare;  // picture buffers to reuse
    size_t queuedPictures = 0;
    std::string failure;  // the reason, once failed
    bool failed = false;
    std::string problem;  // the encoder's thread's own, as it fails
    std::thread worker;

    ~State();
    bool openContainer(std::string* reason);
    bool openVideo(std::string* reason);
    void fail(const std::string& reason);
    void run();
    bool encodePicture(std::vector<uint32_t>& pixels);
    bool finish();
    void push(Item item);
};

VideoEncoder::State::~State() {
    if (worker.joinable()) {
        // Abandoned: what is queued is dropped, not encoded.
        {
            std::lock_guard guard(lock);
            failed = true;
        }
        push(Item{{}, {}, true});
        worker.join();
    }
    if (format) avformat_free_context(format);
    sws_freeContext(scaler);
}

bool VideoEncoder::State::openContainer(std::string* reason) {
    output = VideoOutput::Create(settings.path, reason);
    if (!output) return false;
    if (avformat_alloc_output_context2(&format, nullptr, container->format, nullptr) < 0 || !format) {
        *reason = std::string("this libavformat cannot write ") + container->format;
        return false;
    }
    format->pb = output->io();
    format->flags |= AVFMT_FLAG_CUSTOM_IO;
    return true;
}

bool VideoEncoder::State::openVideo(std::string* reason) {
    video = EncoderContext(container->videoEncoders, container->videoName, reason);
    if (!video) return false;
    AVCodecContext* c = video.get();
    const AVCodec* codec = c->codec;
    c->width = settings.width;
    c->height = settings.height;
    c->time_base = AVRational{1, settings.fps};
    c->framerate = AVRational{settings.fps, 1};
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->color_range = AVCOL_RANGE_MPEG;
    c->colorspace = AVCOL_SPC_BT709;
    c->color_primaries = AVCOL_PRI_BT709;
    c->color_trc = AVCOL_TRC_BT709;
    c->gop_size = 2 * settings.fps;  // a key frame every two seconds, for seeking
    // Frame threads as the encoder would take (half as many again as the cores we may run on),
    // but at most 8: past that each holds more pictures (some 20 MB a thread at 1920x1080) and
    // the drawing was no faster on 15 cores.
    c->thread_count = std::min(8, usableCores() * 3 / 2);
    if (format->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    const std::string quality = std::to_string(settings.quality);
    if (std::strcmp(codec->name, "libx264") == 0) {
        // The quickest preset whose pictures still hold the quality asked for; the constant-rate
        // factor sets that quality, the preset only what it costs in bytes.
        av_opt_set(c->priv_data, "preset", "veryfast", 0);
        av_opt_set(c->priv_data, "crf", quality.c_str(), 0);
    } else {
        // libvpx: constant quality, its real-time speed, rows and tiles on all threads.
        c->bit_rate = 0;
        av_opt_set(c->priv_data, "crf", quality.c_str(), 0);
        av_opt_set(c->priv_data, "deadline", "realtime", 0);
        av_opt_set(c->priv_data, "cpu-used", "8", 0);
        av_opt_set(c->priv_data, "row-mt", "1", 0);
        av_opt_set(c->priv_data, "tile-columns", "2", 0);
        c->thread_count = std::min(16, usableCores());
    }
    int error = avcodec_open2(c, codec, nullptr);
    if (error < 0) {
        *reason = std::string(container->videoName) + " encoder " + codec->name + ": " + AvErrorText(error);
        return false;
    }
    videoStream = avformat_new_stream(format, nullptr);
    if (!videoStream || avcodec_parameters_from_context(videoStream->codecpar, c) < 0) {
        *reason = "out of memory";
        return false;
    }
    videoStream->time_base = c->time_base;
    videoStream->avg_frame_rate = c->framerate;

    picture.reset(av_frame_alloc());
    if (!picture) return *reason = "out of memory", false;
    picture->format = c->pix_fmt;
    picture->width = c->width;
    picture->height = c->height;
    if (av_frame_get_buffer(picture.get(), 0) < 0) return *reason = "out of memory", false;
    // BT.709 on the limited range, as the stream says; the pixels' alpha is not looked at.
    scaler = sws_alloc_context();
    if (!scaler || av_opt_set_int(scaler, "srcw", c->width, 0) < 0 ||
        av_opt_set_int(scaler, "srch", c->height, 0) < 0 || av_opt_set_int(scaler, "dstw", c->width, 0) < 0 ||
        av_opt_set_int(scaler, "dsth", c->height, 0) < 0 ||
        av_opt_set_int(scaler, "src_format", AV_PIX_FMT_BGR0, 0) < 0 ||
        av_opt_set_int(scaler, "dst_format", c->pix_fmt, 0) < 0 ||
        av_opt_set_int(scaler, "sws_flags", SWS_BILINEAR | SWS_ACCURATE_RND, 0) < 0 ||
        av_opt_set_int(scaler, "threads", std::min(8, usableCores()), 0) < 0 ||
        sws_init_context(scaler, nullptr, nullptr) < 0)
        return *reason = "no conversion to the encoder's pixel format", false;
    const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
    sws_setColorspaceDetails(scaler, bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);
    return true;
}

std::unique_ptr<VideoEncoder> VideoEncoder::Open(const VideoSettings& settings, std::string* reason) {
    std::string extension = fs::path(settings.path).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    const Container* container = nullptr;
    for (const Container& candidate : kContainers)
        if (extension == candidate.extension) container = &candidate;
    if (!container) {
        *reason = settings.path + ": unknown extension; .mp4 (H.264 and AAC) or .webm (VP9 and Opus)";
        return nullptr;
    }
    if (settings.quality < 0 || settings.quality > container->worstQuality) {
        *reason = "the quality for " + extension + " is from 0 to " + std::to_string(container->worstQuality);
        return nullptr;
    }
    if (settings.width <= 0 || settings.height <= 0 || settings.width % 2 || settings.height % 2 || settings.fps <= 0) {
        *reason = "the size must be even each way and the rate positive";
        return nullptr;
    }
    // Failures are told in one line of our own, with the library's reason.
    av_log_set_level(AV_LOG_QUIET);
    auto state = std::make_unique<State>();
    state->settings = settings;
    state->container = container;
    if (!state->openContainer(reason) || !state->openVideo(reason)) return nullptr;
    if (settings.soundRate > 0) {
        state->sound = VideoSound::Open(container->soundEncoders, container->soundName, container->soundBitRate,
                                        settings.soundRate, state->format, reason);
        if (!state->sound) return nullptr;
    }
    state->packet.reset(av_packet_alloc());
    if (!state->packet) return *reason = "out of memory", nullptr;
    int error = avformat_write_header(state->format, nullptr);
    if (error < 0) {
        const std::string written = state->output->writeError();
        *reason = written.empty() ? settings.path + ": " + AvErrorText(error) : written;
        return nullptr;
    }
    State* raw = state.get();
    state->worker = std::thread([raw] { raw->run(); });
    return std::unique_ptr<VideoEncoder>(new VideoEncoder(std::move(state)));
}

VideoEncoder::VideoEncoder(std::unique_ptr<State> state) : state_(std::move(state)) {}

VideoEncoder::~VideoEncoder() = default;

void VideoEncoder::State::fail(const std::string& reason) {
    std::lock_guard guard(lock);
    if (!failed) failure = reason;
    failed = true;
    changed.notify_all();
}

void VideoEncoder::State::push(Item item) {
    std::unique_lock guard(lock);
    queue.push_back(std::move(item));
    changed.notify_all();
}

bool VideoEncoder::AddFrame(const uint32_t* pixels, size_t stride) {
    State& s = *state_;
    std::vector<uint32_t> copy;
    {
        std::unique_lock guard(s.lock);
        s.changed.wait(guard, [&s] { return s.failed || s.queuedPictures < kQueuedPictures; });
        if (s.failed) return false;
        if (!s.spare.empty()) {
            copy = std::move(s.spare.back());
            s.spare.pop_back();
        }
    }
    const size_t width = size_t(s.settings.width), height = size_t(s.settings.height);
    copy.resize(width * height);
    for (size_t y = 0; y < height; ++y)
        std::copy(pixels + y * stride, pixels + y * stride + width, copy.data() + y * width);
    std::lock_guard guard(s.lock);
    s.queue.push_back(Item{std::move(copy), {}, false});
    ++s.queuedPictures;
    s.changed.notify_all();
    return true;
}

bool VideoEncoder::AddSound(const int16_t* samples, size_t count) {
    State& s = *state_;
    std::lock_guard guard(s.lock);
    if (s.failed) return false;
    if (!s.sound || count == 0) return true;
    s.queue.push_back(Item{{}, std::vector<int16_t>(samples, samples + 2 * count), false});
    s.changed.notify_all();
    return true;
}

std::optional<VideoSummary> VideoEncoder::Finish(std::string* reason) {
    State& s = *state_;
    s.push(Item{{}, {}, true});
    s.worker.join();
    if (!s.failed && !s.finish()) s.failed = true;
    if (s.failed) {
        *reason = s.failure;
        return std::nullopt;
    }
    VideoSummary summary;
    summary.frames = s.framesEncoded;
    summary.seconds = double(s.framesEncoded) / s.settings.fps;
    std::error_code error;
    summary.bytes = fs::file_size(s.settings.path, error);
    summary.encoders = std::string(s.container->videoName) + " (" + s.video->codec->name + ")";
    if (s.sound) summary.encoders += std::string(" and ") + s.container->soundName + " (" + s.sound->encoder() + ")";
    return summary;
}

// On the encoder's thread: every item in turn; after a failure the items are only dropped.
void VideoEncoder::State::run() {
    for (;;) {
        Item item;
        bool dropping = false;
        {
            std::unique_lock guard(lock);
            changed.wait(guard, [this] { return !queue.empty(); });
            item = std::move(queue.front());
            queue.pop_front();
            dropping = failed;
        }
        bool ok = true;
        const bool isPicture = !item.pixels.empty();
        if (!dropping) {
            if (item.end)
                ok = (!sound || sound->End(&problem)) &&
                     EncodeInto(format, videoStream, video.get(), nullptr, packet.get(), &problem);
            else if (isPicture)
                ok = encodePicture(item.pixels);
            else
                ok = sound->Add(item.sound, &problem);
        }
        if (!ok) {
            const std::string written = output->writeError();
            fail(written.empty() ? settings.path + ": " + problem : written);
        }
        if (isPicture) {
            std::lock_guard guard(lock);
            --queuedPictures;
            spare.push_back(std::move(item.pixels));
            changed.notify_all();
        }
        if (item.end) return;
    }
}

namespace {

void keepPixels(void*, uint8_t*) {}  // the queue's, not the frame's to free

}  // namespace

// The copy of the caller's pixels, converted in slices on swscale's threads (referenced, not
// copied again), then encoded.
bool VideoEncoder::State::encodePicture(std::vector<uint32_t>& pixels) {
    // An encoder that still holds the last picture's buffers keeps them; this one takes new ones.
    if (av_frame_make_writable(picture.get()) < 0) return problem = "out of memory", false;
    FramePtr source(av_frame_alloc());
    if (!source) return problem = "out of memory", false;
    source->format = AV_PIX_FMT_BGR0;
    source->width = settings.width;
    source->height = settings.height;
    source->buf[0] = av_buffer_create(reinterpret_cast<uint8_t*>(pixels.data()), pixels.size() * 4, keepPixels, nullptr,
                                      AV_BUFFER_FLAG_READONLY);
    if (!source->buf[0]) return problem = "out of memory", false;
    source->data[0] = source->buf[0]->data;
    source->linesize[0] = settings.width * 4;
    const int error = sws_scale_frame(scaler, picture.get(), source.get());
    if (error < 0) return problem = "converting a picture: " + AvErrorText(error), false;
    picture->pts = framesEncoded++;
    return EncodeInto(format, videoStream, video.get(), picture.get(), packet.get(), &problem);
}

// After the encoders' ends: the container's index, then the file under its own name.
bool VideoEncoder::State::finish() {
    const int error = av_write_trailer(format);
    if (error < 0) {
        const std::string written = output->writeError();
        failure = written.empty() ? settings.path + ": " + AvErrorText(error) : written;
        return false;
    }
    return output->Commit(&failure);
}

std::string DescribeVideo(const std::string& path, const VideoSummary& summary) {
    char line[64];
    std::snprintf(line, sizeof line, ": %.3f s, %lld frames, ", summary.seconds,
                  static_cast<long long>(summary.frames));
    return path + line + std::to_string(summary.bytes) + " bytes, " + summary.encoders;
}
