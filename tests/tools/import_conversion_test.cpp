// What the importer makes of models as other programs write them: every triangle kept or
// counted, the up axis, faces wound against their normals, colours that would hide their
// pictures, and pictures in SGI and TIFF files.
#include <cmath>
#include <sstream>

#include "tests/tools/import_fixture.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr double kPi = 3.14159265358979323846;

// A sphere of rings x segments quads and two fans at the poles: no triangle without area.
std::string sphereObj(double radius, int rings, int segments) {
    std::ostringstream obj;
    obj.precision(9);
    obj << "v 0 " << radius << " 0\n";
    for (int r = 1; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            const double t = kPi * r / rings, p = 2 * kPi * s / segments;
            obj << "v " << radius * std::sin(t) * std::cos(p) << " " << radius * std::cos(t) << " "
                << radius * std::sin(t) * std::sin(p) << "\n";
        }
    obj << "v 0 " << -radius << " 0\n";
    auto at = [&](int r, int s) { return 2 + (r - 1) * segments + s % segments; };
    const int south = 2 + (rings - 1) * segments;
    for (int s = 0; s < segments; ++s) {
        obj << "f 1 " << at(1, s + 1) << " " << at(1, s) << "\n";
        obj << "f " << south << " " << at(rings - 1, s) << " " << at(rings - 1, s + 1) << "\n";
        for (int r = 1; r + 1 < rings; ++r)
            obj << "f " << at(r, s) << " " << at(r, s + 1) << " " << at(r + 1, s + 1) << " " << at(r + 1, s) << "\n";
    }
    return obj.str();
}

int writtenTriangles(const ImportResult& result) {
    const size_t at = result.summary.find(": ", result.summary.find(".obj"));
    return at == std::string::npos ? -1 : std::atoi(result.summary.c_str() + at + 2);
}

// The triangle's winding normal against the engine's normal at its corner k: positive when the
// face is lit from the side it faces.
float windingAlongNormal(const Sub& sub, uint32_t t, int k) {
    const MeshVertex* v[3];
    for (int c = 0; c < 3; ++c) v[c] = &sub.vertices[uint32_t(sub.triangles[t].index[(k + c) % 3])];
    const float e1[3] = {v[1]->x - v[0]->x, v[1]->y - v[0]->y, v[1]->z - v[0]->z};
    const float e2[3] = {v[2]->x - v[0]->x, v[2]->y - v[0]->y, v[2]->z - v[0]->z};
    const float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
    return n[0] * v[0]->nx + n[1] * v[0]->ny + n[2] * v[0]->nz;
}

class ImportConversionTest : public ImportTest {};

TEST_F(ImportConversionTest, EveryTriangleWithAnAreaIsKeptHoweverSmallTheModel) {
    // 2 x 64 fan triangles and 62 rings of 64 quads.
    const int expected = 2 * 64 + 62 * 64 * 2;
    for (double radius : {1.0, 0.05, 0.001}) {
        write("sphere.obj", sphereObj(radius, 64, 64));
        const ImportResult result = import("sphere.obj");
        ASSERT_FALSE(result.obj.empty()) << radius << ": " << result.error;
        EXPECT_EQ(writtenTriangles(result), expected) << radius << "\n" << result.summary;
        EXPECT_THAT(result.summary, Not(HasSubstr("left out"))) << radius;
    }
    // Triangles with no area at all in the file's own numbers are left out, and counted.
    write("flat.obj", sphereObj(0.001, 8, 8) + "v 1 1 1\nf 1 1 2\nf 1 2 3\nf 1 2 1\n");
    const ImportResult result = import("flat.obj");
    ASSERT_FALSE(result.obj.empty()) << result.error;
    EXPECT_EQ(writtenTriangles(result), 2 * 8 + 6 * 8 * 2 + 1);
    EXPECT_THAT(result.summary, HasSubstr("left out: triangles without area (2)"));
}

// A box twice as tall along the axis named as up as along the others.
TEST_F(ImportConversionTest, TheUpAxisAskedForBecomesTheEnginesY) {
    const struct {
        const char* up;
        int tall;  // 0 x, 1 y, 2 z: the box's long axis in the file
    } cases[] = {{"", 1}, {"y", 1}, {"z", 2}, {"-z", 2}, {"x", 0}, {"-x", 0}, {"-y", 1}};
    for (const auto& c : cases) {
        std::ostringstream obj;
        for (int corner = 0; corner < 8; ++corner) {
            double p[3];
            for (int axis = 0; axis < 3; ++axis) p[axis] = ((corner >> axis) & 1) * (axis == c.tall ? 2.0 : 1.0);
            obj << "v " << p[0] << " " << p[1] << " " << p[2] << "\n";
        }
        // A marker on the top's side, to tell up from down.
        obj << "v " << (c.tall == 0 ? 2.5 : 0.5) << " " << (c.tall == 1 ? 2.5 : 0.5) << " " << (c.tall == 2 ? 2.5 : 0.5)
            << "\nf 1 2 4 3\nf 5 6 8 7\nf 1 2 6 5\nf 3 4 8 7\nf 1 3 7 5\nf 2 4 8 6\nf 1 2 9\n";
        write("box.obj", obj.str());
        ImportOptions options;
        options.up = c.up;
        options.keepScale = true;
        const ImportResult result = import("box.obj", options);
        ASSERT_FALSE(result.obj.empty()) << c.up << ": " << result.error;
        const Loaded loaded = loadModel(result.obj.string());
        ASSERT_NE(loaded.model, nullptr) << loaded.err;
        const Sub& sub = *loaded.model->subs[0];
        const float extent[3] = {sub.maxX - sub.minX, sub.maxY - sub.minY, sub.maxZ - sub.minZ};
        EXPECT_NEAR(extent[1], std::string(c.up).find_first_of("xz") == std::string::npos && c.tall != 1 ? 1.0f : 2.5f,
                    1e-4f)
            << "up " << c.up;
        // The marker is above the box whenever the up axis was the long one, with its sign.
        const bool up = std::string(c.up).empty() || std::string(c.up).back() - 'x' == c.tall;
        if (up) {
            EXPECT_NEAR(std::string(c.up)[0] == '-' ? -sub.minY : sub.maxY, 2.5f, 1e-4f) << "up " << c.up;
        }
        if (std::string(c.up) == "z") {
            EXPECT_THAT(result.summary, HasSubstr("up axis +z (as asked), turned to +y"));
        }
    }
}

// A tetrahedron three times as tall along z, in a file that says z is up.
TEST_F(ImportConversionTest, AFileThatSaysZIsUpStandsUpright) {
    write("tall.dae", R"(<?xml version="1.0" encoding="utf-8"?>
<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">
  <asset><up_axis>Z_UP</up_axis></asset>
  <library_geometries><geometry id="g"><mesh>
    <source id="p"><float_array id="a" count="12">0 0 0 1 0 0 0 1 0 0 0 3</float_array>
      <technique_common><accessor source="#a" count="4" stride="3">
        <param name="X" type="float"/><param name="Y" type="float"/><param name="Z" type="float"/>
      </accessor></technique_common></source>
    <vertices id="v"><input semantic="POSITION" source="#p"/></vertices>
    <triangles count="4"><input semantic="VERTEX" source="#v" offset="0"/><p>0 2 1 0 1 3 0 3 2 1 2 3</p></triangles>
  </mesh></geometry></library_geometries>
  <library_visual_scenes><visual_scene id="s"><node id="n"><instance_geometry url="#g"/></node></visual_scene>
  </library_visual_scenes>
  <scene><instance_visual_scene url="#s"/></scene>
</COLLADA>
)");
    ImportOptions options;
    options.keepScale = true;
    const ImportResult result = import("tall.dae", options);
    ASSERT_FALSE(result.obj.empty()) << result.error;
    const Loaded loaded = loadModel(result.obj.string());
    ASSERT_NE(loaded.model, nullptr) << loaded.err;
    const Sub& sub = *loaded.model->subs[0];
    EXPECT_NEAR(sub.maxY - sub.minY, 3.0f, 1e-4f);
    EXPECT_NEAR(sub.maxY, 3.0f, 1e-4f) << "its tip up";
}

// An STL whose facets are all wound against the normals it gives them, as some exporters write.
TEST_F(ImportConversionTest, FacesWoundAgainstTheirNormalsAreTurned) {
    const char* facets[4][4] = {
        {"0 0 -1", "0 0 0", "0 1 0", "1 0 0"},
        {"0 -1 0", "0 0 0", "1 0 0", "0 0 1"},
        {"-1 0 0", "0 0 0", "0 0 1", "0 1 0"},
        {"1 1 1", "1 0 0", "0 1 0", "0 0 1"},
    };
    std::string stl = "solid wound\n";
    for (auto& f : facets)
        stl += std::string("facet normal ") + f[0] + "\nouter loop\nvertex " + f[1] + "\nvertex " + f[3] + "\nvertex " +
               f[2] + "\nendloop\nendfacet\n";
    write("wound.stl", stl + "endsolid wound\n");
    const ImportResult result = import("wound.stl");
    ASSERT_FALSE(result.obj.empty()) << result.error;
    EXPECT_THAT(result.summary, HasSubstr("faces wound against their normals, turned: 4"));
    const Loaded loaded = loadModel(result.obj.string());
    ASSERT_NE(loaded.model, nullptr) << loaded.err;
    const Sub& sub = *loaded.model->subs[0];
    for (uint32_t t = 0; t < sub.triangleCount; ++t) EXPECT_GT(windingAlongNormal(sub, t, 0), 0.0f) << "triangle " << t;
}

// Faces wound every which way and no normals in the file (as in some OFF cubes): each face is
// lit from the side it faces.
TEST_F(ImportConversionTest, NormalsMadeForAMeshWoundEveryWhichWayFaceOutOfEachFace) {
    write("m.obj",
          "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 0 1\nv 1 0 1\nv 1 1 1\nv 0 1 1\n"
          "f 1 2 3 4\nf 5 6 7 8\nf 1 2 6 5\nf 4 8 7 3\nf 1 5 8 4\nf 2 3 7 6\n");
    const ImportResult result = import("m.obj");
    ASSERT_FALSE(result.obj.empty()) << result.error;
    const Loaded loaded = loadModel(result.obj.string());
    ASSERT_NE(loaded.model, nullptr) << loaded.err;
    const Sub& sub = *loaded.model->subs[0];
    for (uint32_t t = 0; t < sub.triangleCount; ++t)
        for (int k = 0; k < 3; ++k)
            EXPECT_GT(windingAlongNormal(sub, t, k), 0.0f) << "triangle " << t << " corner " << k;
}

TEST_F(ImportConversionTest, ABlackColourOverItsOwnPictureIsTakenAsWhite) {
    write("m.obj", "mtllib m.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\nusemtl a\nf 1/1 2/2 3/3\n");
    write("m.mtl", "newmtl a\nKd 0 0 0\nmap_Kd p.png\n");
    pngFile(files_, "p.png", 8, 8, [](uint32_t, uint32_t) { return 0xffff0000u; });
    const ImportResult result = import("m.obj");
    ASSERT_FALSE(result.obj.empty()) << result.error;
    EXPECT_THAT(result.summary, HasSubstr("black colours that would hide their own pictures, taken as white: 1"));
    const std::vector<uint16_t> texels = readDds(out() / "t0_p.dds").level0();
    EXPECT_EQ(texels[0], 0xf800u) << "red, as the picture";
}

// 8 x 8 texels in quarters, one DXT1 block each: red, green / blue, white from the top.
constexpr int kSide = 8;
uint8_t channelAt(int c, int x, int top) {
    const bool right = x >= kSide / 2, bottom = top >= kSide / 2;
    const uint8_t quarter[2][2][3] = {{{255, 0, 0}, {0, 255, 0}}, {{0, 0, 255}, {255, 255, 255}}};
    return quarter[bottom][right][c];
}

// SGI rows are stored from the bottom, a channel at a time.
std::string sgiFile(bool encoded, int bytesPerChannel) {
    std::string file(512, '\0');
    auto put16 = [&](size_t at, unsigned v) { file[at] = char(v >> 8), file[at + 1] = char(v); };
    put16(0, 474);
    file[2] = char(encoded), file[3] = char(bytesPerChannel);
    put16(4, 3), put16(6, kSide), put16(8, kSide), put16(10, 3);
    std::string data;
    std::vector<uint32_t> starts;
    const std::string low(bytesPerChannel - 1, '\0');
    for (int c = 0; c < 3; ++c)
        for (int y = 0; y < kSide; ++y) {
            starts.push_back(uint32_t(512 + 8 * 3 * kSide + data.size()));
            if (encoded) data += low + char(0x80 | kSide);  // the row's values, copied
            for (int x = 0; x < kSide; ++x) data += std::string(1, char(channelAt(c, x, kSide - 1 - y))) + low;
            if (encoded) data += low + '\0';
        }
    if (encoded) {
        for (uint32_t start : starts)
            for (int shift : {24, 16, 8, 0}) file += char(start >> shift);
        file += std::string(4 * starts.size(), '\0');  // the lengths, unread
    }
    return file + data;
}

// A baseline TIFF of RGB texels in one strip, little-endian.
std::string tiffFile() {
    std::string file = {'I', 'I', 42, 0, 8, 0, 0, 0};
    const struct {
        uint16_t tag, type;
        uint32_t count, value;
    } entries[] = {{256, 3, 1, kSide}, {257, 3, 1, kSide}, {258, 3, 3, 122},
                   {259, 3, 1, 1},     {262, 3, 1, 2},     {273, 4, 1, 128},
                   {277, 3, 1, 3},     {278, 3, 1, kSide}, {279, 4, 1, kSide * kSide * 3}};
    auto put = [&](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) file += char(v >> (8 * i));
    };
    put(sizeof entries / sizeof entries[0], 2);
    for (const auto& e : entries) put(e.tag, 2), put(e.type, 2), put(e.count, 4), put(e.value, 4);
    put(0, 4);
    file.resize(122, '\0');
    put(8, 2), put(8, 2), put(8, 2);
    file.resize(128, '\0');
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            for (int c = 0; c < 3; ++c) file += char(channelAt(c, x, y));
    return file;
}

TEST_F(ImportConversionTest, PicturesInSgiAndTiffFilesAreRead) {
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {{"plain.rgb", sgiFile(false, 1)},
                 {"runs.rgb", sgiFile(true, 1)},
                 {"wide.sgi", sgiFile(true, 2)},
                 {"p.tif", tiffFile()}};
    for (const auto& c : cases) {
        fs::remove_all(out());
        write(c.name, c.bytes);
        write("m.mtl", std::string("newmtl a\nmap_Kd ") + c.name + "\n");
        write("m.obj", "mtllib m.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\nusemtl a\nf 1/1 2/2 3/3\n");
        const ImportResult result = import("m.obj");
        ASSERT_FALSE(result.obj.empty()) << c.name << ": " << result.error;
        EXPECT_THAT(result.summary, Not(HasSubstr("unreadable"))) << c.name << "\n" << result.summary;
        const std::string stem = fs::path(c.name).stem().string();
        const std::vector<uint16_t> texels = readDds(out() / ("t0_" + stem + ".dds")).level0();
        ASSERT_EQ(texels.size(), size_t(kSide * kSide)) << c.name;
        EXPECT_EQ(texels[0], 0xf800u) << c.name << ": red at the top left";
        EXPECT_EQ(texels[kSide - 1], 0x07e0u) << c.name << ": green at the top right";
        EXPECT_EQ(texels[kSide * (kSide - 1)], 0x001fu) << c.name << ": blue at the bottom left";
        EXPECT_EQ(texels[kSide * kSide - 1], 0xffffu) << c.name << ": white at the bottom right";
    }
    // Damaged copies: a plain texture and a line that says why, never a crash.
    for (const std::string& damaged :
         {sgiFile(true, 1).substr(0, 530), sgiFile(false, 1).substr(0, 600), tiffFile().substr(0, 60),
          tiffFile().substr(0, 150), sgiFile(true, 1).replace(515, 4, "\xff\xff\xff\x7f")}) {
        fs::remove_all(out());
        write("d.rgb", damaged);
        write("m.mtl", "newmtl a\nmap_Kd d.rgb\n");
        const ImportResult result = import("m.obj");
        ASSERT_FALSE(result.obj.empty()) << result.error;
        EXPECT_THAT(result.summary, HasSubstr("unreadable picture d.rgb"));
    }
}

}  // namespace
