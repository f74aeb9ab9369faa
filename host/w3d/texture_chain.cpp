/*
 * Brings given levels to their kept size and tracks which others must be made. GiveLevel marks
 * levels as owed in the flags that MakeOwedLevels later works through and clears, so the two must
 * be handed the same owed vector. Decoding and stretching are left to the texel helpers.
 */
#include "host/w3d/texture_chain.h"

#include <cstring>

#include "host/w3d/texel_formats.h"
#include "host/w3d/texel_resample.h"
#include "platform/warp3d.h"

namespace host::w3d {

uint32_t PowerOfTwoAtLeast(uint32_t size) {
    // Size 5 gives 8, and 0 gives 1. Sizes must not exceed 2^31, past which the doubling wraps to
    // 0 and never ends.
    uint32_t power = 1;
    while (power < size) power *= 2;
    return power;
}

uint32_t HalfSize(uint32_t size) { return size > 1 ? size / 2 : 1; }

uint32_t ChainLength(uint32_t width, uint32_t height) {
    uint32_t levels = 1;
    // The longer side decides: 8x2 passes 8, 4, 2, 1, so 4 levels.
    for (uint32_t size = width > height ? width : height; size > 1; size /= 2) ++levels;
    return levels;
}

std::vector<uint32_t> KeptLevelTexels(uint32_t format, const void* image, uint32_t imageWidth, uint32_t imageHeight,
                                      size_t n, uint32_t keptWidth, uint32_t keptHeight) {
    uint32_t width = imageWidth, height = imageHeight;
    // Halving starts from the image's own size, not the kept one: a side of 6 goes 6, 3, 1.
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

void GiveLevel(size_t n, bool all, std::vector<bool>& given, std::vector<bool>& owed) {
    // Clearing first lets the loop below run to the end of the chain instead of stopping at a
    // level given earlier.
    if (all) given.assign(given.size(), false);
    given[n] = true;
    owed[n] = false;
    for (size_t below = n + 1; below < given.size() && !given[below]; ++below) owed[below] = true;
}

void MakeOwedLevels(uint32_t width, uint32_t height, std::vector<bool>& owed, const LevelTexels& texels,
                    const MadeLevel& made) {
    std::vector<uint32_t> above;  // linear texels of level n - 1, width x height, while held
    bool held = false;
    for (size_t n = 1; n < owed.size(); ++n) {
        const uint32_t w = HalfSize(width), h = HalfSize(height);
        // A level that is not owed ends the run, so the next owed one asks texels for the level
        // above it afresh.
        held = held && owed[n];
        if (owed[n]) {
            if (!held) above = texels(n - 1), held = true;
            std::vector<uint32_t> smaller(size_t(w) * h);
            HalveLevel(above.data(), width, height, smaller.data());
            made(n, w, h, smaller);
            owed[n] = false;
            // The level just made is the source for the next, sparing another request.
            above = std::move(smaller);
        }
        width = w;
        height = h;
    }
}

void FirstLevelBytes::Keep(uint32_t format, const void* image, uint32_t width, uint32_t height) {
    const size_t size = format == W3D_DXT1 ? Dxt1LevelBytes(width, height) : size_t(width) * height * 2;
    const auto* first = static_cast<const uint8_t*>(image);
    bytes_.assign(first, first + size);
}

bool FirstLevelBytes::Same(const void* image) const {
    // With nothing kept no image matches. Otherwise the image must hold at least as many bytes as
    // were kept.
    return !bytes_.empty() && std::memcmp(bytes_.data(), image, bytes_.size()) == 0;
}

}  // namespace host::w3d
