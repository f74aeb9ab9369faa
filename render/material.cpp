// Material binding: the vertex array, one or two textures and the texture combiner.
#include "render/material.h"

#include "assets/textures.h"
#include "platform/exec.h"
#include "platform/workspace.h"

// Normal map . light vector, times the colour texture, plus the specular colour.
const TagItem kNormalMappedCombiner[] = {
    {W3D_BLEND_STAGE, 0},
    {W3D_BLEND_COLOR_OP, W3D_COMBINE_DOT3},
    {W3D_BLEND_ALPHA_OP, W3D_COMBINE_SELECT_PREVIOUS},
    {W3D_BLEND_COLOR_ARG1, W3D_ARG_TEXTURE},
    {W3D_BLEND_COLOR_ARG2, W3D_ARG_DIFFUSE},
    {W3D_BLEND_STAGE, 1},
    {W3D_BLEND_COLOR_OP, W3D_COMBINE_MODULATE},
    {W3D_BLEND_COLOR_ARG1, W3D_ARG_TEXTURE},
    {W3D_BLEND_COLOR_ARG2, W3D_ARG_PREVIOUS},
    {W3D_BLEND_STAGE, 2},
    {W3D_BLEND_COLOR_OP, W3D_COMBINE_ADD},
    {W3D_BLEND_COLOR_ARG1, W3D_ARG_PREVIOUS},
    {W3D_BLEND_COLOR_ARG2, W3D_ARG_SPECULAR},
    {TAG_DONE, 0},
};

// Colour texture times the diffuse colour, plus the specular colour.
const TagItem kPlainCombiner[] = {
    {W3D_BLEND_STAGE, 0},
    {W3D_BLEND_COLOR_OP, W3D_COMBINE_MODULATE},
    {W3D_BLEND_STAGE, 1},
    {W3D_BLEND_COLOR_OP, W3D_COMBINE_ADD},
    {W3D_BLEND_COLOR_ARG1, W3D_ARG_PREVIOUS},
    {W3D_BLEND_COLOR_ARG2, W3D_ARG_SPECULAR},
    {W3D_BLEND_STAGE, 2},
    {W3D_BLEND_COLOR_OP, W3D_COMBINE_DISABLE},
    {TAG_DONE, 0},
};

namespace {

// A texture that failed to load (-1), or any index naming no texture, binds none:
// the unit then reads as white.
W3D_Texture* textureHandle(int32_t index) {
    if (index < 0 || index >= MAX_TEXTURES || static_cast<uint32_t>(index) >= WS->textureCount) return nullptr;
    const Texture* texture = WS->textures[index];
    return texture != nullptr ? texture->handle : nullptr;
}

}  // namespace

void KOV_BindMaterial(int index) {
    W3D_Context* context = WS->context;
    IWarp3D->W3D_InterleavedArray(context, WS->vertices, sizeof(DrawVertex), W3D_VERTEXFORMAT_DRAWVERTEX,
                                  W3D_ARRAYFLAG_DEFAULT);
    // A missing material draws as a plain, untextured one.
    const Material* material = KOV_MaterialAt(index);
    if (KOV_IsNormalMapped(index)) {
        IWarp3D->W3D_BindTexture(context, 0, textureHandle(material->normalTexture));
        IWarp3D->W3D_BindTexture(context, 1, textureHandle(material->diffuseTexture));
        IWarp3D->W3D_SetTextureBlendTags(context, kNormalMappedCombiner);
    } else {
        IWarp3D->W3D_BindTexture(context, 0, material != nullptr ? textureHandle(material->diffuseTexture) : nullptr);
        IWarp3D->W3D_SetTextureBlendTags(context, kPlainCombiner);
    }
}

// A normal texture that failed to load (-1) or has no texture object would bind nothing, which
// reads white: the light vector's components would add up as if every normal were (1, 1, 1).
bool KOV_IsNormalMapped(int64_t index) {
    const Material* material = KOV_MaterialAt(index);
    return material != nullptr && material->normalTexture != 0 && textureHandle(material->normalTexture) != nullptr;
}

const Material* KOV_MaterialAt(int64_t index) {
    if (index < 0 || index >= MAX_MATERIALS) return nullptr;
    return WS->materials[index];
}

void KOV_FreeMaterial(int index) {
    if (index < 0 || index >= MAX_MATERIALS) return;
    if (WS->materials[index] != nullptr) IExec->FreeVec(WS->materials[index]);
    WS->materials[index] = nullptr;
}
