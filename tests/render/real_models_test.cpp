// Models made elsewhere (Debian's assimp test models), read by the engine's own loader and
// drawn as the demo draws: every one that loads with triangles that have an area shows more
// than the clear colour.
#include <filesystem>

#include "tests/render/scene_fixture.h"

namespace {

// With buffers for whole real models and the demo's light at the eye.
class RealModelsTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        vertices_.assign(kRoom, DrawVertex{});
        indices_.assign(kRoom, 0u);
        WS->vertices = vertices_.data();
        WS->indices = indices_.data();
        WS->vertexCapacity = WS->indexCapacity = kRoom;
        WS->lightCount = 1;
        WS->lights[0] = Light{{0, 0, 0}, 1.0f / 1900, {0, 0, 0}, 0, {0, 0, 0}, 1.5f, LIGHT_DYNAMIC};
    }

    struct View {
        float tilt, turn;  // about x, then about y
    };

    void draw(Sub* sub, const View& view) {
        KOV_SetViewMatrix(0, 0, 0, 0, 0, 0, 1);
        KOV_SetBoundingBox(sub);
        kovPushMatrix();
        KOV_SetModelMatrix(0, 0, -30, view.tilt, view.turn, 0, 10);
        KOV_RenderSub(sub);
        kovPopMatrix();
    }

    static constexpr uint32_t kRoom = 200000;
    std::vector<DrawVertex> vertices_;
    std::vector<uint32_t> indices_;
};

// Centred on the origin and scaled to the demo's framing, a radius of about 1.5.
void frame(Object* model) {
    float low[3] = {1e30f, 1e30f, 1e30f}, high[3] = {-1e30f, -1e30f, -1e30f};
    for (Sub* sub : model->subs)
        for (uint32_t i = 0; sub && i < sub->vertexCount; i++) {
            const float* p = &sub->vertices[i].x;
            for (int c = 0; c < 3; c++) low[c] = std::fmin(low[c], p[c]), high[c] = std::fmax(high[c], p[c]);
        }
    float radius = 0.0f;
    for (int c = 0; c < 3; c++) radius = std::fmax(radius, (high[c] - low[c]) / 2);
    for (Sub* sub : model->subs)
        for (uint32_t i = 0; sub && i < sub->vertexCount; i++) {
            float* p = &sub->vertices[i].x;
            for (int c = 0; c < 3; c++) p[c] = (p[c] - (low[c] + high[c]) / 2) * (radius > 0 ? 1.5f / radius : 1.0f);
        }
}

// Triangles whose corners do not lie on one line.
uint32_t trianglesWithArea(const Object* model) {
    uint32_t count = 0;
    for (const Sub* sub : model->subs)
        for (uint32_t j = 0; sub && j < sub->triangleCount; j++) {
            const MeshVertex* v[3];
            for (int c = 0; c < 3; c++) v[c] = &sub->vertices[uint32_t(sub->triangles[j].index[c])];
            const double a[3] = {v[1]->x - v[0]->x, v[1]->y - v[0]->y, v[1]->z - v[0]->z};
            const double b[3] = {v[2]->x - v[0]->x, v[2]->y - v[0]->y, v[2]->z - v[0]->z};
            const double cross[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
            count += cross[0] != 0 || cross[1] != 0 || cross[2] != 0;
        }
    return count;
}

TEST_F(RealModelsTest, EveryModelWithTrianglesIsSeen) {
    const std::filesystem::path folder = "/usr/share/assimp/models/OBJ";
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.path().extension() == ".obj") files.push_back(entry.path());
    if (files.empty()) GTEST_SKIP() << "assimp-testmodels is not installed";
    std::sort(files.begin(), files.end());
    int drawn = 0;
    for (const auto& file : files) {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        model_ = KOV_OpenWavefront(file.c_str());
        testing::internal::GetCapturedStderr();
        testing::internal::GetCapturedStdout();
        if (model_ && trianglesWithArea(model_) > 0) {
            frame(model_);
            // Seen from around and from above and below: faces wound either way, in any plane,
            // show somewhere.
            size_t changed = 0;
            const View views[] = {{0, 0}, {0.6f, 1.6f}, {0.6f, 3.2f}, {0.6f, 4.7f}, {0.6f, 0.8f}, {-1.2f, -0.8f}};
            for (const View& view : views) {
                clearFrame();
                const double far = 0.5;  // each view on a depth buffer of its own
                IWarp3D->W3D_ClearZBuffer(WS->context, &far);
                const uint32_t clear = image().pixels[0] & 0xffffff;
                for (Sub* sub : model_->subs)
                    if (sub && sub->triangleCount) draw(sub, view);
                for (uint32_t pixel : image().pixels) changed += (pixel & 0xffffff) != clear;
            }
            EXPECT_GT(changed, 50u) << file << " shows only the clear colour";
            drawn++;
        }
        KOV_FreeObject(model_);
        model_ = nullptr;
        for (uint32_t i = 0; i < WS->textureCount; i++) KOV_FreeTexture(int32_t(i));
        for (uint32_t i = 0; i < WS->materialCount; i++) KOV_FreeMaterial(int32_t(i));
        WS->textureCount = WS->materialCount = 0;
    }
    EXPECT_GT(drawn, 0);
}

}  // namespace
