/*
 * Does the pixel arithmetic on whole images, returning a new image each time and keeping no state
 * between calls. Directions are stored with 0 to 255 standing for -1 to 1, a convention shared by
 * the encoder, the normal map test and the flat picture.
 */
#include "tools/import/texture_bake.h"

#include <stb_image_resize.h>

#include <algorithm>
#include <cmath>

#include "tools/common/vec3.h"

namespace {

constexpr int kPlainSide = 8;

// Picks the closer power by distance, ties going down: 1500 is 476 above 1024 and 548 below 2048,
// so it gives 1024, while 1600 gives 2048. The result is a power of two only if `largest` is one.
int nearestPowerOfTwo(int side, int largest) {
    int power = 1;
    while (power * 2 <= side) power *= 2;
    if (side - power > power * 2 - side) power *= 2;  // nearer the next one up
    return std::min(power, largest);
}

double grey(const std::uint8_t* t) { return (0.299 * t[0] + 0.587 * t[1] + 0.114 * t[2]) / 255.0; }

// Maps -1 to 0, 0 to 128 and 1 to 255.
std::uint8_t encode(double c) { return static_cast<std::uint8_t>(std::lround(clamp01(c * 0.5 + 0.5) * 255)); }

}  // namespace

Image FitToPowersOfTwo(const Image& picture, int largestSide, bool colour) {
    const int width = nearestPowerOfTwo(picture.width, largestSide);
    const int height = nearestPowerOfTwo(picture.height, largestSide);
    if (width == picture.width && height == picture.height) return picture;
    Image out(width, height);
    // The sRGB form averages colours in linear light, which keeps fine patterns from darkening,
    // and is told that the fourth channel is alpha, which is not gamma coded.
    if (colour)
        stbir_resize_uint8_srgb(picture.rgba.data(), picture.width, picture.height, 0, out.rgba.data(), width, height,
                                0, 4, 3, 0);
    else
        stbir_resize_uint8(picture.rgba.data(), picture.width, picture.height, 0, out.rgba.data(), width, height, 0, 4);
    return out;
}

// Takes each texel's slope from its neighbours on both sides and tilts the normal against it. The
// strength is the width over 128, held between 1 and 16, so 1024 texels give 8.
Image NormalsFromHeights(const Image& heights) {
    // Heights span a small fraction of the picture's width; wide pictures get their detail.
    const double strength = std::clamp(heights.width / 128.0, 1.0, 16.0);
    Image out(heights.width, heights.height);
    const int w = heights.width, h = heights.height;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Adding w - 1 instead of subtracting 1 keeps the remainder from going negative at
            // column 0, which wraps to the last one.
            const double left = grey(heights.at((x + w - 1) % w, y)), right = grey(heights.at((x + 1) % w, y));
            const double up = grey(heights.at(x, (y + h - 1) % h)), down = grey(heights.at(x, (y + 1) % h));
            // Rows run down the picture and v up it, so the slope along v is up minus down.
            const Vec3 n = normalize(Vec3{-(right - left) * 0.5 * strength, -(up - down) * 0.5 * strength, 1.0});
            std::uint8_t* t = out.at(x, y);
            t[0] = encode(n.x), t[1] = encode(n.y), t[2] = encode(n.z), t[3] = 255;
        }
    return out;
}

bool LooksLikeNormalMap(const Image& picture) {
    const std::size_t count = std::size_t(picture.width) * picture.height;
    std::size_t outward = 0, grey = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* t = &picture.rgba[4 * i];
        const Vec3 n{t[0] / 127.5 - 1, t[1] / 127.5 - 1, t[2] / 127.5 - 1};
        // The length may be off by a quarter, since rounding and compression leave stored normals
        // not quite of unit length.
        outward += n.z > 0.3 && std::abs(length(n) - 1) < 0.25;
        grey += std::abs(t[0] - t[1]) < 8 && std::abs(t[1] - t[2]) < 8;
    }
    // The grey count is needed because some greys pass as normals: a texel of 200 in all three
    // channels decodes to an outward vector about 0.98 long. An empty picture is no normal map.
    return count > 0 && outward > count * 9 / 10 && grey < count / 2;
}

Image PlainColour(const std::array<float, 3>& colour) {
    Image out(kPlainSide, kPlainSide);
    for (int y = 0; y < kPlainSide; ++y)
        for (int x = 0; x < kPlainSide; ++x)
            for (int c = 0; c < 3; ++c)
                out.at(x, y)[c] = static_cast<std::uint8_t>(std::lround(clamp01(colour[c]) * 255));
    return out;
}

Image FlatNormals() { return PlainColour({0.5f, 0.5f, 1.0f}); }
