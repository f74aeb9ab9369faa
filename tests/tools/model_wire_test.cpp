// The reader's results on their way to the importer: what is sent arrives whole, and bytes that
// do not hold together are refused, never used.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "tools/import/model_wire.h"

namespace {

// Builds one valid set of results, encodes it to a string of bytes and decodes it again: first
// untouched, then with one field spoiled, then with the bytes themselves cut, extended or altered.
// The damage cases index straight into what sample() builds and rely on its sizes of three
// vertices, two materials and two pictures, so a change to those must be carried over to them.
// Decoding gives an empty optional for bytes it refuses, which is why the tests check it before
// looking inside.
ReaderResults sample() {
    ReaderResults r;
    r.verdict = ReaderVerdict::Read;
    TriangleGroup g;
    g.material = 1;
    g.hasUv = true;
    g.vertices = {{{0, 0, 0}, {0, 0, 1}, {0, 0}}, {{1, 0, 0}, {0, 0, 1}, {1, 0}}, {{0, 1, 0}, {0, 0, 1}, {0, 1}}};
    // The second triangle is the first reversed, so a lost corner order would show. With three
    // vertices, 3 is the first index out of range.
    g.triangles = {{0, 1, 2}, {2, 1, 0}};
    r.model.groups = {g};
    ModelMaterial plain, pictured;
    plain.name = "plain";
    pictured.name = "pictured";
    // These index the pictures list below: 0 is the decoded picture, 1 the refused one.
    pictured.colourPicture = 0;
    pictured.normalPicture = 1;
    pictured.twoSided = true;
    r.model.materials = {plain, pictured};
    PictureSource decoded, refused;
    decoded.label = "skin.png";
    decoded.path = "/models/skin.png";
    // 2 x 3 texels of 4 bytes make 24. The odd value at byte 5, in the second texel, lets the
    // comparison notice texels that arrive blank.
    decoded.pixels = Image(2, 3);
    decoded.pixels.rgba[5] = 77;
    refused.label = "bumps.png";
    // A picture has either texels or a reason for having none; both together, or neither, is
    // refused further down.
    refused.unreadable = "bad huffman code";
    r.model.pictures = {decoded, refused};
    r.model.files = {"/models/m.obj", "/models/m.mtl"};
    r.report.leftOut = {{"animations", 2}};
    r.report.notFound = {"gone.png"};
    r.report.outside = {"../up.png"};
    r.report.notes = {"a note"};
    return r;
}

std::string encoded(const ReaderResults& r) {
    std::string bytes;
    EncodeResults(r, bytes);
    return bytes;
}

TEST(ModelWire, WhatIsSentArrivesWhole) {
    const ReaderResults sent = sample();
    const std::optional<ReaderResults> got = DecodeResults(encoded(sent));
    ASSERT_TRUE(got);
    ASSERT_EQ(got->model.groups.size(), 1u);
    const TriangleGroup& g = got->model.groups[0];
    EXPECT_EQ(g.material, 1);
    EXPECT_TRUE(g.hasUv);
    ASSERT_EQ(g.vertices.size(), 3u);
    EXPECT_EQ(g.vertices[2].position, (std::array<float, 3>{0, 1, 0}));
    EXPECT_EQ(g.vertices[1].uv, (std::array<float, 2>{1, 0}));
    EXPECT_EQ(g.triangles, sent.model.groups[0].triangles);
    ASSERT_EQ(got->model.materials.size(), 2u);
    EXPECT_EQ(got->model.materials[1].name, "pictured");
    EXPECT_EQ(got->model.materials[1].normalPicture, 1);
    EXPECT_TRUE(got->model.materials[1].twoSided);
    ASSERT_EQ(got->model.pictures.size(), 2u);
    EXPECT_EQ(got->model.pictures[0].pixels.rgba, sent.model.pictures[0].pixels.rgba);
    EXPECT_EQ(got->model.pictures[0].path, "/models/skin.png");
    EXPECT_EQ(got->model.pictures[1].unreadable, "bad huffman code");
    EXPECT_EQ(got->model.files, sent.model.files);
    EXPECT_EQ(got->report.leftOut, sent.report.leftOut);
    EXPECT_EQ(got->report.outside, sent.report.outside);
    EXPECT_EQ(got->report.notes, sent.report.notes);

    const std::optional<ReaderResults> refusal =
        DecodeResults(encoded({ReaderVerdict::Refused, "bad\nfile\x1b[2J \xc2\x9b \xff caf\xc3\xa9", {}, {}}));
    ASSERT_TRUE(refusal);
    // The newline, the escape byte and the two-byte control character \xc2\x9b each become one
    // space, and \xff, which is not valid UTF-8, becomes a question mark. The accented letter is
    // valid and printable, so it stays.
    EXPECT_EQ(refusal->reason, "bad file [2J   ? caf\xc3\xa9") << "one line of printable characters";
}

// What the importer could not use unchecked: an index beyond its list, a number that is not
// finite, a picture of other sides than its texels, anything cut short or beyond the end.
TEST(ModelWire, WhatDoesNotHoldTogetherIsRefused) {
    // Indices are tried just past their lists: corner 3 of three vertices, material 2 of two,
    // picture 2 of two.
    const struct {
        const char* what;
        void (*damage)(ReaderResults&);
    } cases[] = {
        {"corner", [](ReaderResults& r) { r.model.groups[0].triangles[1][2] = 3; }},
        {"material", [](ReaderResults& r) { r.model.groups[0].material = 2; }},
        {"negative material", [](ReaderResults& r) { r.model.groups[0].material = -1; }},
        {"picture", [](ReaderResults& r) { r.model.materials[0].heightPicture = 2; }},
        {"position", [](ReaderResults& r) { r.model.groups[0].vertices[0].position[1] = NAN; }},
        {"normal", [](ReaderResults& r) { r.model.groups[0].vertices[0].normal[0] = INFINITY; }},
        {"colour", [](ReaderResults& r) { r.model.materials[0].colour[0] = 2; }},
        {"no groups", [](ReaderResults& r) { r.model.groups.clear(); }},
        {"no triangles", [](ReaderResults& r) { r.model.groups[0].triangles.clear(); }},
        {"texels and a reason", [](ReaderResults& r) { r.model.pictures[0].unreadable = "both"; }},
        {"neither", [](ReaderResults& r) { r.model.pictures[1].unreadable.clear(); }},
        {"short texels", [](ReaderResults& r) { r.model.pictures[0].pixels.rgba.pop_back(); }},
        {"wide", [](ReaderResults& r) { r.model.pictures[0].pixels = Image(9000, 1); }},
        {"count", [](ReaderResults& r) { r.report.leftOut["animations"] = INT32_MAX; }},
    };
    for (const auto& c : cases) {
        // A fresh sample for each case, so that a refusal can come only from the one damage done
        // to it.
        ReaderResults r = sample();
        c.damage(r);
        EXPECT_FALSE(DecodeResults(encoded(r))) << c.what;
    }
    const std::string whole = encoded(sample());
    // Each proper prefix, the empty one included. The full length is left out because it decodes.
    for (size_t size = 0; size < whole.size(); ++size)
        ASSERT_FALSE(DecodeResults(whole.substr(0, size))) << "cut at " << size;
    EXPECT_FALSE(DecodeResults(whole + "x")) << "beyond the end";
    std::string huge = whole;
    // 2^40 groups cannot fit in so few bytes. The count has to be refused before memory is set
    // aside for it.
    const uint64_t many = uint64_t(1) << 40;
    // Copied bytewise, since offset 13 is not aligned for a 64-bit number.
    std::memcpy(&huge[8 + 1 + 4], &many, sizeof many);  // the groups' count
    EXPECT_FALSE(DecodeResults(huge));
}

// Whatever a byte becomes, what is taken holds together.
TEST(ModelWire, AnyChangedByteIsRefusedOrHoldsTogether) {
    const std::string whole = encoded(sample());
    // The three masks flip the lowest bit, the highest bit and all eight. None is zero, so the
    // byte does change each time.
    for (size_t at = 0; at < whole.size(); ++at)
        for (unsigned char flip : {0x01, 0x80, 0xff}) {
            std::string bytes = whole;
            bytes[at] = char(bytes[at] ^ flip);
            const std::optional<ReaderResults> got = DecodeResults(bytes);
            // Refusal is not demanded: a changed letter in a name, for example, still gives sound
            // results. Only results that claim to hold a model are checked further.
            if (!got || got->verdict != ReaderVerdict::Read) continue;
            for (const TriangleGroup& g : got->model.groups) {
                // The cast turns a negative index into a huge one, so this one comparison catches
                // both ends.
                ASSERT_LT(size_t(g.material), got->model.materials.size()) << at;
                for (const auto& t : g.triangles)
                    for (uint32_t c : t) ASSERT_LT(c, g.vertices.size()) << at;
                for (const ModelVertex& v : g.vertices) ASSERT_TRUE(std::isfinite(v.position[0])) << at;
            }
            // A picture without texels passes only if its sides multiply to 0.
            for (const PictureSource& p : got->model.pictures)
                ASSERT_EQ(p.pixels.rgba.size(), size_t(p.pixels.width) * p.pixels.height * 4) << at;
        }
}

}  // namespace
