// Reads any model file that assimp reads into the importer's own records.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "tools/import/model.h"
#include "tools/import/report.h"

// The triangles (node placements applied), materials and the pictures they name; what the
// engine cannot show goes into the report. Nothing, with the reason in `error`, when the file
// cannot be read or holds no triangles. Pictures outside the model's folder are taken only
// with `allowOutside`. Runs in the reader's process (see walled_reader.h).
std::optional<Model> ReadScene(const std::filesystem::path& file, bool allowOutside, ImportReport& report,
                               std::string& error);
