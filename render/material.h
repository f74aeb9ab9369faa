#pragma once
#include <cstdint>

struct Material;

void KOV_BindMaterial(int index);
void KOV_FreeMaterial(int index);
// The material in slot index, or null when the index names no loaded material.
const Material* KOV_MaterialAt(int64_t index);
