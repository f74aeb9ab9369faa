// A model and its material library from one input: the bytes before the line "=== m.mtl ==="
// are the model, the bytes after it the library; the library's textures exist as t.dds.
#include <algorithm>
#include <cstring>

#include "assets/wavefront.h"
#include "tests/fuzz/fuzz_workspace.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzWorkspace workspace;
    static const bool texture = [] {
        std::string dds(128 + 8 * 3, '\0');
        memcpy(dds.data(), "DDS \x7c", 5);
        dds[12] = dds[16] = 4;  // 4 x 4 and its three levels
        dds[28] = 3;
        workspace.write("t.dds", reinterpret_cast<const uint8_t*>(dds.data()), dds.size());
        return true;
    }();
    (void)texture;
    static const char kSeparator[] = "\n=== m.mtl ===\n";
    const uint8_t* end = data + size;
    const uint8_t* split = std::search(data, end, kSeparator, kSeparator + sizeof kSeparator - 1);
    const size_t modelSize = size_t(split - data);
    const size_t libraryStart = split == end ? size : modelSize + sizeof kSeparator - 1;
    workspace.write("m.mtl", data + libraryStart, size - libraryStart);
    const std::string model = workspace.write("model.obj", data, modelSize);
    KOV_FreeObject(KOV_OpenWavefront(model.c_str()));
    workspace.clearTables();
    return 0;
}
