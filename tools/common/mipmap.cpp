/*
 * Builds a picture's mip levels, each from the one before, starting with a copy of the picture
 * itself. mipChain runs the loop and picks four source texels for each new one; the two public
 * functions differ only in how they merge them, by channel for colours and as vectors for normals.
 */
#include "tools/common/mipmap.h"

#include <algorithm>
#include <cmath>

#include "tools/common/vec3.h"

namespace {

template <typename Reduce>
std::vector<Image> mipChain(const Image& level0, Reduce reduce) {
    std::vector<Image> levels{level0};
    while (levels.back().width > 1 || levels.back().height > 1) {
        const Image& src = levels.back();
        // Halving rounds down, so 5 x 1 becomes 2 x 1 and then 1 x 1; a side already at 1 stays
        // there while the other shrinks.
        Image dst(std::max(1, src.width / 2), std::max(1, src.height / 2));
        for (int y = 0; y < dst.height; ++y)
            for (int x = 0; x < dst.width; ++x) {
                // The clamp matters once a side is 1: the second column would be 1, so column 0 is
                // counted twice instead.
                const int x0 = std::min(2 * x, src.width - 1), x1 = std::min(2 * x + 1, src.width - 1);
                const int y0 = std::min(2 * y, src.height - 1), y1 = std::min(2 * y + 1, src.height - 1);
                reduce(src.at(x0, y0), src.at(x1, y0), src.at(x0, y1), src.at(x1, y1), dst.at(x, y));
            }
        // May move the vector's storage, after which src no longer refers to a level.
        levels.push_back(std::move(dst));
    }
    return levels;
}

}  // namespace

std::vector<Image> colourMipChain(const Image& level0) {
    return mipChain(level0, [](const std::uint8_t* a, const std::uint8_t* b, const std::uint8_t* c,
                               const std::uint8_t* d, std::uint8_t* out) {
        // The sum is an int, so it cannot wrap, and the 2 rounds to nearest: 1, 1, 0, 0 gives 4 /
        // 4 = 1.
        for (int k = 0; k < 4; ++k) out[k] = static_cast<std::uint8_t>((a[k] + b[k] + c[k] + d[k] + 2) / 4);
    });
}

std::vector<Image> normalMipChain(const Image& level0) {
    return mipChain(level0, [](const std::uint8_t* a, const std::uint8_t* b, const std::uint8_t* c,
                               const std::uint8_t* d, std::uint8_t* out) {
        auto decode = [](const std::uint8_t* t) { return Vec3{t[0] / 127.5 - 1, t[1] / 127.5 - 1, t[2] / 127.5 - 1}; };
        Vec3 n = normalize(decode(a) + decode(b) + decode(c) + decode(d));
        // Vectors that cancel out leave no direction to keep, so the texel points straight out.
        if (length(n) == 0) n = {0, 0, 1};
        out[0] = static_cast<std::uint8_t>(std::lround(clamp01(n.x * 0.5 + 0.5) * 255));
        out[1] = static_cast<std::uint8_t>(std::lround(clamp01(n.y * 0.5 + 0.5) * 255));
        out[2] = static_cast<std::uint8_t>(std::lround(clamp01(n.z * 0.5 + 0.5) * 255));
        out[3] = 255;
    });
}
