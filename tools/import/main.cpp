// quorvex-import IN OUTDIR [--keep-scale] [--force] [flags of the import]: any model assimp
// reads, with its pictures, written as the engine's own OBJ, MTL and DXT1 DDS files into OUTDIR.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>

#include "app/help_version.h"
#include "tools/import/import_flags.h"
#include "tools/import/importer.h"
#include "tools/import/out_folder.h"

namespace fs = std::filesystem;

namespace {

// The import's flags are quorvex-view's too.
std::string usage() {
    // snprintf cuts the text at the buffer's end, so a longer usage needs a larger buffer. The
    // limits are read from ReaderLimits, so the text follows its defaults.
    char lines[1024];
    std::snprintf(lines, sizeof lines,
                  "usage: quorvex-import IN OUTDIR [--keep-scale] [--force] %s\n"
                  "Writes the model IN (any format assimp reads) and its pictures into OUTDIR as an OBJ of\n"
                  "triangles, its MTL and DXT1 DDS textures.\n"
                  "  --keep-scale           the model's own size and place, not framed as the demo's\n"
                  "  --force                replaces an earlier import in OUTDIR (never other files)\n"
                  "  --largest-texture N    texels a side of the textures at most (4096)\n"
                  "  --allow-outside        read pictures the model names outside its own folder\n"
                  "  the reader of IN runs in a process of its own, stopped beyond:\n"
                  "  --memory-limit MB      its resident memory (%ld: 8192, or half the machine's)\n"
                  "  --time-limit SECONDS   its time from start to results (%d)\n"
                  "  --file-limit MB        a file it writes, in its scratch folder only (%ld)\n",
                  kImportFlagsUsage, ReaderLimits::DefaultMemoryMb(), ReaderLimits{}.seconds, ReaderLimits{}.fileMb);
    return lines;
}

// Both paths are set whenever parse returns true, so main uses them without a null test.
struct Arguments {
    const char* paths[2] = {nullptr, nullptr};
    ImportOptions options;
    bool force = false;
};

// False after one line on standard error.
bool parse(int argc, char** argv, Arguments& arguments) {
    int pathCount = 0;
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        // Tried first, and it moves i past the flag's value: in "--up -z" the -z is consumed there
        // and does not reach the test for unknown options below.
        const FlagTaken taken = TakeImportFlag("quorvex-import", argc, argv, i, arguments.options);
        if (taken == FlagTaken::Bad) return false;
        if (taken == FlagTaken::Yes) continue;
        if (std::strcmp(argument, "--keep-scale") == 0) {
            arguments.options.keepScale = true;
        } else if (std::strcmp(argument, "--force") == 0) {
            arguments.force = true;
        } else if (argument[0] == '-') {
            // Any other argument with a leading dash ends here, so a path that starts with one has
            // to be given as ./-name.
            std::fprintf(stderr, "quorvex-import: unknown option %s\n%s", argument, usage().c_str());
            return false;
        } else if (pathCount < 2) {
            arguments.paths[pathCount++] = argument;
        } else {
            std::fprintf(stderr, "quorvex-import: one model and one folder, not also %s\n%s", argument,
                         usage().c_str());
            return false;
        }
    }
    // Too few paths get the usage alone; a third path was already refused in the loop.
    if (pathCount != 2) std::fputs(usage().c_str(), stderr);
    return pathCount == 2;
}

}  // namespace

// Exits with 2 for a bad command line, 1 for an import refused or failed, and 0 once the files are
// written.
int main(int argc, char** argv) {
    // Answered before parsing, which would refuse a command line without its two paths.
    if (std::optional<int> status = AnswerHelpOrVersion(argc, argv, "quorvex-import", usage().c_str())) return *status;
    Arguments arguments;
    if (!parse(argc, argv, arguments)) return 2;
    const fs::path input = arguments.paths[0], folder = arguments.paths[1];
    // Known before the import, which then writes its files over those of the same names.
    const EarlierImport earlier = EarlierImportIn(folder);
    // Decided before the model is read, so a refusal costs no import and touches no file.
    if (!earlier.empty() && !arguments.force) {
        std::fprintf(stderr, "quorvex-import: %s holds an earlier import (%s): --force replaces it\n", folder.c_str(),
                     earlier.front().first.filename().c_str());
        return 1;
    }
    // A file-size limit then fails a write, which is said, instead of killing the importer.
    std::signal(SIGXFSZ, SIG_IGN);
    ImportReport report;
    ImportResult result;
    try {
        // `result` is assigned only if the call returns. After bad_alloc its `obj` is still empty,
        // so running out of memory takes the same failure path as any other error.
        result = ImportModel(input, folder, arguments.options, report);
    } catch (const std::bad_alloc&) {
        result.error = "out of memory";
    }
    if (result.obj.empty()) {
        std::fprintf(stderr, "quorvex-import: %s: %s\n", input.c_str(), result.error.c_str());
        return 1;
    }
    // Reached only after a successful import, so a failed one does not clear away what the earlier
    // one left. The list was taken before the import, so it describes the folder as it was then.
    RemoveLeftovers(earlier);
    std::fputs(result.summary.c_str(), stdout);
    return 0;
}
