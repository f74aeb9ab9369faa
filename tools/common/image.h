// An 8-bit RGBA picture, rows from the top.
#pragma once

#include <cstdint>
#include <vector>

// Pixels are packed without row padding: (x, y) starts at byte (y * width + x) * 4, and at() does
// not check its range.
struct Image {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;

    Image() = default;
    // Starts as opaque white.
    Image(int w, int h) : width(w), height(h), rgba(std::size_t(w) * h * 4, 255) {}
    std::uint8_t* at(int x, int y) { return &rgba[(std::size_t(y) * width + x) * 4]; }
    const std::uint8_t* at(int x, int y) const { return &rgba[(std::size_t(y) * width + x) * 4]; }
};
