#include "tools/import/assimp_scene.h"

#include <assimp/DefaultIOStream.h>
#include <assimp/DefaultIOSystem.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <assimp/Importer.hpp>
#include <assimp/ProgressHandler.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "tools/common/regular_file.h"
#include "tools/import/picture_files.h"
#include "tools/import/vertex_colours.h"

namespace fs = std::filesystem;

namespace {

// Normals are made by the importer where the file has none (see CompleteVertices), so that a
// mesh whose faces are wound every which way is still lit.
constexpr unsigned kSteps = aiProcess_Triangulate | aiProcess_JoinIdenticalVertices | aiProcess_SortByPType |
                            aiProcess_PreTransformVertices | aiProcess_GenUVCoords | aiProcess_TransformUVCoords |
                            aiProcess_FindInvalidData | aiProcess_ValidateDataStructure |
                            aiProcess_RemoveRedundantMaterials;

// Owned by the importer that it is given to.
class ReadingProgress : public Assimp::ProgressHandler {
public:
    explicit ReadingProgress(ImportReport& report) : report_(report) {}
    // A negative percentage means that the progress is unknown and is not shown; 0.426 shows as
    // 42%. Returning false would ask assimp to abort the import.
    bool Update(float percentage) override {
        if (percentage >= 0) report_.progress("reading, " + std::to_string(int(percentage * 100)) + "%", true);
        return true;
    }

private:
    ImportReport& report_;
};

// A stream on a file opened and checked by us; closed with it.
class RegularFileStream : public Assimp::DefaultIOStream {
public:
    RegularFileStream(std::FILE* file, const std::string& name) : DefaultIOStream(file, name) {}
};

// Opens for assimp only regular files, for reading, and notes each: the model's own and the
// ones it names (libraries, buffers). Owned by the importer that it is given to.
class RecordingFiles : public Assimp::DefaultIOSystem {
public:
    explicit RecordingFiles(std::vector<std::string>& files) : files_(files) {}
    bool Exists(const char* file) const override {
        std::error_code error;
        return fs::is_regular_file(file, error);
    }
    Assimp::IOStream* Open(const char* file, const char* mode) override {
        std::string error;
        if (std::strchr(mode, 'w') || std::strchr(mode, 'a') || std::strchr(mode, '+')) return nullptr;
        std::FILE* opened = OpenRegularStream(file, error);
        if (!opened) return nullptr;
        if (std::find(files_.begin(), files_.end(), file) == files_.end()) files_.push_back(file);
        return new RegularFileStream(opened, file);
    }

private:
    std::vector<std::string>& files_;
};

struct LeftOutKind {
    aiTextureType type;
    const char* what;
};

// Textures of kinds the engine's materials have no place for.
constexpr LeftOutKind kLeftOutTextures[] = {
    {aiTextureType_SPECULAR, "specular maps"},
    {aiTextureType_AMBIENT, "ambient maps"},
    {aiTextureType_EMISSIVE, "emissive maps"},
    {aiTextureType_EMISSION_COLOR, "emissive maps"},
    {aiTextureType_SHININESS, "shininess maps"},
    {aiTextureType_OPACITY, "opacity maps"},
    {aiTextureType_DISPLACEMENT, "displacement maps"},
    {aiTextureType_LIGHTMAP, "light maps"},
    {aiTextureType_REFLECTION, "reflection maps"},
    {aiTextureType_METALNESS, "metalness maps"},
    {aiTextureType_DIFFUSE_ROUGHNESS, "roughness maps"},
    {aiTextureType_AMBIENT_OCCLUSION, "occlusion maps"},
    {aiTextureType_SHEEN, "sheen maps"},
    {aiTextureType_CLEARCOAT, "clear-coat maps"},
    {aiTextureType_TRANSMISSION, "transmission maps"},
    {aiTextureType_UNKNOWN, "maps of unknown kinds"},
};

// A turn that takes the model's up axis to +y: which axis is up, and its sign.
struct UpTurn {
    int axis = 1;  // 0 x, 1 y, 2 z
    bool minus = false;
    bool turns() const { return axis != 1 || minus; }
    std::string name() const { return std::string(minus ? "-" : "+") + char('x' + axis); }
    // A rotation, so that windings and normals keep their sense.
    std::array<float, 3> apply(const std::array<float, 3>& p) const {
        const float x = p[0], y = p[1], z = p[2];
        switch (axis * 2 + int(minus)) {
            case 0: return {-y, x, z};   // +x up
            case 1: return {y, -x, z};   // -x up
            case 3: return {x, -y, -z};  // -y up
            case 4: return {x, z, -y};   // +z up
            case 5: return {x, -z, y};   // -z up
            default: return p;
        }
    }
};

UpTurn axisNamed(const std::string& up) {
    UpTurn turn;
    turn.minus = up.size() == 2 && up[0] == '-';
    turn.axis = std::tolower(static_cast<unsigned char>(up.back())) - 'x';
    return turn;
}

// The axis asked for; else the one the file names (FBX files do); else Blender's, which is
// always +z; else glTF's and most formats', +y.
UpTurn upOf(const aiScene& scene, const fs::path& file, const std::string& up, std::string& why) {
    if (!up.empty()) {
        why = "as asked";
        return axisNamed(up);
    }
    UpTurn turn;
    int32_t axis = 1, sign = 1;
    if (scene.mMetaData && scene.mMetaData->Get("UpAxis", axis) && axis >= 0 && axis <= 2) {
        scene.mMetaData->Get("UpAxisSign", sign);
        turn.axis = axis, turn.minus = sign < 0;
        why = "as the file says";
        return turn;
    }
    std::string extension = file.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    if (extension == ".blend") turn.axis = 2, why = "Blender's";
    return turn;
}

bool finite(const aiVector3D& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Whether the corners, as the file gives them, span any area at all: however small a model is,
// its triangles are kept (the importer frames it after).
bool spansAnArea(const aiVector3D& a, const aiVector3D& b, const aiVector3D& c) {
    const double e1[3] = {double(b.x) - a.x, double(b.y) - a.y, double(b.z) - a.z};
    const double e2[3] = {double(c.x) - a.x, double(c.y) - a.y, double(c.z) - a.z};
    const double x = e1[1] * e2[2] - e1[2] * e2[1], y = e1[2] * e2[0] - e1[0] * e2[2],
                 z = e1[0] * e2[1] - e1[1] * e2[0];
    return x != 0 || y != 0 || z != 0;
}

class SceneReader {
public:
    SceneReader(const aiScene& scene, const fs::path& folder, bool allowOutside, UpTurn up, ImportReport& report)
        : scene_(scene), folder_(folder), allowOutside_(allowOutside), up_(up), report_(report) {}

    Model read() {
        for (unsigned m = 0; m < scene_.mNumMeshes; ++m)
            if (scene_.mMeshes[m]) readMesh(*scene_.mMeshes[m]);
        report_.leaveOut("animations", int(scene_.mNumAnimations));
        if (whitened_)
            report_.note("black colours that would hide their own pictures, taken as white: " +
                         std::to_string(whitened_) + " materials");
        if (blackColours_)
            report_.note("vertex colours all black or below, taken as none: " + std::to_string(blackColours_) +
                         " meshes");
        return std::move(model_);
    }

private:
    // The engine's material for an assimp one, made on first use.
    int material(unsigned index) {
        auto known = materials_.find(index);
        if (known != materials_.end()) return known->second;
        ModelMaterial out;
        const aiMaterial* source = index < scene_.mNumMaterials ? scene_.mMaterials[index] : nullptr;
        if (source) {
            aiString name;
            if (source->Get(AI_MATKEY_NAME, name) == AI_SUCCESS) out.name = name.C_Str();
            aiColor4D colour;
            // A base colour (glTF's) multiplies its picture; a diffuse colour is only the plain look.
            const bool base = source->Get(AI_MATKEY_BASE_COLOR, colour) == AI_SUCCESS;
            if (base || source->Get(AI_MATKEY_COLOR_DIFFUSE, colour) == AI_SUCCESS)
                out.colour = {colour.r, colour.g, colour.b};
            // Base colours are linear light; the engine's texels are as shown on screen.
            if (base) {
                for (float& c : out.colour) c = c > 0 ? std::pow(c, 1 / 2.2f) : 0;
                out.tint = out.colour;
            }
            out.colourPicture = picture(*source, {aiTextureType_BASE_COLOR, aiTextureType_DIFFUSE});
            out.normalPicture = picture(*source, {aiTextureType_NORMALS, aiTextureType_NORMAL_CAMERA});
            out.heightPicture = out.normalPicture >= 0 ? -1 : picture(*source, {aiTextureType_HEIGHT});
            for (const LeftOutKind& kind : kLeftOutTextures)
                report_.leaveOut(kind.what, int(source->GetTextureCount(kind.type)));
            int twoSided = 0;
            out.twoSided = source->Get(AI_MATKEY_TWOSIDED, twoSided) == AI_SUCCESS && twoSided != 0;
            float opacity = 1;
            if (source->Get(AI_MATKEY_OPACITY, opacity) == AI_SUCCESS && opacity < 1)
                report_.leaveOut("transparency (drawn opaque)");
        }
        for (auto* channels : {&out.colour, &out.tint})
            for (float& c : *channels) c = std::isfinite(c) ? std::clamp(c, 0.0f, 1.0f) : 0.8f;
        // Black over a picture would hide it: what other viewers show is the picture.
        auto black = [](const std::array<float, 3>& c) { return std::max({c[0], c[1], c[2]}) < 1.0f / 255; };
        if (out.colourPicture >= 0 && (black(out.tint) || black(out.colour))) {
            out.tint = out.colour = {1.0f, 1.0f, 1.0f};
            ++whitened_;
        }
        model_.materials.push_back(out);
        return materials_[index] = int(model_.materials.size() - 1);
    }

    // The first texture of the given kinds that can be found, as a picture index, or -1.
    int picture(const aiMaterial& material, std::initializer_list<aiTextureType> types) {
        // The order of the kinds is their preference, and only the first texture of each is tried.
        // A base colour picture that cannot be found therefore falls back to the diffuse one.
        for (aiTextureType type : types) {
            aiString name;
            if (material.GetTextureCount(type) == 0 || material.GetTexture(type, 0, &name) != AI_SUCCESS) continue;
            const int found = picture(name.C_Str());
            if (found >= 0) return found;
        }
        return -1;
    }

    int picture(const std::string& name) {
        auto known = pictures_.find(name);
        if (known != pictures_.end()) return known->second;
        PictureSource source;
        source.label = name;
        const auto [embedded, embeddedIndex] = scene_.GetEmbeddedTextureAndIndex(name.c_str());
        if (embedded && embedded->pcData && embedded->mWidth > 0) {
            if (embedded->mHeight == 0) {
                const auto* bytes = reinterpret_cast<const std::uint8_t*>(embedded->pcData);
                source.encoded.assign(bytes, bytes + embedded->mWidth);
            } else {
                source.pixels = Image(int(embedded->mWidth), int(embedded->mHeight));
                for (std::size_t i = 0; i < std::size_t(embedded->mWidth) * embedded->mHeight; ++i) {
                    const aiTexel& t = embedded->pcData[i];
                    std::uint8_t* out = &source.pixels.rgba[4 * i];
                    out[0] = t.r, out[1] = t.g, out[2] = t.b, out[3] = t.a;
                }
            }
        } else {
            const PictureFile file = FindPictureFile(folder_, name, allowOutside_);
            source.path = file.path.string();
            if (source.path.empty()) {
                file.outside ? report_.outside(name) : report_.notFound(name);
                return pictures_[name] = -1;
            }
        }
        model_.pictures.push_back(std::move(source));
        return pictures_[name] = int(model_.pictures.size() - 1);
    }

    // A mesh's own colours, where its material has no colour picture, come from the palette:
    // a material of its own names it.
    int materialOf(const aiMesh& mesh, bool& palette) {
        const int shared = material(mesh.mMaterialIndex);
        // Colours all black or below (Blender's unset ones are -1) would hide the material.
        bool seen = false;
        for (unsigned i = 0; mesh.HasVertexColors(0) && i < mesh.mNumVertices && !seen; ++i) {
            const aiColor4D& c = mesh.mColors[0][i];
            seen = c.r > 0 || c.g > 0 || c.b > 0;
        }
        blackColours_ += mesh.HasVertexColors(0) && !seen;
        palette = seen && model_.materials[shared].colourPicture < 0;
        if (seen && !palette) report_.leaveOut("vertex colours (under a colour picture)");
        if (!palette) return shared;
        auto known = paletteMaterials_.find(shared);
        if (known != paletteMaterials_.end()) return known->second;
        if (palettePicture_ < 0) {
            PictureSource source;
            source.label = "vertex colours";
            source.pixels = ColourPalette();
            model_.pictures.push_back(std::move(source));
            palettePicture_ = int(model_.pictures.size() - 1);
        }
        ModelMaterial own = model_.materials[shared];
        own.colourPicture = palettePicture_;
        model_.materials.push_back(own);
        return paletteMaterials_[shared] = int(model_.materials.size() - 1);
    }

    // Each face gets corners of its own at the palette's entry for the mean of its colours.
    static void paintFaces(const aiMesh& mesh, TriangleGroup& group) {
        // A vertex shared by faces of different colours would need several uvs, so sharing is
        // undone: two triangles on a common edge go from 4 vertices to 6. Vertices that no
        // triangle uses disappear. The corners index the colours unchecked, so readMesh must have
        // dropped the invalid triangles first.
        std::vector<ModelVertex> vertices;
        vertices.reserve(group.triangles.size() * 3);
        for (auto& t : group.triangles) {
            std::array<float, 3> mean{};
            for (std::uint32_t c : t) {
                const aiColor4D& colour = mesh.mColors[0][c];
                // Two red corners and a blue one give about (0.67, 0, 0.33).
                mean[0] += colour.r / 3, mean[1] += colour.g / 3, mean[2] += colour.b / 3;
            }
            const std::array<float, 2> uv = PaletteUv(mean);
            for (std::uint32_t& c : t) {
                // Position and normal come from the old vertex; then the corner, held by
                // reference, is renumbered to the new one.
                vertices.push_back(group.vertices[c]);
                vertices.back().uv = uv;
                c = std::uint32_t(vertices.size() - 1);
            }
        }
        group.vertices = std::move(vertices);
        group.hasUv = true;
    }

    // Faces wound against the normals the file gives them would be culled from the side they
    // face and lit from behind: over a mesh where most are, all are turned.
    void turnAgainstTheirNormals(TriangleGroup& group) {
        std::size_t against = 0, along = 0;
        for (const auto& t : group.triangles) {
            const auto &a = group.vertices[t[0]].position, &b = group.vertices[t[1]].position,
                       &c = group.vertices[t[2]].position;
            const double e1[3] = {double(b[0]) - a[0], double(b[1]) - a[1], double(b[2]) - a[2]};
            const double e2[3] = {double(c[0]) - a[0], double(c[1]) - a[1], double(c[2]) - a[2]};
            const double face[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                                    e1[0] * e2[1] - e1[1] * e2[0]};
            double dot = 0;
            for (std::uint32_t corner : t)
                for (int k = 0; k < 3; ++k) dot += face[k] * group.vertices[corner].normal[k];
            against += dot<0, along += dot> 0;
        }
        if (against <= along) return;
        for (auto& t : group.triangles) std::swap(t[1], t[2]);
        report_.note("faces wound against their normals, turned: " + std::to_string(group.triangles.size()));
    }

    void readMesh(const aiMesh& mesh) {
        if (!(mesh.mPrimitiveTypes & aiPrimitiveType_TRIANGLE) || !mesh.mVertices) return;
        if (mesh.HasBones()) report_.leaveOut("skinned meshes (drawn in their rest pose)");
        report_.leaveOut("morph targets", int(mesh.mNumAnimMeshes));
        if (mesh.GetNumUVChannels() > 1)
            report_.leaveOut("extra texture coordinate sets", int(mesh.GetNumUVChannels() - 1));
        TriangleGroup group;
        bool palette = false;
        group.material = materialOf(mesh, palette);
        group.hasUv = mesh.HasTextureCoords(0);
        group.vertices.resize(mesh.mNumVertices);
        for (unsigned i = 0; i < mesh.mNumVertices; ++i) {
            ModelVertex& v = group.vertices[i];
            const aiVector3D& p = mesh.mVertices[i];
            v.position = up_.apply({p.x, p.y, p.z});
            if (mesh.mNormals && finite(mesh.mNormals[i]))
                v.normal = up_.apply({mesh.mNormals[i].x, mesh.mNormals[i].y, mesh.mNormals[i].z});
            if (group.hasUv) {
                const aiVector3D& t = mesh.mTextureCoords[0][i];
                v.uv = {std::isfinite(t.x) ? t.x : 0.0f, std::isfinite(t.y) ? t.y : 0.0f};
            }
        }
        int invalid = 0, flat = 0;
        for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
            const aiFace& face = mesh.mFaces[f];
            if (face.mNumIndices != 3) continue;  // points and lines, counted before the steps
            const std::array<std::uint32_t, 3> corners{face.mIndices[0], face.mIndices[1], face.mIndices[2]};
            bool usable = true;
            for (std::uint32_t c : corners) usable = usable && c < mesh.mNumVertices && finite(mesh.mVertices[c]);
            if (!usable)
                ++invalid;
            else if (!spansAnArea(mesh.mVertices[corners[0]], mesh.mVertices[corners[1]], mesh.mVertices[corners[2]]))
                ++flat;
            else
                group.triangles.push_back(corners);
        }
        report_.leaveOut("triangles with unusable corners", invalid);
        report_.leaveOut("triangles without area", flat);
        if (mesh.mNormals) turnAgainstTheirNormals(group);
        if (palette) paintFaces(mesh, group);
        if (!group.triangles.empty()) model_.groups.push_back(std::move(group));
    }

    const aiScene& scene_;
    fs::path folder_;
    bool allowOutside_;
    UpTurn up_;
    ImportReport& report_;
    Model model_;
    std::map<unsigned, int> materials_;
    std::map<std::string, int> pictures_;
    std::map<int, int> paletteMaterials_;  // the palette's material for each material
    int palettePicture_ = -1;
    int whitened_ = 0, blackColours_ = 0;
};

// Points and lines are dropped by the steps; they are counted before, with the faces that
// make triangles.
struct Census {
    int polygons = 0, lines = 0, points = 0;
};

// Has to run before the post-processing, which splits polygons and removes points and lines. A
// quad counts as one polygon here, not as two triangles.
Census countPrimitives(const aiScene& scene) {
    Census census;
    for (unsigned m = 0; m < scene.mNumMeshes; ++m) {
        const aiMesh* mesh = scene.mMeshes[m];
        if (mesh && mesh->mNumFaces == 0) census.points += int(mesh->mNumVertices);  // a point cloud
        for (unsigned f = 0; mesh && f < mesh->mNumFaces; ++f) {
            const unsigned n = mesh->mFaces[f].mNumIndices;
            census.polygons += n >= 3;
            census.lines += n == 2;
            census.points += n == 1;
        }
    }
    return census;
}

// Compacts each node's list in place; kept never passes i, so no entry is overwritten before it is
// read. Null children are accepted because the tree is mended only afterwards.
void renumberMeshes(aiNode* node, const std::vector<int>& renumbered) {
    if (!node) return;
    unsigned kept = 0;
    for (unsigned i = 0; i < node->mNumMeshes; ++i)
        if (node->mMeshes[i] < renumbered.size() && renumbered[node->mMeshes[i]] >= 0)
            node->mMeshes[kept++] = unsigned(renumbered[node->mMeshes[i]]);
    node->mNumMeshes = kept;
    for (unsigned c = 0; c < node->mNumChildren; ++c) renumberMeshes(node->mChildren[c], renumbered);
}

// A mesh without vertices or faces fails assimp's checks and with them the whole scene.
void dropEmptyMeshes(aiScene& scene, ImportReport& report) {
    // -1 marks a dropped mesh. With the second of three meshes empty this becomes 0, -1, 1, and
    // the third mesh moves to slot 1.
    std::vector<int> renumbered(scene.mNumMeshes, -1);
    unsigned kept = 0;
    for (unsigned m = 0; m < scene.mNumMeshes; ++m) {
        aiMesh* mesh = scene.mMeshes[m];
        if (mesh && mesh->mNumVertices > 0 && mesh->mNumFaces > 0) {
            renumbered[m] = int(kept);
            scene.mMeshes[kept++] = mesh;
        } else {
            delete mesh;
        }
    }
    report.leaveOut("empty meshes", int(scene.mNumMeshes - kept));
    // The slots past this count still hold old pointers; lowering it keeps the scene from deleting
    // those meshes a second time.
    scene.mNumMeshes = kept;
    renumberMeshes(scene.mRootNode, renumbered);
}

// The engine has no place for them, and assimp's checks refuse a whole scene for one that no
// node names.
void dropCamerasAndLights(aiScene& scene, ImportReport& report) {
    report.leaveOut("cameras", int(scene.mNumCameras));
    report.leaveOut("lights", int(scene.mNumLights));
    for (unsigned i = 0; scene.mCameras && i < scene.mNumCameras; ++i) delete scene.mCameras[i];
    for (unsigned i = 0; scene.mLights && i < scene.mNumLights; ++i) delete scene.mLights[i];
    delete[] scene.mCameras;
    delete[] scene.mLights;
    scene.mCameras = nullptr, scene.mLights = nullptr;
    scene.mNumCameras = scene.mNumLights = 0;
}

// Closes the holes some loaders leave in the node tree; returns whether there were any.
bool closeHoles(aiNode& node, std::vector<bool>& placed) {
    bool holes = false;
    unsigned kept = 0;
    for (unsigned c = 0; c < node.mNumChildren; ++c) {
        if (!node.mChildren[c]) {
            holes = true;
            continue;
        }
        node.mChildren[kept++] = node.mChildren[c];
        // The recursive call stands first so that it always runs: after a hole was found, the
        // reverse order would skip whole subtrees and leave their meshes unmarked.
        holes = closeHoles(*node.mChildren[kept - 1], placed) || holes;
    }
    node.mNumChildren = kept;
    for (unsigned i = 0; i < node.mNumMeshes; ++i)
        if (node.mMeshes[i] < placed.size()) placed[node.mMeshes[i]] = true;
    return holes;
}

// The meshes the lost nodes placed are placed at the root, as they are without a tree.
void mendNodeTree(aiScene& scene, ImportReport& report) {
    std::vector<bool> placed(scene.mNumMeshes);
    // Without a root nothing gets marked as placed, so every mesh goes to the new root.
    const bool holes = !scene.mRootNode || closeHoles(*scene.mRootNode, placed);
    if (!holes) return;
    if (!scene.mRootNode) scene.mRootNode = new aiNode("root");
    aiNode& root = *scene.mRootNode;
    std::vector<unsigned> meshes(root.mMeshes, root.mMeshes + root.mNumMeshes);
    for (unsigned m = 0; m < scene.mNumMeshes; ++m)
        if (!placed[m]) meshes.push_back(m);
    // The root's own meshes are already in the vector, so its array can go. The new one comes from
    // new[] because the node frees it with delete[].
    delete[] root.mMeshes;
    root.mMeshes = new unsigned[meshes.size()];
    std::copy(meshes.begin(), meshes.end(), root.mMeshes);
    root.mNumMeshes = unsigned(meshes.size());
    report.note("the model's node tree had holes: the meshes they held are placed at its root");
}

}  // namespace

bool IsAxisName(const std::string& up) {
    const std::string axis = up.size() == 2 && up[0] == '-' ? up.substr(1) : up;
    return axis == "x" || axis == "y" || axis == "z";
}

std::optional<Model> ReadScene(const fs::path& file, bool allowOutside, const std::string& up, ImportReport& report,
                               std::string& error) {
    Assimp::Importer importer;
    std::vector<std::string> files;
    importer.SetIOHandler(new RecordingFiles(files));
    importer.SetProgressHandler(new ReadingProgress(report));
    importer.SetPropertyInteger(AI_CONFIG_PP_SBP_REMOVE, aiPrimitiveType_POINT | aiPrimitiveType_LINE);
    const aiScene* scene = importer.ReadFile(file.string(), 0);
    if (!scene) {
        error = importer.GetErrorString();
        if (error.empty()) error = "not a model assimp reads";
        return std::nullopt;
    }
    const Census census = countPrimitives(*scene);
    report.leaveOut("line segments", census.lines);
    report.leaveOut("points", census.points);
    if (census.polygons == 0) {
        error = "no triangles in it";
        if (census.lines) error += ", only " + std::to_string(census.lines) + " line segments";
        if (census.points)
            error += std::string(census.lines ? " and " : ", only ") + std::to_string(census.points) + " points";
        return std::nullopt;
    }
    // The scene is the importer's until it is given up; the steps below work on it in place.
    dropEmptyMeshes(const_cast<aiScene&>(*scene), report);
    mendNodeTree(const_cast<aiScene&>(*scene), report);
    dropCamerasAndLights(const_cast<aiScene&>(*scene), report);
    scene = importer.ApplyPostProcessing(kSteps);
    if (!scene) {
        error = "no usable triangles in it (" + std::string(importer.GetErrorString()) + ")";
        return std::nullopt;
    }
    std::string why;
    const UpTurn turn = upOf(*scene, file, up, why);
    if (turn.turns()) report.note("up axis " + turn.name() + " (" + why + "), turned to +y");
    Model model = SceneReader(*scene, file.parent_path(), allowOutside, turn, report).read();
    model.files = files;
    for (const PictureSource& picture : model.pictures)
        if (!picture.path.empty()) model.files.push_back(picture.path);
    if (model.groups.empty()) {
        error = "no usable triangles in it";
        return std::nullopt;
    }
    return model;
}
