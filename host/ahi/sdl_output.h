// One SDL audio output, fed by a mixer from SDL's audio thread.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "host/ahi/mixer.h"

namespace host::ahi {

class SdlOutput {
public:
    // Interleaved 16-bit stereo at exactly this rate (SDL converts for the hardware), or
    // null with the reason in why when no audio output can be opened.
    static std::unique_ptr<SdlOutput> Open(Mixer& mixer, uint32_t rate, std::string& why);
    // Returns once SDL's audio thread has stopped calling the mixer.
    ~SdlOutput();
    SdlOutput(const SdlOutput&) = delete;
    SdlOutput& operator=(const SdlOutput&) = delete;

private:
    explicit SdlOutput(uint32_t device) : device_(device) {}
    uint32_t device_;
};

}  // namespace host::ahi
