/*
 * Turns 0xAARRGGBB texels into DXT1 blocks of 8 bytes. Each level is cut into 4x4 blocks, whose
 * two RGB565 endpoints come from the colour bounds and whose texels then pick the nearest palette
 * entry. The chain halves the unencoded texels between levels, so encoding errors don't build up
 * from one level to the next. Alpha is ignored throughout.
 */
#include "tests/bench/dxt1_encoder.h"

#include <algorithm>

#include "host/w3d/texel_formats.h"

namespace {

// Truncates rather than rounds: 0xFF8040 gives 31, 32, 8, packed as 0xFC08.
uint32_t To565(uint32_t c) { return ((c >> 19) & 31) << 11 | ((c >> 10) & 63) << 5 | ((c >> 3) & 31); }

// Repeats the top bits in the low ones so that 31 and 63 widen to 255; 0xFC08 comes back as
// 0xFF8242.
uint32_t From565(uint32_t c) {
    uint32_t r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
    return (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2);
}

int Distance(uint32_t a, uint32_t b) {
    int d = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        int e = int(a >> shift & 255) - int(b >> shift & 255);
        d += e * e;
    }
    return d;
}

uint32_t Mix(uint32_t a, uint32_t b, uint32_t wa, uint32_t wb) {
    uint32_t r = 0;
    for (int shift = 0; shift < 24; shift += 8) r |= (((a >> shift & 255) * wa + (b >> shift & 255) * wb) / 3) << shift;
    return r;
}

void EncodeBlock(const uint32_t block[16], uint8_t* out) {
    // The bounds are taken per channel, so an endpoint may be a colour no texel has: a red and
    // blue block gets 0xFF00FF and 0.
    uint32_t low = 0xffffff, high = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        uint32_t lo = 255, hi = 0;
        for (int k = 0; k < 16; ++k) {
            lo = std::min(lo, block[k] >> shift & 255);
            hi = std::max(hi, block[k] >> shift & 255);
        }
        low = (low & ~(255u << shift)) | lo << shift;
        high = (high & ~(255u << shift)) | hi << shift;
    }
    uint32_t c0 = To565(high), c1 = To565(low);
    if (c0 < c1) std::swap(c0, c1);
    uint32_t indices = 0;
    if (c0 != c1) {  // four-colour mode needs c0 > c1; a flat block keeps index 0 everywhere
        uint32_t palette[4] = {From565(c0), From565(c1), 0, 0};
        palette[2] = Mix(palette[0], palette[1], 2, 1);
        palette[3] = Mix(palette[0], palette[1], 1, 2);
        for (int k = 0; k < 16; ++k) {
            int best = 0;
            for (int p = 1; p < 4; ++p)
                if (Distance(block[k], palette[p]) < Distance(block[k], palette[best])) best = p;
            // Texel k owns bits 2k and 2k + 1; the strict comparison above leaves ties with the
            // lowest index.
            indices |= uint32_t(best) << (2 * k);
        }
    }
    // Written byte by byte, low byte first, so the block is the same on a big-endian host.
    uint8_t bytes[8] = {uint8_t(c0), uint8_t(c0 >> 8), uint8_t(c1), uint8_t(c1 >> 8),
                        uint8_t(indices), uint8_t(indices >> 8), uint8_t(indices >> 16), uint8_t(indices >> 24)};
    std::copy(bytes, bytes + 8, out);
}

}  // namespace

std::vector<uint8_t> EncodeDxt1(const uint32_t* texels, uint32_t width, uint32_t height) {
    std::vector<uint8_t> blocks(host::w3d::Dxt1LevelBytes(width, height));
    uint8_t* out = blocks.data();
    for (uint32_t by = 0; by < height; by += 4) {
        for (uint32_t bx = 0; bx < width; bx += 4, out += 8) {
            uint32_t block[16];
            // Clamping repeats the last row and column in levels smaller than a block: at 2x2, k =
            // 15 reads texel (1, 1).
            for (uint32_t k = 0; k < 16; ++k)
                block[k] = texels[size_t(std::min(by + k / 4, height - 1)) * width + std::min(bx + k % 4, width - 1)];
            EncodeBlock(block, out);
        }
    }
    return blocks;
}

std::vector<std::vector<uint8_t>> EncodeDxt1Chain(std::vector<uint32_t> texels, uint32_t width, uint32_t height) {
    std::vector<std::vector<uint8_t>> levels;
    for (;;) {
        levels.push_back(EncodeDxt1(texels.data(), width, height));
        if (width == 1 && height == 1) return levels;
        // A side that reaches 1 stays there while the other shrinks: 8x2, 4x1, 2x1, 1x1.
        uint32_t w = std::max(1u, width / 2), h = std::max(1u, height / 2);
        std::vector<uint32_t> smaller(size_t(w) * h);
        host::w3d::HalveLevel(texels.data(), width, height, smaller.data());
        texels = std::move(smaller);
        width = w;
        height = h;
    }
}
