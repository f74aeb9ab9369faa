/*
 * Turns DXT1 blocks and 5-6-5 texels into 0xAARRGGBB words, and shrinks such words by one level.
 * Both decoders widen colours through Expand565 and assemble them with Pack; DXT1 first builds a
 * palette of four for each block. Nothing is kept between calls, and the caller provides output
 * buffers large enough for the level.
 */
#include "host/w3d/texel_formats.h"

#include <cstring>

namespace host::w3d {

namespace {

struct Rgb {
    uint32_t r, g, b;
};

// 5- and 6-bit channels widened by bit replication, as hardware does.
Rgb Expand565(uint32_t c) {
    // Copying the top bits into the low ones makes full scale reach 255: red 31 gives 248 | 7 =
    // 255, and green 32 gives 128 | 2 = 130.
    uint32_t r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
    return {(r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2)};
}

uint32_t Pack(Rgb c, uint32_t alpha) { return alpha << 24 | c.r << 16 | c.g << 8 | c.b; }

Rgb Mix(Rgb a, uint32_t wa, Rgb b, uint32_t wb) {
    uint32_t sum = wa + wb;
    return {(a.r * wa + b.r * wb) / sum, (a.g * wa + b.g * wb) / sum, (a.b * wa + b.b * wb) / sum};
}

void DecodeBlockPalette(const uint8_t* block, uint32_t palette[4]) {
    uint32_t c0 = block[0] | block[1] << 8, c1 = block[2] | block[3] << 8;
    Rgb p0 = Expand565(c0), p1 = Expand565(c1);
    palette[0] = Pack(p0, 255);
    palette[1] = Pack(p1, 255);
    // The raw 16-bit values are compared, not the widened colours. Equal values take the second
    // branch, where entry 3 is transparent.
    if (c0 > c1) {
        palette[2] = Pack(Mix(p0, 2, p1, 1), 255);
        palette[3] = Pack(Mix(p0, 1, p1, 2), 255);
    } else {
        palette[2] = Pack(Mix(p0, 1, p1, 1), 255);
        palette[3] = 0;
    }
}

}  // namespace

size_t Dxt1LevelBytes(uint32_t width, uint32_t height) { return size_t((width + 3) / 4) * ((height + 3) / 4) * 8; }

void DecodeDxt1(const uint8_t* blocks, uint32_t width, uint32_t height, uint32_t* texels) {
    for (uint32_t by = 0; by < height; by += 4) {
        for (uint32_t bx = 0; bx < width; bx += 4, blocks += 8) {
            uint32_t palette[4];
            DecodeBlockPalette(blocks, palette);
            // Two bits a texel, the first texel lowest. The cast keeps a last byte of 128 or more
            // from being shifted into the sign bit of an int.
            uint32_t indices = blocks[4] | blocks[5] << 8 | blocks[6] << 16 | uint32_t(blocks[7]) << 24;
            for (uint32_t k = 0; k < 16; ++k) {
                uint32_t x = bx + k % 4, y = by + k / 4;
                // Blocks at the edge may overhang: at width 6 the second block covers columns 4 to
                // 7, and 6 and 7 are dropped.
                if (x < width && y < height) texels[size_t(y) * width + x] = palette[(indices >> (2 * k)) & 3];
            }
        }
    }
}

void DecodeR5G6B5(const uint16_t* source, uint32_t width, uint32_t height, uint32_t* texels) {
    size_t count = size_t(width) * height;
    for (size_t i = 0; i < count; ++i) {
        uint16_t value;
        std::memcpy(&value, source + i, sizeof value);  // the caller's buffer need not be aligned
        texels[i] = Pack(Expand565(value), 255);
    }
}

void HalveLevel(const uint32_t* source, uint32_t width, uint32_t height, uint32_t* destination) {
    uint32_t halfWidth = width > 1 ? width / 2 : 1, halfHeight = height > 1 ? height / 2 : 1;
    // A side of 1 gets step 0, so its texels are counted twice and the mean stays right.
    uint32_t stepX = width > 1 ? 1 : 0, stepY = height > 1 ? width : 0;
    for (uint32_t y = 0; y < halfHeight; ++y) {
        for (uint32_t x = 0; x < halfWidth; ++x) {
            const uint32_t* p = source + size_t(y * (stepY ? 2 : 1)) * width + x * (stepX ? 2 : 1);
            uint32_t texels[4] = {p[0], p[stepX], p[stepY], p[stepX + stepY]};
            uint32_t result = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                // Starting at 2 rounds to nearest: channels 1, 1, 0, 0 give 4 / 4 = 1, not 0.
                uint32_t sum = 2;
                for (uint32_t t : texels) sum += (t >> shift) & 255;
                result |= (sum / 4) << shift;
            }
            destination[size_t(y) * halfWidth + x] = result;
        }
    }
}

}  // namespace host::w3d
