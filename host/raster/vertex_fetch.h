// Reading the 72-byte vertex records into screen-linear attributes.
#pragma once
#include <cstdint>

#include "host/raster/triangle_setup.h"

namespace host::raster {

// Byte offsets of the record's fields.
enum : uint32_t {
    kVertexX = 0,
    kVertexColor0 = 16,
    kVertexColor1 = 32,
    kVertexTex0 = 48,
    kVertexTex1 = 60,
    kVertexBytes = 72,
};

// Position and depth from record, colours from colorRecord (the first vertex when flat shading).
// With perspective correction the attributes are multiplied by tex0 w, the perspective weight.
ScreenVertex FetchVertex(const uint8_t* record, const uint8_t* colorRecord, bool perspective);

}  // namespace host::raster
