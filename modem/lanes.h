// Four single floats handled at once, for the receivers' inner loops.
//
// Each lane does exactly the operations a one-value loop would, in the same order (the
// project builds with -ffp-contract=off, so no multiply and add are fused), so the figures
// are those of the plain loop, only computed four at a time.
#pragma once

#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vesk {

inline constexpr int kLanes = 4;
using Lanes = float __attribute__((vector_size(kLanes * sizeof(float))));

inline Lanes load_lanes(const float* p) {
  Lanes v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

inline void store_lanes(float* p, Lanes v) { std::memcpy(p, &v, sizeof v); }

inline Lanes sqrt_lanes(Lanes v) {
#if defined(__SSE2__)
  return _mm_sqrt_ps(v);
#else
  for (int l = 0; l < kLanes; ++l) v[l] = std::sqrt(v[l]);
  return v;
#endif
}

}  // namespace vesk
