/*
 * Runs a command through the shell, with stdout read from a pipe and stderr sent to a scratch
 * file, because popen reads only one stream.
 */
#include "tests/support/tool_run.h"

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

ToolRun RunTool(const std::string& commandLine) {
    ToolRun run;
    const TempDir scratch;
    const std::string err = scratch.path() + "/stderr";
    FILE* pipe = popen((commandLine + " 2>" + err).c_str(), "r");
    if (!pipe) return run;
    char buffer[512];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) run.out.append(buffer, n);
    // pclose waits for the command to end, so the stderr file is complete before it is read.
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream file(err, std::ios::binary);
    run.err.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return run;
}

void ToolTest::SetUp() {
    if (!std::filesystem::exists(tool_)) GTEST_SKIP() << tool_ << " is not built";
}
