/*
 * Reads a model in a forked process and brings the result back over a pipe, so that a crash or
 * runaway in the parsing ends that process and not the importer. ReadWalledOff() makes the scratch
 * folder and the pipe and forks; the child goes through runReader(), which raises the walls, reads
 * the scene, decodes its pictures and writes the encoded results. The parent meanwhile sits in
 * watch(), draining the pipe and enforcing limits, and verdict() turns what came of it into a
 * model or one line of error.
 */
#include "tools/import/walled_reader.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <thread>

#include "tools/import/assimp_scene.h"
#include "tools/import/model_wire.h"
#include "tools/import/picture_decode.h"
#include "tools/import/reader_walls.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWatchMs = 10;  // between looks at the reader's size and time
// Both the pipe capacity asked for and the most taken in one read.
constexpr int kPipeBytes = 1 << 20;
constexpr int kResultsFd = 3;  // the reader's end of the pipe, in the reader

// A test hook only: makes the reader fail as hostile files make it, on purpose, so that the
// tests need not depend on a particular bug of a particular assimp.
constexpr const char* kTestFault = "QUORVEX_TEST_READER_FAULT";

// A write to a pipe may take only part of the bytes, so it goes on from where the last one
// stopped; an interrupted call is simply repeated.
bool writeAll(int fd, const std::string& bytes) {
    for (std::size_t at = 0; at < bytes.size();) {
        const ssize_t n = write(fd, bytes.data() + at, bytes.size() - at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        at += std::size_t(n);
    }
    return true;
}

// Called after RaiseWalls(), so the faults meet the same limits as a real file. Without the
// variable, or with a value not listed, the reading goes on as usual, as it also does after
// "escape".
void testFault(const fs::path& file, int out) {
    const char* fault = std::getenv(kTestFault);
    if (!fault) return;
    const std::string what = fault;
    if (what == "segv") std::raise(SIGSEGV);
    if (what == "abort") std::abort();
    if (what == "spin")
        for (volatile unsigned n = 0;;) n = unsigned(n) + 1u;
    if (what == "sleep")
        for (;;) pause();
    if (what == "grow")
        for (std::vector<std::string> blocks;;) blocks.emplace_back(std::size_t(32) << 20, 'x');
    if (what == "fill") {
        std::ofstream filled("filled", std::ios::binary);
        const std::string chunk(1 << 16, 'x');
        for (;;) filled.write(chunk.data(), std::streamsize(chunk.size()));
    }
    if (what == "escape") std::ofstream(file.parent_path() / "escaped") << "written by the reader\n";
    if (what == "garbage") {
        // Well begun, then not what the importer wants.
        const char bytes[] = "QVXREAD1\1not what the importer wants";
        _exit(writeAll(out, std::string(bytes, sizeof bytes)) ? 0 : 3);
    }
}

ReaderResults readScene(const fs::path& file, const ImportOptions& options, ImportReport& report) {
    ReaderResults results;
    std::optional<Model> model = ReadScene(file, options.allowOutside, options.up, report, results.reason);
    if (!model) return results;
    int decoded = 0;
    // Pictures are decoded in this process too, behind the walls. One that fails does not fail the
    // model: it goes back with no pixels and a reason in unreadable, for which TextureWriter puts
    // in a plain texture. The encoded bytes are emptied after use so that they do not travel back
    // with the texels.
    for (PictureSource& picture : model->pictures) {
        report.progress("picture " + std::to_string(++decoded) + ": " + picture.label);
        std::string why;
        std::optional<Image> image = DecodePicture(picture, why);
        picture.pixels = image ? std::move(*image) : Image();
        if (!image) picture.unreadable = why.empty() ? "unreadable picture" : why;
        picture.encoded = {};
    }
    results.verdict = ReaderVerdict::Read;
    results.model = std::move(*model);
    results.report = report.lines();
    return results;
}

// The reader's process from its start to its end: its exit status.
int runReader(int out, const fs::path& scratch, const fs::path& file, const ImportOptions& options,
              ImportReport& report) {
    // Status 3 reaches the user through verdict() as a reader that ended without its results.
    if (!RaiseWalls(scratch, options.limits)) return 3;
    // Of the importer's files it keeps only the pipe and standard error, which takes its
    // standard output too: that carries the importer's own lines.
    if (dup2(out, kResultsFd) < 0 || dup2(STDERR_FILENO, STDOUT_FILENO) < 0) return 3;
    out = kResultsFd;
    // Closes every descriptor from 4 upwards, the pipe's first number among them if it was one of
    // these. It has to follow the dup2 calls, or the pipe would be lost.
    close_range(kResultsFd + 1, ~0U, 0);
    testFault(file, out);
    std::string bytes;
    // Failures by exception become ordinary results with a verdict, so the importer can tell them
    // from a crash. bad_alloc must be caught first, being a std::exception itself. The clear()
    // drops whatever a half-finished encoding left in bytes.
    try {
        EncodeResults(readScene(file, options, report), bytes);
    } catch (const std::bad_alloc&) {
        bytes.clear();
        EncodeResults({ReaderVerdict::OutOfMemory, "out of memory", {}, {}}, bytes);
    } catch (const std::exception& e) {
        bytes.clear();
        EncodeResults({ReaderVerdict::Refused, e.what(), {}, {}}, bytes);
    }
    return writeAll(out, bytes) ? 0 : 3;
}

// The second number in statm is the resident size in pages: 25,600 pages of 4,096 bytes are 100
// MB. When the process is gone the reads fail and the result is 0, which trips no limit.
long residentMb(pid_t pid) {
    std::ifstream statm("/proc/" + std::to_string(pid) + "/statm");
    unsigned long long size = 0, resident = 0;
    statm >> size >> resident;
    return long(resident * std::uint64_t(sysconf(_SC_PAGE_SIZE)) >> 20);
}

// sigabbrev_np gives the name without its prefix, "SEGV" for instance, and null for a number it
// has no name for.
std::string signalName(int signal) {
    const char* name = sigabbrev_np(signal);
    return name ? std::string("SIG") + name : "signal " + std::to_string(signal);
}

// The pipe read to its end and the reader to its exit, unless a limit stops it first.
struct Watch {
    std::string bytes;
    // As waitpid() fills it. After a stop it shows only the kill sent by watch(), which is why
    // verdict() looks at stop first.
    int status = 0;
    enum { Ended, TooLarge, TooLong } stop = Ended;
};

Watch watch(pid_t reader, int in, const ReaderLimits& limits) {
    Watch w;
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(limits.seconds);
    const std::size_t mostBytes = std::size_t(limits.memoryMb) << 20;
    bool open = true, reaped = false;
    std::vector<char> buffer(kPipeBytes);
    // Both conditions are needed: results can still lie in the pipe after the reader has exited,
    // and a reader that has closed the pipe still has to be reaped. The pipe is drained all along
    // because a reader facing a full one would block and never exit.
    while (open || !reaped) {
        if (open) {
            pollfd ready{in, POLLIN, 0};
            // The timeout brings the loop round to the limits even when the reader sends nothing.
            if (poll(&ready, 1, kWatchMs) > 0) {
                const ssize_t n = read(in, buffer.data(), buffer.size());
                if (n > 0) w.bytes.append(buffer.data(), std::size_t(n));
                // A read of 0 means that the last writing end is closed; an interrupted read only
                // means trying again.
                open = n > 0 || (n < 0 && (errno == EINTR || errno == EAGAIN));
            }
        } else {
            // With the pipe closed there is nothing for poll() to wait on, and without a pause the
            // loop would spin until the exit.
            std::this_thread::sleep_for(std::chrono::milliseconds(kWatchMs));
        }
        if (!reaped && waitpid(reader, &w.status, WNOHANG) == reader) reaped = true;
        // Once a limit has struck, the remaining passes only wait to reap the reader; the first
        // cause stands.
        if (w.stop != Watch::Ended) continue;
        // Its results count against its memory: the importer holds them as well.
        if ((!reaped && residentMb(reader) > limits.memoryMb) || w.bytes.size() > mostBytes)
            w.stop = Watch::TooLarge;
        else if (Clock::now() > deadline)
            w.stop = Watch::TooLong;
        if (w.stop != Watch::Ended) {
            kill(-reader, SIGKILL);  // its whole group, should it have started others
            kill(reader, SIGKILL);
            // What is still in the pipe is of no use now, so only the reaping is left to wait for.
            open = false;
        }
    }
    return w;
}

// Returns the error text, or an empty string on success, the only case in which model is set and
// the reader's report added.
std::string verdict(const Watch& w, const ReaderLimits& limits, ImportReport& report, std::optional<Model>& model) {
    const std::string memory = "the reader needed more than " + std::to_string(limits.memoryMb) + " MB";
    const std::string time = "gave up on the reader after " + std::to_string(limits.seconds) + " s";
    if (w.stop == Watch::TooLarge) return memory;
    if (w.stop == Watch::TooLong) return time;
    if (WIFSIGNALED(w.status)) {
        const int signal = WTERMSIG(w.status);
        // SIGXCPU comes from the limit on processor time and gets the same words as the deadline
        // on the clock.
        if (signal == SIGXCPU) return time;
        if (signal == SIGXFSZ) return "the reader wrote a file of more than " + std::to_string(limits.fileMb) + " MB";
        if (signal == SIGKILL) return "the reader was killed (SIGKILL)";
        return "the reader crashed (" + signalName(signal) + ")";
    }
    if (!WIFEXITED(w.status) || WEXITSTATUS(w.status) != 0)
        return "the reader ended without its results (exit status " + std::to_string(WEXITSTATUS(w.status)) + ")";
    // Exit status 0 does not prove the bytes good: the "garbage" fault leaves with 0 and is caught
    // here.
    std::optional<ReaderResults> results = DecodeResults(w.bytes);
    if (!results) return "the reader handed back damaged results";
    // An allocation that failed inside the reader reads the same to the user as a reader stopped
    // for its size.
    if (results->verdict == ReaderVerdict::OutOfMemory) return memory;
    if (results->verdict == ReaderVerdict::Refused) return results->reason;
    report.add(results->report);
    model = std::move(results->model);
    return "";
}

}  // namespace

std::optional<Model> ReadWalledOff(const fs::path& file, const ImportOptions& options, ImportReport& report,
                                   std::string& error) {
    std::error_code failed;
    const fs::path model = fs::absolute(file, failed);  // the reader works in its scratch folder
    const fs::path temporary = fs::temp_directory_path(failed);
    std::string scratch = ((failed ? fs::path("/tmp") : temporary) / "quorvex-reader-XXXXXX").string();
    int pipe[2];
    if (!mkdtemp(scratch.data())) {
        error =
            "cannot make a scratch folder in " + fs::path(scratch).parent_path().string() + ": " + std::strerror(errno);
        return std::nullopt;
    }
    if (pipe2(pipe, O_CLOEXEC) != 0) {
        error = std::string("cannot start the reader: ") + std::strerror(errno);
        fs::remove_all(scratch, failed);
        return std::nullopt;
    }
    // The result is not looked at: with a smaller pipe the reading still works, in more and
    // smaller pieces.
    fcntl(pipe[0], F_SETPIPE_SZ, kPipeBytes);
    std::fflush(nullptr);  // nothing buffered is written twice
    const pid_t reader = fork();
    if (reader == 0) {
        // With no reading end left in the child, its writes fail instead of blocking should the
        // importer go away.
        close(pipe[0]);
        // Parent and child both set the group, so it exists whichever runs first; the kill of the
        // whole group in watch() depends on it.
        setpgid(0, 0);
        // _exit skips the exit handlers and static destructors copied from the importer, which are
        // the parent's to run.
        _exit(runReader(pipe[1], scratch, model, options, report));
    }
    // While the parent held this end open, its own read would never see the end of the pipe, and
    // watch() would run on to the deadline.
    close(pipe[1]);
    std::optional<Model> read;
    if (reader < 0) {
        error = std::string("cannot start the reader: ") + std::strerror(errno);
    } else {
        setpgid(reader, reader);
        error = verdict(watch(reader, pipe[0], options.limits), options.limits, report, read);
    }
    close(pipe[0]);
    // By now watch() has reaped the reader, so the reader itself can add nothing more to the
    // folder.
    fs::remove_all(scratch, failed);
    return read;
}
