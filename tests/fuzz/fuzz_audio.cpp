// The music file through the audio process as the demo runs it: started, streamed by its loop
// through mpega.library to ahi.device (into a file, as fast as it comes) until the stream ends
// or gives up, and stopped. Whatever the bytes, it must end, and free all it took.
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "audio/audio.h"

namespace {

// A folder of its own for datas/audio/Vusk.mp3, as the process names it, and the sound.
struct MusicFolder {
    MusicFolder() {
        char pattern[] = "/tmp/quorvex-fuzz-audio-XXXXXX";
        if (!mkdtemp(pattern) || chdir(pattern) != 0) std::abort();
        std::filesystem::create_directories("datas/audio");
        setenv("QUORVEX_AUDIO_FILE", "/dev/null", 1);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static MusicFolder folder;
    if (FILE* file = std::fopen("datas/audio/Vusk.mp3", "wb")) {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    // The stream ends on its own, as short music does; a loop that never ends is a hang that
    // libFuzzer's timeout reports.
    if (KOV_AudioOpen() == 1)
        while (AUDIORUN != 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
    KOV_AudioClose();
    return 0;
}
