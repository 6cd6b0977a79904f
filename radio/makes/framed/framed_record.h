// The framed-command family: its operations, and its record of what only they read. A type's row
// names both (`.family = framed_binary(kFramedMicom)`, framed_types.cpp); the
// operations read the record back with `framed_record(row)`.
#pragma once

#include <cstdint>

#include "radio/drivers/radio_types.h"

namespace vesk {

// The frame sets of the framed-command radios (radio/makes/framed/framed_binary_ops.cpp).
enum class FramedSet : uint8_t { None, Sgc2000, Micom, K505dsp, Ar7030, Lcr2000, Wjcsma };

// The framed-command radios (radio/makes/framed/framed_binary_ops.cpp).
struct FramedRecord {
  FramedSet set = FramedSet::None;  // the framed-command radios' frame set
};

inline constexpr FramedRecord kFramedDefaults{};

extern const FamilyOps kFramedBinaryOps;  // the framed-command radios

constexpr RadioFamily framed_binary(const FramedRecord& record = kFramedDefaults) {
  return radio_family(kFramedBinaryOps, record, kFramedDefaults);
}
// The row's record; the defaults for a row of another family.
inline const FramedRecord& framed_record(const RadioTypeRow& row) {
  return family_record(row, kFramedDefaults);
}

}  // namespace vesk
