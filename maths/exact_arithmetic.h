// Included by every maths source: each product and each sum is rounded on its own, so
// results are the same bits on every target (no fused multiply-add, whatever -march says).
// GCC 12 still fuses vectorised add/sub pairs under fp-contract=off, hence no-fma as well.
#pragma once
#if defined(__clang__)
#pragma clang fp contract(off)
#elif defined(__GNUC__)
#pragma GCC optimize("fp-contract=off")
#pragma GCC target("no-fma")
#endif
