// What an earlier import left in OUTDIR: quorvex-import refuses to mix a new import in with it,
// and with --force replaces it whole once the new one is in place. Other files are the user's
// and stay.
#pragma once
#include <sys/types.h>

#include <filesystem>
#include <utility>
#include <vector>

// The OBJ, MTL and DDS entries at the folder's top (files, or links planted under such names),
// each with the inode it had; empty for a folder without them, or no folder.
using EarlierImport = std::vector<std::pair<std::filesystem::path, ino_t>>;
EarlierImport EarlierImportIn(const std::filesystem::path& folder);

// After a new import into the folder: removes the earlier import's entries it did not write
// over (a file written over has a new inode, as each is renamed into place).
void RemoveLeftovers(const EarlierImport& earlier);
