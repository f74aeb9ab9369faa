// A WorkSpace made by hand, without a display, and small meshes for the pipeline tests.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "assets/objects.h"
#include "assets/textures.h"
#include "maths/maths.h"
#include "platform/exec.h"
#include "platform/workspace.h"
#include "render/material.h"
#include "tests/support/recording_warp3d.h"

// Gives a test a usable global WS with no display or context: the meshes and fixture keep their
// storage in vectors, and WS and Sub only hold raw pointers into them. A test fills a TestMesh,
// calls finish() last, and passes the Sub to a pipeline stage. The stage writes to WS->vertices
// and WS->indices, which drawn() and indices() read back. Those vectors must not grow once their
// addresses have been handed out.
inline MeshVertex meshVertex(float x, float y, float z) {
    MeshVertex v{};
    v.x = x;
    v.y = y;
    v.z = z;
    v.color0[3] = 1.0f;
    v.color1[3] = 1.0f;
    v.nz = 1.0f;  // facing +z, tangent +x, bitangent +y
    v.tx = 1.0f;
    v.by = 1.0f;
    return v;
}

// A Sub over vectors the test owns; its box follows the vertices.
struct TestMesh {
    std::vector<MeshVertex> vertices;
    std::vector<Triangle> triangles;
    Sub sub{};

    // Call again after adding vertices or triangles: push_back can move the storage and leave the
    // Sub's pointers and counts stale. An empty mesh has no extent, so its box is left zeroed.
    Sub* finish() {
        sub.vertices = vertices.data();
        sub.vertexCount = static_cast<uint32_t>(vertices.size());
        sub.triangles = triangles.data();
        sub.triangleCount = static_cast<uint32_t>(triangles.size());
        sub.lightMode = 1;
        if (!vertices.empty()) KOV_SetBoundingBox(&sub);
        return &sub;
    }
    // Indices are floats because Triangle stores them that way.
    void triangle(float i0, float i1, float i2) { triangles.push_back(Triangle{{i0, i1, i2}}); }
};

class PipelineTest : public ::testing::Test {
protected:
    static constexpr uint32_t kCapacity = 4096;
    static constexpr uint32_t kWidth = 640;
    static constexpr uint32_t kHeight = 360;

    void SetUp() override {
        workspace_ = std::make_unique<WorkSpace>();
        vertexBuffer_.assign(kCapacity, DrawVertex{});
        indexBuffer_.assign(kCapacity, 0u);
        WS = workspace_.get();
        WS->vertices = vertexBuffer_.data();
        WS->indices = indexBuffer_.data();
        WS->vertexCapacity = kCapacity;
        WS->indexCapacity = kCapacity;
        WS->width = kWidth;
        WS->height = kHeight;
        // The stack top must point into this workspace before the matrix calls below.
        WS->stackTop = &WS->matrixStack[0];
        kovMatrixMode(0);
        kovLoadIdentity();
        // With the near plane at 1, 1.7777778 is the aspect 640 / 360.
        kovFrustum(-1.7777778f, 1.7777778f, -1.0f, 1.0f, 1.0f, 3000.0f);
        ztrick = 0.5f;
    }

    void TearDown() override {
        // Materials are freed while WS still points at the workspace that holds them.
        for (int i = 0; i < MAX_MATERIALS; i++) KOV_FreeMaterial(i);
        WS = nullptr;
        ztrick = 0.5f;
    }

    // Material slot index, allocated the way the material loader does.
    void setMaterial(int index, int32_t diffuseTexture, int32_t normalTexture) {
        // Frees what the slot held, so a test may set the same index twice.
        KOV_FreeMaterial(index);
        auto* material = static_cast<Material*>(IExec->AllocVec(sizeof(Material), MEMF_CLEAR));
        material->diffuseTexture = diffuseTexture;
        material->normalTexture = normalTexture;
        WS->materials[index] = material;
        // The count only grows: setting slot 1 and then slot 0 leaves it at 2.
        if (static_cast<uint32_t>(index) >= WS->materialCount) WS->materialCount = index + 1;
    }

    // Texture slots 0 to count - 1, each with a texture object of the recording rasterizer.
    void setTextures(RecordingWarp3D& raster, int count) {
        // Resized before the loop takes addresses, since growing may move the elements.
        textures_.resize(size_t(count));
        for (int i = 0; i < count; i++) {
            textures_[i].handle = raster.makeTexture();
            WS->textures[i] = &textures_[i];
        }
        WS->textureCount = uint32_t(count);
    }

    DrawVertex& drawn(uint32_t i) { return WS->vertices[i]; }
    std::vector<uint32_t> indices() const { return {WS->indices, WS->indices + WS->indexCount}; }

    std::vector<Texture> textures_;

private:
    std::unique_ptr<WorkSpace> workspace_;
    std::vector<DrawVertex> vertexBuffer_;
    std::vector<uint32_t> indexBuffer_;
};
