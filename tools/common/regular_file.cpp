/*
 * Both readers start from the same checked open: one wraps its descriptor in a stream, the other
 * loops over it until end of file. Each failing path closes the descriptor, so a caller has
 * something to close only after a successful open.
 */
#include "tools/common/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

int OpenRegularFile(const std::filesystem::path& path, std::string& error) {
    // Without O_NONBLOCK, opening a FIFO waits for a writer before the check could refuse it.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        error = std::strerror(errno);
        return -1;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        error = S_ISDIR(info.st_mode) ? "a folder, not a file" : "not a regular file";
        close(fd);
        return -1;
    }
    // The flag served the open alone; callers get a descriptor whose reads block as usual.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

std::FILE* OpenRegularStream(const std::filesystem::path& path, std::string& error) {
    const int fd = OpenRegularFile(path, error);
    if (fd < 0) return nullptr;
    // From here the stream owns the descriptor, and fclose closes both.
    std::FILE* stream = fdopen(fd, "rb");
    if (!stream) {
        error = std::strerror(errno);
        close(fd);
    }
    return stream;
}

bool ReadRegularFile(const std::filesystem::path& path, std::size_t largest, std::string& bytes, std::string& error) {
    const int fd = OpenRegularFile(path, error);
    if (fd < 0) return false;
    struct stat info {};
    bool read = fstat(fd, &info) == 0;
    // Refuses by the reported size before reading anything; a file of exactly `largest` bytes
    // passes.
    if (read && std::size_t(info.st_size) > largest) {
        error = "larger than " + std::to_string(largest >> 20) + " MB";
        read = false;
    }
    // Old contents go even when the file was refused, and a failure midway leaves the part read so
    // far.
    bytes.clear();
    char buffer[1 << 16];
    while (read) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) error = std::strerror(errno), read = false;
        if (n <= 0) break;
        if (bytes.size() + std::size_t(n) > largest) {
            error = "larger than " + std::to_string(largest >> 20) + " MB";  // it grew while read
            read = false;
            break;
        }
        bytes.append(buffer, std::size_t(n));
    }
    close(fd);
    return read;
}
