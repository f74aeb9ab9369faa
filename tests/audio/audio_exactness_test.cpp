// The demo's music through the whole chain (audio process, mpega.library, ahi.device, SDL's
// disk driver) against libmpg123's own decode of the file, while other threads load every core.
#include <gtest/gtest.h>
#include <mpg123.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "host/exec/paths.h"
#include "tests/audio/audio_doubles.h"
#include "tests/support/temp_dir.h"

namespace {

const std::string kRunDir = QUORVEX_BINARY_DIR "/run";

// Interleaved 16-bit stereo, decoded with libmpg123's defaults.
std::vector<int16_t> referenceDecode(const std::string& path) {
    std::vector<int16_t> samples;
    int error = 0;
    mpg123_handle* handle = mpg123_new(nullptr, &error);
    if (!handle) return samples;
    mpg123_format_none(handle);
    mpg123_format(handle, 44100, MPG123_STEREO, MPG123_ENC_SIGNED_16);
    if (mpg123_open(handle, path.c_str()) == MPG123_OK) {
        unsigned char block[16384];
        size_t done = 0;
        int result = MPG123_OK;
        while (result == MPG123_OK || result == MPG123_NEW_FORMAT) {
            result = mpg123_read(handle, block, sizeof(block), &done);
            const auto* values = reinterpret_cast<const int16_t*>(block);
            samples.insert(samples.end(), values, values + done / sizeof(int16_t));
        }
    }
    mpg123_delete(handle);
    return samples;
}

std::vector<int16_t> readSamples(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<int16_t> samples(bytes.size() / sizeof(int16_t));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(int16_t));
    return samples;
}

size_t firstSound(const std::vector<int16_t>& samples) {
    size_t first = std::find_if(samples.begin(), samples.end(), [](int16_t s) { return s != 0; }) - samples.begin();
    return first - first % 2;
}

// Spins on every core until destroyed.
class CoreLoad {
public:
    CoreLoad() {
        for (unsigned i = 0; i < std::max(1u, std::thread::hardware_concurrency()); ++i) {
            threads_.emplace_back([this] {
                while (!stop_) {
                }
            });
        }
    }
    ~CoreLoad() {
        stop_ = true;
        for (std::thread& thread : threads_) thread.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::vector<std::thread> threads_;
};

// The processor time of the audio process's own thread, read on it as it sends its final message.
std::atomic<int64_t> audioProcessMicroseconds{0};
ExecIFace* hostExec = nullptr;
void putMsgAndMeasure(MsgPort* port, Message* message) {
    if (port == AudioMsgPort && reinterpret_cast<AudioMessage*>(message)->status == AUDIO_ENDED) {
        rusage usage{};
        getrusage(RUSAGE_THREAD, &usage);
        audioProcessMicroseconds = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000LL +
                                   usage.ru_utime.tv_usec + usage.ru_stime.tv_usec;
    }
    hostExec->PutMsg(port, message);
}

TEST(AudioExactness, TheDemoMusicPlaysSampleForSampleWithoutAGapWhileEveryCoreIsBusy) {
    const std::string music = host::ResolveCaseless(kRunDir + "/datas/audio/Vusk.mp3");
    ASSERT_TRUE(std::filesystem::exists(music)) << "no demo music in " << kRunDir << ": build the demo-data target";
    std::vector<int16_t> reference = referenceDecode(music);
    ASSERT_GT(reference.size(), 2u * 44100 * 35) << "the demo music should last at least 35 s";

    TempDir temp;
    DiskAudio disk(temp.path() + "/out.raw");
    char* saved = getcwd(nullptr, 0);
    ASSERT_EQ(chdir(kRunDir.c_str()), 0);
    hostExec = IExec;
    ExecIFace measuring = *IExec;
    measuring.PutMsg = putMsgAndMeasure;
    IExec = &measuring;
    auto start = std::chrono::steady_clock::now();
    {
        CoreLoad load;
        testing::internal::CaptureStdout();
        EXPECT_EQ(KOV_AudioOpen(), 1);
        for (int i = 0; i < 1200 && AUDIORUN != 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        KOV_AudioClose();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    IExec = hostExec;
    EXPECT_EQ(chdir(saved), 0);
    std::free(saved);
    std::printf("audio process: %.3f s of processor time over %.1f s of playback (%.2f%% of one core)\n",
                audioProcessMicroseconds / 1e6, seconds, audioProcessMicroseconds / 1e4 / seconds);

    std::vector<int16_t> played = readSamples(temp.path() + "/out.raw");
    const size_t referenceStart = firstSound(reference), playedStart = firstSound(played);
    ASSERT_GE(playedStart, referenceStart);
    const size_t length = reference.size() - referenceStart;
    ASSERT_GE(played.size() - playedStart, length) << "the music was cut short";
    auto mismatch = std::mismatch(reference.begin() + referenceStart, reference.end(), played.begin() + playedStart);
    EXPECT_EQ(mismatch.first, reference.end())
        << "first difference at stereo frame " << (mismatch.first - reference.begin()) / 2 << " of "
        << reference.size() / 2;
    EXPECT_TRUE(std::all_of(played.begin() + playedStart + length, played.end(), [](int16_t s) { return s == 0; }))
        << "the driver's trailing silence should be all that follows";
}

}  // namespace
