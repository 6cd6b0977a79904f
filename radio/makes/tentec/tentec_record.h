// The Ten-Tec families (transceivers and receivers): their operations, and their record of what
// only they read. A type's row names both (`.family = tentec(kTenTecTt585)`,
// tentec_types.cpp); the operations read the record back with `tentec_record(row)`.
#pragma once

#include <cstdint>

#include "radio/drivers/radio_types.h"

namespace vesk {

// The Ten-Tec radios' command sets (radio/makes/tentec/tentec_ops.cpp).
enum class TenTecSet : uint8_t {
  None, Tt516, Tt538, Tt585, Tt588Radio, Tt588Remote, Tt550, Tt550Ma, Rx320, Rx330, Rx331, Rx340, Rx350,
};

// The Ten-Tec transceivers and receivers (radio/makes/tentec/tentec_ops.cpp).
struct TenTecRecord {
  TenTecSet set = TenTecSet::None;  // the Ten-Tec families' command set
};

inline constexpr TenTecRecord kTenTecDefaults{};

extern const FamilyOps kTenTecOps;  // the Ten-Tec transceivers
extern const FamilyOps kTenTecReceiverOps;  // the Ten-Tec receivers

constexpr RadioFamily tentec(const TenTecRecord& record = kTenTecDefaults) {
  return radio_family(kTenTecOps, record, kTenTecDefaults);
}
constexpr RadioFamily tentec_receiver(const TenTecRecord& record = kTenTecDefaults) {
  return radio_family(kTenTecReceiverOps, record, kTenTecDefaults);
}
// The row's record; the defaults for a row of another family.
inline const TenTecRecord& tentec_record(const RadioTypeRow& row) {
  return family_record(row, kTenTecDefaults);
}

}  // namespace vesk
