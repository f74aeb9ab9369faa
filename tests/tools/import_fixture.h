// Models written by hand into a temporary folder, imported in-process, and the engine's view of
// what came out: its loader on the written model, and the DDS files as the engine reads them.
#pragma once
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "assets/dxt1_decode.h"
#include "host/image/png_file.h"
#include "tests/assets/assets_fixture.h"
#include "tools/import/importer.h"

struct DdsFile {
    uint32_t width = 0, height = 0, levels = 0;
    std::string bytes;
    // Level 0 as the engine's decoder gives it, R5G6B5.
    std::vector<uint16_t> level0() const {
        std::vector<uint16_t> texels(size_t(width) * height);
        DecodeDXT1(reinterpret_cast<const uint8_t*>(bytes.data()) + 128, texels.data(), width, height);
        return texels;
    }
};

inline std::string readText(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

inline DdsFile readDds(const std::filesystem::path& path) {
    DdsFile dds;
    dds.bytes = readText(path);
    auto get32 = [&](size_t offset) {
        uint32_t value = 0;
        for (int i = 0; i < 4; i++) value |= uint32_t(uint8_t(dds.bytes[offset + i])) << (8 * i);
        return value;
    };
    if (dds.bytes.size() < 128) return dds;
    dds.height = get32(12), dds.width = get32(16), dds.levels = get32(28);
    return dds;
}

// A picture of w x h texels, each 0xAARRGGBB from texel(x, y).
template <typename Texel>
std::string pngFile(const TempDir& dir, const std::string& relative, uint32_t w, uint32_t h, Texel texel) {
    host::Image image;
    image.width = w, image.height = h;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) image.pixels.push_back(texel(x, y));
    const std::string path = dir.write(relative, "");
    std::string reason;
    EXPECT_TRUE(host::WritePng(path, image, &reason)) << reason;
    return path;
}

class ImportTest : public AssetsTest {
protected:
    ImportResult import(const std::string& relative, ImportOptions options = {}) {
        ImportReport report;
        testing::internal::CaptureStderr();
        ImportResult result = ImportModel(files_.path() + "/" + relative, out(), options, report);
        testing::internal::GetCapturedStderr();
        return result;
    }
    std::filesystem::path out() const { return std::filesystem::path(files_.path()) / "out"; }
    // Every line of the written OBJ that starts with `keyword`.
    std::vector<std::string> objLines(const ImportResult& result, const std::string& keyword) const {
        std::vector<std::string> lines;
        std::istringstream text(readText(result.obj));
        for (std::string line; std::getline(text, line);)
            if (line.rfind(keyword, 0) == 0) lines.push_back(line);
        return lines;
    }
};

// The tangent frame of every vertex the engine made is finite and of unit length.
inline void expectUsableFrames(const Object& model) {
    for (uint32_t s = 0; s < model.subCount; ++s)
        for (uint32_t i = 0; i < model.subs[s]->vertexCount; ++i) {
            const MeshVertex& v = model.subs[s]->vertices[i];
            for (auto [x, y, z] : {std::array{v.tx, v.ty, v.tz}, {v.bx, v.by, v.bz}, {v.nx, v.ny, v.nz}})
                EXPECT_NEAR(std::sqrt(x * x + y * y + z * z), 1.0f, 1e-3f) << "sub " << s << " vertex " << i;
        }
}
