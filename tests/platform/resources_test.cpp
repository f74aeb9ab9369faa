// The platform resources open in order, stop at the first failure with its line, and are
// released once each in reverse order.
#include <gtest/gtest.h>

#include "host/exec/faults.h"
#include "platform/resources.h"

using host::faults::Kind;

namespace {

void expectAllClosed() {
    EXPECT_EQ(TimerP, nullptr);
    EXPECT_EQ(TimerIO, nullptr);
    EXPECT_EQ(TimerDevice, -1);
    EXPECT_EQ(TimerBase, nullptr);
    EXPECT_EQ(ITimer, nullptr);
    EXPECT_EQ(IntuitionBase, nullptr);
    EXPECT_EQ(IIntuition, nullptr);
    EXPECT_EQ(GfxBase, nullptr);
    EXPECT_EQ(IGraphics, nullptr);
    EXPECT_EQ(P96Base, nullptr);
    EXPECT_EQ(IP96, nullptr);
    EXPECT_EQ(Warp3DBase, nullptr);
    EXPECT_EQ(IWarp3D, nullptr);
}

struct FailureCase {
    Kind kind;
    const char* name;  // null: the first call of that kind fails
    const char* line;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << '"' << c.line << '"'; }

class ResourceFailure : public ::testing::TestWithParam<FailureCase> {
protected:
    void TearDown() override { host::faults::Reset(); }
};

TEST_P(ResourceFailure, PrintsItsLineAndReleasesEverythingOpenedBefore) {
    const FailureCase& c = GetParam();
    auto before = host::faults::Live();
    if (c.name) {
        host::faults::FailNamed(c.kind, c.name);
    } else {
        host::faults::FailNth(c.kind, 0);
    }
    testing::internal::CaptureStdout();
    EXPECT_FALSE(KOV_OpenRessources());
    KOV_CloseRessources(nullptr);  // as panic does: finds nothing left, prints nothing
    EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string(c.line) + "\n");
    expectAllClosed();
    EXPECT_EQ(host::faults::Live(), before);
}

INSTANTIATE_TEST_SUITE_P(
    EachStep, ResourceFailure,
    ::testing::Values(FailureCase{Kind::Port, nullptr, "Can't alloc timer"},
                      FailureCase{Kind::IORequest, nullptr, "Can't alloc timer"},
                      FailureCase{Kind::Device, "timer.device", "Can't alloc timer device"},
                      FailureCase{Kind::Interface, "timer.device", "Can't get timer interface"},
                      FailureCase{Kind::Library, "intuition.library", "Can't open intuition.library"},
                      FailureCase{Kind::Interface, "intuition.library", "Can't get intuition interface"},
                      FailureCase{Kind::Library, "graphics.library", "Can't open graphics.library"},
                      FailureCase{Kind::Interface, "graphics.library", "Can't get graphics interface"},
                      FailureCase{Kind::Library, "Picasso96API.library", "Can't open picasso96api.library"},
                      FailureCase{Kind::Interface, "Picasso96API.library", "Can't get picasso96api interface"},
                      FailureCase{Kind::Library, "Warp3D.library", "Can't open warp3d.library"},
                      FailureCase{Kind::Interface, "Warp3D.library", "Can't get warp3d interface"}));

TEST(Resources, OpenThenCloseTwiceReleasesEverythingOnce) {
    auto before = host::faults::Live();
    testing::internal::CaptureStdout();
    bool opened = KOV_OpenRessources();
    std::string openOutput = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(opened) << openOutput;
    EXPECT_EQ(openOutput, "");
    EXPECT_NE(IWarp3D, nullptr);
    EXPECT_NE(ITimer, nullptr);
    EXPECT_EQ(TimerDevice, 0);
    EXPECT_EQ(TimerBase, &TimerIO->io_Device->dd_Library);
    auto open = host::faults::Live();
    EXPECT_EQ(open.libraries, before.libraries + 4);
    EXPECT_EQ(open.interfaces, before.interfaces + 5);
    EXPECT_EQ(open.devices, before.devices + 1);
    KOV_CloseRessources(nullptr);
    expectAllClosed();
    EXPECT_EQ(host::faults::Live(), before);
    testing::internal::CaptureStdout();
    KOV_CloseRessources("bye");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "bye\n");
    EXPECT_EQ(host::faults::Live(), before);
}

}  // namespace
