// The Alinco DX-77T and Skanti 8250 family: its operations, and its record of what only they read.
// A type's row names both (`.family = alinco_skanti(kAlincoSkanti8250)`,
// alinco_skanti_types.cpp); the operations read the record back with `alinco_record(row)`.
#pragma once

#include <cstdint>

#include "radio/drivers/radio_types.h"

namespace vesk {

// The Alinco DX-77T and Skanti 8250 (radio/makes/alinco_skanti/alinco_skanti_ops.cpp).
struct AlincoSkantiRecord {
  bool skanti_commands = false;  // the Alinco/Skanti family: the Skanti 8250's paced set, else the DX-77T's
};

inline constexpr AlincoSkantiRecord kAlincoSkantiDefaults{};

extern const FamilyOps kAlincoSkantiOps;  // the Alinco DX-77T and Skanti 8250

constexpr RadioFamily alinco_skanti(const AlincoSkantiRecord& record = kAlincoSkantiDefaults) {
  return radio_family(kAlincoSkantiOps, record, kAlincoSkantiDefaults);
}
// The row's record; the defaults for a row of another family.
inline const AlincoSkantiRecord& alinco_record(const RadioTypeRow& row) {
  return family_record(row, kAlincoSkantiDefaults);
}

}  // namespace vesk
