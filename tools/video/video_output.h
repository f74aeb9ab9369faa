// Where a video file is written: under a temporary name beside its own, so that the rename at
// the end is atomic and nothing incomplete ever has its name, and through a descriptor of ours,
// so that the name is a file's, never a protocol or a device.
#pragma once
#include <memory>
#include <string>

struct AVIOContext;

class VideoOutput {
public:
    // Nothing, with one line in *reason, when the name is a folder's or its folder cannot be
    // written.
    static std::unique_ptr<VideoOutput> Create(const std::string& path, std::string* reason);
    // Unless committed, the temporary file goes.
    ~VideoOutput();
    VideoOutput(const VideoOutput&) = delete;
    VideoOutput& operator=(const VideoOutput&) = delete;

    // For the muxer: writes and seeks in the temporary file.
    AVIOContext* io() const { return io_; }
    // "PATH: cannot write it: REASON" once a write has failed (a full disk), else empty.
    std::string writeError() const;
    // Everything on the disk (where a full one shows at the latest), then the file under its
    // own name. False with the reason.
    bool Commit(std::string* reason);

private:
    VideoOutput(std::string path, std::string temporary, int fd);
    static int writePacket(void* opaque, uint8_t* data, int size);
    static int64_t seek(void* opaque, int64_t offset, int whence);

    std::string path_, temporary_;
    int fd_;
    int error_ = 0;  // errno of the first failed write
    AVIOContext* io_ = nullptr;
    bool committed_ = false;
};
