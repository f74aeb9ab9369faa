#include "tools/common/video_encoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Pictures queued for the encoder before the caller waits: enough to ride over one slow frame
// on either side, few enough to keep memory small at any size.
constexpr size_t kQueuedPictures = 4;
constexpr int kIoBufferBytes = 1 << 20;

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

std::string averror(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

struct CodecDeleter {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct FrameDeleter {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketDeleter {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
using CodecPtr = std::unique_ptr<AVCodecContext, CodecDeleter>;
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;

// A context for the first of the encoders that this libavcodec has.
CodecPtr encoderContext(const std::vector<const char*>& names, const char* kind, std::string* reason) {
    for (const char* name : names) {
        if (const AVCodec* codec = avcodec_find_encoder_by_name(name)) {
            CodecPtr context(avcodec_alloc_context3(codec));
            if (!context) *reason = "out of memory";
            return context;
        }
    }
    *reason = std::string("this libavcodec has no ") + kind + " encoder (" + names[0] + ")";
    return nullptr;
}

// A work item for the encoder's thread: a picture, sound, or (neither) the end.
struct Item {
    FramePtr picture;
    std::vector<int16_t> sound;
    bool end = false;
};

}  // namespace

struct VideoEncoder::State {
    VideoSettings settings;
    const Container* container = nullptr;
    std::string temporary;
    int fd = -1;
    int ioError = 0;  // errno of the first failed write
    AVFormatContext* format = nullptr;
    AVIOContext* io = nullptr;
    CodecPtr video, sound;
    AVStream* videoStream = nullptr;
    AVStream* soundStream = nullptr;
    SwsContext* scaler = nullptr;
    SwrContext* resampler = nullptr;
    AVAudioFifo* fifo = nullptr;
    FramePtr soundFrame;
    PacketPtr packet;
    int64_t framesEncoded = 0, soundSamples = 0;
    bool finished = false;  // renamed into place

    // Between the caller and the encoder's thread.
    std::mutex lock;
    std::condition_variable changed;
    std::deque<Item> queue;
    std::vector<FramePtr> spare;  // pictures to reuse
    size_t queuedPictures = 0;
    std::string failure;  // the reason, once failed
    bool failed = false;
    std::string problem;  // the encoder's thread's own, as it fails
    std::thread worker;

    ~State();
    bool openFile(std::string* reason);
    bool openVideo(std::string* reason);
    bool openSound(std::string* reason);
    void fail(const std::string& reason);
    void run();
    FramePtr newPicture() const;
    bool encodePicture(AVFrame& picture);
    bool encodeSound(const std::vector<int16_t>& samples);
    bool sendSound(int samples);
    bool drainSound(bool final);
    bool send(AVCodecContext* codec, AVStream* stream, AVFrame* frame);
    bool finish();
    void push(Item item);
};

namespace {

int writePacket(void* opaque, uint8_t* data, int size) {
    auto* state = static_cast<VideoEncoder::State*>(opaque);
    while (size > 0) {
        ssize_t written = write(state->fd, data, size_t(size));
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            if (state->ioError == 0) state->ioError = written < 0 ? errno : ENOSPC;
            return AVERROR(state->ioError);
        }
        data += written;
        size -= int(written);
    }
    return 0;
}

int64_t seekFile(void* opaque, int64_t offset, int whence) {
    auto* state = static_cast<VideoEncoder::State*>(opaque);
    if (whence == AVSEEK_SIZE) {
        struct stat status;
        return fstat(state->fd, &status) == 0 ? int64_t(status.st_size) : AVERROR(errno);
    }
    off_t at = lseek(state->fd, off_t(offset), whence & ~AVSEEK_FORCE);
    return at < 0 ? AVERROR(errno) : int64_t(at);
}

}  // namespace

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
    if (io) {
        av_freep(&io->buffer);
        avio_context_free(&io);
    }
    if (fd >= 0) close(fd);
    if (!finished && !temporary.empty()) unlink(temporary.c_str());
    sws_freeContext(scaler);
    swr_free(&resampler);
    if (fifo) av_audio_fifo_free(fifo);
}

// A temporary file beside the one asked for, so that the rename at the end is atomic, and
// written through our own descriptor: the name is a file name, never a protocol or a device.
bool VideoEncoder::State::openFile(std::string* reason) {
    const fs::path path = settings.path;
    std::error_code error;
    if (fs::is_directory(path, error)) {
        *reason = settings.path + ": is a folder";
        return false;
    }
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    std::string name = path.filename().string();
    name.insert(0, 1, '.');
    name += ".part-XXXXXX";
    std::string pattern = (folder / name).string();
    fd = mkstemp(pattern.data());
    if (fd < 0) {
        *reason = settings.path + ": cannot write in " + folder.string() + ": " + std::strerror(errno);
        return false;
    }
    temporary = pattern;
    // mkstemp makes it private; the video is as readable as any file the user makes.
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    // Past a file-size limit a write then fails with EFBIG instead of the signal ending us.
    std::signal(SIGXFSZ, SIG_IGN);

    if (avformat_alloc_output_context2(&format, nullptr, container->format, nullptr) < 0 || !format) {
        *reason = std::string("this libavformat cannot write ") + container->format;
        return false;
    }
    auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferBytes));
    io = buffer ? avio_alloc_context(buffer, kIoBufferBytes, 1, this, nullptr, writePacket, seekFile) : nullptr;
    if (!io) {
        av_free(buffer);
        *reason = "out of memory";
        return false;
    }
    format->pb = io;
    format->flags |= AVFMT_FLAG_CUSTOM_IO;
    return true;
}

bool VideoEncoder::State::openVideo(std::string* reason) {
    video = encoderContext(container->videoEncoders, container->videoName, reason);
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
        *reason = std::string(container->videoName) + " encoder " + codec->name + ": " + averror(error);
        return false;
    }
    videoStream = avformat_new_stream(format, nullptr);
    if (!videoStream || avcodec_parameters_from_context(videoStream->codecpar, c) < 0) {
        *reason = "out of memory";
        return false;
    }
    videoStream->time_base = c->time_base;
    videoStream->avg_frame_rate = c->framerate;

    // BT.709 on the limited range, as the stream says; the pixels' alpha is not looked at. The
    // conversion is the caller's, straight from its pixels, in slices on threads of its own.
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

bool VideoEncoder::State::openSound(std::string* reason) {
    sound = encoderContext(container->soundEncoders, container->soundName, reason);
    if (!sound) return false;
    AVCodecContext* c = sound.get();
    const AVCodec* codec = c->codec;
    // The sound's own rate where the encoder takes it, else the nearest above that it does.
    int rate = 0;
    for (const int* r = codec->supported_samplerates; r && *r; ++r)
        if (*r >= settings.soundRate && (rate == 0 || *r < rate)) rate = *r;
    if (!codec->supported_samplerates) rate = settings.soundRate;
    if (rate == 0) rate = 48000;
    c->sample_rate = rate;
    c->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
    av_channel_layout_default(&c->ch_layout, 2);
    c->bit_rate = container->soundBitRate;
    c->time_base = AVRational{1, rate};
    c->strict_std_compliance = FF_COMPLIANCE_EXPERIMENTAL;  // FFmpeg's own Opus encoder
    if (format->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    int error = avcodec_open2(c, codec, nullptr);
    if (error < 0) {
        *reason = std::string(container->soundName) + " encoder " + codec->name + ": " + averror(error);
        return false;
    }
    soundStream = avformat_new_stream(format, nullptr);
    if (!soundStream || avcodec_parameters_from_context(soundStream->codecpar, c) < 0)
        return *reason = "out of memory", false;
    soundStream->time_base = c->time_base;

    AVChannelLayout stereo;
    av_channel_layout_default(&stereo, 2);
    if (swr_alloc_set_opts2(&resampler, &c->ch_layout, c->sample_fmt, rate, &stereo, AV_SAMPLE_FMT_S16,
                            settings.soundRate, 0, nullptr) < 0 ||
        swr_init(resampler) < 0)
        return *reason = "no conversion to the sound encoder's format", false;
    fifo = av_audio_fifo_alloc(c->sample_fmt, 2, std::max(c->frame_size, 1024));
    soundFrame.reset(av_frame_alloc());
    if (!fifo || !soundFrame) return *reason = "out of memory", false;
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
    if (!state->openFile(reason) || !state->openVideo(reason) || (settings.soundRate > 0 && !state->openSound(reason)))
        return nullptr;
    state->packet.reset(av_packet_alloc());
    if (!state->packet) return *reason = "out of memory", nullptr;
    int error = avformat_write_header(state->format, nullptr);
    if (error < 0) {
        *reason = settings.path + ": " + (state->ioError ? std::strerror(state->ioError) : averror(error));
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

FramePtr VideoEncoder::State::newPicture() const {
    FramePtr picture(av_frame_alloc());
    if (!picture) return nullptr;
    picture->format = video->pix_fmt;
    picture->width = video->width;
    picture->height = video->height;
    if (av_frame_get_buffer(picture.get(), 0) < 0) return nullptr;
    return picture;
}

namespace {

void keepPixels(void*, uint8_t*) {}  // the caller's, not ours to free

}  // namespace

bool VideoEncoder::AddFrame(const uint32_t* pixels, size_t stride) {
    State& s = *state_;
    FramePtr picture;
    {
        std::unique_lock guard(s.lock);
        s.changed.wait(guard, [&s] { return s.failed || s.queuedPictures < kQueuedPictures; });
        if (s.failed) return false;
        if (!s.spare.empty()) {
            picture = std::move(s.spare.back());
            s.spare.pop_back();
        }
    }
    // An encoder that still holds a picture's buffers gets them kept; this one takes new ones.
    if (!picture || !av_frame_is_writable(picture.get())) picture = s.newPicture();
    // The pixels as a frame of their own, referenced rather than copied.
    FramePtr source(av_frame_alloc());
    const size_t bytes = stride * 4 * size_t(s.settings.height);
    if (picture && source) {
        source->format = AV_PIX_FMT_BGR0;
        source->width = s.settings.width;
        source->height = s.settings.height;
        source->buf[0] = av_buffer_create(reinterpret_cast<uint8_t*>(const_cast<uint32_t*>(pixels)), bytes, keepPixels,
                                          nullptr, AV_BUFFER_FLAG_READONLY);
        source->data[0] = source->buf[0] ? source->buf[0]->data : nullptr;
        source->linesize[0] = int(stride * 4);
    }
    if (!picture || !source || !source->buf[0]) {
        s.fail(s.settings.path + ": out of memory");
        return false;
    }
    const int error = sws_scale_frame(s.scaler, picture.get(), source.get());
    if (error < 0) {
        s.fail(s.settings.path + ": converting a picture: " + averror(error));
        return false;
    }
    std::lock_guard guard(s.lock);
    s.queue.push_back(Item{std::move(picture), {}, false});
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
    if (s.sound) summary.encoders += std::string(" and ") + s.container->soundName + " (" + s.sound->codec->name + ")";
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
        const bool isPicture = item.picture != nullptr;
        if (!dropping) {
            if (item.end)
                ok = (!sound || drainSound(true)) && send(video.get(), videoStream, nullptr);
            else if (isPicture)
                ok = encodePicture(*item.picture);
            else
                ok = encodeSound(item.sound);
        }
        if (!ok)
            fail(settings.path + ": " +
                 (ioError ? std::string("cannot write it: ") + std::strerror(ioError) : problem));
        if (isPicture) {
            std::lock_guard guard(lock);
            --queuedPictures;
            spare.push_back(std::move(item.picture));
            changed.notify_all();
        }
        if (item.end) return;
    }
}

// Sends a frame (null: the end) and writes every packet that comes out.
bool VideoEncoder::State::send(AVCodecContext* codec, AVStream* stream, AVFrame* frame) {
    int error = avcodec_send_frame(codec, frame);
    while (error >= 0) {
        error = avcodec_receive_packet(codec, packet.get());
        if (error == AVERROR(EAGAIN) || error == AVERROR_EOF) return true;
        if (error < 0) break;
        av_packet_rescale_ts(packet.get(), codec->time_base, stream->time_base);
        packet->stream_index = stream->index;
        error = av_interleaved_write_frame(format, packet.get());
    }
    problem = std::string(codec->codec->name) + ": " + averror(error);
    return false;
}

bool VideoEncoder::State::encodePicture(AVFrame& picture) {
    picture.pts = framesEncoded++;
    return send(video.get(), videoStream, &picture);
}

bool VideoEncoder::State::encodeSound(const std::vector<int16_t>& samples) {
    const int count = int(samples.size() / 2);
    const int room = swr_get_out_samples(resampler, count);
    uint8_t** converted = nullptr;
    if (av_samples_alloc_array_and_samples(&converted, nullptr, 2, std::max(room, 1), sound->sample_fmt, 0) < 0)
        return problem = "out of memory", false;
    const uint8_t* in[1] = {reinterpret_cast<const uint8_t*>(samples.data())};
    int made = swr_convert(resampler, converted, room, in, count);
    bool ok = made >= 0 && av_audio_fifo_write(fifo, reinterpret_cast<void**>(converted), made) == made;
    av_freep(&converted[0]);
    av_freep(&converted);
    if (!ok) return problem = "sound conversion failed", false;
    return drainSound(false);
}

// One encoder frame of `samples` from the queue, stamped with its place in the sound.
bool VideoEncoder::State::sendSound(int samples) {
    AVFrame* frame = soundFrame.get();
    av_frame_unref(frame);
    frame->nb_samples = samples;
    frame->format = sound->sample_fmt;
    frame->sample_rate = sound->sample_rate;
    if (av_channel_layout_copy(&frame->ch_layout, &sound->ch_layout) < 0 || av_frame_get_buffer(frame, 0) < 0)
        return problem = "out of memory", false;
    av_audio_fifo_read(fifo, reinterpret_cast<void**>(frame->data), samples);
    frame->pts = soundSamples;
    soundSamples += samples;
    return send(sound.get(), soundStream, frame);
}

// Whole encoder frames while the queue has them; at the end also the resampler's tail, a last
// short frame, and the encoder's own.
bool VideoEncoder::State::drainSound(bool final) {
    const int size = sound->frame_size > 0 ? sound->frame_size : 1024;
    if (final) {
        const int room = swr_get_out_samples(resampler, 0);
        if (room > 0) {
            uint8_t** converted = nullptr;
            if (av_samples_alloc_array_and_samples(&converted, nullptr, 2, room, sound->sample_fmt, 0) < 0)
                return problem = "out of memory", false;
            int made = swr_convert(resampler, converted, room, nullptr, 0);
            if (made > 0) av_audio_fifo_write(fifo, reinterpret_cast<void**>(converted), made);
            av_freep(&converted[0]);
            av_freep(&converted);
        }
    }
    while (av_audio_fifo_size(fifo) >= size)
        if (!sendSound(size)) return false;
    if (!final) return true;
    const int rest = av_audio_fifo_size(fifo);
    if (rest > 0) {
        // An encoder that takes no short last frame gets it filled with silence.
        if (!(sound->codec->capabilities & (AV_CODEC_CAP_SMALL_LAST_FRAME | AV_CODEC_CAP_VARIABLE_FRAME_SIZE))) {
            std::vector<uint8_t> silence(size_t(size - rest) * 2 * av_get_bytes_per_sample(sound->sample_fmt));
            std::vector<void*> planes(2, silence.data());
            av_audio_fifo_write(fifo, planes.data(), size - rest);
            if (!sendSound(size)) return false;
        } else if (!sendSound(rest)) {
            return false;
        }
    }
    return send(sound.get(), soundStream, nullptr);
}

// After the encoders' ends: the container's index, everything on the disk (where a full one
// shows at the latest), then the file under its own name.
bool VideoEncoder::State::finish() {
    int error = av_write_trailer(format);
    if (error >= 0) avio_flush(io);
    if (error >= 0 && ioError == 0 && fsync(fd) != 0) ioError = errno;
    if (close(fd) != 0 && error >= 0 && ioError == 0) ioError = errno;
    fd = -1;
    if (error < 0 || ioError != 0) {
        failure = settings.path + ": " +
                  (ioError ? std::string("cannot write it: ") + std::strerror(ioError) : averror(error));
        return false;
    }
    if (rename(temporary.c_str(), settings.path.c_str()) != 0) {
        failure = settings.path + ": cannot give the file its name: " + std::strerror(errno);
        return false;
    }
    finished = true;
    return true;
}

std::string DescribeVideo(const std::string& path, const VideoSummary& summary) {
    char line[64];
    std::snprintf(line, sizeof line, ": %.3f s, %lld frames, ", summary.seconds,
                  static_cast<long long>(summary.frames));
    return path + line + std::to_string(summary.bytes) + " bytes, " + summary.encoders;
}
