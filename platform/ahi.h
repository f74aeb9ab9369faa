// ahi.device: the audio device. A write request plays its buffer; a request linked to one
// still playing starts on the sample after it ends.
#pragma once
#include "platform/exec.h"

enum : uint32_t { AHIST_M16S = 1, AHIST_S16S = 3 };

struct AHIRequest {
    IOStdReq ahir_Std;
    uint16_t ahir_Version;
    uint32_t ahir_Type;
    uint32_t ahir_Frequency;
    int32_t ahir_Volume;    // 16.16 fixed point; 0x20000 plays at unity gain under the mixer's headroom
    int32_t ahir_Position;  // 16.16 fixed point; 0x8000 is centre
    AHIRequest* ahir_Link;  // the request this one follows without a gap
};
