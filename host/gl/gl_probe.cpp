/*
 * Runs a helper program that tries to open OpenGL and reports back over a pipe in lines of a key
 * and a value. ProbeGl spawns it, ReadAll gathers its output up to a deadline, Parse turns the
 * text into a GlProbe, and EndOf words the reason from the exit status when the text holds no
 * answer. GlProbeMain is the other end: it opens the device, prints either the renderer or a
 * reason, and exits with status 0 in both cases.
 */
#include "host/gl/gl_probe.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <SDL.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "host/gl/gl_device.h"

extern char** environ;

namespace host::gl {

namespace {

std::string BesideThisProgram() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return (error ? std::filesystem::path("quorvex-gl-probe") : self.parent_path() / "quorvex-gl-probe").string();
}

// Everything the child writes to the pipe, until it closes it or the bound passes.
bool ReadAll(int fd, int boundSeconds, std::string& text) {
    // One deadline for the whole answer, so interrupted calls and output arriving in pieces do not
    // extend it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(boundSeconds);
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd ready{fd, POLLIN, 0};
        const int polled = poll(&ready, 1, int(left.count()));
        if (polled < 0 && errno == EINTR) continue;
        if (polled <= 0) return false;
        char buffer[512];
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        // Zero bytes means that the last write end is closed. A read error also ends here, with
        // the text so far.
        if (got <= 0) return true;
        text.append(buffer, size_t(got));
    }
}

std::string EndOf(int status) {
    if (WIFSIGNALED(status)) {
        // Gives the name without its prefix, SEGV for SIGSEGV, or null for a signal it does not
        // know, which is then given by number.
        const char* name = sigabbrev_np(WTERMSIG(status));
        return std::string("the OpenGL probe crashed (") +
               (name ? "SIG" + std::string(name) : std::to_string(WTERMSIG(status))) + ")";
    }
    return "the OpenGL probe ended with exit status " + std::to_string(WEXITSTATUS(status)) + " and no answer";
}

void Parse(const std::string& text, GlProbe& probe) {
    std::istringstream lines(text);
    std::string line;
    bool said = false;
    while (std::getline(lines, line)) {
        // Cut at the first space only, so a value may hold spaces: "renderer Mesa llvmpipe" yields
        // renderer and "Mesa llvmpipe".
        const size_t space = line.find(' ');
        const std::string key = line.substr(0, space), value = space == std::string::npos ? "" : line.substr(space + 1);
        if (key == "renderer") probe.renderer = value;
        if (key == "software") probe.software = value == "1";
        if (key == "reason") probe.reason = value;
        said = said || key == "renderer" || key == "reason";
    }
    probe.works = said && probe.reason.empty();
}

}  // namespace

GlProbe ProbeGl(bool onDisplay, const std::string& videoDriver, const std::string& program, int boundSeconds) {
    GlProbe probe;
    const std::string path = program.empty() ? BesideThisProgram() : program;
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
        probe.reason = std::string("no pipe to the OpenGL probe: ") + std::strerror(errno);
        return probe;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // The copy on descriptor 1 stays open across exec, while both pipe ends close through
    // O_CLOEXEC, leaving the child one write end.
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    // The driver's own complaints are the child's: its answer says what matters in one line.
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::string where = onDisplay ? "display" : "headless";
    char* argv[] = {const_cast<char*>(path.c_str()), where.data(), const_cast<char*>(videoDriver.c_str()), nullptr};
    pid_t child = 0;
    const int spawned = posix_spawn(&child, path.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // Held open here, this end would keep the read from ever reaching end of file.
    close(pipeEnds[1]);
    if (spawned != 0) {
        close(pipeEnds[0]);
        probe.reason = path + " does not start: " + std::strerror(spawned);
        return probe;
    }
    std::string text;
    const bool ended = ReadAll(pipeEnds[0], boundSeconds, text);
    close(pipeEnds[0]);
    // Without this the wait below could block on a child that hangs; the wait also reaps the
    // killed child.
    if (!ended) kill(child, SIGKILL);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!ended) {
        probe.reason = "the OpenGL probe gave no answer within " + std::to_string(boundSeconds) + " s";
        return probe;
    }
    Parse(text, probe);
    if (!probe.works && probe.reason.empty()) probe.reason = EndOf(status);
    return probe;
}

int GlProbeMain(int argc, char** argv) {
    const bool onDisplay = argc > 1 && std::strcmp(argv[1], "display") == 0;
    std::string reason;
    if (onDisplay) {
        // The hint has to be set before SDL's video starts; an empty name leaves the choice to
        // SDL.
        if (argc > 2 && argv[2][0] != '\0') SDL_SetHint(SDL_HINT_VIDEODRIVER, argv[2]);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            reason = std::string("SDL's video does not start: ") + SDL_GetError();
    }
    const GlDevice* device = reason.empty() ? OpenGlDevice(onDisplay, &reason) : nullptr;
    if (device != nullptr)
        std::printf("renderer %s\nsoftware %d\n", device->renderer.c_str(), device->software ? 1 : 0);
    else
        std::printf("reason %s\n", reason.c_str());
    // _exit does not flush stdio, and output to a pipe is buffered, so the answer would be lost.
    std::fflush(stdout);
    // What the driver holds goes with the process, without its exit handlers (nor leak checks).
    _exit(0);
}

}  // namespace host::gl
