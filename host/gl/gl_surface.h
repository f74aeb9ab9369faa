// The surfaces of the OpenGL driver's contexts: which bitmap's picture each holds, taking the
// bitmap's pixels before drawing over them and giving them back when someone reads. Everything
// here runs on the OpenGL thread but for the two bitmap hooks.
#pragma once
#include "host/gl/gl_objects.h"

namespace host::gl {

struct Rect {
    int32_t x0, y0, x1, y1;  // draw coordinates, y down; empty when x1 <= x0 or y1 <= y0
    bool Empty() const { return x1 <= x0 || y1 <= y0; }
};

// Where the framebuffer and the draw region's bitmap overlap: what lands in the bitmap.
Rect Overlap(const GlContext& c);

void AddContext(GlContext& c);
// After its surfaces have landed and gone.
void RemoveContext(GlContext& c);

// The draw region's surface, made on first use and bound as the framebuffer; null when
// OpenGL has no room for it.
GlSurface* BindSurface(GlContext& c);
// Before a write into the draw region: the surface holds the bitmap's pixels, or all of them
// are about to be covered.
void BeforeWrite(GlContext& c, GlSurface& s, bool coversAll);
// After it: newer than the bitmap; a clear of the whole region to value lands without reading.
void AfterWrite(GlSurface& s, bool wholeClear, uint32_t value);

// The surface that holds what the bitmap shows now (drawn there last, or the same as its
// pixels), with its context; null when none does.
const GlSurface* SurfaceShowing(const BitMap* bitmap, const GlContext** context);

// The bitmap gets the surface's pixels, if it has not got them yet.
void Land(GlContext& c, GlSurface& s);
void LandAll(GlContext& c);
// Lands every surface and deletes them.
void DropSurfaces(GlContext& c);

// The driver's answers to FinishWritesTo and ForgetContentOf; any thread.
void FinishGlWritesTo(const BitMap* bitmap);
void ForgetGlContentOf(const BitMap* bitmap);

}  // namespace host::gl
