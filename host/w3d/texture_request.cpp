/*
 * Gathers a texture's creation tags into a TextureRequest, then checks it. Unknown tags are
 * skipped, and a repeated tag overwrites the earlier value, so checking waits until the whole list
 * is read.
 */
#include "host/w3d/texture_request.h"

#include "host/exec/tag_list.h"
#include "platform/warp3d.h"

namespace host::w3d {

namespace {

constexpr uint32_t kMaxTextureSize = 4096;

// 4096 itself is accepted.
bool ValidSize(uint32_t size) { return size != 0 && size <= kMaxTextureSize; }

}  // namespace

bool ReadTextureRequest(const TagItem* tags, TextureRequest& request, int32_t* error) {
    // A reused request must not carry over values for tags absent from this list.
    request = {};
    for (const TagItem& tag : TagList(tags)) {
        switch (tag.ti_Tag) {
            case W3D_ATO_IMAGE: request.image = reinterpret_cast<const void*>(tag.ti_Data); break;
            case W3D_ATO_FORMAT: request.format = static_cast<uint32_t>(tag.ti_Data); break;
            case W3D_ATO_WIDTH: request.width = static_cast<uint32_t>(tag.ti_Data); break;
            case W3D_ATO_HEIGHT: request.height = static_cast<uint32_t>(tag.ti_Data); break;
            case W3D_ATO_MIPMAP: request.mipmapMask = static_cast<uint32_t>(tag.ti_Data); break;
            default: break;
        }
    }
    if (tags == nullptr || request.image == nullptr) {
        *error = W3D_ILLEGALINPUT;
        return false;
    }
    // The order of the checks decides the error: a bad format is reported even when the size is
    // bad too.
    if (request.format != W3D_DXT1 && request.format != W3D_R5G6B5) {
        *error = W3D_UNSUPPORTEDTEXFMT;
        return false;
    }
    if (!ValidSize(request.width) || !ValidSize(request.height)) {
        *error = W3D_UNSUPPORTEDTEXSIZE;
        return false;
    }
    return true;
}

}  // namespace host::w3d
