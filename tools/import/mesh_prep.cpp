/*
 * Shapes a model's triangles into groups the engine can light and draw: it frames them, fills in
 * missing normals and coordinates, doubles faces seen from both sides, and cuts the result into
 * pieces by material. Vertices are shared through index triples, and most steps work by giving a
 * corner a copy of its vertex, so that a change for one face does not disturb its neighbours.
 * EngineGroups marks its pieces as having coordinates, so CompleteVertices has to run before it.
 * It passes each piece through MendTangentFrames, because the cutting decides which faces share a
 * vertex.
 */
#include "tools/import/mesh_prep.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "tools/common/vec3.h"

namespace {

Vec3 vec(const std::array<float, 3>& a) { return {a[0], a[1], a[2]}; }

std::array<float, 3> floats(Vec3 v) { return {float(v.x), float(v.y), float(v.z)}; }

// Left unnormalised: its length is twice the triangle's area, so sums of these weigh large faces
// more.
Vec3 faceNormal(const TriangleGroup& g, const std::array<std::uint32_t, 3>& t) {
    const Vec3 p0 = vec(g.vertices[t[0]].position);
    return cross(vec(g.vertices[t[1]].position) - p0, vec(g.vertices[t[2]].position) - p0);
}

// Only corners that triangles use count, so stray vertices do not stretch the box. Without
// triangles it stays inside out, low at +infinity and high at -infinity, which FrameModel tests
// for.
void boxOf(const Model& model, Vec3& low, Vec3& high) {
    low = {INFINITY, INFINITY, INFINITY}, high = {-INFINITY, -INFINITY, -INFINITY};
    for (const TriangleGroup& g : model.groups)
        for (const auto& t : g.triangles)
            for (std::uint32_t c : t) {
                const Vec3 p = vec(g.vertices[c].position);
                low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
                high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
            }
}

// Normals the file gave are kept; the others are the sum of the faces' around each vertex, but
// at a corner whose face turns away from that sum (a mesh wound every which way, a sharp
// fold) the corner takes its face's own, so that every face is lit from the side it faces.
void mendNormals(TriangleGroup& g) {
    std::vector<Vec3> faces(g.vertices.size());
    std::vector<bool> given(g.vertices.size());
    for (const auto& t : g.triangles) {
        const Vec3 n = faceNormal(g, t);
        for (std::uint32_t c : t) faces[c] = faces[c] + n;
    }
    for (std::size_t i = 0; i < g.vertices.size(); ++i) {
        Vec3 n = normalize(vec(g.vertices[i].normal));
        given[i] = length(n) > 0.5;
        if (!given[i]) n = normalize(faces[i]);
        // Written as a negation so that NaN fails it too. A vertex whose faces cancel out, or that
        // has none, gets +z.
        if (!(length(n) > 0.5)) n = {0, 0, 1};
        g.vertices[i].normal = floats(n);
    }
    for (auto& t : g.triangles) {
        const Vec3 face = normalize(faceNormal(g, t));
        if (!(length(face) > 0.5)) continue;
        for (std::uint32_t& c : t) {
            // 0.1 is the cosine of about 84 degrees. At a right-angled fold between two equal
            // faces the sum lies 45 degrees from each, a cosine of 0.71, so the corner stays
            // shared.
            if (given[c] || dot(face, vec(g.vertices[c].normal)) > 0.1) continue;
            ModelVertex own = g.vertices[c];
            own.normal = floats(face);
            g.vertices.push_back(own);
            // `given` has to stay as long as the vertex list, since both are indexed by the same
            // corner.
            given.push_back(true);
            c = std::uint32_t(g.vertices.size() - 1);
        }
    }
}

// Each face takes the box side it faces most, so its coordinates always span an area.
void projectOntoBox(TriangleGroup& g, Vec3 low, Vec3 high) {
    // One span for all axes and the whole model keeps the texture's scale equal on every side and
    // the coordinates within 0 to 1. The 1e-30 avoids a division by zero when all points coincide.
    const double span = std::max({high.x - low.x, high.y - low.y, high.z - low.z, 1e-30});
    // Keyed by vertex and box side, since a vertex needs different coordinates on each: a cube's
    // shared corner becomes three.
    std::map<std::pair<std::uint32_t, int>, std::uint32_t> copies;
    std::vector<ModelVertex> vertices;
    for (auto& t : g.triangles) {
        const Vec3 n = faceNormal(g, t);
        const Vec3 a{std::abs(n.x), std::abs(n.y), std::abs(n.z)};
        // Ties go to x, then y. A normal of (0.2, 0.9, 0.3) gives axis 1, so the coordinates come
        // from x and z.
        const int axis = a.x >= a.y && a.x >= a.z ? 0 : (a.y >= a.z ? 1 : 2);
        for (std::uint32_t& c : t) {
            auto [it, made] = copies.try_emplace({c, axis}, std::uint32_t(vertices.size()));
            if (made) {
                ModelVertex v = g.vertices[c];
                const Vec3 p = (vec(v.position) - low) * (1.0 / span);
                const double u = axis == 0 ? p.y : p.x, w = axis == 2 ? p.y : p.z;
                v.uv = {float(u), float(w)};
                vertices.push_back(v);
            }
            c = it->second;
        }
    }
    g.vertices = std::move(vertices);
    g.hasUv = true;
}

struct Frame {
    Vec3 tangent, bitangent;
    bool usable;
};

// The engine's face frame, from positions and coordinates as it reads them (v turned over).
Frame faceFrame(const TriangleGroup& g, const std::array<std::uint32_t, 3>& t) {
    // Solves the two edges for the directions in which the coordinates grow. The bitangent's sign
    // is turned to undo the turned v: with corners at the origin, +x and +y and uv (0,0), (1,0)
    // and (0,1), d is -1, the tangent +x and the bitangent +y.
    const ModelVertex &a = g.vertices[t[0]], &b = g.vertices[t[1]], &c = g.vertices[t[2]];
    const double u0 = a.uv[0], u1 = b.uv[0], u2 = c.uv[0];
    const double v0 = 1.0f - a.uv[1], v1 = 1.0f - b.uv[1], v2 = 1.0f - c.uv[1];
    const double du1 = u1 - u0, dv1 = v1 - v0, du2 = u2 - u0, dv2 = v2 - v0;
    const double d = du1 * dv2 - dv1 * du2;
    const double scale = std::abs(du1 * dv2) + std::abs(dv1 * du2);
    Frame f{{}, {}, false};
    // The second test compares d with the products it is the difference of, and rejects a
    // remainder that may be mere rounding. The negations make NaN fail as well.
    if (!(std::abs(d) > 1e-12) || !(std::abs(d) > 1e-5 * scale)) return f;
    const Vec3 e1 = vec(b.position) - vec(a.position), e2 = vec(c.position) - vec(a.position);
    f.tangent = (e1 * dv2 - e2 * dv1) * (1.0 / d);
    f.bitangent = (e1 * du2 - e2 * du1) * (1.0 / d);
    const double lt = length(f.tangent), lb = length(f.bitangent);
    f.usable = std::isfinite(lt) && std::isfinite(lb) && lt > 1e-12 && lb > 1e-12;
    f.tangent = normalize(f.tangent), f.bitangent = normalize(f.bitangent);
    return f;
}

// A coordinate moved by a texel of the largest texture, or by more where floats are coarser.
void nudge(ModelVertex& corner, int axis) {
    // The relative part takes over above about 2.4: a coordinate of 100 moves by 0.01.
    const float step = std::max(1.0f / 4096, std::abs(corner.uv[axis]) * 1e-4f);
    corner.uv[axis] += step;
}

}  // namespace

void FrameModel(Model& model, float radius) {
    Vec3 low, high;
    boxOf(model, low, high);
    if (!(low.x <= high.x)) return;
    const Vec3 centre = (low + high) * 0.5;
    const double half = length(high - low) * 0.5;
    // Half the box's diagonal becomes `radius`: a box of 2 by 2 by 1 has a diagonal of 3, so a
    // radius of 3 gives a scale of 2. A single point is only centred.
    const double scale = half > 0 && std::isfinite(half) ? radius / half : 1.0;
    for (TriangleGroup& g : model.groups)
        for (ModelVertex& v : g.vertices) v.position = floats((vec(v.position) - centre) * scale);
}

void CompleteVertices(Model& model) {
    Vec3 low, high;
    boxOf(model, low, high);
    for (TriangleGroup& g : model.groups) {
        mendNormals(g);
        if (!g.hasUv) projectOntoBox(g, low, high);
    }
}

std::size_t AddBackFaces(Model& model) {
    std::size_t added = 0;
    Vec3 low, high;
    boxOf(model, low, high);
    const Vec3 size = high - low;
    // Flat means that the thinnest side is at most a millionth of the diagonal; every group is
    // then doubled, whatever its material says.
    const bool flat = std::min({size.x, size.y, size.z}) <= 1e-6 * length(size);
    for (TriangleGroup& g : model.groups) {
        if (!flat && !model.materials[std::size_t(g.material)].twoSided) continue;
        // Counted beforehand because both lists grow in the loops below.
        const std::size_t vertices = g.vertices.size(), triangles = g.triangles.size();
        for (std::size_t i = 0; i < vertices; ++i) {
            ModelVertex back = g.vertices[i];
            for (float& n : back.normal) n = -n;
            g.vertices.push_back(back);
        }
        for (std::size_t t = 0; t < triangles; ++t) {
            const auto front = g.triangles[t];
            // Swapping the last two corners reverses the winding to match the turned normals: in a
            // group of 4 vertices, (0, 1, 2) gets the back face (4, 6, 5).
            g.triangles.push_back({std::uint32_t(front[0] + vertices), std::uint32_t(front[2] + vertices),
                                   std::uint32_t(front[1] + vertices)});
        }
        added += triangles;
    }
    return added;
}

// Works in three passes: each face gets a usable frame or is dropped, the frames are summed at
// each vertex, and vertices where the sums vanish are split. Returns the number dropped.
std::size_t MendTangentFrames(TriangleGroup& g) {
    std::size_t dropped = 0;
    std::vector<std::array<std::uint32_t, 3>> kept;
    std::vector<Frame> frames;
    for (auto t : g.triangles) {
        Frame f = faceFrame(g, t);
        if (!f.usable) {
            // The face gets corners of its own first, or the nudge would shift the coordinates of
            // its neighbours too.
            for (std::uint32_t& c : t) {
                g.vertices.push_back(g.vertices[c]);
                c = std::uint32_t(g.vertices.size() - 1);
            }
            // Moving u on one corner and v on another opens an area even if all three coordinates
            // were equal: at (0,0) the steps of 1/4096 give |d| of about 6e-8, well over the 1e-12
            // limit.
            nudge(g.vertices[t[1]], 0);
            nudge(g.vertices[t[2]], 1);
            f = faceFrame(g, t);
        }
        // Still without a frame, as when all three positions coincide, where no coordinates can
        // help.
        if (!f.usable) {
            ++dropped;
            continue;
        }
        kept.push_back(t);
        frames.push_back(f);
    }
    // `kept` and `frames` were filled together, so frames[i] now belongs to triangle i.
    g.triangles = std::move(kept);

    std::vector<Vec3> tangents(g.vertices.size()), bitangents(g.vertices.size());
    for (std::size_t i = 0; i < g.triangles.size(); ++i) {
        const auto& t = g.triangles[i];
        for (int k = 0; k < 3; ++k) {
            if ((k > 0 && t[k] == t[0]) || (k > 1 && t[k] == t[1]))
                continue;  // a face adds once to a position it names twice
            tangents[t[k]] = tangents[t[k]] + frames[i].tangent;
            bitangents[t[k]] = bitangents[t[k]] + frames[i].bitangent;
        }
    }
    // Unit vectors that oppose each other sum to nearly nothing, as where mirrored coordinates
    // meet: +x and -x leave no tangent.
    std::vector<bool> cancels(g.vertices.size());
    for (std::size_t v = 0; v < g.vertices.size(); ++v)
        cancels[v] = length(tangents[v]) < 1e-3 || length(bitangents[v]) < 1e-3;
    std::vector<bool> claimed(g.vertices.size());
    // The first corner to use such a vertex keeps it and each later one gets a copy, so each rests
    // on a single face's frame. `cancels` need not grow, as a corner is tested once, before it
    // gets its new index.
    for (auto& t : g.triangles)
        for (std::uint32_t& c : t) {
            if (!cancels[c]) continue;
            if (!claimed[c]) {
                claimed[c] = true;
                continue;
            }
            g.vertices.push_back(g.vertices[c]);
            c = std::uint32_t(g.vertices.size() - 1);
        }
    return dropped;
}

std::vector<TriangleGroup> EngineGroups(Model& model, ImportReport& report) {
    // Materials by the triangles they cover; the least used share one when there are too many.
    std::vector<std::size_t> used(model.materials.size());
    for (const TriangleGroup& g : model.groups) used[g.material] += g.triangles.size();
    std::vector<int> order;
    for (std::size_t m = 0; m < used.size(); ++m)
        if (used[m]) order.push_back(int(m));
    // Stable, so materials with equal counts keep the model's order and the result is repeatable.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return used[a] > used[b]; });
    std::vector<int> target(model.materials.size(), -1);
    // Ranks past the last place share it: with a limit of 4, ranks 3, 4 and 5 would all map to
    // order[3].
    for (std::size_t i = 0; i < order.size(); ++i) target[order[i]] = order[std::min(i, kMostMaterials - 1)];
    if (order.size() > kMostMaterials) {
        ModelMaterial& shared = model.materials[order[kMostMaterials - 1]];
        Vec3 sum;
        double weight = 0;
        // The average is weighted by triangles: 300 at 1.0 and 100 at 0.0 give 0.75. `order` holds
        // only materials in use, so the weight is not zero.
        for (std::size_t i = kMostMaterials - 1; i < order.size(); ++i) {
            sum = sum + vec(model.materials[order[i]].colour) * double(used[order[i]]);
            weight += double(used[order[i]]);
        }
        shared.colour = floats(sum * (1.0 / weight));
        shared.colourPicture = shared.heightPicture = shared.normalPicture = -1;
        report.leaveOut("materials merged into one (too many)", int(order.size() - kMostMaterials + 1));
    }

    std::vector<std::size_t> merged(model.materials.size());
    for (const TriangleGroup& g : model.groups) merged[target[g.material]] += g.triangles.size();
    // Rounds up for each material: 2500 triangles in pieces of 1000 count as 3.
    auto piecesOf = [&](std::size_t size) {
        std::size_t count = 0;
        for (std::size_t triangles : merged) count += (triangles + size - 1) / size;
        return count;
    };
    // Doubled until the pieces fit. Each material in use needs at least one, so the loop can end
    // only if kMostGroups is no smaller than their number.
    std::size_t pieceSize = kGroupTriangles;
    while (piecesOf(pieceSize) > kMostGroups) pieceSize *= 2;
    if (pieceSize > kGroupTriangles)
        report.note("groups of up to " + std::to_string(pieceSize) + " triangles: more than the viewer draws in one");

    std::vector<TriangleGroup> pieces;
    std::size_t dropped = 0;
    for (std::size_t i = 0; i < order.size() && i < kMostMaterials; ++i) {
        const int material = order[i];
        TriangleGroup piece;
        // Maps a source group's vertex to its place in the current piece, with UINT32_MAX for not
        // yet copied. It is reset for each source group and each new piece, as its entries hold
        // for that pair alone.
        std::vector<std::uint32_t> renumbered;
        // Mending may drop every triangle, so the piece is tested again before it is stored.
        // Either way the next one starts empty.
        auto finish = [&] {
            if (piece.triangles.empty()) return;
            dropped += MendTangentFrames(piece);
            if (!piece.triangles.empty()) pieces.push_back(std::move(piece));
            piece = TriangleGroup{};
        };
        for (const TriangleGroup& g : model.groups) {
            if (target[g.material] != material) continue;
            renumbered.assign(g.vertices.size(), UINT32_MAX);
            for (const auto& t : g.triangles) {
                // Tested before a triangle is added, so a full piece is closed here only when
                // another triangle follows.
                if (piece.triangles.size() == pieceSize) {
                    finish();
                    renumbered.assign(g.vertices.size(), UINT32_MAX);
                }
                piece.material = material;
                piece.hasUv = true;
                std::array<std::uint32_t, 3> out;
                for (int k = 0; k < 3; ++k) {
                    if (renumbered[t[k]] == UINT32_MAX) {
                        renumbered[t[k]] = std::uint32_t(piece.vertices.size());
                        piece.vertices.push_back(g.vertices[t[k]]);
                    }
                    out[k] = renumbered[t[k]];
                }
                piece.triangles.push_back(out);
            }
        }
        finish();
    }
    report.leaveOut("triangles without area", int(dropped));
    return pieces;
}
