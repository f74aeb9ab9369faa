/*
 * Drains a mixer into a raw file on a thread that starts with the object and ends when
 * RenderBuffered returns 0, which needs Mixer::Close first, so PlayOut blocks until the mixer is
 * closed.
 */
#include "host/ahi/file_output.h"

#include <cerrno>
#include <cstring>

namespace host::ahi {
namespace {

constexpr int kFramesPerBlock = 1024;

}  // namespace

std::unique_ptr<FileOutput> FileOutput::Open(Mixer& mixer, const std::string& path, std::string& why) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        why = "cannot write " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    return std::unique_ptr<FileOutput>(new FileOutput(mixer, file, path));
}

// thread_ is declared last, so the members run() reads are set before it starts.
FileOutput::FileOutput(Mixer& mixer, std::FILE* file, std::string path)
    : mixer_(mixer), file_(file), path_(std::move(path)), thread_([this] { run(); }) {}

// Keeps taking sound after a failed write, so that the writers never wait on the file.
void FileOutput::run() {
    int16_t block[2 * kFramesPerBlock];
    bool failed = false;
    for (int frames; (frames = mixer_.RenderBuffered(block, kFramesPerBlock)) > 0;) {
        if (!failed && std::fwrite(block, 2 * sizeof(int16_t), frames, file_) != static_cast<size_t>(frames)) {
            std::fprintf(stderr, "ahi.device: cannot write %s: %s\n", path_.c_str(), std::strerror(errno));
            failed = true;
        }
    }
}

void FileOutput::PlayOut() {
    if (thread_.joinable()) thread_.join();
}

FileOutput::~FileOutput() {
    // Close lets run() end, and the join must precede fclose because run() still writes to file_.
    mixer_.Close();
    PlayOut();
    std::fclose(file_);
}

}  // namespace host::ahi
