// Every failure of the workspace set-up, reached through the program's own start-up: its line
// once, then "Can't open workspace", exit code 0, and nothing left behind.
#include "app/demo.h"
#include "tests/platform/display_fixture.h"

namespace {

using host::faults::Kind;

// The name is a char array because argv holds pointers to writable characters, and the list ends
// in a null pointer as it does for a real main.
int runMain() {
    char name[] = "quorvex";
    char* argv[] = {name, nullptr};
    return QuorvexMain(1, argv);
}

// The replacement is a plain function and can't carry state of its own, so the count lives here
// and must be set to 0 before each run.
int allocScreenBufferCalls = 0;
// The first request succeeds, so the failure arrives with one buffer already allocated, and the
// release has to cope with a partly filled set.
ScreenBuffer* failSecondScreenBuffer(Screen* screen, BitMap* bitmap, uint32_t flags) {
    return ++allocScreenBufferCalls == 2 ? nullptr : host::display::AllocScreenBuffer(screen, bitmap, flags);
}

// The label also ends up in the test's name, so it may hold only letters, digits and underscores
// and must be unique. run returns the program's exit code.
struct FailureCase {
    const char* label;
    const char* answer;  // the requester's answer: the display mode
    int (*run)();        // arranges the failure and runs the program
    const char* line;
};

// Test output then shows the label; otherwise the struct, which has no stream operator, would be
// printed as raw bytes.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.label; }

const FailureCase kCases[] = {
    {"workspace", kCancel,
     [] {
         // The allocation to refuse is picked by its size in bytes, so the size given here must
         // equal the program's own request.
         host::faults::FailAllocationOfSize(sizeof(WorkSpace));
         return runMain();
     },
     "Can't alloc workspace"},
    {"coords", kCancel,
     [] {
         // The count and element type have to follow the program's vertex buffer; if that request
         // changes, this case no longer selects it.
         host::faults::FailAllocationOfSize(500000 * sizeof(DrawVertex));
         return runMain();
     },
     "Can't alloc coords"},
    {"indices", kCancel,
     [] {
         host::faults::FailAllocationOfSize(500000 * sizeof(uint32_t));
         return runMain();
     },
     "Can't alloc indices"},
    {"screen", kFullHd,
     [] {
         // The Swap is a named local so that it lives until runMain has returned. The unary plus
         // turns the lambda into a plain function pointer, the type of the interface's entries.
         Swap fail(HostIntuitionInterface()->OpenScreenTags,
                   +[](const NewScreen*, const TagItem*) -> Screen* { return nullptr; });
         return runMain();
     },
     "Can't open screen"},
    {"screen_buffer", kFullHd,
     [] {
         // The counter outlives a run, so without this reset a repeated test would start past 2
         // and nothing would fail.
         allocScreenBufferCalls = 0;
         Swap fail(HostIntuitionInterface()->AllocScreenBuffer, failSecondScreenBuffer);
         return runMain();
     },
     "Can't alloc screen buffers"},
    {"first_buffer_port", kFullHd,
     [] {
         host::faults::FailNth(Kind::Port, 1);  // the timer's port comes first
         return runMain();
     },
     "Can't alloc message ports for screen buffers"},
    {"last_buffer_port", kFullHd,
     [] {
         // After the timer's port, the three display and three safe ports are numbers 1 to 6, so
         // five of them already exist and must be freed again.
         host::faults::FailNth(Kind::Port, 6);
         return runMain();
     },
     "Can't alloc message ports for screen buffers"},
    {"screen_window", kFullHd,
     [] {
         Swap fail(HostIntuitionInterface()->OpenWindowTags,
                   +[](const NewWindow*, const TagItem*) -> Window* { return nullptr; });
         return runMain();
     },
     "Can't open window"},
    {"screen_context", kFullHd,
     [] {
         Swap fail(HostWarp3DInterface()->W3D_CreateContextTags,
                   +[](uint32_t*, const TagItem*) -> W3D_Context* { return nullptr; });
         return runMain();
     },
     "Can't create W3D context"},
    {"desktop", kCancel,
     [] {
         // Window mode needs the public screen before it can open its window, so this failure is
         // reported with the same line as a failed window.
         Swap fail(HostIntuitionInterface()->LockPubScreen, +[](const char*) -> Screen* { return nullptr; });
         return runMain();
     },
     "Can't open window"},
    {"window", kCancel,
     [] {
         Swap fail(HostIntuitionInterface()->OpenWindowTags,
                   +[](const NewWindow*, const TagItem*) -> Window* { return nullptr; });
         return runMain();
     },
     "Can't open window"},
    {"bitmap", kCancel,
     [] {
         // The bitmap has the full 1920 x 1080 at four bytes a pixel, 8,294,400 bytes, even though
         // the window opens smaller. The cast makes the whole product a size_t.
         host::faults::FailAllocationOfSize(size_t(1920) * 1080 * 4);
         return runMain();
     },
     "Can't alloc bitmap"},
    {"window_context", kCancel,
     [] {
         Swap fail(HostWarp3DInterface()->W3D_CreateContextTags,
                   +[](uint32_t*, const TagItem*) -> W3D_Context* { return nullptr; });
         return runMain();
     },
     "Can't create W3D context"},
    {"zbuffer", kFullHd,
     [] {
         // This call reports failure by a status code rather than a null pointer, so the
         // replacement returns an error value.
         Swap fail(HostWarp3DInterface()->W3D_AllocZBuffer, +[](W3D_Context*) -> int32_t { return W3D_NOZBUFFER; });
         return runMain();
     },
     "Can't alloc zbuffer"},
};

class WorkspaceFailure : public ::testing::TestWithParam<FailureCase> {
protected:
    // Faults are global to the process. Clearing them here, even after a failed check, keeps one
    // case from breaking the next.
    void TearDown() override { host::faults::Reset(); }
};

TEST_P(WorkspaceFailure, PrintsItsLineOnceThenCantOpenWorkspaceAndReleasesEverything) {
    const FailureCase& c = GetParam();
    UseHeadlessDisplay(c.answer);
    // The count is taken after the headless display is in place, so what that sets up is not
    // mistaken for a leak.
    auto before = host::faults::Live();
    testing::internal::CaptureStdout();
    int result = c.run();
    // Comparing the whole output also rules out a repeated line or an extra message from a later
    // step.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string(c.line) + "\nCan't open workspace\n");
    EXPECT_EQ(result, 0);
    // Releasing is not enough: the globals must be cleared too, or a later start or close could
    // take a stale pointer for a live one.
    EXPECT_EQ(WS, nullptr);
    EXPECT_EQ(bitmap, nullptr);
    EXPECT_EQ(ZBuffer, 0);
    EXPECT_EQ(IWarp3D, nullptr);
    EXPECT_TRUE(host::display::OpenWindows().empty());
    EXPECT_EQ(host::faults::Live(), before);
    // In window mode these ports must be null as well, so the same check serves both modes.
    for (int n = 0; n < 3; ++n) {
        EXPECT_EQ(DispPort[n], nullptr);
        EXPECT_EQ(SafePort[n], nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(EachStep, WorkspaceFailure, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
