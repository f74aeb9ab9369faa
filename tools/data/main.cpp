// quorvex-data OUT: writes the demo's model, textures and music under OUT, the same bytes
// on every run.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/help_version.h"
#include "tools/common/dds_writer.h"
#include "tools/common/mipmap.h"
#include "tools/data/bake.h"
#include "tools/data/model_writer.h"
#include "tools/data/mp3_writer.h"
#include "tools/data/music.h"
#include "tools/data/surface.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kUsage =
    "usage: quorvex-data OUTPUT_FOLDER\n"
    "Writes the demo's model, textures and music under OUTPUT_FOLDER/Datas, the same bytes on every run.\n";

// Written under a temporary name and renamed, so an interrupted run never leaves a
// truncated file that the build would take as up to date.
bool writeFile(const fs::path& path, const std::string& bytes) {
    // The partial file sits beside its target, so the rename stays within one file system;
    // "Vusk.obj" is first written as "Vusk.obj.part".
    const fs::path partial = path.string() + ".part";
    std::ofstream file(partial, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing before the test flushes buffered bytes, so a full disk sets the stream's fail state
    // here and the rename is skipped.
    file.close();
    std::error_code error;
    if (file) fs::rename(partial, path, error);
    if (!file || error) {
        std::fprintf(stderr, "quorvex-data: cannot write %s\n", path.string().c_str());
        // Passing error keeps remove from throwing; its result is ignored because the write has
        // already failed.
        fs::remove(partial, error);
        return false;
    }
    std::printf("wrote %s (%zu bytes)\n", path.string().c_str(), bytes.size());
    return true;
}

bool makeFolder(const fs::path& path) {
    // The error code decides, not the return value, which is false also when the folder already
    // exists.
    std::error_code error;
    fs::create_directories(path, error);
    if (error) {
        std::fprintf(stderr, "quorvex-data: cannot create %s: %s\n", path.string().c_str(), error.message().c_str());
        return false;
    }
    return true;
}

// Stops at the first failed write and leaves the files already written in place.
bool writeModel(const fs::path& folder) {
    const ModelNames names{"Vusk.mtl", "idol", "Vusk_colour.dds", "Vusk_normal.dds"};
    const Surface surface = sculptSurface();
    ModelStats stats;
    // objText fills stats, so it must run before the summary is printed.
    const std::string obj = objText(surface, names, stats);
    std::printf("model: %zu vertices, %zu triangles, radius %.3f\n", stats.vertices, stats.triangles, stats.radius);
    if (!writeFile(folder / "Vusk.obj", obj) || !writeFile(folder / names.library, mtlText(names))) return false;

    // Baking samples the same surface that gave the OBJ, so the textures match its charts.
    const BakedTextures textures = bakeTextures(surface);
    return writeFile(folder / names.colourTexture, ddsBytes(colourMipChain(textures.colour), kPerceptualWeights)) &&
           writeFile(folder / names.normalTexture, ddsBytes(normalMipChain(textures.normal), kUniformWeights));
}

bool writeMusic(const fs::path& folder) {
    std::string error;
    // At 192 kbit/s, 40 seconds of music come to about 960,000 bytes.
    const std::string mp3 = encodeMp3(composeMusic(44100), 192, error);
    if (mp3.empty()) {
        std::fprintf(stderr, "quorvex-data: %s\n", error.c_str());
        return false;
    }
    return writeFile(folder / "Vusk.mp3", mp3);
}

}  // namespace

// Returns 2 for bad usage, 1 when a folder or file fails and 0 on success. Help is answered first,
// since the check on a leading "-" would reject its option.
int main(int argc, char** argv) {
    if (std::optional<int> status = AnswerHelpOrVersion(argc, argv, "quorvex-data", kUsage)) return *status;
    // A name that starts with "-" is a mistyped option far more often than a folder.
    if (argc != 2 || argv[1][0] == '-' || argv[1][0] == '\0') {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const fs::path out = argv[1];
    const fs::path modelFolder = out / "Datas" / "Vusk";
    const fs::path audioFolder = out / "Datas" / "audio";
    if (!makeFolder(modelFolder) || !makeFolder(audioFolder)) return 1;
    // The music is composed only once the whole model has been written.
    return writeModel(modelFolder) && writeMusic(audioFolder) ? 0 : 1;
}
