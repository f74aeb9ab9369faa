// The music: a process of its own decodes the MP3 file and streams it to the audio device.
#pragma once
#include <atomic>
#include <cstdint>
#include "platform/exec.h"
#include "platform/mpega.h"

struct Process;

struct AudioMessage {
    Message message;
    int32_t status;  // AUDIO_STARTED, AUDIO_NO_DECODER, AUDIO_FAILED, AUDIO_ENDED
};
enum : int32_t { AUDIO_STARTED = 0, AUDIO_NO_DECODER = 1, AUDIO_FAILED = 2, AUDIO_ENDED = 3 };

extern MsgPort* AudioMsgPort;
extern AudioMessage* AudioProcMsg;
extern AudioMessage* AudioMainMsg;
extern Process* AudioProcess;
// Shared with the audio process; atomic so the flag is never torn or cached.
extern std::atomic<int16_t> AUDIORUN;

// The music, and how the audio process has the decoder read it: whoever else decodes it (the
// recorder) hears what the demo plays.
extern const char kMusicFile[];
extern const MPEGA_CTRL kMusicDecoding;

int32_t KOV_AudioOpen();
void KOV_AudioClose();
void KOV_AudioEntry();
