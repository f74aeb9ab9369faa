// One of our command-line tools run as a user runs it, through the shell: its exit status and
// what it wrote to each stream.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "tests/support/temp_dir.h"

struct ToolRun {
    int status = -1;  // the exit status; -1 when it did not exit (a signal) or did not start
    std::string out, err;
};

ToolRun RunTool(const std::string& commandLine);

// The tests of one tool of the build's bin/ folder, skipped where it is not built; files_ is
// a folder for what they give it and what it writes.
class ToolTest : public ::testing::Test {
protected:
    explicit ToolTest(const std::string& name) : tool_(std::string(QUORVEX_BINARY_DIR) + "/bin/" + name) {}
    void SetUp() override;
    ToolRun runTool(const std::string& arguments) const { return RunTool(tool_ + " " + arguments); }

    const std::string tool_;
    TempDir files_;
};
