// The engine's textures of a model's materials, written as DXT1 DDS files with full mip
// chains and shared: one file for each picture and use, one for each plain colour.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "tools/import/importer.h"
#include "tools/import/model.h"
#include "tools/import/staged_folder.h"

class TextureWriter {
public:
    TextureWriter(StagedFolder& folder, const Model& model, const ImportOptions& options, ImportReport& report);

    // The file names of a material's colour and normal textures, written on first use; nothing
    // when a file cannot be written (see the folder's failure()).
    std::optional<std::string> colourOf(const ModelMaterial& material);
    std::optional<std::string> normalOf(const ModelMaterial& material);

    int written() const { return int(names_.size()); }

private:
    enum class Use { Colour, Normals, Heights };

    template <typename Make>
    std::optional<std::string> once(const std::string& stem, Make make);
    std::optional<std::string> fromPicture(int index, Use use, const std::array<float, 3>& tint);

    StagedFolder& folder_;
    const Model& model_;
    const ImportOptions& options_;
    ImportReport& report_;
    std::map<std::string, std::string> names_;
    std::set<int> refused_;
    int made_ = 0;
};
