#include "tools/inspect/session.h"

#include <cstdio>

#include "assets/textures.h"
#include "host/exec/tag_list.h"
#include "host/raster/warp3d_host.h"
#include "platform/exec.h"
#include "render/material.h"

Session* Session::active_ = nullptr;

Session::Session() : host_(HostWarp3DInterface()), inspected_(*host_), pixels_(64 * 64) {
    inspected_.W3D_Query = query;
    inspected_.W3D_AllocTexObjTags = allocTexObj;
    inspected_.W3D_UpdateTexImage = updateTexImage;
    IWarp3D = &inspected_;
    active_ = this;
    bitmap_ = {64, 64, 64 * 4, 32, pixels_.data()};
    const TagItem tags[] = {{W3D_CC_BITMAP, reinterpret_cast<uintptr_t>(&bitmap_)},
                            {W3D_CC_YOFFSET, 0},
                            {W3D_CC_DRIVERTYPE, W3D_DRIVER_BEST},
                            {TAG_DONE, 0}};
    uint32_t error = 0;
    workspace_.context = host_->W3D_CreateContextTags(&error, tags);
    if (!workspace_.context) {
        fprintf(stderr, "quorvex-inspect: no rasterizer context (error %d)\n", int32_t(error));
        return;
    }
    WS = &workspace_;
}

Session::~Session() {
    if (WS) {
        for (uint32_t i = 0; i < WS->textureCount; i++) KOV_FreeTexture(int32_t(i));
        for (uint32_t i = 0; i < WS->materialCount; i++) KOV_FreeMaterial(int(i));
        host_->W3D_DestroyContext(WS->context);
        WS = nullptr;
    }
    IWarp3D = host_;
    active_ = nullptr;
}

const TextureNote* Session::note(const W3D_Texture* handle) const {
    auto found = notes_.find(handle);
    return found == notes_.end() ? nullptr : &found->second;
}

uint32_t Session::query(W3D_Context* context, uint32_t what, uint32_t format) {
    return what == W3D_Q_DXT1 && active_->forceDecoding_ ? 4096 : active_->host_->W3D_Query(context, what, format);
}

W3D_Texture* Session::allocTexObj(W3D_Context* context, uint32_t* error, const TagItem* tags) {
    W3D_Texture* texture = active_->host_->W3D_AllocTexObjTags(context, error, tags);
    TextureNote note;
    for (const TagItem& tag : host::TagList(tags)) {
        if (tag.ti_Tag == W3D_ATO_WIDTH) note.width = uint32_t(tag.ti_Data);
        if (tag.ti_Tag == W3D_ATO_HEIGHT) note.height = uint32_t(tag.ti_Data);
        if (tag.ti_Tag == W3D_ATO_FORMAT) note.format = uint32_t(tag.ti_Data);
        if (tag.ti_Tag == W3D_ATO_MIPMAP) note.mipmap = uint32_t(tag.ti_Data);
    }
    if (texture) active_->notes_[texture] = note;
    return texture;
}

int32_t Session::updateTexImage(W3D_Context* context, W3D_Texture* texture, const void* image, int32_t level,
                                const uint32_t* palette) {
    auto found = active_->notes_.find(texture);
    if (found != active_->notes_.end()) found->second.levels++;
    return active_->host_->W3D_UpdateTexImage(context, texture, image, level, palette);
}
