// Whether a DXT1 DDS texture holds tangent-space normals rather than heights: the statements
// "map_bump" and "bump" name either, and only normals can feed the normal-mapped set-up.
#pragma once

// Reads one small level of the file; false for heights, for anything unreadable, for non-DDS.
bool HoldsNormals(const char* path);
