// What each interface call takes and what it refuses, asked of both drivers with one table:
// the two judge their arguments by the same rules.
#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>

#include "host/w3d/interfaces.h"
#include "tests/host/raster_scene.h"

namespace raster_test {

namespace {

// What a case's call works on: references and plain pointers into the one session the test body
// holds, none of them owned here. All rows share it, so whatever a taken call leaves set, such as
// a blend mode or a vertex array, is still set for the rows after it.
struct Fixture {
    Warp3DIFace& w3d;
    W3D_Context* context;
    W3D_Texture* texture;
    BitMap& bitmap;
};

struct Case {
    const char* name;
    std::function<uint32_t(Fixture&)> call;
    // Compared with the call's raw result. That is an error code in most rows, but a pixel's
    // value, a count of pixels or a query's answer in others.
    uint32_t want;
};

// The cast makes the refusal code comparable with the unsigned values the calls return.
constexpr uint32_t kTaken = W3D_SUCCESS, kRefused = uint32_t(W3D_ILLEGALINPUT);

// This and the helpers below only build the call, and the test runs it later. They capture by
// value because their parameters are gone by then; a capture by reference would dangle.
std::function<uint32_t(Fixture&)> State(uint32_t state, uint32_t action) {
    return [=](Fixture& f) { return f.w3d.W3D_SetState(f.context, state, action); };
}
std::function<uint32_t(Fixture&)> Blend(uint32_t source, uint32_t destination) {
    return [=](Fixture& f) { return f.w3d.W3D_SetBlendMode(f.context, source, destination); };
}
std::function<uint32_t(Fixture&)> Array(uint32_t stride, uint32_t format, bool withRecords = true) {
    return [=](Fixture& f) {
        // Static, so that the records outlast the call, whatever the driver keeps of the pointer
        // it was given.
        static DrawVertex records[3] = {};
        return f.w3d.W3D_InterleavedArray(f.context, withRecords ? records : nullptr, stride, format, 1);
    };
}
// Count and indices are set apart from each other because a null index pointer is judged together
// with the count: with 0 indices the table wants the draw taken, with 2 it wants it refused,
// though 2 make no triangle either.
std::function<uint32_t(Fixture&)> Draw(uint32_t primitive, uint32_t indexType, uint32_t count = 3,
                                      bool withIndices = true) {
    return [=](Fixture& f) {
        static const uint32_t indices[3] = {0, 1, 2};
        return f.w3d.W3D_DrawElements(f.context, primitive, indexType, count, withIndices ? indices : nullptr);
    };
}
// The error a context on the session's bitmap, spoilt so, is refused with, or W3D_SUCCESS.
std::function<uint32_t(Fixture&)> Create(std::function<void(BitMap&)> spoil, bool withBitmap = true) {
    return [=](Fixture& f) {
        // Only the description is copied, so spoiling it leaves the session's bitmap as it was.
        // Unless replaced, the pointer to the pixels is still the session's.
        BitMap bitmap = f.bitmap;
        spoil(bitmap);
        // Without a bitmap the second entry turns into another zero y offset: the list keeps its
        // length and its end tag, and lacks nothing but the bitmap.
        const TagItem tags[] = {
            {W3D_CC_YOFFSET, 0},
            {withBitmap ? W3D_CC_BITMAP : W3D_CC_YOFFSET, withBitmap ? reinterpret_cast<uintptr_t>(&bitmap) : 0},
            {TAG_DONE, 0}};
        uint32_t error = 0;
        W3D_Context* context = f.w3d.W3D_CreateContextTags(&error, tags);
        // A context that was made must go before this function returns, since it was made on the
        // local copy of the bitmap.
        if (context != nullptr) f.w3d.W3D_DestroyContext(context);
        return error;
    };
}
// The session's bitmap, or a spoilt copy that must be refused (a context keeps the one it takes).
std::function<uint32_t(Fixture&)> Region(std::function<void(BitMap&)> spoil = nullptr) {
    return [=](Fixture& f) {
        // An empty function stands for the unspoilt case and converts to false here. The session's
        // own bitmap is passed then, since a local copy would be gone while the context still
        // pointed to it.
        if (!spoil) return f.w3d.W3D_SetDrawRegion(f.context, &f.bitmap, 0, nullptr);
        BitMap bitmap = f.bitmap;
        spoil(bitmap);
        return f.w3d.W3D_SetDrawRegion(f.context, &bitmap, 0, nullptr);
    };
}
// How many pixels a clear in that scissor colours.
uint32_t ScissoredClear(Fixture& f, W3D_Scissor scissor) {
    const W3D_Color black{0, 0, 0, 1}, white{1, 1, 1, 1};
    // Black over the whole bitmap first, so that white left by an earlier row is not counted.
    f.w3d.W3D_ClearBuffers(f.context, &black, nullptr, nullptr);
    f.w3d.W3D_SetDrawRegion(f.context, &f.bitmap, 0, &scissor);
    f.w3d.W3D_ClearBuffers(f.context, &white, nullptr, nullptr);
    // Takes the scissor off again, since the context is shared: the next row's clears must reach
    // the whole bitmap.
    f.w3d.W3D_SetDrawRegion(f.context, &f.bitmap, 0, nullptr);
    // The clears may still be under way when their calls return, so the pixels are read only after
    // this wait.
    f.w3d.W3D_WaitIdle(f.context);
    // Opaque white is all ones in a pixel. The count walks the bitmap as a single run, which
    // relies on rows lying one after the other without padding.
    return uint32_t(std::count(f.bitmap.Pixels, f.bitmap.Pixels + f.bitmap.Width * f.bitmap.Height, 0xffffffffu));
}

// The error a texture of that size and format is refused with, or W3D_SUCCESS.
std::function<uint32_t(Fixture&)> Alloc(uint32_t format, uint32_t width, uint32_t height) {
    return [=](Fixture& f) {
        // 8192 bytes, enough for the one size that is taken: 64 x 32 at two bytes a pixel needs
        // 4096. The refused sizes can need more, as 4097 x 4 does with 32776, so they have to be
        // turned down before the image is read.
        static const std::vector<uint8_t> image(64 * 64 * 2, 0);
        const TagItem tags[] = {{W3D_ATO_IMAGE, reinterpret_cast<uintptr_t>(image.data())},
                                {W3D_ATO_FORMAT, format},
                                {W3D_ATO_WIDTH, width},
                                {W3D_ATO_HEIGHT, height},
                                {TAG_DONE, 0}};
        uint32_t error = 0;
        W3D_Texture* texture = f.w3d.W3D_AllocTexObjTags(f.context, &error, tags);
        if (texture != nullptr) f.w3d.W3D_FreeTexObj(f.context, texture);
        return error;
    };
}
std::function<uint32_t(Fixture&)> Filter(uint32_t minFilter, uint32_t magFilter) {
    return [=](Fixture& f) { return f.w3d.W3D_SetFilter(f.context, f.texture, minFilter, magFilter); };
}
std::function<uint32_t(Fixture&)> Wrap(uint32_t sMode, uint32_t tMode) {
    return [=](Fixture& f) { return f.w3d.W3D_SetWrapMode(f.context, f.texture, sMode, tMode, nullptr); };
}

const std::vector<Case>& Cases() {
    // Built at the first call and then shared by both drivers' tests, so a row may hold nothing of
    // a driver or session; all that comes in through the fixture. The rows run in this order.
    static const std::vector<Case> cases = {
        {"context", Create([](BitMap&) {}), kTaken},
        {"context without a bitmap", Create([](BitMap&) {}, false), kRefused},
        {"context, no pixels", Create([](BitMap& b) { b.Pixels = nullptr; }), kRefused},
        {"context, short rows", Create([](BitMap& b) { b.BytesPerRow = b.Width * 4 - 4; }), kRefused},
        {"known states",
         [](Fixture& f) {
             // A refused state is returned as the result, so the failure message shows which one
             // it was. Each state is enabled and then disabled, which leaves them all off for the
             // later rows.
             for (uint32_t state : {W3D_AUTOTEXMANAGEMENT, W3D_TEXMAPPING, W3D_PERSPECTIVE, W3D_GOURAUD, W3D_ZBUFFER,
                                    W3D_ZBUFFERUPDATE, W3D_BLENDING, W3D_FOGGING, W3D_DITHERING, W3D_SPECULAR,
                                    W3D_CULLFACE, W3D_STATE_EXTRA_A, W3D_STATE_EXTRA_B, W3D_STATE_EXTRA_C})
                 for (uint32_t action : {W3D_ENABLE, W3D_DISABLE})
                     if (f.w3d.W3D_SetState(f.context, state, action) != W3D_SUCCESS) return state;
             return 0u;
         },
         kTaken},
        {"state, no action", State(W3D_ZBUFFER, 3), kRefused},
        {"state, action 0", State(W3D_ZBUFFER, 0), kRefused},
        {"state 0", State(0, W3D_ENABLE), kRefused},
        {"unknown state bit", State(0x40, W3D_ENABLE), kRefused},
        {"two states at once", State(W3D_ZBUFFER | W3D_BLENDING, W3D_ENABLE), kRefused},
        {"extra state C with a bad action", State(W3D_STATE_EXTRA_C, 3), kRefused},
        {"blend one, one", Blend(W3D_ONE, W3D_ONE), kTaken},
        {"blend alpha, one less alpha", Blend(W3D_SRC_ALPHA, W3D_ONE_MINUS_SRC_ALPHA), kTaken},
        {"blend one less alpha, alpha", Blend(W3D_ONE_MINUS_SRC_ALPHA, W3D_SRC_ALPHA), kTaken},
        {"blend source 0", Blend(0, W3D_ONE), kRefused},
        {"blend destination 99", Blend(W3D_ONE, 99), kRefused},
        {"front face counter-clockwise", [](Fixture& f) { return f.w3d.W3D_SetFrontFace(f.context, W3D_CCW); }, kTaken},
        {"front face clockwise", [](Fixture& f) { return f.w3d.W3D_SetFrontFace(f.context, 2); }, kRefused},
        {"first hint", [](Fixture& f) { return f.w3d.W3D_Hint(f.context, W3D_HINT_FIRST, W3D_H_NICEST); }, kTaken},
        {"last hint", [](Fixture& f) { return f.w3d.W3D_Hint(f.context, W3D_HINT_LAST, W3D_H_NICEST); }, kTaken},
        {"hint 0", [](Fixture& f) { return f.w3d.W3D_Hint(f.context, 0, W3D_H_NICEST); }, kRefused},
        {"hint past the last", [](Fixture& f) { return f.w3d.W3D_Hint(f.context, W3D_HINT_LAST + 1, 0); }, kRefused},
        {"query DXT1", [](Fixture& f) { return f.w3d.W3D_Query(f.context, W3D_Q_DXT1, 0); }, 1},
        {"query of something else", [](Fixture& f) { return f.w3d.W3D_Query(f.context, W3D_Q_DXT1 + 1, 0); }, 0},
        {"vertex array", Array(W3D_DRAWVERTEX_BYTES, W3D_VERTEXFORMAT_DRAWVERTEX), kTaken},
        {"vertex array, longer stride", Array(W3D_DRAWVERTEX_BYTES + 8, W3D_VERTEXFORMAT_DRAWVERTEX), kTaken},
        {"vertex array, short stride", Array(W3D_DRAWVERTEX_BYTES - 8, W3D_VERTEXFORMAT_DRAWVERTEX), kRefused},
        {"vertex array, other format", Array(W3D_DRAWVERTEX_BYTES, 0x6a), kRefused},
        {"vertex array, none", Array(W3D_DRAWVERTEX_BYTES, W3D_VERTEXFORMAT_DRAWVERTEX, false), kRefused},
        {"draw, other primitive", Draw(1, W3D_INDEX_ULONG), kRefused},
        {"draw, other index type", Draw(W3D_PRIMITIVE_TRIANGLES, 3), kRefused},
        {"draw of nothing, no indices", Draw(W3D_PRIMITIVE_TRIANGLES, W3D_INDEX_ULONG, 0, false), kTaken},
        {"draw of less than a triangle, no indices", Draw(W3D_PRIMITIVE_TRIANGLES, W3D_INDEX_ULONG, 2, false), kRefused},
        {"texture unit 1", [](Fixture& f) { return f.w3d.W3D_BindTexture(f.context, 1, f.texture); }, kTaken},
        {"texture unit 2", [](Fixture& f) { return f.w3d.W3D_BindTexture(f.context, 2, f.texture); }, kRefused},
        {"draw region", Region(), kTaken},
        {"draw region, no bitmap", [](Fixture& f) { return f.w3d.W3D_SetDrawRegion(f.context, nullptr, 0, nullptr); },
         kRefused},
        {"draw region, no pixels", Region([](BitMap& b) { b.Pixels = nullptr; }), kRefused},
        {"draw region, short rows", Region([](BitMap& b) { b.BytesPerRow = b.Width * 4 - 4; }), kRefused},
        {"clear colour, clamped and rounded",
         [](Fixture& f) {
             // Red 0.5 gives 127.5 of 255, rounded up to 0x80; the NaN and the -1 both give 0;
             // alpha 2 is held at 0xff. With alpha in the top byte and red next, the pixel is
             // 0xff800000.
             const W3D_Color colour{0.5f, std::nanf(""), -1.0f, 2.0f};
             f.w3d.W3D_ClearBuffers(f.context, &colour, nullptr, nullptr);
             f.w3d.W3D_WaitIdle(f.context);
             return f.bitmap.Pixels[0];
         },
         0xff800000},
        {"scissor, its far edges past 32 bits",
         [](Fixture& f) {
             // Left, top, width and height. On the 8 x 8 bitmap, columns 6 to 7 and rows 5 to 7
             // remain, 6 pixels. The far edge, 6 + INT32_MAX, does not fit a signed 32-bit
             // integer, so a wrapped sum would lose them.
             return ScissoredClear(f, {6, 5, INT32_MAX, INT32_MAX});
         },
         2 * 3},
        {"scissor within the bitmap",
         [](Fixture& f) {
             // Columns 1 to 3 and rows 2 to 5, wholly inside, so nothing is cut off and 12 pixels
             // turn white.
             return ScissoredClear(f, {1, 2, 3, 4});
         },
         3 * 4},
        {"texture", Alloc(W3D_R5G6B5, 64, 32), kTaken},
        {"texture, other format", Alloc(0x7f, 64, 64), uint32_t(W3D_UNSUPPORTEDTEXFMT)},
        {"texture 0 wide", Alloc(W3D_R5G6B5, 0, 64), uint32_t(W3D_UNSUPPORTEDTEXSIZE)},
        {"texture 0 high", Alloc(W3D_DXT1, 64, 0), uint32_t(W3D_UNSUPPORTEDTEXSIZE)},
        {"texture 8192 high", Alloc(W3D_DXT1, 64, 8192), uint32_t(W3D_UNSUPPORTEDTEXSIZE)},
        {"texture 4097 wide", Alloc(W3D_R5G6B5, 4097, 4), uint32_t(W3D_UNSUPPORTEDTEXSIZE)},
        {"filters", Filter(W3D_LINEAR_MIP_LINEAR, W3D_NEAREST), kTaken},
        {"filters, nearest", Filter(W3D_NEAREST, W3D_LINEAR), kTaken},
        {"minifying filter 4", Filter(4, W3D_LINEAR), kRefused},
        {"magnifying filter with mipmaps", Filter(W3D_LINEAR, W3D_LINEAR_MIP_LINEAR), kRefused},
        {"filters of no texture",
         [](Fixture& f) { return f.w3d.W3D_SetFilter(f.context, nullptr, W3D_LINEAR, W3D_LINEAR); }, kRefused},
        {"wrap repeat", Wrap(W3D_REPEAT, W3D_REPEAT), kTaken},
        {"wrap s 2", Wrap(2, W3D_REPEAT), kRefused},
        {"wrap t 2", Wrap(W3D_REPEAT, 2), kRefused},
        {"wrap of no texture",
         [](Fixture& f) { return f.w3d.W3D_SetWrapMode(f.context, nullptr, W3D_REPEAT, W3D_REPEAT, nullptr); },
         kRefused},
    };
    return cases;
}

struct Driver {
    const char* name;
    // A function rather than an interface, so that the driver is opened when its test runs and not
    // when the suites are registered. It may return null, which skips the test.
    Warp3DIFace* (*open)();
};

// GoogleTest prints a parameter through this operator; without it, it would show the structure's
// bytes.
std::ostream& operator<<(std::ostream& out, const Driver& driver) { return out << driver.name; }

// Fits the OpenGL driver's entry, which wants a string for its reason, to the plain signature of
// Driver::open. The reason is dropped.
Warp3DIFace* OpenGlDriver() {
    std::string reason;
    return host::w3d::GlWarp3DInterface(&reason);
}

class DriverArguments : public ::testing::TestWithParam<Driver> {};

TEST_P(DriverArguments, TakeAndRefuseByTheSameRules) {
    // Done before the driver is opened, so that a value inherited from the environment cannot sway
    // the query rows, which want fixed answers.
    unsetenv("QUORVEX_DXT1_QUERY");
    Warp3DIFace* w3d = GetParam().open();
    if (w3d == nullptr) GTEST_SKIP() << "no OpenGL context";
    // The scissor rows' expected counts are worked out from this 8 x 8 size; change them together.
    Session s(w3d, 8, 8);
    ASSERT_NE(s.Context(), nullptr);
    // One level of 4 x 4 pixels at two bytes each, 32 bytes.
    W3D_Texture* texture = s.Texture(W3D_R5G6B5, 4, 4, {std::vector<uint8_t>(4 * 4 * 2, 0)});
    ASSERT_NE(texture, nullptr);
    Fixture fixture{s.W3D(), s.Context(), texture, s.Bitmap()};
    // EXPECT rather than ASSERT, so that one wrong answer does not hide the rows after it; the
    // row's name tells which it was.
    for (const Case& c : Cases()) EXPECT_EQ(c.call(fixture), c.want) << c.name;
}

// Becomes the end of the test's name, where GoogleTest allows only letters, digits and
// underscores, so a driver's name must keep to those.
std::string DriverName(const ::testing::TestParamInfo<Driver>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(SoftDriver, DriverArguments, ::testing::Values(Driver{"soft", &HostWarp3DInterface}),
                         DriverName);
// The OpenGL driver's instance is named as its other tests are, for the builds that leave it out.
INSTANTIATE_TEST_SUITE_P(GlDriver, DriverArguments, ::testing::Values(Driver{"gl", &OpenGlDriver}), DriverName);

}  // namespace

}  // namespace raster_test
