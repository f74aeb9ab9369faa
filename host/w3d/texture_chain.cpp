#include "host/w3d/texture_chain.h"

#include "host/w3d/texel_formats.h"
#include "host/w3d/texel_resample.h"
#include "platform/warp3d.h"

namespace host::w3d {

uint32_t PowerOfTwoAtLeast(uint32_t size) {
    uint32_t power = 1;
    while (power < size) power *= 2;
    return power;
}

uint32_t HalfSize(uint32_t size) { return size > 1 ? size / 2 : 1; }

uint32_t ChainLength(uint32_t width, uint32_t height) {
    uint32_t levels = 1;
    for (uint32_t size = width > height ? width : height; size > 1; size /= 2) ++levels;
    return levels;
}

std::vector<uint32_t> KeptLevelTexels(uint32_t format, const void* image, uint32_t imageWidth, uint32_t imageHeight,
                                      size_t n, uint32_t keptWidth, uint32_t keptHeight) {
    uint32_t width = imageWidth, height = imageHeight;
    for (size_t k = 0; k < n; ++k) width = HalfSize(width), height = HalfSize(height);
    std::vector<uint32_t> texels(size_t(width) * height);
    if (format == W3D_DXT1)
        DecodeDxt1(static_cast<const uint8_t*>(image), width, height, texels.data());
    else
        DecodeR5G6B5(static_cast<const uint16_t*>(image), width, height, texels.data());
    if (width != keptWidth || height != keptHeight)
        texels = ResampleLevel(texels, width, height, keptWidth, keptHeight);
    return texels;
}

void MakeLevelsBelow(std::vector<uint32_t> texels, uint32_t width, uint32_t height, size_t from,
                     const std::vector<bool>& given, bool all, const MadeLevel& made) {
    for (size_t n = from + 1; n < given.size() && (all || !given[n]); ++n) {
        const uint32_t w = HalfSize(width), h = HalfSize(height);
        std::vector<uint32_t> smaller(size_t(w) * h);
        HalveLevel(texels.data(), width, height, smaller.data());
        made(n, w, h, smaller);
        texels = std::move(smaller);
        width = w;
        height = h;
    }
}

}  // namespace host::w3d
