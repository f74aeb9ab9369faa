/*
 * Decodes an SGI image held in memory into an RGBA Image. DecodeSgiPicture() checks the header's
 * fields before it allocates, then fetches one channel's row at a time into a shared row buffer,
 * through plainRow() or encodedRow() by the storage byte, and spreads it into the texels. Both row
 * readers check each offset against the byte count and return false on a bad one, which ends the
 * decoding with an error and no partial picture.
 */
#include "tools/import/sgi_picture.h"

#include <vector>

namespace {

constexpr std::size_t kHeader = 512;

// Puts the first byte highest whatever the machine's own byte order, and needs no alignment.
std::uint32_t big16(const std::uint8_t* p) { return std::uint32_t(p[0]) << 8 | p[1]; }
std::uint32_t big32(const std::uint8_t* p) { return big16(p) << 16 | big16(p + 2); }

// One channel's row of `width` values, each the high byte of its bpc bytes.
bool plainRow(const std::uint8_t* bytes, std::size_t count, std::size_t start, int width, int bpc,
              std::vector<std::uint8_t>& row) {
    // The order matters: only once start <= count is known can count - start not wrap round to a
    // huge number.
    if (start > count || std::size_t(width) * bpc > count - start) return false;
    // With two bytes a value the step is 2 and the first, higher byte is taken: 0x12ff becomes
    // 0x12.
    for (int x = 0; x < width; ++x) row[x] = bytes[start + std::size_t(x) * bpc];
    return true;
}

// Runs of values: a count with its top bit set copies that many, without it repeats the next one.
bool encodedRow(const std::uint8_t* bytes, std::size_t count, std::size_t start, int width, int bpc,
                std::vector<std::uint8_t>& row) {
    // For width 5 at one byte a value, 83 0a 14 1e 02 28 00 copies 10, 20 and 30, repeats 40 twice
    // and ends on the 0 with x at 5. A row that ends early, or lacks its closing 0, is refused.
    int x = 0;
    std::size_t at = start;
    auto next = [&](std::uint32_t& value) {
        // Counts are as wide as values, so both come through here, and the bounds test stands
        // before each read.
        if (at > count || count - at < std::size_t(bpc)) return false;
        value = bpc == 1 ? bytes[at] : big16(bytes + at);
        at += bpc;
        return true;
    };
    auto high = [bpc](std::uint32_t value) { return std::uint8_t(bpc == 1 ? value : value >> 8); };
    for (;;) {
        std::uint32_t code = 0;
        if (!next(code)) return false;
        const int run = int(code & 0x7f);
        if (run == 0) return x == width;
        // Tested before anything is stored, so a run cannot write past the end of row.
        if (x + run > width) return false;
        for (int i = 0; i < run; ++i) {
            std::uint32_t value = 0;
            if ((code & 0x80) || i == 0) {
                if (!next(value)) return false;
                row[x + i] = high(value);
            } else {
                // row[x] was filled by this run's first pass, i == 0, and is what the run repeats.
                row[x + i] = row[x];
            }
        }
        x += run;
    }
}

}  // namespace

bool IsSgiPicture(const std::uint8_t* bytes, std::size_t count) { return count >= kHeader && big16(bytes) == 474; }

std::optional<Image> DecodeSgiPicture(const std::uint8_t* bytes, std::size_t count, int largestSide,
                                      std::string& error) {
    if (!IsSgiPicture(bytes, count)) {
        error = "not an SGI image";
        return std::nullopt;
    }
    const int storage = bytes[2], bpc = bytes[3];
    const int width = int(big16(bytes + 6)), height = int(big16(bytes + 8));
    // The channel count is read only when the field at byte 4 is 3 or more; otherwise the picture
    // has one channel.
    const int channels = big16(bytes + 4) < 3 ? 1 : int(big16(bytes + 10));
    if (storage > 1 || (bpc != 1 && bpc != 2) || channels < 1 || channels > 4) {
        error = "an SGI image of a kind not read (storage " + std::to_string(storage) + ", " + std::to_string(bpc) +
                " bytes a channel, " + std::to_string(channels) + " channels)";
        return std::nullopt;
    }
    if (width <= 0 || height <= 0 || width > largestSide || height > largestSide) {
        error = "an SGI image of " + std::to_string(width) + "x" + std::to_string(height) + " texels";
        return std::nullopt;
    }
    const std::size_t rows = std::size_t(height) * channels;
    // Two tables of four-byte entries follow the header, hence 8 bytes a row: 64 x 64 texels in 3
    // channels are 192 rows and need 1,536 bytes. Only the first table, the rows' starts, is read
    // below, and this test keeps those reads inside the input.
    if (storage == 1 && (count - kHeader) / 8 < rows) {
        error = "a truncated SGI image";
        return std::nullopt;
    }
    Image image(width, height);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width));
    for (int c = 0; c < channels; ++c)
        for (int y = 0; y < height; ++y) {
            // Rows lie channel after channel: at height 64, row 5 of channel 2 is number 133.
            const std::size_t index = std::size_t(c) * height + y;
            const bool read = storage == 1
                                  ? encodedRow(bytes, count, big32(bytes + kHeader + 4 * index), width, bpc, row)
                                  : plainRow(bytes, count, kHeader + index * width * bpc, width, bpc, row);
            if (!read) {
                error = "a damaged or truncated SGI image";
                return std::nullopt;
            }
            // Rows are stored from the bottom; grey fills red, green and blue.
            std::uint8_t* out = image.at(0, height - 1 - y);
            for (int x = 0; x < width; ++x) {
                // A second channel beside grey is alpha. With one or three channels no alpha is
                // written here, and it stays as Image's constructor left it.
                if (channels <= 2 && c == 0)
                    out[4 * x] = out[4 * x + 1] = out[4 * x + 2] = row[x];
                else if (channels <= 2)
                    out[4 * x + 3] = row[x];
                else
                    out[4 * x + c] = row[x];
            }
        }
    return image;
}
