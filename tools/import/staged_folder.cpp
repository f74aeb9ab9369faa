/*
 * Gathers output files in a temporary folder inside the target and moves them into place together.
 * The calls go open(), any number of write(), then commit(); commit() does not look at failure(),
 * so it is for a caller whose writes all returned true. names_ carries the finished files from
 * write() to commit(), and made_ the new folders from open() to the destructor, which removes the
 * stage in either case.
 */
#include "tools/import/staged_folder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace fs = std::filesystem;

StagedFolder::~StagedFolder() {
    std::error_code error;
    if (!stage_.empty()) fs::remove_all(stage_, error);
    // Only while empty: nothing was committed.
    for (auto made = made_.rbegin(); made != made_.rend(); ++made) fs::remove(*made, error);
}

bool StagedFolder::fail(const std::string& what, int error) {
    failure_ = what + ": " + std::strerror(error);
    return false;
}

bool StagedFolder::open() {
    std::error_code error;
    // Each missing folder on the way is made, and known, so that a failure can take it away.
    fs::path path;
    // For out/a/b where only out exists, made_ ends as out/a, out/a/b; the destructor walks it
    // backwards because a folder can be removed only once it is empty.
    for (const fs::path& part : folder_) {
        path /= part;
        if (fs::is_directory(path, error)) continue;
        if (!fs::create_directory(path, error)) {
            // create_directory can return false with no error set when something already has that
            // name; the message would then give no cause.
            if (!error) error = std::make_error_code(std::errc::not_a_directory);
            return failure_ = "cannot make " + folder_.string() + ": " + error.message(), false;
        }
        made_.push_back(path);
    }
    // The stage lies inside the target folder so that commit()'s renames stay on one file system.
    // mkdtemp replaces the X's in this string itself.
    std::string stage = (folder_ / ".quorvex-import-XXXXXX").string();
    if (!mkdtemp(stage.data())) return fail("cannot write in " + folder_.string(), errno);
    stage_ = stage;
    return true;
}

bool StagedFolder::write(const std::string& name, const std::function<bool(std::FILE*)>& write) {
    const std::string shown = (folder_ / name).string();
    // O_EXCL makes a second write() of the same name fail rather than replace the first.
    const int fd = ::open((stage_ / name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return fail("cannot write " + shown, errno);
    std::FILE* file = fdopen(fd, "wb");
    if (!file) {
        // Saved first, since close() may change errno.
        const int error = errno;
        close(fd);
        return fail("cannot write " + shown, error);
    }
    // Cleared so that a callback that returns false without setting errno is reported as EIO, not
    // with a stale error.
    errno = 0;
    bool written = write(file) && std::fflush(file) == 0 && !std::ferror(file);
    int error = errno;
    // The file is closed even after a failure, but an earlier error is kept over one from closing.
    if (std::fclose(file) != 0 && written) written = false, error = errno;
    if (!written) return fail("cannot write " + shown, error ? error : EIO);
    names_.push_back(name);
    return true;
}

bool StagedFolder::write(const std::string& name, const std::string& bytes) {
    return write(name,
                 [&](std::FILE* file) { return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size(); });
}

bool StagedFolder::commit() {
    // A folder in a file's place is the one thing that can stop a rename half way.
    for (const std::string& name : names_) {
        std::error_code error;
        // symlink_status does not follow links, so a link to a folder passes and is replaced by
        // the rename.
        if (fs::symlink_status(folder_ / name, error).type() == fs::file_type::directory)
            return fail("cannot write " + (folder_ / name).string(), EISDIR);
    }
    for (const std::string& name : names_)
        if (std::rename((stage_ / name).c_str(), (folder_ / name).c_str()) != 0)
            return fail("cannot write " + (folder_ / name).string(), errno);
    // The folders now belong to the output; even one that received no files is to stay.
    made_.clear();
    return true;
}
