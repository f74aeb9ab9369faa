// A texture file through both of the loader's paths: blocks handed over, and decoded.
#include "assets/textures.h"
#include "tests/fuzz/fuzz_workspace.h"

namespace {

bool decoding = false;
uint32_t (*hostQuery)(W3D_Context*, uint32_t, uint32_t) = nullptr;

// The choice is made at call time, so one installed pointer serves both passes.
uint32_t query(W3D_Context* context, uint32_t what, uint32_t format) {
    return decoding ? 4096 : hostQuery(context, what, format);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzWorkspace workspace;
    static Warp3DIFace rasterizer = [] {
        Warp3DIFace face = *IWarp3D;
        // Saved before the copy's pointer is replaced; afterwards query would call itself.
        hostQuery = face.W3D_Query;
        face.W3D_Query = query;
        return face;
    }();
    IWarp3D = &rasterizer;
    const std::string path = workspace.write("t.dds", data, size);
    for (bool decode : {false, true}) {
        decoding = decode;
        KOV_LoadTexture(path.c_str());
        // Emptied between the passes too, so the decoding pass does not meet the first one's
        // texture.
        workspace.clearTables();
    }
    return 0;
}
