#include "host/ahi/mixer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using host::ahi::Mixer;

std::vector<AHIRequest*> completed;
void recordCompletion(AHIRequest* request) { completed.push_back(request); }

struct Sound {
    std::vector<int16_t> samples;
    AHIRequest request{};
};

// A write request of interleaved stereo frames (or mono samples) at unity gain, centred.
void fill(Sound& sound, std::vector<int16_t> samples, uint32_t type = AHIST_S16S, uint32_t frequency = 44100) {
    sound.samples = std::move(samples);
    sound.request.ahir_Std.io_Data = sound.samples.data();
    sound.request.ahir_Std.io_Length = static_cast<uint32_t>(sound.samples.size() * sizeof(int16_t));
    sound.request.ahir_Type = type;
    sound.request.ahir_Frequency = frequency;
    sound.request.ahir_Volume = 0x20000;
    sound.request.ahir_Position = 0x8000;
}

std::vector<int16_t> render(Mixer& mixer, int frames) {
    std::vector<int16_t> out(2 * frames, 12345);
    mixer.Render(out.data(), frames);
    return out;
}

class MixerTest : public ::testing::Test {
protected:
    void SetUp() override { completed.clear(); }
    Mixer mixer{44100, recordCompletion};
};

TEST_F(MixerTest, LinkedRequestsPlayBackToBackAndFinishWhenTheirLastSampleIsUsed) {
    Sound first, second;
    fill(first, {1, -1, 2, -2, 3, -3});
    fill(second, {4, -4, 5, -5});
    second.request.ahir_Link = &first.request;
    mixer.Submit(&first.request);
    mixer.Submit(&second.request);

    EXPECT_EQ(render(mixer, 2), (std::vector<int16_t>{1, -1, 2, -2}));
    EXPECT_TRUE(completed.empty());
    EXPECT_EQ(render(mixer, 1), (std::vector<int16_t>{3, -3}));
    ASSERT_EQ(completed, (std::vector<AHIRequest*>{&first.request}));
    EXPECT_EQ(first.request.ahir_Std.io_Req.io_Error, 0);
    EXPECT_EQ(first.request.ahir_Std.io_Actual, 12u);
    EXPECT_EQ(render(mixer, 4), (std::vector<int16_t>{4, -4, 5, -5, 0, 0, 0, 0}));
    EXPECT_EQ(completed, (std::vector<AHIRequest*>{&first.request, &second.request}));
}

TEST_F(MixerTest, ARequestLinkedToOneAlreadyFinishedStartsAtOnceBesideTheOthers) {
    Sound done, late, other;
    fill(done, {7, 7});
    fill(late, {1, 2, 1, 2});
    fill(other, {10, 20, 10, 20});
    mixer.Submit(&done.request);
    render(mixer, 1);
    late.request.ahir_Link = &done.request;
    mixer.Submit(&other.request);
    mixer.Submit(&late.request);
    EXPECT_EQ(render(mixer, 2), (std::vector<int16_t>{11, 22, 11, 22}));
}

TEST_F(MixerTest, EmptyRequestsFinishInTheirTurn) {
    Sound alone, playing, empty;
    fill(alone, {});
    mixer.Submit(&alone.request);
    EXPECT_EQ(completed, (std::vector<AHIRequest*>{&alone.request}));

    fill(playing, {5, 5, 6, 6});
    fill(empty, {});
    empty.request.ahir_Link = &playing.request;
    mixer.Submit(&playing.request);
    mixer.Submit(&empty.request);
    render(mixer, 1);
    EXPECT_EQ(completed.size(), 1u);
    render(mixer, 1);
    EXPECT_EQ(completed, (std::vector<AHIRequest*>{&alone.request, &playing.request, &empty.request}));
}

struct GainCase {
    int32_t volume;
    int32_t position;
    int16_t left;
    int16_t right;
};

class MixerGainTest : public MixerTest, public ::testing::WithParamInterface<GainCase> {};

TEST_P(MixerGainTest, VolumeHasAFixedHeadroomOfOneHalfAndPositionPans) {
    Sound sound;
    fill(sound, {10000, 10000});
    sound.request.ahir_Volume = GetParam().volume;
    sound.request.ahir_Position = GetParam().position;
    mixer.Submit(&sound.request);
    EXPECT_EQ(render(mixer, 1), (std::vector<int16_t>{GetParam().left, GetParam().right}));
}

INSTANTIATE_TEST_SUITE_P(Gains, MixerGainTest,
                         ::testing::Values(GainCase{0x20000, 0x8000, 10000, 10000},  // unity at centre
                                           GainCase{0x10000, 0x8000, 5000, 5000},    // the headroom
                                           GainCase{0x40000, 0x8000, 20000, 20000},
                                           GainCase{0x20000, 0, 10000, 0},           // hard left
                                           GainCase{0x20000, 0x10000, 0, 10000},     // hard right
                                           GainCase{0x20000, 0x4000, 10000, 5000},
                                           GainCase{0, 0x8000, 0, 0}));

TEST_F(MixerTest, UnityGainReproducesEverySampleValue) {
    std::vector<int16_t> samples;
    for (int v = -32768; v <= 32767; ++v) samples.push_back(static_cast<int16_t>(v));
    Sound sound;
    fill(sound, samples);
    mixer.Submit(&sound.request);
    EXPECT_EQ(render(mixer, static_cast<int>(samples.size() / 2)), samples);
}

TEST_F(MixerTest, MonoFillsBothChannels) {
    Sound sound;
    fill(sound, {300, -400}, AHIST_M16S);
    mixer.Submit(&sound.request);
    EXPECT_EQ(render(mixer, 2), (std::vector<int16_t>{300, 300, -400, -400}));
    EXPECT_EQ(sound.request.ahir_Std.io_Actual, 4u);
}

TEST_F(MixerTest, VoicesAreSummedAndClipped) {
    Sound a, b;
    fill(a, {30000, -30000});
    fill(b, {10000, -10000});
    mixer.Submit(&a.request);
    mixer.Submit(&b.request);
    EXPECT_EQ(render(mixer, 1), (std::vector<int16_t>{32767, -32768}));
}

TEST_F(MixerTest, AnotherFrequencyIsResampledAcrossLinkedRequests) {
    Sound first, second;
    fill(first, {0, 0, 100, 100}, AHIST_S16S, 22050);
    fill(second, {200, 200, 300, 300}, AHIST_S16S, 22050);
    second.request.ahir_Link = &first.request;
    mixer.Submit(&first.request);
    mixer.Submit(&second.request);
    std::vector<int16_t> out = render(mixer, 9);
    std::vector<int16_t> left;
    for (size_t i = 0; i < out.size(); i += 2) left.push_back(out[i]);
    EXPECT_EQ(left, (std::vector<int16_t>{0, 50, 100, 150, 200, 250, 300, 300, 0}));
    EXPECT_EQ(completed.size(), 2u);
}

TEST_F(MixerTest, AbortStopsAPlayingRequestAndTheNextOneTakesOver) {
    Sound playing, next;
    fill(playing, {1, 1, 2, 2, 3, 3, 4, 4});
    fill(next, {9, 9});
    next.request.ahir_Link = &playing.request;
    mixer.Submit(&playing.request);
    mixer.Submit(&next.request);
    render(mixer, 2);
    EXPECT_TRUE(mixer.Abort(&playing.request));
    ASSERT_EQ(completed, (std::vector<AHIRequest*>{&playing.request}));
    EXPECT_EQ(playing.request.ahir_Std.io_Req.io_Error, IOERR_ABORTED);
    EXPECT_EQ(playing.request.ahir_Std.io_Actual, 8u);
    EXPECT_EQ(render(mixer, 2), (std::vector<int16_t>{9, 9, 0, 0}));
    EXPECT_FALSE(mixer.Abort(&playing.request));
}

TEST_F(MixerTest, AbortAllFinishesEveryQueuedRequest) {
    Sound a, b;
    fill(a, {1, 1});
    fill(b, {2, 2});
    b.request.ahir_Link = &a.request;
    mixer.Submit(&a.request);
    mixer.Submit(&b.request);
    mixer.AbortAll();
    EXPECT_EQ(completed, (std::vector<AHIRequest*>{&a.request, &b.request}));
    EXPECT_EQ(b.request.ahir_Std.io_Req.io_Error, IOERR_ABORTED);
    EXPECT_EQ(render(mixer, 1), (std::vector<int16_t>{0, 0}));
}

}  // namespace
