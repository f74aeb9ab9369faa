// Models of other formats are shown through an import into a cache folder named after the
// file's content, made once and reused.
#pragma once
#include <filesystem>
#include <optional>
#include <string>

#include "tools/import/importer.h"

// $XDG_CACHE_HOME/quorvex, or ~/.cache/quorvex; empty when neither is set.
std::filesystem::path CacheRoot();

// The engine-form OBJ of `file` in the cache under `root`, importing it first unless an
// import of the same content and settings is there, made from files (libraries, pictures)
// that have not changed since. Nothing, after one line on standard
// error, when the file cannot be read or imported. The import is made as `options` say,
// walled off as quorvex-import's.
std::optional<std::filesystem::path> CachedImport(const std::filesystem::path& file, const std::filesystem::path& root,
                                                  const ImportOptions& options);
