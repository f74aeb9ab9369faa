// The flags quorvex-import and quorvex-view share: how an import is made, and the limits of the
// reader's process.
#pragma once

#include "tools/import/importer.h"

// For the usage lines.
inline constexpr const char* kImportFlagsUsage =
    "[--up x|y|z|-x|-y|-z] [--largest-texture N] [--allow-outside] [--memory-limit MB] [--time-limit SECONDS] "
    "[--file-limit MB]";

enum class FlagTaken { No, Yes, Bad };

// Takes argv[i] into `options` when it is one of those flags, moving i past its value; Bad
// after one line on standard error, naming `tool`, when its value is not one it takes.
FlagTaken TakeImportFlag(const char* tool, int argc, char** argv, int& i, ImportOptions& options);
