// The processor's vector instruction sets, for loops built once for each.
#pragma once

namespace vesk {

enum class VectorIsa { Base, Avx2, Avx512 };

// The widest vector instruction set this processor has (asked once; not by target_clones, whose
// resolver runs while the program is loaded, before a sanitizer's runtime is set up).
inline VectorIsa widest_vector_isa() {
  static const VectorIsa isa = __builtin_cpu_supports("avx512f") ? VectorIsa::Avx512
                               : __builtin_cpu_supports("avx2")  ? VectorIsa::Avx2
                                                                 : VectorIsa::Base;
  return isa;
}

// The one of three choices made for the widest instruction set this processor has.
template <class T>
T by_vector_isa(T avx512, T avx2, T base) {
  switch (widest_vector_isa()) {
    case VectorIsa::Avx512: return avx512;
    case VectorIsa::Avx2: return avx2;
    case VectorIsa::Base: break;
  }
  return base;
}

}  // namespace vesk
