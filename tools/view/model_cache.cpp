#include "tools/view/model_cache.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include "tools/common/regular_file.h"
#include "tools/import/importer.h"

namespace fs = std::filesystem;

namespace {

// Changes to what the importer writes change this, so older imports are not taken for new ones.
constexpr const char* kImportForm = "quorvex-import 2";
constexpr const char* kModelName = "model";

// FNV-1a, 64 bits, over the file and the settings; a different file gives another folder.
std::optional<std::string> contentKey(const fs::path& file, const ImportOptions& options, std::string& error) {
    const int in = OpenRegularFile(file, error);
    if (in < 0) return std::nullopt;
    uint64_t hash = 0xcbf29ce484222325ull;
    auto add = [&hash](const char* bytes, size_t count) {
        for (size_t i = 0; i < count; ++i) hash = (hash ^ uint8_t(bytes[i])) * 0x100000001b3ull;
    };
    std::vector<char> buffer(1 << 16);
    ssize_t n = 0;
    while ((n = read(in, buffer.data(), buffer.size())) > 0 || (n < 0 && errno == EINTR))
        add(buffer.data(), size_t(std::max<ssize_t>(n, 0)));
    if (n < 0) error = std::strerror(errno);
    close(in);
    if (n < 0) return std::nullopt;
    const std::string settings = std::string(kImportForm) + " " + std::to_string(options.largestTexture) +
                                 (options.allowOutside ? " outside" : "");
    add(settings.data(), settings.size());
    char key[17];
    std::snprintf(key, sizeof key, "%016llx", static_cast<unsigned long long>(hash));
    return std::string(key);
}

// Beside each import, the files it was made from with their sizes and times: a model whose
// library or pictures changed since is imported again.
constexpr const char* kSources = "sources";

std::string stamp(const fs::path& path) {
    std::error_code error;
    auto size = fs::file_size(path, error);
    if (error) return "";
    auto time = fs::last_write_time(path, error);
    if (error) return "";
    return std::to_string(size) + " " + std::to_string(time.time_since_epoch().count());
}

bool writeSources(const fs::path& folder, const std::vector<fs::path>& sources) {
    std::ofstream out(folder / kSources);
    for (const fs::path& source : sources) {
        std::error_code error;
        const fs::path path = fs::absolute(source, error);
        out << stamp(path) << " " << path.string() << "\n";
    }
    out.close();
    return !out.fail();
}

bool sourcesUnchanged(const fs::path& folder) {
    std::ifstream in(folder / kSources);
    if (!in) return false;
    for (std::string line; std::getline(in, line);) {
        size_t first = line.find(' '), second = first == std::string::npos ? first : line.find(' ', first + 1);
        if (second == std::string::npos || line.substr(0, second) != stamp(line.substr(second + 1))) return false;
    }
    return true;
}

}  // namespace

fs::path CacheRoot() {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    if (cache && *cache == '/') return fs::path(cache) / "quorvex";
    const char* home = std::getenv("HOME");
    if (home && *home) return fs::path(home) / ".cache" / "quorvex";
    return {};
}

std::optional<fs::path> CachedImport(const fs::path& file, const fs::path& root, const ImportOptions& settings) {
    std::string unread;
    std::optional<std::string> key = contentKey(file, settings, unread);
    if (!key) {
        std::fprintf(stderr, "quorvex-view: %s: cannot read it: %s\n", file.c_str(), unread.c_str());
        return std::nullopt;
    }
    const fs::path folder = root / *key;
    const fs::path obj = folder / (std::string(kModelName) + ".obj");
    std::error_code error;
    if (fs::is_regular_file(obj, error)) {
        if (sourcesUnchanged(folder)) return obj;
        std::fprintf(stderr, "quorvex-view: %s or a file it names changed since its import\n", file.c_str());
        fs::remove_all(folder, error);
    }

    // Made under a name of its own and renamed when complete, so that an interrupted import is
    // never taken for one, and two viewers importing the same file do not mix their files.
    const fs::path partial = root / (*key + ".part" + std::to_string(getpid()));
    fs::remove_all(partial, error);
    std::fprintf(stderr, "quorvex-view: importing %s into %s\n", file.c_str(), folder.c_str());
    ImportOptions options = settings;
    options.name = kModelName;
    ImportReport report;
    ImportResult result;
    try {
        result = ImportModel(file, partial, options, report);
    } catch (const std::bad_alloc&) {
        result.error = "out of memory";
    }
    if (result.obj.empty()) {
        fs::remove_all(partial, error);
        std::fprintf(stderr, "quorvex-view: %s: %s\n", file.c_str(), result.error.c_str());
        return std::nullopt;
    }
    if (!writeSources(partial, result.sources)) {
        fs::remove_all(partial, error);
        std::fprintf(stderr, "quorvex-view: cannot write in %s\n", partial.c_str());
        return std::nullopt;
    }
    // The summary names the folder the import was made in; it is seen under its final name.
    std::string summary = result.summary;
    for (size_t at; (at = summary.find(partial.string())) != std::string::npos;)
        summary.replace(at, partial.string().size(), folder.string());
    std::fputs(summary.c_str(), stderr);
    fs::rename(partial, folder, error);
    if (error) {
        fs::remove_all(partial, error);  // another viewer finished the same import first
        if (!fs::is_regular_file(obj, error)) {
            std::fprintf(stderr, "quorvex-view: cannot store the import in %s\n", folder.c_str());
            return std::nullopt;
        }
    }
    return obj;
}
