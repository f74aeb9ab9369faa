// The working state of one model load and the steps of KOV_OpenWavefront that share it.
#pragma once
#include <cstdint>
#include "assets/line_reader.h"
#include "assets/objects.h"
#include "maths/maths.h"
#include "platform/exec.h"

enum : uint32_t { kObjAbsent = 0xffffffffu };  // a corner without texture coordinate or normal

struct ObjPosition {
    Vector point;
    Vector normal, tangent, bitangent;  // summed, then normalised, over the faces that use it
};

struct ObjTexCoord {
    float u, v;  // v stored as 1 - v
};

struct ObjFace {
    uint32_t position[3];  // zero-based
    uint32_t texCoord[3];  // zero-based or kObjAbsent
    uint32_t normal[3];    // zero-based or kObjAbsent
};

// One corner of a face line as stored: zero-based indices, or kObjAbsent.
struct ObjCorner {
    uint32_t position, texCoord, normal;
};

// A corner of the polygon being cut: where it lies in the polygon's plane, its ring neighbours.
struct ObjPolygonCorner {
    ObjCorner corner;
    double x, y;
    uint32_t previous, next;
};

struct ObjCounts {
    uint32_t positions, normals, texCoords, faces, segments;
};

enum { OBJ_NAME = 256 };

struct ObjLoad {
    const char* path;
    LineReader* reader;
    Object* object;
    char directory[OBJ_NAME];
    char libraryPath[OBJ_NAME];   // of the last library read; the materials are named after it
    char materialName[OBJ_NAME];  // the last "newmtl" or "usemtl" name read
    char textureName[OBJ_NAME];   // the last "map_Kd" or "map_Kn" name read
    ObjCounts counted;            // by the first pass: the arrays hold exactly this many
    ObjCounts read;               // so far by the reading pass
    ObjPosition* positions;
    Vector* normals;
    ObjTexCoord* texCoords;
    ObjFace* faces;
    uint32_t maxCorners;   // of any face line, counted by the first pass
    ObjPolygonCorner* polygon;  // the corners of the face line being read, maxCorners of them
};

// The steps, in order; each reports its own refusals and returns false when the load fails.
bool StartObjLoad(ObjLoad* load, const char* path);  // zero-filled load; opens the file
bool CountLines(ObjLoad* load);                      // also reads the material libraries
bool IsLineModel(const ObjLoad* load);
bool ReadSegments(ObjLoad* load);                    // line mode: the ribbon Sub
bool ReadFaceGeometry(ObjLoad* load);                // face mode: positions, normals, faces, Subs
void SmoothFrames(ObjLoad* load);                    // sums the face frames, then FinishFrames
bool BuildSubs(ObjLoad* load);
void EndObjLoad(ObjLoad* load);                      // frees the working arrays, closes the file

// On an "mtllib" line: reads the library it names into the WorkSpace materials.
bool ReadMaterialLibrary(ObjLoad* load, const char* line);

// Position line: "v x y z" into the next position.
bool ReadPositionLine(ObjLoad* load);

// What a corner contributes to a vertex, with the stand-ins for absent values; inline, as the
// weld asks for every corner.
inline ObjTexCoord CornerTexCoord(const ObjLoad* load, uint32_t texCoord) {
    return texCoord == kObjAbsent ? ObjTexCoord{0.0f, 0.0f} : load->texCoords[texCoord];
}

inline Vector CornerNormal(const ObjLoad* load, uint32_t position, uint32_t normal) {
    return normal == kObjAbsent ? load->positions[position].normal : load->normals[normal];
}

// A face's frame; false for a face without area (or beyond float range), which adds nothing to
// the sums. A face whose texture coordinates give no tangent gets one built from its normal.
bool FaceFrame(const ObjLoad* load, const ObjFace& face, Vector* normal, Vector* tangent, Vector* bitangent);
// Normalises each position's sums; where they give no unit vector, a frame built from a normal.
void FinishFrames(ObjLoad* load);

// Cuts a face line's n >= 3 corners into n - 2 faces, written from `faces` on, keeping the
// corners' order (and so the side that faces the viewer).
void TriangulatePolygon(const ObjLoad* load, ObjPolygonCorner* corners, uint32_t n, ObjFace* faces);

// Joins into a name buffer as "%s%s" or "%s-%s"; false, after a report, when it does not fit.
// The file and line named in the report are those being read.
bool JoinName(char* out, const char* first, const char* separator, const char* second, const char* file,
              uint32_t line);

template <typename T>
bool AllocWorkArray(T** array, size_t count) {
    *array = count ? static_cast<T*>(IExec->AllocVec(count * sizeof(T), MEMF_CLEAR)) : nullptr;
    return count == 0 || *array;
}

inline void FreeWorkArray(void* array) {
    if (array) IExec->FreeVec(array);
}
