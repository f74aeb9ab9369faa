/*
 * Gives libavformat a custom AVIOContext whose callbacks write and seek on a descriptor this code
 * owns. Create opens a temporary file next to the target, and the muxer's bytes then pass through
 * the context's buffer into writePacket. The first write failure is kept in error_, which
 * writeError turns into text and Commit checks before it renames the file. Commit comes once,
 * after the muxer's last write. Until it succeeds, destruction removes the temporary file.
 */
#include "tools/video/video_output.h"

extern "C" {
#include <libavformat/avio.h>
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

constexpr int kIoBufferBytes = 1 << 20;

}  // namespace

std::unique_ptr<VideoOutput> VideoOutput::Create(const std::string& path, std::string* reason) {
    std::error_code error;
    if (fs::is_directory(path, error)) {
        *reason = path + ": is a folder";
        return nullptr;
    }
    const fs::path file = path;
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    std::string name = file.filename().string();
    name.insert(0, 1, '.');
    name += ".part-XXXXXX";
    // For "out/a.mp4" this is "out/.a.mp4.part-XXXXXX". mkstemp replaces the X's in place, so the
    // string then holds the real name that the rename and unlink need.
    std::string temporary = (folder / name).string();
    const int fd = mkstemp(temporary.data());
    if (fd < 0) {
        *reason = path + ": cannot write in " + folder.string() + ": " + std::strerror(errno);
        return nullptr;
    }
    // mkstemp makes it private; the video is as readable as any file the user makes.
    const mode_t mask = umask(0);
    // The mask can only be read by setting it, so it is put back at once. A mask of 022 gives the
    // file mode 0644.
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    // Past a file-size limit a write then fails with EFBIG instead of the signal ending us.
    std::signal(SIGXFSZ, SIG_IGN);
    // From here the object owns the descriptor and the temporary file, so the early return below
    // closes and removes both.
    std::unique_ptr<VideoOutput> output(new VideoOutput(path, temporary, fd));
    auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferBytes));
    output->io_ =
        buffer ? avio_alloc_context(buffer, kIoBufferBytes, 1, output.get(), nullptr, writePacket, seek) : nullptr;
    if (!output->io_) {
        av_free(buffer);
        *reason = "out of memory";
        return nullptr;
    }
    return output;
}

VideoOutput::VideoOutput(std::string path, std::string temporary, int fd)
    : path_(std::move(path)), temporary_(std::move(temporary)), fd_(fd) {}

VideoOutput::~VideoOutput() {
    if (io_) {
        // Freeing the context does not free its buffer. It is reached through io_ because
        // libavformat may have replaced the one passed in.
        av_freep(&io_->buffer);
        avio_context_free(&io_);
    }
    if (fd_ >= 0) close(fd_);
    if (!committed_) unlink(temporary_.c_str());
}

int VideoOutput::writePacket(void* opaque, uint8_t* data, int size) {
    auto* output = static_cast<VideoOutput*>(opaque);
    while (size > 0) {
        const ssize_t written = write(output->fd_, data, size_t(size));
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            // A later failure does not overwrite the first errno. A write that takes nothing
            // counts as a full disk.
            if (output->error_ == 0) output->error_ = written < 0 ? errno : ENOSPC;
            return AVERROR(output->error_);
        }
        data += written;
        size -= int(written);
    }
    return 0;
}

int64_t VideoOutput::seek(void* opaque, int64_t offset, int whence) {
    auto* output = static_cast<VideoOutput*>(opaque);
    // With AVSEEK_SIZE libavformat asks for the file's size, and the position must not move.
    if (whence == AVSEEK_SIZE) {
        struct stat status;
        return fstat(output->fd_, &status) == 0 ? int64_t(status.st_size) : AVERROR(errno);
    }
    const off_t at = lseek(output->fd_, off_t(offset), whence & ~AVSEEK_FORCE);
    return at < 0 ? AVERROR(errno) : int64_t(at);
}

std::string VideoOutput::writeError() const {
    return error_ ? path_ + ": cannot write it: " + std::strerror(error_) : std::string();
}

bool VideoOutput::Commit(std::string* reason) {
    // The flush returns nothing: a failure in these last bytes shows only in error_, through
    // writePacket.
    avio_flush(io_);
    if (error_ == 0 && fsync(fd_) != 0) error_ = errno;
    if (close(fd_) != 0 && error_ == 0) error_ = errno;
    // Cleared even if close failed, so that the destructor does not close the same number again.
    fd_ = -1;
    if (error_ != 0) {
        *reason = writeError();
        return false;
    }
    if (rename(temporary_.c_str(), path_.c_str()) != 0) {
        *reason = path_ + ": cannot give the file its name: " + std::strerror(errno);
        return false;
    }
    committed_ = true;
    return true;
}
