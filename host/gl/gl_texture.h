// The OpenGL driver's texture objects: DXT1 as S3TC blocks (decoded first where OpenGL lacks
// them), R5G6B5 as 16-bit texels; the chain given level by level or built from level 0.
#pragma once
#include "host/gl/gl_objects.h"

namespace host::gl {

W3D_Texture* CreateTexture(const GlDevice& device, const w3d::TextureRequest& request, int32_t* error);
void DestroyTexture(const GlDevice& device, GlTexture* texture);
int32_t UpdateTextureLevel(const GlDevice& device, GlTexture* texture, const void* image, int32_t level);
// Makes the levels owed since the last draw, into the texture object; false when OpenGL refuses one.
bool CompleteLevels(const GlDevice& device, GlTexture& texture);
int32_t SetTextureFilter(const GlDevice& device, GlTexture* texture, uint32_t minFilter, uint32_t magFilter);

}  // namespace host::gl
