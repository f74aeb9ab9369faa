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
// with `allowOutside`. The model is turned so that its up axis is +y: `up` ("x", "-z", ...)
// when given, else the one the file names. Runs in the reader's process (see walled_reader.h).
std::optional<Model> ReadScene(const std::filesystem::path& file, bool allowOutside, const std::string& up,
                               ImportReport& report, std::string& error);

// Whether `up` names an axis: x, y or z, with a sign or none.
bool IsAxisName(const std::string& up);
