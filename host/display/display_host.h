// The display services of the host: Intuition, graphics and Picasso96, on SDL2.
#pragma once
#include "platform/graphics.h"
#include "platform/intuition.h"
#include "platform/picasso96.h"

// The filled interfaces; the same struct on every call.
IntuitionIFace* HostIntuitionInterface();
GraphicsIFace* HostGraphicsInterface();
P96IFace* HostP96Interface();
