// The reading pass of a face model: positions, normals, texture coordinates, Subs and faces.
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

// A corner is p, p/t, p/t/n or p//n, with nothing between the numbers and the slashes.
const char* scanCorner(const ObjLoad* load, const char* s, uint32_t* position, uint32_t* texCoord, uint32_t* normal) {
    int64_t index = 0;
    if (!(s = ScanInteger(s, &index))) return unreadableCorner(load);
    if (!checkIndex(load, index, load->counted.positions, "position", position)) return nullptr;
    *texCoord = *normal = OBJ_ABSENT;
    if (*s == '/' && *++s != '/') {
        if (IsBlank(*s) || !(s = ScanInteger(s, &index))) return unreadableCorner(load);
        if (!checkIndex(load, index, load->counted.texCoords, "texture coordinate", texCoord)) return nullptr;
    }
    if (*s == '/') {
        if (IsBlank(*++s) || !(s = ScanInteger(s, &index))) return unreadableCorner(load);
        if (!checkIndex(load, index, load->counted.normals, "normal", normal)) return nullptr;
    }
    return *s && !IsBlank(*s) ? unreadableCorner(load) : s;
}

// Every face line is one face: its first three corners; the others are cut off.
bool readFace(ObjLoad* load) {
    if (load->object->subCount == 0 && !addSub(load)) return false;  // faces before any "usemtl"
    if (!roomFor(load, load->read.faces, load->counted.faces)) return false;
    ObjFace& face = load->faces[load->read.faces];
    int corners = 0;
    for (const char* s = SkipBlanks(load->reader->line + 1); *s; s = SkipBlanks(s), corners++) {
        uint32_t position, texCoord, normal;
        if (!(s = scanCorner(load, s, &position, &texCoord, &normal))) return false;
        if (corners < 3) {
            face.position[corners] = position;
            face.texCoord[corners] = texCoord;
            face.normal[corners] = normal;
        }
    }
    if (corners < 3) {
        ReportBadInput(load->path, load->reader->number, "face with %d corners", corners);
        return false;
    }
    if (corners > 3) load->polygonsCut++;
    load->read.faces++;
    load->object->subs[load->object->subCount - 1]->triangleCount++;
    return true;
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

bool ReadPositionLine(ObjLoad* load) {
    if (!roomFor(load, load->read.positions, load->counted.positions)) return false;
    scanFloats(load->reader->line + 2, &load->positions[load->read.positions++].point.x, 3);
    return true;
}

bool ReadFaceGeometry(ObjLoad* load) {
    const ObjCounts& counted = load->counted;
    if (!AllocWorkArray(&load->faces, counted.faces) || !AllocWorkArray(&load->positions, counted.positions) ||
        !AllocWorkArray(&load->normals, counted.normals) || !AllocWorkArray(&load->texCoords, counted.texCoords)) {
        ReportBadInput(load->path, 0, "out of memory for %u positions and %u faces", counted.positions, counted.faces);
        return false;
    }
    RewindLines(load->reader);
    while (NextLine(load->reader))
        if (!readLine(load)) return false;
    return true;
}
