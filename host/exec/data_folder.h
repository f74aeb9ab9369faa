// Where a program's data is: the platform started a program with its own folder at hand, and
// a program opens its data by paths relative to the working folder.
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace host {

// The first folder that holds `marker` (a relative path, matched without regard to case):
// `working`, then each of `besideProgram` taken from `programFolder`. `looked` gets every
// folder tried, in order.
std::optional<std::string> FindDataFolder(const std::string& marker, const std::string& working,
                                          const std::string& programFolder,
                                          const std::vector<std::string>& besideProgram,
                                          std::vector<std::string>* looked);

// The folder of the running program's own file (/proc/self/exe), or empty.
std::string ProgramFolder();

// The folder the program was started in, once it has entered its data folder elsewhere (empty
// otherwise): what it writes of its own accord goes there, as a user would look for it.
const std::string& StartFolder();
void SetStartFolder(const std::string& folder);

}  // namespace host
