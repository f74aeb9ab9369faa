// ahi.device over SDL2 audio: each opening holds one output and the mixer that feeds it.
// QUORVEX_AUDIO_FILE sends the sound to that file instead, as fast as it comes;
// QUORVEX_AUDIO_CLOCKED_FILE at the wall clock's pace, as a sound card would take it.
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "host/ahi/ahi_device.h"
#include "host/ahi/file_output.h"
#include "host/ahi/mixer.h"
#include "host/ahi/sdl_output.h"
#include "host/exec/registry.h"
#include "host/settings/settings.h"

namespace host {
namespace {

constexpr uint16_t kDeviceVersion = 6;
// The demo's music is 44.1 kHz: it plays unresampled; other rates are resampled.
constexpr uint32_t kDeviceRate = 44100;
// Sound each voice holds ahead: a writer may be this late without a gap, and a closing unit
// plays out at most this much.
constexpr uint32_t kBufferFrames = kDeviceRate / 2;
constexpr std::chrono::milliseconds kPlayOutLimit{5000};  // should the sound system stall
// Frequencies a write may have: the resampler's range, beyond any MPEG or hardware rate.
constexpr uint32_t kMinFrequency = 1000, kMaxFrequency = 384000;
constexpr uint32_t kUnits = 4;

void CompleteRequest(AHIRequest* request) { CompleteIO(&request->ahir_Std.io_Req); }

struct AhiUnit {
    ahi::Mixer mixer{kDeviceRate, kBufferFrames, CompleteRequest};
    std::unique_ptr<ahi::Output> output;  // declared after the mixer: stops before it goes
};

AHIRequest* AsAhi(IORequest* request) { return reinterpret_cast<AHIRequest*>(request); }
AhiUnit* UnitOf(IORequest* request) { return reinterpret_cast<AhiUnit*>(request->io_Unit); }

bool BigEnough(const IORequest* request) { return request->io_Message.mn_Length >= sizeof(AHIRequest); }

int8_t AhiOpen(IORequest* request, uint32_t unit, uint32_t) {
    if (!BigEnough(request) || unit >= kUnits || AsAhi(request)->ahir_Version > kDeviceVersion) {
        return IOERR_OPENFAIL;
    }
    auto opened = std::make_unique<AhiUnit>();
    std::string why;
    if (const std::optional<std::string> file = settings::Text("QUORVEX_AUDIO_FILE")) {
        opened->output = ahi::FileOutput::Open(opened->mixer, *file, ahi::FileOutput::Pace::AsItComes, kDeviceRate, why);
    } else if (const std::optional<std::string> clocked = settings::Text("QUORVEX_AUDIO_CLOCKED_FILE")) {
        opened->output =
            ahi::FileOutput::Open(opened->mixer, *clocked, ahi::FileOutput::Pace::Clocked, kDeviceRate, why);
    } else {
        opened->output = ahi::SdlOutput::Open(opened->mixer, kDeviceRate, kPlayOutLimit, why);
    }
    if (!opened->output) {
        std::fprintf(stderr, "ahi.device: no audio output (%s)\n", why.c_str());
        return IOERR_OPENFAIL;
    }
    request->io_Unit = reinterpret_cast<Unit*>(opened.release());
    return 0;
}

void AhiClose(IORequest* request) {
    std::unique_ptr<AhiUnit> unit(UnitOf(request));
    if (!unit) return;
    unit->mixer.Close();
    unit->output->PlayOut();
}

int8_t CheckWrite(IORequest* request) {
    if (!BigEnough(request) || !UnitOf(request)) return IOERR_NOCMD;
    AHIRequest* write = AsAhi(request);
    if (request->io_Command != CMD_WRITE) return IOERR_NOCMD;
    if (write->ahir_Type != AHIST_S16S && write->ahir_Type != AHIST_M16S) return IOERR_NOCMD;
    if (write->ahir_Frequency < kMinFrequency || write->ahir_Frequency > kMaxFrequency) return IOERR_BADLENGTH;
    if (!write->ahir_Std.io_Data && write->ahir_Std.io_Length != 0) return IOERR_BADLENGTH;
    return 0;
}

void AhiBeginIO(IORequest* request) {
    int8_t error = CheckWrite(request);
    if (error != 0) {
        request->io_Error = error;
        AsAhi(request)->ahir_Std.io_Actual = 0;
        CompleteIO(request);
        return;
    }
    UnitOf(request)->mixer.Submit(AsAhi(request));
}

void AhiAbortIO(IORequest* request) {
    if (AhiUnit* unit = UnitOf(request)) unit->mixer.Abort(AsAhi(request));
}

}  // namespace

extern const DeviceOps kAhiDevice = {"ahi.device", kDeviceVersion, AhiOpen, AhiClose, AhiBeginIO, AhiAbortIO, nullptr};

}  // namespace host
