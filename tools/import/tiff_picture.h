// TIFF pictures, as Blender files carry them, through libtiff.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "tools/common/image.h"

// Whether the bytes start as a TIFF file does (either byte order, classic or big).
bool IsTiffPicture(const std::uint8_t* bytes, std::size_t count);
// The first image's texels, or nothing with `error` set; sides beyond `largestSide` are refused
// unread.
std::optional<Image> DecodeTiffPicture(const std::uint8_t* bytes, std::size_t count, int largestSide,
                                       std::string& error);
