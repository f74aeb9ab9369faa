// The software rasterizer behind the Warp3D interface.
#pragma once
#include "platform/warp3d.h"

// The filled interface; the same struct on every call.
Warp3DIFace* HostWarp3DInterface();
