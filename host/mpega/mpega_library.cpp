// mpega.library over libmpg123: one MPEG frame per decode call, split into two channel buffers.
#include <mpg123.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "host/exec/paths.h"
#include "platform/mpega.h"

namespace host {
namespace {

// Damaged frames in a row after which the stream is taken as ended, so a hopeless file
// cannot keep its reader busy for ever.
constexpr int kMaxFailuresInARow = 8;

struct HandleDeleter {
    void operator()(mpg123_handle* handle) const {
        mpg123_close(handle);
        mpg123_delete(handle);
    }
};
using Handle = std::unique_ptr<mpg123_handle, HandleDeleter>;

// The engine's stream handle points at the public record, the first member.
struct Decoder {
    MPEGA_STREAM stream{};
    Handle handle;
    int channels = 0;  // of the decoded samples
    int failuresInARow = 0;
};

struct Format {
    long rate = 0;
    int channels = 0;
};

// Output as 16-bit signed only, at the given rate or at every standard one.
bool allowOutput(mpg123_handle* handle, long rate, int channels) {
    if (mpg123_format_none(handle) != MPG123_OK) return false;
    if (rate != 0) return mpg123_format(handle, rate, channels, MPG123_ENC_SIGNED_16) == MPG123_OK;
    const long* rates = nullptr;
    size_t count = 0;
    mpg123_rates(&rates, &count);
    for (size_t i = 0; i < count; ++i) {
        if (mpg123_format(handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16) != MPG123_OK) {
            return false;
        }
    }
    return true;
}

bool openAt(mpg123_handle* handle, const std::string& path, Format& format) {
    mpg123_close(handle);
    int encoding = 0;
    return mpg123_open(handle, path.c_str()) == MPG123_OK &&
           mpg123_getformat(handle, &format.rate, &format.channels, &encoding) == MPG123_OK;
}

uint32_t normOf(int version) {
    switch (version) {
        case MPG123_1_0: return 1;
        case MPG123_2_0: return 2;
        default: return 3;
    }
}

// The division of the output frequency that the control record asks for, raised until the
// output fits under its highest frequency (the decoder divides by 1, 2 or 4 only).
long divisionFor(const MPEGA_OUTPUT& output, long rate) {
    long division = (output.freq_div == 2 || output.freq_div == 4) ? output.freq_div : 1;
    while (division < 4 && output.freq_max > 0 && rate / division > output.freq_max) division *= 2;
    return division;
}

MPEGA_STREAM* MPEGA_open(const char* fileName, MPEGA_CTRL* control) {
    if (!fileName || !control) return nullptr;
    if (control->bs_access) {
        std::fprintf(stderr, "mpega.library: custom stream access is not supported\n");
        return nullptr;
    }
    std::string path = ResolveCaseless(fileName);
    int error = MPG123_OK;
    Handle handle(mpg123_new(nullptr, &error));
    if (!handle) {
        std::fprintf(stderr, "mpega.library: %s\n", mpg123_plain_strerror(error));
        return nullptr;
    }
    mpg123_param(handle.get(), MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        std::fclose(file);
    } else {
        std::fprintf(stderr, "mpega.library: cannot open %s\n", fileName);
        return nullptr;
    }
    Format format;
    mpg123_frameinfo info{};
    if (!allowOutput(handle.get(), 0, 0) || !openAt(handle.get(), path, format) ||
        mpg123_info(handle.get(), &info) != MPG123_OK) {
        std::fprintf(stderr, "mpega.library: %s: no MPEG audio in it\n", fileName);
        return nullptr;
    }
    const int streamChannels = info.mode == MPG123_M_MONO ? 1 : 2;
    const MPEGA_LAYER& layer = info.layer == 3 ? control->layer_3 : control->layer_1_2;
    const bool mono = streamChannels == 1 || layer.force_mono != 0;
    const long division = divisionFor(mono ? layer.mono : layer.stereo, info.rate);
    if (division != 1 || mono != (format.channels == 1)) {
        if (!allowOutput(handle.get(), info.rate / division, mono ? MPG123_MONO : MPG123_STEREO) ||
            !openAt(handle.get(), path, format)) {
            std::fprintf(stderr, "mpega.library: %s: cannot decode at %ld Hz\n", fileName, info.rate / division);
            return nullptr;
        }
    }
    off_t length = mpg123_length(handle.get());
    auto decoder = std::make_unique<Decoder>();
    decoder->stream.norm = normOf(info.version);
    decoder->stream.layer = static_cast<uint32_t>(info.layer);
    decoder->stream.bitrate = static_cast<uint32_t>(info.bitrate);
    decoder->stream.frequency = static_cast<uint32_t>(info.rate);
    decoder->stream.channels = static_cast<uint32_t>(streamChannels);
    decoder->stream.dec_frequency = static_cast<uint32_t>(format.rate);
    decoder->stream.dec_channels = static_cast<uint32_t>(format.channels);
    decoder->stream.ms_duration = length > 0 ? static_cast<uint32_t>(length * 1000 / format.rate) : 0;
    decoder->handle = std::move(handle);
    decoder->channels = format.channels;
    return &decoder.release()->stream;
}

void MPEGA_close(MPEGA_STREAM* stream) { delete reinterpret_cast<Decoder*>(stream); }

int32_t damaged(Decoder* decoder) {
    return ++decoder->failuresInARow >= kMaxFailuresInARow ? MPEGA_ERR_EOF : MPEGA_ERR_BADFRAME;
}

int32_t MPEGA_decode_frame(MPEGA_STREAM* stream, int16_t* pcm[2]) {
    if (!stream || !pcm || !pcm[0] || !pcm[1]) return MPEGA_ERR_BADFRAME;
    auto* decoder = reinterpret_cast<Decoder*>(stream);
    for (;;) {
        off_t frameNumber = 0;
        unsigned char* data = nullptr;
        size_t bytes = 0;
        int result = mpg123_decode_frame(decoder->handle.get(), &frameNumber, &data, &bytes);
        if (result == MPG123_NEW_FORMAT) {
            // A stream may change its channels or frequency midway; follow it.
            long rate = 0;
            int channels = 0, encoding = 0;
            if (mpg123_getformat(decoder->handle.get(), &rate, &channels, &encoding) != MPG123_OK) {
                return damaged(decoder);
            }
            decoder->channels = channels;
            decoder->stream.dec_frequency = static_cast<uint32_t>(rate);
            decoder->stream.dec_channels = static_cast<uint32_t>(channels);
            if (bytes == 0) continue;
        } else if (result == MPG123_DONE) {
            return MPEGA_ERR_EOF;
        } else if (result != MPG123_OK) {
            return damaged(decoder);
        }
        decoder->failuresInARow = 0;
        const int channels = decoder->channels;
        const size_t samples = bytes / (sizeof(int16_t) * channels);
        if (samples > MPEGA_MAX_SAMPLES) return damaged(decoder);
        const auto* interleaved = reinterpret_cast<const int16_t*>(data);
        for (size_t k = 0; k < samples; ++k) {
            pcm[0][k] = interleaved[k * channels];
            pcm[1][k] = interleaved[k * channels + channels - 1];
        }
        return static_cast<int32_t>(samples);
    }
}

MpegaIFace mpegaInterface = {{nullptr, 1}, MPEGA_open, MPEGA_close, MPEGA_decode_frame};

}  // namespace

Interface* MpegaMainInterface() { return &mpegaInterface.base; }

}  // namespace host
