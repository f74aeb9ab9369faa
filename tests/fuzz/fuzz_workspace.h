// What the loaders need around them while fuzzed: a WorkSpace with the host's rasterizer on a
// small bitmap, a private folder for the files, and tables emptied after every input.
#pragma once
#include <stdlib.h>

#include <cstdio>
#include <string>

#include "host/w3d/interfaces.h"
#include "tools/common/offscreen_workspace.h"

class FuzzWorkspace {
public:
    FuzzWorkspace() {
        char pattern[] = "/tmp/quorvex-fuzz-XXXXXX";
        if (mkdtemp(pattern)) folder_ = pattern;
    }

    std::string write(const std::string& name, const uint8_t* data, size_t size) const {
        const std::string path = folder_ + "/" + name;
        if (FILE* file = fopen(path.c_str(), "wb")) {
            fwrite(data, 1, size, file);
            fclose(file);
        }
        return path;
    }

    // Materials and textures outlive a model: clear them so every input starts alike.
    void clearTables() { workspace_.freeTables(); }

private:
    std::string folder_ = "/tmp";
    OffscreenWorkspace workspace_{HostWarp3DInterface(), 16, 16, 0};
};
