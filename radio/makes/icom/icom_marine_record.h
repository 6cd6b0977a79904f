// The Icom marine family (marine radios and PCR receivers): its operations, and its record of what
// only they read. A type's row names both (`.family = icom_marine(kMarineIcm802)`,
// icom_types.cpp); the operations read the record back with `marine_record(row)`.
#pragma once

#include <cstdint>

#include "radio/drivers/radio_types.h"

namespace vesk {

// The Icom marine family's sets (radio/makes/icom/icom_marine_ops.cpp).
enum class MarineSet : uint8_t { Marine, Pcr1000, Pcr1500 };

// The Icom marine radios and PCR receivers (radio/makes/icom/icom_marine_ops.cpp).
struct IcomMarineRecord {
  char id = '1';  // marine sentences: the id digit of "$PICOA,90,0"
  MarineSet set = MarineSet::Marine;  // the Icom marine family: marine radio or PCR receiver
};

inline constexpr IcomMarineRecord kIcomMarineDefaults{};

extern const FamilyOps kIcomMarineOps;  // the Icom marine radios and PCR receivers

constexpr RadioFamily icom_marine(const IcomMarineRecord& record = kIcomMarineDefaults) {
  return radio_family(kIcomMarineOps, record, kIcomMarineDefaults);
}
// The row's record; the defaults for a row of another family.
inline const IcomMarineRecord& marine_record(const RadioTypeRow& row) {
  return family_record(row, kIcomMarineDefaults);
}

}  // namespace vesk
