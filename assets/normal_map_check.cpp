/*
 * Judges a texture by the average colour of one mip level. The header is read first to find where
 * that level lies, then its blocks alone are read, decoded to R5G6B5 and averaged per channel.
 */
#include "assets/normal_map_check.h"

#include <cstdlib>
#include <cstring>
#include <vector>
#include "assets/dxt1_decode.h"
#include "assets/files.h"
#include "assets/little_endian.h"

namespace {

constexpr uint32_t kHeaderSize = 128;
constexpr uint32_t kLookedAtSize = 64;  // the first level at most this large is looked at
constexpr uint32_t kMaxSize = 32768;

}  // namespace

// Normals point out of the surface: blue well above red and green, those two near their
// middle on average. Heights are grey, red, green and blue alike.
bool HoldsNormals(const char* path) {
    uint8_t* header = nullptr;
    if (KOV_OpenFile(path, &header, 0, int32_t(kHeaderSize)) != int32_t(kHeaderSize)) {
        free(header);
        return false;
    }
    const bool isDDS = memcmp(header, "DDS ", 4) == 0;
    uint32_t height = ReadLE32(header + 12), width = ReadLE32(header + 16), levels = ReadLE32(header + 28);
    free(header);
    if (!isDDS || width == 0 || height == 0 || width > kMaxSize || height > kMaxSize) return false;
    uint32_t offset = kHeaderSize;
    // Levels lie one after another, largest first. A 256x256 file with at least three levels skips
    // 32768 and 8192 bytes and reaches 64x64 at offset 41088; with a level count of 0 or 1 the
    // first level is used.
    for (uint32_t n = 1; n < levels && (width > kLookedAtSize || height > kLookedAtSize); n++) {
        offset += DXT1LevelBytes(width, height);
        width = HalfLevelSide(width);
        height = HalfLevelSide(height);
    }
    // A file with few levels can end the loop on a large one; this bounds the decoded image to
    // 4096x4096 texels.
    if (width > 4096 || height > 4096) return false;
    uint8_t* blocks = nullptr;
    const uint32_t bytes = DXT1LevelBytes(width, height);
    if (KOV_OpenFile(path, &blocks, int32_t(offset), int32_t(offset + bytes)) != int32_t(bytes)) {
        free(blocks);
        return false;
    }
    std::vector<uint16_t> texels(size_t(width) * height);
    DecodeDXT1(blocks, texels.data(), width, height);
    free(blocks);
    double red = 0.0, green = 0.0, blue = 0.0;
    for (uint16_t texel : texels) {
        // Each channel is scaled to 0..1 by its own maximum, as green has six bits and the others
        // five.
        red += (texel >> 11) / 31.0;
        green += ((texel >> 5) & 63) / 63.0;
        blue += (texel & 31) / 31.0;
    }
    const double count = double(texels.size());
    red /= count;
    green /= count;
    blue /= count;
    const auto nearMiddle = [](double value) { return value > 0.3 && value < 0.7; };
    // A flat normal map averages near 0.5, 0.5, 1.0 and passes; mid grey fails on blue, and white
    // fails on red.
    return nearMiddle(red) && nearMiddle(green) && blue > 0.65 && blue - (red > green ? red : green) > 0.15;
}
