// mpega.library over libmpg123: one MPEG frame per decode call, split into two channel buffers.
#include <mpg123.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <deque>
#include <string>
#include <vector>

#include "host/exec/paths.h"
#include "host/mpega/mpega_library.h"
#include "platform/mpega.h"

namespace host {
namespace {

// Errors in a row without the input moving after which the stream is taken as ended: a
// damaged stretch is skipped for as long as the decoder still reads through it.
constexpr int kStuckErrors = 4;
// Frames that must follow each other, each starting where the last ended, before the first of
// them plays: at the start and after every skip. Damaged or foreign data is full of false frame
// headers, but they seldom line up even twice.
constexpr size_t kFramesToTrust = 3;
// Lines said about one stream's damage and changes of format, the last of them that more follow.
constexpr int kMostLines = 8;

struct HandleDeleter {
    void operator()(mpg123_handle* handle) const {
        mpg123_close(handle);
        mpg123_delete(handle);
    }
};
using Handle = std::unique_ptr<mpg123_handle, HandleDeleter>;

struct Format {
    long rate = 0;
    int channels = 0;
    bool operator==(const Format&) const = default;
};

// A decoded frame, its format and where it lay in the file.
struct Frame {
    std::vector<int16_t> samples;  // interleaved
    Format format;
    off_t start = 0, end = 0;
};

// The engine's stream handle points at the public record, the first member.
struct Decoder {
    MPEGA_STREAM stream{};
    Handle handle;
    std::string name;
    Format playing;           // of the frames handed out, as the stream record gives it
    Format decoding;          // of the frames the decoder gives now
    bool passEnded = false;   // before the first frame of another format
    off_t expected = -1;      // where the next frame starts if it follows the last one played
    std::deque<Frame> held;   // frames in a row since the start or the last skip, not yet trusted
    std::deque<Frame> ready;  // trusted, to hand out one per call
    off_t lastErrorAt = -1;
    int stuck = 0;
    int lines = 0;  // said about the stream so far
};

// Output as 16-bit signed only, at the given rate or at every standard one.
bool AllowOutput(mpg123_handle* handle, long rate, int channels) {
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

bool OpenAt(mpg123_handle* handle, const std::string& path, Format& format) {
    mpg123_close(handle);
    int encoding = 0;
    return mpg123_open(handle, path.c_str()) == MPG123_OK &&
           mpg123_getformat(handle, &format.rate, &format.channels, &encoding) == MPG123_OK;
}

uint32_t NormOf(int version) {
    switch (version) {
        case MPG123_1_0: return 1;
        case MPG123_2_0: return 2;
        default: return 3;
    }
}

// The division of the output frequency that the control record asks for, raised until the
// output fits under its highest frequency (the decoder divides by 1, 2 or 4 only).
long DivisionFor(const MPEGA_OUTPUT& output, long rate) {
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
    mpg123_param(handle.get(), MPG123_RESYNC_LIMIT, -1, 0);  // skip damage of any length
    // Only a plain file: a FIFO named as the music would block the decoder's open for good.
    if (std::FILE* file = OpenCaseless(fileName, "rb")) {
        std::fclose(file);
    } else {
        std::fprintf(stderr, "mpega.library: cannot open %s\n", fileName);
        return nullptr;
    }
    Format format;
    mpg123_frameinfo info{};
    if (!AllowOutput(handle.get(), 0, 0) || !OpenAt(handle.get(), path, format) ||
        mpg123_info(handle.get(), &info) != MPG123_OK) {
        std::fprintf(stderr, "mpega.library: %s: no MPEG audio in it\n", fileName);
        return nullptr;
    }
    const int streamChannels = info.mode == MPG123_M_MONO ? 1 : 2;
    const MPEGA_LAYER& layer = info.layer == 3 ? control->layer_3 : control->layer_1_2;
    const bool mono = streamChannels == 1 || layer.force_mono != 0;
    const long division = DivisionFor(mono ? layer.mono : layer.stereo, info.rate);
    if (division != 1 || mono != (format.channels == 1)) {
        if (!AllowOutput(handle.get(), info.rate / division, mono ? MPG123_MONO : MPG123_STEREO) ||
            !OpenAt(handle.get(), path, format)) {
            std::fprintf(stderr, "mpega.library: %s: cannot decode at %ld Hz\n", fileName, info.rate / division);
            return nullptr;
        }
    }
    off_t length = mpg123_length(handle.get());
    auto decoder = std::make_unique<Decoder>();
    decoder->stream.norm = NormOf(info.version);
    decoder->stream.layer = static_cast<uint32_t>(info.layer);
    decoder->stream.bitrate = static_cast<uint32_t>(info.bitrate);
    decoder->stream.frequency = static_cast<uint32_t>(info.rate);
    decoder->stream.channels = static_cast<uint32_t>(streamChannels);
    decoder->stream.dec_frequency = static_cast<uint32_t>(format.rate);
    decoder->stream.dec_channels = static_cast<uint32_t>(format.channels);
    decoder->stream.ms_duration = length > 0 ? static_cast<uint32_t>(length * 1000 / format.rate) : 0;
    decoder->handle = std::move(handle);
    decoder->name = fileName;
    decoder->playing = decoder->decoding = format;
    return &decoder.release()->stream;
}

void MPEGA_close(MPEGA_STREAM* stream) { delete reinterpret_cast<Decoder*>(stream); }

const char* ChannelsName(int channels) { return channels == 1 ? "mono" : "stereo"; }

// A decoding error: damage, skipped for as long as the input moves.
int32_t Damaged(Decoder* decoder) {
    off_t at = mpg123_tell_stream(decoder->handle.get());
    decoder->stuck = at == decoder->lastErrorAt ? decoder->stuck + 1 : 1;
    decoder->lastErrorAt = at;
    return decoder->stuck >= kStuckErrors ? MPEGA_ERR_EOF : MPEGA_ERR_BADFRAME;
}

void FollowFormat(Decoder* decoder) {
    int encoding = 0;
    mpg123_getformat(decoder->handle.get(), &decoder->decoding.rate, &decoder->decoding.channels, &encoding);
}

// Whether a line about the stream may still be said: a file made of many fragments would
// otherwise fill the terminal.
bool Say(Decoder* decoder) {
    if (++decoder->lines < kMostLines) return true;
    if (decoder->lines == kMostLines)
        std::fprintf(stderr, "mpega.library: %s: more damage or changes, not said\n", decoder->name.c_str());
    return false;
}

// A frame of another format than the last ends the pass first (a negative count), so that the
// next pass, and the rate its write asks for, is of the new format alone.
int32_t HandOut(Decoder* decoder, const Frame& frame, int16_t* pcm[2]) {
    if (!(frame.format == decoder->playing)) {
        if (!decoder->passEnded) {
            decoder->passEnded = true;
            return MPEGA_ERR_BADFRAME;
        }
        decoder->passEnded = false;
        if (Say(decoder))
            std::fprintf(stderr, "mpega.library: %s: from byte %lld on, %ld Hz %s (was %ld Hz %s)\n",
                         decoder->name.c_str(), static_cast<long long>(frame.start), frame.format.rate,
                         ChannelsName(frame.format.channels), decoder->playing.rate,
                         ChannelsName(decoder->playing.channels));
        decoder->playing = frame.format;
        decoder->stream.frequency = decoder->stream.dec_frequency = static_cast<uint32_t>(frame.format.rate);
        decoder->stream.channels = decoder->stream.dec_channels = static_cast<uint32_t>(frame.format.channels);
    }
    const int channels = frame.format.channels;
    const size_t samples = frame.samples.size() / channels;
    for (size_t k = 0; k < samples; ++k) {
        pcm[0][k] = frame.samples[k * channels];
        pcm[1][k] = frame.samples[k * channels + channels - 1];
    }
    return static_cast<int32_t>(samples);
}

int32_t HandOutReady(Decoder* decoder, int16_t* pcm[2]) {
    int32_t count = HandOut(decoder, decoder->ready.front(), pcm);
    if (count >= 0) decoder->ready.pop_front();
    return count;
}

// Frames that line up after a skip: what lay between was not MPEG audio (a hole, damage).
void TrustHeld(Decoder* decoder) {
    const off_t from = decoder->expected, to = decoder->held.front().start;
    if (from >= 0 && to > from && Say(decoder)) {
        std::fprintf(stderr, "mpega.library: %s: bytes %lld to %lld are damaged or not MPEG audio, skipped\n",
                     decoder->name.c_str(), static_cast<long long>(from), static_cast<long long>(to));
    }
    decoder->expected = decoder->held.back().end;
    decoder->ready = std::move(decoder->held);
    decoder->held.clear();
}

int32_t MPEGA_decode_frame(MPEGA_STREAM* stream, int16_t* pcm[2]) {
    if (!stream || !pcm || !pcm[0] || !pcm[1]) return MPEGA_ERR_BADFRAME;
    auto* decoder = reinterpret_cast<Decoder*>(stream);
    if (!decoder->ready.empty()) return HandOutReady(decoder, pcm);
    for (;;) {
        off_t frameNumber = 0;
        unsigned char* data = nullptr;
        size_t bytes = 0;
        int result = mpg123_decode_frame(decoder->handle.get(), &frameNumber, &data, &bytes);
        if (result == MPG123_NEW_FORMAT) {
            FollowFormat(decoder);
            if (bytes == 0) continue;
        } else if (result == MPG123_DONE) {
            // Frames in a row up to the very end of the file are the stream's last.
            if (!decoder->held.empty() && decoder->held.back().end == mpg123_tell_stream(decoder->handle.get())) {
                TrustHeld(decoder);
                return HandOutReady(decoder, pcm);
            }
            return MPEGA_ERR_EOF;
        } else if (result != MPG123_OK) {
            return Damaged(decoder);
        }
        decoder->stuck = 0;
        mpg123_frameinfo info{};
        mpg123_info(decoder->handle.get(), &info);
        const off_t start = mpg123_framepos(decoder->handle.get());
        const auto* interleaved = reinterpret_cast<const int16_t*>(data);
        Frame frame{
            {interleaved, interleaved + bytes / sizeof(int16_t)}, decoder->decoding, start, start + info.framesize};
        if (frame.samples.size() > static_cast<size_t>(MPEGA_MAX_SAMPLES * frame.format.channels)) {
            return MPEGA_ERR_BADFRAME;
        }
        // Only frames that line up change the format: a lone header of another is damage.
        if (decoder->held.empty() && start == decoder->expected && frame.format == decoder->playing) {
            decoder->expected = frame.end;
            return HandOut(decoder, frame, pcm);
        }
        const bool skipped = !decoder->held.empty() && start != decoder->held.back().end;
        if (skipped) decoder->held.clear();
        decoder->held.push_back(std::move(frame));
        if (decoder->held.size() == kFramesToTrust) {
            TrustHeld(decoder);
            return HandOutReady(decoder, pcm);
        }
        if (skipped) return MPEGA_ERR_BADFRAME;
    }
}

MpegaIFace mpegaInterface = {{nullptr, 1}, MPEGA_open, MPEGA_close, MPEGA_decode_frame};

Interface* MainInterface() { return &mpegaInterface.base; }

}  // namespace

extern const LibraryEntry kMpegaLibrary = {"mpega.library", 2, MainInterface};

}  // namespace host
