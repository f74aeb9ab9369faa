// The one front of the rasterizer service: every call's arguments are judged here, by the same
// rules whichever driver draws, and what the calls set is kept in the context; the driver's
// table does the rest. One interface struct for each driver.
#include "host/exec/tag_list.h"
#include "host/w3d/driver.h"
#include "host/w3d/interfaces.h"

namespace host::w3d {

namespace {

// The driver table is a template argument, so each driver gets its own set of static functions.
// Having no object behind them, they fit the interface struct as plain function pointers, and each
// one reaches its driver through D.
template <const Driver& D>
struct Front {
    static W3D_Context* CreateContextTags(uint32_t* error, const TagItem* tags) {
        ContextRequest request;
        // The tags are judged before the driver is involved, so createContext only sees a request
        // that was read successfully.
        if (!ReadContextRequest(tags, request)) {
            if (error != nullptr) *error = static_cast<uint32_t>(W3D_ILLEGALINPUT);
            return nullptr;
        }
        // The driver always gets a real place for its code, as the caller's error pointer may be
        // null. Starting at success means a driver need only write on failure.
        uint32_t code = W3D_SUCCESS;
        W3D_Context* context = D.createContext(request, &code);
        if (error != nullptr) *error = code;
        return context;
    }

    static void DestroyContext(W3D_Context* context) {
        if (context != nullptr) D.destroyContext(*context);
    }

    static uint32_t Hint(W3D_Context* context, uint32_t mode, uint32_t) {
        // A hint is only judged: neither the context nor the driver is told of it.
        bool known = context != nullptr && ValidHint(mode);
        return static_cast<uint32_t>(known ? int32_t(W3D_SUCCESS) : int32_t(W3D_ILLEGALINPUT));
    }

    // The three depth buffer calls answer a missing context with W3D_NOZBUFFER, where the other
    // calls that return a status use W3D_ILLEGALINPUT.
    static int32_t AllocZBuffer(W3D_Context* context) { return context ? D.allocZBuffer(*context) : W3D_NOZBUFFER; }

    static int32_t FreeZBuffer(W3D_Context* context) { return context ? D.freeZBuffer(*context) : W3D_NOZBUFFER; }

    static int32_t ClearZBuffer(W3D_Context* context, const double* value) {
        // A null value clears to 0.0.
        return context ? D.clearZBuffer(*context, value ? *value : 0.0) : W3D_NOZBUFFER;
    }

    static int32_t WaitIdle(W3D_Context* context) {
        if (context == nullptr) return W3D_ILLEGALINPUT;
        D.waitIdle(*context);
        return W3D_SUCCESS;
    }

    // Drawing reaches the bitmap when someone waits for it or reads it: the lock has nothing to wait for.
    static int32_t LockHardware(W3D_Context* context) { return context ? W3D_SUCCESS : W3D_ILLEGALINPUT; }

    static void UnLockHardware(W3D_Context*) {}

    static int32_t SetState(W3D_Context* context, uint32_t state, uint32_t action) {
        // ChangeState judges both the state and the action, and its code is returned as it is.
        return context ? ChangeState(context->states, state, action) : W3D_ILLEGALINPUT;
    }

    static int32_t SetBlendMode(W3D_Context* context, uint32_t source, uint32_t destination) {
        // Both factors are judged before either is stored, so a refused call leaves the earlier
        // pair whole.
        if (context == nullptr || !ValidBlendFactors(source, destination)) return W3D_ILLEGALINPUT;
        context->sourceFactor = source;
        context->destinationFactor = destination;
        return W3D_SUCCESS;
    }

    static int32_t SetFrontFace(W3D_Context* context, uint32_t direction) {
        // The direction is judged but not kept, so a valid one changes nothing in the context.
        return context && ValidFrontFace(direction) ? W3D_SUCCESS : W3D_ILLEGALINPUT;
    }

    static void SetZCompareMode(W3D_Context* context, uint32_t mode) {
        // With no return value to carry an error, a mode that is not valid leaves the earlier
        // comparison in force.
        if (context != nullptr && ValidDepthCompare(mode)) context->depthCompare = mode;
    }

    static int32_t ClearBuffers(W3D_Context* context, const W3D_Color* color, const double* depth, const uint32_t*) {
        if (context == nullptr) return W3D_ILLEGALINPUT;
        // Depth goes first, and its failure returns before the colour is touched. A null pointer
        // skips its buffer, so two nulls succeed without clearing anything.
        if (depth != nullptr) {
            int32_t result = D.clearZBuffer(*context, *depth);
            if (result != W3D_SUCCESS) return result;
        }
        return color != nullptr ? D.clearColor(*context, *color) : W3D_SUCCESS;
    }

    static int32_t SetDrawRegion(W3D_Context* context, BitMap* bitmap, int32_t yOffset, const W3D_Scissor* scissor) {
        if (context == nullptr || !ValidDrawBitmap(bitmap)) return W3D_ILLEGALINPUT;
        // The bitmap is kept by pointer, so it must outlive the drawing aimed at it, while the
        // scissor is copied and may go once the call returns. Without a scissor the old rectangle
        // stays in the context, so scissored has to be tested before scissor is read.
        context->bitmap = bitmap;
        context->yOffset = yOffset;
        context->scissored = scissor != nullptr;
        if (scissor != nullptr) context->scissor = *scissor;
        return W3D_SUCCESS;
    }

    static int32_t InterleavedArray(W3D_Context* context, void* array, uint32_t stride, uint32_t format, uint32_t) {
        if (context == nullptr || !ValidVertexArray(array, stride, format)) return W3D_ILLEGALINPUT;
        // Only the address is kept, not the vertices: the array must stay in place for the draws
        // that follow. The format is judged above and not stored.
        context->vertices = static_cast<const uint8_t*>(array);
        context->vertexStride = stride;
        return W3D_SUCCESS;
    }

    static int32_t BindTexture(W3D_Context* context, uint32_t unit, W3D_Texture* texture) {
        // There are two units, 0 and 1. A null texture is accepted and leaves the unit empty.
        if (context == nullptr || unit >= 2) return W3D_ILLEGALINPUT;
        context->units[unit] = texture;
        return W3D_SUCCESS;
    }

    static int32_t SetTextureBlendTags(W3D_Context* context, const TagItem* tags) {
        return context && ParseCombiner(tags, context->combiner) ? W3D_SUCCESS : W3D_ILLEGALINPUT;
    }

    // Index values are the caller's guarantee: no driver can know the length of the vertex array.
    static int32_t DrawElements(W3D_Context* context, uint32_t primitive, uint32_t indexType, uint32_t count,
                                const void* indices) {
        // The null test must come first, since the last argument reads the context. Passing its
        // vertices lets ValidDraw judge the array declared earlier through InterleavedArray.
        if (context == nullptr || !ValidDraw(primitive, indexType, count, indices, context->vertices))
            return W3D_ILLEGALINPUT;
        // Fewer than three indices make no triangle, so a count of 2 succeeds without reaching the
        // driver. The primitive is not passed on either: drivers get only the index type, count
        // and indices.
        return count < 3 ? W3D_SUCCESS : D.drawElements(*context, indexType, count, indices);
    }

    // The context is not looked at, so the answer is the same for any context, null included.
    static uint32_t Query(W3D_Context*, uint32_t query, uint32_t) { return QueryAnswer(query); }

    static W3D_Texture* AllocTexObjTags(W3D_Context*, uint32_t* error, const TagItem* tags) {
        int32_t code = W3D_SUCCESS;
        TextureRequest request;
        // Reading and creating share one code, so whichever step fails supplies the error. The
        // driver is not called for a refused request.
        W3D_Texture* texture = ReadTextureRequest(tags, request, &code) ? D.createTexture(request, &code) : nullptr;
        if (error != nullptr) *error = static_cast<uint32_t>(code);
        return texture;
    }

    static void FreeTexObj(W3D_Context* context, W3D_Texture* texture) {
        if (texture == nullptr) return;
        // Each unit holding the texture is emptied before the driver frees it, or a later draw
        // would follow a dangling pointer. The same texture may be in both units, so the loop does
        // not stop at the first match. Only the context passed in is searched.
        if (context != nullptr)
            for (W3D_Texture*& unit : context->units)
                if (unit == texture) unit = nullptr;
        D.freeTexture(texture);
    }

    static int32_t UpdateTexImage(W3D_Context*, W3D_Texture* texture, const void* image, int32_t level,
                                  const uint32_t*) {
        if (texture == nullptr) return W3D_ILLEGALINPUT;
        uint32_t width = 0, height = 0;
        // The front keeps nothing about textures, so the size that the level is judged against
        // comes from the driver.
        D.imageSize(texture, &width, &height);
        if (!ValidLevelUpdate(image, level, width, height)) return W3D_ILLEGALINPUT;
        return D.updateTextureLevel(texture, image, level);
    }

    // Repeat, the only wrap there is, is what every texture starts with.
    static int32_t SetWrapMode(W3D_Context*, W3D_Texture* texture, uint32_t sMode, uint32_t tMode, const W3D_Color*) {
        return texture != nullptr && ValidWrap(sMode, tMode) ? W3D_SUCCESS : W3D_ILLEGALINPUT;
    }

    static int32_t SetFilter(W3D_Context*, W3D_Texture* texture, uint32_t minFilter, uint32_t magFilter) {
        // The filters are judged as a pair, then kept by the driver with the texture, not in the
        // context.
        if (texture == nullptr || !ValidFilters(minFilter, magFilter)) return W3D_ILLEGALINPUT;
        return D.setFilter(texture, minFilter, magFilter);
    }

    // The entries are matched to the fields of Warp3DIFace by position. Swapping two of the same
    // signature, such as AllocZBuffer and FreeZBuffer, would still compile and route calls to the
    // wrong function.
    static inline Warp3DIFace interface {
        {nullptr, 1}, CreateContextTags, DestroyContext, Hint, AllocZBuffer, FreeZBuffer, ClearZBuffer, WaitIdle,
            LockHardware, UnLockHardware, SetState, SetBlendMode, SetFrontFace, SetZCompareMode, ClearBuffers,
            SetDrawRegion, InterleavedArray, BindTexture, SetTextureBlendTags, DrawElements, Query, AllocTexObjTags,
            FreeTexObj, UpdateTexImage, SetWrapMode, SetFilter,
    };
};

// Handed out once the driver is ready: from then on the bitmap readers and writers ask it too.
template <const Driver& D>
Warp3DIFace* Opened(bool onDisplay, std::string* reason) {
    // A driver without an open function needs no starting. When opening fails, the return comes
    // before the bitmaps are shared, so readers and writers are not pointed at a driver that is
    // not running.
    if (D.open != nullptr && !D.open(onDisplay, reason)) return nullptr;
    ShareBitmapsWith(&D.bitmaps);
    return &Front<D>::interface;
}

}  // namespace

Warp3DIFace* GlWarp3DInterface(std::string* reason, bool onDisplay) { return Opened<kGlDriver>(onDisplay, reason); }

const std::string& GlRenderer() { return kGlDriver.renderer(); }

bool GlRendererIsSoftware() { return kGlDriver.rendersInSoftware(); }

std::string SoftRasterizerDescription() { return kSoftDriver.description(); }

DriverProbe ProbeGl(bool onDisplay, bool cheap) { return kGlDriver.probe(onDisplay, cheap); }

}  // namespace host::w3d

// This one is declared at global scope, hence the full qualification. It passes no place for a
// reason.
Warp3DIFace* HostWarp3DInterface() { return host::w3d::Opened<host::w3d::kSoftDriver>(false, nullptr); }
