// The engine's surroundings for one inspection: a workspace with the host's rasterizer on a
// small bitmap, with a note of what each texture object was made from.
#pragma once
#include <cstdint>
#include <map>

#include "tools/common/offscreen_workspace.h"

struct TextureNote {
    uint32_t width = 0, height = 0, format = 0, mipmap = 0;
    uint32_t levels = 0;  // handed over one by one
};

class Session {
public:
    Session();
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    bool ready() const { return workspace_.ready(); }
    // Makes the rasterizer ask for decoded textures, whatever it takes itself.
    void forceDecoding() { forceDecoding_ = true; }
    const TextureNote* note(const W3D_Texture* handle) const;

private:
    static Warp3DIFace inspecting(const Warp3DIFace& host);
    static uint32_t query(W3D_Context* context, uint32_t what, uint32_t format);
    static W3D_Texture* allocTexObj(W3D_Context* context, uint32_t* error, const TagItem* tags);
    static int32_t updateTexImage(W3D_Context* context, W3D_Texture* texture, const void* image, int32_t level,
                                  const uint32_t* palette);

    static Session* active_;
    Warp3DIFace* host_;
    Warp3DIFace inspected_;
    OffscreenWorkspace workspace_;
    bool forceDecoding_ = false;
    std::map<const W3D_Texture*, TextureNote> notes_;
};
