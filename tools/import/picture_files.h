// Where the file is that a model names for a picture.
#pragma once

#include <filesystem>
#include <string>

// The name as written, with backslashes read as folder separators and %xx escapes decoded,
// relative to the model's folder and matched without regard to case; failing that, a file of
// the same name (any case) in the model's folder or the folders below it. Empty if none is.
std::filesystem::path FindPictureFile(const std::filesystem::path& modelFolder, const std::string& name);
