// The model's edges for the viewer's wireframe toggle: the rasterizer draws triangles only, so
// each triangle becomes three thin strips along its edges, inside it and in its plane, with its
// corners' colours, texture and normals; front faces' edges only, as back faces are culled.
#pragma once

struct Object;

// An Object of the strips of `model` (centred, as FrameModel leaves it), `width` wide in its
// units, in Subs small enough for the viewer's buffers (the first 1.5 million triangles, in
// the Object's 128 Subs); null when there is no memory for it.
// Free it with KOV_FreeObject.
Object* MakeWireframe(const Object& model, float width);
