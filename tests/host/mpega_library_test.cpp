// mpega.library through exec, on the small MP3 files of tests/audio/fixtures.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/exec.h"
#include "platform/mpega.h"
#include "tests/support/temp_dir.h"

namespace {

const std::string kFixtures = QUORVEX_SOURCE_DIR "/tests/audio/fixtures/";

MPEGA_CTRL demoControl() {
    return {nullptr, {0, {1, 2, 48000}, {1, 2, 48000}}, {0, {1, 2, 48000}, {1, 2, 48000}}, 0, 32768};
}

class MpegaTest : public ::testing::Test {
protected:
    void SetUp() override {
        base = IExec->OpenLibrary("mpega.library", 0);
        ASSERT_NE(base, nullptr);
        mpega = reinterpret_cast<MpegaIFace*>(IExec->GetInterface(base, "main", 1, nullptr));
        ASSERT_NE(mpega, nullptr);
    }
    void TearDown() override {
        if (stream) mpega->MPEGA_close(stream);
        IExec->DropInterface(&mpega->base);
        IExec->CloseLibrary(base);
    }
    // Every decode result up to and including the end of the stream (at most limit calls).
    std::vector<int32_t> decodeAll(int limit = 1000) {
        std::vector<int32_t> counts;
        while (static_cast<int>(counts.size()) < limit) {
            counts.push_back(mpega->MPEGA_decode_frame(stream, pcm));
            if (counts.back() == MPEGA_ERR_EOF) break;
            if (counts.back() > 0) {
                left.insert(left.end(), pcm[0], pcm[0] + counts.back());
                right.insert(right.end(), pcm[1], pcm[1] + counts.back());
            }
        }
        return counts;
    }

    Library* base = nullptr;
    MpegaIFace* mpega = nullptr;
    MPEGA_CTRL control = demoControl();
    MPEGA_STREAM* stream = nullptr;
    int16_t channels[2][MPEGA_MAX_SAMPLES] = {};
    int16_t* pcm[2] = {channels[0], channels[1]};
    std::vector<int16_t> left, right;
};

TEST_F(MpegaTest, OneFramePerCallThenTheEndOfTheStream) {
    stream = mpega->MPEGA_open((kFixtures + "frames25.mp3").c_str(), &control);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->norm, 1u);
    EXPECT_EQ(stream->layer, 3u);
    EXPECT_EQ(stream->frequency, 44100u);
    EXPECT_EQ(stream->channels, 2u);
    EXPECT_EQ(stream->dec_frequency, 44100u);
    EXPECT_EQ(stream->dec_channels, 2u);
    std::vector<int32_t> expected(25, 1152);
    expected.push_back(MPEGA_ERR_EOF);
    EXPECT_EQ(decodeAll(), expected);
    EXPECT_EQ(mpega->MPEGA_decode_frame(stream, pcm), MPEGA_ERR_EOF);
    EXPECT_NE(left, right);  // two tones, one per channel
}

TEST_F(MpegaTest, AMonoStreamFillsBothChannels) {
    stream = mpega->MPEGA_open((kFixtures + "mono.mp3").c_str(), &control);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->channels, 1u);
    std::vector<int32_t> counts = decodeAll();
    EXPECT_EQ(counts.size(), 13u);
    EXPECT_EQ(left, right);
    EXPECT_NE(left, std::vector<int16_t>(left.size(), 0));
}

TEST_F(MpegaTest, TheControlRecordCanAskForMonoAndAQuarterOfTheFrequency) {
    control.layer_3.force_mono = 1;
    control.layer_3.mono.freq_div = 4;
    stream = mpega->MPEGA_open((kFixtures + "frames25.mp3").c_str(), &control);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->frequency, 44100u);
    EXPECT_EQ(stream->dec_frequency, 11025u);
    EXPECT_EQ(stream->dec_channels, 1u);
    std::vector<int32_t> counts = decodeAll();
    EXPECT_EQ(counts.front(), 288);
    EXPECT_EQ(left, right);
}

TEST_F(MpegaTest, TheFileNameIsFoundWithoutRegardToCase) {
    TempDir temp;
    std::filesystem::create_directories(temp.path() + "/Datas/Audio");
    std::filesystem::copy_file(kFixtures + "mono.mp3", temp.path() + "/Datas/Audio/Vusk.MP3");
    stream = mpega->MPEGA_open((temp.path() + "/datas/audio/vusk.mp3").c_str(), &control);
    EXPECT_NE(stream, nullptr);
}

TEST_F(MpegaTest, DamagedFramesGiveOtherNegativeCodesAndDecodingGoesOn) {
    stream = mpega->MPEGA_open((kFixtures + "damaged.mp3").c_str(), &control);
    ASSERT_NE(stream, nullptr);
    std::vector<int32_t> counts = decodeAll();
    ASSERT_EQ(counts.back(), MPEGA_ERR_EOF);
    auto firstDamaged = std::find_if(counts.begin(), counts.end(), [](int32_t c) { return c < -1; });
    ASSERT_NE(firstDamaged, counts.end());
    EXPECT_NE(std::find_if(firstDamaged, counts.end(), [](int32_t c) { return c == 1152; }), counts.end());
    for (int32_t count : counts) EXPECT_LE(count, MPEGA_MAX_SAMPLES);
}

TEST_F(MpegaTest, AFileWithoutMpegAudioOrNoFileIsRefusedWithALine) {
    TempDir temp;
    std::string text = temp.write("notes.mp3", std::string(20000, 'x') + "no sound here\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(mpega->MPEGA_open(text.c_str(), &control), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("notes.mp3: no MPEG audio in it"), std::string::npos);

    std::string silence = temp.write("zeros.mp3", std::string(50000, '\0'));
    testing::internal::CaptureStderr();
    EXPECT_EQ(mpega->MPEGA_open(silence.c_str(), &control), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("no MPEG audio"), std::string::npos);

    testing::internal::CaptureStderr();
    EXPECT_EQ(mpega->MPEGA_open((temp.path() + "/missing.mp3").c_str(), &control), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot open"), std::string::npos);
}

TEST_F(MpegaTest, ATruncatedFileEndsEarlyWithoutHarm) {
    TempDir temp;
    std::ifstream whole(kFixtures + "frames25.mp3", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(whole)), std::istreambuf_iterator<char>());
    std::string cut = temp.write("cut.mp3", bytes.substr(0, 1000));
    stream = mpega->MPEGA_open(cut.c_str(), &control);
    ASSERT_NE(stream, nullptr);
    std::vector<int32_t> counts = decodeAll();
    EXPECT_EQ(counts.back(), MPEGA_ERR_EOF);
    EXPECT_LE(counts.size(), 6u);
}

}  // namespace
