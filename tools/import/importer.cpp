#include "tools/import/importer.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <functional>
#include <cmath>

#include "tools/common/dds_writer.hpp"
#include "tools/common/mipmap.hpp"
#include "tools/common/vec3.hpp"
#include "tools/import/assimp_scene.hpp"
#include "tools/import/mesh_prep.hpp"
#include "tools/import/obj_text.hpp"
#include "tools/import/picture_decode.hpp"
#include "tools/import/safe_names.hpp"
#include "tools/import/texture_bake.hpp"

namespace fs = std::filesystem;

namespace {

// The engine takes paths of up to 255 characters, the joined material names included.
constexpr std::size_t kEnginePath = 255;

bool writeBytes(const fs::path& path, const std::string& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(file);
}

// DXT1 in the engine's four-colour blocks keeps no transparency.
bool hasSeeThroughTexels(const Image& picture)
{
    for (std::size_t i = 3; i < picture.rgba.size(); i += 4)
        if (picture.rgba[i] < 128)
            return true;
    return false;
}

// Textures are shared: one file for each picture and use, and one for each plain colour.
class TextureWriter {
public:
    TextureWriter(const fs::path& folder, const Model& model, const ImportOptions& options, ImportReport& report)
        : folder_(folder), model_(model), options_(options), report_(report)
    {
    }

    std::optional<std::string> colourOf(const ModelMaterial& material)
    {
        if (material.colourPicture >= 0)
            if (auto name = fromPicture(material.colourPicture, Use::Colour, material.tint))
                return name;
        return once("colour_" + hex(material.colour), [&] { return colourDds(PlainColour(material.colour)); });
    }

    std::optional<std::string> normalOf(const ModelMaterial& material)
    {
        if (material.normalPicture >= 0)
            if (auto name = fromPicture(material.normalPicture, Use::Normals, kWhite))
                return name;
        if (material.heightPicture >= 0)
            if (auto name = fromPicture(material.heightPicture, Use::Heights, kWhite))
                return name;
        return once("flat_normal", [] { return normalDds(FlatNormals()); });
    }

    int written() const { return int(names_.size()); }
    std::string failure() const { return failure_; }

private:
    enum class Use { Colour, Normals, Heights };

    static constexpr std::array<float, 3> kWhite{1.0f, 1.0f, 1.0f};

    static std::string hex(const std::array<float, 3>& colour)
    {
        char text[8];
        auto byte = [](float c) { return int(std::lround(clamp01(c) * 255)) & 0xff; };
        std::snprintf(text, sizeof text, "%02x%02x%02x", byte(colour[0]), byte(colour[1]), byte(colour[2]));
        return text;
    }

    static Image tinted(Image picture, const std::array<float, 3>& tint)
    {
        for (std::size_t i = 0; i < picture.rgba.size(); i += 4)
            for (int c = 0; c < 3; ++c)
                picture.rgba[i + c] = std::uint8_t(std::lround(picture.rgba[i + c] * clamp01(tint[c])));
        return picture;
    }

    static std::string colourDds(const Image& image) { return ddsBytes(colourMipChain(image), kPerceptualWeights); }
    static std::string normalDds(const Image& image) { return ddsBytes(normalMipChain(image), kUniformWeights); }

    template <typename Make>
    std::optional<std::string> once(const std::string& stem, Make make)
    {
        auto known = names_.find(stem);
        if (known != names_.end())
            return known->second;
        const std::string name = stem + ".dds";
        if (!writeBytes(folder_ / name, make())) {
            failure_ = "cannot write " + (folder_ / name).string();
            return std::nullopt;
        }
        return names_[stem] = name;
    }

    std::optional<std::string> fromPicture(int index, Use use, const std::array<float, 3>& tint)
    {
        const PictureSource& source = model_.pictures[std::size_t(index)];
        char prefix[16];
        std::snprintf(prefix, sizeof prefix, "t%d_", index);
        std::string label = source.label;
        std::replace(label.begin(), label.end(), '\\', '/');
        const std::string stem = prefix + SafeName(fs::path(label).stem().string(), 24, "picture") +
                                 (use == Use::Colour ? "" : "_normal") + (tint == kWhite ? "" : "_x" + hex(tint));
        if (names_.count(stem))
            return names_[stem];
        if (refused_.count(index))
            return std::nullopt;
        ++decoded_;
        report_.progress("texture " + std::to_string(decoded_) + ": " + source.label);
        std::string error;
        std::optional<Image> picture = DecodePicture(source, error);
        if (!picture) {
            refused_.insert(index);
            report_.leaveOut("unreadable pictures");
            report_.note("unreadable picture " + source.label + ": " + error);
            return std::nullopt;
        }
        if (use == Use::Colour && hasSeeThroughTexels(*picture))
            report_.leaveOut("see-through texels (drawn opaque)");
        const Image fitted = FitToPowersOfTwo(*picture, options_.largestTexture, use == Use::Colour);
        return once(stem, [&] {
            if (use == Use::Colour)
                return colourDds(tint == kWhite ? fitted : tinted(fitted, tint));
            return normalDds(use == Use::Heights && !LooksLikeNormalMap(fitted) ? NormalsFromHeights(fitted) : fitted);
        });
    }

    fs::path folder_;
    const Model& model_;
    const ImportOptions& options_;
    ImportReport& report_;
    std::map<std::string, std::string> names_;
    std::set<int> refused_;
    int decoded_ = 0;
    std::string failure_;
};

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

bool writeText(const fs::path& path, const std::function<bool(std::FILE*)>& write)
{
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    return file && write(file.get()) && std::fclose(file.release()) == 0;
}

}  // namespace

ImportResult ImportModel(const fs::path& input, const fs::path& folder, const ImportOptions& options,
                         ImportReport& report)
{
    ImportResult result;
    std::error_code error;
    if (!fs::is_regular_file(input, error)) {
        result.error = fs::exists(input, error) ? "not a file" : "no such file";
        return result;
    }
    std::optional<Model> model = ReadScene(input, report, result.error);
    if (!model)
        return result;
    fs::create_directories(folder, error);
    if (error) {
        result.error = "cannot make " + folder.string() + ": " + error.message();
        return result;
    }

    report.progress("shaping the triangles");
    if (!options.keepScale)
        FrameModel(*model, kFramedRadius);
    CompleteVertices(*model);
    AddBackFaces(*model);
    std::vector<TriangleGroup> groups = EngineGroups(*model, report);

    // The materials the groups use, in order of first use, each with its two textures.
    const std::string name = options.name.empty() ? SafeName(input.stem().string(), 40, "model") : options.name;
    TextureWriter textures(folder, *model, options, report);
    std::vector<WrittenMaterial> materials;
    std::map<int, int> written;
    for (TriangleGroup& g : groups) {
        auto [it, fresh] = written.try_emplace(g.material, int(materials.size()));
        if (fresh) {
            const ModelMaterial& source = model->materials[std::size_t(g.material)];
            WrittenMaterial m;
            m.name = "m" + std::to_string(materials.size()) + "_" + SafeName(source.name, 32, "material");
            m.colour = source.colour;
            auto colour = textures.colourOf(source);
            auto normal = colour ? textures.normalOf(source) : std::nullopt;
            if (!normal) {
                result.error = textures.failure();
                return result;
            }
            m.colourTexture = *colour, m.normalTexture = *normal;
            materials.push_back(m);
        }
        g.material = it->second;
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
    for (const TriangleGroup& g : groups)
        triangles += g.triangles.size(), vertices += g.vertices.size();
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
