/*
 * Carries one import from the input file to the finished OBJ, MTL and textures. The scene is read
 * first, shaped in place, cut into the engine's groups and given its textures; the text files come
 * last because they need the names and numbers settled before. A group's material number indexes
 * the model's materials until usedMaterials turns it into a place in the written list. A step that
 * fails returns early with the result's obj path still empty, which is how main tells failure from
 * success.
 */
#include "tools/import/importer.h"

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "tools/import/assimp_scene.h"
#include "tools/import/memory_cap.h"
#include "tools/import/mesh_prep.h"
#include "tools/import/obj_text.h"
#include "tools/import/safe_names.h"
#include "tools/import/texture_writer.h"

namespace fs = std::filesystem;

namespace {

// The engine takes paths of up to 255 characters, the joined material names included.
constexpr std::size_t kEnginePath = 255;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

bool writeText(const fs::path& path, const std::function<bool(std::FILE*)>& write) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    // Buffered text may fail to reach the disk only at closing, so that result counts too.
    // release() takes the file from the pointer first, or it would be closed twice; when write
    // fails, the pointer closes it.
    return file && write(file.get()) && std::fclose(file.release()) == 0;
}

// The materials the groups use, in order of first use, each with its two textures; the groups
// then name them by their place in the list. Empty when a texture cannot be written.
std::vector<WrittenMaterial> usedMaterials(std::vector<TriangleGroup>& groups, const Model& model,
                                           TextureWriter& textures) {
    std::vector<WrittenMaterial> materials;
    std::map<int, int> written;
    for (TriangleGroup& g : groups) {
        // Only a material's first use adds an entry: groups with materials 5, 2, 5 become 0, 1, 0.
        auto [it, fresh] = written.try_emplace(g.material, int(materials.size()));
        if (fresh) {
            const ModelMaterial& source = model.materials[std::size_t(g.material)];
            WrittenMaterial m;
            char prefix[24];
            // The number keeps two materials apart when SafeName gives both the same text.
            std::snprintf(prefix, sizeof prefix, "m%zu_", materials.size());
            m.name = prefix + SafeName(source.name, 32, "material");
            m.colour = source.colour;
            std::optional<std::string> colour = textures.colourOf(source);
            std::optional<std::string> normal = colour ? textures.normalOf(source) : std::nullopt;
            // A colour that failed leaves normal empty too, so one test covers both.
            if (!normal) return {};
            m.colourTexture = *colour, m.normalTexture = *normal;
            materials.push_back(m);
        }
        g.material = it->second;
    }
    return materials;
}

}  // namespace

ImportResult ImportModel(const fs::path& input, const fs::path& folder, const ImportOptions& options,
                         ImportReport& report) {
    // Holds until the function is left, by return or exception, and comes first so that it
    // outlives the model.
    const MemoryCap cap;
    ImportResult result;
    std::error_code error;
    if (!fs::is_regular_file(input, error)) {
        result.error = fs::exists(input, error) ? "not a file" : "no such file";
        return result;
    }
    std::optional<Model> model = ReadScene(input, report, result.error);
    if (!model) return result;
    fs::create_directories(folder, error);
    // A folder that already exists is no error, though create_directories returns false for it, so
    // the code is tested instead.
    if (error) {
        result.error = "cannot make " + folder.string() + ": " + error.message();
        return result;
    }

    report.progress("shaping the triangles");
    if (!options.keepScale) FrameModel(*model, kFramedRadius);
    // Back faces copy the finished normals and coordinates, and the grouping counts them, so these
    // steps keep this order.
    CompleteVertices(*model);
    AddBackFaces(*model);
    std::vector<TriangleGroup> groups = EngineGroups(*model, report);

    const std::string name = options.name.empty() ? SafeName(input.stem().string(), 40, "model") : options.name;
    TextureWriter textures(folder, *model, options, report);
    const std::vector<WrittenMaterial> materials = usedMaterials(groups, *model, textures);
    if (materials.empty()) {
        result.error = textures.failure();
        return result;
    }

    report.progress("writing the model");
    const fs::path obj = folder / (name + ".obj");
    const std::string library = name + ".mtl";
    if (!writeText(folder / library, [&](std::FILE* f) { return WriteMtl(f, materials); }) ||
        !writeText(obj, [&](std::FILE* f) { return WriteObj(f, library, groups, materials); })) {
        result.error = "cannot write " + obj.string();
        return result;
    }

    std::size_t triangles = 0, vertices = 0;
    for (const TriangleGroup& g : groups) triangles += g.triangles.size(), vertices += g.vertices.size();
    // A path of 214 characters passes and one of 215 brings the note; the files stay written
    // either way.
    if ((folder / library).string().size() + 1 + 40 > kEnginePath)
        report.note("the engine takes paths of up to " + std::to_string(kEnginePath) +
                    " characters: load the model from a shorter folder");
    result.summary = "quorvex-import: wrote " + obj.string() + ": " + std::to_string(triangles) + " triangles, " +
                     std::to_string(vertices) + " vertices, " + std::to_string(groups.size()) + " groups, " +
                     std::to_string(materials.size()) + " materials, " + std::to_string(textures.written()) +
                     " textures\n" + report.details();
    result.obj = obj;
    result.sources.assign(model->files.begin(), model->files.end());
    return result;
}
