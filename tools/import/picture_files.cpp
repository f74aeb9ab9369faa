/*
 * Resolves a model's picture name to a file on disk, going from the strictest match to the
 * loosest. The name is tidied, then tried as written and with its escapes decoded, each time
 * exactly first and then part by part in any case. Only when both forms fail is the bare file name
 * looked for in the folders. The directory queries take an error code, so one that fails counts as
 * no match instead of throwing.
 */
#include "tools/import/picture_files.h"

#include <algorithm>
#include <cctype>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Bounds the search by file name, so a model beside a huge tree of files still imports quickly.
constexpr int kSearchDepth = 3;
// Counts the entries visited, folders included, whether or not their names match.
constexpr int kSearchEntries = 20000;

bool sameCaseless(const std::string& a, const std::string& b) {
    // The sizes must be compared first: this form of std::equal reads as many characters from b as
    // a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

bool isFile(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

std::string portable(std::string name) {
    std::replace(name.begin(), name.end(), '\\', '/');
    if (name.rfind("file://", 0) == 0) name.erase(0, 7);
    return name;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = char(std::tolower(static_cast<unsigned char>(c)));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

std::string percentDecoded(const std::string& name) {
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        // An escape needs two hex digits after the percent sign, or it is copied as it stands:
        // "my%20map.png" gives "my map.png", but "50%.png" stays the same.
        const int high = name[i] == '%' && i + 2 < name.size() ? hexDigit(name[i + 1]) : -1;
        const int low = high >= 0 ? hexDigit(name[i + 2]) : -1;
        if (low >= 0) {
            out += char(high * 16 + low);
            i += 2;
        } else {
            out += name[i];
        }
    }
    return out;
}

// Each part of the path as it is, or else the one entry of its folder that matches it in any case.
fs::path caseless(const fs::path& path) {
    // Starting at the root keeps an absolute path absolute. For a relative one this is empty,
    // which is why the listing below falls back on ".".
    fs::path found = path.root_path();
    for (const fs::path& part : path.relative_path()) {
        const fs::path exact = found / part;
        std::error_code error;
        // An exact name wins over one that differs in case, and saves listing the folder.
        if (part == "." || part == ".." || fs::exists(exact, error)) {
            found = exact;
            continue;
        }
        fs::path match;
        for (fs::directory_iterator it(found.empty() ? "." : found, error), end; !error && it != end;
             it.increment(error))
            if (sameCaseless(it->path().filename().string(), part.string())) {
                match = it->path();
                break;
            }
        if (match.empty()) return {};
        found = match;
    }
    return found;
}

fs::path byFileName(const fs::path& folder, const std::string& fileName) {
    std::error_code error;
    int entries = 0;
    for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error), end;
         !error && it != end && entries < kSearchEntries; it.increment(error), ++entries) {
        // Entries directly in the folder have depth 0, so files three folders down are still seen
        // and those in a fourth are not.
        if (it.depth() >= kSearchDepth) it.disable_recursion_pending();
        if (sameCaseless(it->path().filename().string(), fileName) && isFile(it->path())) return it->path();
    }
    return {};
}

}  // namespace

fs::path FindPictureFile(const fs::path& modelFolder, const std::string& name) {
    const std::string written = portable(name);
    if (written.empty()) return {};
    // The written form goes first, so a file whose real name contains a percent escape is found as
    // it is.
    for (const std::string& candidate : {written, percentDecoded(written)}) {
        const fs::path path = fs::path(candidate).is_absolute() ? fs::path(candidate) : modelFolder / candidate;
        if (isFile(path)) return path;
        const fs::path found = caseless(path);
        if (!found.empty() && isFile(found)) return found;
    }
    const std::string fileName = fs::path(written).filename().string();
    return fileName.empty() ? fs::path() : byFileName(modelFolder.empty() ? "." : modelFolder, fileName);
}
