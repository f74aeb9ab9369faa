/*
 * Decodes the music frame by frame through mpega.library and hands it out as interleaved 16-bit
 * stereo in the amounts asked for. Frames and requests differ in length, so what one request
 * leaves over waits in pending_ for the next. Open must have succeeded before Take, which uses the
 * decoder and stream unchecked.
 */
#include "tools/record/music.h"

#include <algorithm>

#include "audio/audio.h"
#include "platform/exec.h"
#include "platform/mpega.h"

// The reverse of the order of opening, since the stream is closed through the interface and the
// interface belongs to the library. Each is tested because Open may have stopped partway.
Music::~Music() {
    if (stream_) decoder_->MPEGA_close(stream_);
    if (decoder_) IExec->DropInterface(&decoder_->base);
    if (library_) IExec->CloseLibrary(library_);
}

bool Music::Open(std::string* reason) {
    library_ = IExec->OpenLibrary("mpega.library", 0);
    if (library_) decoder_ = reinterpret_cast<MpegaIFace*>(IExec->GetInterface(library_, "main", 1, nullptr));
    if (!decoder_) {
        *reason = "no mpega.library";
        return false;
    }
    MPEGA_CTRL control = kMusicDecoding;
    stream_ = decoder_->MPEGA_open(kMusicFile, &control);
    if (!stream_ || stream_->dec_frequency == 0) {
        *reason = std::string("cannot decode ") + kMusicFile;
        return false;
    }
    return true;
}

int Music::rate() const { return stream_ ? int(stream_->dec_frequency) : 0; }

size_t Music::Take(size_t count, std::vector<int16_t>& out) {
    size_t taken = 0;
    while (taken < count) {
        if (pendingAt_ == pending_.size()) {
            if (ended_) break;
            int16_t left[MPEGA_MAX_SAMPLES], right[MPEGA_MAX_SAMPLES];
            int16_t* pcm[2] = {left, right};
            int32_t samples = decoder_->MPEGA_decode_frame(stream_, pcm);
            // Only the end of the file stops the music; another negative result adds no samples,
            // and the loop goes on to the next frame.
            ended_ = samples == MPEGA_ERR_EOF;
            pending_.clear();
            pendingAt_ = 0;
            for (int32_t k = 0; k < samples && k < MPEGA_MAX_SAMPLES; ++k) {
                pending_.push_back(left[k]);
                pending_.push_back(right[k]);
            }
            continue;
        }
        // With 2304 values pending and pendingAt_ at 2000, 152 pairs are left: a request for 735
        // takes those, then decodes on for the other 583.
        size_t pairs = std::min((pending_.size() - pendingAt_) / 2, count - taken);
        out.insert(out.end(), pending_.begin() + long(pendingAt_), pending_.begin() + long(pendingAt_ + 2 * pairs));
        pendingAt_ += 2 * pairs;
        taken += pairs;
    }
    return taken;
}
