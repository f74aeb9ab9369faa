// exec across threads: ports, signals, devices, processes, faults and caseless names.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <thread>

#include "host/exec/faults.h"
#include "host/exec/paths.h"
#include "platform/dos.h"
#include "platform/exec.h"
#include "platform/timer.h"
#include "tests/support/temp_dir.h"

using host::faults::Kind;

namespace {

// Takes a census of live objects before each test and compares it after. A test that forgets to
// free something the census counts fails in TearDown, even when its own checks pass.
class Exec : public ::testing::Test {
protected:
    void SetUp() override { before = host::faults::Live(); }
    void TearDown() override {
        // A fault that was armed but never met would otherwise fail a call in a later test.
        host::faults::Reset();
        EXPECT_EQ(host::faults::Live(), before);
    }
    host::faults::Census before;
};

// The message must stay the first member: the tests cast the Message pointer they receive back to
// a TestMessage.
struct TestMessage {
    Message message;
    int value;
};

TEST_F(Exec, LibrariesOpenUpToTheirVersionWhateverTheCaseOfTheirName) {
    // Version 53 is the newest on offer, so asking for 54 gives null although the name matches.
    Library* exec = IExec->OpenLibrary("EXEC.library", 53);
    ASSERT_NE(exec, nullptr);
    EXPECT_EQ(IExec->OpenLibrary("exec.library", 54), nullptr);
    EXPECT_EQ(IExec->OpenLibrary("nonexistent.library", 0), nullptr);
    IExec->CloseLibrary(exec);
}

TEST_F(Exec, NamedFaultsFailOnlyThatLibraryUntilReset) {
    host::faults::FailNamed(Kind::Library, "exec.library");
    // Version 0 accepts whatever version there is, so only the armed fault can make this null.
    EXPECT_EQ(IExec->OpenLibrary("exec.library", 0), nullptr);
    host::faults::Reset();
    Library* exec = IExec->OpenLibrary("exec.library", 0);
    EXPECT_NE(exec, nullptr);
    IExec->CloseLibrary(exec);
}

TEST_F(Exec, CountedFaultsFailTheNthCallOnce) {
    // The index counts from 0, so 1 means the second call. The third port is made again because
    // the fault is spent once it has struck.
    host::faults::FailNth(Kind::Port, 1);
    MsgPort* first = IExec->CreateMsgPort();
    MsgPort* second = IExec->CreateMsgPort();
    MsgPort* third = IExec->CreateMsgPort();
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(second, nullptr);
    EXPECT_NE(third, nullptr);
    IExec->DeleteMsgPort(first);
    IExec->DeleteMsgPort(third);
}

TEST_F(Exec, AllocationsClearOnRequestAndFailBySize) {
    auto* cleared = static_cast<unsigned char*>(IExec->AllocVec(4096, MEMF_CLEAR));
    ASSERT_NE(cleared, nullptr);
    // ASSERT stops at the first byte that is not zero instead of reporting thousands of them.
    for (int i = 0; i < 4096; ++i) ASSERT_EQ(cleared[i], 0);
    EXPECT_EQ(host::faults::Live().allocations, before.allocations + 1);
    IExec->FreeVec(cleared);
    IExec->FreeVec(nullptr);

    // The size must match exactly: 1234 fails while 1235 goes through.
    host::faults::FailAllocationOfSize(1234);
    EXPECT_EQ(IExec->AllocVec(1234, MEMF_ANY), nullptr);
    void* other = IExec->AllocVec(1235, MEMF_ANY);
    EXPECT_NE(other, nullptr);
    IExec->FreeVec(other);
}

TEST_F(Exec, MessagesCrossThreadsAndComeBackAsReplies) {
    MsgPort* port = IExec->CreateMsgPort();
    ASSERT_NE(port, nullptr);
    std::atomic<int> replied{-1};
    std::thread sender([&] {
        // A port signals the task that created it, so the thread that will wait for the reply has
        // to make the reply port itself.
        MsgPort* replyPort = IExec->CreateMsgPort();
        TestMessage message{};
        message.message.mn_ReplyPort = replyPort;
        message.value = 42;
        IExec->PutMsg(port, &message.message);
        IExec->WaitPort(replyPort);
        auto* back = reinterpret_cast<TestMessage*>(IExec->GetMsg(replyPort));
        // The result tells the cases apart: -1 means the sender never got this far, 0 that
        // something other than its own replied message came back, and 7 that the receiver's change
        // arrived.
        replied = (back == &message && back->message.mn_Node.ln_Type == NT_REPLYMSG) ? back->value : 0;
        IExec->DeleteMsgPort(replyPort);
    });
    // WaitPort leaves the message in the port. The first GetMsg takes it out, and the second finds
    // the port empty.
    Message* arrived = IExec->WaitPort(port);
    ASSERT_NE(arrived, nullptr);
    EXPECT_EQ(IExec->GetMsg(port), arrived);
    EXPECT_EQ(IExec->GetMsg(port), nullptr);
    // The value is written before the reply. Afterwards the message is the sender's again, and it
    // lives on that thread's stack, which may be gone at once.
    reinterpret_cast<TestMessage*>(arrived)->value = 7;
    IExec->ReplyMsg(arrived);
    sender.join();
    EXPECT_EQ(replied, 7);
    IExec->DeleteMsgPort(port);
}

TEST_F(Exec, MessagesKeepTheirOrder) {
    MsgPort* port = IExec->CreateMsgPort();
    // These messages have no reply port and are never replied to; they only need to outlive the
    // reads below.
    TestMessage messages[3] = {};
    std::thread sender([&] {
        for (auto& m : messages) IExec->PutMsg(port, &m.message);
    });
    // After the join all three messages are in the port, so GetMsg can fetch them without waiting.
    sender.join();
    for (auto& m : messages) EXPECT_EQ(IExec->GetMsg(port), &m.message);
    IExec->DeleteMsgPort(port);
}

TEST_F(Exec, WaitSleepsUntilThePortsSignalArrives) {
    MsgPort* port = IExec->CreateMsgPort();
    TestMessage message{};
    std::atomic<bool> sent{false};
    std::thread sender([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // Set before the message goes out, so a Wait that returns for this message must find it
        // true. A Wait that did not sleep would return during the 50 ms and find it false.
        sent = true;
        IExec->PutMsg(port, &message.message);
    });
    // mp_SigBit is a bit number while Wait takes a mask: bit 5 would be waited for as 32.
    uint32_t signals = IExec->Wait(1u << port->mp_SigBit);
    EXPECT_TRUE(sent);
    EXPECT_EQ(signals, 1u << port->mp_SigBit);
    EXPECT_EQ(IExec->GetMsg(port), &message.message);
    sender.join();
    IExec->DeleteMsgPort(port);
}

TEST_F(Exec, PortsOfOneTaskHaveTheirOwnSignals) {
    MsgPort* a = IExec->CreateMsgPort();
    MsgPort* b = IExec->CreateMsgPort();
    // With a shared bit, a Wait for one port would also wake for messages to the other.
    EXPECT_NE(a->mp_SigBit, b->mp_SigBit);
    EXPECT_EQ(a->mp_SigTask, IExec->FindTask(nullptr));
    IExec->DeleteMsgPort(a);
    IExec->DeleteMsgPort(b);
}

TEST_F(Exec, TimerDeviceOpensWithItsInterfaceAndAnswersRequests) {
    auto* port = static_cast<MsgPort*>(IExec->AllocSysObjectTags(ASOT_PORT, nullptr));
    // The reply port goes in when the request is made, and sizeof(IORequest) is the smallest size
    // accepted. TAG_DONE ends the list.
    const TagItem tags[] = {{ASOIOR_ReplyPort, reinterpret_cast<uintptr_t>(port)}, {ASOIOR_Size, sizeof(IORequest)}, {TAG_DONE, 0}};
    auto* request = static_cast<IORequest*>(IExec->AllocSysObjectTags(ASOT_IOREQUEST, tags));
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->io_Message.mn_ReplyPort, port);
    // OpenDevice gives 0 for success, unlike the calls here that return a pointer.
    ASSERT_EQ(IExec->OpenDevice("timer.device", 0, request, 0), 0);
    auto* timer = reinterpret_cast<TimerIFace*>(
        IExec->GetInterface(&request->io_Device->dd_Library, "main", 1, nullptr));
    ASSERT_NE(timer, nullptr);
    TimeVal now{};
    timer->GetSysTime(&now);
    EXPECT_GT(now.Seconds, 1700000000u);
    // The test sets no command in the request. The device must still answer it, with IOERR_NOCMD,
    // or WaitIO would never return.
    IExec->SendIO(request);
    EXPECT_EQ(IExec->WaitIO(request), IOERR_NOCMD);
    EXPECT_EQ(IExec->GetMsg(port), nullptr);  // WaitIO took the reply out of the port
    // Released in the reverse order of making: the interface came from the open device, the
    // request holds the device, and the port serves the request.
    IExec->DropInterface(&timer->base);
    IExec->CloseDevice(request);
    IExec->FreeSysObject(ASOT_IOREQUEST, request);
    IExec->FreeSysObject(ASOT_PORT, port);
}

TEST_F(Exec, DevicesAndRequestsCanBeMadeToFail) {
    MsgPort* port = IExec->CreateMsgPort();
    // Index 0 strikes the very next call. The second call is refused for its own reason, a size
    // one byte too small, and the third succeeds.
    host::faults::FailNth(Kind::IORequest, 0);
    EXPECT_EQ(IExec->CreateIORequest(port, sizeof(IORequest)), nullptr);
    EXPECT_EQ(IExec->CreateIORequest(port, sizeof(IORequest) - 1), nullptr);
    IORequest* request = IExec->CreateIORequest(port, sizeof(IORequest));
    host::faults::FailNamed(Kind::Device, "timer.device");
    EXPECT_NE(IExec->OpenDevice("timer.device", 0, request, 0), 0);
    EXPECT_EQ(request->io_Device, nullptr);
    EXPECT_NE(IExec->OpenDevice("nonexistent.device", 0, request, 0), 0);
    IExec->DeleteIORequest(request);
    IExec->DeleteMsgPort(port);
}

// NP_Entry takes a plain function without arguments, so the test and the process share their state
// through these globals.
std::atomic<int> processRuns{0};
MsgPort* processReplyPort = nullptr;
// A promise can be set only once, so it serves a single run of the entry.
std::promise<void> processEnded;
void ProcessEntry() {
    MsgPort* replies = IExec->CreateMsgPort();
    TestMessage done{};
    done.value = ++processRuns;
    done.message.mn_ReplyPort = replies;
    IExec->PutMsg(processReplyPort, &done.message);
    // The message lives on this stack: wait until the parent has replied to it.
    IExec->WaitPort(replies);
    IExec->GetMsg(replies);
    IExec->DeleteMsgPort(replies);
    // Set last, after the reply port is gone, because the parent takes it as the sign that the
    // process holds nothing more.
    processEnded.set_value();
}

TEST_F(Exec, ProcessesRunTheirEntryOnAThreadOfTheirOwn) {
    // Must be set before the process is created, since the entry reads it without any lock.
    processReplyPort = IExec->CreateMsgPort();
    const TagItem tags[] = {{NP_Name, reinterpret_cast<uintptr_t>("worker")},
                            {NP_Entry, reinterpret_cast<uintptr_t>(&ProcessEntry)},
                            {NP_Priority, 1},
                            {TAG_DONE, 0}};
    ASSERT_NE(IDOS->CreateNewProcTags(tags), nullptr);
    Message* message = IExec->WaitPort(processReplyPort);
    IExec->GetMsg(processReplyPort);
    EXPECT_EQ(reinterpret_cast<TestMessage*>(message)->value, 1);
    IExec->ReplyMsg(message);
    // Without this wait the census in TearDown could still count the process's reply port.
    processEnded.get_future().wait();
    // The fault finds the process by its NP_Name, so the same tags that worked above now give
    // null.
    host::faults::FailNamed(Kind::Process, "worker");
    EXPECT_EQ(IDOS->CreateNewProcTags(tags), nullptr);
    IExec->DeleteMsgPort(processReplyPort);
}

TEST(CaselessFiles, ExactPathsWinAndOthersMatchEachComponentWithoutCase) {
    TempDir dir;
    std::string exact = dir.write("Datas/audio/Vusk.mp3", "music");
    EXPECT_EQ(host::ResolveCaseless(exact), exact);
    EXPECT_EQ(host::ResolveCaseless(dir.path() + "/datas/AUDIO/vusk.MP3"), exact);
    std::string missing = dir.path() + "/datas/audio/other.mp3";
    // A path that matches nothing comes back just as it was given; even the datas part, which does
    // match a folder, keeps its case.
    EXPECT_EQ(host::ResolveCaseless(missing), missing);
    FILE* file = IDOS->FOpen((dir.path() + "/DATAS/Audio/vusk.mp3").c_str(), "rb");
    ASSERT_NE(file, nullptr);
    // Five bytes are read, and the sixth stays zero to end the string.
    char text[6] = {};
    EXPECT_EQ(std::fread(text, 1, 5, file), 5u);
    EXPECT_STREQ(text, "music");
    std::fclose(file);
    EXPECT_EQ(IDOS->FOpen(missing.c_str(), "rb"), nullptr);
}

// A folder is listed once while it stays as it was, and again once it changes.
TEST(CaselessFiles, AFolderListingServesUntilTheFolderChanges) {
    TempDir dir;
    const std::string folder = dir.path() + "/Textures";
    dir.write("Textures/Skin.dds", "s");
    const auto settle = [&] {
        // Puts the folder's time an hour back, so it looks long unchanged. The clock moves on
        // between calls, so a later call gives a different time and counts as a change.
        std::filesystem::last_write_time(folder, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    };
    settle();
    // Read back from the file system, which may round the time it was given.
    const std::filesystem::file_time_type settled = std::filesystem::last_write_time(folder);
    EXPECT_EQ(host::ResolveCaseless(folder + "/skin.DDS"), folder + "/Skin.dds");
    // A file added behind the cache's back, the folder's time put back: the listing is the one
    // remembered. (Real changes always move the time on.)
    dir.write("Textures/Bone.dds", "b");
    std::filesystem::last_write_time(folder, settled);
    // Bone.dds exists by now, but the old listing does not have it, so the name comes back in the
    // case it was asked for.
    EXPECT_EQ(host::ResolveCaseless(folder + "/bone.dds"), folder + "/bone.dds");
    settle();
    EXPECT_EQ(host::ResolveCaseless(folder + "/bone.dds"), folder + "/Bone.dds");
    // A folder changed just now is listed again after each change, however soon.
    dir.write("Textures/Hair.dds", "h");
    EXPECT_EQ(host::ResolveCaseless(folder + "/HAIR.dds"), folder + "/Hair.dds");
    dir.write("Textures/Eyes.dds", "e");
    EXPECT_EQ(host::ResolveCaseless(folder + "/eyes.dds"), folder + "/Eyes.dds");
    std::filesystem::remove(folder + "/Eyes.dds");
    // A removal counts as a change too: the stale Eyes.dds must not be returned.
    EXPECT_EQ(host::ResolveCaseless(folder + "/eyes.dds"), folder + "/eyes.dds");
}

// Many missing names beside many files in a folder made just now, as a model whose textures
// are missing: one listing for all of them, until the folder changes.
TEST(CaselessFiles, AFolderMadeJustNowIsListedOnceForManyMissingNames) {
    TempDir dir;
    for (int i = 0; i < 2000; ++i) dir.write("Textures/file" + std::to_string(i) + ".dat", "");
    const std::string folder = dir.path() + "/Textures";
    // The count runs for the whole process, so only its growth is compared.
    const long before = host::CaselessListingsMade();
    for (int i = 0; i < 200; ++i) {
        const std::string missing = folder + "/Missing" + std::to_string(i) + ".dds";
        EXPECT_EQ(host::ResolveCaseless(missing), missing);
    }
    EXPECT_EQ(host::CaselessListingsMade() - before, 1);
    dir.write("Textures/Missing7.DDS", "m");
    EXPECT_EQ(host::ResolveCaseless(folder + "/missing7.dds"), folder + "/Missing7.DDS");
    EXPECT_EQ(host::CaselessListingsMade() - before, 2);
}

TEST(CaselessFiles, OnlyPlainFilesOpen) {
    TempDir dir;
    dir.write("Datas/x.txt", "x");
    // On Linux the C library's fopen opens a folder for reading, so FOpen has to refuse it by
    // itself.
    EXPECT_EQ(IDOS->FOpen((dir.path() + "/datas").c_str(), "rb"), nullptr);
    EXPECT_EQ(IDOS->FOpen("/dev/urandom", "rb"), nullptr);
    EXPECT_EQ(IDOS->FOpen("/DEV/zero", "rb"), nullptr);
    // Nothing ever writes to this pipe: an ordinary open for reading would block, and the test
    // would hang instead of failing.
    ASSERT_EQ(mkfifo((dir.path() + "/Datas/pipe").c_str(), 0600), 0);
    EXPECT_EQ(IDOS->FOpen((dir.path() + "/datas/PIPE").c_str(), "rb"), nullptr);
    FILE* plain = IDOS->FOpen((dir.path() + "/datas/X.TXT").c_str(), "r");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(std::fgetc(plain), 'x');
    std::fclose(plain);
}

TEST(CaselessFiles, RelativePathsResolveFromTheWorkingFolder) {
    TempDir dir;
    dir.write("Datas/Vusk/Vusk.obj", "v 0 0 0\n");
    std::string previous = std::filesystem::current_path();
    // The working folder belongs to the whole process, so it is put back below for the tests that
    // follow.
    std::filesystem::current_path(dir.path());
    // The answer stays relative, with only the case of its parts corrected.
    EXPECT_EQ(host::ResolveCaseless("datas/vusk/VUSK.obj"), "Datas/Vusk/Vusk.obj");
    std::filesystem::current_path(previous);
}

}  // namespace
