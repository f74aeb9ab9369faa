// One of our command-line tools run as a user runs it, through the shell: its exit status and
// what it wrote to each stream.
#pragma once
#include <string>

struct ToolRun {
    int status = -1;  // the exit status; -1 when it did not exit (a signal) or did not start
    std::string out, err;
};

ToolRun RunTool(const std::string& commandLine);
