/*
 * Opens an SDL output whose audio thread pulls sound from the mixer through Feed. Once the audio
 * subsystem is up, ReleaseAudio must balance it, either on a later failure in Open or in the
 * destructor. PlayOut only waits, so the mixer has to be closed before it, and must outlive this
 * object.
 */
#include "host/ahi/sdl_output.h"

#include <SDL.h>

#include <cstring>

namespace host::ahi {
namespace {

constexpr Uint16 kFramesPerCallback = 1024;

void Feed(void* mixer, Uint8* stream, int bytes) {
    // A stereo frame is 4 bytes, so 4096 bytes make 1024 frames.
    static_cast<Mixer*>(mixer)->Render(reinterpret_cast<int16_t*>(stream), bytes / (2 * sizeof(int16_t)));
}

// SDL keeps per-thread data (its error text) that it frees by itself only for its own
// threads; the audio process's thread ends after closing the device.
void ReleaseAudio() {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    SDL_TLSCleanup();
}

}  // namespace

std::unique_ptr<SdlOutput> SdlOutput::Open(Mixer& mixer, uint32_t rate, std::chrono::milliseconds playOutLimit,
                                           std::string& why) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        why = SDL_GetError();
        SDL_TLSCleanup();
        return nullptr;
    }
    const char* driver = SDL_GetCurrentAudioDriver();
    if (driver && std::strcmp(driver, "dummy") == 0) {
        why = "the dummy audio driver plays nothing";
        ReleaseAudio();
        return nullptr;
    }
    SDL_AudioSpec wanted{};
    wanted.freq = static_cast<int>(rate);
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 2;
    wanted.samples = kFramesPerCallback;
    wanted.callback = Feed;
    wanted.userdata = &mixer;
    SDL_AudioSpec obtained{};
    SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (device == 0) {
        // Copied before ReleaseAudio frees the error text.
        why = SDL_GetError();
        ReleaseAudio();
        return nullptr;
    }
    // SDL opens the device paused; Feed is called from here on.
    SDL_PauseAudioDevice(device, 0);
    return std::unique_ptr<SdlOutput>(new SdlOutput(mixer, device, playOutLimit));
}

void SdlOutput::PlayOut() { mixer_.WaitUntilPlayedOut(limit_); }

SdlOutput::~SdlOutput() {
    // Closing comes first: it ends the callbacks, so the mixer is no longer called afterwards.
    SDL_CloseAudioDevice(device_);
    ReleaseAudio();
}

}  // namespace host::ahi
