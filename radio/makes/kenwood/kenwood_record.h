// The Kenwood families (the ASCII set and the TK set): their operations, and their record of what
// only they read. A type's row names both (`.family = kenwood(kKenwoodAscii)`,
// kenwood_types.cpp); the operations read the record back with `kenwood_record(row)`.
#pragma once

#include <cstdint>

#include "radio/drivers/radio_types.h"

namespace vesk {

// The four identity and set-up handlings of the Kenwood ASCII types (a type and its _HS twin

// share one).
enum class KenwoodGroup : uint8_t { None, Kenwood, Kenwood3, Kenwood2, Kenwood4 };

// The Kenwood radios: the ASCII set (radio/makes/kenwood/kenwood_ops.cpp) and the TK set (radio/makes/kenwood/tk_ops.cpp).
struct KenwoodRecord {
  KenwoodGroup group = KenwoodGroup::None;  // identity replies and preconfiguration
  bool long_split_waits = false;  // longer waits between the VFO commands (RTS/CTS ports)
  uint8_t command_terminator = 0;  // TK sets: the byte ending every command
};

inline constexpr KenwoodRecord kKenwoodDefaults{};

extern const FamilyOps kKenwoodOps;  // the Kenwood ASCII set
extern const FamilyOps kKenwoodTkOps;  // the TK-80 and TK-90

constexpr RadioFamily kenwood(const KenwoodRecord& record = kKenwoodDefaults) {
  return radio_family(kKenwoodOps, record, kKenwoodDefaults);
}
constexpr RadioFamily kenwood_tk(const KenwoodRecord& record = kKenwoodDefaults) {
  return radio_family(kKenwoodTkOps, record, kKenwoodDefaults);
}
// The row's record; the defaults for a row of another family.
inline const KenwoodRecord& kenwood_record(const RadioTypeRow& row) {
  return family_record(row, kKenwoodDefaults);
}

}  // namespace vesk
