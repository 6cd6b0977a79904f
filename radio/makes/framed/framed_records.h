// The framed-command radios' records. A record holds what only the family's operations read; the
// rows of its types (framed_types.cpp, the one file that includes this) point to them.
#pragma once

#include "radio/makes/framed/framed_record.h"

namespace vesk {

inline constexpr FramedRecord kFramedK505Dsp{.set = FramedSet::K505dsp};
inline constexpr FramedRecord kFramedMicom{.set = FramedSet::Micom};
inline constexpr FramedRecord kFramedSgc2000{.set = FramedSet::Sgc2000};
inline constexpr FramedRecord kFramedAr7030{.set = FramedSet::Ar7030};
inline constexpr FramedRecord kFramedLcr2000{.set = FramedSet::Lcr2000};
inline constexpr FramedRecord kFramedWjcsma{.set = FramedSet::Wjcsma};

}  // namespace vesk
