/*
 * Runs the whole buffer through LAME in chunks, flushes what the encoder still holds, then
 * overwrites the opening frame with the finished info frame. The order is fixed: settings,
 * parameter initialisation, encoding, flush, info frame. Each failure path sets error and returns
 * an empty string, and the encoder handle is released on every exit.
 */
#include "tools/data/mp3_writer.h"

#include <lame/lame.h>
#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Lets unique_ptr close the encoder on early returns as well.
struct LameDeleter {
    void operator()(lame_global_flags* flags) const { lame_close(flags); }
};

}  // namespace

std::string encodeMp3(const StereoBuffer& music, int kbps, std::string& error) {
    std::unique_ptr<lame_global_flags, LameDeleter> lame(lame_init());
    if (!lame) {
        error = "cannot start the MP3 encoder";
        return {};
    }
    lame_set_num_channels(lame.get(), 2);
    lame_set_in_samplerate(lame.get(), music.sampleRate);
    // Equal input and output rates avoid resampling.
    lame_set_out_samplerate(lame.get(), music.sampleRate);
    lame_set_mode(lame.get(), JOINT_STEREO);
    lame_set_VBR(lame.get(), vbr_off);
    lame_set_brate(lame.get(), kbps);
    lame_set_quality(lame.get(), 2);
    // Without automatic ID3 tags, nothing precedes the info frame, which the replacement at offset
    // zero relies on.
    lame_set_write_id3tag_automatic(lame.get(), 0);
    if (lame_init_params(lame.get()) < 0) {
        error = "the MP3 encoder refuses its settings";
        return {};
    }

    std::string out;
    constexpr int kChunk = 8192;
    // LAME's worst case is 1.25 bytes per sample plus 7200, here 10240 + 7200 = 17440 bytes.
    std::vector<unsigned char> buffer(kChunk * 5 / 4 + 7200);
    for (std::size_t first = 0; first < music.frames(); first += kChunk) {
        const int count = static_cast<int>(std::min<std::size_t>(kChunk, music.frames() - first));
        // Float samples are expected in [-1, 1]. A result of zero is normal, as the encoder may
        // hold samples back until it has a full frame.
        const int n = lame_encode_buffer_ieee_float(lame.get(), &music.left[first], &music.right[first], count,
                                                    buffer.data(), static_cast<int>(buffer.size()));
        if (n < 0) {
            error = "the MP3 encoder failed (code " + std::to_string(n) + ")";
            return {};
        }
        out.append(reinterpret_cast<const char*>(buffer.data()), static_cast<std::size_t>(n));
    }
    // Pads and emits the final frames; without it the end of the music would be lost.
    const int n = lame_encode_flush(lame.get(), buffer.data(), static_cast<int>(buffer.size()));
    if (n < 0) {
        error = "the MP3 encoder failed to flush";
        return {};
    }
    out.append(reinterpret_cast<const char*>(buffer.data()), static_cast<std::size_t>(n));

    // The encoder left room for its info frame (length and encoder delay) at the start.
    const std::size_t tagSize = lame_get_lametag_frame(lame.get(), buffer.data(), buffer.size());
    // The replacement has the same size, so the audio frames after it do not move.
    if (tagSize > 0 && tagSize <= out.size())
        out.replace(0, tagSize, reinterpret_cast<const char*>(buffer.data()), tagSize);
    return out;
}
