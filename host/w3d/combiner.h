// The three-stage texture combiner: what each stage computes, from which arguments.
#pragma once
#include <cstdint>

#include "platform/types.h"

namespace host::w3d {

constexpr int kCombinerStages = 3;

struct CombinerStage {
    uint32_t colorOp;  // W3D_COMBINE_DOT3, _MODULATE, _ADD or _SELECT_PREVIOUS; _DISABLE ends the chain
    uint32_t arg1, arg2;
};

struct Combiner {
    CombinerStage stages[kCombinerStages];
    int activeStages;  // stages before the first disabled one
};

// Before any tag list: stage 0 modulates its texture with the diffuse colour.
Combiner DefaultCombiner();
// A tag list programs the combiner afresh: stages it names take their defaults for what it leaves
// out, stages it does not name are disabled. False (combiner untouched) on an unknown tag or value.
bool ParseCombiner(const TagItem* tags, Combiner& combiner);

// Whether a stage reads the given argument; a stage that reads its texture also takes its alpha.
bool StageReads(const CombinerStage& stage, uint32_t argument);

}  // namespace host::w3d
