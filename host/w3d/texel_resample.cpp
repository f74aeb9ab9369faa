/*
 * Stretches a level in two passes of arithmetic per texel. Taps works out once for each column and
 * row which two old texels to blend and how much; ResampleLevel then blends across in both rows
 * and down between them.
 */
#include "host/w3d/texel_resample.h"

#include <cmath>

namespace host::w3d {

namespace {

// Where each new texel falls among the old ones: the two it lies between, and the weight of
// the second in 256ths.
struct Tap {
    uint32_t first, second, weight;
};

std::vector<Tap> Taps(uint32_t size, uint32_t newSize) {
    std::vector<Tap> result(newSize);
    const double scale = double(size) / double(newSize);
    for (uint32_t i = 0; i < newSize; ++i) {
        // From 2 texels to 4, the first centre falls at -0.25: below is -1, which wraps to texel
        // 1, and the second is texel 0 with weight 0.75 * 256 = 192.
        const double at = (i + 0.5) * scale - 0.5;
        const double below = std::floor(at);
        const int64_t index = int64_t(below);
        // The remainder of a negative index is negative in C++, hence the added size and second
        // remainder.
        const uint32_t first = uint32_t(((index % int64_t(size)) + int64_t(size)) % int64_t(size));
        result[i] = {first, (first + 1) % size, uint32_t(std::lround((at - below) * 256.0))};
    }
    return result;
}

uint32_t Mix(uint32_t a, uint32_t b, uint32_t weight) {
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t ca = a >> shift & 255, cb = b >> shift & 255;
        // Adding 128 rounds to nearest; weight 0 gives exactly a, and 256 exactly b.
        result |= ((ca * (256 - weight) + cb * weight + 128) >> 8) << shift;
    }
    return result;
}

}  // namespace

std::vector<uint32_t> ResampleLevel(const std::vector<uint32_t>& source, uint32_t width, uint32_t height,
                                    uint32_t newWidth, uint32_t newHeight) {
    const std::vector<Tap> columns = Taps(width, newWidth), rows = Taps(height, newHeight);
    std::vector<uint32_t> result(size_t(newWidth) * newHeight);
    for (uint32_t y = 0; y < newHeight; ++y) {
        const uint32_t* top = &source[size_t(rows[y].first) * width];
        const uint32_t* bottom = &source[size_t(rows[y].second) * width];
        for (uint32_t x = 0; x < newWidth; ++x) {
            const Tap& c = columns[x];
            result[size_t(y) * newWidth + x] = Mix(Mix(top[c.first], top[c.second], c.weight),
                                                   Mix(bottom[c.first], bottom[c.second], c.weight), rows[y].weight);
        }
    }
    return result;
}

}  // namespace host::w3d
