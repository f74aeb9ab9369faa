/*
 * Builds the combiner's stages from a tag list and answers which arguments a stage reads. Parsing
 * is a walk with a current stage: a stage tag selects it and the tags after it change it, so their
 * order matters. The result is assembled in a local copy that replaces the caller's combiner only
 * after every tag has passed.
 */
#include "host/w3d/combiner.h"

#include "host/exec/tag_list.h"
#include "platform/warp3d.h"

namespace host::w3d {

namespace {

CombinerStage DefaultStage() { return {W3D_COMBINE_MODULATE, W3D_ARG_TEXTURE, W3D_ARG_PREVIOUS}; }

bool ValidColorOp(uintptr_t op) {
    return op == W3D_COMBINE_DOT3 || op == W3D_COMBINE_MODULATE || op == W3D_COMBINE_ADD || op == W3D_COMBINE_DISABLE ||
           op == W3D_COMBINE_SELECT_PREVIOUS;
}

bool ValidArgument(uintptr_t arg) {
    return arg == W3D_ARG_PREVIOUS || arg == W3D_ARG_DIFFUSE || arg == W3D_ARG_TEXTURE || arg == W3D_ARG_SPECULAR;
}

int CountActive(const Combiner& combiner) {
    // Stops at the first disabled stage, so with stages 0 and 2 enabled and 1 disabled the count
    // is 1.
    int active = 0;
    while (active < kCombinerStages && combiner.stages[active].colorOp != W3D_COMBINE_DISABLE) ++active;
    return active;
}

}  // namespace

Combiner DefaultCombiner() {
    Combiner combiner{};
    combiner.stages[0] = DefaultStage();
    for (int n = 1; n < kCombinerStages; ++n)
        combiner.stages[n] = {W3D_COMBINE_DISABLE, W3D_ARG_TEXTURE, W3D_ARG_PREVIOUS};
    combiner.activeStages = 1;
    return combiner;
}

bool ParseCombiner(const TagItem* tags, Combiner& combiner) {
    if (tags == nullptr) return false;
    Combiner parsed{};
    // Stage 0 starts disabled too, unlike in DefaultCombiner, so a list naming no stage parses to
    // zero active stages.
    for (CombinerStage& stage : parsed.stages) stage = {W3D_COMBINE_DISABLE, W3D_ARG_TEXTURE, W3D_ARG_PREVIOUS};
    CombinerStage* stage = nullptr;
    for (const TagItem& tag : TagList(tags)) {
        uintptr_t value = tag.ti_Data;
        if (tag.ti_Tag == W3D_BLEND_STAGE) {
            if (value >= kCombinerStages) return false;
            // Naming a stage again puts it back to its defaults and drops what earlier tags set.
            stage = &parsed.stages[value];
            *stage = DefaultStage();
            continue;
        }
        // An operation or argument ahead of the first stage tag has no stage to go to.
        if (stage == nullptr) return false;
        switch (tag.ti_Tag) {
            case W3D_BLEND_COLOR_OP:
                if (!ValidColorOp(value)) return false;
                stage->colorOp = static_cast<uint32_t>(value);
                break;
            case W3D_BLEND_COLOR_ARG1:
            case W3D_BLEND_COLOR_ARG2:
                if (!ValidArgument(value)) return false;
                (tag.ti_Tag == W3D_BLEND_COLOR_ARG1 ? stage->arg1 : stage->arg2) = static_cast<uint32_t>(value);
                break;
            case W3D_BLEND_ALPHA_OP:
                // The only alpha operation: the previous alpha, times the texture's when the stage reads one.
                if (value != W3D_COMBINE_SELECT_PREVIOUS) return false;
                break;
            default: return false;
        }
    }
    parsed.activeStages = CountActive(parsed);
    combiner = parsed;
    return true;
}

bool StageReads(const CombinerStage& stage, uint32_t argument) {
    // Such a stage may still hold the default texture argument, which it does not use, so its
    // arguments are not consulted.
    if (stage.colorOp == W3D_COMBINE_SELECT_PREVIOUS) return argument == W3D_ARG_PREVIOUS;
    return stage.arg1 == argument || stage.arg2 == argument;
}

}  // namespace host::w3d
