// What assimp itself makes of a model file, as the reference the import runs are judged by:
// "refused", "no triangles" (none with finite corners and an area), or "triangles N" (how many
// of the meshes' own, each counted once), with "textured" before when a material of a mesh
// with triangles names a colour texture that the file carries or that exists at the path it
// gives (its file name in any case).
// Usage: quorvex-import-probe FILE
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <assimp/Importer.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// Models made on other systems name their files in any case.
bool existsInAnyCase(const std::filesystem::path& path) {
    std::error_code error;
    if (std::filesystem::is_regular_file(path, error)) return true;
    for (std::filesystem::directory_iterator it(path.parent_path(), error), end; !error && it != end;
         it.increment(error))
        if (lower(it->path().filename().string()) == lower(path.filename().string())) return true;
    return false;
}

bool textureExists(const aiScene& scene, const std::filesystem::path& folder, const aiMaterial& material) {
    for (aiTextureType type : {aiTextureType_DIFFUSE, aiTextureType_BASE_COLOR}) {
        aiString name;
        if (material.GetTextureCount(type) == 0 || material.GetTexture(type, 0, &name) != AI_SUCCESS) continue;
        if (scene.GetEmbeddedTexture(name.C_Str())) return true;
        std::string path = name.C_Str();
        std::replace(path.begin(), path.end(), '\\', '/');
        if (existsInAnyCase(folder / path)) return true;
    }
    return false;
}

// A triangle with finite corners that spans an area: something a picture can show.
bool drawable(const aiMesh& mesh, const aiFace& face) {
    if (face.mNumIndices != 3) return false;
    double p[3][3];
    for (int c = 0; c < 3; ++c) {
        if (face.mIndices[c] >= mesh.mNumVertices) return false;
        const aiVector3D& v = mesh.mVertices[face.mIndices[c]];
        p[c][0] = v.x, p[c][1] = v.y, p[c][2] = v.z;
        if (!std::isfinite(p[c][0]) || !std::isfinite(p[c][1]) || !std::isfinite(p[c][2])) return false;
    }
    double a[3], b[3];
    for (int k = 0; k < 3; ++k) a[k] = p[1][k] - p[0][k], b[k] = p[2][k] - p[0][k];
    double x = a[1] * b[2] - a[2] * b[1], y = a[2] * b[0] - a[0] * b[2], z = a[0] * b[1] - a[1] * b[0];
    return x * x + y * y + z * z > 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(argv[1], aiProcess_Triangulate);
    if (!scene) {
        std::printf("refused\n");
        return 0;
    }
    bool triangles = false, textured = false;
    unsigned long count = 0;
    for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
        const aiMesh* mesh = scene->mMeshes[m];
        bool some = false;
        for (unsigned f = 0; f < mesh->mNumFaces; ++f)
            if (drawable(*mesh, mesh->mFaces[f])) some = true, ++count;
        if (!some) continue;
        triangles = true;
        if (mesh->mMaterialIndex < scene->mNumMaterials)
            textured = textured || textureExists(*scene, std::filesystem::path(argv[1]).parent_path(),
                                                 *scene->mMaterials[mesh->mMaterialIndex]);
    }
    if (!triangles)
        std::printf("no triangles\n");
    else
        std::printf("%s %lu\n", textured ? "textured triangles" : "triangles", count);
    return 0;
}
