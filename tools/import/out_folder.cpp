#include "tools/import/out_folder.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <string>

namespace fs = std::filesystem;

namespace {

bool writtenByAnImport(const fs::path& path) {
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return extension == ".obj" || extension == ".mtl" || extension == ".dds";
}

}  // namespace

EarlierImport EarlierImportIn(const fs::path& folder) {
    EarlierImport earlier;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        struct stat status;
        if (!writtenByAnImport(it->path()) || lstat(it->path().c_str(), &status) != 0) continue;
        if (S_ISREG(status.st_mode) || S_ISLNK(status.st_mode)) earlier.emplace_back(it->path(), status.st_ino);
    }
    return earlier;
}

void RemoveLeftovers(const EarlierImport& earlier) {
    for (const auto& [path, inode] : earlier) {
        struct stat status;
        std::error_code error;
        if (lstat(path.c_str(), &status) == 0 && status.st_ino == inode) fs::remove(path, error);
    }
}
