// The reading pass of a face model: positions, normals, texture coordinates, Subs and faces.
#include <cmath>
#include <cstring>
#include "assets/diagnostics.h"
#include "assets/obj_load.h"
#include "assets/text_scan.h"
#include "platform/workspace.h"

namespace {

// A number that cannot be read is not stored, and the ones after it are not read either.
void scanFloats(const char* s, float* values, int count) {
    for (int i = 0; i < count && s; i++) s = ScanFloat(s, &values[i]);
}

// The arrays were sized by the first pass; a file that grew since then is refused.
bool roomFor(const ObjLoad* load, uint32_t read, uint32_t counted) {
    if (read < counted) return true;
    ReportBadInput(load->path, load->reader->number, "file changed while it was read");
    return false;
}

bool readNormal(ObjLoad* load) {
    if (!roomFor(load, load->read.normals, load->counted.normals)) return false;
    scanFloats(load->reader->line + 2, &load->normals[load->read.normals++].x, 3);
    return true;
}

bool readTexCoord(ObjLoad* load) {
    if (!roomFor(load, load->read.texCoords, load->counted.texCoords)) return false;
    ObjTexCoord& texCoord = load->texCoords[load->read.texCoords++];
    scanFloats(load->reader->line + 2, &texCoord.u, 2);
    texCoord.v = 1.0f - texCoord.v;
    return true;
}

bool addSub(ObjLoad* load) {
    Object* model = load->object;
    if (model->subCount >= MAX_SUBS) {
        ReportBadInput(load->path, load->reader->number, "more than %d material groups", MAX_SUBS);
        return false;
    }
    model->subs[model->subCount] = KOV_AllocSub(0, 0);
    if (!model->subs[model->subCount]) {
        ReportBadInput(load->path, load->reader->number, "out of memory for a material group");
        return false;
    }
    model->subCount++;
    return true;
}

// A Sub per "usemtl" line, with the material of that name in the last library read.
bool useMaterial(ObjLoad* load) {
    char joined[OBJ_NAME];
    if (!addSub(load)) return false;
    ScanWord(load->reader->line + 6, load->materialName, OBJ_NAME);
    if (!JoinName(joined, load->libraryPath, "-", load->materialName, load->path, load->reader->number))
        return false;
    Sub* sub = load->object->subs[load->object->subCount - 1];
    for (uint32_t i = 0; i < WS->materialCount; i++)
        if (strcmp(WS->materials[i]->name, joined) == 0) sub->material = i;
    return true;
}

// One index of a corner: one-based in the file, zero-based once stored.
bool checkIndex(const ObjLoad* load, int64_t index, uint32_t defined, const char* kind, uint32_t* stored) {
    const uint32_t line = load->reader->number;
    if (index == 0) {
        ReportBadInput(load->path, line, "%s index 0 (indices start at 1)", kind);
    } else if (index < 0) {
        ReportBadInput(load->path, line, "relative %s index %lld not supported", kind, static_cast<long long>(index));
    } else if (index > defined) {
        ReportBadInput(load->path, line, "%s index %lld beyond the %u the file defines", kind,
                       static_cast<long long>(index), defined);
    } else {
        *stored = uint32_t(index - 1);
        return true;
    }
    return false;
}

const char* unreadableCorner(const ObjLoad* load) {
    ReportBadInput(load->path, load->reader->number, "unreadable face corner");
    return nullptr;
}

// A corner is p, p/t, p/t/n or p//n, with nothing between the numbers and the slashes; a
// comment may follow straight after it.
const char* scanCorner(const ObjLoad* load, const char* s, ObjCorner* corner) {
    int64_t index = 0;
    if (!(s = ScanInteger(s, &index))) return unreadableCorner(load);
    if (!checkIndex(load, index, load->counted.positions, "position", &corner->position)) return nullptr;
    corner->texCoord = corner->normal = kObjAbsent;
    if (*s == '/' && *++s != '/') {
        if (IsBlank(*s) || !(s = ScanInteger(s, &index))) return unreadableCorner(load);
        if (!checkIndex(load, index, load->counted.texCoords, "texture coordinate", &corner->texCoord)) return nullptr;
    }
    if (*s == '/') {
        if (IsBlank(*++s) || !(s = ScanInteger(s, &index))) return unreadableCorner(load);
        if (!checkIndex(load, index, load->counted.normals, "normal", &corner->normal)) return nullptr;
    }
    return *s && !IsBlank(*s) && *s != '#' ? unreadableCorner(load) : s;
}

// A face line of n corners gives n - 2 faces, as the first pass counted.
bool readFace(ObjLoad* load) {
    if (load->object->subCount == 0 && !addSub(load)) return false;  // faces before any "usemtl"
    uint32_t corners = 0;
    for (const char* s = SkipBlanks(load->reader->line + 1); *s && *s != '#'; s = SkipBlanks(s), corners++) {
        if (corners == load->maxCorners) {
            ReportBadInput(load->path, load->reader->number, "file changed while it was read");
            return false;
        }
        if (!(s = scanCorner(load, s, &load->polygon[corners].corner))) return false;
    }
    if (corners < 3) {
        ReportBadInput(load->path, load->reader->number, "face with %u corners", corners);
        return false;
    }
    const uint32_t triangles = corners - 2;
    if (!roomFor(load, load->read.faces + triangles - 1, load->counted.faces)) return false;
    TriangulatePolygon(load, load->polygon, corners, &load->faces[load->read.faces]);
    load->read.faces += triangles;
    load->object->subs[load->object->subCount - 1]->triangleCount += triangles;
    return true;
}

bool finite(float a, float b, float c = 0.0f) { return std::isfinite(a) && std::isfinite(b) && std::isfinite(c); }

// A corner whose normal or texture coordinate is not finite takes the stand-in of one it lacks.
void dropNonFiniteAttributes(ObjLoad* load) {
    for (uint32_t f = 0; f < load->read.faces; f++) {
        ObjFace& face = load->faces[f];
        for (int c = 0; c < 3; c++) {
            if (face.texCoord[c] != kObjAbsent) {
                const ObjTexCoord& t = load->texCoords[face.texCoord[c]];
                if (!finite(t.u, t.v)) face.texCoord[c] = kObjAbsent;
            }
            if (face.normal[c] != kObjAbsent) {
                const Vector& n = load->normals[face.normal[c]];
                if (!finite(n.x, n.y, n.z)) face.normal[c] = kObjAbsent;
            }
        }
    }
}

bool readLine(ObjLoad* load) {
    const char* line = load->reader->line;
    if (line[0] == 'v' && line[1] == ' ') return ReadPositionLine(load);
    if (line[0] == 'v' && line[1] == 'n') return readNormal(load);
    if (line[0] == 'v' && line[1] == 't') return readTexCoord(load);
    if (line[0] == 'f') return readFace(load);
    if (strncmp(line, "usemtl", 6) == 0) return useMaterial(load);
    return true;
}

}  // namespace

// Positions must be finite: nothing downstream could draw, bound or light the others.
bool ReadPositionLine(ObjLoad* load) {
    if (!roomFor(load, load->read.positions, load->counted.positions)) return false;
    Vector& point = load->positions[load->read.positions++].point;
    scanFloats(load->reader->line + 2, &point.x, 3);
    if (std::isfinite(point.x) && std::isfinite(point.y) && std::isfinite(point.z)) return true;
    ReportBadInput(load->path, load->reader->number, "position not a finite number");
    return false;
}

bool ReadFaceGeometry(ObjLoad* load) {
    const ObjCounts& counted = load->counted;
    if (!AllocWorkArray(&load->faces, counted.faces) || !AllocWorkArray(&load->positions, counted.positions) ||
        !AllocWorkArray(&load->normals, counted.normals) || !AllocWorkArray(&load->texCoords, counted.texCoords) ||
        !AllocWorkArray(&load->polygon, load->maxCorners)) {
        ReportBadInput(load->path, 0, "out of memory for %u positions and %u faces", counted.positions, counted.faces);
        return false;
    }
    RewindLines(load->reader);
    while (NextLine(load->reader))
        if (!readLine(load)) return false;
    if (!LinesEnded(load->reader, load->path)) return false;
    dropNonFiniteAttributes(load);
    return true;
}
