/*
 * Sets up the workspace, render state and model once, so that each later draw only varies the
 * time.
 */
#include "tests/bench/demo_model_frame.h"

#include "app/demo.h"
#include "assets/objects.h"
#include "assets/wavefront.h"
#include "platform/workspace.h"

namespace {

constexpr uint32_t kCapacity = 500000;  // as the demo opens its workspace

}  // namespace

std::string DemoModelPath() { return QUORVEX_RUN_DIR "/Datas/Vusk/Vusk.obj"; }

DemoModelReplay::DemoModelReplay(Warp3DIFace* iface, BitMap* bitmap)
    : iface_(iface), workspace_(iface, bitmap, kCapacity) {
    if (!workspace_.ready()) return;
    KOV_SetFixedStates();
    iface_->W3D_SetZCompareMode(WS->context, W3D_Z_GREATER);
    iface_->W3D_SetDrawRegion(WS->context, bitmap, 0, nullptr);
    ztrick = 0.5f;
    WS->lightCount = 1;
    model_ = KOV_OpenWavefront(DemoModelPath().c_str());
    // A model without a first sub counts as not loaded: it is freed here and Ready() stays false.
    if (model_ != nullptr && model_->subs[0] == nullptr) {
        KOV_FreeObject(model_);
        model_ = nullptr;
    }
}

DemoModelReplay::~DemoModelReplay() { KOV_FreeObject(model_); }

void DemoModelReplay::Draw(unsigned n) {
    // Time is in microseconds, so n = 60 gives 1000020; n up to 128846 fits int32_t.
    DrawFrame(model_, int32_t(n * 16667u));
    iface_->W3D_WaitIdle(WS->context);
}
