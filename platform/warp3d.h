// Warp3D: the rasterizer. It fills screen-space triangles with depth test, blending and
// two texture units; the engine transforms, lights and clips itself.
#pragma once
#include "platform/graphics.h"

struct W3D_Context;  // belongs to the rasterizer
struct W3D_Texture;  // a texture object

struct W3D_Color {
    float r, g, b, a;
};

struct W3D_Scissor {
    int32_t left, top, width, height;
};

// Results.
enum : int32_t {
    W3D_SUCCESS = 0,
    W3D_ILLEGALINPUT = -2,
    W3D_NOMEMORY = -3,
    W3D_NOZBUFFER = -8,
    W3D_UNSUPPORTEDTEXSIZE = -19,
    W3D_NOPALETTE = -24,
    W3D_UNSUPPORTEDTEXFMT = -28,
};

// States, switched with W3D_ENABLE / W3D_DISABLE.
enum : uint32_t { W3D_ENABLE = 1, W3D_DISABLE = 2 };
enum : uint32_t {
    W3D_AUTOTEXMANAGEMENT = 0x2,
    W3D_TEXMAPPING = 0x100,
    W3D_PERSPECTIVE = 0x200,
    W3D_GOURAUD = 0x400,
    W3D_ZBUFFER = 0x800,
    W3D_ZBUFFERUPDATE = 0x1000,
    W3D_BLENDING = 0x2000,
    W3D_FOGGING = 0x4000,
    W3D_DITHERING = 0x80000,
    W3D_SPECULAR = 0x800000,
    W3D_CULLFACE = 0x8000000,
    // Switched on once by the engine; the rasterizer accepts and ignores them.
    W3D_STATE_EXTRA_A = 0x10000000,
    W3D_STATE_EXTRA_B = 0x20000000,
    W3D_STATE_EXTRA_C = 0x80200007,
};

// Depth compare modes: a fragment passes when its depth compares so with the stored one.
enum : uint32_t { W3D_Z_GEQUAL = 3, W3D_Z_LEQUAL = 4, W3D_Z_GREATER = 5 };

// Blend factors.
enum : uint32_t { W3D_ONE = 2, W3D_SRC_ALPHA = 7, W3D_ONE_MINUS_SRC_ALPHA = 8 };

// Front face: counter-clockwise as the viewer sees it, on the screen as in eye space (its
// signed area in y-down pixel coordinates is negative).
enum : uint32_t { W3D_CCW = 1 };

// Context tags.
enum : uint32_t {
    W3D_CC_BITMAP = 0x80200000,
    W3D_CC_YOFFSET = 0x80200001,
    W3D_CC_DRIVERTYPE = 0x80200002,
    W3D_CC_FAST = 0x80200007,
    W3D_CC_MODEID = 0x80200008,
};
enum : uint32_t { W3D_DRIVER_BEST = 2 };

// Hints 1 to 10, each taking a quality.
enum : uint32_t { W3D_HINT_FIRST = 1, W3D_HINT_LAST = 10, W3D_H_NICEST = 3 };

// Texture objects.
enum : uint32_t {
    W3D_ATO_IMAGE = 0x80201000,
    W3D_ATO_FORMAT = 0x80201001,
    W3D_ATO_WIDTH = 0x80201002,
    W3D_ATO_HEIGHT = 0x80201003,
    W3D_ATO_MIPMAP = 0x80201004,  // 0: levels arrive by W3D_UpdateTexImage; else built by the rasterizer
};
enum : uint32_t { W3D_R5G6B5 = 3, W3D_DXT1 = 12 };
enum : uint32_t { W3D_NEAREST = 1, W3D_LINEAR = 2, W3D_LINEAR_MIP_LINEAR = 6 };
enum : uint32_t { W3D_REPEAT = 1 };

// Query: whether DXT1 blocks are taken as they are (answer 1) or must be decoded (above 2048).
enum : uint32_t { W3D_Q_DXT1 = 0x6f };

// Vertex arrays: the 72-byte interleaved record (position, two colours, two texture coordinates).
enum : uint32_t { W3D_VERTEXFORMAT_DRAWVERTEX = 0x6b, W3D_ARRAYFLAG_DEFAULT = 1 };
// Its fields by byte offset: x, y, z and a spare float; colour 0 RGBA; colour 1 RGB and a spare;
// unit 0's u, v and w (the perspective weight); unit 1's u, v and a spare.
enum : uint32_t {
    W3D_DRAWVERTEX_XYZ = 0,
    W3D_DRAWVERTEX_COLOR0 = 16,
    W3D_DRAWVERTEX_COLOR1 = 32,
    W3D_DRAWVERTEX_TEX0 = 48,
    W3D_DRAWVERTEX_TEX1 = 60,
    W3D_DRAWVERTEX_BYTES = 72,
};
enum : uint32_t { W3D_PRIMITIVE_TRIANGLES = 0 };
enum : uint32_t { W3D_INDEX_UWORD = 1, W3D_INDEX_ULONG = 2 };

// The texture combiner: a stage tag selects the stage that the following pairs set.
enum : uint32_t {
    W3D_BLEND_STAGE = 0x80204001,
    W3D_BLEND_COLOR_ARG1 = 0x80204002,
    W3D_BLEND_COLOR_ARG2 = 0x80204003,
    W3D_BLEND_ALPHA_OP = 0x80204008,
    W3D_BLEND_COLOR_OP = 0x8020400d,
};
enum : uint32_t {
    W3D_COMBINE_DOT3 = 1,
    W3D_COMBINE_MODULATE = 3,
    W3D_COMBINE_ADD = 5,
    W3D_COMBINE_DISABLE = 7,
    W3D_COMBINE_SELECT_PREVIOUS = 10,
};
enum : uint32_t {
    W3D_ARG_PREVIOUS = 0,
    W3D_ARG_DIFFUSE = 3,
    W3D_ARG_TEXTURE = 6,
    W3D_ARG_SPECULAR = 0x39,
};

struct Warp3DIFace {
    Interface base;

    W3D_Context* (*W3D_CreateContextTags)(uint32_t* error, const TagItem* tags);
    void (*W3D_DestroyContext)(W3D_Context* context);
    uint32_t (*W3D_Hint)(W3D_Context* context, uint32_t mode, uint32_t quality);
    int32_t (*W3D_AllocZBuffer)(W3D_Context* context);
    int32_t (*W3D_FreeZBuffer)(W3D_Context* context);
    int32_t (*W3D_ClearZBuffer)(W3D_Context* context, const double* clearValue);
    int32_t (*W3D_WaitIdle)(W3D_Context* context);
    int32_t (*W3D_LockHardware)(W3D_Context* context);
    void (*W3D_UnLockHardware)(W3D_Context* context);
    int32_t (*W3D_SetState)(W3D_Context* context, uint32_t state, uint32_t action);
    int32_t (*W3D_SetBlendMode)(W3D_Context* context, uint32_t source, uint32_t destination);
    int32_t (*W3D_SetFrontFace)(W3D_Context* context, uint32_t direction);
    void (*W3D_SetZCompareMode)(W3D_Context* context, uint32_t mode);
    // Null depth and stencil leave those buffers as they are.
    int32_t (*W3D_ClearBuffers)(W3D_Context* context, const W3D_Color* color, const double* depth,
                                const uint32_t* stencil);
    int32_t (*W3D_SetDrawRegion)(W3D_Context* context, BitMap* bitmap, int32_t yOffset, const W3D_Scissor* scissor);
    int32_t (*W3D_InterleavedArray)(W3D_Context* context, void* array, uint32_t stride, uint32_t format,
                                    uint32_t flags);
    int32_t (*W3D_BindTexture)(W3D_Context* context, uint32_t unit, W3D_Texture* texture);
    int32_t (*W3D_SetTextureBlendTags)(W3D_Context* context, const TagItem* tags);
    int32_t (*W3D_DrawElements)(W3D_Context* context, uint32_t primitive, uint32_t indexType, uint32_t count,
                                const void* indices);
    uint32_t (*W3D_Query)(W3D_Context* context, uint32_t query, uint32_t destinationFormat);

    W3D_Texture* (*W3D_AllocTexObjTags)(W3D_Context* context, uint32_t* error, const TagItem* tags);
    void (*W3D_FreeTexObj)(W3D_Context* context, W3D_Texture* texture);
    int32_t (*W3D_UpdateTexImage)(W3D_Context* context, W3D_Texture* texture, const void* image, int32_t level,
                                  const uint32_t* palette);
    int32_t (*W3D_SetWrapMode)(W3D_Context* context, W3D_Texture* texture, uint32_t sMode, uint32_t tMode,
                               const W3D_Color* border);
    int32_t (*W3D_SetFilter)(W3D_Context* context, W3D_Texture* texture, uint32_t minFilter, uint32_t magFilter);
};

extern Warp3DIFace* IWarp3D;
