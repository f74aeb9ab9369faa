// The live renderers, so that bitmap readers and texture changes can wait for their drawing.
#pragma once
#include "platform/graphics.h"

namespace host::raster {

class Renderer;

void RegisterRenderer(Renderer* renderer);
void UnregisterRenderer(Renderer* renderer);
// Returns once every renderer has drawn everything queued into the bitmap.
void FinishWritesOfAll(const BitMap* bitmap);
// Returns once every renderer has drawn everything and reads none of it: textures may change then.
void FinishAll();

}  // namespace host::raster
