// quorvex-record and quorvex-view --video as a user runs them, their files read back through
// libavformat and libavcodec: the streams, a decoded picture against the demo's own frame of
// the same step, and the sound against the music as the decoder gives it.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

#include "app/demo.h"
#include "assets/objects.h"
#include "assets/wavefront.h"
#include "audio/audio.h"
#include "host/image/image_compare.h"
#include "host/image/png_file.h"
#include "host/w3d/bitmap_sync.h"
#include "host/w3d/interfaces.h"
#include "platform/exec.h"
#include "platform/mpega.h"
#include "platform/workspace.h"
#include "tests/support/tool_run.h"
#include "tools/common/offscreen_workspace.h"

namespace {

namespace fs = std::filesystem;
using ::testing::EndsWith;
using ::testing::StartsWith;

const std::string kRunDir = QUORVEX_BINARY_DIR "/run";
constexpr int kWidth = 320, kHeight = 180, kFps = 60;

// What a file holds, stream by stream, as libavformat reads it.
struct StreamFacts {
    std::string codec;
    int64_t packets = 0;
    double seconds = 0.0;  // the stream's duration, or the container's when it gives none
    int format = -1;       // pixel or sample format
    int rate = 0;          // samples a second, for sound
};

struct InputDeleter {
    void operator()(AVFormatContext* input) const { avformat_close_input(&input); }
};
using Input = std::unique_ptr<AVFormatContext, InputDeleter>;

Input openInput(const std::string& path) {
    // The Opus decoder warns of the encoder's padding it skips, as it should.
    av_log_set_level(AV_LOG_ERROR);
    AVFormatContext* input = nullptr;
    if (avformat_open_input(&input, path.c_str(), nullptr, nullptr) < 0) return nullptr;
    if (avformat_find_stream_info(input, nullptr) < 0) {
        avformat_close_input(&input);
        return nullptr;
    }
    return Input(input);
}

std::vector<StreamFacts> probe(const std::string& path) {
    std::vector<StreamFacts> facts;
    Input input = openInput(path);
    if (!input) return facts;
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVStream* stream = input->streams[i];
        StreamFacts f;
        f.codec = avcodec_get_name(stream->codecpar->codec_id);
        f.format = stream->codecpar->format;
        f.rate = stream->codecpar->sample_rate;
        f.seconds = stream->duration > 0 ? double(stream->duration) * av_q2d(stream->time_base)
                                         : double(input->duration) / AV_TIME_BASE;
        facts.push_back(f);
    }
    AVPacket* packet = av_packet_alloc();
    while (av_read_frame(input.get(), packet) >= 0) {
        ++facts[size_t(packet->stream_index)].packets;
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    return facts;
}

// Every frame of the file's first stream of a kind through its decoder, to `each` until it says stop.
template <typename Each>
bool decode(const std::string& path, AVMediaType kind, Each each) {
    Input input = openInput(path);
    if (!input) return false;
    const int index = av_find_best_stream(input.get(), kind, -1, -1, nullptr, 0);
    if (index < 0) return false;
    const AVCodec* codec = avcodec_find_decoder(input->streams[index]->codecpar->codec_id);
    AVCodecContext* context = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(context, input->streams[index]->codecpar);
    bool ok = avcodec_open2(context, codec, nullptr) >= 0, more = true;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    auto drain = [&] {
        while (more && avcodec_receive_frame(context, frame) >= 0) more = each(*context, *frame);
    };
    while (ok && more && av_read_frame(input.get(), packet) >= 0) {
        if (packet->stream_index == index && avcodec_send_packet(context, packet) >= 0) drain();
        av_packet_unref(packet);
    }
    if (ok && more && avcodec_send_packet(context, nullptr) >= 0) drain();
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    return ok;
}

// Picture `wanted` (from 0) as 0xFFRRGGBB, converted as the stream says (BT.709, limited range).
host::Image decodedPicture(const std::string& path, int wanted) {
    host::Image image;
    int index = 0;
    decode(path, AVMEDIA_TYPE_VIDEO, [&](const AVCodecContext&, const AVFrame& frame) {
        if (index++ < wanted) return true;
        image.width = uint32_t(frame.width);
        image.height = uint32_t(frame.height);
        image.pixels.resize(size_t(frame.width) * frame.height);
        SwsContext* scaler =
            sws_getContext(frame.width, frame.height, AVPixelFormat(frame.format), frame.width, frame.height,
                           AV_PIX_FMT_BGRA, SWS_BILINEAR | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
        const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
        sws_setColorspaceDetails(scaler, bt709, 0, bt709, 1, 0, 1 << 16, 1 << 16);
        uint8_t* planes[1] = {reinterpret_cast<uint8_t*>(image.pixels.data())};
        const int strides[1] = {frame.width * 4};
        sws_scale(scaler, frame.data, frame.linesize, 0, frame.height, planes, strides);
        sws_freeContext(scaler);
        return false;
    });
    return image;
}

// The whole sound stream as interleaved float stereo at `rate`.
std::vector<float> decodedSound(const std::string& path, int rate) {
    std::vector<float> samples;
    SwrContext* resampler = nullptr;
    decode(path, AVMEDIA_TYPE_AUDIO, [&](const AVCodecContext& codec, const AVFrame& frame) {
        if (!resampler) {
            AVChannelLayout stereo, in = codec.ch_layout;
            av_channel_layout_default(&stereo, 2);
            swr_alloc_set_opts2(&resampler, &stereo, AV_SAMPLE_FMT_FLT, rate, &in, codec.sample_fmt, codec.sample_rate,
                                0, nullptr);
            swr_init(resampler);
        }
        const int room = swr_get_out_samples(resampler, frame.nb_samples);
        std::vector<float> out(size_t(room) * 2);
        uint8_t* planes[1] = {reinterpret_cast<uint8_t*>(out.data())};
        int made =
            swr_convert(resampler, planes, room, const_cast<const uint8_t**>(frame.extended_data), frame.nb_samples);
        samples.insert(samples.end(), out.begin(), out.begin() + std::max(made, 0) * 2);
        return true;
    });
    // What the resampler holds back at the end.
    std::vector<float> tail(size_t(std::max(swr_get_out_samples(resampler, 0), 0)) * 2);
    uint8_t* planes[1] = {reinterpret_cast<uint8_t*>(tail.data())};
    int made = resampler ? swr_convert(resampler, planes, int(tail.size() / 2), nullptr, 0) : 0;
    samples.insert(samples.end(), tail.begin(), tail.begin() + std::max(made, 0) * 2);
    swr_free(&resampler);
    return samples;
}

// The music's first `pairs` stereo pairs through mpega.library as the audio process opens it.
std::vector<float> musicFromTheDecoder(size_t pairs, int* rate) {
    std::vector<float> samples;
    Library* library = IExec->OpenLibrary("mpega.library", 0);
    auto* mpega = reinterpret_cast<MpegaIFace*>(IExec->GetInterface(library, "main", 1, nullptr));
    MPEGA_CTRL control = kMusicDecoding;
    MPEGA_STREAM* stream = mpega->MPEGA_open((kRunDir + "/" + kMusicFile).c_str(), &control);
    if (!stream) return samples;
    *rate = int(stream->dec_frequency);
    int16_t left[MPEGA_MAX_SAMPLES], right[MPEGA_MAX_SAMPLES];
    int16_t* pcm[2] = {left, right};
    int32_t count;
    while (samples.size() < 2 * pairs && (count = mpega->MPEGA_decode_frame(stream, pcm)) != MPEGA_ERR_EOF) {
        for (int32_t k = 0; k < count; ++k) {
            samples.push_back(left[k] / 32768.0f);
            samples.push_back(right[k] / 32768.0f);
        }
    }
    samples.resize(std::min(samples.size(), 2 * pairs));
    mpega->MPEGA_close(stream);
    IExec->DropInterface(&mpega->base);
    IExec->CloseLibrary(library);
    return samples;
}

// Correlation of b shifted by `lag` pairs against a, over pairs [from, from + count).
double correlation(const std::vector<float>& a, const std::vector<float>& b, size_t from, size_t count, long lag) {
    double ab = 0, aa = 0, bb = 0;
    for (size_t i = 2 * from; i < 2 * (from + count); ++i) {
        long j = long(i) + 2 * lag;
        float y = j >= 0 && size_t(j) < b.size() ? b[size_t(j)] : 0.0f;
        float x = i < a.size() ? a[i] : 0.0f;
        ab += double(x) * y, aa += double(x) * x, bb += double(y) * y;
    }
    return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0.0;
}

// The demo's frames as the engine draws them headless, at any instant: the reference pictures.
class DemoFrames {
public:
    DemoFrames() {
        KOV_SetFixedStates();
        WS->lightCount = 1;
        ztrick = 0.5f;
        IWarp3D->W3D_SetZCompareMode(WS->context, W3D_Z_GREATER);
        IWarp3D->W3D_SetDrawRegion(WS->context, &bitmap_, 0, nullptr);
        model_ = KOV_OpenWavefront((kRunDir + "/Datas/Vusk/Vusk.obj").c_str());
    }
    ~DemoFrames() { KOV_FreeObject(model_); }

    host::Image at(int32_t microseconds) {
        DrawFrame(model_, microseconds);
        IWarp3D->W3D_WaitIdle(WS->context);
        host::Image image;
        image.width = kWidth, image.height = kHeight;
        image.pixels.resize(size_t(kWidth) * kHeight);
        host::w3d::FinishWritesTo(&bitmap_);
        for (size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = pixels_[i] | 0xff000000u;
        return image;
    }

private:
    std::vector<uint32_t> pixels_ = std::vector<uint32_t>(size_t(kWidth) * kHeight);
    BitMap bitmap_{kWidth, kHeight, kWidth * 4, 32, pixels_.data()};
    OffscreenWorkspace workspace_{HostWarp3DInterface(), &bitmap_, 500000};
    Object* model_ = nullptr;
};

class RecordTest : public ToolTest {
protected:
    RecordTest() : ToolTest("quorvex-record") {}
    void SetUp() override {
        ToolTest::SetUp();
        if (!fs::exists(kRunDir + "/Datas/Vusk/Vusk.obj")) GTEST_SKIP() << "no demo data in " << kRunDir;
    }
    // Everything in the test's folder: a failed run leaves nothing, a good one its file only.
    std::vector<std::string> filesLeft() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(files_.path())) names.push_back(entry.path().filename());
        return names;
    }
};

struct Container {
    const char* extension;
    const char* video;
    const char* sound;
    const char* encoders;
};

TEST_F(RecordTest, ThreeSecondsOfTheDemoInStepWithItsMusic) {
    const Container containers[] = {
        {".mp4", "h264", "aac", "H.264 (libx264) and AAC (aac)"},
        {".webm", "vp9", "opus", "VP9 (libvpx-vp9) and Opus (libopus)"},
    };
    DemoFrames demo;
    int musicRate = 0;
    const std::vector<float> music = musicFromTheDecoder(3 * 48000, &musicRate);
    ASSERT_GT(musicRate, 0);
    for (const Container& c : containers) {
        SCOPED_TRACE(c.extension);
        const std::string out = files_.path() + "/run" + c.extension;
        const ToolRun run = runTool(out + " --size 320x180 --seconds 3");
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_THAT(run.out, StartsWith(out + ": 3.000 s, 180 frames, "));
        EXPECT_THAT(run.out, EndsWith(std::string(" bytes, ") + c.encoders + "\n"));
        for (const std::string& name : filesLeft()) EXPECT_NE(name[0], '.') << "a temporary file is left";

        const std::vector<StreamFacts> streams = probe(out);
        ASSERT_EQ(streams.size(), 2u);
        EXPECT_EQ(streams[0].codec, c.video);
        EXPECT_EQ(streams[0].packets, 180);
        EXPECT_EQ(streams[0].format, AV_PIX_FMT_YUV420P);
        EXPECT_NEAR(streams[0].seconds, 3.0, 1.0 / kFps);
        EXPECT_EQ(streams[1].codec, c.sound);
        EXPECT_NEAR(streams[1].seconds, 3.0, 1.0 / kFps);

        // Picture 90 is the demo's frame at 1.5 s: closer to it than to its neighbours' (the
        // model turns 2 degrees a frame), and within what the encoder loses.
        const host::Image picture = decodedPicture(out, 90);
        const double at = host::Psnr(picture, demo.at(1500000));
        EXPECT_GE(at, 35.0);
        EXPECT_GT(at, host::Psnr(picture, demo.at(1483333)) + 1.0);
        EXPECT_GT(at, host::Psnr(picture, demo.at(1516666)) + 1.0);

        // The sound is the music's first 3 s: its length (the encoder pads its last frame, at
        // most one 20 ms frame), and its waveform where the decoder's is, at the start and at the
        // end, not a few samples earlier or later. A lossy encoder keeps the waveform's shape, so
        // the correlation is high only at the right offset and rate; a stream at another rate
        // (Opus's 48 kHz) is brought back to the music's here, which may move it by a sample.
        const std::vector<float> sound = decodedSound(out, musicRate);
        const size_t pairs = sound.size() / 2;
        EXPECT_GE(pairs, size_t(3 * musicRate - 2));
        EXPECT_LE(pairs, size_t(3 * musicRate + musicRate / 50 + 2048));
        for (size_t from : {size_t(0), size_t(musicRate) * 5 / 2}) {
            SCOPED_TRACE(from);
            const size_t window = size_t(musicRate) / 4;
            long best = 0;
            double bestValue = -2.0;
            for (long lag = -600; lag <= 600; ++lag) {
                double value = correlation(music, sound, from, window, lag);
                if (value > bestValue) bestValue = value, best = lag;
            }
            EXPECT_LE(std::abs(best), streams[1].rate == musicRate ? 0 : 1);
            EXPECT_GT(bestValue, 0.95);
        }
    }
}

TEST_F(RecordTest, FailuresSayWhyInOneLineAndLeaveNoFile) {
    const std::string missing = files_.path() + "/no/such/folder/a.mp4";
    const struct {
        const char* name;
        std::string commandLine;
        const char* says;
    } cases[] = {
        {"bad path", missing, "cannot write in"},
        {"unknown extension", files_.path() + "/a.avi", "unknown extension"},
        {"a folder", files_.path() + "/folder.mp4", "is a folder"},
        {"quality", files_.path() + "/a.mp4 --crf 60", "quality"},
        // 64 blocks of 512 bytes: the disk is full long before 3 s at this size end.
        {"full disk", "--size 640x360 --seconds 3 " + files_.path() + "/a.webm", "File too large"},
    };
    fs::create_directory(files_.path() + "/folder.mp4");
    const std::vector<std::string> before = filesLeft();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool full = std::string(c.name) == "full disk";
        const ToolRun run = full ? RunTool("ulimit -f 64; " + tool_ + " " + c.commandLine) : runTool(c.commandLine);
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_EQ(run.out, "");
        // The host may sum up the display first; the last line says why, and only it is ours.
        EXPECT_THAT(run.err, ::testing::HasSubstr(c.says));
        const size_t last = run.err.rfind('\n', run.err.size() - 2);
        EXPECT_THAT(run.err.substr(last == std::string::npos ? 0 : last + 1), StartsWith("quorvex-record: "));
        EXPECT_EQ(run.err.find("quorvex-record: "), run.err.rfind("quorvex-record: ")) << run.err;
        EXPECT_EQ(filesLeft(), before);
    }
}

TEST_F(RecordTest, UsageMistakesExitTwo) {
    for (const char* arguments : {"", "a.mp4 b.mp4", "a.mp4 --size 321x180", "a.mp4 --fps 0", "a.mp4 --seconds 31",
                                  "a.mp4 --crf x", "a.mp4 --frames 3"})
        EXPECT_EQ(runTool(arguments).status, 2) << arguments;
}

class ViewVideoTest : public ToolTest {
protected:
    ViewVideoTest() : ToolTest("quorvex-view") {}
};

TEST_F(ViewVideoTest, OneWholeTurnOverTheLengthAsked) {
    const std::string model = kRunDir + "/Datas/Vusk/Vusk.obj";
    if (!fs::exists(model)) GTEST_SKIP() << "no demo data in " << kRunDir;
    // 188 frames: a turn of 2 pi in 3.133 s is within 0.3 % of the demo's 2 radians a second,
    // at which the viewer's PNG at an instant shows the model.
    const std::string out = files_.path() + "/turn.mp4";
    const ToolRun run = runTool(model + " --video " + out + " --size 320x180 --seconds 3.1333333");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.out, StartsWith(out + ": 3.133 s, 188 frames, "));
    const std::vector<StreamFacts> streams = probe(out);
    ASSERT_EQ(streams.size(), 1u);
    EXPECT_EQ(streams[0].codec, "h264");
    EXPECT_EQ(streams[0].packets, 188);
    // Frame 30 is the model turned by 1 radian, lit as at 0.5 s; 3 degrees on, it looks otherwise.
    auto still = [&](const char* seconds) {
        const std::string png = files_.path() + "/still.png";
        EXPECT_EQ(runTool(model + " --png " + png + " --size 320x180 --time " + seconds).status, 0);
        host::Image image;
        std::string reason;
        EXPECT_TRUE(host::ReadPng(png, image, &reason)) << reason;
        return image;
    };
    const host::Image picture = decodedPicture(out, 30);
    const double at = host::Psnr(picture, still("0.5"));
    EXPECT_GE(at, 35.0);
    EXPECT_GT(at, host::Psnr(picture, still("0.525")) + 1.0);
}

TEST_F(ViewVideoTest, RefusesWhatItCannotWrite) {
    const std::string model = kRunDir + "/Datas/Vusk/Vusk.obj";
    if (!fs::exists(model)) GTEST_SKIP() << "no demo data in " << kRunDir;
    for (const char* arguments : {" --video a.mp4 --time 1", " --seconds 3", " --png a.png --video b.mp4"})
        EXPECT_EQ(runTool(model + arguments).status, 2) << arguments;
    const ToolRun run = runTool(model + " --video " + files_.path() + "/turn.mov --size 320x180");
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(run.err, EndsWith("turn.mov: unknown extension; .mp4 (H.264 and AAC) or .webm (VP9 and Opus)\n"));
    EXPECT_TRUE(fs::is_empty(files_.path()));
}

}  // namespace
