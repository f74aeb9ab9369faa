// Bounding-box culling and Sutherland-Hodgman clipping against the planes the box straddles.
#include "render/clipping.h"

#include "assets/objects.h"
#include "platform/parallel.h"
#include "platform/workspace.h"

namespace {

// Values index WS->frustumPlanes, whose first four entries are the side planes, with near at 4.
// The far plane at 5 is not tested in culling or clipping.
enum { kNearPlane = 4, kSidePlanes = 4 };

// A triangle cut by the four side planes and the near plane has at most 8 corners.
enum { POLYGON_CAPACITY = 32 };
// Marks a polygon corner that has no slot in the vertex buffer yet; a real corner carries its
// number within the Sub instead.
constexpr int32_t kNewVertex = -1;

float distance(const Plane& plane, float x, float y, float z) {
    return plane.nx * x + plane.ny * y + plane.nz * z + plane.d;
}

float distance(const Plane& plane, const DrawVertex& v) { return distance(plane, v.x, v.y, v.z); }

// The two arrays run in parallel. Keeping a corner's number beside its data lets an uncut mesh
// vertex be reused by index rather than appended again.
struct Polygon {
    DrawVertex vertices[POLYGON_CAPACITY];
    int32_t indices[POLYGON_CAPACITY];  // Sub-relative, or kNewVertex
    uint32_t size;
};

// Runs in eye space, before the projection, so position, colours and texture coordinates all vary
// linearly along the edge. tex0[2] and tex1 stay zero here because project() fills them later.
DrawVertex interpolate(const DrawVertex& a, const DrawVertex& b, float t) {
    // The fields no stage reads still get defined values: the rasterizer receives them.
    DrawVertex v{};
    v.x = a.x + (b.x - a.x) * t;
    v.y = a.y + (b.y - a.y) * t;
    v.z = a.z + (b.z - a.z) * t;
    for (int c = 0; c < 4; c++) {
        v.color0[c] = a.color0[c] + (b.color0[c] - a.color0[c]) * t;
        v.color1[c] = a.color1[c] + (b.color1[c] - a.color1[c]) * t;
    }
    v.tex0[0] = a.tex0[0] + (b.tex0[0] - a.tex0[0]) * t;
    v.tex0[1] = a.tex0[1] + (b.tex0[1] - a.tex0[1]) * t;
    return v;
}

// Walks the edges in order, which keeps the winding. An edge that changes sides yields its
// crossing point first, then its end if that lies strictly inside. in and out must be different
// polygons, as out is emptied before in is read.
void clipAgainst(const Plane& plane, const Polygon& in, Polygon& out) {
    float distances[POLYGON_CAPACITY];
    for (uint32_t pos = 0; pos < in.size; pos++) distances[pos] = distance(plane, in.vertices[pos]);

    out.size = 0;
    for (uint32_t pos = 0; pos < in.size; pos++) {
        const uint32_t next = (pos + 1) % in.size;
        const float dA = distances[pos];
        const float dB = distances[next];
        if ((dA < 0.0f) != (dB < 0.0f)) {
            // One distance is negative and the other is not, so the divisor cannot be zero. With
            // dA = 1 and dB = -3, t is 0.25, a quarter of the way to the next corner.
            const float t = dA / (dA - dB);
            out.vertices[out.size] = interpolate(in.vertices[pos], in.vertices[next], t);
            out.indices[out.size] = kNewVertex;
            out.size++;
        }
        if (dB > 0.0f) {
            out.vertices[out.size] = in.vertices[next];
            out.indices[out.size] = in.indices[next];
            out.size++;
        }
    }
}

// Nothing straddled: every triangle is accepted as it stands. The count is a size_t so that
// 3 * t cannot wrap, which lets the compiler convert several indices at once.
// Each triangle's indices have their own place: the host's threads write them in parts at once.
uint32_t acceptAll(const Triangle* triangles, uint32_t triangleCount, uint32_t base, uint32_t* indices) {
    inParts(triangleCount,
            [&](uint32_t, uint32_t first, uint32_t count) { acceptTriangles(triangles, first, count, base, indices); });
    return 3 * triangleCount;
}

}  // namespace

void acceptTriangles(const Triangle* triangles, uint32_t first, uint32_t count, uint32_t base, uint32_t* indices) {
    for (size_t t = first; t < size_t(first) + count; t++) {
        for (int c = 0; c < 3; c++) {
            // With base 100, an index of 7 as corner 1 of triangle 2 puts 107 at indices[7].
            indices[3 * t + c] = base + static_cast<uint32_t>(static_cast<int32_t>(triangles[t].index[c]));
        }
    }
}

// Carries the box's corners into eye space with the current matrix and leaves the verdict in
// WS->cullState and WS->clipPlanes, which KOV_ClipFrustum reads. It must therefore run for the
// same Sub, with that Sub's matrix current, before clipping.
void KOV_CheckBounding(Sub* sub) {
    const float* m = WS->matrix->m;
    const float xs[2] = {sub->minX, sub->maxX};
    const float ys[2] = {sub->minY, sub->maxY};
    const float zs[2] = {sub->minZ, sub->maxZ};
    float corners[8][3];
    int atOrBehindEye = 0;
    for (int c = 0; c < 8; c++) {
        // The bits of c pick the minimum or maximum per axis: c = 5 (binary 101) is maxX, minY,
        // maxZ.
        const float x = xs[c >> 2], y = ys[(c >> 1) & 1], z = zs[c & 1];
        corners[c][0] = x * m[0] + y * m[1] + z * m[2] + m[3];
        corners[c][1] = x * m[4] + y * m[5] + z * m[6] + m[7];
        corners[c][2] = x * m[8] + y * m[9] + z * m[10] + m[11];
        // The eye looks along negative z, so z >= 0 is level with it or behind it.
        if (corners[c][2] >= 0.0f) atOrBehindEye++;
    }

    // From here cullState is both the count of straddled planes and the next free place in
    // clipPlanes.
    WS->cullState = 0;
    for (uint8_t p = 0; p < kSidePlanes && WS->cullState != -1; p++) {
        const Plane& plane = WS->frustumPlanes[p];
        int below = 0;
        for (int c = 0; c < 8; c++) {
            if (distance(plane, corners[c][0], corners[c][1], corners[c][2]) < 0.0f) below++;
        }
        if (below == 8) {
            WS->cullState = -1;
        } else if (below > 0) {
            WS->clipPlanes[WS->cullState] = p;
            WS->cullState++;
        }
    }
    // Leaving now also keeps -1 from being used as an index into clipPlanes below.
    if (WS->cullState == -1) return;

    // The projection divides by -z: a box that reaches the eye's plane must be cut at the
    // near plane, and one wholly behind the eye is not seen at all.
    if (atOrBehindEye == 8) {
        WS->cullState = -1;
    } else if (atOrBehindEye > 0) {
        WS->clipPlanes[WS->cullState] = kNearPlane;
        WS->cullState++;
    }
}

// Expects the Sub's transformed and lit records at WS->vertices + WS->vertexCount, not yet
// counted, and a Sub that passed fitsBuffers, since the room left is computed by unsigned
// subtraction. The counts move only at the end, so base holds throughout.
void KOV_ClipFrustum(Sub* sub) {
    const uint32_t base = WS->vertexCount;
    DrawVertex* vertices = WS->vertices;
    uint32_t* indices = WS->indices + WS->indexCount;
    const Triangle* triangles = sub->triangles;
    const uint32_t triangleCount = sub->triangleCount;
    const int planeCount = WS->cullState;
    if (planeCount == 0) {
        WS->vertexCount += sub->vertexCount;
        WS->indexCount += acceptAll(triangles, triangleCount, base, indices);
        return;
    }

    // What clipping may append without passing the buffers' ends; a triangle whose pieces
    // would not fit is left out.
    const uint64_t vertexRoom = uint64_t(WS->vertexCapacity) - base - sub->vertexCount;
    const uint64_t indexRoom = uint64_t(WS->indexCapacity) - WS->indexCount;
    uint32_t added = 0;
    uint32_t emitted = 0;
    const Plane* planes[6];
    for (int k = 0; k < planeCount; k++) planes[k] = &WS->frustumPlanes[WS->clipPlanes[k]];

    Polygon buffers[2];
    for (uint32_t t = 0; t < triangleCount; t++) {
        const int32_t corner[3] = {static_cast<int32_t>(triangles[t].index[0]),
                                   static_cast<int32_t>(triangles[t].index[1]),
                                   static_cast<int32_t>(triangles[t].index[2])};
        const DrawVertex* v[3] = {&vertices[base + corner[0]], &vertices[base + corner[1]],
                                  &vertices[base + corner[2]]};

        // The box may straddle a plane that this triangle does not, so only the planes that really
        // cut it go on to the costlier polygon clipping.
        const Plane* crossing[6];
        int crossingCount = 0;
        bool rejected = false;
        for (int k = 0; k < planeCount && !rejected; k++) {
            int below = 0;
            for (int c = 0; c < 3; c++) {
                if (distance(*planes[k], *v[c]) < 0.0f) below++;
            }
            if (below == 3) {
                rejected = true;
            } else if (below > 0) {
                crossing[crossingCount++] = planes[k];
            }
        }
        if (rejected) continue;

        if (crossingCount == 0) {
            if (emitted + 3 > indexRoom) continue;
            for (int c = 0; c < 3; c++) indices[emitted + c] = base + static_cast<uint32_t>(corner[c]);
            emitted += 3;
            continue;
        }

        Polygon* in = &buffers[0];
        Polygon* out = &buffers[1];
        for (int c = 0; c < 3; c++) {
            in->vertices[c] = *v[c];
            in->indices[c] = corner[c];
        }
        in->size = 3;
        for (int k = 0; k < crossingCount; k++) {
            // Each pass reads the previous pass's result; the swap afterwards means in is the
            // latest polygon when the loop ends.
            clipAgainst(*crossing[k], *in, *out);
            Polygon* swap = in;
            in = out;
            out = swap;
        }
        // Nothing with an area is left, and size - 2 below would wrap for an empty polygon.
        if (in->size <= 2) continue;
        // Room is checked for the whole polygon before anything is written, so a triangle is never
        // half emitted. One corner cut off by one plane leaves four corners, two of them new, and
        // needs six indices.
        uint32_t created = 0;
        for (uint32_t pos = 0; pos < in->size; pos++) created += in->indices[pos] == kNewVertex;
        if (added + created > vertexRoom || emitted + 3 * (in->size - 2) > indexRoom) continue;

        for (uint32_t pos = 0; pos < in->size; pos++) {
            if (in->indices[pos] != kNewVertex) continue;
            // New vertices are numbered after the Sub's own: with 100 vertices and 3 already
            // added, the next is 103. Neighbouring triangles do not share them.
            in->indices[pos] = static_cast<int32_t>(sub->vertexCount + added);
            vertices[base + sub->vertexCount + added] = in->vertices[pos];
            added++;
        }
        // The clipped polygon is convex, so a fan around corner 0 covers it: five corners give
        // (0,1,2), (0,2,3) and (0,3,4).
        for (uint32_t pos = 0; pos + 2 < in->size; pos++) {
            indices[emitted] = base + static_cast<uint32_t>(in->indices[0]);
            indices[emitted + 1] = base + static_cast<uint32_t>(in->indices[pos + 1]);
            indices[emitted + 2] = base + static_cast<uint32_t>(in->indices[pos + 2]);
            emitted += 3;
        }
    }
    // All of the Sub's own vertices stay counted, even those no index uses any more, because the
    // emitted indices rely on their positions.
    WS->vertexCount += sub->vertexCount + added;
    WS->indexCount += emitted;
}
