// Pictures made ready for the engine's textures: power-of-two sides, normal maps from height
// maps, and the small pictures of plain colours and of flat surfaces.
#pragma once

#include <array>

#include "tools/common/image.h"

// Each side the nearest power of two, at most `largestSide`; colour pictures are resampled in
// sRGB, others (normals, heights) linearly.
Image FitToPowersOfTwo(const Image& picture, int largestSide, bool colour);

// A tangent-space normal map (red along u, green along v, blue out of the surface) from the
// grey levels of a height map, which repeats at its edges as textures do.
Image NormalsFromHeights(const Image& heights);

// Some models name a normal map where a height map belongs: bluish texels that decode to
// vectors pointing out of the surface, rather than grey levels.
bool LooksLikeNormalMap(const Image& picture);

Image PlainColour(const std::array<float, 3>& colour);
Image FlatNormals();
