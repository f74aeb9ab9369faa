// What the rasterizer knows of a bitmap's content: for each band of 8 rows of a 32-pixel tile,
// whether it still holds the colour of the last clear over a known rectangle. A clear of the
// same colour then skips the bands that hold it already; the picture is the same.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/graphics.h"

namespace host::raster {

constexpr int kTileShift = 5;
constexpr int32_t kTileSize = 1 << kTileShift;
constexpr int kBandShift = 3;
constexpr int32_t kBandRows = 1 << kBandShift;

// Pixels x0 <= x < x1, y0 <= y < y1 (the same layout as ClipRect).
struct PixelRect {
    int32_t x0, y0, x1, y1;
};

class BitmapContent {
public:
    // Screen rows (bitmap rows minus yOffset) 0..rows-1, columns 0..columns-1.
    BitmapContent(const BitMap& bitmap, int32_t yOffset);

    bool Matches(const BitMap& bitmap, int32_t yOffset) const;
    // Whether the band's part of rect (inside one band) already holds value.
    bool Holds(int32_t tileX, int32_t band, const PixelRect& rect, uint32_t value) const;
    // The band's part of rect was just filled with value.
    void Filled(int32_t tileX, int32_t band, const PixelRect& rect, uint32_t value);
    // Something was drawn into the band.
    void Drawn(int32_t tileX, int32_t band);
    // Whether the whole band (as far as the bitmap reaches) holds one value, and which.
    bool Uniform(int32_t tileX, int32_t band, uint32_t& value) const;
    int32_t TilesX() const { return tilesX_; }
    int32_t Bands() const { return bands_; }

private:
    struct Band {
        bool clear = false;
        uint8_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // inside the band
        uint32_t value = 0;
    };
    Band* At(int32_t tileX, int32_t band);
    const Band* At(int32_t tileX, int32_t band) const;

    const uint32_t* pixels_;
    size_t bytesPerRow_;
    uint32_t width_, height_;
    int32_t yOffset_;
    int32_t tilesX_, bands_;
    std::vector<Band> bandState_;
};

// The record of a bitmap drawn into with this y offset, made afresh when there is none or the
// bitmap changed. Several contexts drawing into one bitmap share it.
std::shared_ptr<BitmapContent> ContentOf(const BitMap& bitmap, int32_t yOffset);
// The bitmap's record with this y offset, or null when there is none.
std::shared_ptr<const BitmapContent> KnownContentOf(const BitMap& bitmap, int32_t yOffset);
// Drops the bitmap's record: its pixels are no longer what the rasterizer left there.
void ForgetContent(const BitMap* bitmap);

}  // namespace host::raster
