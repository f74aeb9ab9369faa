// 0xAARRGGBB pictures and their PNG files (captures, the tools' pictures, reference images).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace host {

struct Image {
    uint32_t width = 0, height = 0;
    std::vector<uint32_t> pixels;  // rows top to bottom, 0xAARRGGBB
};

// False with a one-line reason on failure.
bool WritePng(const std::string& path, const Image& image, std::string* reason);
bool ReadPng(const std::string& path, Image& image, std::string* reason);

}  // namespace host
