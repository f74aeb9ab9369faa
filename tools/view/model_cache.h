// Models of other formats are shown through an import into a cache folder named after the
// file's content, made once and reused.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "tools/import/importer.h"

// $XDG_CACHE_HOME/quorvex, or ~/.cache/quorvex; when that cannot be written in, a private
// folder of the user's in the temporary folder, said on standard error; empty when neither.
std::filesystem::path CacheRoot();

// Removes the imports under root least recently used first, but for `keep`, until they take
// at most `limit` bytes.
void TrimCache(const std::filesystem::path& root, uintmax_t limit, const std::filesystem::path& keep);

// The engine-form OBJ of `file` in the cache under `root`, importing it first unless an
// import of the same content and settings is there, made from files (libraries, pictures)
// that have not changed since. Nothing, after one line on standard error, when the file
// cannot be read or imported. The import is made as `options` say, walled off as
// quorvex-import's; `watcher` is told each of its steps as it starts, from the calling thread.
// Each use of an import makes it the most recently used; after a new one, the cache is
// trimmed to its limit.
std::optional<std::filesystem::path> CachedImport(const std::filesystem::path& file, const std::filesystem::path& root,
                                                  const ImportOptions& options,
                                                  const std::function<void(const std::string&)>& watcher = {});
