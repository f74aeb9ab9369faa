// Material libraries: "newmtl", "map_Kd" and "map_Kn" are the statements the engine uses.
#include <cstring>
#include "assets/diagnostics.h"
#include "assets/obj_load.h"
#include "assets/text_scan.h"
#include "assets/textures.h"
#include "platform/workspace.h"

namespace {

// Materials are named after their library, so one name in two libraries gives two materials.
bool startMaterial(ObjLoad* load, const LineReader* reader, bool* filling) {
    char joined[OBJ_NAME];
    ScanWord(reader->line + 6, load->materialName, OBJ_NAME);
    if (!JoinName(joined, load->libraryPath, "-", load->materialName, load->libraryPath, reader->number))
        return false;
    *filling = true;
    for (uint32_t i = 0; i < WS->materialCount; i++)
        if (strcmp(WS->materials[i]->name, joined) == 0) *filling = false;
    if (!*filling) return true;
    if (WS->materialCount >= MAX_MATERIALS) {
        ReportBadInput(load->libraryPath, reader->number, "more than %d materials", MAX_MATERIALS);
        return false;
    }
    Material* material = static_cast<Material*>(IExec->AllocVec(sizeof(Material), MEMF_CLEAR));
    if (!material) {
        ReportBadInput(load->libraryPath, reader->number, "out of memory for a material");
        return false;
    }
    strcpy(material->name, joined);
    WS->currentMaterial = WS->materialCount;
    WS->materials[WS->materialCount++] = material;
    return true;
}

// Texture names are taken relative to the model's directory, not the library's.
bool loadTexture(ObjLoad* load, const LineReader* reader, int32_t* texture) {
    char path[OBJ_NAME];
    ScanWord(reader->line + 6, load->textureName, OBJ_NAME);
    if (!JoinName(path, load->directory, "", load->textureName, load->libraryPath, reader->number)) return false;
    *texture = KOV_LoadTexture(path);
    return true;
}

bool readLibrary(ObjLoad* load, LineReader* reader) {
    bool filling = false;
    while (NextLine(reader)) {
        const char* line = reader->line;
        if (reader->tooLong) {
            ReportBadInput(load->libraryPath, reader->number, "line longer than %d characters", LINE_CAPACITY - 1);
            return false;
        }
        if (strncmp(line, "newmtl", 6) == 0 && !startMaterial(load, reader, &filling)) return false;
        if (!filling) continue;
        Material* material = WS->materials[WS->currentMaterial];
        if (strncmp(line, "map_Kd", 6) == 0 && !loadTexture(load, reader, &material->diffuseTexture)) return false;
        if (strncmp(line, "map_Kn", 6) == 0 && !loadTexture(load, reader, &material->normalTexture)) return false;
    }
    return true;
}

}  // namespace

bool ReadMaterialLibrary(ObjLoad* load, const char* line) {
    char name[OBJ_NAME];
    if (!ScanWord(line + 6, name, OBJ_NAME)) {
        ReportBadInput(load->path, load->reader->number, "mtllib names no library");
        return false;
    }
    if (!JoinName(load->libraryPath, load->directory, "", name, load->path, load->reader->number)) return false;
    LineReader* reader = static_cast<LineReader*>(IExec->AllocVec(sizeof(LineReader), MEMF_CLEAR));
    if (!reader) {
        ReportBadInput(load->path, load->reader->number, "out of memory for material library %s", load->libraryPath);
        return false;
    }
    bool ok = OpenLines(reader, load->libraryPath);
    if (!ok) ReportBadInput(load->path, load->reader->number, "can't open material library %s", load->libraryPath);
    ok = ok && readLibrary(load, reader);
    CloseLines(reader);
    IExec->FreeVec(reader);
    return ok;
}
