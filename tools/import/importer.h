// quorvex-import's work: any model assimp reads, written in the engine's own form into a folder.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tools/import/report.h"

// The reader of other formats runs in a process of its own, walled off by these.
struct ReaderLimits {
    long memoryMb = DefaultMemoryMb();  // resident size
    int seconds = 60;                   // from its start to its results, and of processor time
    long fileMb = 1024;                 // the largest file it may write (in its scratch folder only)

    // 8 GB, or half the machine's memory where that is less.
    static long DefaultMemoryMb();
};

struct ImportOptions {
    bool keepScale = false;     // false: centred and scaled as the demo frames its model
    int largestTexture = 4096;  // texels a side, a power of two
    bool allowOutside = false;  // pictures named outside the model's folder are read too
    std::string up;             // the model's up axis ("y", "-z", ...); empty: as the file says, else +y
    std::string name;           // the OBJ's and MTL's file name without extension; empty: the input's
    ReaderLimits limits;
};

struct ImportResult {
    std::filesystem::path obj;                   // empty when the import failed
    std::string error;                           // why, in one line
    std::string summary;                         // what was made and what was left out
    std::vector<std::filesystem::path> sources;  // the files it read: the model, its libraries, pictures
};

ImportResult ImportModel(const std::filesystem::path& input, const std::filesystem::path& folder,
                         const ImportOptions& options, ImportReport& report);
