/*
 * Finds the files of an earlier import and removes those that a new one has not replaced.
 * EarlierImportIn follows the names from marked OBJ files to their libraries and from these to
 * textures, and notes each file's inode. It must run before the new files are in place and
 * RemoveLeftovers after, since only a changed inode tells a new file from the old one at the same
 * path.
 */
#include "tools/import/out_folder.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <set>
#include <string>

#include "tools/import/obj_text.h"

namespace fs = std::filesystem;

namespace {

std::string lower(std::string text) {
    // std::tolower is undefined for negative values, hence the unsigned char.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// The names after `keywords` in a file's lines, kept only when they name a file of the folder
// itself with the extension an import gives it (it writes no other).
std::vector<std::string> namesIn(const fs::path& file, std::initializer_list<const char*> keywords,
                                 const char* extension) {
    std::vector<std::string> names;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line) && names.size() < 4096;) {
        for (const char* keyword : keywords) {
            const std::string word = std::string(keyword) + " ";
            if (line.rfind(word, 0) != 0) continue;
            std::string name = line.substr(word.size());
            while (!name.empty() && (name.back() == '\r' || name.back() == ' ')) name.pop_back();
            // A name without a slash cannot lead into another folder, and the extension keeps a
            // line such as "mtllib notes.txt" from putting that file on the list.
            if (name.find('/') == std::string::npos && lower(fs::path(name).extension().string()) == extension)
                names.push_back(name);
        }
    }
    return names;
}

bool markedAsAnImport(const fs::path& obj) {
    std::ifstream in(obj);
    std::string first;
    std::getline(in, first);
    return first == kImportMark;
}

}  // namespace

EarlierImport EarlierImportIn(const fs::path& folder) {
    // The models first, then what they name, each once.
    std::vector<fs::path> models, named;
    std::set<fs::path> seen;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const fs::path& obj = it->path();
        // is_regular_file follows links, so links need a test of their own.
        if (lower(obj.extension().string()) != ".obj" || !it->is_regular_file(error) || it->is_symlink(error) ||
            !markedAsAnImport(obj))
            continue;
        if (seen.insert(obj).second) models.push_back(obj);
        for (const std::string& library : namesIn(obj, {"mtllib"}, ".mtl")) {
            if (seen.insert(folder / library).second) named.push_back(folder / library);
            for (const std::string& texture : namesIn(folder / library, {"map_Kd", "map_Kn"}, ".dds"))
                if (seen.insert(folder / texture).second) named.push_back(folder / texture);
        }
    }
    models.insert(models.end(), named.begin(), named.end());
    EarlierImport earlier;
    for (const fs::path& file : models) {
        struct stat status;
        // lstat looks at a link itself, not at its target. Names without a file drop out here.
        if (lstat(file.c_str(), &status) == 0 && (S_ISREG(status.st_mode) || S_ISLNK(status.st_mode)))
            earlier.emplace_back(file, status.st_ino);
    }
    return earlier;
}

void RemoveLeftovers(const EarlierImport& earlier) {
    for (const auto& [path, inode] : earlier) {
        struct stat status;
        std::error_code error;
        // Say a.obj had inode 41. If a new file was renamed over it, the number is now another,
        // say 57, and the file stays; if it is still 41, nothing replaced it and it goes.
        if (lstat(path.c_str(), &status) == 0 && status.st_ino == inode) fs::remove(path, error);
    }
}
