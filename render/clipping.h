// Bounding-box culling of a Sub against the view, and clipping of the triangles it straddles.
#pragma once
#include <cstdint>

struct Sub;
struct Triangle;

void KOV_CheckBounding(Sub* sub);
void KOV_ClipFrustum(Sub* sub);

// What clipping writes for triangles first..first+count-1 when no plane cuts them: their
// indices, truncated and numbered from base, at indices[3 * first] on.
void acceptTriangles(const Triangle* triangles, uint32_t first, uint32_t count, uint32_t base, uint32_t* indices);
