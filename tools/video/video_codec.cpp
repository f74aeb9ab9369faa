/*
 * Holds the FFmpeg steps that the encoders share: choosing one by name, passing a frame in and its
 * packets on to the file, and putting error codes into words. Failures come back as an empty or
 * false result with the reason filled in.
 */
#include "tools/video/video_codec.h"

std::string AvErrorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// Names are tried in order of preference, and the list must not be empty, since the message quotes
// its first. The context is allocated but not opened: that is left to the caller.
CodecPtr EncoderContext(const std::vector<const char*>& names, const char* kind, std::string* reason) {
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

bool EncodeInto(AVFormatContext* format, AVStream* stream, AVCodecContext* codec, AVFrame* frame, AVPacket* packet,
                std::string* reason) {
    int error = avcodec_send_frame(codec, frame);
    // A frame may yield no packet or several, so the encoder is drained until it wants more input
    // or, after the null frame, reports its end; both count as success.
    while (error >= 0) {
        error = avcodec_receive_packet(codec, packet);
        if (error == AVERROR(EAGAIN) || error == AVERROR_EOF) return true;
        if (error < 0) break;
        // The encoder and the file may count time in different units: 1 in units of 1/60 s becomes
        // 1500 in units of 1/90000 s.
        av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
        packet->stream_index = stream->index;
        error = av_interleaved_write_frame(format, packet);
    }
    *reason = std::string(codec->codec->name) + ": " + AvErrorText(error);
    return false;
}
