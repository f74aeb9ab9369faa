// One SDL audio output, fed by a mixer from SDL's audio thread.
#pragma once
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "host/ahi/mixer.h"
#include "host/ahi/output.h"

namespace host::ahi {

class SdlOutput : public Output {
public:
    // Interleaved 16-bit stereo at exactly this rate (SDL converts for the hardware), or
    // null with the reason in why when no audio output can be opened. playOutLimit bounds
    // the wait for the mixer's last sound.
    static std::unique_ptr<SdlOutput> Open(Mixer& mixer, uint32_t rate, std::chrono::milliseconds playOutLimit,
                                           std::string& why);
    ~SdlOutput() override;
    void PlayOut() override;
    SdlOutput(const SdlOutput&) = delete;
    SdlOutput& operator=(const SdlOutput&) = delete;

private:
    SdlOutput(Mixer& mixer, uint32_t device, std::chrono::milliseconds limit)
        : mixer_(mixer), device_(device), limit_(limit) {}
    Mixer& mixer_;
    uint32_t device_;
    std::chrono::milliseconds limit_;
};

}  // namespace host::ahi
