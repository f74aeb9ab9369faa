// The sound written to a file instead of played: raw interleaved 16-bit stereo at the device
// rate, taken from the mixer as fast as its writers fill it, so that nothing waits for real
// time; or clocked, taken at the wall clock's pace as a sound card takes it, late or not, so
// that a writer's lateness is silence in the file where the card would have played it.
#pragma once
#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "host/ahi/mixer.h"
#include "host/ahi/output.h"

namespace host::ahi {

class FileOutput : public Output {
public:
    enum class Pace { AsItComes, Clocked };
    // Null with the reason in why when the file cannot be written. rate: the mixer's.
    static std::unique_ptr<FileOutput> Open(Mixer& mixer, const std::string& path, Pace pace, uint32_t rate,
                                            std::string& why);
    ~FileOutput() override;
    void PlayOut() override;
    FileOutput(const FileOutput&) = delete;
    FileOutput& operator=(const FileOutput&) = delete;

private:
    FileOutput(Mixer& mixer, std::FILE* file, std::string path, Pace pace, uint32_t rate);
    void run();
    void runClocked();
    // Keeps taking sound after a failed write, so that the writers never wait on the file.
    void write(const int16_t* block, int frames);

    Mixer& mixer_;
    const uint32_t rate_;
    const bool clocked_;
    std::atomic<bool> stop_ = false;
    bool failed_ = false;
    std::FILE* file_;
    std::string path_;
    std::thread thread_;
};

}  // namespace host::ahi
