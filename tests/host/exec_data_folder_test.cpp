// Where a program finds its data: the working folder, then the folders beside the program.
#include <gtest/gtest.h>

#include <filesystem>

#include "host/exec/data_folder.h"
#include "tests/support/temp_dir.h"

namespace {

using host::FindDataFolder;

// These are taken from the program's folder: with the program in root/bin they mean root/run and
// root/share/quorvex. The expected paths have no dots in them, so the search must tidy what it
// returns.
const std::vector<std::string> kBeside = {"../run", "../share/quorvex"};

TEST(DataFolder, TheWorkingFolderFirstThenBesideTheProgramInOrder) {
    TempDir root;
    const std::string bin = root.path() + "/bin", run = root.path() + "/run", share = root.path() + "/share/quorvex";
    std::filesystem::create_directories(bin);
    std::filesystem::create_directories(root.path() + "/elsewhere");
    std::vector<std::string> looked;

    // The marker is added from the last place searched to the first. Each new find therefore has
    // to win over places that still hold a valid marker.
    root.write("share/quorvex/Datas/m.obj", "");
    EXPECT_EQ(FindDataFolder("Datas/m.obj", root.path() + "/elsewhere", bin, kBeside, &looked), share);
    root.write("run/Datas/m.obj", "");
    EXPECT_EQ(FindDataFolder("Datas/m.obj", root.path() + "/elsewhere", bin, kBeside, &looked), run);
    root.write("elsewhere/Datas/m.obj", "");
    EXPECT_EQ(FindDataFolder("Datas/m.obj", root.path() + "/elsewhere", bin, kBeside, &looked),
              root.path() + "/elsewhere");
    // Three searches shared this list and it holds one folder: each search starts the list afresh
    // and stops at its first find.
    EXPECT_EQ(looked, std::vector<std::string>{root.path() + "/elsewhere"});
}

// As the platform's names, the marker's match without regard to case; a folder of that name
// is no data.
TEST(DataFolder, MatchedWithoutRegardToCaseAndOnlyAsAFile) {
    TempDir root;
    std::vector<std::string> looked;
    root.write("run/datas/M.OBJ", "");
    EXPECT_EQ(FindDataFolder("Datas/m.obj", root.path() + "/bin", root.path() + "/bin", kBeside, &looked),
              root.path() + "/run");
    // The empty program folder keeps root/run, which does hold a matching file, out of this
    // search; only the folder named like the marker is left to be refused.
    std::filesystem::create_directories(root.path() + "/folder/Datas/m.obj");
    EXPECT_EQ(FindDataFolder("Datas/m.obj", root.path() + "/folder", "", kBeside, &looked), std::nullopt);
}

TEST(DataFolder, NotFoundSaysEveryFolderLookedIn) {
    TempDir root;
    std::vector<std::string> looked;
    EXPECT_EQ(FindDataFolder("Datas/m.obj", root.path(), root.path() + "/bin", kBeside, &looked), std::nullopt);
    // No bin folder was made here, so the paths beside it must resolve without it existing.
    EXPECT_EQ(looked, (std::vector<std::string>{root.path(), root.path() + "/run", root.path() + "/share/quorvex"}));
    // Without the program's own folder, only the working one.
    EXPECT_EQ(FindDataFolder("Datas/m.obj", root.path(), "", kBeside, &looked), std::nullopt);
    EXPECT_EQ(looked, std::vector<std::string>{root.path()});
}

TEST(DataFolder, TheProgramFolderIsTheRunningProgramsOwn) {
    // The canonical path has its links resolved, so ProgramFolder has to give a link-free path as
    // well.
    EXPECT_EQ(host::ProgramFolder(), std::filesystem::canonical(std::string(QUORVEX_BINARY_DIR) + "/bin").string());
}

}  // namespace
