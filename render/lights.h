// Point lights in tangent space: each frame's dynamic lights, and the static ones baked into
// the mesh colours.
#pragma once
struct Sub;
void KOV_Lighting(Sub* sub);
void KOV_PreLight(Sub* sub);
