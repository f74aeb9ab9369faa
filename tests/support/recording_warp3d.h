// A rasterizer that draws nothing and records every call, for checking call sequences.
#pragma once
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "platform/warp3d.h"

struct RasterCall {
    std::string name;
    std::vector<uintptr_t> args;    // the arguments after the context, pointers as integers
    std::vector<TagItem> tags;      // a copy of the tag list passed, closing tag included
    std::vector<double> values;     // what colour or depth pointers pointed at
    std::vector<uint32_t> indices;  // a copy of the index list of W3D_DrawElements
};

// Installs itself as IWarp3D for its lifetime and puts the previous interface back after.
class RecordingWarp3D {
public:
    RecordingWarp3D();
    ~RecordingWarp3D();
    RecordingWarp3D(const RecordingWarp3D&) = delete;
    RecordingWarp3D& operator=(const RecordingWarp3D&) = delete;

    std::vector<std::string> names() const;
    const RasterCall* find(const std::string& name) const;  // the first such call, or null
    // A distinct texture handle, owned by the recorder.
    W3D_Texture* makeTexture();
    W3D_Context* context() const { return context_; }

    std::vector<RasterCall> calls;
    // Per operation, 0 (W3D_SUCCESS) unless set. For the two creating operations a non-zero
    // value is the error they report, and they return null.
    std::map<std::string, intptr_t> results;

    // Used by the recording operations.
    RasterCall& record(const char* name, std::vector<uintptr_t> args);
    intptr_t resultOf(const char* name) const;

private:
    Warp3DIFace face_{};
    Warp3DIFace* previous_;
    W3D_Context* context_;
    std::deque<char> handles_;  // storage the fake handles point into
};
