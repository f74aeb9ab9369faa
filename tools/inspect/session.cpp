/*
 * Gives the engine a copy of the host's rasterizer interface with three entries replaced, so that
 * textures are noted as they are made and filled. The replacements are static and find their
 * session through active_, so only one session can be in use at a time. They hand the work on to
 * host_, except for the one query that forced decoding answers itself.
 */
#include "tools/inspect/session.h"

#include <cstdio>

#include "host/exec/tag_list.h"
#include "host/w3d/interfaces.h"

Session* Session::active_ = nullptr;

// The members are built in the order they are declared: inspected_ is copied from host_, and the
// workspace is given its address, so neither may move after workspace_.
Session::Session() : host_(HostWarp3DInterface()), inspected_(inspecting(*host_)), workspace_(&inspected_, 64, 64, 0) {
    active_ = this;
    if (!workspace_.ready()) fprintf(stderr, "quorvex-inspect: no rasterizer context\n");
}

Session::~Session() { active_ = nullptr; }

Warp3DIFace Session::inspecting(const Warp3DIFace& host) {
    Warp3DIFace inspected = host;
    inspected.W3D_Query = query;
    inspected.W3D_AllocTexObjTags = allocTexObj;
    inspected.W3D_UpdateTexImage = updateTexImage;
    return inspected;
}

const TextureNote* Session::note(const W3D_Texture* handle) const {
    auto found = notes_.find(handle);
    return found == notes_.end() ? nullptr : &found->second;
}

uint32_t Session::query(W3D_Context* context, uint32_t what, uint32_t format) {
    return what == W3D_Q_DXT1 && active_->forceDecoding_ ? 4096 : active_->host_->W3D_Query(context, what, format);
}

// The host goes first because its pointer is the key of the note; a failed allocation leaves none.
// A tag that is absent leaves its field at 0.
W3D_Texture* Session::allocTexObj(W3D_Context* context, uint32_t* error, const TagItem* tags) {
    W3D_Texture* texture = active_->host_->W3D_AllocTexObjTags(context, error, tags);
    TextureNote note;
    for (const TagItem& tag : host::TagList(tags)) {
        if (tag.ti_Tag == W3D_ATO_WIDTH) note.width = uint32_t(tag.ti_Data);
        if (tag.ti_Tag == W3D_ATO_HEIGHT) note.height = uint32_t(tag.ti_Data);
        if (tag.ti_Tag == W3D_ATO_FORMAT) note.format = uint32_t(tag.ti_Data);
        if (tag.ti_Tag == W3D_ATO_MIPMAP) note.mipmap = uint32_t(tag.ti_Data);
    }
    // Assigning replaces any older note, so a handle whose address is used again starts at 0
    // levels.
    if (texture) active_->notes_[texture] = note;
    return texture;
}

int32_t Session::updateTexImage(W3D_Context* context, W3D_Texture* texture, const void* image, int32_t level,
                                const uint32_t* palette) {
    auto found = active_->notes_.find(texture);
    if (found != active_->notes_.end()) found->second.levels++;
    return active_->host_->W3D_UpdateTexImage(context, texture, image, level, palette);
}
