// The sound written to a file instead of played: raw interleaved 16-bit stereo at the device
// rate, taken from the mixer as fast as its writers fill it, so that nothing waits for real time.
#pragma once
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "host/ahi/mixer.h"
#include "host/ahi/output.h"

namespace host::ahi {

class FileOutput : public Output {
public:
    // Null with the reason in why when the file cannot be written.
    static std::unique_ptr<FileOutput> Open(Mixer& mixer, const std::string& path, std::string& why);
    ~FileOutput() override;
    void PlayOut() override;
    FileOutput(const FileOutput&) = delete;
    FileOutput& operator=(const FileOutput&) = delete;

private:
    FileOutput(Mixer& mixer, std::FILE* file, std::string path);
    void run();

    Mixer& mixer_;
    std::FILE* file_;
    std::string path_;
    std::thread thread_;
};

}  // namespace host::ahi
