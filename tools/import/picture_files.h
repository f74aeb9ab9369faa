// Where the file is that a model names for a picture.
#pragma once

#include <filesystem>
#include <string>

struct PictureFile {
    std::filesystem::path path;  // empty: none found, or none allowed
    bool outside = false;        // the name led out of the model's folder, and was not followed
};

// The name as written, with backslashes read as folder separators, "file://" dropped and %xx
// escapes decoded, relative to the model's folder and matched without regard to case; failing
// that, a file of the same name (any case) in the model's folder or the folders below it.
// Unless `anywhere`, only files in the model's folder and below (links followed) are taken:
// a model from elsewhere must not make the importer copy other files of the user's.
PictureFile FindPictureFile(const std::filesystem::path& modelFolder, const std::string& name, bool anywhere);
