// The engine's single state record, its table records and the program-wide globals.
#pragma once
#include <cstdint>
#include "platform/intuition.h"
#include "platform/warp3d.h"

struct Texture;  // assets/textures.h

struct Light {
    float position[3];       // world space, set by the application
    float invRadius;         // 1 / range
    float localPosition[3];  // position carried into the current model's space
    float localInvRadius;    // invRadius x the model's scale
    float color[3];
    float intensity;
    int32_t type;            // LIGHT_DYNAMIC, or any other value for a static light
};
enum : int32_t { LIGHT_DYNAMIC = 2 };

struct Material {
    char name[256];
    int32_t diffuseTexture;  // index into textures; -1 when it failed to load
    int32_t normalTexture;   // 0 = none
};

// The transformed vertex that the rasterizer reads by byte offset (W3D_VERTEXFORMAT_DRAWVERTEX).
struct DrawVertex {
    float x, y, z;  // eye space; after the batch stage screen x, y and depth
    float reserved;
    float color0[4];
    float color1[4];
    float tex0[3];  // u, v, w
    float tex1[3];
};
static_assert(sizeof(DrawVertex) == W3D_DRAWVERTEX_BYTES && offsetof(DrawVertex, x) == W3D_DRAWVERTEX_XYZ &&
                  offsetof(DrawVertex, color0) == W3D_DRAWVERTEX_COLOR0 &&
                  offsetof(DrawVertex, color1) == W3D_DRAWVERTEX_COLOR1 &&
                  offsetof(DrawVertex, tex0) == W3D_DRAWVERTEX_TEX0 &&
                  offsetof(DrawVertex, tex1) == W3D_DRAWVERTEX_TEX1,
              "the rasterizer reads DrawVertex by byte offset");

struct Plane {
    float nx, ny, nz, d;  // inside when nx*x + ny*y + nz*z + d >= 0
};

struct MatrixSlot {
    float m[16];        // row-major, element (r, c) = m[4r + c], points as column vectors
    float inverse[16];  // as last written by kovMatrixInvert
};

enum { MAX_MATERIALS = 128, MAX_TEXTURES = 256, MAX_LIGHTS = 128, MATRIX_STACK_SLOTS = 32 };

struct WorkSpace {
    Screen* screen;             // screen mode: our screen; window mode: the desktop, borrowed
    ScreenBuffer* buffers[3];   // screen mode only
    Window* window;
    W3D_Context* context;
    uint32_t width;
    uint32_t height;
    uint32_t depth;
    Material* materials[MAX_MATERIALS];
    uint32_t materialCount;
    Texture* textures[MAX_TEXTURES];
    uint32_t textureCount;
    DrawVertex* vertices;
    uint32_t vertexCount;
    uint32_t* indices;
    uint32_t indexCount;
    uint32_t currentMaterial;
    Light lights[MAX_LIGHTS];
    uint32_t lightCount;
    float frustumLeft, frustumRight, frustumBottom, frustumTop, frustumNear, frustumFar;
    Plane frustumPlanes[6];  // left, right, bottom, top, near, far
    uint8_t clipPlanes[6];
    int8_t cullState;        // straddled side planes, or -1 when culled
    float rayOrigin[3];
    float rayDirection[3];
    uint8_t matrixMode;
    MatrixSlot* matrix;
    MatrixSlot matrixStack[MATRIX_STACK_SLOTS];
    MatrixSlot* stackTop;
    uint8_t stackDepth;
    // Capacities given to KOV_OpenWorkSpace; the pipeline leaves out what would not fit them.
    uint32_t vertexCapacity;
    uint32_t indexCapacity;
    uint8_t toldTooLarge;  // the line about a model piece too large is printed once per workspace
};

extern WorkSpace* WS;

// Display and buffer protocol.
extern int windowed;
extern BitMap* bitmap;
extern uint8_t ZBuffer;
extern int buffercount;
extern int workbuffer;
extern int dispbuffer;
extern uint8_t Disp[3];
extern uint8_t Safe[3];
extern MsgPort* DispPort[3];
extern MsgPort* SafePort[3];
extern float ztrick;

// Display set-up and teardown, buffer switching.
bool KOV_OpenWorkSpace(uint32_t vertexCapacity, uint32_t indexCapacity);
// The states the set-up fixes once; depth writing and blending are set per batch.
void KOV_SetFixedStates();
void KOV_CloseWorkSpace(const char* message);
void KOV_SwitchBuffer();
void KOV_ClearZBuffer();
