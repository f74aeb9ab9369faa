// What the demo's summary line says of the software rasterizer.
#pragma once
#include <string>

namespace host::raster {

// Its instruction set tier and thread count: "avx2, 15 threads".
std::string Description();

}  // namespace host::raster
