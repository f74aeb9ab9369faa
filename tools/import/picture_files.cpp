/*
 * Finds the file for a picture's name, trying the most literal reading first. FindPictureFile
 * tidies the name, tries it as written and then percent-decoded, each first exactly and then
 * without regard to case, and last searches the model's folder by file name alone. Every hit has
 * to pass the same check, `allowed`, which also notes a refusal in the result.
 */
#include "tools/import/picture_files.h"

#include <algorithm>
#include <cctype>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Bounds the search by file name, so a model beside a huge tree of files still imports quickly.
constexpr int kSearchDepth = 3;
constexpr int kSearchEntries = 20000;

bool sameCaseless(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

bool isFile(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

// Links are followed before judging, so a link in the folder cannot lead out of it.
bool inside(const fs::path& file, const fs::path& folder) {
    std::error_code error;
    const fs::path real = fs::canonical(file, error);
    if (error) return false;
    const fs::path top = fs::canonical(folder.empty() ? "." : folder, error);
    if (error) return false;
    // Compares whole parts of the paths, not characters: /m/car does not hold /m/car2/a.png, as
    // car and car2 differ. The file is inside only if every part of top was matched.
    auto [end, at] = std::mismatch(top.begin(), top.end(), real.begin(), real.end());
    return end == top.end();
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
        // Both digits must be there: %20 gives 2 * 16 + 0 = 32, a space, while %zz or a % with
        // fewer than two characters after it stays as written. The outcome is not decoded again,
        // so %2520 gives %20.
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
    fs::path found = path.root_path();
    for (const fs::path& part : path.relative_path()) {
        const fs::path exact = found / part;
        std::error_code error;
        // Directory iterators leave out "." and "..", so a search would never match them.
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
        // Entries of the folder itself have depth 0, so files up to three folders down are seen
        // and deeper ones are not.
        if (it.depth() >= kSearchDepth) it.disable_recursion_pending();
        if (sameCaseless(it->path().filename().string(), fileName) && isFile(it->path())) return it->path();
    }
    return {};
}

}  // namespace

PictureFile FindPictureFile(const fs::path& modelFolder, const std::string& name, bool anywhere) {
    PictureFile out;
    const std::string written = portable(name);
    if (written.empty()) return out;
    auto allowed = [&](const fs::path& path) {
        if (anywhere || inside(path, modelFolder)) return true;
        out.outside = true;
        return false;
    };
    for (const std::string& candidate : {written, percentDecoded(written)}) {
        const fs::path path = fs::path(candidate).is_absolute() ? fs::path(candidate) : modelFolder / candidate;
        if (isFile(path) && allowed(path)) return out.path = path, out;
        const fs::path found = caseless(path);
        if (!found.empty() && isFile(found) && allowed(found)) return out.path = found, out;
    }
    const std::string fileName = fs::path(written).filename().string();
    // A path from another system, such as C:\tex\wood.png, is usually found here, by wood.png
    // alone.
    if (!fileName.empty()) out.path = byFileName(modelFolder.empty() ? "." : modelFolder, fileName);
    // The search can come upon a link that leads out of the folder, so its find is checked as
    // well.
    if (!out.path.empty() && !allowed(out.path)) out.path.clear();
    // A refusal on the way no longer matters once a file was found.
    if (!out.path.empty()) out.outside = false;
    return out;
}
