// What the tags of a texture's creation ask for, read and checked alike by every driver.
#pragma once
#include <cstdint>

#include "platform/types.h"

namespace host::w3d {

struct TextureRequest {
    const void* image = nullptr;
    uint32_t format = 0, width = 0, height = 0, mipmapMask = 0;
};

// False, with *error set, for tags without an image, of a format no driver takes, or of a side
// of 0 or more than 4096 texels.
bool ReadTextureRequest(const TagItem* tags, TextureRequest& request, int32_t* error);

}  // namespace host::w3d
