// The software rasterizer behind the Warp3D interface.
#pragma once
#include <string>

#include "host/exec/registry.h"
#include "platform/warp3d.h"

// The filled interface; the same struct on every call. Drawing goes on behind the calls and uses
// every core (QUORVEX_RASTER_THREADS sets how many); W3D_WaitIdle, and FinishWritesTo for one
// bitmap, wait for it. The caller guarantees that every index names a
// vertex of the array it declared; positions, depths and weights may be anything.
Warp3DIFace* HostWarp3DInterface();

namespace host {

// As the exec registry lists it.
extern const LibraryEntry kWarp3DLibrary;

// How it draws: its instruction set tier and thread count ("avx2, 15 threads").
std::string SoftRasterizerDescription();

}  // namespace host
