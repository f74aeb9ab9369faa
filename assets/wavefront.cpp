/*
 * Loads an OBJ model in two stages around one ObjLoad record. The first pass counts lines and
 * reads the material libraries; the counts then choose between the segment reader and the face
 * route of geometry, smoothing and sub building. Each stage returns false on failure, which skips
 * the later ones, and the working memory is released either way. The finished Object passes to the
 * caller.
 */
#include "assets/wavefront.h"

#include <cstdio>
#include <cstring>
#include "assets/diagnostics.h"
#include "assets/files.h"
#include "assets/obj_load.h"
#include "assets/text_scan.h"

namespace {

// Inlined character by character: strncmp calls cost more than the rest of the counting.
bool startsWith(const char* line, const char* keyword) {
    // A line shorter than the keyword fails at its own NUL, so nothing past its end is read.
    for (; *keyword; line++, keyword++)
        if (*line != *keyword) return false;
    return true;
}

// The lines the loader reads; the rest (comments, names, groups, smoothing) are skipped unseen.
bool isModelData(const char* line) {
    switch (line[0]) {
        case 'f':
        case 'l': return true;
        // CountLines looks for the same prefixes; a kind of line dropped here is never counted.
        case 'v': return line[1] == ' ' || line[1] == 'n' || line[1] == 't';
        case 'm': return startsWith(line, "mtllib");
        case 'u': return startsWith(line, "usemtl");
        default: return false;
    }
}

// The corners of a face line, up to a trailing comment; a polygon of n gives n - 2 triangles.
uint32_t countCorners(const char* s) {
    // "1/1 2/2 3/3 4/4 # quad" gives 4. A '#' also ends a corner it touches.
    uint32_t corners = 0;
    for (s = SkipBlanks(s); *s && *s != '#'; s = SkipBlanks(s), corners++)
        while (*s && !IsBlank(*s) && *s != '#') s++;
    return corners;
}

}  // namespace

// On failure, whatever was allocated stays in load for the caller to release.
bool StartObjLoad(ObjLoad* load, const char* path) {
    load->path = path;
    if (strlen(path) >= OBJ_NAME) {
        puts("can't fopen");
        ReportBadInput(path, 0, "model path longer than %d characters", OBJ_NAME - 1);
        return false;
    }
    KOV_Path(load->directory, path);
    load->object = static_cast<Object*>(IExec->AllocVec(sizeof(Object), MEMF_CLEAR));
    load->reader = static_cast<LineReader*>(IExec->AllocVec(sizeof(LineReader), MEMF_CLEAR));
    if (load->object && load->reader && OpenLines(load->reader, path, isModelData)) return true;
    puts("can't fopen");
    ReportBadInput(path, 0, load->object && load->reader ? "can't open the model" : "out of memory");
    return false;
}

bool CountLines(ObjLoad* load) {
    LineReader* reader = load->reader;
    ObjCounts& counted = load->counted;
    while (NextLine(reader)) {
        const char* line = reader->line;
        if (line[0] == 'l') counted.segments++;
        if (line[0] == 'f') {
            const uint32_t corners = countCorners(line + 1);
            // A quad counts 2 and a pentagon 3. Short faces count 1, since corners - 2 would wrap
            // around below 2.
            counted.faces += corners > 3 ? corners - 2 : 1;
            if (corners > load->maxCorners) load->maxCorners = corners;
        }
        if (startsWith(line, "v ")) counted.positions++;
        if (startsWith(line, "vn")) counted.normals++;
        if (startsWith(line, "vt")) counted.texCoords++;
        if (startsWith(line, "mtllib") && !ReadMaterialLibrary(load, line)) return false;
    }
    if (!LinesEnded(reader, load->path)) return false;
    // An empty model is reported but does not fail; it goes on along the face route.
    if (counted.faces == 0 && counted.segments == 0)
        ReportBadInput(load->path, 0, "no faces and no segments: nothing to draw");
    return true;
}

// One face is enough to make the segments ignored.
bool IsLineModel(const ObjLoad* load) { return load->counted.faces == 0 && load->counted.segments > 0; }

bool JoinName(char* out, const char* first, const char* separator, const char* second, const char* file,
              uint32_t line) {
    // snprintf returns the length the whole name needs, so a cut name is detected; a negative
    // error turns huge as size_t and fails too.
    if (size_t(snprintf(out, OBJ_NAME, "%s%s%s", first, separator, second)) < OBJ_NAME) return true;
    ReportBadInput(file, line, "name longer than %d characters: %s%s%s", OBJ_NAME - 1, first, separator, second);
    return false;
}

// Leaves load->object alone, as the caller still needs it. The reader is closed even when opening
// it failed.
void EndObjLoad(ObjLoad* load) {
    FreeWorkArray(load->faces);
    FreeWorkArray(load->positions);
    FreeWorkArray(load->normals);
    FreeWorkArray(load->texCoords);
    FreeWorkArray(load->polygon);
    load->polygon = nullptr;
    load->faces = nullptr;
    load->positions = nullptr;
    load->normals = nullptr;
    load->texCoords = nullptr;
    if (load->reader) {
        CloseLines(load->reader);
        IExec->FreeVec(load->reader);
        load->reader = nullptr;
    }
}

Object* KOV_OpenWavefront(const char* path) {
    // Cleared memory matters: the counters start at zero, and EndObjLoad can tell what was never
    // allocated after an early failure.
    ObjLoad* load = static_cast<ObjLoad*>(IExec->AllocVec(sizeof(ObjLoad), MEMF_CLEAR));
    if (!load) {
        ReportBadInput(path, 0, "out of memory");
        puts("can't fopen");
        puts("ça chie sur le mesh");
        return nullptr;
    }
    bool ok = StartObjLoad(load, path) && CountLines(load);
    if (ok && IsLineModel(load)) {
        ok = ReadSegments(load);
    } else if (ok) {
        ok = ReadFaceGeometry(load);
        if (ok) SmoothFrames(load);
        ok = ok && BuildSubs(load);
    }
    EndObjLoad(load);
    // The pointer must be taken out before load is freed.
    Object* model = load->object;
    IExec->FreeVec(load);
    if (model) model->loaded = 1;
    if (!ok) {
        puts("ça chie sur le mesh");
        // The model may be partly built, or null when its allocation failed.
        KOV_FreeObject(model);
        return nullptr;
    }
    return model;
}
