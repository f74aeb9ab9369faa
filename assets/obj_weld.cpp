// Sub building: corners that agree exactly in position, normal and texture coordinate share
// one vertex, numbered in the order of first use. A hash table finds the earlier corner.
#include <cstring>
#include "assets/diagnostics.h"
#include "assets/obj_load.h"

namespace {

// Corner indices of a triangle are stored as floats, exact up to 2^24.
constexpr uint32_t kMaxVertices = 1u << 24;

// The eight compared values of a corner.
struct CornerKey {
    float value[8];  // x, y, z, nx, ny, nz, u, v
};

CornerKey cornerKey(const ObjLoad* load, uint32_t corner) {
    const ObjFace& face = load->faces[corner / 3];
    const uint32_t c = corner % 3;
    const Vector& point = load->positions[face.position[c]].point;
    const Vector normal = CornerNormal(load, face.position[c], face.normal[c]);
    const ObjTexCoord texCoord = CornerTexCoord(load, face.texCoord[c]);
    return {{point.x, point.y, point.z, normal.x, normal.y, normal.z, texCoord.u, texCoord.v}};
}

// Equal floats hash alike: -0 is taken as +0; a NaN never equals anything, whatever its hash.
// The four products are independent, so the key hashes in a few cycles.
uint32_t hashKey(const CornerKey& key) {
    constexpr uint64_t kMultipliers[4] = {0x9e3779b97f4a7c15u, 0xc2b2ae3d27d4eb4fu, 0x165667b19e3779f9u,
                                          0xff51afd7ed558ccdu};
    uint32_t bits[8];
    memcpy(bits, key.value, sizeof bits);
    for (int i = 0; i < 8; i++) bits[i] = key.value[i] != 0.0f ? bits[i] : 0;
    uint64_t hash = 0;
    for (int i = 0; i < 4; i++) hash += (bits[2 * i] | uint64_t(bits[2 * i + 1]) << 32) * kMultipliers[i];
    hash ^= hash >> 31;
    hash *= 0xd6e8feb86659fd93u;
    return uint32_t(hash >> 32);
}

bool sameKey(const CornerKey& a, const CornerKey& b) {
    for (int i = 0; i < 8; i++)
        if (!(a.value[i] == b.value[i])) return false;
    return true;
}

struct Slot {
    uint32_t vertex;  // vertex number + 1; 0 = empty
    uint32_t hash;
};

// The distinct vertices of one Sub, each known by the first corner that made it.
struct Welder {
    const ObjLoad* load;
    uint32_t* firstCorner;  // per vertex
    uint32_t vertexCount;
    Slot* slots;
    uint32_t slotMask;  // slot count - 1, a power of two minus one
};

void insert(Welder* welder, uint32_t vertex, uint32_t hash) {
    uint32_t i = hash & welder->slotMask;
    while (welder->slots[i].vertex) i = (i + 1) & welder->slotMask;
    welder->slots[i] = {vertex + 1, hash};
}

bool allocSlots(Welder* welder, uint32_t count) {
    if (!AllocWorkArray(&welder->slots, count)) return false;
    welder->slotMask = count - 1;
    return true;
}

// Keeps the table at most 70 % full.
bool grow(Welder* welder) {
    Slot* old = welder->slots;
    const uint32_t oldCount = welder->slotMask + 1;
    if (!allocSlots(welder, oldCount * 2)) {
        welder->slots = old;
        return false;
    }
    for (uint32_t i = 0; i < oldCount; i++)
        if (old[i].vertex) insert(welder, old[i].vertex - 1, old[i].hash);
    FreeWorkArray(old);
    return true;
}

enum class Weld { Found, Added, Full, NoMemory };

// A corner's key and hash, taken a few corners ahead of its weld so that its slot is already
// on its way into the cache by then.
struct KeyedCorner {
    CornerKey key;
    uint32_t hash;
};

constexpr uint32_t kLookAhead = 8;

KeyedCorner keyCorner(const Welder* welder, uint32_t corner) {
    KeyedCorner keyed = {cornerKey(welder->load, corner), 0};
    keyed.hash = hashKey(keyed.key);
    __builtin_prefetch(&welder->slots[keyed.hash & welder->slotMask]);
    return keyed;
}

Weld weld(Welder* welder, uint32_t corner, const KeyedCorner& keyed, uint32_t* vertex) {
    const CornerKey& key = keyed.key;
    const uint32_t hash = keyed.hash;
    for (uint32_t i = hash & welder->slotMask; welder->slots[i].vertex; i = (i + 1) & welder->slotMask) {
        const Slot& slot = welder->slots[i];
        if (slot.hash == hash && sameKey(key, cornerKey(welder->load, welder->firstCorner[slot.vertex - 1]))) {
            *vertex = slot.vertex - 1;
            return Weld::Found;
        }
    }
    if (welder->vertexCount == kMaxVertices) return Weld::Full;
    if (uint64_t(welder->vertexCount + 1) * 10 > uint64_t(welder->slotMask + 1) * 7 && !grow(welder))
        return Weld::NoMemory;
    *vertex = welder->vertexCount++;
    welder->firstCorner[*vertex] = corner;
    insert(welder, *vertex, hash);
    return Weld::Added;
}

void fillVertex(const ObjLoad* load, uint32_t corner, MeshVertex* vertex) {
    const ObjFace& face = load->faces[corner / 3];
    const uint32_t c = corner % 3;
    const ObjPosition& position = load->positions[face.position[c]];
    const Vector normal = CornerNormal(load, face.position[c], face.normal[c]);
    const ObjTexCoord texCoord = CornerTexCoord(load, face.texCoord[c]);
    *vertex = MeshVertex{position.point.x, position.point.y, position.point.z,
                         {0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f},
                         texCoord.u, texCoord.v,
                         normal.x, normal.y, normal.z,
                         position.tangent.x, position.tangent.y, position.tangent.z,
                         position.bitangent.x, position.bitangent.y, position.bitangent.z};
}

uint32_t initialSlots(uint32_t corners) {
    uint32_t count = 16;
    while (count < corners && count < (1u << 26)) count *= 2;
    return count;
}

// Welds the triangles of faces [firstFace, firstFace + sub->triangleCount) into sub.
bool buildSub(const ObjLoad* load, Sub* sub, uint32_t firstFace) {
    const uint32_t corners = 3 * sub->triangleCount;
    Welder welder = {load, nullptr, 0, nullptr, 0};
    bool ok = AllocWorkArray(&sub->triangles, sub->triangleCount) && AllocWorkArray(&welder.firstCorner, corners) &&
              allocSlots(&welder, initialSlots(corners < 2 * load->counted.positions ? corners : 2 * load->counted.positions));
    Weld result = ok ? Weld::Found : Weld::NoMemory;
    KeyedCorner ahead[kLookAhead];
    for (uint32_t i = 0; ok && i < kLookAhead && i < corners; i++) ahead[i] = keyCorner(&welder, 3 * firstFace + i);
    for (uint32_t i = 0; ok && i < corners; i++) {
        const KeyedCorner keyed = ahead[i % kLookAhead];
        if (i + kLookAhead < corners) ahead[i % kLookAhead] = keyCorner(&welder, 3 * firstFace + i + kLookAhead);
        uint32_t vertex = 0;
        result = weld(&welder, 3 * firstFace + i, keyed, &vertex);
        ok = result == Weld::Found || result == Weld::Added;
        sub->triangles[i / 3].index[i % 3] = float(vertex);
    }
    ok = ok && AllocWorkArray(&sub->vertices, welder.vertexCount);
    if (ok) {
        for (uint32_t v = 0; v < welder.vertexCount; v++) fillVertex(load, welder.firstCorner[v], &sub->vertices[v]);
        sub->vertexCount = welder.vertexCount;
        sub->lightMode = 1;
        KOV_SetBoundingBox(sub);
    } else if (result == Weld::Full) {
        ReportBadInput(load->path, 0, "a material group has more than %u distinct vertices", kMaxVertices);
    } else {
        ReportBadInput(load->path, 0, "out of memory for a material group of %u triangles", sub->triangleCount);
    }
    FreeWorkArray(welder.slots);
    FreeWorkArray(welder.firstCorner);
    return ok;
}

}  // namespace

bool BuildSubs(ObjLoad* load) {
    uint32_t firstFace = 0;
    for (uint32_t k = 0; k < load->object->subCount; k++) {
        Sub* sub = load->object->subs[k];
        if (!buildSub(load, sub, firstFace)) return false;
        firstFace += sub->triangleCount;
    }
    return true;
}
