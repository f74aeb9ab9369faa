// The demo's music through the whole chain (audio process, mpega.library, ahi.device) against
// libmpg123's own decode of the file, taken from the device as fast as the process fills it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "host/exec/paths.h"
#include "tests/audio/audio_doubles.h"
#include "tests/support/music_samples.h"
#include "tests/support/temp_dir.h"

namespace {

// The music is opened by the relative name datas/audio/Vusk.mp3, so the test has to make this
// folder the working directory before it starts playback.
const std::string kRunDir = QUORVEX_BINARY_DIR "/run";

TEST(AudioExactness, TheDemoMusicPlaysSampleForSampleToItsLastSample) {
    const std::string music = host::ResolveCaseless(kRunDir + "/datas/audio/Vusk.mp3");
    ASSERT_TRUE(std::filesystem::exists(music)) << "no demo music in " << kRunDir << ": build the demo-data target";
    std::vector<int16_t> reference = DecodeWithLibmpg123<int16_t>(music, {44100});
    // The length is checked first, since an empty or truncated reference would let a playback that
    // broke off early pass as exact. The bound counts single samples: 2 channels * 44100 * 35 s =
    // 3,087,000.
    ASSERT_GT(reference.size(), 2u * 44100 * 35) << "the demo music should last at least 35 s";

    TempDir temp;
    std::vector<int16_t> played;
    {
        AudioToFile output(temp.path() + "/out.raw", false);
        char* saved = getcwd(nullptr, 0);
        ASSERT_EQ(chdir(kRunDir.c_str()), 0);
        testing::internal::CaptureStdout();
        EXPECT_EQ(KOV_AudioOpen(), 1);
        // Polls for at most 6000 * 10 ms = 60 s, so a stream that never ends fails the next check
        // instead of hanging the run.
        for (int i = 0; i < 6000 && AUDIORUN != 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(AUDIORUN, 0) << "the music should have ended on its own";
        KOV_AudioClose();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(chdir(saved), 0);
        std::free(saved);
        played = ReadRawSamples(temp.path() + "/out.raw");
    }
    // This must be fatal: std::mismatch below is given no end for played and would read past it if
    // it were the shorter one.
    ASSERT_EQ(played.size(), reference.size()) << "stereo frames: played " << played.size() / 2 << ", decoded "
                                               << reference.size() / 2;
    auto mismatch = std::mismatch(reference.begin(), reference.end(), played.begin());
    EXPECT_EQ(mismatch.first, reference.end())
        << "first difference at stereo frame " << (mismatch.first - reference.begin()) / 2 << " of "
        << reference.size() / 2;
}

}  // namespace
