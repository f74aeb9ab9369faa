// The display services of the host: Intuition, graphics and Picasso96, on SDL2.
#pragma once
#include "host/exec/registry.h"
#include "platform/graphics.h"
#include "platform/intuition.h"
#include "platform/picasso96.h"

// The filled interfaces; the same struct on every call.
IntuitionIFace* HostIntuitionInterface();
GraphicsIFace* HostGraphicsInterface();
P96IFace* HostP96Interface();

namespace host {

// As the exec registry lists them.
extern const LibraryEntry kIntuitionLibrary;
extern const LibraryEntry kGraphicsLibrary;
extern const LibraryEntry kPicasso96Library;

}  // namespace host
