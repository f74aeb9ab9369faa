// The platform resources open in order, stop at the first failure with its line, and are
// released once each in reverse order.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "host/exec/faults.h"
#include "platform/resources.h"

using host::faults::Kind;

namespace {

// What the resources take from exec and give back, in order, each named by the library or
// device it belongs to.
class ExecJournal {
public:
    // The journal copies the whole exec table, replaces the operations it watches and then points
    // IExec at the copy, so the other operations still reach the host. The replacements are plain
    // functions without captures and find the journal through active_, which allows only one
    // journal at a time.
    ExecJournal() : real_(IExec), face_(*IExec) {
        active_ = this;
        face_.OpenLibrary = [](const char* name, uint32_t version) {
            Library* library = active_->real_->OpenLibrary(name, version);
            // Only a successful call is noted. A failed one leaves nothing to give back and would
            // upset the comparison with the reversed list.
            if (library) active_->take(library, std::string("library ") + name);
            return library;
        };
        face_.GetInterface = [](Library* library, const char* name, uint32_t version, const TagItem* tags) {
            Interface* iface = active_->real_->GetInterface(library, name, version, tags);
            // An interface is named after the library it came from, looked up by address, as in
            // "interface of graphics.library".
            if (iface) active_->take(iface, "interface of " + active_->owner(library));
            return iface;
        };
        face_.AllocSysObjectTags = [](uint32_t type, const TagItem* tags) {
            void* object = active_->real_->AllocSysObjectTags(type, tags);
            if (object) active_->take(object, type == ASOT_PORT ? "port" : "io request");
            return object;
        };
        face_.OpenDevice = [](const char* name, uint32_t unit, IORequest* request, uint32_t flags) {
            const int8_t error = active_->real_->OpenDevice(name, unit, request, flags);
            if (error == 0) {
                // The timer interface is requested from the library part embedded in the device.
                // Its address is registered here because take does so only for names that begin
                // with "library ".
                active_->owners_[&request->io_Device->dd_Library] = name;
                active_->take(request->io_Device, std::string("device ") + name);
            }
            return error;
        };
        face_.CloseLibrary = [](Library* library) {
            active_->give(library);
            active_->real_->CloseLibrary(library);
        };
        face_.DropInterface = [](Interface* iface) {
            active_->give(iface);
            active_->real_->DropInterface(iface);
        };
        face_.FreeSysObject = [](uint32_t type, void* object) {
            active_->give(object);
            active_->real_->FreeSysObject(type, object);
        };
        face_.CloseDevice = [](IORequest* request) {
            // The device is read from the request before the real close, which may clear that
            // field.
            active_->give(request->io_Device);
            active_->real_->CloseDevice(request);
        };
        IExec = &face_;
    }
    ~ExecJournal() {
        // The copied table dies with the journal, so IExec must point at the real one again before
        // that.
        IExec = real_;
        active_ = nullptr;
    }

    std::vector<std::string> taken, given;

private:
    void take(const void* object, const std::string& name) {
        // A name stays on record after the release. Giving an object back twice therefore adds a
        // second entry to given, and the comparison fails.
        names_[object] = name;
        // The prefix "library " has 8 characters, so "library intuition.library" is registered as
        // "intuition.library".
        if (name.starts_with("library ")) owners_[object] = name.substr(8);
        taken.push_back(name);
    }
    // An object that was never noted as taken still gets an entry, so a stray release fails the
    // comparison too.
    void give(const void* object) { given.push_back(names_.count(object) ? names_[object] : "unknown object"); }
    std::string owner(const void* library) { return owners_.count(library) ? owners_[library] : "unknown"; }

    static inline ExecJournal* active_ = nullptr;
    ExecIFace* real_;
    ExecIFace face_;
    std::map<const void*, std::string> names_, owners_;
};

// Takes its argument by value, so the journal's own list keeps its order.
std::vector<std::string> reversed(std::vector<std::string> names) {
    std::reverse(names.begin(), names.end());
    return names;
}

// TimerDevice holds the result of opening the device: 0 means open, so closed has to be -1. The
// other globals are pointers and go back to null.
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

// One step of opening that is made to fail, with the line it must print, given without its line
// break.
struct FailureCase {
    Kind kind;
    const char* name;  // null: the first call of that kind fails
    const char* line;
};

// GoogleTest finds this by argument type and shows the expected line for a case instead of the
// bytes of the struct.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << '"' << c.line << '"'; }

class ResourceFailure : public ::testing::TestWithParam<FailureCase> {
protected:
    // Clears the planned failure, so that it can't strike in a later test.
    void TearDown() override { host::faults::Reset(); }
};

TEST_P(ResourceFailure, PrintsItsLineAndReleasesEverythingOpenedBefore) {
    const FailureCase& c = GetParam();
    auto before = host::faults::Live();
    // Libraries, devices and interfaces are picked by name, so the steps before them succeed. The
    // port and the request have no name, so their first allocation fails.
    if (c.name) {
        host::faults::FailNamed(c.kind, c.name);
    } else {
        host::faults::FailNth(c.kind, 0);
    }
    ExecJournal journal;
    testing::internal::CaptureStdout();
    // Opening has to undo its own steps before it returns false. The close after it then has
    // nothing to release.
    EXPECT_FALSE(KOV_OpenRessources());
    KOV_CloseRessources(nullptr);  // as panic does: finds nothing left, prints nothing
    EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string(c.line) + "\n");
    expectAllClosed();
    EXPECT_EQ(host::faults::Live(), before);
    // If intuition.library fails, for instance, the port, request, device and timer interface were
    // taken, and they must come back from the interface to the port. If the port fails, both lists
    // are empty.
    EXPECT_EQ(journal.given, reversed(journal.taken));
}

// The cases follow the order of opening. The port and the request share one line; each later step
// has its own. The name must match what is asked of exec, while the printed line may spell it
// differently, as with Picasso96API.library.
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

TEST(Resources, OpenThenCloseTwiceReleasesEverythingOnceInReverseOrder) {
    auto before = host::faults::Live();
    ExecJournal journal;
    testing::internal::CaptureStdout();
    bool opened = KOV_OpenRessources();
    std::string openOutput = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(opened) << openOutput;
    EXPECT_EQ(openOutput, "");
    EXPECT_NE(IWarp3D, nullptr);
    EXPECT_NE(ITimer, nullptr);
    EXPECT_EQ(TimerDevice, 0);
    // The timer base isn't opened as a library; it is the library part of the open device.
    EXPECT_EQ(TimerBase, &TimerIO->io_Device->dd_Library);
    auto open = host::faults::Live();
    // Four libraries but five interfaces, as the fifth comes from the timer device.
    EXPECT_EQ(open.libraries, before.libraries + 4);
    EXPECT_EQ(open.interfaces, before.interfaces + 5);
    EXPECT_EQ(open.devices, before.devices + 1);
    KOV_CloseRessources(nullptr);
    expectAllClosed();
    EXPECT_EQ(host::faults::Live(), before);
    const std::vector<std::string> taken = {"port",
                                            "io request",
                                            "device timer.device",
                                            "interface of timer.device",
                                            "library intuition.library",
                                            "interface of intuition.library",
                                            "library graphics.library",
                                            "interface of graphics.library",
                                            "library Picasso96API.library",
                                            "interface of Picasso96API.library",
                                            "library Warp3D.library",
                                            "interface of Warp3D.library"};
    EXPECT_EQ(journal.taken, taken);
    EXPECT_EQ(journal.given, reversed(taken));
    testing::internal::CaptureStdout();
    // The second close prints its message but must release nothing, so given still equals the
    // single reversed list afterwards.
    KOV_CloseRessources("bye");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "bye\n");
    EXPECT_EQ(host::faults::Live(), before);
    EXPECT_EQ(journal.given, reversed(taken));
}

}  // namespace
