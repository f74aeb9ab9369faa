// Texture objects: every level decoded once, at upload, into 0xAARRGGBB texels.
#pragma once
#include <cstdint>
#include <vector>

#include "host/w3d/texture_chain.h"
#include "host/w3d/texture_request.h"
#include "platform/warp3d.h"

namespace host::raster {

// Texels in tiles of 4x4, so that a bilinear footprint mostly lies in one, each row of a tile
// followed by the texel right of it (wrapping round at the level's edge): texel (x + 1, y)
// lies next to (x, y), and a bilinear filter reads its four texels as two pairs.
struct TextureLevel {
    static constexpr uint32_t kTileRow = 5, kTile = 4 * kTileRow;  // texels kept
    uint32_t width = 0, height = 0;
    uint32_t tileRowSize = 0;      // texels kept for one row of tiles
    std::vector<uint32_t> texels;  // empty until the level has been given

    // The index of texel (x, y) is ColumnPart(x) + RowPart(y); the next index holds the texel
    // right of it.
    static uint32_t ColumnPart(uint32_t x) { return (x >> 2) * kTile + (x & 3); }
    uint32_t RowPart(uint32_t y) const { return (y >> 2) * tileRowSize + (y & 3) * kTileRow; }
    uint32_t Index(uint32_t x, uint32_t y) const { return ColumnPart(x) + RowPart(y); }
};

}  // namespace host::raster

// Kept at power-of-two sizes: a level given at another size is stretched to its place in the
// chain, level n of a w x h image going to level n of the next powers of two up.
struct W3D_Texture {
    uint32_t format = 0;
    uint32_t width = 0, height = 0;  // of level 0 as kept
    bool buildsMipmaps = false;  // mipmap mask non-zero: the chain follows level 0
    std::vector<host::raster::TextureLevel> levels;  // the whole chain down to 1x1
    uint32_t usableLevels = 0;                       // levels 0..usableLevels-1 are all present, or owed
    uint32_t minFilter = W3D_LINEAR, magFilter = W3D_LINEAR;
    uint32_t imageWidth = 0, imageHeight = 0;  // of level 0 as given
    std::vector<bool> given;  // per level: handed over, rather than made from the level above
    std::vector<bool> owed;   // per level: to be made from the level above before drawing
    host::w3d::FirstLevelBytes firstLevel;
};

namespace host::raster {

// Decodes level 0; null with *error set on failure.
W3D_Texture* CreateTexture(const w3d::TextureRequest& request, int32_t* error);
// Decodes one level of the given image's chain (a level it has); the levels below it that were
// not given are owed, to be made from it again (all of them when the texture builds its chain
// from level 0).
int32_t UpdateTextureLevel(W3D_Texture* texture, const void* image, int32_t level);
// Makes the levels owed since the last draw; W3D_NOMEMORY leaves those not made owed.
int32_t CompleteLevels(W3D_Texture& texture);
int32_t SetTextureFilter(W3D_Texture* texture, uint32_t minFilter, uint32_t magFilter);

}  // namespace host::raster
