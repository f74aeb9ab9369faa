// ahi.device over SDL2 audio: each opening holds one output and the mixer that feeds it.
#include <cstdio>
#include <memory>
#include <string>

#include "host/ahi/mixer.h"
#include "host/ahi/sdl_output.h"
#include "host/exec/registry.h"

namespace host {
namespace {

constexpr uint16_t kDeviceVersion = 6;
// The demo's music is 44.1 kHz: it plays unresampled; other rates are resampled.
constexpr uint32_t kDeviceRate = 44100;
constexpr uint32_t kUnits = 4;

void completeRequest(AHIRequest* request) { CompleteIO(&request->ahir_Std.io_Req); }

struct AhiUnit {
    ahi::Mixer mixer{kDeviceRate, completeRequest};
    std::unique_ptr<ahi::SdlOutput> output;  // declared after the mixer: stops before it goes
};

AHIRequest* asAhi(IORequest* request) { return reinterpret_cast<AHIRequest*>(request); }
AhiUnit* unitOf(IORequest* request) { return reinterpret_cast<AhiUnit*>(request->io_Unit); }

bool bigEnough(const IORequest* request) { return request->io_Message.mn_Length >= sizeof(AHIRequest); }

int8_t open(IORequest* request, uint32_t unit, uint32_t) {
    if (!bigEnough(request) || unit >= kUnits || asAhi(request)->ahir_Version > kDeviceVersion) {
        return IOERR_OPENFAIL;
    }
    auto opened = std::make_unique<AhiUnit>();
    std::string why;
    opened->output = ahi::SdlOutput::Open(opened->mixer, kDeviceRate, why);
    if (!opened->output) {
        std::fprintf(stderr, "ahi.device: no audio output (%s)\n", why.c_str());
        return IOERR_OPENFAIL;
    }
    request->io_Unit = reinterpret_cast<Unit*>(opened.release());
    return 0;
}

void close(IORequest* request) {
    std::unique_ptr<AhiUnit> unit(unitOf(request));
    if (!unit) return;
    unit->output.reset();
    unit->mixer.AbortAll();
}

int8_t checkWrite(IORequest* request) {
    if (!bigEnough(request) || !unitOf(request)) return IOERR_NOCMD;
    AHIRequest* write = asAhi(request);
    if (request->io_Command != CMD_WRITE) return IOERR_NOCMD;
    if (write->ahir_Type != AHIST_S16S && write->ahir_Type != AHIST_M16S) return IOERR_NOCMD;
    if (write->ahir_Frequency == 0) return IOERR_BADLENGTH;
    if (!write->ahir_Std.io_Data && write->ahir_Std.io_Length != 0) return IOERR_BADLENGTH;
    return 0;
}

void beginIO(IORequest* request) {
    int8_t error = checkWrite(request);
    if (error != 0) {
        request->io_Error = error;
        asAhi(request)->ahir_Std.io_Actual = 0;
        CompleteIO(request);
        return;
    }
    unitOf(request)->mixer.Submit(asAhi(request));
}

void abortIO(IORequest* request) {
    if (AhiUnit* unit = unitOf(request)) unit->mixer.Abort(asAhi(request));
}

}  // namespace

extern const DeviceOps kAhiDevice = {"ahi.device", kDeviceVersion, open, close, beginIO, abortIO, nullptr};

}  // namespace host
