#include "host/exec/paths.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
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
    int watch = -1;  // the folder's inotify watch, when it has one
    std::unordered_map<std::string, std::string> byFoldedName;
};

std::atomic<long> listingsMade = 0;

// Folders whose changes are not all told to this machine's inotify.
bool Remote(const fs::path& folder) {
    struct statfs info;
    if (statfs(folder.c_str(), &info) != 0) return true;
    switch (static_cast<unsigned long>(info.f_type)) {
        case NFS_SUPER_MAGIC:
        case SMB_SUPER_MAGIC:
        case 0xff534d42:  // CIFS
        case 0xfe534d42:  // SMB2
        case 0x65735546:  // FUSE
        case V9FS_MAGIC: return true;
        default: return false;
    }
}

bool SameFolder(const Listing& listing, const struct stat& status) {
    return listing.device == status.st_dev && listing.inode == status.st_ino &&
           listing.modified.tv_sec == status.st_mtim.tv_sec && listing.modified.tv_nsec == status.st_mtim.tv_nsec;
}

// Listings are remembered while their folder stays as it was, so that a load naming many
// missing textures lists each folder once. A watched folder's listing goes when inotify tells of
// a change in it; an unwatched one's when its modification time moves, and one changed in the
// last seconds is not remembered, as a second change within the clock's tick would keep its time.
class ListingCache {
public:
    ListingCache() : inotify_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

    std::string find(const fs::path& directory, const std::string& name) {
        const fs::path folder = directory.empty() ? fs::path(".") : directory;
        struct stat status;
        if (stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return {};
        std::error_code error;
        const std::string key = fs::absolute(folder, error).lexically_normal().string();
        const std::string wanted = Folded(name);
        std::lock_guard<std::mutex> lock(mutex_);
        dropChanged();
        auto cached = listings_.find(key);
        if (cached == listings_.end() || !SameFolder(cached->second, status)) {
            if (cached != listings_.end()) forget(cached);
            // Watched before it is listed, so that no change slips in between.
            Listing listing;
            const bool settled = Settled(status);
            if (!settled) watch(folder, key, listing);
            list(folder, status, listing);
            if (!settled && listing.watch < 0) return lookup(listing, wanted);
            if (listings_.size() >= kMaxListings) forgetAll();
            cached = listings_.emplace(key, std::move(listing)).first;
        }
        return lookup(cached->second, wanted);
    }

private:
    static constexpr size_t kMaxListings = 256;
    static constexpr time_t kSettledSeconds = 2;
    static constexpr uint32_t kChanges =
        IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

    static void list(const fs::path& folder, const struct stat& status, Listing& listing) {
        ++listingsMade;
        listing.device = status.st_dev;
        listing.inode = status.st_ino;
        listing.modified = status.st_mtim;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(folder, error)) {
            std::string candidate = entry.path().filename().string();
            auto [slot, added] = listing.byFoldedName.emplace(Folded(candidate), candidate);
            if (!added && candidate < slot->second) slot->second = candidate;
        }
    }

    void watch(const fs::path& folder, const std::string& key, Listing& listing) {
        if (inotify_ < 0 || Remote(folder)) return;
        listing.watch = inotify_add_watch(inotify_, folder.c_str(), kChanges);
        if (listing.watch >= 0) watched_[listing.watch] = key;
    }

    // The listings of folders that inotify has told of a change in since the last look.
    void dropChanged() {
        if (inotify_ < 0) return;
        alignas(inotify_event) char events[4096];
        for (ssize_t got; (got = read(inotify_, events, sizeof events)) > 0;) {
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                at += ssize_t(sizeof(inotify_event) + event->len);
                if (event->mask & IN_Q_OVERFLOW) {
                    forgetAll();
                    continue;
                }
                auto folder = watched_.find(event->wd);
                if (folder == watched_.end()) continue;
                auto cached = listings_.find(folder->second);
                if (cached != listings_.end() && cached->second.watch == event->wd) forget(cached);
            }
        }
    }

    void forget(std::unordered_map<std::string, Listing>::iterator cached) {
        if (cached->second.watch >= 0) {
            inotify_rm_watch(inotify_, cached->second.watch);
            watched_.erase(cached->second.watch);
        }
        listings_.erase(cached);
    }

    void forgetAll() {
        while (!listings_.empty()) forget(listings_.begin());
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
    const int inotify_;
    std::unordered_map<std::string, Listing> listings_;
    std::unordered_map<int, std::string> watched_;  // by watch, the listing's key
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

long CaselessListingsMade() { return listingsMade; }

FILE* OpenCaseless(const char* path, const char* mode) {
    if (!path || !mode) return nullptr;
    std::string resolved = ResolveCaseless(path);
    // Only plain files: a model naming a device or a folder would otherwise hang or fail oddly.
    std::error_code error;
    if (fs::exists(resolved, error) && !fs::is_regular_file(resolved, error)) {
        errno = fs::is_directory(resolved, error) ? EISDIR : 0;
        return nullptr;
    }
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
