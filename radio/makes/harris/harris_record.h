// The Harris family: its operations, and its record of what only they read. A type's row names
// both (`.family = harris(kHarrisRf5022)`, harris_types.cpp); the operations read the
// record back with `harris_record(row)`.
#pragma once

#include <cstdint>

#include "radio/drivers/radio_types.h"

namespace vesk {

// The Harris command sets (radio/makes/harris/harris_ops.cpp).
enum class HarrisSet : uint8_t {
  None,      // RF-350: no commands, keyed by the lines
  Rf350Alk,  // the ALK's newline-ended letters and its keying sequences
  Rf350Kwt,  // "$1" commands
  Rf5022,    // "RXF", "TXF", "MODE"
  Rf5800,    // the RF5022's set with "RXFREQ", "TXFREQ" and frequencies in MHz
  Rf590,     // binary frames
  Rf590a,    // "$1," commands
  Rf3200,    // tuned by channel number
};

// The Harris radios (radio/makes/harris/harris_ops.cpp).
struct HarrisRecord {
  HarrisSet set = HarrisSet::None;
  bool alk_tnc = false;  // the ALK's TNC variant: more split steps around keying and links
  bool set_mode_silent = false;  // the family's set-mode step sends nothing (channel setting does)
};

inline constexpr HarrisRecord kHarrisDefaults{};

extern const FamilyOps kHarrisOps;  // the Harris radios

constexpr RadioFamily harris(const HarrisRecord& record = kHarrisDefaults) {
  return radio_family(kHarrisOps, record, kHarrisDefaults);
}
// The row's record; the defaults for a row of another family.
inline const HarrisRecord& harris_record(const RadioTypeRow& row) {
  return family_record(row, kHarrisDefaults);
}

}  // namespace vesk
