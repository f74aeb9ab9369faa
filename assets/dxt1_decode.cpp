/*
 * Expands each 8-byte block into a 4x4 tile of texels: two stored colours and two blends of them
 * form a palette, from which sixteen 2-bit indices choose, lowest bits first.
 */
#include "assets/dxt1_decode.h"

#include "assets/little_endian.h"

namespace {

uint16_t rgb565(uint32_t r, uint32_t g, uint32_t b) { return uint16_t(r << 11 | g << 5 | b); }

// Each term is divided on its own before the sum; decoded images depend on these truncations.
uint16_t twoThirdsOneThird(uint16_t a, uint16_t b) {
    const uint32_t ra = a >> 11, ga = (a >> 5) & 63, ba = a & 31;
    const uint32_t rb = b >> 11, gb = (b >> 5) & 63, bb = b & 31;
    // Equal inputs can lose a step: red 31 with red 31 gives 62/3 + 31/3 = 20 + 10 = 30.
    return rgb565(2 * ra / 3 + rb / 3, 2 * ga / 3 + gb / 3, 2 * ba / 3 + bb / 3);
}

}  // namespace

void DecodeDXT1(const uint8_t* blocks, uint16_t* image, uint32_t width, uint32_t height) {
    for (uint32_t y = 0; y < height; y += 4) {
        for (uint32_t x = 0; x < width; x += 4, blocks += 8) {
            const uint16_t c0 = ReadLE16(blocks);
            const uint16_t c1 = ReadLE16(blocks + 2);
            const uint32_t indices = ReadLE32(blocks + 4);
            const uint16_t palette[4] = {c0, c1, twoThirdsOneThird(c0, c1), twoThirdsOneThird(c1, c0)};
            for (uint32_t k = 0; k < 16; k++) {
                const uint32_t row = y + k / 4, column = x + k % 4;
                // Blocks on the right and bottom edges may overhang the image; a 2x2 level still
                // uses a whole block, and twelve of its texels are dropped here.
                if (row < height && column < width) image[row * width + column] = palette[(indices >> (2 * k)) & 3];
            }
        }
    }
}
