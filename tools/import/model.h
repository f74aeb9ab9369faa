// What the importer keeps of a scene: triangles grouped by material, the materials' looks and
// the pictures they name, in no file format's terms.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/common/image.h"

struct ModelVertex {
    std::array<float, 3> position{};
    std::array<float, 3> normal{};
    std::array<float, 2> uv{};  // v up, as in Wavefront files
};

struct TriangleGroup {
    int material = 0;
    bool hasUv = false;  // false: the coordinates are still to be made
    std::vector<ModelVertex> vertices;
    std::vector<std::array<std::uint32_t, 3>> triangles;
};

// A picture a material names: a file found on disk, or one the model carries inside it.
struct PictureSource {
    std::string label;                  // as the model names it, for messages
    std::string path;                   // the file on disk, or empty
    std::vector<std::uint8_t> encoded;  // an embedded PNG, JPEG, ...
    Image pixels;                       // an embedded picture given as texels; once read, every picture
    std::string unreadable;             // once read: why the picture could not be decoded
};

struct ModelMaterial {
    std::string name;
    std::array<float, 3> colour{0.8f, 0.8f, 0.8f};
    std::array<float, 3> tint{1.0f, 1.0f, 1.0f};  // multiplies the colour picture
    int colourPicture = -1;                       // indices into Model::pictures
    int heightPicture = -1;
    int normalPicture = -1;
    bool twoSided = false;  // seen from both sides: the engine culls back faces
};

struct Model {
    std::vector<TriangleGroup> groups;
    std::vector<ModelMaterial> materials;
    std::vector<PictureSource> pictures;
    std::vector<std::string> files;  // every file it was read from
};
