// Vertex colours, for which the engine's vertices have no place, drawn flat per face: each face
// takes the mean of its corners' colours from a palette texture of 4,096 colours.
#pragma once

#include <array>

#include "tools/common/image.h"

// Four bits a channel, each colour a 4 x 4 block of texels, so that DXT1 keeps it exactly.
Image ColourPalette();
// Where a colour lies in the palette, in texture coordinates (v up).
std::array<float, 2> PaletteUv(const std::array<float, 3>& colour);
