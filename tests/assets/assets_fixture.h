// A WorkSpace made by hand with a recording rasterizer, files in a temporary folder, and a
// check that every engine allocation made by a test is released by the end of it.
#pragma once
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "assets/textures.h"
#include "assets/wavefront.h"
#include "host/exec/faults.h"
#include "host/w3d/texel_formats.h"
#include "host/w3d/texture_chain.h"
#include "platform/exec.h"
#include "platform/workspace.h"
#include "render/material.h"
#include "tests/support/recording_warp3d.h"
#include "tests/support/temp_dir.h"

// A DDS file: the header fields the loader reads, then `data` as the pixel data.
inline std::string ddsFile(uint32_t width, uint32_t height, uint32_t levels, const std::string& data) {
    std::string header(128, '\0');
    auto put32 = [&](size_t offset, uint32_t value) {
        for (int i = 0; i < 4; i++) header[offset + i] = char((value >> (8 * i)) & 0xff);
    };
    memcpy(header.data(), "DDS ", 4);
    put32(4, 124);
    put32(12, height);
    put32(16, width);
    put32(28, levels);
    return header + data;
}

// Bytes of the DXT1 levels of a chain from width x height, `levels` of them.
inline size_t dxt1ChainBytes(uint32_t width, uint32_t height, uint32_t levels) {
    size_t bytes = 0;
    for (; levels; levels--) {
        bytes += host::w3d::Dxt1LevelBytes(width, height);
        width = host::w3d::HalfSize(width);
        height = host::w3d::HalfSize(height);
    }
    return bytes;
}

inline std::string dxt1File(uint32_t width, uint32_t height, uint32_t levels, char fill = '\x55') {
    return ddsFile(width, height, levels, std::string(dxt1ChainBytes(width, height, levels), fill));
}

class AssetsTest : public ::testing::Test {
protected:
    void SetUp() override {
        baseline_ = host::faults::Live().allocations;
        workspace_ = std::make_unique<WorkSpace>();
        WS = workspace_.get();
        WS->context = raster_.context();
    }

    void TearDown() override {
        host::faults::Reset();
        for (Object* model : models_) KOV_FreeObject(model);
        for (uint32_t i = 0; i < WS->textureCount; i++) KOV_FreeTexture(int32_t(i));
        for (uint32_t i = 0; i < WS->materialCount; i++) KOV_FreeMaterial(int(i));
        WS = nullptr;
        EXPECT_EQ(host::faults::Live().allocations, baseline_) << "engine allocations leaked";
    }

    std::string write(const std::string& relative, const std::string& contents) const {
        return files_.write(relative, contents);
    }

    struct Loaded {
        Object* model;    // null when refused; freed by the fixture
        std::string out;  // the engine's own lines
        std::string err;  // why a file was refused
    };
    Loaded loadModel(const std::string& path) {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        Object* model = KOV_OpenWavefront(path.c_str());
        std::string err = testing::internal::GetCapturedStderr();
        std::string out = testing::internal::GetCapturedStdout();
        if (model) models_.push_back(model);
        return {model, out, err};
    }
    Loaded loadModelText(const std::string& text) { return loadModel(write("model.obj", text)); }

    size_t callsNamed(const std::string& name) const {
        size_t n = 0;
        for (const RasterCall& call : raster_.calls) n += call.name == name;
        return n;
    }

    RecordingWarp3D raster_;
    TempDir files_;

private:
    std::vector<Object*> models_;
    std::unique_ptr<WorkSpace> workspace_;
    int baseline_ = 0;
};
