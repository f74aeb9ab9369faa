/*
 * Remembers, for each band of a bitmap's tiles, the rectangle and value of the last fill, so that
 * a repeated clear can be recognised. One map, keyed by the bitmap's address and guarded by a
 * mutex, holds the records; a lookup also compares pixels, sizes and offset before using one. The
 * mutex covers the map alone, not the bands inside a record.
 */
#include "host/raster/bitmap_content.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

namespace host::raster {

namespace {

std::mutex registryMutex;
std::unordered_map<const BitMap*, std::shared_ptr<BitmapContent>>& Registry() {
    static std::unordered_map<const BitMap*, std::shared_ptr<BitmapContent>> registry;
    return registry;
}

// Height 100 with yOffset 20 leaves 80 rows; an offset past the height leaves 0, hence no bands.
int32_t ScreenRows(const BitMap& bitmap, int32_t yOffset) {
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t(bitmap.Height) - yOffset, 0, INT32_MAX));
}

}  // namespace

// Tiles and bands round up: width 33 gives (33 + 31) >> 5 = 2 columns. The 64-bit sum keeps widths
// near the 32-bit limit from wrapping.
BitmapContent::BitmapContent(const BitMap& bitmap, int32_t yOffset)
    : pixels_(bitmap.Pixels),
      bytesPerRow_(bitmap.BytesPerRow),
      width_(bitmap.Width),
      height_(bitmap.Height),
      yOffset_(yOffset),
      tilesX_(static_cast<int32_t>((int64_t(bitmap.Width) + kTileSize - 1) >> kTileShift)),
      bands_(static_cast<int32_t>((int64_t(ScreenRows(bitmap, yOffset)) + kBandRows - 1) >> kBandShift)),
      bandState_(size_t(tilesX_) * bands_) {}

bool BitmapContent::Matches(const BitMap& bitmap, int32_t yOffset) const {
    return pixels_ == bitmap.Pixels && bytesPerRow_ == bitmap.BytesPerRow && width_ == bitmap.Width &&
           height_ == bitmap.Height && yOffset_ == yOffset;
}

BitmapContent::Band* BitmapContent::At(int32_t tileX, int32_t band) {
    if (tileX < 0 || tileX >= tilesX_ || band < 0 || band >= bands_) return nullptr;
    return &bandState_[size_t(band) * tilesX_ + tileX];
}

const BitmapContent::Band* BitmapContent::At(int32_t tileX, int32_t band) const {
    return const_cast<BitmapContent*>(this)->At(tileX, band);
}

bool BitmapContent::Holds(int32_t tileX, int32_t band, const PixelRect& rect, uint32_t value) const {
    const Band* b = At(tileX, band);
    if (b == nullptr || !b->clear || b->value != value) return false;
    // rect counts from the screen's origin, the band's rectangle from the band's own corner: in
    // tile 1, x 40..64 becomes 8..32.
    int32_t x = tileX << kTileShift, y = band << kBandShift;
    return rect.x0 - x >= b->x0 && rect.x1 - x <= b->x1 && rect.y0 - y >= b->y0 && rect.y1 - y <= b->y1;
}

void BitmapContent::Filled(int32_t tileX, int32_t band, const PixelRect& rect, uint32_t value) {
    Band* b = At(tileX, band);
    if (b == nullptr) return;
    int32_t x = tileX << kTileShift, y = band << kBandShift;
    // Knowing less than is true is safe: a rectangle that does not hold the old one replaces it.
    *b = {true, uint8_t(rect.x0 - x), uint8_t(rect.y0 - y), uint8_t(rect.x1 - x), uint8_t(rect.y1 - y), value};
}

void BitmapContent::Drawn(int32_t tileX, int32_t band) {
    if (Band* b = At(tileX, band)) b->clear = false;
}

bool BitmapContent::Uniform(int32_t tileX, int32_t band, uint32_t& value) const {
    const Band* b = At(tileX, band);
    if (b == nullptr || !b->clear) return false;
    const int32_t x = tileX << kTileShift, y = band << kBandShift;
    // At the right and bottom edges less is enough: with width 40, tile 1 starts at 32 and needs
    // only x1 >= 8.
    const int64_t rows = std::clamp<int64_t>(int64_t(height_) - yOffset_, 0, INT32_MAX);
    value = b->value;
    return b->x0 == 0 && b->y0 == 0 && b->x1 >= std::min<int64_t>(kTileSize, int64_t(width_) - x) &&
           b->y1 >= std::min<int64_t>(kBandRows, rows - y);
}

std::shared_ptr<BitmapContent> ContentOf(const BitMap& bitmap, int32_t yOffset) {
    std::lock_guard lock(registryMutex);
    std::shared_ptr<BitmapContent>& content = Registry()[&bitmap];
    // A record that no longer matches is replaced, not changed: whoever still holds the old one
    // keeps it alive.
    if (content == nullptr || !content->Matches(bitmap, yOffset)) content = std::make_shared<BitmapContent>(bitmap, yOffset);
    return content;
}

std::shared_ptr<const BitmapContent> KnownContentOf(const BitMap& bitmap, int32_t yOffset) {
    std::lock_guard lock(registryMutex);
    // find, because operator[] would add an empty entry for a bitmap that was merely asked about.
    auto it = Registry().find(&bitmap);
    if (it == Registry().end() || !it->second->Matches(bitmap, yOffset)) return nullptr;
    return it->second;
}

void ForgetContent(const BitMap* bitmap) {
    std::lock_guard lock(registryMutex);
    Registry().erase(bitmap);
}

}  // namespace host::raster
