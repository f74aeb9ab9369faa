// mpega.library through exec, on the small MP3 files of tests/audio/fixtures.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "platform/exec.h"
#include "platform/mpega.h"
#include "tests/support/temp_dir.h"

namespace {

// The macro must be a string literal to be joined with the text after it. The closing slash lets a
// file name be appended directly.
const std::string kFixtures = QUORVEX_SOURCE_DIR "/tests/audio/fixtures/";

std::string ReadFile(const std::string& path) {
    // A file that cannot be opened gives an empty string, not an error; the checks on the stream
    // have to catch that.
    std::ifstream file(path, std::ios::binary);
    return {(std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>()};
}

// Twelve copies of the 25-frame fixture back to back: 300 frames, 7.8 s, 62 KB.
std::string LongStream() {
    std::string one = ReadFile(kFixtures + "frames25.mp3"), all;
    for (int i = 0; i < 12; ++i) all += one;
    return all;
}

// A WAV file of a quiet tone: 16-bit samples near zero are full of bytes that look like
// MPEG frame headers.
std::string QuietWav(int seconds) {
    // Each sample pair takes 4 bytes, two channels of 16 bits, so 10 seconds make 1764000 bytes.
    const uint32_t rate = 44100, bytes = rate * 4 * seconds;
    std::string wav = "RIFF";
    // WAV numbers are written low byte first whatever the machine: 44100, hex AC44, becomes 44 AC
    // 00 00.
    auto put32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) wav += static_cast<char>(v >> (8 * i)); };
    auto put16 = [&](uint16_t v) { for (int i = 0; i < 2; ++i) wav += static_cast<char>(v >> (8 * i)); };
    // The size leaves out the first 8 bytes of the file. The rest of the header is 36: 4 for WAVE,
    // 24 for the format chunk and 8 for the head of the data chunk.
    put32(36 + bytes);
    wav += "WAVEfmt ";
    // The format chunk has 16 bytes: plain PCM, two channels, the rate, the bytes per second, 4
    // bytes per sample pair and 16 bits per sample.
    put32(16);
    put16(1);
    put16(2);
    put32(rate);
    put32(rate * 4);
    put16(4);
    put16(16);
    wav += "data";
    put32(bytes);
    // The fixed seed makes the same file on every run, so a failure can be repeated.
    std::mt19937 noise(7);
    for (uint32_t i = 0; i < rate * seconds; ++i) {
        // A tone of height 40 with noise from -2 to 2 stays within -42 and 42. Small negative
        // samples have FF as their high byte, which is how an MPEG frame header begins.
        auto sample = static_cast<int16_t>(std::lrint(40 * std::sin(2 * M_PI * 440 * i / rate)) + noise() % 5 - 2);
        put16(static_cast<uint16_t>(sample));
        put16(static_cast<uint16_t>(-sample));
    }
    return wav;
}

MPEGA_CTRL DemoControl() {
    // Neither forced mono nor a divided rate; a test changes single fields from here. The values
    // go by the order of the members, so they must follow the record's declaration.
    return {nullptr, {0, {1, 2, 48000}, {1, 2, 48000}}, {0, {1, 2, 48000}, {1, 2, 48000}}, 0, 32768};
}

// Opens the library for each test and closes whatever the test leaves in stream. A test that opens
// a second stream must close the first itself, because only the last one is remembered.
class MpegaTest : public ::testing::Test {
protected:
    void SetUp() override {
        base = IExec->OpenLibrary("mpega.library", 0);
        ASSERT_NE(base, nullptr);
        mpega = reinterpret_cast<MpegaIFace*>(IExec->GetInterface(base, "main", 1, nullptr));
        ASSERT_NE(mpega, nullptr);
    }
    void TearDown() override {
        // A refused open leaves the stream null. The stream goes first, then the interface, then
        // the library, since each depends on the next.
        if (stream) mpega->MPEGA_close(stream);
        IExec->DropInterface(&mpega->base);
        IExec->CloseLibrary(base);
    }
    // Every decode result up to and including the end of the stream (at most limit calls).
    std::vector<int32_t> decodeAll(int limit = 1000) {
        std::vector<int32_t> counts;
        // The limit ends the loop if a decoder never reports the end; the callers' check that the
        // last result is MPEGA_ERR_EOF then fails instead of the test hanging.
        while (static_cast<int>(counts.size()) < limit) {
            counts.push_back(mpega->MPEGA_decode_frame(stream, pcm));
            // The end itself is kept in the list, so 25 good frames give 26 results.
            if (counts.back() == MPEGA_ERR_EOF) break;
            if (counts.back() > 0) {
                // Samples are added to those of earlier calls. A test that decodes two streams and
                // compares them has to clear both vectors in between.
                left.insert(left.end(), pcm[0], pcm[0] + counts.back());
                right.insert(right.end(), pcm[1], pcm[1] + counts.back());
            }
        }
        return counts;
    }

    Library* base = nullptr;
    MpegaIFace* mpega = nullptr;
    MPEGA_CTRL control = DemoControl();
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
    // An MPEG-1 layer III frame holds 1152 samples per channel, so the 25 frames make 28800.
    std::vector<int32_t> expected(25, 1152);
    expected.push_back(MPEGA_ERR_EOF);
    EXPECT_EQ(decodeAll(), expected);
    // The end is lasting: asking again gives the same answer.
    EXPECT_EQ(mpega->MPEGA_decode_frame(stream, pcm), MPEGA_ERR_EOF);
    EXPECT_NE(left, right);  // two tones, one per channel
}

TEST_F(MpegaTest, AMonoStreamFillsBothChannels) {
    stream = mpega->MPEGA_open((kFixtures + "mono.mp3").c_str(), &control);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->channels, 1u);
    std::vector<int32_t> counts = decodeAll();
    // Twelve results for the frames and one for the end.
    EXPECT_EQ(counts.size(), 13u);
    EXPECT_EQ(left, right);
    // Two silent channels would be equal as well, so the sound itself must be checked too.
    EXPECT_NE(left, std::vector<int16_t>(left.size(), 0));
}

TEST_F(MpegaTest, TheControlRecordCanAskForMonoAndAQuarterOfTheFrequency) {
    control.layer_3.force_mono = 1;
    // Only the mono settings are changed, as these apply once mono is forced. The quarter shows
    // twice: 44100 becomes 11025 and a frame of 1152 samples becomes 288. The frequency field
    // still gives the rate of the file itself.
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

// A FIFO or a folder named as the music is refused at once instead of blocking the open.
TEST_F(MpegaTest, OnlyAPlainFileIsOpened) {
    TempDir temp;
    ASSERT_EQ(mkfifo((temp.path() + "/pipe.mp3").c_str(), 0600), 0);
    std::filesystem::create_directories(temp.path() + "/folder.mp3");
    for (const char* name : {"/pipe.mp3", "/folder.mp3"}) {
        EXPECT_EQ(mpega->MPEGA_open((temp.path() + name).c_str(), &control), nullptr) << name;
    }
}

TEST_F(MpegaTest, DamagedFramesGiveOtherNegativeCodesAndDecodingGoesOn) {
    stream = mpega->MPEGA_open((kFixtures + "damaged.mp3").c_str(), &control);
    ASSERT_NE(stream, nullptr);
    std::vector<int32_t> counts = decodeAll();
    ASSERT_EQ(counts.back(), MPEGA_ERR_EOF);
    // Codes below -1 are damage; the end of the stream is not among them.
    auto firstDamaged = std::find_if(counts.begin(), counts.end(), [](int32_t c) { return c < -1; });
    ASSERT_NE(firstDamaged, counts.end());
    // The search starts at the first damaged frame, so the full frame it finds must have come
    // after the damage.
    EXPECT_NE(std::find_if(firstDamaged, counts.end(), [](int32_t c) { return c == 1152; }), counts.end());
    // A larger count would mean writing past the buffers in pcm.
    for (int32_t count : counts) EXPECT_LE(count, MPEGA_MAX_SAMPLES);
}

TEST_F(MpegaTest, AFileWithoutMpegAudioOrNoFileIsRefusedWithALine) {
    TempDir temp;
    std::string text = temp.write("notes.mp3", std::string(20000, 'x') + "no sound here\n");
    // Only one capture of stderr can be active at a time, so each is fetched before the next
    // begins.
    testing::internal::CaptureStderr();
    EXPECT_EQ(mpega->MPEGA_open(text.c_str(), &control), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("notes.mp3: no MPEG audio in it"), std::string::npos);

    // An MPEG frame header begins with a run of set bits, so zeros hold no header at all.
    std::string silence = temp.write("zeros.mp3", std::string(50000, '\0'));
    testing::internal::CaptureStderr();
    EXPECT_EQ(mpega->MPEGA_open(silence.c_str(), &control), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("no MPEG audio"), std::string::npos);

    testing::internal::CaptureStderr();
    EXPECT_EQ(mpega->MPEGA_open((temp.path() + "/missing.mp3").c_str(), &control), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot open"), std::string::npos);
}

// One kind of damage: apply takes the clean stream by value and returns the spoiled copy, and
// lostFrames bounds what may be missing from the output.
struct Damage {
    const char* what;
    std::string (*apply)(std::string stream);
    size_t lostFrames;  // at most, of the 300
};

class MpegaDamageTest : public MpegaTest, public ::testing::WithParamInterface<Damage> {};

// The music before and after the damage comes out as it would from the whole file; what is
// lost or altered is at most the damaged stretch and the few frames whose bit reservoir or
// overlap reached into it.
TEST_P(MpegaDamageTest, ADamagedStretchCostsAtMostItsOwnMusic) {
    TempDir temp;
    const std::string clean = LongStream();
    stream = mpega->MPEGA_open(temp.write("clean.mp3", clean).c_str(), &control);
    ASSERT_NE(stream, nullptr);
    decodeAll();
    // Copied because left is about to be used again for the damaged stream.
    const std::vector<int16_t> whole = left;
    mpega->MPEGA_close(stream);
    left.clear();
    right.clear();

    stream = mpega->MPEGA_open(temp.write("damaged.mp3", GetParam().apply(clean)).c_str(), &control);
    ASSERT_NE(stream, nullptr);
    // Damaged stretches can add failed calls to those for the 300 frames, hence the higher limit.
    std::vector<int32_t> counts = decodeAll(5000);
    ASSERT_EQ(counts.back(), MPEGA_ERR_EOF);
    // Counts the samples that agree from the start, and the next line those that agree from the
    // end. Working back from the end lines the music up even when the damaged stream plays longer
    // or shorter than the whole one.
    auto front = std::mismatch(whole.begin(), whole.end(), left.begin(), left.end());
    auto back = std::mismatch(whole.rbegin(), whole.rend(), left.rbegin(), left.rend());
    const size_t kept = (front.first - whole.begin()) + (back.first - whole.rbegin());
    // For the hole, 81 frames of 1152 samples are 93312, so of 345600 samples at least 252288 must
    // be kept. Adding the loss on the left avoids subtracting unsigned numbers, which could wrap
    // around.
    EXPECT_GE(kept + GetParam().lostFrames * MPEGA_MAX_SAMPLES, whole.size())
        << GetParam().what << ": " << front.first - whole.begin() << " samples kept before it, "
        << back.first - whole.rbegin() << " after it, of " << whole.size() << "; " << left.size() << " played";
    // Whatever was played beyond the kept samples is noise from the damage: at most 8820 samples
    // per channel.
    EXPECT_LE(left.size(), kept + 44100 / 5) << GetParam().what << ": at most 0.2 s of noise";
}

INSTANTIATE_TEST_SUITE_P(
    Stretches, MpegaDamageTest,
    ::testing::Values(
        // 16 KB of 62 KB zeroed from byte 20000 on: 79 frames of 209 bytes, and the next two.
        Damage{"a 16 KB hole",
               [](std::string s) { return s.replace(20000, 16384, 16384, '\0'); }, 81},
        Damage{"20 KB of random bytes",
               [](std::string s) {
                   // The seed is fixed, so the limit of 5 frames is always tested against the same
                   // junk.
                   std::mt19937 random(13);
                   std::string junk(20480, '\0');
                   for (char& c : junk) c = static_cast<char>(random());
                   // Inserted, not written over: no byte of the music is gone, so only the frames
                   // around the cut may suffer.
                   return s.insert(30000, junk);
               },
               5}),
    [](const auto& info) { return std::to_string(info.index); });

TEST_F(MpegaTest, AFileThatIsNotMpegAudioPlaysAtMostAFifthOfASecond) {
    TempDir temp;
    testing::internal::CaptureStderr();
    stream = mpega->MPEGA_open(temp.write("tone.wav", QuietWav(10)).c_str(), &control);
    // Refusing the file is as good as playing a very short piece of it, so a null stream passes.
    if (stream) {
        // A file this long can give a great many failed calls before its end, far more than the
        // usual limit allows for.
        std::vector<int32_t> counts = decodeAll(100000);
        EXPECT_EQ(counts.back(), MPEGA_ERR_EOF);
        EXPECT_LE(left.size(), stream->dec_frequency / 5) << "samples at " << stream->dec_frequency << " Hz";
    }
    // Fetched only to end the capture; what was said is not checked here.
    testing::internal::GetCapturedStderr();
}

// Each decode of a stream that changes its rate, as runs of equal results: the count and the
// rate the stream record gives after it.
TEST_F(MpegaTest, AStreamThatChangesItsRateGoesOnAtTheNewRateAfterAShortPass) {
    TempDir temp;
    std::string ours = ReadFile(kFixtures + "frames25.mp3"), other = ReadFile(kFixtures + "rate22050.mp3");
    stream = mpega->MPEGA_open((kFixtures + "rate22050.mp3").c_str(), &control);
    ASSERT_NE(stream, nullptr);
    // The last result is the end of the stream and no frame.
    const size_t otherFrames = decodeAll().size() - 1;
    mpega->MPEGA_close(stream);
    // Four pieces with three changes of rate, at 44100, 22050, 44100 and 22050 Hz.
    stream = mpega->MPEGA_open(temp.write("changing.mp3", ours + other + ours + other).c_str(), &control);
    ASSERT_NE(stream, nullptr);
    struct Run {
        int32_t count;
        uint32_t rate;
        size_t times;
        bool operator==(const Run&) const = default;
    };
    std::vector<Run> runs;
    testing::internal::CaptureStderr();
    // decodeAll keeps only the counts, and here the rate in the stream record must be read after
    // each call as well.
    for (int call = 0; call < 1000; ++call) {
        const int32_t count = mpega->MPEGA_decode_frame(stream, pcm);
        // A run grows only while both the count and the rate stay the same, so a new rate starts a
        // new run even with an equal count.
        if (!runs.empty() && runs.back().count == count && runs.back().rate == stream->dec_frequency)
            ++runs.back().times;
        else
            runs.push_back({count, stream->dec_frequency, 1});
        if (count == MPEGA_ERR_EOF) break;
    }
    const std::string said = testing::internal::GetCapturedStderr();
    // Each change costs one bad frame, and the record still gives the old rate after it; the new
    // rate appears with the first good frame. At 22050 Hz a layer III frame has 576 samples, half
    // of the 1152 at 44100 Hz.
    const std::vector<Run> expected = {
        {1152, 44100, 25}, {MPEGA_ERR_BADFRAME, 44100, 1}, {576, 22050, otherFrames}, {MPEGA_ERR_BADFRAME, 22050, 1},
        {1152, 44100, 25}, {MPEGA_ERR_BADFRAME, 44100, 1}, {576, 22050, otherFrames}, {MPEGA_ERR_EOF, 22050, 1}};
    EXPECT_TRUE(runs == expected);
    const std::string name = "mpega.library: " + temp.path() + "/changing.mp3: ";
    // The bytes where the second, third and fourth pieces begin. Each line must name exactly the
    // byte where the new format starts.
    const size_t a = ours.size(), b = a + other.size(), c = b + ours.size();
    EXPECT_EQ(said, name + "from byte " + std::to_string(a) + " on, 22050 Hz stereo (was 44100 Hz stereo)\n" + name +
                        "from byte " + std::to_string(b) + " on, 44100 Hz stereo (was 22050 Hz stereo)\n" + name +
                        "from byte " + std::to_string(c) + " on, 22050 Hz stereo (was 44100 Hz stereo)\n");
}

// A hole of zeros in the music is said as what it is, not as a change of format; music in
// many pieces is said for its first pieces only.
TEST_F(MpegaTest, AHoleIsSaidAsSkippedBytes) {
    TempDir temp;
    // The hole covers bytes 20000 to 36383. The pattern below leaves the last four digits open,
    // because skipping need not start and end exactly at the zeros.
    stream =
        mpega->MPEGA_open(temp.write("holed.mp3", LongStream().replace(20000, 16384, 16384, '\0')).c_str(), &control);
    ASSERT_NE(stream, nullptr);
    testing::internal::CaptureStderr();
    decodeAll(5000);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_THAT(said,
                testing::MatchesRegex("mpega.library: .*/holed.mp3: bytes 2[0-9]{4} to 3[0-9]{4} are damaged or not "
                                      "MPEG audio, skipped\n"));
    // The rate is still that of the music, so the hole was not taken for a new format.
    EXPECT_EQ(stream->dec_frequency, 44100u);
    mpega->MPEGA_close(stream);

    std::string pieces;
    // The filler has no byte FF, so no frame header can begin inside it. Each of the 20 pieces is
    // followed by a gap of its own.
    for (int i = 0; i < 20; ++i) pieces += ReadFile(kFixtures + "frames25.mp3") + std::string(3000, '\x55');
    stream = mpega->MPEGA_open(temp.write("pieces.mp3", pieces).c_str(), &control);
    ASSERT_NE(stream, nullptr);
    testing::internal::CaptureStderr();
    decodeAll(5000);
    const std::string lines = testing::internal::GetCapturedStderr();
    // Seven lines about the damage and an eighth saying that the rest goes unsaid, although there
    // are 20 gaps.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 8);
    EXPECT_THAT(lines, testing::EndsWith("pieces.mp3: more damage or changes, not said\n"));
}

TEST_F(MpegaTest, ATruncatedFileEndsEarlyWithoutHarm) {
    TempDir temp;
    std::ifstream whole(kFixtures + "frames25.mp3", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(whole)), std::istreambuf_iterator<char>());
    // With frames of about 209 bytes, 1000 bytes hold four whole frames and part of a fifth. That
    // allows five results and the end, six in all.
    std::string cut = temp.write("cut.mp3", bytes.substr(0, 1000));
    stream = mpega->MPEGA_open(cut.c_str(), &control);
    ASSERT_NE(stream, nullptr);
    std::vector<int32_t> counts = decodeAll();
    EXPECT_EQ(counts.back(), MPEGA_ERR_EOF);
    EXPECT_LE(counts.size(), 6u);
}

}  // namespace
