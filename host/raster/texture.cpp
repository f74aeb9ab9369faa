/*
 * Builds and updates textures as a chain of tiled levels. An image is decoded to linear rows,
 * stored in tiles with a repeated texel after each tile row, and then marked in the given and owed
 * flags, from which the usable count is taken. Levels that are owed stay unmade until
 * CompleteLevels derives them from linear copies of stored ones. Running out of memory is caught
 * at the three entry points that allocate and returned as an error code.
 */
#include "host/raster/texture.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <new>

#include "host/raster/piece_runner.h"
#include "host/w3d/texel_formats.h"
#include "host/w3d/texture_chain.h"

namespace host::raster {

namespace {

// A large level is decoded and tiled in bands of rows by several threads at once: the loading
// is most of the time to the first frame, and the rasterizer's threads wait meanwhile. Bands are
// whole rows of tiles and of DXT1 blocks.
constexpr uint32_t kBandRows = 64;

void InBands(uint32_t height, const std::function<void(uint32_t y0, uint32_t y1)>& band) {
    // Rounded up, so the last band may be short: 150 rows give 0 to 64, 64 to 128 and 128 to 150.
    // Bands may run at once, so a callback must write only its own rows.
    const uint32_t bands = (height + kBandRows - 1) / kBandRows;
    SharedPieces().Run(bands, [&](uint32_t n) { band(n * kBandRows, std::min(height, (n + 1) * kBandRows)); });
}

void StoreTiled(const std::vector<uint32_t>& linear, TextureLevel& level) {
    const uint32_t tilesPerRow = (level.width + 3) / 4;
    level.tileRowSize = tilesPerRow * TextureLevel::kTile;
    // Sized before the bands start, so that they only write into fixed storage; 64 rows are 16
    // whole rows of tiles, so no two bands share a tile. A level narrower or lower than 4 still
    // takes a full tile.
    level.texels.assign(size_t(level.tileRowSize) * ((level.height + 3) / 4), 0);
    const uint32_t lastColumn = level.width - 1;  // the kept width is a power of two
    const uint32_t run = level.width < 4 ? level.width : 4;
    InBands(level.height, [&](uint32_t y0, uint32_t y1) {
        for (uint32_t y = y0; y < y1; ++y) {
            const uint32_t* row = &linear[size_t(y) * level.width];
            for (uint32_t x = 0; x < level.width; x += run) {
                uint32_t* at = &level.texels[level.Index(x, y)];
                std::memcpy(at, row + x, run * sizeof(uint32_t));
                // The mask wraps the column at the level's edge: at width 8, the run from x = 4 is
                // followed by row[8 & 7], the row's first texel. At width 2 the run is 2 and the
                // repeat lands right after it, at at[2].
                at[run] = row[(x + run) & lastColumn];
            }
        }
    });
}

// Level n of the image as kept: decoded in bands when it is kept at its own size.
std::vector<uint32_t> DecodedLevel(const W3D_Texture& texture, const void* image, size_t n) {
    const TextureLevel& level = texture.levels[n];
    uint32_t width = texture.imageWidth, height = texture.imageHeight;
    for (size_t k = 0; k < n; ++k) width = w3d::HalfSize(width), height = w3d::HalfSize(height);
    // A 100x60 image is kept at 128x64, so its level 0 differs in size and is stretched by
    // KeptLevelTexels, without bands.
    if (width != level.width || height != level.height)
        return w3d::KeptLevelTexels(texture.format, image, texture.imageWidth, texture.imageHeight, n, level.width,
                                    level.height);
    std::vector<uint32_t> texels(size_t(width) * height);
    InBands(height, [&](uint32_t y0, uint32_t y1) {
        uint32_t* to = texels.data() + size_t(y0) * width;
        if (texture.format == W3D_DXT1) {
            // The rows above the band give its byte offset, which works because y0 is a multiple
            // of the 4-row block height: at width 128 and y0 = 64, 32 x 16 blocks of 8 bytes come
            // to 4096.
            const auto* blocks = static_cast<const uint8_t*>(image) + w3d::Dxt1LevelBytes(width, y0);
            w3d::DecodeDxt1(blocks, width, y1 - y0, to);
        } else {
            w3d::DecodeR5G6B5(static_cast<const uint16_t*>(image) + size_t(y0) * width, width, y1 - y0, to);
        }
    });
    return texels;
}

// Undoes the tiling through Index, which never lands on the repeated fifth texel of a tile row.
// The level must already hold its texels.
std::vector<uint32_t> LinearTexels(const TextureLevel& level) {
    std::vector<uint32_t> linear(size_t(level.width) * level.height);
    for (uint32_t y = 0; y < level.height; ++y)
        for (uint32_t x = 0; x < level.width; ++x)
            linear[size_t(y) * level.width + x] = level.texels[level.Index(x, y)];
    return linear;
}

void LoadLevel(W3D_Texture& texture, const void* image, size_t n) {
    TextureLevel& level = texture.levels[n];
    const std::vector<uint32_t> linear = DecodedLevel(texture, image, n);
    StoreTiled(linear, level);
    // Comes last, so an allocation failure while decoding or storing leaves the flags as they
    // were.
    w3d::GiveLevel(n, n == 0 && texture.buildsMipmaps, texture.given, texture.owed);
}

void CountUsableLevels(W3D_Texture& texture) {
    // Stops at the first gap: with levels 0, 1 and 3 present and 2 neither present nor owed, the
    // count is 2.
    uint32_t usable = 0;
    while (usable < texture.levels.size() && (texture.owed[usable] || !texture.levels[usable].texels.empty())) ++usable;
    texture.usableLevels = usable;
}

}  // namespace

W3D_Texture* CreateTexture(const w3d::TextureRequest& request, int32_t* error) {
    const void* image = request.image;
    const uint32_t format = request.format, width = request.width, height = request.height;
    const uint32_t mipmapMask = request.mipmapMask;
    try {
        auto texture = std::make_unique<W3D_Texture>();
        texture->format = format;
        texture->imageWidth = width;
        texture->imageHeight = height;
        texture->width = w3d::PowerOfTwoAtLeast(width);
        texture->height = w3d::PowerOfTwoAtLeast(height);
        texture->buildsMipmaps = mipmapMask != 0;
        // The test sits after the push, so the 1x1 level is always included: 128x64 gives eight
        // levels, the last two 2x1 and 1x1.
        for (uint32_t w = texture->width, h = texture->height;; w = w3d::HalfSize(w), h = w3d::HalfSize(h)) {
            TextureLevel level;
            level.width = w;
            level.height = h;
            texture->levels.push_back(std::move(level));
            if (w == 1 && h == 1) break;
        }
        texture->given.assign(texture->levels.size(), false);
        texture->owed.assign(texture->levels.size(), false);
        LoadLevel(*texture, image, 0);
        CountUsableLevels(*texture);
        // Only a texture that does not build its chain keeps these bytes, which UpdateTextureLevel
        // compares with a new level 0.
        if (!texture->buildsMipmaps) texture->firstLevel.Keep(format, image, width, height);
        *error = W3D_SUCCESS;
        // Ownership passes to the caller here; on an exception the unique_ptr frees the half-built
        // texture instead.
        return texture.release();
    } catch (const std::bad_alloc&) {
        *error = W3D_NOMEMORY;
        return nullptr;
    }
}

int32_t UpdateTextureLevel(W3D_Texture* texture, const void* image, int32_t level) {
    if (level == 0) {
        // The same image again skips decoding and also leaves the lower levels and their flags
        // alone. A different one drops the record before loading, and nothing here keeps the new
        // bytes.
        if (texture->firstLevel.Same(image)) return W3D_SUCCESS;
        texture->firstLevel.Forget();
    }
    try {
        LoadLevel(*texture, image, size_t(level));
    } catch (const std::bad_alloc&) {
        // An emptied level ends the usable count there unless it is still owed, so the count is
        // taken again before returning.
        texture->levels[level].texels.clear();
        CountUsableLevels(*texture);
        return W3D_NOMEMORY;
    }
    CountUsableLevels(*texture);
    return W3D_SUCCESS;
}

int32_t CompleteLevels(W3D_Texture& texture) {
    texture.firstLevel.Forget();
    try {
        // The first callback hands out a level's texels in linear order, the second tiles the
        // level made from them. The usable count needs no update, since owed levels were already
        // counted in it.
        w3d::MakeOwedLevels(
            texture.width, texture.height, texture.owed, [&](size_t n) { return LinearTexels(texture.levels[n]); },
            [&](size_t n, uint32_t, uint32_t, const std::vector<uint32_t>& texels) {
                StoreTiled(texels, texture.levels[n]);
            });
    } catch (const std::bad_alloc&) {
        return W3D_NOMEMORY;
    }
    return W3D_SUCCESS;
}

int32_t SetTextureFilter(W3D_Texture* texture, uint32_t minFilter, uint32_t magFilter) {
    // Only these two fields change; no level is loaded or tiled again.
    texture->minFilter = minFilter;
    texture->magFilter = magFilter;
    return W3D_SUCCESS;
}

}  // namespace host::raster
