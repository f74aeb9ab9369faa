// The walls the reader's process raises around itself before it reads anything: limits on its
// processor time and file sizes, writes only below its scratch folder (where the kernel offers
// Landlock), no terminal, and its end with the importer's.
#pragma once

#include <filesystem>

#include "tools/import/importer.h"

// False after a step the reader cannot go on without (the scratch folder); nothing else fails.
bool RaiseWalls(const std::filesystem::path& scratch, const ReaderLimits& limits);

// Whether the kernel can keep a process from writing outside a folder.
bool WriteFenceAvailable();
