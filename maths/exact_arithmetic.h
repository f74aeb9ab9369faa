// Include first in every maths source: each product and each sum is rounded on its own, so
// results are the same bits on every target (no fused multiply-add, whatever -march says).
#pragma once
#if defined(__clang__)
#pragma clang fp contract(off)
#elif defined(__GNUC__)
#pragma GCC optimize("fp-contract=off")
#endif
