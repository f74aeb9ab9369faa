// DDS (DXT1) textures, shared by path, held in the WorkSpace table.
#pragma once
#include <cstdint>
#include "platform/warp3d.h"

struct Texture {
    char name[256];
    uint8_t* image;
    W3D_Texture* handle;
};

int32_t KOV_LoadTexture(const char* path);
void KOV_FreeTexture(int32_t index);
int16_t swap16(uint16_t value);
uint32_t swap32(uint32_t value);
