// Starting and stopping the audio process. One message record carries both of its
// messages: the start-up message goes back to the process (its reply port) once read, and
// the process waits for it before it reuses the record for its final message.
#include <cstdio>

#include "audio/audio.h"
#include "platform/dos.h"

MsgPort* AudioMsgPort = nullptr;
AudioMessage* AudioProcMsg = nullptr;
AudioMessage* AudioMainMsg = nullptr;
Process* AudioProcess = nullptr;
std::atomic<int16_t> AUDIORUN{0};

// The start-up status was 0 and the final message has not been taken yet. The record's own
// status cannot tell: the process rewrites it for the final message.
static bool audioPlaying = false;

static AudioMessage* takeAudioMessage() {
    IExec->WaitPort(AudioMsgPort);
    return reinterpret_cast<AudioMessage*>(IExec->GetMsg(AudioMsgPort));
}

int32_t KOV_AudioOpen() {
    AudioProcMsg = static_cast<AudioMessage*>(IExec->AllocVec(sizeof(AudioMessage), MEMF_PUBLIC | MEMF_CLEAR));
    if (AudioProcMsg) AudioMsgPort = IExec->CreateMsgPort();
    if (AudioMsgPort) {
        const TagItem tags[] = {
            {NP_Name, reinterpret_cast<uintptr_t>("#Ixo engine audio process")},
            {NP_Entry, reinterpret_cast<uintptr_t>(&KOV_AudioEntry)},
            {NP_Priority, 1},
            {TAG_DONE, 0},
        };
        AudioProcess = IDOS->CreateNewProcTags(tags);
        // Without a process no message will ever come: fail at once.
        if (AudioProcess) {
            AudioMainMsg = takeAudioMessage();
            int32_t status = AudioMainMsg->status;
            if (status == AUDIO_STARTED) {
                audioPlaying = true;
                IExec->ReplyMsg(&AudioMainMsg->message);
                return 1;
            }
            if (status == AUDIO_NO_DECODER) std::puts("Mpega.library???");
        }
        KOV_AudioClose();
    }
    std::puts("Audio problem");
    return 0;
}

void KOV_AudioClose() {
    if (audioPlaying) {
        AUDIORUN = 0;
        AudioMainMsg = takeAudioMessage();
        audioPlaying = false;
    }
    if (AudioMsgPort) {
        IExec->DeleteMsgPort(AudioMsgPort);
        AudioMsgPort = nullptr;
    }
    if (AudioProcMsg) {
        IExec->FreeVec(AudioProcMsg);
        AudioProcMsg = nullptr;
        AudioMainMsg = nullptr;  // it pointed into the record
    }
}
