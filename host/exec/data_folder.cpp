/*
 * Finds the folder that holds a program's data and remembers where the program was started.
 * FindDataFolder tries the working folder, then places beside the program; the start folder stays
 * empty until SetStartFolder is called.
 */
#include "host/exec/data_folder.h"

#include <filesystem>
#include <system_error>

#include "host/exec/paths.h"

namespace host {
namespace fs = std::filesystem;

std::optional<std::string> FindDataFolder(const std::string& marker, const std::string& working,
                                          const std::string& programFolder,
                                          const std::vector<std::string>& besideProgram,
                                          std::vector<std::string>* looked) {
    std::vector<std::string> folders = {working};
    // An empty program folder, which ProgramFolder gives on failure, leaves only the working
    // folder to try.
    if (!programFolder.empty())
        for (const std::string& beside : besideProgram)
            folders.push_back((fs::path(programFolder) / beside).lexically_normal().string());
    looked->clear();
    for (const std::string& folder : folders) {
        looked->push_back(folder);
        std::error_code error;
        // With the error code, a path that cannot be examined counts as no match instead of
        // throwing, and the search goes on.
        if (fs::is_regular_file(ResolveCaseless((fs::path(folder) / marker).string()), error)) return folder;
    }
    return std::nullopt;
}

namespace {

// Set before main, so constructed on first use rather than among the globals.
std::string& StartFolderStore() {
    static std::string folder;
    return folder;
}

}  // namespace

const std::string& StartFolder() { return StartFolderStore(); }

void SetStartFolder(const std::string& folder) { StartFolderStore() = folder; }

std::string ProgramFolder() {
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    return error ? std::string() : program.parent_path().string();
}

}  // namespace host
