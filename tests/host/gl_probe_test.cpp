// OpenGL tried in a child: its answer comes back whole, and whatever else becomes of the child
// (a crash, an exit without a word, a hang, no program at all) is one line of reason, with
// nothing of it left behind in this process.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>

#include "host/gl/gl_probe.h"
#include "tests/support/temp_dir.h"

namespace {

using testing::HasSubstr;

TEST(GlDriverProbe, TheChildSaysWhatOpenGlItGotOrWhyNot) {
    const host::gl::GlProbe probe = host::gl::ProbeGl(false, "");
    if (!probe.works) GTEST_SKIP() << "no OpenGL here: " << probe.reason;
    EXPECT_FALSE(probe.renderer.empty());
    EXPECT_EQ(probe.software, probe.renderer.find("llvmpipe") != std::string::npos);

    // EGL without a vendor: the child's own reason.
    setenv("__EGL_VENDOR_LIBRARY_FILENAMES", "/nonexistent/egl_vendor.json", 1);
    const host::gl::GlProbe none = host::gl::ProbeGl(false, "");
    unsetenv("__EGL_VENDOR_LIBRARY_FILENAMES");
    EXPECT_FALSE(none.works);
    EXPECT_EQ(none.reason, "the EGL surfaceless display cannot be opened");
}

TEST(GlDriverProbe, AChildThatEndsWithoutAnAnswerIsOneLineOfReason) {
    TempDir folder;
    const struct {
        const char* name;
        const char* script;  // null: no program there
        const char* reason;
        int bound = 600;  // seconds: only the hang meets it
    } cases[] = {
        {"crash", "kill -SEGV $$", "the OpenGL probe crashed (SIGSEGV)"},
        {"silent exit", "exit 3", "the OpenGL probe ended with exit status 3 and no answer"},
        {"half an answer", "echo software 1", "the OpenGL probe ended with exit status 0 and no answer"},
        {"hang", "exec sleep 6000", "the OpenGL probe gave no answer within 1 s", 1},
        {"missing", nullptr, "does not start: No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string program = folder.path() + "/" + c.name;
        if (c.script != nullptr) {
            folder.write(c.name, std::string("#!/bin/sh\n") + c.script + "\n");
            chmod(program.c_str(), 0755);
        }
        const host::gl::GlProbe probe = host::gl::ProbeGl(false, "", program, c.bound);
        EXPECT_FALSE(probe.works);
        EXPECT_THAT(probe.reason, HasSubstr(c.reason));
        EXPECT_EQ(probe.reason.find('\n'), std::string::npos);
        EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1) << "a child left behind";
    }
}

}  // namespace
