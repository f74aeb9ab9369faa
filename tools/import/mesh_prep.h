// The model's triangles made into what the engine's loader and pipeline take well: centred
// and scaled, with unit normals, texture coordinates everywhere and finite tangent frames, in
// groups no larger than the viewer draws and no more of them than a model may have.
#pragma once

#include "tools/import/model.h"
#include "tools/import/report.h"

// The demo's model fits in a radius of about 1.5.
inline constexpr float kFramedRadius = 1.5f;
// The viewer draws a group of up to some 83,000 triangles; a model holds up to 128 groups and 128 materials.
inline constexpr std::size_t kGroupTriangles = 65536;
inline constexpr std::size_t kMostGroups = 128;
inline constexpr std::size_t kMostMaterials = 128;

// Moves the box's centre to the origin and scales the half diagonal of the box to `radius`.
void FrameModel(Model& model, float radius);

// Unit normals everywhere (the faces' own where the model's are unusable), coordinates
// projected onto the box's sides where a group has none.
void CompleteVertices(Model& model);

// Back faces, with their own vertices facing the other way, for the materials that are seen
// from both sides, and for every material of a flat model (which has no inside); returns how
// many were added.
std::size_t AddBackFaces(Model& model);

// One group per material, cut into pieces of at most kGroupTriangles triangles, materials
// beyond kMostMaterials merged into one; each piece with tangent frames that the engine
// computes as finite numbers (see MendTangentFrames).
std::vector<TriangleGroup> EngineGroups(Model& model, ImportReport& report);

// The engine derives each face's tangent frame from its texture coordinates and sums them
// at every position: faces whose coordinates do not span an area get their own corners with
// coordinates moved a fraction of a texel apart, and corners where the summed frame cancels
// out get one copy per face. Triangles without area are dropped; returns how many.
std::size_t MendTangentFrames(TriangleGroup& group);
