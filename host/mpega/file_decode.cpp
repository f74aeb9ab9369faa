/*
 * Decodes an MP3 file in one call: sets the allowed output formats on a fresh handle, opens the
 * file, then reads blocks until libmpg123 reports anything but success or a new format.
 */
#include "host/mpega/file_decode.h"

#include <mpg123.h>

#include <type_traits>

namespace host::mpega {

template <typename Sample>
std::vector<Sample> DecodeWithLibmpg123(const std::string& path, std::initializer_list<long> rates, long* rate) {
    static_assert(std::is_same_v<Sample, int16_t> || std::is_same_v<Sample, float>);
    constexpr int kEncoding = std::is_same_v<Sample, float> ? MPG123_ENC_FLOAT_32 : MPG123_ENC_SIGNED_16;
    std::vector<Sample> samples;
    int error = 0;
    mpg123_handle* handle = mpg123_new(nullptr, &error);
    if (!handle) return samples;
    // Without this the formats libmpg123 allows by default would stay allowed beside those of the
    // loop.
    mpg123_format_none(handle);
    for (long r : rates) mpg123_format(handle, r, MPG123_STEREO, kEncoding);
    if (mpg123_open(handle, path.c_str()) == MPG123_OK) {
        long decodedRate = 0;
        int channels = 0, encoding = 0;
        mpg123_getformat(handle, &decodedRate, &channels, &encoding);
        // Left untouched when the open fails; a later format change does not update it.
        if (rate) *rate = decodedRate;
        alignas(Sample) unsigned char block[32768];
        size_t done = 0;
        int result = MPG123_OK;
        while (result == MPG123_OK || result == MPG123_NEW_FORMAT) {
            result = mpg123_read(handle, block, sizeof(block), &done);
            const auto* values = reinterpret_cast<const Sample*>(block);
            // Appended before the result is tested, so samples delivered along with the final
            // status are kept.
            samples.insert(samples.end(), values, values + done / sizeof(Sample));
        }
    }
    mpg123_delete(handle);
    return samples;
}

// The template body is only in this source file, so callers link against these two instantiations.
template std::vector<int16_t> DecodeWithLibmpg123<int16_t>(const std::string&, std::initializer_list<long>, long*);
template std::vector<float> DecodeWithLibmpg123<float>(const std::string&, std::initializer_list<long>, long*);

}  // namespace host::mpega
