// A picture's texels, from a file or from bytes a model carries: PNG, JPEG, TGA, BMP, GIF, PSD,
// HDR, PIC and PNM (stb_image), SGI images and TIFF.
#pragma once

#include <optional>
#include <string>

#include "tools/import/model.h"

// Sides above this are refused before decoding, so a hostile header cannot ask for gigabytes.
inline constexpr int kLargestPictureSide = 8192;

std::optional<Image> DecodePicture(const PictureSource& source, std::string& error);
