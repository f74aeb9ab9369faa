// What an earlier import left in OUTDIR: quorvex-import refuses to mix a new import in with it,
// and with --force replaces it whole once the new one is in place. Only an import's own files
// are ever taken away; other files are the user's and stay.
#pragma once
#include <sys/types.h>

#include <filesystem>
#include <utility>
#include <vector>

// The OBJ files at the folder's top that an import wrote (they say so in their first line),
// then the libraries they name and the textures those name, each with the inode it has; empty
// for a folder without them, or no folder.
using EarlierImport = std::vector<std::pair<std::filesystem::path, ino_t>>;
EarlierImport EarlierImportIn(const std::filesystem::path& folder);

// After a new import into the folder: removes the earlier import's files it did not write
// over (a file written over has a new inode, as each is renamed into place).
void RemoveLeftovers(const EarlierImport& earlier);
