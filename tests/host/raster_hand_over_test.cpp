// A batch handed over as it is written: the draw of exactly that batch takes it as handed over,
// without reading the arrays again, and draws what a fetch would have drawn; every other draw
// reads its arrays as always.
#include <thread>

#include "platform/hand_over.h"
#include "tests/host/raster_scene.h"

namespace raster_test {

namespace {

constexpr uint32_t kSize = 48;
constexpr uint32_t kWriters = 4;

struct Batch {
    std::vector<DrawVertex> records;
    std::vector<uint32_t> indices;
};

// A jittered mesh over the whole bitmap, each vertex of its own colour.
Batch Mesh() {
    std::vector<Vertex> mesh;
    Batch batch;
    JitteredMesh(-1.5f, -1.5f, kSize + 1.5f, kSize + 1.5f, 40, 40, 3, false, mesh, batch.indices);  // 3,200 triangles
    for (size_t n = 0; n < mesh.size(); ++n) {
        mesh[n].r = float(n % 7) / 6.0f;
        mesh[n].g = float(n % 5) / 4.0f;
        mesh[n].w = 1.0f + float(n % 3);
    }
    batch.records = Records(mesh);
    return batch;
}

void Paint(Batch& batch, float r, float g) {
    for (DrawVertex& record : batch.records) {
        record.color0[0] = r;
        record.color0[1] = g;
        record.color0[2] = 0.0f;
        record.tex0[2] = record.tex1[2] = 1.0f;  // one weight: the colour comes out exact
    }
}

// The batch handed over by writer threads, each a quarter of the records and of the indices;
// the last quarter of each is left out where told.
void HandOver(W3D_Context* context, const Batch& batch, bool allRecords = true, bool allIndices = true) {
    const uint32_t vertices = uint32_t(batch.records.size()), indices = uint32_t(batch.indices.size());
    W3D_HandOver* handOver =
        IHandOver->Begin(context, batch.records.data(), W3D_DRAWVERTEX_BYTES, vertices, batch.indices.data(), indices);
    ASSERT_NE(handOver, nullptr);
    std::vector<std::thread> writers;
    for (uint32_t k = 0; k < kWriters; ++k)
        writers.emplace_back([=] {
            const bool last = k + 1 == kWriters;
            const uint32_t v0 = vertices * k / kWriters, v1 = vertices * (k + 1) / kWriters;
            const uint32_t i0 = indices * k / kWriters, i1 = indices * (k + 1) / kWriters;
            if (allRecords || !last) IHandOver->Vertices(handOver, v0, v1 - v0);
            if (allIndices || !last) IHandOver->Indices(handOver, i0, i1 - i0);
        });
    for (std::thread& writer : writers) writer.join();
}

void Draw(Session& session, const Batch& batch, uint32_t indexType = W3D_INDEX_ULONG, const void* indices = nullptr) {
    session.W3D().W3D_InterleavedArray(session.Context(), const_cast<DrawVertex*>(batch.records.data()),
                                       W3D_DRAWVERTEX_BYTES, W3D_VERTEXFORMAT_DRAWVERTEX, W3D_ARRAYFLAG_DEFAULT);
    session.W3D().W3D_DrawElements(session.Context(), W3D_PRIMITIVE_TRIANGLES, indexType,
                                   uint32_t(batch.indices.size()), indices ? indices : batch.indices.data());
}

class HandedOver : public ::testing::TestWithParam<Workers> {
protected:
    HandedOver() : workers_(GetParam()), session_(HostWarp3DInterface(), kSize, kSize) {}
    W3D_Context* Context() { return session_.Context(); }

    WorkerSettings workers_;
    Session session_;
};

TEST_P(HandedOver, TheDrawOfWhatWasHandedOverTakesItAndDrawsWhatAFetchDraws) {
    Batch batch = Mesh();
    Session fetched(HostWarp3DInterface(), kSize, kSize);
    Draw(fetched, batch);
    const std::vector<uint32_t> expected = fetched.Picture().pixels;

    HandOver(Context(), batch);
    // Changed behind the driver's back, to see that the draw does not read them again.
    Paint(batch, 0.0f, 1.0f);
    Draw(session_, batch);
    const std::vector<uint32_t>& pixels = session_.Picture().pixels;
    for (size_t n = 0; n < pixels.size(); ++n)
        ASSERT_EQ(pixels[n], expected[n]) << "pixel " << n % kSize << "," << n / kSize;
}

// After the hand-over the records turn green; a draw that must fetch draws them green.
struct Unclaimed {
    const char* name;
    std::function<void(Session& session, Batch& batch)> draw;
};

const Unclaimed kUnclaimed[] = {
    {"a record left out",
     [](Session& s, Batch& b) {
         HandOver(s.Context(), b, false, true);
         Paint(b, 0, 1);
         Draw(s, b);
     }},
    {"an index left out",
     [](Session& s, Batch& b) {
         HandOver(s.Context(), b, true, false);
         Paint(b, 0, 1);
         Draw(s, b);
     }},
    {"other records drawn",
     [](Session& s, Batch& b) {
         HandOver(s.Context(), b);
         Batch copy = b;
         Paint(copy, 0, 1);
         Draw(s, copy, W3D_INDEX_ULONG, b.indices.data());
         s.Picture();  // while the copy lives
     }},
    {"other indices drawn",
     [](Session& s, Batch& b) {
         HandOver(s.Context(), b);
         Paint(b, 0, 1);
         const std::vector<uint32_t> copy = b.indices;
         Draw(s, b, W3D_INDEX_ULONG, copy.data());
         s.Picture();
     }},
    {"16-bit indices drawn",
     [](Session& s, Batch& b) {
         HandOver(s.Context(), b);
         Paint(b, 0, 1);
         const std::vector<uint16_t> words(b.indices.begin(), b.indices.end());
         Draw(s, b, W3D_INDEX_UWORD, words.data());
         s.Picture();
     }},
    {"perspective switched off since",
     [](Session& s, Batch& b) {
         HandOver(s.Context(), b);
         Paint(b, 0, 1);
         s.State(W3D_PERSPECTIVE, false);
         Draw(s, b);
     }},
    {"handed over on another context",
     [](Session& s, Batch& b) {
         Session other(HostWarp3DInterface(), kSize, kSize);
         HandOver(other.Context(), b);
         Paint(b, 0, 1);
         Draw(s, b);
     }},
    {"taken by the draw before",
     [](Session& s, Batch& b) {
         HandOver(s.Context(), b);
         Draw(s, b);
         s.Picture();
         Paint(b, 0, 1);
         Draw(s, b);
     }},
    {"a draw in between",
     [](Session& s, Batch& b) {
         HandOver(s.Context(), b);
         Batch other = Mesh();
         Draw(s, other);
         s.Picture();
         Paint(b, 0, 1);
         Draw(s, b);
     }},
};

TEST_P(HandedOver, EveryOtherDrawReadsItsArrays) {
    for (const Unclaimed& c : kUnclaimed) {
        Session session(HostWarp3DInterface(), kSize, kSize);
        Batch batch = Mesh();
        Paint(batch, 1, 0);
        c.draw(session, batch);
        const std::vector<uint32_t>& pixels = session.Picture().pixels;
        for (size_t n = 0; n < pixels.size(); ++n)
            ASSERT_EQ(pixels[n], 0xff00ff00u) << c.name << ", pixel " << n % kSize << "," << n / kSize;
    }
}

TEST(HandOver, OnlyTheSoftwareDriversLiveContextsTakeOne) {
    Batch batch = Mesh();
    W3D_Context* gone;
    {
        Session session(HostWarp3DInterface(), kSize, kSize);
        gone = session.Context();
    }
    const uint32_t count = uint32_t(batch.indices.size());
    EXPECT_EQ(IHandOver->Begin(gone, batch.records.data(), W3D_DRAWVERTEX_BYTES, 1, batch.indices.data(), count),
              nullptr);
    EXPECT_EQ(IHandOver->Begin(nullptr, batch.records.data(), W3D_DRAWVERTEX_BYTES, 1, batch.indices.data(), count),
              nullptr);
    Session session(HostWarp3DInterface(), kSize, kSize);
    // Records shorter than the layout it reads are refused.
    EXPECT_EQ(IHandOver->Begin(session.Context(), batch.records.data(), W3D_DRAWVERTEX_BYTES - 4, 1,
                               batch.indices.data(), count),
              nullptr);
}

INSTANTIATE_TEST_SUITE_P(Workers, HandedOver, ::testing::ValuesIn(WorkerCases()));

}  // namespace

}  // namespace raster_test
