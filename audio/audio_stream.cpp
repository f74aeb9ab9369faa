// The audio process: decodes the music ten MPEG frames at a time into one of two output
// buffers and queues it behind the one playing, so that the device never runs dry while the
// next pass is decoded.
#include <utility>

#include "audio/audio.h"
#include "platform/ahi.h"
#include "platform/mpega.h"

namespace {

constexpr int kFramesPerPass = 10;
constexpr uint32_t kPcmBytes = MPEGA_MAX_SAMPLES * sizeof(int16_t);
constexpr uint32_t kAudioBytes = 230400;

}  // namespace

const char kMusicFile[] = "datas/audio/Vusk.mp3";
// Decoded as the stream is: no mono mix, no frequency division, highest quality.
const MPEGA_CTRL kMusicDecoding = {
    nullptr, {0, {1, 2, 48000}, {1, 2, 48000}}, {0, {1, 2, 48000}, {1, 2, 48000}}, 0, 32768,
};

// The process's own globals, in a namespace of their own: `link` would otherwise meet the C
// library's link().
namespace audioprocess {

static MsgPort* AHImp = nullptr;
static AHIRequest* AHIio0 = nullptr;
static int8_t AHIDevice = -1;
static AHIRequest* AHIio1 = nullptr;
static AHIRequest* AHIios[2] = {nullptr, nullptr};
static AHIRequest* link = nullptr;
static Library* MPEGABase = nullptr;
static MpegaIFace* IMpega = nullptr;
static MPEGA_STREAM* mps = nullptr;
static MPEGA_CTRL mpa_ctrl = kMusicDecoding;
static int16_t* pcm[2] = {nullptr, nullptr};
static int16_t* audio[2] = {nullptr, nullptr};

static IORequest* asIO(AHIRequest* request) { return &request->ahir_Std.io_Req; }

// The device, with the second request as a copy of the first once it is open.
static bool openAudioDevice() {
    AHImp = IExec->CreateMsgPort();
    if (AHImp) AHIio0 = reinterpret_cast<AHIRequest*>(IExec->CreateIORequest(AHImp, sizeof(AHIRequest)));
    if (AHIio0) {
        AHIio0->ahir_Version = 4;
        AHIDevice = IExec->OpenDevice("ahi.device", 0, asIO(AHIio0), 0);
    }
    if (AHIDevice != 0) return false;
    AHIio1 = static_cast<AHIRequest*>(IExec->AllocVec(sizeof(AHIRequest), MEMF_ANY));
    if (!AHIio1) return false;
    IExec->CopyMem(AHIio0, AHIio1, sizeof(AHIRequest));
    AHIios[0] = AHIio0;
    AHIios[1] = AHIio1;
    return true;
}

static bool openDecoder(int32_t& status) {
    MPEGABase = IExec->OpenLibrary("mpega.library", 0);
    if (!MPEGABase) {
        status = AUDIO_NO_DECODER;
        return false;
    }
    IMpega = reinterpret_cast<MpegaIFace*>(IExec->GetInterface(MPEGABase, "main", 1, nullptr));
    return IMpega != nullptr;
}

static bool allocateBuffers() {
    for (int16_t*& buffer : pcm) {
        buffer = static_cast<int16_t*>(IExec->AllocVec(kPcmBytes, MEMF_PUBLIC));
        if (!buffer) return false;
    }
    for (int16_t*& buffer : audio) {
        buffer = static_cast<int16_t*>(IExec->AllocVec(kAudioBytes, MEMF_PUBLIC | MEMF_CLEAR));
        if (!buffer) return false;
    }
    return true;
}

static void sendStatus(int32_t status, MsgPort* replyPort) {
    AudioProcMsg->message.mn_Node.ln_Type = NT_MESSAGE;
    AudioProcMsg->message.mn_Length = sizeof(AudioMessage);
    AudioProcMsg->message.mn_ReplyPort = replyPort;
    AudioProcMsg->status = status;
    IExec->PutMsg(AudioMsgPort, &AudioProcMsg->message);
}

static void sendPass(AHIRequest* request, int16_t* buffer, uint32_t bytes) {
    request->ahir_Std.io_Req.io_Message.mn_Node.ln_Pri = 127;
    request->ahir_Std.io_Req.io_Command = CMD_WRITE;
    request->ahir_Std.io_Data = buffer;
    request->ahir_Std.io_Length = bytes;
    request->ahir_Std.io_Offset = 0;
    request->ahir_Type = AHIST_S16S;
    request->ahir_Frequency = mps->dec_frequency;
    request->ahir_Volume = 0x20000;
    request->ahir_Position = 0x8000;
    request->ahir_Link = link;
    IExec->SendIO(asIO(request));
}

// Streams until asked to stop, the music ends or a write fails. Returns whether the request
// still in flight (link) is to be aborted rather than left to play out.
static bool streamMusic() {
    int n = 0;
    bool ended = false;
    while (AUDIORUN != 0) {
        uint32_t m = 0;
        int32_t count = 0;
        for (int frame = 0; frame < kFramesPerPass; ++frame) {
            count = IMpega->MPEGA_decode_frame(mps, pcm);
            if (count < 0) break;
            if (count > MPEGA_MAX_SAMPLES) count = MPEGA_MAX_SAMPLES;
            for (int32_t k = 0; k < count; ++k) {
                audio[n][m] = pcm[0][k];
                audio[n][m + 1] = pcm[1][k];
                m += 2;
            }
        }
        if (count == MPEGA_ERR_EOF) {
            ended = true;
            AUDIORUN = 0;
        }
        sendPass(AHIios[0], audio[n], 2 * m);
        if (link && IExec->WaitIO(asIO(link)) != 0) {
            link = AHIios[0];
            return true;
        }
        link = AHIios[0];
        std::swap(AHIios[0], AHIios[1]);
        n = 1 - n;
    }
    return !ended;
}

static void finishRequestInFlight(bool abort) {
    if (!link) return;
    if (abort) IExec->AbortIO(asIO(link));
    IExec->WaitIO(asIO(link));
    link = nullptr;
}

static void freeBuffers(int16_t* (&buffers)[2]) {
    for (int16_t*& buffer : buffers) {
        if (buffer) IExec->FreeVec(buffer);
        buffer = nullptr;
    }
}

static void releaseAll(bool startMessageOut) {
    freeBuffers(audio);
    freeBuffers(pcm);
    if (AHIDevice == 0) IExec->CloseDevice(asIO(AHIio0));
    AHIDevice = -1;
    if (AHIio0) IExec->DeleteIORequest(asIO(AHIio0));
    AHIio0 = nullptr;
    if (AHIio1) IExec->FreeVec(AHIio1);
    AHIio1 = nullptr;
    AHIios[0] = AHIios[1] = nullptr;
    if (startMessageOut) {
        // The main task hands the start-up message back once it has read it; only then is
        // the record free for the final message.
        IExec->WaitPort(AHImp);
        IExec->GetMsg(AHImp);
    }
    if (AHImp) IExec->DeleteMsgPort(AHImp);
    AHImp = nullptr;
    if (mps) IMpega->MPEGA_close(mps);
    mps = nullptr;
    if (IMpega) IExec->DropInterface(&IMpega->base);
    IMpega = nullptr;
    if (MPEGABase) IExec->CloseLibrary(MPEGABase);
    MPEGABase = nullptr;
}

static void runAudioProcess() {
    int32_t status = AUDIO_FAILED;
    bool started = false;
    bool abortInFlight = false;
    AHIDevice = -1;
    link = nullptr;
    if (openAudioDevice() && openDecoder(status) && allocateBuffers() &&
        (mps = IMpega->MPEGA_open(kMusicFile, &mpa_ctrl)) != nullptr) {
        AUDIORUN = 1;
        sendStatus(AUDIO_STARTED, AHImp);
        started = true;
        abortInFlight = streamMusic();
        status = AUDIO_ENDED;
    }
    finishRequestInFlight(abortInFlight);
    releaseAll(started);
    sendStatus(status, nullptr);
}

}  // namespace audioprocess

void KOV_AudioEntry() { audioprocess::runAudioProcess(); }
