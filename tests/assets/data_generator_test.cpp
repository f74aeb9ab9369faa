// The demo data that quorvex-data wrote into the build's run folder, read the way the
// engine reads it: the model through the real loader, the textures and music byte by byte.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "assets/dxt1_decode.h"
#include "tests/assets/assets_fixture.h"

namespace {

// These strings are built from one another, so their order matters: kRun must come before
// kModelFolder, and that before kModel.
const std::string kTool = QUORVEX_BINARY_DIR "/bin/quorvex-data";
const std::string kRun = QUORVEX_BINARY_DIR "/run";
const std::string kModelFolder = kRun + "/Datas/Vusk";
const std::string kModel = kModelFolder + "/Vusk.obj";
const std::vector<std::string> kFiles{"Datas/Vusk/Vusk.obj", "Datas/Vusk/Vusk.mtl", "Datas/Vusk/Vusk_colour.dds",
                                      "Datas/Vusk/Vusk_normal.dds", "Datas/audio/Vusk.mp3"};

// A file that can't be opened reads as an empty string, so callers check the size or content
// before indexing into it.
std::string readAll(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::vector<std::string> linesOf(const std::string& path) {
    std::istringstream text(readAll(path));
    std::vector<std::string> lines;
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    return lines;
}

// Little-endian: the bytes 00 04 00 00 give 0x400, or 1024. The cast to uint8_t stops bytes from
// 0x80 up from being sign-extended over the higher ones. The caller makes sure that four bytes
// exist at `offset`.
uint32_t get32(const std::string& bytes, size_t offset) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; i--) value = value << 8 | uint8_t(bytes[offset + i]);
    return value;
}

// The MTL's statement `keyword NAME`, or "" when it has none.
std::string mtlValue(const std::string& keyword) {
    // The space is part of the match, so a longer keyword with the same beginning doesn't count.
    // The first matching line wins, and everything after the space is returned.
    for (const std::string& line : linesOf(kModelFolder + "/Vusk.mtl"))
        if (line.rfind(keyword + " ", 0) == 0) return line.substr(keyword.size() + 1);
    return "";
}

class DataGeneratorTest : public AssetsTest {
protected:
    void SetUp() override {
        AssetsTest::SetUp();  // first, so that TearDown has a workspace to clear even after a skip
        // A skip in SetUp keeps the test body from running, so the tests can take it that all five
        // files exist.
        for (const std::string& file : kFiles)
            if (!std::filesystem::exists(kRun + "/" + file)) GTEST_SKIP() << "the demo-data target has not run";
    }
};

struct Vec {
    float x, y, z;
};
float dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec cross(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

TEST_F(DataGeneratorTest, ModelLoadsAsOneWeldedTangentFramedSub) {
    const Loaded loaded = loadModel(kModel);
    ASSERT_NE(loaded.model, nullptr) << loaded.out << loaded.err;
    EXPECT_EQ(loaded.out, "");
    ASSERT_EQ(loaded.model->subCount, 1u);
    const Sub& sub = *loaded.model->subs[0];
    EXPECT_GE(sub.triangleCount, 50000u);
    EXPECT_LE(sub.triangleCount, 100000u);

    // Corners that meet inside a chart share one v/vt/vn index, so they all weld.
    size_t positions = 0;
    // With its space, "v " leaves out the "vt" and "vn" lines.
    for (const std::string& line : linesOf(kModel)) positions += line.rfind("v ", 0) == 0;
    // A corner that failed to weld would add a vertex and push the count above the number of "v"
    // lines.
    EXPECT_EQ(sub.vertexCount, positions);

    // Checked with ASSERT because the next line uses it as an index.
    ASSERT_LT(sub.material, WS->materialCount);
    const Material& material = *WS->materials[sub.material];
    EXPECT_EQ(std::string(material.name), kModelFolder + "/Vusk.mtl-" + mtlValue("newmtl"));
    EXPECT_GE(material.diffuseTexture, 0);
    EXPECT_GT(material.normalTexture, 0) << "texture 0 as normal map would draw the model unmapped";

    for (float bound : {sub.minX, sub.maxX, sub.minY, sub.maxY, sub.minZ, sub.maxZ}) EXPECT_LE(std::abs(bound), 1.5f);

    // The normal map was baked in the tangent frame the loader derives: finite, unit and
    // right-handed about the vertex normal.
    size_t broken = 0, leftHanded = 0;
    for (uint32_t i = 0; i < sub.vertexCount; i++) {
        const MeshVertex& v = sub.vertices[i];
        const Vec t{v.tx, v.ty, v.tz}, b{v.bx, v.by, v.bz}, n{v.nx, v.ny, v.nz};
        // Compares the squared length with 1. The test is negated rather than turned round because
        // a comparison with NaN is false, and so a NaN axis counts as broken too.
        for (Vec axis : {t, b, n}) broken += !(std::abs(dot(axis, axis) - 1) < 1e-3f);
        // cross(t, b) points along n in a right-handed frame, so a dot product of zero or less
        // marks a mirrored or flat one. Fewer than one in a thousand may be so: 60000 vertices
        // allow 59.
        leftHanded += dot(cross(t, b), n) <= 0;
        EXPECT_LE(dot({v.x, v.y, v.z}, {v.x, v.y, v.z}), 1.5f * 1.5f);
    }
    EXPECT_EQ(broken, 0u);
    EXPECT_LT(leftHanded, sub.vertexCount / 1000);
}

// mtllib first, then the v, vt and vn blocks, one usemtl, and only three-corner p/t/n faces.
TEST_F(DataGeneratorTest, ModelUsesOnlyTheLoadersStrictSubset) {
    const std::vector<std::string> lines = linesOf(kModel);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "mtllib Vusk.mtl");
    // The position in this list is also the order the blocks must come in: `stage` holds the last
    // kind seen and may only stay or rise, so a "v" after a "vt" (0 after 1) fails.
    const std::vector<std::string> kinds{"v", "vt", "vn", "usemtl", "f"};
    size_t stage = 0, counts[3] = {0, 0, 0}, usemtl = 0;
    for (size_t i = 1; i < lines.size(); i++) {
        const std::string& line = lines[i];
        ASSERT_LT(line.size(), 255u) << "line " << i + 1;
        // An unknown keyword gives kinds.size(), which the next check refuses. A line without a
        // space is looked up whole.
        const size_t kind = std::find(kinds.begin(), kinds.end(), line.substr(0, line.find(' '))) - kinds.begin();
        ASSERT_LT(kind, kinds.size()) << "line " << i + 1 << ": " << line;
        ASSERT_GE(kind, stage) << "line " << i + 1 << " out of order: " << line;
        stage = kind;
        if (kind < 3) {
            counts[kind]++;
            if (kind == 1) {
                float u = -1, v = -1;
                ASSERT_EQ(sscanf(line.c_str(), "vt %f %f", &u, &v), 2);
                EXPECT_TRUE(u >= 0 && u <= 1 && v >= 0 && v <= 1) << line;
            }
        } else if (kind == 3) {
            usemtl++;
            EXPECT_EQ(line, "usemtl " + mtlValue("newmtl"));
        } else {
            // Two slashes for each of three corners.
            ASSERT_EQ(std::count(line.begin(), line.end(), '/'), 6) << line;
            unsigned long index[9];
            char tail = 0;
            // The final %c converts only if something follows the ninth number, so a result of 9
            // also proves that the line ends there; a fourth corner would make it 10.
            ASSERT_EQ(sscanf(line.c_str(), "f %lu/%lu/%lu %lu/%lu/%lu %lu/%lu/%lu%c", &index[0], &index[1], &index[2],
                             &index[3], &index[4], &index[5], &index[6], &index[7], &index[8], &tail),
                      9)
                << line;
            // Indices start at 1 and cycle through position, texture coordinate and normal: k = 4
            // is the second corner's vt, held against counts[1]. The counts are final by now,
            // because the order check puts faces last.
            for (int k = 0; k < 9; k++) ASSERT_TRUE(index[k] >= 1 && index[k] <= counts[k % 3]) << line;
        }
    }
    EXPECT_EQ(usemtl, 1u);
    EXPECT_EQ(stage, 4u) << "no faces";
}

struct TextureCase {
    const char* statement;  // the MTL statement naming it
};

// Takes the demo-data check from DataGeneratorTest and one MTL statement per instance as its
// parameter.
class GeneratedTexture : public DataGeneratorTest, public ::testing::WithParamInterface<TextureCase> {};

// The exact header the engine reads, power-of-two sizes, every level down to 1 x 1, and
// only four-colour blocks, which every DXT1 decoder reads alike.
TEST_P(GeneratedTexture, IsAFullDxt1MipChain) {
    const std::string name = mtlValue(GetParam().statement);
    ASSERT_FALSE(name.empty());
    EXPECT_EQ(name.find(' '), std::string::npos);
    const std::string dds = readAll(kModelFolder + "/" + name);
    ASSERT_GE(dds.size(), 128u);
    EXPECT_EQ(dds.substr(0, 4), "DDS ");
    EXPECT_EQ(get32(dds, 4), 124u);
    EXPECT_EQ(get32(dds, 8), 0x000A1007u);
    const uint32_t height = get32(dds, 12), width = get32(dds, 16), levels = get32(dds, 28);
    // A power of two shares no bit with the number below it: 1024 & 1023 is 0, but 1536 & 1535 is
    // 1024.
    EXPECT_EQ(width & (width - 1), 0u);
    EXPECT_EQ(height & (height - 1), 0u);
    EXPECT_GE(width, 1024u);
    // Size of level 0, at 8 bytes for each block of 4 x 4 texels: 1024 x 1024 gives 256 * 256 * 8
    // = 524288.
    EXPECT_EQ(get32(dds, 20), width / 4 * (height / 4) * 8);
    EXPECT_EQ(get32(dds, 24), 0u);
    // For a longer side of 1024 the logarithm is 10, and the levels from 1024 down to 1 are 11.
    EXPECT_EQ(levels, uint32_t(std::log2(std::max(width, height))) + 1);
    EXPECT_EQ(dds.substr(32, 44), std::string(44, '\0'));
    EXPECT_EQ(get32(dds, 76), 32u);
    EXPECT_EQ(get32(dds, 80), 4u);
    EXPECT_EQ(dds.substr(84, 4), "DXT1");
    EXPECT_EQ(dds.substr(88, 20), std::string(20, '\0'));
    EXPECT_EQ(get32(dds, 108), 0x401008u);
    EXPECT_EQ(dds.substr(112, 16), std::string(16, '\0'));
    // The exact size rules out both a short chain and trailing bytes. It also lets the loop below
    // read whole 8-byte blocks up to the end.
    ASSERT_EQ(dds.size(), 128 + dxt1ChainBytes(width, height, levels));

    size_t threeColour = 0;
    for (size_t block = 128; block < dds.size(); block += 8) {
        const uint32_t c0 = uint8_t(dds[block]) | uint8_t(dds[block + 1]) << 8;
        const uint32_t c1 = uint8_t(dds[block + 2]) | uint8_t(dds[block + 3]) << 8;
        // A block is in four-colour mode when c0 > c1. Equal ends select the other mode, yet with
        // all indices 0 every texel is c0 in both, so such a solid block is accepted.
        threeColour += c0 < c1 || (c0 == c1 && get32(dds, block + 4) != 0);
    }
    EXPECT_EQ(threeColour, 0u);
}

// Dropping "map_" names the instances Kd and Kn.
INSTANTIATE_TEST_SUITE_P(ColourAndNormals, GeneratedTexture,
                         ::testing::Values(TextureCase{"map_Kd"}, TextureCase{"map_Kn"}),
                         [](const auto& info) { return std::string(info.param.statement).substr(4); });

// Tangent-space vectors that lean out of the surface, with real relief in them.
TEST_F(DataGeneratorTest, NormalMapCarriesReliefFacingOutwards) {
    const std::string dds = readAll(kModelFolder + "/" + mtlValue("map_Kn"));
    ASSERT_GT(dds.size(), 128u);
    const uint32_t height = get32(dds, 12), width = get32(dds, 16);
    // Only level 0 is decoded, so only its bytes have to be there.
    ASSERT_GE(dds.size(), 128 + dxt1ChainBytes(width, height, 1));
    std::vector<uint16_t> texels(size_t(width) * height);
    DecodeDXT1(reinterpret_cast<const uint8_t*>(dds.data() + 128), texels.data(), width, height);

    double sumX = 0, sumXX = 0, sumY = 0, sumYY = 0, sumZ = 0;
    size_t inward = 0;
    for (uint16_t t : texels) {
        // Unpacks R5G6B5 and maps each channel from 0..max to -1..1. No 5-bit value gives exactly
        // 0: 15 becomes about -0.03 and 16 about 0.03.
        const double x = ((t >> 11) & 31) / 31.0 * 2 - 1, y = ((t >> 5) & 63) / 63.0 * 2 - 1, z = (t & 31) / 31.0 * 2 - 1;
        sumX += x, sumXX += x * x, sumY += y, sumYY += y * y, sumZ += z;
        inward += z < 0;
    }
    const double n = double(texels.size());
    EXPECT_GT(sumZ / n, 0.85);
    EXPECT_LT(inward, texels.size() / 1000);
    EXPECT_LT(std::abs(sumX / n), 0.05);
    EXPECT_LT(std::abs(sumY / n), 0.05);
    // Standard deviation, as the root of the mean square less the squared mean. A flat map has x
    // and y near 0 throughout, so it would pass the mean checks above and fail here.
    EXPECT_GT(std::sqrt(sumXX / n - sumX / n * sumX / n), 0.08);
    EXPECT_GT(std::sqrt(sumYY / n - sumY / n * sumY / n), 0.08);
}

// Frame after frame of MPEG-1 layer III at 44.1 kHz, 192 kbit/s, two channels, with
// nothing after the last one, lasting at least 35 seconds.
TEST_F(DataGeneratorTest, MusicIsAStereoMp3OfFortySeconds) {
    const std::string mp3 = readAll(kRun + "/Datas/audio/Vusk.mp3");
    size_t offset = 0, frames = 0;
    while (offset + 4 <= mp3.size()) {
        const uint32_t header = uint32_t(uint8_t(mp3[offset])) << 24 | uint8_t(mp3[offset + 1]) << 16 |
                                uint8_t(mp3[offset + 2]) << 8 | uint8_t(mp3[offset + 3]);
        // The mask keeps the sync bits, version and layer, and leaves out the lowest bit of the
        // second byte, which tells whether a checksum follows.
        ASSERT_EQ(header & 0xFFFE0000u, 0xFFFA0000u) << "no MPEG-1 layer III frame at byte " << offset;
        ASSERT_EQ((header >> 12) & 15, 11u) << "192 kbit/s";
        ASSERT_EQ((header >> 10) & 3, 0u) << "44100 Hz";
        ASSERT_NE((header >> 6) & 3, 3u) << "mono";
        // Steps to the next header: 144 * 192000 / 44100 is 626 in whole numbers, and the padding
        // bit makes it 627.
        offset += 144 * 192000 / 44100 + ((header >> 9) & 1);
        frames++;
    }
    // A last frame cut short would carry `offset` past the end, and stray bytes would leave it
    // before the end or fail the header check.
    EXPECT_EQ(offset, mp3.size());
    // Each frame holds 1152 samples, so 35 seconds take at least 1340 frames.
    EXPECT_GE(frames * 1152 / 44100.0, 35.0);
}

TEST_F(DataGeneratorTest, RegeneratingWritesTheSameBytes) {
    ASSERT_EQ(std::system((kTool + " " + files_.path() + " >/dev/null").c_str()), 0);
    // Compared inside EXPECT_TRUE so that a difference prints the file's name and not the binary
    // contents.
    for (const std::string& file : kFiles)
        EXPECT_TRUE(readAll(files_.path() + "/" + file) == readAll(kRun + "/" + file)) << file << " differs";
}

}  // namespace
