// quorvex-import IN OUTDIR [--keep-scale] [flags of the import]: any model assimp reads, with its
// pictures, written as the engine's own OBJ, MTL and DXT1 DDS files into OUTDIR.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <new>

#include "tools/import/import_flags.h"
#include "tools/import/importer.h"

namespace {

void usage() {
    std::fprintf(stderr,
                 "usage: quorvex-import IN OUTDIR [--keep-scale] %s\n"
                 "  --largest-texture N    texels a side of the textures at most (4096)\n"
                 "  --allow-outside        read pictures the model names outside its own folder\n"
                 "  the reader of IN runs in a process of its own, stopped beyond:\n"
                 "  --memory-limit MB      its resident memory (8192, or half the machine's if less: here %ld)\n"
                 "  --time-limit SECONDS   its time from start to results (%d)\n"
                 "  --file-limit MB        a file it writes, in its scratch folder only (%ld)\n",
                 kImportFlagsUsage, ReaderLimits::DefaultMemoryMb(), ReaderLimits{}.seconds, ReaderLimits{}.fileMb);
}

}  // namespace

int main(int argc, char** argv) {
    ImportOptions options;
    const char* paths[2] = {nullptr, nullptr};
    int pathCount = 0;
    for (int i = 1; i < argc; ++i) {
        const FlagTaken taken = TakeImportFlag("quorvex-import", argc, argv, i, options);
        if (taken == FlagTaken::Bad) return 2;
        if (taken == FlagTaken::Yes) continue;
        if (std::strcmp(argv[i], "--keep-scale") == 0) {
            options.keepScale = true;
        } else if (argv[i][0] != '-' && pathCount < 2) {
            paths[pathCount++] = argv[i];
        } else {
            usage();
            return 2;
        }
    }
    if (pathCount != 2) {
        usage();
        return 2;
    }
    // A file-size limit then fails a write, which is said, instead of killing the importer.
    std::signal(SIGXFSZ, SIG_IGN);
    ImportReport report;
    ImportResult result;
    try {
        result = ImportModel(paths[0], paths[1], options, report);
    } catch (const std::bad_alloc&) {
        result.error = "out of memory";
    }
    if (result.obj.empty()) {
        std::fprintf(stderr, "quorvex-import: %s: %s\n", paths[0], result.error.c_str());
        return 1;
    }
    std::fputs(result.summary.c_str(), stdout);
    return 0;
}
