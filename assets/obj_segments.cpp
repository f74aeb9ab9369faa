// Line mode: a file of segments and no faces becomes one Sub of ribbons one unit wide along +x.
#include <cstring>
#include "assets/diagnostics.h"
#include "assets/obj_load.h"
#include "assets/text_scan.h"

namespace {

// Corner indices of a triangle are stored as floats, exact up to 2^24.
constexpr uint32_t kMaxSegments = (1u << 24) / 4;

// The first two points of an "l" line; "a/t" points keep only their position.
bool scanSegment(const ObjLoad* load, uint32_t* first, uint32_t* second) {
    const char* s = load->reader->line + 2;
    uint32_t* ends[2] = {first, second};
    for (uint32_t* end : ends) {
        int64_t index = 0;
        if (!(s = ScanInteger(s, &index))) {
            ReportBadInput(load->path, load->reader->number, "segment with fewer than two points");
            return false;
        }
        if (index < 1 || index > load->counted.positions) {
            ReportBadInput(load->path, load->reader->number, "segment point %lld outside the %u positions",
                           static_cast<long long>(index), load->counted.positions);
            return false;
        }
        *end = uint32_t(index - 1);
        while (*s && !IsBlank(*s)) s++;
    }
    return true;
}

// Opaque like the vertices of faces: mesh batches are alpha-blended, and ribbons of alpha 0
// would never be seen.
void setCorner(MeshVertex* vertex, const Vector& point, float shift, float u, float v) {
    vertex->color0[3] = vertex->color1[3] = 1.0f;
    vertex->x = point.x + shift;
    vertex->y = point.y;
    vertex->z = point.z;
    vertex->u = u;
    vertex->v = v;
}

void setTriangle(Triangle* triangle, uint32_t a, uint32_t b, uint32_t c) {
    triangle->index[0] = float(a);
    triangle->index[1] = float(b);
    triangle->index[2] = float(c);
}

}  // namespace

bool ReadSegments(ObjLoad* load) {
    const uint32_t segments = load->counted.segments;
    if (segments > kMaxSegments) {
        ReportBadInput(load->path, 0, "%u segments, more than %u", segments, kMaxSegments);
        return false;
    }
    if (!AllocWorkArray(&load->positions, load->counted.positions)) {
        ReportBadInput(load->path, 0, "out of memory for %u positions", load->counted.positions);
        return false;
    }
    LineReader* reader = load->reader;
    RewindLines(reader);
    while (NextLine(reader))
        if (reader->line[0] == 'v' && reader->line[1] == ' ' && !ReadPositionLine(load)) return false;
    if (!LinesEnded(reader, load->path)) return false;

    Sub* sub = KOV_AllocSub(int32_t(4 * segments), int32_t(2 * segments));
    if (!sub) {
        ReportBadInput(load->path, 0, "out of memory for %u segments", segments);
        return false;
    }
    load->object->subs[0] = sub;
    sub->lightMode = 1;
    sub->vertexCount = 4 * segments;
    sub->triangleCount = 2 * segments;

    // First corners in the first half of the vertices, their shifted copies in the second.
    const uint32_t half = 2 * segments;
    uint32_t n = 0;
    RewindLines(reader);
    while (NextLine(reader)) {
        if (reader->line[0] != 'l' || reader->line[1] != ' ') continue;
        uint32_t a, b;
        if (n >= half) {
            ReportBadInput(load->path, reader->number, "file changed while it was read");
            return false;
        }
        if (!scanSegment(load, &a, &b)) return false;
        const Vector& pa = load->positions[a].point;
        const Vector& pb = load->positions[b].point;
        setCorner(&sub->vertices[n], pa, 0.0f, 0.0f, 1.0f);
        setCorner(&sub->vertices[half + n], pa, 1.0f, 0.0f, 0.0f);
        setCorner(&sub->vertices[n + 1], pb, 0.0f, 1.0f, 1.0f);
        setCorner(&sub->vertices[half + n + 1], pb, 1.0f, 1.0f, 0.0f);
        setTriangle(&sub->triangles[n], n, half + n + 1, half + n);
        setTriangle(&sub->triangles[n + 1], n, n + 1, half + n + 1);
        n += 2;
    }
    return LinesEnded(reader, load->path);
}
