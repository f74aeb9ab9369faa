// Linked into a program whose data lies in a folder of its own (the build names the file that
// marks it and where it lies beside the program): before main, when the working folder does
// not hold the data, the folder that does becomes the working one, as the platform started a
// program with its own folder at hand. Paths given in the environment keep meaning what they
// meant from where the program was started, and what it writes of its own accord goes there.
// When no folder holds the data, one line says where it looked, and the program runs on to
// say what it could not open.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <system_error>

#include "host/exec/data_folder.h"

#if !defined(QUORVEX_DATA_MARKER) || !defined(QUORVEX_DATA_FOLDERS) || !defined(QUORVEX_DATA_HOW)
#error "the build names the data's marker, its folders beside the program, and how to run it"
#endif

namespace {
namespace fs = std::filesystem;

// The program's own variables that name files or folders, and SDL's.
constexpr const char* kPathVariables[] = {"QUORVEX_CAPTURE_DIR", "QUORVEX_AUDIO_FILE", "SDL_DISKAUDIOFILE"};

void KeepPathsFrom(const fs::path& started) {
    for (const char* name : kPathVariables) {
        const char* value = std::getenv(name);
        if (value && *value && fs::path(value).is_relative())
            setenv(name, (started / value).lexically_normal().c_str(), 1);
    }
}

[[gnu::constructor]] void EnterDataFolder() {
    std::error_code error;
    const fs::path working = fs::current_path(error);
    if (error) return;
    std::vector<std::string> beside;
    std::stringstream list(QUORVEX_DATA_FOLDERS);
    for (std::string folder; std::getline(list, folder, ':');) beside.push_back(folder);
    std::vector<std::string> looked;
    const auto found =
        host::FindDataFolder(QUORVEX_DATA_MARKER, working.string(), host::ProgramFolder(), beside, &looked);
    if (!found) {
        std::string where;
        for (size_t n = 0; n < looked.size(); ++n)
            where += (n == 0 ? "" : n + 1 == looked.size() ? " or " : ", ") + looked[n];
        std::fprintf(stderr, "quorvex: no %s in %s; %s\n", QUORVEX_DATA_MARKER, where.c_str(), QUORVEX_DATA_HOW);
        return;
    }
    if (*found == working.string()) return;
    KeepPathsFrom(working);
    host::SetStartFolder(working.string());
    if (chdir(found->c_str()) != 0)
        std::fprintf(stderr, "quorvex: cannot enter %s, where the data is\n", found->c_str());
}

}  // namespace
