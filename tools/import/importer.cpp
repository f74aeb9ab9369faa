/*
 * Takes one model from its file to a finished folder: another process reads it, its triangles are
 * framed, completed and split into groups, and the OBJ, MTL and textures are written. The steps
 * change one Model in place, so their order matters: back faces copy vertices that must already
 * have their normals and coordinates, and the material list is built from the finished groups.
 * Output goes through a StagedFolder that is committed last. A failure on the way returns with
 * `obj` still empty, which is how the caller tells it from success.
 */
#include "tools/import/importer.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>

#include "tools/common/regular_file.h"
#include "tools/import/mesh_prep.h"
#include "tools/import/obj_text.h"
#include "tools/import/safe_names.h"
#include "tools/import/staged_folder.h"
#include "tools/import/texture_writer.h"
#include "tools/import/walled_reader.h"

namespace fs = std::filesystem;

namespace {

// The engine takes paths of up to 255 characters, the joined material names included.
constexpr std::size_t kEnginePath = 255;

// The materials the groups use, in order of first use, each with its two textures; the groups
// then name them by their place in the list. Empty when a texture cannot be written.
std::vector<WrittenMaterial> usedMaterials(std::vector<TriangleGroup>& groups, const Model& model,
                                           TextureWriter& textures) {
    std::vector<WrittenMaterial> materials;
    std::map<int, int> written;
    for (TriangleGroup& g : groups) {
        // The list's size is the place a new material will get; for one seen before, try_emplace
        // keeps the place it has. Groups using materials 5, 2, 5 end up with 0, 1, 0.
        auto [it, fresh] = written.try_emplace(g.material, int(materials.size()));
        if (fresh) {
            const ModelMaterial& source = model.materials[std::size_t(g.material)];
            WrittenMaterial m;
            // Room for "m", the 20 digits of the largest 64-bit size, "_" and the closing zero.
            // The number keeps names apart when two sources give the same SafeName.
            char prefix[24];
            std::snprintf(prefix, sizeof prefix, "m%zu_", materials.size());
            m.name = prefix + SafeName(source.name, 32, "material");
            m.colour = source.colour;
            std::optional<std::string> colour = textures.colourOf(source);
            // Asked for only once the colour texture exists, so the one test below covers both
            // failures.
            std::optional<std::string> normal = colour ? textures.normalOf(source) : std::nullopt;
            if (!normal) return {};
            m.colourTexture = *colour, m.normalTexture = *normal;
            materials.push_back(m);
        }
        g.material = it->second;
    }
    return materials;
}

}  // namespace

long ReaderLimits::DefaultMemoryMb() {
    const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGE_SIZE);
    // Shifting by 20 would give megabytes, by 21 gives half of them: 16 GB is 2^34 bytes, so 8192.
    // The fallback serves when sysconf cannot tell.
    const long half = pages > 0 && pageSize > 0 ? long((unsigned long long)pages * pageSize >> 21) : 8192;
    return std::min(8192L, half);
}

ImportResult ImportModel(const fs::path& input, const fs::path& folder, const ImportOptions& options,
                         ImportReport& report) {
    ImportResult result;
    // Opened only as a check, so that an unsuitable input is refused before a reader is started;
    // the reader gets the path, not this descriptor.
    const int checked = OpenRegularFile(input, result.error);
    if (checked < 0) return result;
    close(checked);
    report.progress("reading " + input.filename().string());  // in a process of its own, which says no more
    std::optional<Model> model = ReadWalledOff(input, options, report, result.error);
    if (!model) return result;
    StagedFolder out(folder);
    if (!out.open()) {
        result.error = out.failure();
        return result;
    }

    report.progress("shaping the triangles");
    if (!options.keepScale) FrameModel(*model, kFramedRadius);
    CompleteVertices(*model);
    if (const std::size_t added = AddBackFaces(*model))
        report.note("back faces: " + std::to_string(added) +
                    " (two-sided materials, or a flat model, seen from both sides)");
    std::vector<TriangleGroup> groups = EngineGroups(*model, report);

    const std::string name = options.name.empty() ? SafeName(input.stem().string(), 40, "model") : options.name;
    TextureWriter textures(out, *model, options, report);
    const std::vector<WrittenMaterial> materials = usedMaterials(groups, *model, textures);
    report.progress("writing the model");
    const fs::path obj = folder / (name + ".obj");
    const std::string library = name + ".mtl";
    // The chain stops at the first failure, so the commit is reached only with both files written.
    if (materials.empty() || !out.write(library, [&](std::FILE* f) { return WriteMtl(f, materials); }) ||
        !out.write(obj.filename().string(), [&](std::FILE* f) { return WriteObj(f, library, groups, materials); }) ||
        !out.commit()) {
        result.error = out.failure();
        return result;
    }

    std::size_t triangles = 0, vertices = 0;
    for (const TriangleGroup& g : groups) triangles += g.triangles.size(), vertices += g.vertices.size();
    // One character for the separator and 40 for a material's name with its prefix: a library path
    // of 214 characters just fits, 215 brings the note. The import succeeds either way.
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
