#include "tools/view/model_cache.h"

#include <sys/stat.h>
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
// The imports kept, beyond the one in use: the least recently used go first.
constexpr uintmax_t kCacheLimit = uintmax_t(2) << 30;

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
    fs::path preferred;
    const char* cache = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    if (cache && *cache == '/')
        preferred = fs::path(cache) / "quorvex";
    else if (home && *home)
        preferred = fs::path(home) / ".cache" / "quorvex";
    std::error_code error;
    if (!preferred.empty()) {
        fs::create_directories(preferred, error);
        if (!error && access(preferred.c_str(), W_OK | X_OK) == 0) return preferred;
    }
    // A folder of the user's own in the shared temporary folder: made private, and taken only
    // when nobody else made it first.
    const fs::path temporary = fs::temp_directory_path(error) / ("quorvex-" + std::to_string(getuid()));
    struct stat status;
    if (!error && (mkdir(temporary.c_str(), 0700) == 0 || errno == EEXIST) && lstat(temporary.c_str(), &status) == 0 &&
        S_ISDIR(status.st_mode) && status.st_uid == getuid() && (status.st_mode & 077) == 0 &&
        access(temporary.c_str(), W_OK | X_OK) == 0) {
        std::fprintf(stderr, "quorvex-view: %s cannot be written in: imports are kept in %s\n",
                     preferred.empty() ? "no cache folder (XDG_CACHE_HOME, HOME) and" : preferred.c_str(),
                     temporary.c_str());
        return temporary;
    }
    return {};
}

void TrimCache(const fs::path& root, uintmax_t limit, const fs::path& keep) {
    struct Entry {
        fs::path folder;
        fs::file_time_type used;
        uintmax_t bytes = 0;
    };
    std::vector<Entry> entries;
    uintmax_t total = 0;
    std::error_code error;
    for (fs::directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
        // Imports in the making are another viewer's.
        if (!it->is_directory(error) || it->path().filename().string().find('.') != std::string::npos) continue;
        Entry entry{it->path(), fs::last_write_time(it->path() / kSources, error)};
        if (error) entry.used = fs::file_time_type::min();
        for (fs::recursive_directory_iterator file(it->path(), error), last; !error && file != last;
             file.increment(error))
            if (file->is_regular_file(error)) entry.bytes += file->file_size(error);
        total += entry.bytes;
        if (entry.folder != keep) entries.push_back(entry);
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.used < b.used; });
    for (const Entry& entry : entries) {
        if (total <= limit) break;
        fs::remove_all(entry.folder, error);
        if (!error) total -= entry.bytes;
    }
}

std::optional<fs::path> CachedImport(const fs::path& file, const fs::path& root, const ImportOptions& settings,
                                     const std::function<void(const std::string&)>& watcher) {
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
        if (sourcesUnchanged(folder)) {
            fs::last_write_time(folder / kSources, fs::file_time_type::clock::now(), error);  // its last use
            return obj;
        }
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
    report.watcher = watcher;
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
    TrimCache(root, kCacheLimit, folder);
    return obj;
}
