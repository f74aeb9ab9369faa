#include "demo_model_frame.h"

#include "raster_frame.h"

#include "app/demo.h"
#include "assets/objects.h"
#include "assets/textures.h"
#include "assets/wavefront.h"
#include "maths/maths.h"
#include "platform/workspace.h"
#include "render/batchs.h"
#include "render/material.h"

namespace {

constexpr uint32_t kCapacity = 500000;  // as the demo opens its workspace

}  // namespace

std::string DemoModelPath() { return QUORVEX_RUN_DIR "/Datas/Vusk/Vusk.obj"; }

DemoModelReplay::DemoModelReplay(Warp3DIFace* iface, uint32_t width, uint32_t height, BitMap* bitmap)
    : iface_(iface), vertices_(kCapacity), indices_(kCapacity), workspace_(new WorkSpace{}) {
    WS = workspace_;
    IWarp3D = iface_;
    WS->vertices = vertices_.data();
    WS->indices = indices_.data();
    WS->vertexCapacity = WS->indexCapacity = kCapacity;
    WS->width = width;
    WS->height = height;
    WS->depth = 32;
    WS->stackTop = &WS->matrixStack[0];
    kovMatrixMode(0);
    WS->context = OpenDemoContext(iface_, bitmap);
    if (WS->context == nullptr) return;
    KOV_SetFixedStates();
    iface_->W3D_SetZCompareMode(WS->context, W3D_Z_GREATER);
    kovFrustum(-1.7777778f, 1.7777778f, -1.0f, 1.0f, 1.0f, 3000.0f);
    iface_->W3D_SetDrawRegion(WS->context, bitmap, 0, nullptr);
    ztrick = 0.5f;
    WS->lightCount = 1;
    model_ = KOV_OpenWavefront(DemoModelPath().c_str());
    if (model_ != nullptr && model_->subs[0] == nullptr) {
        KOV_FreeObject(model_);
        model_ = nullptr;
    }
}

DemoModelReplay::~DemoModelReplay() {
    WS = workspace_;
    IWarp3D = iface_;
    KOV_FreeObject(model_);
    for (uint32_t i = 0; i < WS->materialCount; ++i) KOV_FreeMaterial(int(i));
    for (uint32_t i = 0; i < WS->textureCount; ++i) KOV_FreeTexture(int32_t(i));
    if (WS->context != nullptr) {
        iface_->W3D_FreeZBuffer(WS->context);
        iface_->W3D_DestroyContext(WS->context);
    }
    delete workspace_;
    WS = nullptr;
}

W3D_Context* DemoModelReplay::Context() const { return workspace_->context; }

void DemoModelReplay::Draw(unsigned n) {
    const int32_t elapsed = int32_t(n * 16667u);
    KOV_ClearZBuffer();
    iface_->W3D_LockHardware(WS->context);
    SetFlickeringLight(elapsed);
    KOV_SetViewMatrix(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
    Sub* sub = model_->subs[0];
    KOV_SetBoundingBox(sub);
    kovPushMatrix();
    KOV_SetModelMatrix(0.0f, 0.0f, -30.0f, 0.0f, float(elapsed * 0.000002), 0.0f, 10.0f);
    KOV_RenderSub(sub);
    kovPopMatrix();
    iface_->W3D_UnLockHardware(WS->context);
    iface_->W3D_WaitIdle(WS->context);
}
