// The music soak: the demo's music (or a copy of it re-encoded at another rate) played in
// real time through the whole chain (audio process, mpega.library, ahi.device, and a sink) while
// busy processes overload every core, several times over. Each run is compared with the same
// music taken from the device as fast as it comes; silence the run has and that reference has
// not is a gap. The clocked sink (the default) takes the sound at the wall clock's pace, as a
// sound card does, so that each gap is an underrun; SDL's disk driver waits for a late writer
// and so hides them. Also the processor time of the audio threads against a plain
// libmpg123 decode of the same file, and the level of the images and aliases the device's
// resampler leaves at each MPEG rate.
//
//   quorvex-audio-soak [--runs 5] [--load 3] [--rate 22050] [--music FILE] [--sink clocked|disk]
//
// --load is busy processes per core; --rate re-encodes the music at that rate first (with
// libmp3lame), so that the device resamples it.
#include <lame/lame.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "audio/audio.h"
#include "host/exec/paths.h"
#include "tests/host/ahi_spectrum.h"
#include "tests/support/music_samples.h"

namespace {

namespace fs = std::filesystem;

struct Options {
    int runs = 5;
    int load = 3;
    long rate = 0;
    std::string music = QUORVEX_RUN_DIR "/datas/audio/Vusk.mp3";
    bool clocked = true;
};

double cpuSeconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

std::string loadAverage() {
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    file >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

// Interleaved stereo as libmpg123 decodes the file at its own rate, and the processor time it took.
std::vector<float> decode(const std::string& path, long& rate, double& seconds) {
    const double before = cpuSeconds(RUSAGE_THREAD);
    std::vector<float> samples = DecodeWithLibmpg123<float>(
        path, {8000L, 11025L, 12000L, 16000L, 22050L, 24000L, 32000L, 44100L, 48000L}, &rate);
    seconds = cpuSeconds(RUSAGE_THREAD) - before;
    return samples;
}

bool encode(const std::vector<float>& stereo, long from, long to, const std::string& path) {
    lame_global_flags* lame = lame_init();
    lame_set_num_channels(lame, 2);
    lame_set_in_samplerate(lame, static_cast<int>(from));
    lame_set_out_samplerate(lame, static_cast<int>(to));
    lame_set_brate(lame, to < 32000 ? 64 : 128);
    lame_set_quality(lame, 2);
    bool ok = lame_init_params(lame) >= 0;
    std::string out;
    std::vector<unsigned char> buffer(1 << 20);
    const size_t frames = stereo.size() / 2;
    for (size_t first = 0; ok && first < frames; first += 65536) {
        std::vector<float> left, right;
        for (size_t i = first; i < std::min(frames, first + 65536); ++i) {
            left.push_back(stereo[2 * i] * 32767);
            right.push_back(stereo[2 * i + 1] * 32767);
        }
        int n = lame_encode_buffer_float(lame, left.data(), right.data(), static_cast<int>(left.size()), buffer.data(),
                                         static_cast<int>(buffer.size()));
        ok = n >= 0;
        if (ok) out.append(reinterpret_cast<char*>(buffer.data()), n);
    }
    int n = ok ? lame_encode_flush(lame, buffer.data(), static_cast<int>(buffer.size())) : -1;
    if (n >= 0) out.append(reinterpret_cast<char*>(buffer.data()), n);
    lame_close(lame);
    std::ofstream(path, std::ios::binary) << out;
    return ok && n >= 0;
}

// The audio process's own processor time, read on its thread as it sends its final message.
std::atomic<double> processSeconds{0};
ExecIFace* hostExec = nullptr;
void putMsgAndMeasure(MsgPort* port, Message* message) {
    if (port == AudioMsgPort && reinterpret_cast<AudioMessage*>(message)->status == AUDIO_ENDED) {
        processSeconds = cpuSeconds(RUSAGE_THREAD);
    }
    hostExec->PutMsg(port, message);
}

struct Play {
    bool ok = false;
    double wall = 0, cpu = 0, process = 0;  // seconds
};

enum class Sink { AsItComes, Clocked, Disk };

// Plays the music of the run folder to its end into output: as fast as it comes, or in real time.
Play play(Sink sink, const std::string& output) {
    unsetenv("QUORVEX_AUDIO_FILE");
    unsetenv("QUORVEX_AUDIO_CLOCKED_FILE");
    if (sink == Sink::Disk) {
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", output.c_str(), 1);
    } else {
        setenv(sink == Sink::Clocked ? "QUORVEX_AUDIO_CLOCKED_FILE" : "QUORVEX_AUDIO_FILE", output.c_str(), 1);
    }
    Play result;
    double cpuBefore = cpuSeconds(RUSAGE_SELF);
    auto start = std::chrono::steady_clock::now();
    result.ok = KOV_AudioOpen() == 1;
    while (result.ok && AUDIORUN != 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    KOV_AudioClose();
    result.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.cpu = cpuSeconds(RUSAGE_SELF) - cpuBefore;
    result.process = processSeconds;
    return result;
}

struct Gaps {
    int count = 0;
    size_t frames = 0;      // of silence inserted
    size_t different = 0;   // frames that differ otherwise (beyond rounding)
    long missing = 0;       // frames of the reference never played
};

constexpr long kShortestGap = 8;  // frames: shorter runs of silence are rounding, not dropouts

bool silent(const int16_t* frame) { return frame[0] == 0 && frame[1] == 0; }
bool close(const int16_t* a, const int16_t* b) { return std::abs(a[0] - b[0]) <= 2 && std::abs(a[1] - b[1]) <= 2; }

// Walks the run against the reference, both from their first sound. Where they part on
// silence in the run, both skip their silence; what the run has more of is a gap.
Gaps compare(const std::vector<int16_t>& reference, const std::vector<int16_t>& played) {
    const size_t referenceFrames = reference.size() / 2, playedFrames = played.size() / 2;
    auto skipSilence = [](const std::vector<int16_t>& s, size_t frame) {
        while (frame < s.size() / 2 && silent(&s[2 * frame])) ++frame;
        return frame;
    };
    size_t i = skipSilence(reference, 0), j = skipSilence(played, 0);
    Gaps gaps;
    while (i < referenceFrames && j < playedFrames) {
        if (close(&reference[2 * i], &played[2 * j])) {
            ++i, ++j;
        } else if (silent(&played[2 * j])) {
            const size_t i0 = skipSilence(reference, i), j0 = skipSilence(played, j);
            const long extra = static_cast<long>(j0 - j) - static_cast<long>(i0 - i);
            if (extra >= kShortestGap) {
                ++gaps.count;
                gaps.frames += extra;
            } else {
                gaps.different += j0 - j;
            }
            i = i0, j = j0;
        } else {
            ++gaps.different;
            ++i, ++j;
        }
    }
    gaps.missing = static_cast<long>(referenceFrames - i);
    return gaps;
}

std::vector<pid_t> overload(int perCore) {
    std::vector<pid_t> children;
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < cores * perCore; ++i) {
        pid_t child = fork();
        if (child == 0) {
            std::atomic<unsigned long> spin{0};
            for (;;) spin.fetch_add(1, std::memory_order_relaxed);
        }
        if (child > 0) children.push_back(child);
    }
    return children;
}

void release(const std::vector<pid_t>& children) {
    for (pid_t child : children) kill(child, SIGKILL);
    for (pid_t child : children) waitpid(child, nullptr, 0);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

bool parse(int argc, char** argv, Options& options) {
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string name = argv[i], value = argv[i + 1];
        if (name == "--runs") options.runs = std::max(1, std::atoi(value.c_str()));
        else if (name == "--load") options.load = std::max(0, std::atoi(value.c_str()));
        else if (name == "--rate") options.rate = std::atol(value.c_str());
        else if (name == "--music") options.music = value;
        else if (name == "--sink" && (value == "clocked" || value == "disk"))
            options.clocked = value == "clocked";
        else return false;
    }
    return argc % 2 == 1;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: %s [--runs N] [--load PER_CORE] [--rate HZ] [--music FILE] [--sink clocked|disk]\n",
                     argv[0]);
        return 2;
    }
    const std::string source = host::ResolveCaseless(options.music);
    if (!fs::exists(source)) {
        std::fprintf(stderr, "no music at %s: build the demo-data target\n", options.music.c_str());
        return 1;
    }
    char folderName[] = "/tmp/quorvex-soak-XXXXXX";
    if (!mkdtemp(folderName)) return 1;
    const fs::path folder = folderName;
    fs::create_directories(folder / "datas/audio");
    const std::string music = (folder / "datas/audio/Vusk.mp3").string();
    long rate = 0;
    double decodeSeconds = 0;
    std::vector<float> decoded = decode(source, rate, decodeSeconds);
    if (options.rate > 0 && options.rate != rate) {
        if (!encode(decoded, rate, options.rate, music)) {
            std::fprintf(stderr, "cannot re-encode the music at %ld Hz\n", options.rate);
            return 1;
        }
    } else {
        fs::copy_file(source, music);
    }
    decoded = decode(music, rate, decodeSeconds);
    const double musicSeconds = decoded.size() / 2.0 / rate;
    if (chdir(folder.c_str()) != 0) return 1;
    hostExec = IExec;
    ExecIFace measuring = *IExec;
    measuring.PutMsg = putMsgAndMeasure;
    IExec = &measuring;

    std::printf("music: %.1f s at %ld Hz; %d runs with %d busy processes per core (%u cores) into %s; load %s\n",
                musicSeconds, rate, options.runs, options.load, std::thread::hardware_concurrency(),
                options.clocked ? "the clocked sink (a gap is an underrun)" : "SDL's disk driver",
                loadAverage().c_str());
    std::printf("resampler: images above the stream's Nyquist frequency against the music, in dB:");
    for (uint32_t r : {8000u, 11025u, 12000u, 16000u, 22050u, 24000u, 32000u}) {
        std::printf(" %.1f at %u Hz,", ahispectrum::ImageLevel(r), r);
    }
    std::printf(" the alias of a 23 kHz tone at 48000 Hz %.1f\n", ahispectrum::AliasLevel(48000));
    std::printf("baseline: libmpg123 decodes it in %.3f s of processor time (%.3f %% of a core in real time)\n",
                decodeSeconds, 100 * decodeSeconds / musicSeconds);
    Play fast = play(Sink::AsItComes, (folder / "reference.raw").string());
    const std::vector<int16_t> reference = ReadRawSamples((folder / "reference.raw").string());
    std::printf("reference: taken from the device as fast as it comes in %.2f s; all the audio work (decoding, "
                "mixing%s, writing) %.3f s of processor time, %.3f %% of a core in real time, %.2f x the plain decode\n",
                fast.wall, rate == 44100 ? "" : ", resampling", fast.cpu, 100 * fast.cpu / musicSeconds,
                fast.cpu / decodeSeconds);

    int totalGaps = 0;
    std::vector<double> audioShare, processShare, ratios;
    for (int run = 1; run <= options.runs; ++run) {
        const std::string output = (folder / "run.raw").string();
        std::vector<pid_t> load = overload(options.load);
        Play played = play(options.clocked ? Sink::Clocked : Sink::Disk, output);
        release(load);
        Gaps gaps = compare(reference, ReadRawSamples(output));
        totalGaps += gaps.count;
        const double audio = 100 * played.cpu / played.wall, process = 100 * played.process / played.wall;
        audioShare.push_back(audio);
        processShare.push_back(process);
        ratios.push_back(played.cpu / decodeSeconds);
        std::printf("run %d: %s, %d gaps (%.1f ms of silence), %zu frames otherwise different, %ld frames missing; "
                    "%.1f s; audio threads %.3f %% of a core (process %.3f %%), %.2f x the plain decode\n",
                    run, played.ok ? "played" : "did not start", gaps.count, gaps.frames * 1000.0 / 44100,
                    gaps.different, gaps.missing, played.wall, audio, process, played.cpu / decodeSeconds);
        std::fflush(stdout);
        fs::remove(output);
    }
    std::printf("total: %d gaps in %d runs; median audio threads %.3f %% of a core (process %.3f %%), %.2f x the "
                "plain decode; load %s\n",
                totalGaps, options.runs, median(audioShare), median(processShare), median(ratios),
                loadAverage().c_str());
    IExec = hostExec;
    fs::remove_all(folder);
    return totalGaps == 0 ? 0 : 1;
}
