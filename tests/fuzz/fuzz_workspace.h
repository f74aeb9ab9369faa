// What the loaders need around them while fuzzed: a WorkSpace with the host's rasterizer on a
// small bitmap, a private folder for the files, and tables emptied after every input.
#pragma once
#include <stdlib.h>

#include <cstdio>
#include <string>
#include <vector>

#include "assets/textures.h"
#include "host/raster/warp3d_host.h"
#include "platform/exec.h"
#include "platform/workspace.h"
#include "render/material.h"

class FuzzWorkspace {
public:
    FuzzWorkspace() : pixels_(16 * 16) {
        char pattern[] = "/tmp/quorvex-fuzz-XXXXXX";
        if (mkdtemp(pattern)) folder_ = pattern;
        IWarp3D = HostWarp3DInterface();
        bitmap_ = {16, 16, 16 * 4, 32, pixels_.data()};
        const TagItem tags[] = {{W3D_CC_BITMAP, reinterpret_cast<uintptr_t>(&bitmap_)},
                                {W3D_CC_YOFFSET, 0},
                                {W3D_CC_DRIVERTYPE, W3D_DRIVER_BEST},
                                {TAG_DONE, 0}};
        uint32_t error = 0;
        workspace_.context = IWarp3D->W3D_CreateContextTags(&error, tags);
        WS = &workspace_;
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
    void clearTables() {
        for (uint32_t i = 0; i < WS->textureCount; i++) KOV_FreeTexture(int32_t(i));
        for (uint32_t i = 0; i < WS->materialCount; i++) KOV_FreeMaterial(int(i));
        WS->textureCount = WS->materialCount = WS->currentMaterial = 0;
    }

private:
    std::string folder_ = "/tmp";
    std::vector<uint32_t> pixels_;
    BitMap bitmap_{};
    WorkSpace workspace_{};
};
