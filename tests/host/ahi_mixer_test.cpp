/*
 * Feeds requests straight to a Mixer, without a device, and checks both the samples that come out
 * and when requests finish. Fill shapes a Sound's request around its samples, Submit hands it
 * over, and rendering makes room for more of it to be taken in. Finished requests arrive through
 * RecordCompletion in the shared list completed, which the fixture empties before each test.
 * Stereo samples are interleaved, so four frames held ahead are eight samples.
 */
#include "host/ahi/mixer.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

using host::ahi::Mixer;

std::vector<AHIRequest*> completed;
void RecordCompletion(AHIRequest* request) { completed.push_back(request); }

// The request points into samples, and other requests link to it by address, so a Sound must stay
// where it is once filled.
struct Sound {
    std::vector<int16_t> samples;
    AHIRequest request{};
};

// A write request of interleaved stereo frames (or mono samples) at unity gain, centred.
void Fill(Sound& sound, std::vector<int16_t> samples, AHIRequest* link = nullptr, uint32_t type = AHIST_S16S,
          uint32_t frequency = 44100) {
    sound.samples = std::move(samples);
    sound.request.ahir_Std.io_Data = sound.samples.data();
    // In bytes, so three stereo frames give 12; io_Actual is compared in the same unit.
    sound.request.ahir_Std.io_Length = static_cast<uint32_t>(sound.samples.size() * sizeof(int16_t));
    sound.request.ahir_Type = type;
    sound.request.ahir_Frequency = frequency;
    sound.request.ahir_Volume = 0x20000;
    sound.request.ahir_Position = 0x8000;
    sound.request.ahir_Link = link;
}

std::vector<int16_t> RenderFrames(Mixer& mixer, int frames) {
    // Filled with a value the tests do not expect, so that a sample Render leaves unwritten,
    // silence included, is noticed.
    std::vector<int16_t> out(2 * frames, 12345);
    mixer.Render(out.data(), frames);
    return out;
}

// Each voice holds four frames ahead.
class MixerTest : public ::testing::Test {
protected:
    void SetUp() override { completed.clear(); }
    Mixer mixer{44100, 4, RecordCompletion};
};

TEST_F(MixerTest, LinkedRequestsAreTakenInAsRoomAllowsAndFinishOnceAllOfThemIsIn) {
    Sound first, second, third;
    Fill(first, {1, -1, 2, -2, 3, -3});
    Fill(second, {4, -4, 5, -5}, &first.request);
    Fill(third, {6, -6, 7, -7, 8, -8}, &second.request);
    mixer.Submit(&first.request);
    EXPECT_EQ(completed, (std::vector<AHIRequest*>{&first.request}));  // all of it fits
    EXPECT_EQ(first.request.ahir_Std.io_Actual, 12u);
    mixer.Submit(&second.request);
    mixer.Submit(&third.request);
    EXPECT_EQ(completed.size(), 1u);  // one frame of the second is in, none of the third

    // Frames 1 to 4 were held. Playing two makes room for two: the second's last frame, which
    // finishes it, and the third's first.
    EXPECT_EQ(RenderFrames(mixer, 2), (std::vector<int16_t>{1, -1, 2, -2}));
    EXPECT_EQ(completed, (std::vector<AHIRequest*>{&first.request, &second.request}));
    // The four held frames play and the third's last two move in, so it finishes before they are
    // heard.
    EXPECT_EQ(RenderFrames(mixer, 4), (std::vector<int16_t>{3, -3, 4, -4, 5, -5, 6, -6}));
    EXPECT_EQ(completed.size(), 3u);
    EXPECT_EQ(third.request.ahir_Std.io_Req.io_Error, 0);
    EXPECT_EQ(RenderFrames(mixer, 3), (std::vector<int16_t>{7, -7, 8, -8, 0, 0}));
}

TEST_F(MixerTest, ARequestLinkedToOneNoLongerHeldStartsAtOnceBesideTheOthers) {
    Sound done, late, other;
    Fill(done, {7, 7});
    mixer.Submit(&done.request);
    // Plays the one frame out, so the link made next names a request the mixer no longer holds.
    RenderFrames(mixer, 1);
    Fill(late, {1, 2, 1, 2}, &done.request);
    Fill(other, {10, 20, 10, 20});
    mixer.Submit(&other.request);
    mixer.Submit(&late.request);
    // Two voices at once: 1 + 10 and 2 + 20 in each frame.
    EXPECT_EQ(RenderFrames(mixer, 2), (std::vector<int16_t>{11, 22, 11, 22}));
}

TEST_F(MixerTest, EmptyRequestsFinishInTheirTurn) {
    Sound alone, filling, empty;
    Fill(alone, {});
    mixer.Submit(&alone.request);
    EXPECT_EQ(completed, (std::vector<AHIRequest*>{&alone.request}));

    Fill(filling, std::vector<int16_t>(12, 5));  // six frames: two wait for room
    Fill(empty, {}, &filling.request);
    mixer.Submit(&filling.request);
    mixer.Submit(&empty.request);
    EXPECT_EQ(completed.size(), 1u);
    // Room for the last two frames finishes the filling request, and the empty one behind it
    // finishes in the same step, in order.
    RenderFrames(mixer, 2);
    EXPECT_EQ(completed, (std::vector<AHIRequest*>{&alone.request, &filling.request, &empty.request}));
}

struct GainCase {
    int32_t volume;
    int32_t position;
    int16_t left;
    int16_t right;
};

class MixerGainTest : public MixerTest, public ::testing::WithParamInterface<GainCase> {};

// The expected values fit a gain of volume / 0x20000, with the side panned away from falling off
// in proportion: at position 0x4000 the left keeps 10000 and the right gets 10000 * 0x4000 /
// 0x8000 = 5000.
TEST_P(MixerGainTest, VolumeHasAFixedHeadroomOfOneHalfAndPositionPans) {
    Sound sound;
    Fill(sound, {10000, 10000});
    sound.request.ahir_Volume = GetParam().volume;
    sound.request.ahir_Position = GetParam().position;
    mixer.Submit(&sound.request);
    EXPECT_EQ(RenderFrames(mixer, 1), (std::vector<int16_t>{GetParam().left, GetParam().right}));
}

INSTANTIATE_TEST_SUITE_P(Gains, MixerGainTest,
                         ::testing::Values(GainCase{0x20000, 0x8000, 10000, 10000},  // unity at centre
                                           GainCase{0x10000, 0x8000, 5000, 5000},    // the headroom
                                           GainCase{0x40000, 0x8000, 20000, 20000},
                                           GainCase{0x20000, 0, 10000, 0},           // hard left
                                           GainCase{0x20000, 0x10000, 0, 10000},     // hard right
                                           GainCase{0x20000, 0x4000, 10000, 5000},
                                           GainCase{0, 0x8000, 0, 0}));

TEST_F(MixerTest, UnityGainReproducesEverySampleValueThroughTheBuffer) {
    std::vector<int16_t> samples;
    // Counts in int, as a 16-bit counter could not get past 32767 to end the loop.
    for (int v = -32768; v <= 32767; ++v) samples.push_back(static_cast<int16_t>(v));
    Sound sound;
    Fill(sound, samples);
    mixer.Submit(&sound.request);
    EXPECT_TRUE(completed.empty());
    // 32768 frames from a voice that holds four: a single Render has to keep taking in more as it
    // goes.
    EXPECT_EQ(RenderFrames(mixer, static_cast<int>(samples.size() / 2)), samples);
    EXPECT_EQ(completed.size(), 1u);
}

TEST_F(MixerTest, MonoFillsBothChannels) {
    Sound sound;
    Fill(sound, {300, -400}, nullptr, AHIST_M16S);
    mixer.Submit(&sound.request);
    EXPECT_EQ(RenderFrames(mixer, 2), (std::vector<int16_t>{300, 300, -400, -400}));
    // Counts the request's own bytes, two mono samples, not the eight bytes of stereo they turn
    // into.
    EXPECT_EQ(sound.request.ahir_Std.io_Actual, 4u);
}

TEST_F(MixerTest, VoicesAreSummedAndClipped) {
    Sound a, b;
    Fill(a, {30000, -30000});
    Fill(b, {10000, -10000});
    mixer.Submit(&a.request);
    mixer.Submit(&b.request);
    // The sums are 40000 and -40000, beyond 16 bits; they must stop at the limits and not wrap
    // round.
    EXPECT_EQ(RenderFrames(mixer, 1), (std::vector<int16_t>{32767, -32768}));
}

TEST_F(MixerTest, AbortFinishesARequestNotYetTakenInAndSilencesItsVoice) {
    Sound playing, waiting, behind;
    Fill(playing, {1, 1, 2, 2, 3, 3});
    Fill(waiting, {4, 4, 5, 5, 6, 6}, &playing.request);
    Fill(behind, {9, 9}, &waiting.request);
    mixer.Submit(&playing.request);
    mixer.Submit(&waiting.request);
    mixer.Submit(&behind.request);
    EXPECT_FALSE(mixer.Abort(&playing.request));  // already all in: nothing to abort
    EXPECT_TRUE(mixer.Abort(&waiting.request));
    // The aborted request's voice gives up its held frames, so the one linked behind it is taken
    // in, and thereby finished, during the abort.
    ASSERT_EQ(completed, (std::vector<AHIRequest*>{&playing.request, &waiting.request, &behind.request}));
    EXPECT_EQ(waiting.request.ahir_Std.io_Req.io_Error, IOERR_ABORTED);
    EXPECT_EQ(waiting.request.ahir_Std.io_Actual, 4u);  // the one frame that was in
    // Frames 1 to 4 are gone, including those of the playing request that had already finished.
    EXPECT_EQ(RenderFrames(mixer, 2), (std::vector<int16_t>{9, 9, 0, 0}));
    EXPECT_FALSE(mixer.Abort(&waiting.request));
}

TEST_F(MixerTest, CloseAbortsWhatIsQueuedAndPlaysOutWhatWasTakenIn) {
    Sound a, b;
    Fill(a, {1, 1, 2, 2, 3, 3});
    Fill(b, {4, 4, 5, 5}, &a.request);
    mixer.Submit(&a.request);
    mixer.Submit(&b.request);
    mixer.Close();
    EXPECT_EQ(completed, (std::vector<AHIRequest*>{&a.request, &b.request}));
    EXPECT_EQ(b.request.ahir_Std.io_Req.io_Error, IOERR_ABORTED);
    std::vector<int16_t> out(2 * 8, 0);
    // Eight frames are asked for, but four were taken in before the close: three of the first
    // request and one of the second.
    EXPECT_EQ(mixer.RenderBuffered(out.data(), 8), 4);
    EXPECT_EQ(std::vector<int16_t>(out.begin(), out.begin() + 8), (std::vector<int16_t>{1, 1, 2, 2, 3, 3, 4, 4}));
    EXPECT_EQ(mixer.RenderBuffered(out.data(), 8), 0);
    // A timeout of zero does not wait, so this holds because nothing is left to play.
    EXPECT_TRUE(mixer.WaitUntilPlayedOut(std::chrono::milliseconds(0)));
}

TEST_F(MixerTest, RenderingAsFastAsTheWriterWaitsForItsNextRequestInsteadOfPlayingSilence) {
    Sound first, second;
    Fill(first, {1, 1, 2, 2});
    Fill(second, {3, 3, 4, 4}, &first.request);
    mixer.Submit(&first.request);
    std::vector<int16_t> out(2 * 4, 0);
    int frames = 0;
    // The thread may start before or after the second Submit. If before, it runs out after two
    // frames and has to wait for the rest; the result must be the same either way.
    std::thread puller([&] { frames = mixer.RenderBuffered(out.data(), 4); });
    mixer.Submit(&second.request);
    puller.join();
    EXPECT_EQ(frames, 4);
    EXPECT_EQ(out, (std::vector<int16_t>{1, 1, 2, 2, 3, 3, 4, 4}));
}

TEST_F(MixerTest, RenderingAsFastAsTheWriterStopsWhereItsWaitingRequestEnds) {
    Sound sound;
    Fill(sound, {1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6});  // two frames wait for room
    mixer.Submit(&sound.request);
    std::vector<int16_t> out(2 * 8, 0);
    // Four frames are held and two more move in as room appears; then the call returns short of
    // the eight asked for.
    EXPECT_EQ(mixer.RenderBuffered(out.data(), 8), 6);
    EXPECT_EQ(std::vector<int16_t>(out.begin(), out.begin() + 12), sound.samples);
}

TEST_F(MixerTest, RenderingAsFastAsTheWritersGoesOnWhenOneOfThemWaitsForRoom) {
    Sound idle, busy;
    Fill(idle, {7, 7});
    Fill(busy, std::vector<int16_t>(20, 1));  // ten frames: six wait for room
    mixer.Submit(&idle.request);
    mixer.Submit(&busy.request);
    std::vector<int16_t> out(2 * 4, 0);
    EXPECT_EQ(mixer.RenderBuffered(out.data(), 4), 4);
    // The idle voice adds its 7 to the first frame and then runs dry. Waiting for its writer would
    // hold up the busy voice, so rendering goes on with that one's frames.
    EXPECT_EQ(out, (std::vector<int16_t>{8, 8, 1, 1, 1, 1, 1, 1}));
}

}  // namespace
