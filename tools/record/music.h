// The demo's music, decoded through the same decoder library and settings as the audio process
// uses, for the recorder to lay under the pictures.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct Library;
struct MpegaIFace;
struct MPEGA_STREAM;

class Music {
public:
    Music() = default;
    ~Music();
    Music(const Music&) = delete;
    Music& operator=(const Music&) = delete;

    // False with the reason when the library or the file cannot be opened.
    bool Open(std::string* reason);
    int rate() const;
    // Appends up to `count` stereo pairs, interleaved, that follow what was taken before: fewer
    // once the music has ended. Damaged frames are left out, as the audio process leaves them.
    size_t Take(size_t count, std::vector<int16_t>& out);

private:
    Library* library_ = nullptr;
    MpegaIFace* decoder_ = nullptr;
    MPEGA_STREAM* stream_ = nullptr;
    std::vector<int16_t> pending_;  // decoded, not yet taken
    size_t pendingAt_ = 0;
    bool ended_ = false;
};
