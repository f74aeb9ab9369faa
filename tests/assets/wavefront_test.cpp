/*
 * Loads small Wavefront models from text and checks the Subs that come out: welding, texture
 * coordinates, tangent frames, polygon cutting, materials and line models. A test passes its text
 * to loadModelText, or a path to loadModel, and gets back the model together with what was printed
 * to standard output and standard error. Materials and textures go into the tables in WS, which
 * outlive a load and can be seen by a second one in the same test. The polygon tests measure the
 * triangles, so they do not depend on which diagonals are chosen.
 */
#include <cmath>

#include "tests/assets/assets_fixture.h"

namespace {

using WavefrontTest = AssetsTest;
using ::testing::HasSubstr;

// Nine lines and no face, so each test adds its own. Every position has a texture coordinate and a
// normal of the same number, and the three normals are equal.
const char* kTriangle =
    "v 0 0 0\nv 1 0 0\nv 0 1 0\n"
    "vt 0 0\nvt 1 0\nvt 0 1\n"
    "vn 0 0 1\nvn 0 0 1\nvn 0 0 1\n";

// The order of the corners counts, because it carries the facing. The indices are floats, but
// small whole numbers, so they can be compared exactly.
void expectTriangle(const Sub* sub, uint32_t j, float a, float b, float c) {
    EXPECT_EQ(sub->triangles[j].index[0], a);
    EXPECT_EQ(sub->triangles[j].index[1], b);
    EXPECT_EQ(sub->triangles[j].index[2], c);
}

TEST_F(WavefrontTest, OneFaceGivesThreeVerticesWithVFlipped) {
    const Loaded loaded = loadModelText(std::string(kTriangle) + "usemtl x\nf 1/1/1 2/2/2 3/3/3\n");
    ASSERT_NE(loaded.model, nullptr) << loaded.err;
    EXPECT_EQ(loaded.out, "");
    EXPECT_EQ(loaded.model->loaded, 1);
    ASSERT_EQ(loaded.model->subCount, 1u);
    const Sub* sub = loaded.model->subs[0];
    ASSERT_EQ(sub->vertexCount, 3u);
    ASSERT_EQ(sub->triangleCount, 1u);
    expectTriangle(sub, 0, 0, 1, 2);
    EXPECT_EQ(sub->lightMode, 1);
    // Stored v is 1 minus the file's: corner 1 has 0 and becomes 1, corner 3 has 1 and becomes 0.
    EXPECT_EQ(sub->vertices[0].v, 1.0f);
    EXPECT_EQ(sub->vertices[2].v, 0.0f);
    EXPECT_EQ(sub->vertices[1].u, 1.0f);
    for (uint32_t i = 0; i < 3; i++) {
        const MeshVertex& v = sub->vertices[i];
        EXPECT_EQ(v.color0[3], 1.0f);
        EXPECT_EQ(v.color1[3], 1.0f);
        EXPECT_EQ(v.color0[0] + v.color1[2], 0.0f);
        EXPECT_EQ(v.nz, 1.0f);
        // Tangent along increasing u, bitangent along increasing v as written in the file.
        EXPECT_EQ(v.tx, 1.0f);
        EXPECT_EQ(v.ty, 0.0f);
        EXPECT_EQ(v.by, 1.0f);
        EXPECT_EQ(v.bz, 0.0f);
    }
    EXPECT_EQ(sub->maxX, 1.0f);
    EXPECT_EQ(sub->maxY, 1.0f);
    EXPECT_EQ(sub->minZ, 0.0f);
}

TEST_F(WavefrontTest, CornersWeldOnlyWhenPositionNormalAndTexCoordAgree) {
    const std::string square = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvn 0 0 1\nvn 0 0 -1\n";
    // Two corners of the second face match vertices already made, so position 4 alone adds one: 3
    // + 1 = 4, and the face becomes 0, 2, 3.
    const Loaded shared = loadModelText(square + "usemtl a\nf 1/1/1 2/1/1 3/1/1\nf 1/1/1 3/1/1 4/1/1\n");
    ASSERT_NE(shared.model, nullptr) << shared.err;
    EXPECT_EQ(shared.model->subs[0]->vertexCount, 4u);
    expectTriangle(shared.model->subs[0], 1, 0, 2, 3);
    // The positions are the same, but the second face uses the other normal. A vertex holds one
    // normal, so nothing can be shared: 3 + 3 = 6.
    const Loaded split = loadModelText(square + "usemtl a\nf 1/1/1 2/1/1 3/1/1\nf 1/1/2 3/1/2 4/1/2\n");
    ASSERT_NE(split.model, nullptr) << split.err;
    EXPECT_EQ(split.model->subs[0]->vertexCount, 6u);
    expectTriangle(split.model->subs[0], 1, 3, 4, 5);
}

TEST_F(WavefrontTest, PositiveAndNegativeZeroWeld) {
    // Position 4 equals position 1 although their sign bits differ. A weld that compared raw bytes
    // would give 4 vertices, not 3.
    const Loaded loaded = loadModelText(
        "v 0 0 0\nv 1 0 0\nv 0 1 0\nv -0 -0 -0\nvt 0 0\nvn 0 0 1\nusemtl a\nf 1/1/1 2/1/1 3/1/1\nf 4/1/1 2/1/1 3/1/1\n");
    ASSERT_NE(loaded.model, nullptr) << loaded.err;
    EXPECT_EQ(loaded.model->subs[0]->vertexCount, 3u);
}

TEST_F(WavefrontTest, NonFiniteNormalsAndTexCoordsTakeTheStandInsOfMissingOnes) {
    const Loaded loaded = loadModelText(
        "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt nan 0\nvt 1 inf\nvn nan 0 1\nvn 0 0 inf\n"
        "usemtl a\nf 1/1/1 2/2/2 3/1/1\n");
    ASSERT_NE(loaded.model, nullptr) << loaded.err;
    const Sub* sub = loaded.model->subs[0];
    for (uint32_t i = 0; i < sub->vertexCount; i++) {
        EXPECT_EQ(sub->vertices[i].u, 0.0f);
        EXPECT_EQ(sub->vertices[i].v, 0.0f);
        EXPECT_EQ(sub->vertices[i].nz, 1.0f);  // the smoothed normal of the position
    }
}

TEST_F(WavefrontTest, EveryTextFormGivesTheSameModel) {
    const std::string lines[] = {"v 0 0 0", "v 1 0 0", "v 0 1 0", "v 1 1 0", "f 1 2 4 3 # a quad"};
    // Every line gets the line end under test, the last one included.
    const auto joined = [&](const std::string& end) {
        std::string text;
        for (const std::string& line : lines) text += line + end;
        return text;
    };
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"LF", joined("\n")},
        {"CRLF", joined("\r\n")},
        {"CR", joined("\r")},
        {"no last line end", joined("\n").substr(0, joined("\n").size() - 1)},
        {"byte-order mark", "\xef\xbb\xbf" + joined("\r\n")},
        {"long comments and names", "# " + std::string(300000, 'c') + "\ng " + std::string(70000, 'g') + "\r\n" +
                                        joined("\n") + "#" + std::string(100000, '#')},
        {"blank lines between", joined("\r\n\r\n\n\r")},
    };
    for (const auto& c : cases) {
        const Loaded loaded = loadModelText(c.text);
        ASSERT_NE(loaded.model, nullptr) << c.name << ": " << loaded.err;
        EXPECT_EQ(loaded.err, "") << c.name;
        ASSERT_EQ(loaded.model->subCount, 1u) << c.name;
        // The quad's two triangles share a diagonal, so four vertices serve six corners. A lost
        // line end would join two lines and spoil the face or a position.
        EXPECT_EQ(loaded.model->subs[0]->vertexCount, 4u) << c.name;
        EXPECT_EQ(loaded.model->subs[0]->triangleCount, 2u) << c.name;
    }
}

// Large enough to cross many chunks of the reader, so that a CRLF is cut between two of them.
TEST_F(WavefrontTest, MixedLineEndsAcrossTheWholeFileGiveTheSameModel) {
    std::vector<std::string> lines;
    // A grid 97 points wide: point i is in column i % 97 and row i / 97.
    for (int i = 0; i < 20000; i++) lines.push_back("v " + std::to_string(i % 97) + " " + std::to_string(i / 97) + " 0");
    // Positions are numbered from 1, and adding 97 moves one row on. The largest number a face
    // uses is i + 98, which must stay within the 20000 positions.
    for (int i = 1; i + 98 <= 20000; i += 3) {
        char face[64];
        snprintf(face, sizeof face, "f %d %d %d %d", i, i + 1, i + 98, i + 97);
        lines.push_back(face);
        // Comments of varied length shift the places where the reader's chunks are cut.
        if (i % 50 == 1) lines.push_back("# " + std::string(size_t(i % 7000), '#'));
    }
    std::string plain, mixed;
    uint32_t state = 7;
    for (const std::string& line : lines) {
        plain += line + "\n";
        state = state * 1103515245u + 12345u;
        // CRLF is listed twice, so about half of the lines get it.
        const char* ends[] = {"\n", "\r\n", "\r", "\r\n"};
        mixed += line + ends[(state >> 16) % 4];
    }
    const Loaded a = loadModel(write("plain.obj", plain));
    const Loaded b = loadModel(write("mixed.obj", mixed));
    ASSERT_NE(a.model, nullptr) << a.err;
    ASSERT_NE(b.model, nullptr) << b.err;
    const Sub* sa = a.model->subs[0];
    const Sub* sb = b.model->subs[0];
    ASSERT_EQ(sa->vertexCount, sb->vertexCount);
    ASSERT_EQ(sa->triangleCount, sb->triangleCount);
    // Guards against both loads falling short in the same way. The 6634 quads should give 13268
    // triangles.
    EXPECT_GT(sa->triangleCount, 10000u);
    // Bytes can be compared because both files hold the same lines, and so must give the same
    // vertices in the same order.
    EXPECT_EQ(memcmp(sa->vertices, sb->vertices, sa->vertexCount * sizeof(MeshVertex)), 0);
    EXPECT_EQ(memcmp(sa->triangles, sb->triangles, sa->triangleCount * sizeof(Triangle)), 0);
}

TEST_F(WavefrontTest, DataLinesAreReadWholeUpTo65535Characters) {
    // A polygon's line: "f 1 2 3 ..." padded with blanks to its length.
    const std::string header = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
    // "f 1 2 3" is 7 characters, and blanks fill the rest. The newline is added by the caller and
    // does not count towards the limit.
    const auto face = [](size_t length) { return "f 1 2 3" + std::string(length - 7, ' '); };
    const Loaded longest = loadModelText(header + face(65535) + "\n");
    ASSERT_NE(longest.model, nullptr) << longest.err;
    const Loaded tooLong = loadModelText(header + face(65536) + "\n");
    EXPECT_EQ(tooLong.model, nullptr);
    EXPECT_EQ(tooLong.err, files_.path() + "/model.obj:4: line longer than 65535 characters\n");
}

TEST_F(WavefrontTest, EachUsemtlLineStartsASubAndAnUnknownNameGivesMaterialZero) {
    // Materials are numbered in the order of the library: A is 0 and B is 1.
    write("m.mtl", "newmtl A\nnewmtl B\n");
    const Loaded loaded = loadModelText(std::string("mtllib m.mtl\n") + kTriangle +
                                        "usemtl B\nf 1/1/1 2/2/2 3/3/3\nusemtl A\nf 1/1/1 2/2/2 3/3/3\n"
                                        "usemtl B\nf 1/1/1 2/2/2 3/3/3\nf 1/1/1 2/2/2 3/3/3\nusemtl C\nusemtl A\n");
    ASSERT_NE(loaded.model, nullptr) << loaded.err;
    // Each of the five usemtl lines has its own Sub. B comes back as a new one instead of joining
    // the earlier one.
    ASSERT_EQ(loaded.model->subCount, 5u);
    const Object* model = loaded.model;
    EXPECT_EQ(model->subs[0]->material, 1u);
    EXPECT_EQ(model->subs[1]->material, 0u);
    EXPECT_EQ(model->subs[2]->material, 1u);
    EXPECT_EQ(model->subs[2]->triangleCount, 2u);
    EXPECT_EQ(model->subs[3]->material, 0u);  // C is in no library
    // A "usemtl" line followed by another: no triangles, no vertices, the box stays zero.
    EXPECT_EQ(model->subs[3]->vertexCount, 0u);
    EXPECT_EQ(model->subs[3]->triangleCount, 0u);
    EXPECT_EQ(model->subs[3]->maxX, 0.0f);
    EXPECT_EQ(model->subs[3]->lightMode, 1);
}

TEST_F(WavefrontTest, WithoutALibraryEveryNameIsLookedUpWithAHyphen) {
    write("m.mtl", "newmtl x\n");
    // This load leaves x in the material table under its library's name, where the next load must
    // not take it for its own.
    ASSERT_NE(loadModel(write("a.obj", std::string("mtllib m.mtl\n") + kTriangle)).model, nullptr);
    ASSERT_EQ(WS->materialCount, 1u);
    // The second model names no library: its "x" is looked up as "-x", which nothing carries.
    const Loaded loaded = loadModelText(std::string(kTriangle) + "usemtl x\nf 1 2 3\n");
    ASSERT_NE(loaded.model, nullptr);
    EXPECT_EQ(loaded.model->subs[0]->material, 0u);
}

TEST_F(WavefrontTest, FacesBeforeAnyUsemtlGoToASubOfTheirOwn) {
    write("m.mtl", "newmtl skin\nnewmtl bone\n");
    const Loaded loaded =
        loadModelText(std::string("mtllib m.mtl\n") + kTriangle + "f 1 2 3\nf 3 2 1\nusemtl bone\nf 1 2 3\n");
    ASSERT_NE(loaded.model, nullptr) << loaded.err;
    ASSERT_EQ(loaded.model->subCount, 2u);
    // With no usemtl in force the material falls to 0, as for an unknown name, and not to bone,
    // the one defined last.
    EXPECT_EQ(loaded.model->subs[0]->material, 0u);
    EXPECT_EQ(loaded.model->subs[0]->triangleCount, 2u);
    EXPECT_EQ(loaded.model->subs[1]->material, 1u);
    EXPECT_EQ(loaded.model->subs[1]->triangleCount, 1u);
}

TEST_F(WavefrontTest, EveryCornerFormIsRead) {
    const struct {
        const char* face;
        float u1, v1;   // texture coordinate of the second corner
        float nz;       // normal of the first corner
    } cases[] = {
        {"f 1/1/1 2/2/1 3/3/1", 1, 1, 1},
        {"f 1/1 2/2 3/3", 1, 1, 1},        // the smoothed normal of the position
        {"f 1//2 2//2 3//2", 0, 0, -1},    // texture coordinate (0, 0)
        {"f 1 2 3", 0, 0, 1},
        {"f\t1/1/2   2/2/2\t3/3/2 \r", 1, 1, -1},
    };
    const std::string header = "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\nvn 0 0 1\nvn 0 0 -1\n";
    // The second corner's coordinate is (1, 0) in the file and (1, 1) after the flip; when none is
    // given it is stored as (0, 0). Normal 2 points to -z and must win over the smoothed normal,
    // which is +z for this face.
    for (const auto& c : cases) {
        // The last form ends in a CR, which makes a CRLF with the newline added here.
        const Loaded loaded = loadModelText(header + c.face + "\n");
        ASSERT_NE(loaded.model, nullptr) << c.face << ": " << loaded.err;
        const Sub* sub = loaded.model->subs[0];
        ASSERT_EQ(sub->vertexCount, 3u) << c.face;
        EXPECT_EQ(sub->vertices[1].u, c.u1) << c.face;
        EXPECT_EQ(sub->vertices[1].v, c.v1) << c.face;
        EXPECT_EQ(sub->vertices[0].nz, c.nz) << c.face;
        EXPECT_EQ(sub->vertices[2].y, 1.0f) << c.face;
    }
}

TEST_F(WavefrontTest, PolygonsAreCutIntoTrianglesThatKeepTheirFacing) {
    // A convex quad, an L-shaped hexagon (concave at corner 6), and a quad facing -z.
    const Loaded loaded = loadModelText(
        "v 0 0 0\nv 2 0 0\nv 2 1 0\nv 1 1 0\nv 1 2 0\nv 0 2 0\n"
        "usemtl a\nf 1 2 3 6\nf 1 2 3 4 5 6 # an L\nf 6 3 2 1\n");
    ASSERT_NE(loaded.model, nullptr) << loaded.err;
    EXPECT_EQ(loaded.err, "");
    const Sub* sub = loaded.model->subs[0];
    // A polygon of n corners gives n - 2 triangles.
    ASSERT_EQ(sub->triangleCount, 2u + 4u + 2u);
    double area = 0.0;  // signed, counter-clockwise positive, in the xy plane
    for (uint32_t j = 0; j < sub->triangleCount; j++) {
        const MeshVertex* v[3];
        for (int c = 0; c < 3; c++) v[c] = &sub->vertices[uint32_t(sub->triangles[j].index[c])];
        // The z part of the cross product of two edges is twice the signed area, positive when the
        // corners turn counter-clockwise.
        const double a = (v[1]->x - v[0]->x) * (v[2]->y - v[0]->y) - (v[1]->y - v[0]->y) * (v[2]->x - v[0]->x);
        // Triangles 0 to 5 come from the two faces that look towards +z, the rest from the one
        // that looks towards -z. Zero is let through, so a flat triangle does not fail.
        EXPECT_GE(j < 6 ? a : -a, 0.0) << "triangle " << j << " turned over";
        area += a / 2;
        // No triangle of the L covers the notch above (1, 1) to (2, 2).
        if (j >= 2 && j < 6) {
            const double cx = (v[0]->x + v[1]->x + v[2]->x) / 3, cy = (v[0]->y + v[1]->y + v[2]->y) / 3;
            // A triangle on positions 3, 4 and 5 would be centred on (4/3, 4/3) and fail here.
            EXPECT_FALSE(cx > 1.0 && cy > 1.0) << "triangle " << j;
        }
    }
    // The first and last faces run through the same four corners in opposite directions, so their
    // areas cancel. What remains is the L's 3: 2 x 1 below and 1 x 1 above.
    EXPECT_NEAR(area, 2.0 + 3.0 - 2.0, 1e-6);
}

// Star-shaped polygons (concave at most corners) of 4 to 60 corners with random radii, in
// random planes, wound either way: each one's triangles turn as it does and cover its area.
TEST_F(WavefrontTest, ConcavePolygonsAreCutRightInAnyPlane) {
    uint32_t state = 99;
    auto random = [&] {
        // The fixed starting state gives the same polygons on each run. The upper 24 bits make a
        // number from 0 up to, but not including, 1.
        state = state * 1664525u + 1013904223u;
        return double(state >> 8) / double(1u << 24);
    };
    struct Polygon {
        int corners;
        double area;  // signed, in the plane's own coordinates
        // The axes of the polygon's plane, kept so that loaded vertices can be brought back to two
        // dimensions.
        double e1[3], e2[3];
    };
    std::vector<Polygon> polygons;
    std::string vertices, faces;
    int written = 0;
    for (int k = 0; k < 40; k++) {
        // random() stays below 1, so int(random() * 57) is 0 to 56 and there are 4 to 60 corners.
        Polygon polygon{4 + int(random() * 57), 0.0, {}, {}};
        // Two unit vectors across each other: the plane's axes.
        const double yaw = 2 * M_PI * random(), pitch = M_PI * (random() - 0.5), roll = 2 * M_PI * random();
        // u is the plane's normal. w is a unit vector at right angles to it with z at 0, and v is
        // the cross product of u and w, so w and v span the plane. The roll then turns them within
        // it. The results have unit length without being normalised.
        const double u[3] = {std::cos(yaw) * std::cos(pitch), std::sin(yaw) * std::cos(pitch), std::sin(pitch)};
        const double w[3] = {-std::sin(yaw), std::cos(yaw), 0.0};
        const double v[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
        for (int c = 0; c < 3; c++) {
            polygon.e1[c] = std::cos(roll) * w[c] + std::sin(roll) * v[c];
            polygon.e2[c] = -std::sin(roll) * w[c] + std::cos(roll) * v[c];
        }
        const bool clockwise = random() < 0.5;
        std::vector<double> px, py;
        for (int i = 0; i < polygon.corners; i++) {
            // The angle goes round the centre in even steps and the radius is between 0.2 and 1,
            // so the edges cannot cross. A negative step winds the polygon clockwise.
            const double angle = (clockwise ? -2 : 2) * M_PI * i / polygon.corners, radius = 0.2 + 0.8 * random();
            px.push_back(radius * std::cos(angle));
            py.push_back(radius * std::sin(angle));
            char line[128];
            // Polygons reach at most 1 from their centres, which lie 5 apart along x, so no two of
            // them share a position and none is smoothed into the next.
            snprintf(line, sizeof line, "v %.7f %.7f %.7f\n", 5 * k + px[i] * polygon.e1[0] + py[i] * polygon.e2[0],
                     px[i] * polygon.e1[1] + py[i] * polygon.e2[1], px[i] * polygon.e1[2] + py[i] * polygon.e2[2]);
            vertices += line;
        }
        faces += "f";
        for (int i = 0; i < polygon.corners; i++) {
            char corner[16];
            // Positions are numbered from 1 across the whole file, in step with the v lines.
            snprintf(corner, sizeof corner, " %d", ++written);
            faces += corner;
            const int j = (i + 1) % polygon.corners;
            // The shoelace formula: half of px[i] * py[j] - px[j] * py[i], summed over the edges,
            // is the signed area, negative for a clockwise polygon.
            polygon.area += (px[i] * py[j] - px[j] * py[i]) / 2;
        }
        faces += "\n";
        polygons.push_back(polygon);
    }
    const Loaded loaded = loadModelText(vertices + faces);
    ASSERT_NE(loaded.model, nullptr) << loaded.err;
    const Sub* sub = loaded.model->subs[0];
    uint32_t j = 0;
    for (size_t k = 0; k < polygons.size(); k++) {
        const Polygon& polygon = polygons[k];
        double area = 0.0;
        // This relies on triangles coming out in the order of the faces, corners - 2 for each
        // polygon. j runs on through the whole Sub.
        for (int t = 0; t < polygon.corners - 2; t++, j++) {
            ASSERT_LT(j, sub->triangleCount);
            double x[3], y[3];
            for (int c = 0; c < 3; c++) {
                const MeshVertex& m = sub->vertices[uint32_t(sub->triangles[j].index[c])];
                // The polygon's offset along x comes off first. The products with e1 and e2 then
                // give its coordinates in the plane.
                const double p[3] = {m.x - 5.0 * double(k), m.y, m.z};
                x[c] = p[0] * polygon.e1[0] + p[1] * polygon.e1[1] + p[2] * polygon.e1[2];
                y[c] = p[0] * polygon.e2[0] + p[1] * polygon.e2[1] + p[2] * polygon.e2[2];
            }
            const double a = ((x[1] - x[0]) * (y[2] - y[0]) - (y[1] - y[0]) * (x[2] - x[0])) / 2;
            // The sign must agree with the polygon's winding. The small allowance covers rounding
            // to seven decimals and to float, which can tip a thin sliver over.
            EXPECT_GT(polygon.area > 0 ? a : -a, -1e-6) << "polygon " << k << ", triangle " << t << " turned over";
            area += a;
        }
        // An overlap would add to the total and a gap would take from it.
        EXPECT_NEAR(area, polygon.area, 1e-4) << "polygon " << k << " of " << polygon.corners << " corners";
    }
    // No triangles may be left over after the last polygon.
    EXPECT_EQ(j, sub->triangleCount);
}

TEST_F(WavefrontTest, FramesAreFiniteWhereTexCoordsGiveNoTangent) {
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"coordinates on one line", "vt 0 0\nvt 1 1\nvt 2 2\nf 1/1 2/2 3/3\n"},
        {"one coordinate for all", "vt 0.5 0.5\nf 1/1 2/1 3/1\n"},
        {"no coordinates", "f 1 2 3\n"},
        {"mirrored halves cancel", "v 0 -1 0\nvt 0 0\nvt 1 0\nvt 0 1\nvt 0 -1\nf 1/1 2/2 3/3\nf 1/1 4/4 2/2\n"},
        {"a face without area", "f 1 1 2\nf 1 2 3\n"},
    };
    // In the first case the coordinate edges (1, 1) and (2, 2) have determinant 1 * 2 - 1 * 2 = 0,
    // by which a tangent worked out from them would be divided. The face 1 1 2 has two equal
    // corners and so no normal of its own either.
    for (const auto& c : cases) {
        const Loaded loaded = loadModelText("v 0 0 0\nv 1 0 0\nv 0 1 0\n" + c.text);
        ASSERT_NE(loaded.model, nullptr) << c.name << ": " << loaded.err;
        const Sub* sub = loaded.model->subs[0];
        for (uint32_t i = 0; i < sub->vertexCount; i++) {
            const MeshVertex& v = sub->vertices[i];
            // Reads the vertex as a row of floats from x on. This holds while MeshVertex has x
            // first and nothing but floats in it.
            const float* f = &v.x;
            for (size_t k = 0; k < sizeof(MeshVertex) / sizeof(float); k++)
                ASSERT_TRUE(std::isfinite(f[k])) << c.name << ", vertex " << i << ", float " << k;
            // Unit, across each other, across the normal.
            EXPECT_NEAR(v.tx * v.tx + v.ty * v.ty + v.tz * v.tz, 1.0f, 1e-5) << c.name;
            EXPECT_NEAR(v.bx * v.bx + v.by * v.by + v.bz * v.bz, 1.0f, 1e-5) << c.name;
            EXPECT_NEAR(v.tx * v.bx + v.ty * v.by + v.tz * v.bz, 0.0f, 1e-5) << c.name;
            EXPECT_NEAR(v.tx * v.nx + v.ty * v.ny + v.tz * v.nz, 0.0f, 1e-5) << c.name;
        }
    }
    // Built from the normal (0, 0, 1): the frame a face in the xy plane mapped along x and y has.
    const Loaded flat = loadModelText("v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    ASSERT_NE(flat.model, nullptr);
    const MeshVertex& v = flat.model->subs[0]->vertices[0];
    EXPECT_EQ(v.tx, 1.0f);
    EXPECT_EQ(v.by, 1.0f);
}

TEST_F(WavefrontTest, SmoothingSumsTheFramesOfTheFacesAroundAPosition) {
    // Two faces at right angles share the edge 1-2: its vertices get the mean of both normals.
    const Loaded loaded = loadModelText(
        "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 -1\nvt 0 0\nvt 1 0\nvt 0 1\n"
        "f 1/1 2/2 3/3\nf 1/1 2/2 4/3\n");
    ASSERT_NE(loaded.model, nullptr);
    const Sub* sub = loaded.model->subs[0];
    // The corners on positions 1 and 2 weld because both faces give them the same texture
    // coordinate and the same smoothed normal.
    ASSERT_EQ(sub->vertexCount, 4u);
    // The second face's edges are (1, 0, 0) and (0, 0, -1), whose cross product is (0, 1, 0).
    // Added to the first face's (0, 0, 1) and brought to unit length, that gives about 0.707 in
    // both y and z.
    const float h = 1.0f / std::sqrt(2.0f);
    EXPECT_NEAR(sub->vertices[0].ny, h, 1e-6);
    EXPECT_NEAR(sub->vertices[0].nz, h, 1e-6);
    EXPECT_NEAR(sub->vertices[1].ny, h, 1e-6);
    EXPECT_EQ(sub->vertices[2].nz, 1.0f);   // only the first face uses position 3
    EXPECT_EQ(sub->vertices[3].ny, 1.0f);   // only the second uses position 4
}

TEST_F(WavefrontTest, SegmentsBecomeRibbonsInSubZero) {
    // The third number of "l 2 3 1" is not used. Two segments come out, not three, with four
    // vertices and two triangles apiece.
    const Loaded loaded = loadModelText("v 0 0 0\nv 0 2 0\nv 0 2 3\nl 1 2\nl 2 3 1\n");
    ASSERT_NE(loaded.model, nullptr) << loaded.err;
    const Object* model = loaded.model;
    // subCount stays 0 although subs[0] is filled, so code that walks the Subs by the count would
    // miss the lines.
    EXPECT_EQ(model->subCount, 0u);
    EXPECT_EQ(model->loaded, 1);
    const Sub* sub = model->subs[0];
    ASSERT_NE(sub, nullptr);
    ASSERT_EQ(sub->vertexCount, 8u);
    ASSERT_EQ(sub->triangleCount, 4u);
    EXPECT_EQ(sub->lightMode, 1);
    const struct {
        uint32_t index;
        float x, y, z, u, v;
    } corners[] = {
        {0, 0, 0, 0, 0, 1}, {4, 1, 0, 0, 0, 0}, {1, 0, 2, 0, 1, 1}, {5, 1, 2, 0, 1, 0},
        {2, 0, 2, 0, 0, 1}, {6, 1, 2, 0, 0, 0}, {3, 0, 2, 3, 1, 1}, {7, 1, 2, 3, 1, 0},
    };
    // Segment s has its ends at 2s and 2s + 1, and copies of them moved by 1 along x at 4 + 2s and
    // 5 + 2s. u runs from 0 to 1 along the segment, and v is 1 on the original edge and 0 on the
    // moved one.
    for (const auto& c : corners) {
        const MeshVertex& v = sub->vertices[c.index];
        EXPECT_EQ(v.x, c.x) << c.index;
        EXPECT_EQ(v.y, c.y) << c.index;
        EXPECT_EQ(v.z, c.z) << c.index;
        EXPECT_EQ(v.u, c.u) << c.index;
        EXPECT_EQ(v.v, c.v) << c.index;
        EXPECT_EQ(v.nx + v.ny + v.nz, 0.0f) << c.index;
        EXPECT_EQ(v.color0[3], 1.0f) << c.index;  // opaque, or blending would hide them
        EXPECT_EQ(v.color1[3], 1.0f) << c.index;
    }
    // Segment 0 is the quad 0, 1, 5, 4, cut from 0 to 5. Segment 1 is the same with 2 added to
    // each index.
    expectTriangle(sub, 0, 0, 5, 4);
    expectTriangle(sub, 1, 0, 1, 5);
    expectTriangle(sub, 2, 2, 7, 6);
    expectTriangle(sub, 3, 2, 3, 7);
    EXPECT_EQ(sub->maxY, 0.0f);  // no box: the frame loop computes it
}

TEST_F(WavefrontTest, AFileWithFacesIgnoresItsSegments) {
    const Loaded loaded = loadModelText("v 0 0 0\nv 1 0 0\nv 0 1 0\nl 1 2\nf 1 2 3\n");
    ASSERT_NE(loaded.model, nullptr);
    // One face is enough to make it a face model: the segment adds neither a Sub nor vertices.
    EXPECT_EQ(loaded.model->subCount, 1u);
    EXPECT_EQ(loaded.model->subs[0]->vertexCount, 3u);
}

TEST_F(WavefrontTest, AMissingModelPrintsBothLines) {
    const Loaded loaded = loadModel(files_.path() + "/nothing.obj");
    EXPECT_EQ(loaded.model, nullptr);
    EXPECT_EQ(loaded.out, "can't fopen\nça chie sur le mesh\n");
    EXPECT_THAT(loaded.err, HasSubstr("nothing.obj"));
}

TEST_F(WavefrontTest, ModelNamesAreFoundWithoutRegardToCase) {
    write("Datas/Vusk/VUSK.OBJ", std::string(kTriangle) + "f 1 2 3\n");
    // Both folders and the file name differ in case from what was written to disk.
    EXPECT_NE(loadModel(files_.path() + "/datas/vusk/Vusk.obj").model, nullptr);
}

TEST_F(WavefrontTest, AModelWithNothingToDrawIsSaidInOneLine) {
    // The p line in the last text is skipped, and its usemtl may open a Sub that stays empty. The
    // load still succeeds in each case, so the caller gets a model and not null.
    for (const char* text : {"", "# only a comment\n", "v 0 0 0\nv 1 0 0\nusemtl a\np 1\n"}) {
        const Loaded loaded = loadModelText(text);
        ASSERT_NE(loaded.model, nullptr) << text;
        // subs[0] can be null when nothing opened a group, so it is tested before its count is
        // read.
        EXPECT_EQ(loaded.model->subs[0] == nullptr || loaded.model->subs[0]->triangleCount == 0, true);
        EXPECT_EQ(loaded.out, "");
        EXPECT_EQ(loaded.err, files_.path() + "/model.obj: no faces and no segments: nothing to draw\n") << text;
    }
}

TEST_F(WavefrontTest, EveryFailedAllocationFailsTheLoadCleanly) {
    // t.dds is named twice but loaded once, so a whole load has two textures and n.dds gets index
    // 1.
    write("m.mtl", "newmtl a\nmap_Kd t.dds\nnewmtl b\nmap_Kd t.dds\nmap_Kn n.dds\n");
    write("t.dds", dxt1File(8, 8, 4));
    write("n.dds", dxt1File(8, 8, 4));
    const std::string path = write("m.obj", std::string("mtllib m.mtl\n") + kTriangle +
                                                "usemtl a\nf 1/1/1 2/2/2 3/3/3\nusemtl b\nf 3/3/3 2/2/2 1/1/1\n");
    // Up to the first n that no allocation reaches: a whole load with both textures.
    bool untouched = false;
    // Each round moves the failure one allocation further on. The limit of 200 ends the loop if a
    // whole load never comes.
    for (int n = 0; !untouched && n < 200; n++) {
        host::faults::FailNth(host::faults::Kind::Allocation, n);
        const Loaded attempt = loadModel(path);
        host::faults::Reset();
        // A texture that fails leaves -1 and the load goes on; anything else fails the load.
        if (attempt.model) {
            // A model alone does not prove a whole load, since one comes back even when a texture
            // failed. Two textures, with the normal map at index 1, show that nothing was missing.
            untouched = WS->textureCount == 2 && WS->materials[1]->normalTexture == 1;
        } else {
            // The Object or the file's reader: the same lines as a file that cannot be opened.
            EXPECT_THAT(attempt.out, testing::AnyOf("ça chie sur le mesh\n", "can't fopen\nça chie sur le mesh\n"))
                << "allocation " << n << ": " << attempt.err;
            EXPECT_THAT(attempt.err, HasSubstr("out of memory")) << "allocation " << n;
        }
        // Textures and materials stay in WS after the model is gone. Freeing a texture does not
        // lower the count, so both counts are set back to 0 afterwards, or the next attempt would
        // start at a higher index and never match the test above.
        for (uint32_t i = 0; i < WS->textureCount; i++) KOV_FreeTexture(int32_t(i));
        for (uint32_t i = 0; i < WS->materialCount; i++) KOV_FreeMaterial(int(i));
        WS->textureCount = WS->materialCount = 0;
    }
    EXPECT_TRUE(untouched);
}

}  // namespace
