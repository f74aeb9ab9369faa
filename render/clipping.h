// Bounding-box culling of a Sub against the view, and clipping of the triangles it straddles.
#pragma once
struct Sub;
void KOV_CheckBounding(Sub* sub);
void KOV_ClipFrustum(Sub* sub);
