// SGI image files (.rgb, .rgba, .bw, .sgi), as flight and racing simulators' models name them:
// 8 or 16 bits a channel, one to four channels, stored plain or run-length encoded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "tools/common/image.h"

// Whether the bytes start as an SGI image does.
bool IsSgiPicture(const std::uint8_t* bytes, std::size_t count);
// The texels, or nothing with `error` set; sides beyond `largestSide` are refused unread.
std::optional<Image> DecodeSgiPicture(const std::uint8_t* bytes, std::size_t count, int largestSide,
                                      std::string& error);
