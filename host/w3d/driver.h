// The rasterizer service over its drivers, as one front (front.cpp) and a table of each
// driver's operations. The front judges every call's arguments by the rules of
// argument_rules.h and keeps what the calls set, in the context record every driver's own
// derives from; a driver's operations are called only with what passed.
#pragma once
#include <cstdint>
#include <string>

#include "host/w3d/argument_rules.h"
#include "host/w3d/bitmap_sync.h"
#include "host/w3d/combiner.h"
#include "host/w3d/texture_request.h"
#include "platform/warp3d.h"

// What the calls set, alike for every driver.
struct W3D_Context {
    explicit W3D_Context(const host::w3d::ContextRequest& request) : bitmap(request.bitmap), yOffset(request.yOffset) {}

    BitMap* bitmap = nullptr;  // the draw region
    int32_t yOffset = 0;
    bool scissored = false;
    W3D_Scissor scissor{};
    uint32_t states = host::w3d::kInitialStates;
    uint32_t depthCompare = host::w3d::kInitialDepthCompare;
    uint32_t sourceFactor = host::w3d::kInitialSourceFactor;
    uint32_t destinationFactor = host::w3d::kInitialDestinationFactor;
    const uint8_t* vertices = nullptr;
    uint32_t vertexStride = 0;
    W3D_Texture* units[2] = {};  // the driver's own texture objects
    host::w3d::Combiner combiner = host::w3d::DefaultCombiner();
};

namespace host::w3d {

// What opening a driver would give, found without opening it in this process.
struct DriverProbe {
    bool works = false;
    bool software = false;  // it would draw in software
    std::string reason;     // why it would not work, in one line
};

struct Driver {
    // Tells what open would give, where opening could harm the process; cheap: a software
    // answer told from the system alone, without trying, will do. Null: open is harmless.
    DriverProbe (*probe)(bool onDisplay, bool cheap);
    // Readies the driver for the process on first use, the same answer afterwards; false with a
    // one-line reason when it cannot draw. Null: always ready.
    bool (*open)(bool onDisplay, std::string* reason);
    // The name of what draws once open (the OpenGL renderer's), and whether that is software.
    const std::string& (*renderer)();
    bool (*rendersInSoftware)();
    // How it draws, for the summary at exit ("avx2, 15 threads"); null: its name says it all.
    std::string (*description)();

    // A context on the request's bitmap at its y offset; null with *error set when there is none.
    W3D_Context* (*createContext)(const ContextRequest& request, uint32_t* error);
    void (*destroyContext)(W3D_Context& context);
    int32_t (*allocZBuffer)(W3D_Context& context);
    int32_t (*freeZBuffer)(W3D_Context& context);
    int32_t (*clearZBuffer)(W3D_Context& context, double value);
    // Returns once everything drawn is in the bitmaps.
    void (*waitIdle)(W3D_Context& context);
    // The draw region within the scissor.
    int32_t (*clearColor)(W3D_Context& context, const W3D_Color& color);
    // At least one triangle, by indices of the index type into the context's vertex array.
    int32_t (*drawElements)(W3D_Context& context, uint32_t indexType, uint32_t count, const void* indices);

    W3D_Texture* (*createTexture)(const TextureRequest& request, int32_t* error);
    void (*freeTexture)(W3D_Texture* texture);
    // The size of level 0 as given at creation.
    void (*imageSize)(const W3D_Texture* texture, uint32_t* width, uint32_t* height);
    int32_t (*updateTextureLevel)(W3D_Texture* texture, const void* image, int32_t level);
    int32_t (*setFilter)(W3D_Texture* texture, uint32_t minFilter, uint32_t magFilter);

    // What the driver answers a reader or writer of its bitmaps (bitmap_sync.h).
    BitmapWriter bitmaps;
};

// The software driver (host/raster) and the OpenGL one (host/gl).
extern const Driver kSoftDriver;
extern const Driver kGlDriver;

}  // namespace host::w3d
