// What the video modules share of FFmpeg: owners of its records, its error text, finding an
// encoder, and an encoder's packets into the file.
#pragma once
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <memory>
#include <string>
#include <vector>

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

std::string AvErrorText(int code);

// A context for the first of the encoders (by name) that this libavcodec has; nothing, with
// the reason, when it has none of them (`kind` names what they encode).
CodecPtr EncoderContext(const std::vector<const char*>& names, const char* kind, std::string* reason);

// Sends a frame to the encoder (null: the end) and writes every packet that comes out into the
// stream. False with the encoder's reason.
bool EncodeInto(AVFormatContext* format, AVStream* stream, AVCodecContext* codec, AVFrame* frame, AVPacket* packet,
                std::string* reason);
