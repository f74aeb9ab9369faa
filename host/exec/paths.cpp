#include "host/exec/paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <unordered_map>

namespace host {
namespace fs = std::filesystem;

namespace {

std::string Folded(const std::string& name) {
    std::string lower = name;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return lower;
}

// A folder's entries by their case-folded names; of names alike but for case, the first in
// name order, so that the choice is stable.
struct Listing {
    dev_t device = 0;
    ino_t inode = 0;
    timespec modified = {};
    std::unordered_map<std::string, std::string> byFoldedName;
};

bool SameFolder(const Listing& listing, const struct stat& status) {
    return listing.device == status.st_dev && listing.inode == status.st_ino &&
           listing.modified.tv_sec == status.st_mtim.tv_sec && listing.modified.tv_nsec == status.st_mtim.tv_nsec;
}

// Listings are remembered while their folder's modification time stays the same, so a model
// naming a missing texture many times lists its folder once. A folder changed in the last
// seconds is not remembered: a second change within the clock's tick would keep its time.
class ListingCache {
public:
    std::string find(const fs::path& directory, const std::string& name) {
        const fs::path folder = directory.empty() ? fs::path(".") : directory;
        struct stat status;
        if (stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return {};
        std::error_code error;
        const std::string key = fs::absolute(folder, error).lexically_normal().string();
        const std::string wanted = Folded(name);
        std::lock_guard<std::mutex> lock(mutex_);
        auto cached = listings_.find(key);
        if (cached == listings_.end() || !SameFolder(cached->second, status)) {
            if (cached != listings_.end()) listings_.erase(cached);
            Listing listing = list(folder, status);
            if (!Settled(status)) return lookup(listing, wanted);
            if (listings_.size() >= kMaxListings) listings_.clear();
            cached = listings_.emplace(key, std::move(listing)).first;
        }
        return lookup(cached->second, wanted);
    }

private:
    static constexpr size_t kMaxListings = 256;
    static constexpr time_t kSettledSeconds = 2;

    static Listing list(const fs::path& folder, const struct stat& status) {
        Listing listing;
        listing.device = status.st_dev;
        listing.inode = status.st_ino;
        listing.modified = status.st_mtim;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(folder, error)) {
            std::string candidate = entry.path().filename().string();
            auto [slot, added] = listing.byFoldedName.emplace(Folded(candidate), candidate);
            if (!added && candidate < slot->second) slot->second = candidate;
        }
        return listing;
    }

    static bool Settled(const struct stat& status) {
        timespec now;
        clock_gettime(CLOCK_REALTIME, &now);
        return status.st_mtim.tv_sec + kSettledSeconds < now.tv_sec;
    }

    static std::string lookup(const Listing& listing, const std::string& wanted) {
        auto found = listing.byFoldedName.find(wanted);
        return found == listing.byFoldedName.end() ? std::string() : found->second;
    }

    std::mutex mutex_;
    std::unordered_map<std::string, Listing> listings_;
};

ListingCache& Listings() {
    static ListingCache cache;
    return cache;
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
        std::string match = Listings().find(resolved, name);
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
    if (mode[0] != 'r' || std::strchr(mode, '+')) return std::fopen(resolved.c_str(), mode);
    // Read on the descriptor that was checked, so that nothing swapped in since can block it.
    const int fd = open(resolved.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    struct stat info {};
    if (fd < 0 || fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        if (fd >= 0) close(fd);
        return nullptr;
    }
    FILE* file = fdopen(fd, mode);
    if (!file) close(fd);
    return file;
}

}  // namespace host
