/*
 * Turns interleaved 16-bit stereo into encoded packets of one stream in the caller's container.
 * Samples go through the resampler into a FIFO, since the amounts that come in rarely match the
 * encoder's frame size, and sendFrame takes whole frames out of it. Open adds the stream, so it
 * has to run before the container's header is written. Add may then be called repeatedly and End
 * once, after which the encoder takes nothing more.
 */
#include "tools/video/video_sound.h"

extern "C" {
#include <libavutil/audio_fifo.h>
#include <libswresample/swresample.h>
}

#include <algorithm>

std::unique_ptr<VideoSound> VideoSound::Open(const std::vector<const char*>& encoders, const char* kind,
                                             int64_t bitRate, int rate, AVFormatContext* format, std::string* reason) {
    std::unique_ptr<VideoSound> sound(new VideoSound(format));
    sound->codec_ = EncoderContext(encoders, kind, reason);
    if (!sound->codec_) return nullptr;
    AVCodecContext* c = sound->codec_.get();
    const AVCodec* codec = c->codec;
    // The sound's own rate where the encoder takes it, else the nearest above that it does.
    int encoded = codec->supported_samplerates ? 0 : rate;
    // The list ends with 0 and may be in any order. For 40000 and a list of 96000, 48000, 44100,
    // 32000, the choice moves from 96000 to 48000 to 44100, and 32000 is passed over as too low.
    for (const int* r = codec->supported_samplerates; r && *r; ++r)
        if (*r >= rate && (encoded == 0 || *r < encoded)) encoded = *r;
    // Still 0 when no listed rate reaches the sound's own.
    if (encoded == 0) encoded = 48000;
    c->sample_rate = encoded;
    c->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
    av_channel_layout_default(&c->ch_layout, 2);
    c->bit_rate = bitRate;
    c->time_base = AVRational{1, encoded};
    c->strict_std_compliance = FF_COMPLIANCE_EXPERIMENTAL;  // FFmpeg's own Opus encoder
    // Must be set before avcodec_open2, which then puts the codec's headers in extradata, from
    // where they are copied to the stream's parameters below.
    if (format->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    const int error = avcodec_open2(c, codec, nullptr);
    if (error < 0) {
        *reason = std::string(kind) + " encoder " + codec->name + ": " + AvErrorText(error);
        return nullptr;
    }
    sound->stream_ = avformat_new_stream(format, nullptr);
    if (!sound->stream_ || avcodec_parameters_from_context(sound->stream_->codecpar, c) < 0) {
        *reason = "out of memory";
        return nullptr;
    }
    sound->stream_->time_base = c->time_base;

    AVChannelLayout stereo;
    av_channel_layout_default(&stereo, 2);
    if (swr_alloc_set_opts2(&sound->resampler_, &c->ch_layout, c->sample_fmt, encoded, &stereo, AV_SAMPLE_FMT_S16, rate,
                            0, nullptr) < 0 ||
        swr_init(sound->resampler_) < 0) {
        *reason = "no conversion to the sound encoder's format";
        return nullptr;
    }
    // Only a starting size, as the FIFO grows when written to. frame_size is set by opening the
    // encoder and is 0 for one that takes frames of any length.
    sound->fifo_ = av_audio_fifo_alloc(c->sample_fmt, 2, std::max(c->frame_size, 1024));
    sound->frame_.reset(av_frame_alloc());
    sound->packet_.reset(av_packet_alloc());
    if (!sound->fifo_ || !sound->frame_ || !sound->packet_) {
        *reason = "out of memory";
        return nullptr;
    }
    return sound;
}

VideoSound::~VideoSound() {
    swr_free(&resampler_);
    if (fifo_) av_audio_fifo_free(fifo_);
}

// Through the resampler into the queue of samples for the encoder (null: what it holds back).
bool VideoSound::convert(const uint8_t** samples, int count, std::string* reason) {
    // An upper bound that includes what the resampler already holds, so the conversion below
    // cannot run out of room.
    const int room = swr_get_out_samples(resampler_, count);
    if (room <= 0) return true;
    uint8_t** converted = nullptr;
    if (av_samples_alloc_array_and_samples(&converted, nullptr, 2, room, codec_->sample_fmt, 0) < 0) {
        *reason = "out of memory";
        return false;
    }
    const int made = swr_convert(resampler_, converted, room, samples, count);
    const bool ok = made >= 0 && av_audio_fifo_write(fifo_, reinterpret_cast<void**>(converted), made) == made;
    // One allocation holds the samples of both channels, even in a planar format, so freeing the
    // first plane frees them all. The array of pointers is separate.
    av_freep(&converted[0]);
    av_freep(&converted);
    if (!ok) *reason = "the sound's conversion failed";
    return ok;
}

// One encoder frame of `samples` from the queue, stamped with its place in the sound.
bool VideoSound::sendFrame(int samples, std::string* reason) {
    AVFrame* frame = frame_.get();
    // The encoder may still hold a reference to the last frame's buffer, so each frame gets a new
    // one. This also resets the fields, which is why they are set again every time.
    av_frame_unref(frame);
    frame->nb_samples = samples;
    frame->format = codec_->sample_fmt;
    frame->sample_rate = codec_->sample_rate;
    if (av_channel_layout_copy(&frame->ch_layout, &codec_->ch_layout) < 0 || av_frame_get_buffer(frame, 0) < 0) {
        *reason = "out of memory";
        return false;
    }
    av_audio_fifo_read(fifo_, reinterpret_cast<void**>(frame->data), samples);
    // Counted in samples, which matches the time base of 1/sample_rate. Frames of 1024 are stamped
    // 0, 1024, 2048; at 48000 Hz the third starts at about 0.043 s.
    frame->pts = sent_;
    sent_ += samples;
    return EncodeInto(format_, stream_, codec_.get(), frame, packet_.get(), reason);
}

bool VideoSound::Add(const std::vector<int16_t>& samples, std::string* reason) {
    const uint8_t* in[1] = {reinterpret_cast<const uint8_t*>(samples.data())};
    if (!convert(in, int(samples.size() / 2), reason)) return false;
    const int size = codec_->frame_size > 0 ? codec_->frame_size : 1024;
    // Less than a whole frame waits for the next call. With frames of 1024 and no change of rate,
    // 1600 pairs send one frame and leave 576; another 1600 make 2176, which send two and leave
    // 128.
    while (av_audio_fifo_size(fifo_) >= size)
        if (!sendFrame(size, reason)) return false;
    return true;
}

bool VideoSound::End(std::string* reason) {
    // Null input makes the resampler give up its tail, which may complete further frames, so this
    // comes before the loop.
    if (!convert(nullptr, 0, reason)) return false;
    const int size = codec_->frame_size > 0 ? codec_->frame_size : 1024;
    while (av_audio_fifo_size(fifo_) >= size)
        if (!sendFrame(size, reason)) return false;
    const int rest = av_audio_fifo_size(fifo_);
    if (rest > 0) {
        // An encoder that takes no short last frame gets it filled with silence.
        const bool shortLast =
            codec_->codec->capabilities & (AV_CODEC_CAP_SMALL_LAST_FRAME | AV_CODEC_CAP_VARIABLE_FRAME_SIZE);
        if (!shortLast) {
            // Sized for both channels interleaved: a frame of 960 with 200 left needs 760 * 2 * 2
            // = 3040 bytes in a 16-bit format. Both planes point at the same zeros, since a planar
            // format reads half as much from each and a packed one uses only the first.
            std::vector<uint8_t> silence(size_t(size - rest) * 2 * av_get_bytes_per_sample(codec_->sample_fmt));
            std::vector<void*> planes(2, silence.data());
            av_audio_fifo_write(fifo_, planes.data(), size - rest);
        }
        if (!sendFrame(shortLast ? rest : size, reason)) return false;
    }
    // The null frame marks the end of the stream, so that packets the encoder has held back come
    // out too.
    return EncodeInto(format_, stream_, codec_.get(), nullptr, packet_.get(), reason);
}
