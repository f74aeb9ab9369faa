// Files the tools read as models, libraries and pictures are plain files: a FIFO, a device or
// /dev/zero would block the reader or never end. The check is made on the opened file itself,
// so that nothing can be swapped in between.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

// A descriptor open for reading, or -1 with the reason in `error`.
int OpenRegularFile(const std::filesystem::path& path, std::string& error);
// The same as a stream ("rb"), or nullptr.
std::FILE* OpenRegularStream(const std::filesystem::path& path, std::string& error);
// The whole file, refused when it holds more than `largest` bytes.
bool ReadRegularFile(const std::filesystem::path& path, std::size_t largest, std::string& bytes, std::string& error);
