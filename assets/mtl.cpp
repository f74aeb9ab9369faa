// Material libraries: "newmtl", the colour texture "map_Kd" and the normal map, named by
// "map_Kn" or "norm", or by "map_bump" and "bump" when the file they name holds normals.
#include <cstring>
#include "assets/diagnostics.h"
#include "assets/normal_map_check.h"
#include "assets/obj_load.h"
#include "assets/text_scan.h"
#include "assets/textures.h"
#include "platform/workspace.h"

namespace {

bool startsWith(const char* line, const char* keyword) { return strncmp(line, keyword, strlen(keyword)) == 0; }

enum class Statement { Other, NewMaterial, Colour, Normals, Bump };

// The statement and the length of its keyword. The engine's own keywords are known by their
// first characters; the others must stand alone before their name.
Statement statementOf(const char* line, size_t* length) {
    static const struct {
        const char* keyword;
        Statement statement;
        bool standsAlone;
    } kKeywords[] = {
        {"newmtl", Statement::NewMaterial, false}, {"map_Kd", Statement::Colour, false},
        {"map_Kn", Statement::Normals, false},     {"norm", Statement::Normals, true},
        {"map_bump", Statement::Bump, true},       {"map_Bump", Statement::Bump, true},
        {"bump", Statement::Bump, true},
    };
    for (const auto& k : kKeywords) {
        *length = strlen(k.keyword);
        if (startsWith(line, k.keyword) && (!k.standsAlone || IsBlank(line[*length]))) return k.statement;
    }
    return Statement::Other;
}

bool isMaterialData(const char* line) {
    size_t length;
    return statementOf(line, &length) != Statement::Other;
}

const char* skipWord(const char* s) {
    while (*s && !IsBlank(*s)) s++;
    return SkipBlanks(s);
}

bool isWord(const char* s, const char* word) {
    const size_t length = strlen(word);
    return strncmp(s, word, length) == 0 && (!s[length] || IsBlank(s[length]));
}

// An option's value: a number, "on" or "off".
bool isValue(const char* s) {
    float number;
    const char* end = ScanFloat(s, &number);
    return (end && (!*end || IsBlank(*end))) || isWord(s, "on") || isWord(s, "off");
}

// Texture statements may put options before the file name ("-s 1 1 1", "-bm 0.5", "-clamp on",
// "-imfchan r"): each is skipped with its values.
const char* skipOptions(const char* s) {
    s = SkipBlanks(s);
    while (*s == '-' && s[1] && !IsBlank(s[1]) && !isValue(s)) {
        const bool takesWord = isWord(s, "-imfchan") || isWord(s, "-type");
        s = skipWord(s);
        if (takesWord)
            s = skipWord(s);
        else
            while (*s && isValue(s)) s = skipWord(s);
    }
    return s;
}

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

// The texture path, relative to the model's directory (not the library's); backslashes, as
// files written on other systems have them, separate folders.
bool texturePath(ObjLoad* load, const LineReader* reader, size_t keyword, char* path) {
    ScanWord(skipOptions(reader->line + keyword), load->textureName, OBJ_NAME);
    for (char* c = load->textureName; *c; c++)
        if (*c == '\\') *c = '/';
    return JoinName(path, load->directory, "", load->textureName, load->libraryPath, reader->number);
}

// A bump map that holds heights is left out: the normal-mapped set-up would read them as normals.
bool readTextureStatement(ObjLoad* load, const LineReader* reader, Statement statement, size_t keyword,
                          bool* normalsNamed) {
    char path[OBJ_NAME];
    if (!texturePath(load, reader, keyword, path)) return false;
    Material* material = WS->materials[WS->currentMaterial];
    if (statement == Statement::Colour) {
        material->diffuseTexture = KOV_LoadTexture(path);
    } else if (statement == Statement::Normals) {
        material->normalTexture = KOV_LoadTexture(path);
        *normalsNamed = true;
    } else if (!*normalsNamed) {
        if (HoldsNormals(path))
            material->normalTexture = KOV_LoadTexture(path);
        else
            ReportBadInput(load->libraryPath, reader->number,
                           "bump map %s is not a DDS of normals; left out (quorvex-import makes normals of heights)",
                           path);
    }
    return true;
}

bool readLibrary(ObjLoad* load, LineReader* reader) {
    bool filling = false;
    bool normalsNamed = false;  // by "map_Kn" or "norm", which win over a bump map
    while (NextLine(reader)) {
        size_t keyword = 0;
        const Statement statement = statementOf(reader->line, &keyword);
        if (statement == Statement::NewMaterial) {
            if (!startMaterial(load, reader, &filling)) return false;
            normalsNamed = false;
        } else if (filling && statement != Statement::Other &&
                   !readTextureStatement(load, reader, statement, keyword, &normalsNamed)) {
            return false;
        }
    }
    return LinesEnded(reader, load->libraryPath);
}

}  // namespace

// A library that cannot be opened leaves its materials out; the model is drawn untextured.
bool ReadMaterialLibrary(ObjLoad* load, const char* line) {
    char name[OBJ_NAME];
    if (!ScanWord(line + 6, name, OBJ_NAME)) {
        ReportBadInput(load->path, load->reader->number, "mtllib names no library");
        return false;
    }
    for (char* c = name; *c; c++)
        if (*c == '\\') *c = '/';
    if (!JoinName(load->libraryPath, load->directory, "", name, load->path, load->reader->number)) return false;
    LineReader* reader = static_cast<LineReader*>(IExec->AllocVec(sizeof(LineReader), MEMF_CLEAR));
    if (!reader) {
        ReportBadInput(load->path, load->reader->number, "out of memory for material library %s", load->libraryPath);
        return false;
    }
    bool ok = true;
    if (OpenLines(reader, load->libraryPath, isMaterialData))
        ok = readLibrary(load, reader);
    else
        ReportBadInput(load->path, load->reader->number, "can't open material library %s; its materials are left out",
                       load->libraryPath);
    CloseLines(reader);
    IExec->FreeVec(reader);
    return ok;
}
