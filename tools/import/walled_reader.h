// Other people's readers (assimp's, the picture decoders) run walled off in a process of their
// own: limits on its resident memory, its time and the files it writes, writes only in a
// scratch folder of its own, its results handed back through a pipe and checked whole before
// use. Whatever the reader does (crash, abort, loop, fill memory), the importer lives to say so
// in one line; it alone writes the output.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "tools/import/importer.h"
#include "tools/import/model.h"

// The model read from `file`, every picture decoded (or with why not), the reader's findings
// added to `report`; nothing, with one line in `error`, when the file cannot be read or the
// reader crashed, was stopped at a limit or handed back what does not hold together.
std::optional<Model> ReadWalledOff(const std::filesystem::path& file, const ImportOptions& options,
                                   ImportReport& report, std::string& error);
