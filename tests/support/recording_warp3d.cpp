/*
 * Fills a Warp3D function table with free functions that draw nothing, log their arguments and
 * answer with whatever result the test chose. Those functions are not handed a recorder, so they
 * reach it through one file-level pointer that the constructor sets and the destructor clears. A
 * call through IWarp3D appends a RasterCall, copies some of the pointed-at data while the caller
 * still has it, and then looks up its answer by the operation's name. The lookup happens during
 * the call, so a test has to fill in results before the code under test runs.
 */
#include "tests/support/recording_warp3d.h"

#include <algorithm>
#include <stdexcept>

#include "tests/support/tag_copy.h"

namespace {

// The recorder that the functions below write to. They dereference it unchecked, so the table may
// only be called while a recorder is alive.
RecordingWarp3D* active = nullptr;

uintptr_t asArg(const void* pointer) { return reinterpret_cast<uintptr_t>(pointer); }

template <typename Result>
Result result(const char* name) {
    // Narrows the stored intptr_t to the operation's own return type, so a negative code such as
    // -1 comes back as -1 from an int32_t operation.
    return static_cast<Result>(active->resultOf(name));
}

W3D_Context* createContext(uint32_t* error, const TagItem* tags) {
    active->record("W3D_CreateContextTags", {}).tags = CopyTags(tags);
    const intptr_t failure = active->resultOf("W3D_CreateContextTags");
    if (error) *error = static_cast<uint32_t>(failure);
    // One number decides both outcomes: a result of 5 gives the caller error 5 and null, while 0
    // gives error 0 and the recorder's one fake context, the same on each call.
    return failure != 0 ? nullptr : active->context();
}
// Here the context itself is the recorded argument, so a test can compare it with context(); the
// operations below leave it out.
void destroyContext(W3D_Context* context) { active->record("W3D_DestroyContext", {asArg(context)}); }
uint32_t hint(W3D_Context*, uint32_t mode, uint32_t quality) {
    active->record("W3D_Hint", {mode, quality});
    return result<uint32_t>("W3D_Hint");
}
int32_t allocZBuffer(W3D_Context*) {
    active->record("W3D_AllocZBuffer", {});
    return result<int32_t>("W3D_AllocZBuffer");
}
int32_t freeZBuffer(W3D_Context*) {
    active->record("W3D_FreeZBuffer", {});
    return result<int32_t>("W3D_FreeZBuffer");
}
int32_t clearZBuffer(W3D_Context*, const double* clearValue) {
    RasterCall& call = active->record("W3D_ClearZBuffer", {asArg(clearValue)});
    // A null pointer leaves values empty, which tells it apart from a clear to 0.0.
    if (clearValue) call.values = {*clearValue};
    return result<int32_t>("W3D_ClearZBuffer");
}
int32_t waitIdle(W3D_Context*) {
    active->record("W3D_WaitIdle", {});
    return result<int32_t>("W3D_WaitIdle");
}
int32_t lockHardware(W3D_Context*) {
    active->record("W3D_LockHardware", {});
    return result<int32_t>("W3D_LockHardware");
}
void unlockHardware(W3D_Context*) { active->record("W3D_UnLockHardware", {}); }
int32_t setState(W3D_Context*, uint32_t state, uint32_t action) {
    active->record("W3D_SetState", {state, action});
    return result<int32_t>("W3D_SetState");
}
int32_t setBlendMode(W3D_Context*, uint32_t source, uint32_t destination) {
    active->record("W3D_SetBlendMode", {source, destination});
    return result<int32_t>("W3D_SetBlendMode");
}
int32_t setFrontFace(W3D_Context*, uint32_t direction) {
    active->record("W3D_SetFrontFace", {direction});
    return result<int32_t>("W3D_SetFrontFace");
}
void setZCompareMode(W3D_Context*, uint32_t mode) { active->record("W3D_SetZCompareMode", {mode}); }
int32_t clearBuffers(W3D_Context*, const W3D_Color* color, const double* depth, const uint32_t* stencil) {
    RasterCall& call = active->record("W3D_ClearBuffers", {asArg(color), asArg(depth), asArg(stencil)});
    // The colour assignment replaces the whole list, so the depth has to be appended after it.
    // With both given, depth is values[4]; with depth alone it is values[0]. The stencil is kept
    // only as an address.
    if (color) call.values = {color->r, color->g, color->b, color->a};
    if (depth) call.values.push_back(*depth);
    return result<int32_t>("W3D_ClearBuffers");
}
int32_t setDrawRegion(W3D_Context*, BitMap* bitmap, int32_t yOffset, const W3D_Scissor* scissor) {
    // A negative offset wraps round in uintptr_t: compare -8 as static_cast<uintptr_t>(-8).
    active->record("W3D_SetDrawRegion", {asArg(bitmap), static_cast<uintptr_t>(yOffset), asArg(scissor)});
    return result<int32_t>("W3D_SetDrawRegion");
}
int32_t interleavedArray(W3D_Context*, void* array, uint32_t stride, uint32_t format, uint32_t flags) {
    // Only the address of the vertices is kept, so a test that wants to read them must keep the
    // array alive.
    active->record("W3D_InterleavedArray", {asArg(array), stride, format, flags});
    return result<int32_t>("W3D_InterleavedArray");
}
int32_t bindTexture(W3D_Context*, uint32_t unit, W3D_Texture* texture) {
    active->record("W3D_BindTexture", {unit, asArg(texture)});
    return result<int32_t>("W3D_BindTexture");
}
int32_t setTextureBlendTags(W3D_Context*, const TagItem* tags) {
    active->record("W3D_SetTextureBlendTags", {asArg(tags)}).tags = CopyTags(tags);
    return result<int32_t>("W3D_SetTextureBlendTags");
}
int32_t drawElements(W3D_Context*, uint32_t primitive, uint32_t indexType, uint32_t count, const void* indices) {
    RasterCall& call = active->record("W3D_DrawElements", {primitive, indexType, count, asArg(indices)});
    // Only 32-bit index lists are copied; for another index type, indices stays empty and the
    // count is still in args[2].
    if (indices && indexType == W3D_INDEX_ULONG) {
        const uint32_t* list = static_cast<const uint32_t*>(indices);
        call.indices.assign(list, list + count);
    }
    return result<int32_t>("W3D_DrawElements");
}
uint32_t query(W3D_Context*, uint32_t what, uint32_t destinationFormat) {
    active->record("W3D_Query", {what, destinationFormat});
    return result<uint32_t>("W3D_Query");
}
W3D_Texture* allocTexObj(W3D_Context*, uint32_t* error, const TagItem* tags) {
    active->record("W3D_AllocTexObjTags", {}).tags = CopyTags(tags);
    const intptr_t failure = active->resultOf("W3D_AllocTexObjTags");
    if (error) *error = static_cast<uint32_t>(failure);
    // Each success hands out a new handle, so two textures never compare equal.
    return failure != 0 ? nullptr : active->makeTexture();
}
// The handle's storage stays with the recorder, so a freed handle is not given out again for a
// later texture.
void freeTexObj(W3D_Context*, W3D_Texture* texture) { active->record("W3D_FreeTexObj", {asArg(texture)}); }
int32_t updateTexImage(W3D_Context*, W3D_Texture* texture, const void* image, int32_t level,
                       const uint32_t* palette) {
    active->record("W3D_UpdateTexImage",
                   {asArg(texture), asArg(image), static_cast<uintptr_t>(level), asArg(palette)});
    return result<int32_t>("W3D_UpdateTexImage");
}
int32_t setWrapMode(W3D_Context*, W3D_Texture* texture, uint32_t sMode, uint32_t tMode, const W3D_Color* border) {
    active->record("W3D_SetWrapMode", {asArg(texture), sMode, tMode, asArg(border)});
    return result<int32_t>("W3D_SetWrapMode");
}
int32_t setFilter(W3D_Context*, W3D_Texture* texture, uint32_t minFilter, uint32_t magFilter) {
    active->record("W3D_SetFilter", {asArg(texture), minFilter, magFilter});
    return result<int32_t>("W3D_SetFilter");
}

}  // namespace

RecordingWarp3D::RecordingWarp3D() : previous_(IWarp3D) {
    // Thrown before anything global changes: the destructor does not run for a half-built object,
    // so the first recorder stays installed and active.
    if (active != nullptr) throw std::logic_error("one RecordingWarp3D at a time");
    active = this;
    // A handle is just the address of a char of its own and is never read as a context or texture.
    // The deque matters: push_back leaves its elements in place, where a growing vector would move
    // them and change the handles.
    handles_.push_back(0);
    context_ = reinterpret_cast<W3D_Context*>(&handles_.back());
    // face_ is value-initialised, so an operation not assigned here stays null. Supporting another
    // one takes both a recording function above and an assignment here.
    face_.W3D_CreateContextTags = createContext;
    face_.W3D_DestroyContext = destroyContext;
    face_.W3D_Hint = hint;
    face_.W3D_AllocZBuffer = allocZBuffer;
    face_.W3D_FreeZBuffer = freeZBuffer;
    face_.W3D_ClearZBuffer = clearZBuffer;
    face_.W3D_WaitIdle = waitIdle;
    face_.W3D_LockHardware = lockHardware;
    face_.W3D_UnLockHardware = unlockHardware;
    face_.W3D_SetState = setState;
    face_.W3D_SetBlendMode = setBlendMode;
    face_.W3D_SetFrontFace = setFrontFace;
    face_.W3D_SetZCompareMode = setZCompareMode;
    face_.W3D_ClearBuffers = clearBuffers;
    face_.W3D_SetDrawRegion = setDrawRegion;
    face_.W3D_InterleavedArray = interleavedArray;
    face_.W3D_BindTexture = bindTexture;
    face_.W3D_SetTextureBlendTags = setTextureBlendTags;
    face_.W3D_DrawElements = drawElements;
    face_.W3D_Query = query;
    face_.W3D_AllocTexObjTags = allocTexObj;
    face_.W3D_FreeTexObj = freeTexObj;
    face_.W3D_UpdateTexImage = updateTexImage;
    face_.W3D_SetWrapMode = setWrapMode;
    face_.W3D_SetFilter = setFilter;
    IWarp3D = &face_;
}

RecordingWarp3D::~RecordingWarp3D() {
    // The table is a member of this object, so IWarp3D must stop pointing at it before it goes.
    IWarp3D = previous_;
    active = nullptr;
}

std::vector<std::string> RecordingWarp3D::names() const {
    std::vector<std::string> list;
    for (const RasterCall& call : calls) list.push_back(call.name);
    return list;
}

// The pointer leads into calls, so the next recorded call may invalidate it.
const RasterCall* RecordingWarp3D::find(const std::string& name) const {
    auto it = std::find_if(calls.begin(), calls.end(), [&](const RasterCall& call) { return call.name == name; });
    return it == calls.end() ? nullptr : &*it;
}

W3D_Texture* RecordingWarp3D::makeTexture() {
    handles_.push_back(0);
    return reinterpret_cast<W3D_Texture*>(&handles_.back());
}

// The returned reference holds only until the next record, which may reallocate calls; fill in
// tags, values or indices at once.
RasterCall& RecordingWarp3D::record(const char* name, std::vector<uintptr_t> args) {
    calls.push_back(RasterCall{name, std::move(args), {}, {}, {}});
    return calls.back();
}

intptr_t RecordingWarp3D::resultOf(const char* name) const {
    // Uses find, not operator[], so asking for an unset result adds no entry to the map.
    auto it = results.find(name);
    return it == results.end() ? 0 : it->second;
}
