#include "host/exec/paths.h"

#include <strings.h>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

namespace host {
namespace fs = std::filesystem;

namespace {

// The entry of directory whose name equals name without regard to case, or "" when none does.
std::string findCaseless(const fs::path& directory, const std::string& name) {
    std::error_code error;
    std::vector<std::string> matches;
    for (const auto& entry : fs::directory_iterator(directory.empty() ? "." : directory, error)) {
        std::string candidate = entry.path().filename().string();
        if (strcasecmp(candidate.c_str(), name.c_str()) == 0) matches.push_back(candidate);
    }
    if (matches.empty()) return {};
    return *std::min_element(matches.begin(), matches.end());
}

}  // namespace

std::string ResolveCaseless(const std::string& path) {
    std::error_code error;
    if (path.empty() || fs::exists(path, error)) return path;
    fs::path resolved;
    for (const fs::path& part : fs::path(path)) {
        std::string name = part.string();
        if (part == part.root_path() || name == "." || name == "..") {
            resolved /= part;
            continue;
        }
        fs::path exact = resolved / part;
        if (fs::exists(exact, error)) {
            resolved = exact;
            continue;
        }
        std::string match = findCaseless(resolved, name);
        if (match.empty()) return path;
        resolved /= match;
    }
    return resolved.string();
}

FILE* OpenCaseless(const char* path, const char* mode) {
    if (!path || !mode) return nullptr;
    std::string resolved = ResolveCaseless(path);
    // Only plain files: a model naming a device or a folder would otherwise hang or fail oddly.
    std::error_code error;
    if (fs::exists(resolved, error) && !fs::is_regular_file(resolved, error)) return nullptr;
    return std::fopen(resolved.c_str(), mode);
}

}  // namespace host
