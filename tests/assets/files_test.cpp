/*
 * Checks the helpers that everything else loads through: cutting a path down to its directory,
 * reversing byte order, and reading a file or part of one into a new buffer. The path and
 * byte-order tests need no workspace and stand alone, while the reading tests use the fixture for
 * its temporary folder. A read returns its byte count and hands the buffer to the caller, who
 * frees it; a failed read returns 0 and a null buffer.
 */
#include <cstdlib>

#include "assets/files.h"
#include "tests/assets/assets_fixture.h"

namespace {

using FilesTest = AssetsTest;

std::string directoryOf(const char* name) {
    char directory[256] = {};
    KOV_Path(directory, name);
    return directory;
}

TEST(PathTest, DirectoryEndsAtTheLastSlashOrColon) {
    EXPECT_EQ(directoryOf("Datas/Vusk/Vusk.obj"), "Datas/Vusk/");
    EXPECT_EQ(directoryOf("Work:Vusk.obj"), "Work:");
    EXPECT_EQ(directoryOf("Work:Datas/Vusk.obj"), "Work:Datas/");
    EXPECT_EQ(directoryOf("Datas/a:b.obj"), "Datas/a:");
    EXPECT_EQ(directoryOf("Vusk.obj"), "");
    EXPECT_EQ(directoryOf("/Vusk.obj"), "");
    EXPECT_EQ(directoryOf(""), "");
}

TEST(SwapTest, SwapsReverseTheBytes) {
    EXPECT_EQ(swapfile(0x01020304u), 0x04030201u);
    EXPECT_EQ(swap32(0x01020304u), 0x04030201u);
    EXPECT_EQ(swap16(0x0102), 0x0201);
    EXPECT_EQ(swap16(0x00ff), int16_t(-256));  // the result is signed
}

// `end` is exclusive, so 2 to 5 gives three bytes, and an `end` of 0 stands for the end of the
// file: from 4 that leaves 6 of the 10.
TEST_F(FilesTest, ReadsARangeOrTheWholeFile) {
    const std::string path = write("data.bin", "0123456789");
    uint8_t* buffer = nullptr;
    ASSERT_EQ(KOV_OpenFile(path.c_str(), &buffer, 2, 5), 3);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 3), "234");
    free(buffer);
    ASSERT_EQ(KOV_OpenFile(path.c_str(), &buffer, 4, 0), 6);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 6), "456789");
    free(buffer);
}

TEST_F(FilesTest, FindsNamesWithoutRegardToCase) {
    write("Datas/Tex.DDS", "abc");
    uint8_t* buffer = nullptr;
    EXPECT_EQ(KOV_OpenFile((files_.path() + "/datas/tex.dds").c_str(), &buffer, 0, 0), 3);
    free(buffer);
}

TEST_F(FilesTest, FailsWithANullBuffer) {
    const std::string path = write("short.bin", std::string(100, 'x'));
    struct Case {
        std::string name;
        int32_t start, end;
    } cases[] = {
        {path, 0, 128},                    // range past the end of the file
        {path, 100, 0},                    // zero bytes: no different from a failure
        {path, 50, 50},
        {path, 60, 40},                    // inverted
        {path, -1, 10},
        {files_.path() + "/missing", 0, 0},
    };
    for (const Case& c : cases) {
        // Starts as a non-null value so that the null check proves the call itself cleared it.
        uint8_t* buffer = reinterpret_cast<uint8_t*>(&buffer);
        EXPECT_EQ(KOV_OpenFile(c.name.c_str(), &buffer, c.start, c.end), 0) << c.start << ".." << c.end;
        EXPECT_EQ(buffer, nullptr);
    }
}

}  // namespace
