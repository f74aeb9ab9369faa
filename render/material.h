// Material binding: the vertex array, the textures and the texture combiner of a material.
#pragma once
#include <cstdint>

#include "platform/types.h"

struct Material;

// The combiner set-ups the binding sends: normal map . light vector x colour texture +
// specular, and colour texture x diffuse + specular.
extern const TagItem kNormalMappedCombiner[];
extern const TagItem kPlainCombiner[];

void KOV_BindMaterial(int index);
void KOV_FreeMaterial(int index);
// The material in slot index, or null when the index names no loaded material.
const Material* KOV_MaterialAt(int64_t index);
// Whether the material in slot index has a normal map to bind: the batch projects for it and
// the binding sends the normal-mapped set-up; every other material takes the plain one.
bool KOV_IsNormalMapped(int64_t index);
