// 0xAARRGGBB images as PNG files (reference images, captures) and their comparison.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace host::raster {

struct Image {
    uint32_t width = 0, height = 0;
    std::vector<uint32_t> pixels;  // rows top to bottom, 0xAARRGGBB
};

// False with a one-line reason on failure.
bool WritePng(const std::string& path, const Image& image, std::string* reason);
bool ReadPng(const std::string& path, Image& image, std::string* reason);

// Peak signal-to-noise ratio over the red, green and blue channels, in dB (infinite when equal;
// images of different sizes compare as 0).
double Psnr(const Image& a, const Image& b);

}  // namespace host::raster
