// The loader's hashed welding and one-pass smoothing against the plain quadratic searches they
// replace, bit for bit, on generated models full of repeated, signed-zero and NaN values, with
// polygons cut into triangles.
#include <cmath>
#include <memory>

#include "assets/obj_load.h"
#include "tests/assets/assets_fixture.h"

namespace {

using WeldReferenceTest = AssetsTest;

// Builds the expected mesh by exhaustive search and compares it with the loader's result for the
// same text file. The test writes a model from generatedModel, loads it once with loadModel and
// once with referenceLoad, then compares them sub by sub. referenceLoad shares the loader's
// reading stages, so only smoothing and welding differ between the two sides. Smoothing must come
// before welding, because vertexOf copies the frames that smoothQuadratic leaves in the positions.
struct ReferenceSub {
    std::vector<MeshVertex> vertices;
    std::vector<Triangle> triangles;
};

// For every position, the frames of every face that uses it, in face order.
void smoothQuadratic(ObjLoad* load) {
    for (uint32_t p = 0; p < load->counted.positions; p++) {
        Vector n{0, 0, 0}, t{0, 0, 0}, b{0, 0, 0};
        for (uint32_t f = 0; f < load->read.faces; f++) {
            const ObjFace& face = load->faces[f];
            // A face that names p at two corners still adds its frame once: corners 5, 5, 9 give
            // position 5 a single contribution.
            if (face.position[0] != p && face.position[1] != p && face.position[2] != p) continue;
            Vector fn, ft, fb;
            if (!FaceFrame(load, face, &fn, &ft, &fb)) continue;
            // Float addition depends on order, so the sums must follow face order to match to the
            // last bit.
            n = {n.x + fn.x, n.y + fn.y, n.z + fn.z};
            t = {t.x + ft.x, t.y + ft.y, t.z + ft.z};
            b = {b.x + fb.x, b.y + fb.y, b.z + fb.z};
        }
        load->positions[p].normal = n;
        load->positions[p].tangent = t;
        load->positions[p].bitangent = b;
    }
    FinishFrames(load);
}

MeshVertex vertexOf(const ObjLoad* load, const ObjFace& face, int c) {
    const ObjPosition& p = load->positions[face.position[c]];
    const Vector n = CornerNormal(load, face.position[c], face.normal[c]);
    const ObjTexCoord t = CornerTexCoord(load, face.texCoord[c]);
    // Zeroing matters because identical compares the whole vertex, including the colour channels
    // that are not set below.
    MeshVertex v{};
    v.x = p.point.x;
    v.y = p.point.y;
    v.z = p.point.z;
    v.color0[3] = v.color1[3] = 1.0f;
    v.u = t.u;
    v.v = t.v;
    v.nx = n.x;
    v.ny = n.y;
    v.nz = n.z;
    v.tx = p.tangent.x;
    v.ty = p.tangent.y;
    v.tz = p.tangent.z;
    v.bx = p.bitangent.x;
    v.by = p.bitangent.y;
    v.bz = p.bitangent.z;
    return v;
}

// Float equality makes 0 and -0 match, while a NaN in a compared field matches nothing, not even
// itself. Tangents, bitangents and colours are not compared, so a welded corner takes those of the
// first vertex that matched.
bool same(const MeshVertex& a, const MeshVertex& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z && a.nx == b.nx && a.ny == b.ny && a.nz == b.nz && a.u == b.u &&
           a.v == b.v;
}

// Bit for bit, except that NaNs match whatever their sign and payload: the compiler may swap
// the operands of an addition, which changes which NaN comes out.
bool identical(const MeshVertex& a, const MeshVertex& b) {
    // Walking the struct from x needs x to be its first member and every member to be a float,
    // with no padding.
    const float* fa = &a.x;
    const float* fb = &b.x;
    for (size_t i = 0; i < sizeof(MeshVertex) / sizeof(float); i++)
        if (memcmp(&fa[i], &fb[i], sizeof(float)) != 0 && !(std::isnan(fa[i]) && std::isnan(fb[i]))) return false;
    return true;
}

// Every corner searches all the vertices collected so far.
std::vector<ReferenceSub> referenceLoad(const std::string& path) {
    auto load = std::make_unique<ObjLoad>();
    EXPECT_TRUE(StartObjLoad(load.get(), path.c_str()) && CountLines(load.get()) && ReadFaceGeometry(load.get()));
    smoothQuadratic(load.get());
    std::vector<ReferenceSub> subs;
    // Runs on across subs without a reset: if the first has 5 triangles, the second starts at face
    // 5.
    uint32_t cursor = 0;
    for (uint32_t k = 0; k < load->object->subCount; k++) {
        ReferenceSub sub;
        for (uint32_t j = 0; j < load->object->subs[k]->triangleCount; j++, cursor++) {
            Triangle triangle{};
            for (int c = 0; c < 3; c++) {
                const MeshVertex v = vertexOf(load.get(), load->faces[cursor], c);
                // The lowest matching index wins. With four vertices and no match, i stops at 4,
                // which is the slot push_back then fills.
                uint32_t i = 0;
                while (i < sub.vertices.size() && !same(sub.vertices[i], v)) i++;
                if (i == sub.vertices.size()) sub.vertices.push_back(v);
                triangle.index[c] = float(i);
            }
            sub.triangles.push_back(triangle);
        }
        subs.push_back(std::move(sub));
    }
    // The reference subs hold their own copies, so the object can be freed; load itself lives
    // until the return.
    EndObjLoad(load.get());
    KOV_FreeObject(load->object);
    return subs;
}

// A model over small pools of values, so that many corners agree and some nearly do.
std::string generatedModel(uint32_t seed, int faces) {
    uint32_t state = seed;
    auto next = [&](uint32_t range) {
        state = state * 1664525u + 1013904223u;
        // The low bits of such a generator repeat quickly, so they are dropped before the
        // remainder is taken.
        return (state >> 8) % range;
    };
    const char* values[] = {"0", "-0", "1", "0.5", "-0.25", "0.1", "0.30000001", "nan"};
    // "nan" must stay last: a range of 7 leaves it out, and about one draw in 200 uses all 8
    // entries.
    auto value = [&]() { return values[next(next(200) == 0 ? 8 : 7)]; };
    std::string text;
    const int positions = 30, texCoords = 6, normals = 4;
    // Positions are finite (the loader refuses others); NaN normals and coordinates are replaced.
    auto finite = [&]() { return values[next(7)]; };
    for (int i = 0; i < positions; i++) text += std::string("v ") + finite() + " " + finite() + " " + finite() + "\n";
    for (int i = 0; i < texCoords; i++) text += std::string("vt ") + value() + " " + value() + "\n";
    for (int i = 0; i < normals; i++) text += std::string("vn ") + value() + " " + value() + " " + value() + "\n";
    for (int f = 0; f < faces; f++) {
        if (next(300) == 0) text += "usemtl m" + std::to_string(next(3)) + "\n";
        text += "f";
        const int corners = next(5) == 0 ? 4 + int(next(3)) : 3;
        // Drawn once per face, so all its corners are written in the same layout.
        const uint32_t form = next(4);
        for (int c = 0; c < corners; c++) {
            // OBJ indices count from 1, giving 1 to 30 here.
            const std::string p = std::to_string(1 + next(positions));
            const std::string t = std::to_string(1 + next(texCoords));
            const std::string n = std::to_string(1 + next(normals));
            text += " " + (form == 0 ? p : form == 1 ? p + "/" + t : form == 2 ? p + "//" + n : p + "/" + t + "/" + n);
        }
        text += "\n";
    }
    return text;
}

TEST_F(WeldReferenceTest, FastLoaderMatchesTheQuadraticOneBitForBit) {
    for (uint32_t seed : {1u, 2u, 3u, 77u, 1234u}) {
        const std::string path = write("gen" + std::to_string(seed) + ".obj", generatedModel(seed, 2000));
        const Loaded fast = loadModel(path);
        ASSERT_NE(fast.model, nullptr) << fast.err;
        const std::vector<ReferenceSub> reference = referenceLoad(path);
        ASSERT_EQ(fast.model->subCount, reference.size());
        uint32_t welded = 0;
        for (uint32_t k = 0; k < reference.size(); k++) {
            const Sub* sub = fast.model->subs[k];
            ASSERT_EQ(sub->vertexCount, reference[k].vertices.size()) << "seed " << seed << " sub " << k;
            ASSERT_EQ(sub->triangleCount, reference[k].triangles.size());
            for (uint32_t i = 0; i < sub->vertexCount; i++)
                EXPECT_TRUE(identical(sub->vertices[i], reference[k].vertices[i])) << "seed " << seed << " vertex " << i;
            EXPECT_EQ(memcmp(sub->triangles, reference[k].triangles.data(), sub->triangleCount * sizeof(Triangle)), 0)
                << "seed " << seed << " sub " << k;
            // Counts corners that reused a vertex: 100 triangles with 180 vertices add 120.
            welded += 3 * sub->triangleCount - sub->vertexCount;
        }
        EXPECT_GT(welded, 500u) << "the generated model should share many corners";
    }
}

}  // namespace
