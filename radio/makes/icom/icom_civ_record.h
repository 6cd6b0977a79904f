// The Icom CI-V family (the TT-586 with it): its operations, and its record of what only they
// read. A type's row names both (`.family = icom_civ(kCivIc78)`, icom_types.cpp);
// the operations read the record back with `civ_record(row)`.
#pragma once

#include <cstdint>

#include "radio/drivers/radio_types.h"

namespace vesk {

inline constexpr uint8_t kCivDefaultAddress = 0x48;

// How a CI-V radio picks the second receiver for a transmit frequency of its own.
enum class SplitSelect : uint8_t {
  None,     // no second VFO is used
  Vfo,      // 07 00 / 07 01
  MainSub,  // 07 D0 / 07 D1
};

// The data-mode frame that follows a set-mode frame for LSB-D and USB-D.
enum class CivDataMode : uint8_t { None, Short, Long };  // 1A s 01, 1A s 01 01

// The Icom CI-V radios (radio/makes/icom/civ_ops.cpp, radio/makes/icom/icom_civ.cpp), the TT-586 with them.
struct IcomCivRecord {
  uint8_t address = kCivDefaultAddress;  // CI-V address of the radio
  bool mode_before_freq = false;  // a channel's mode goes out before its frequency
  SplitSelect split_select = SplitSelect::None;
  int tx_prep_wait_ms = 100;  // waits of the transmit-VFO steps before a transmission
  bool tx_prep_vfo_a0 = false;  // 07 A0 before a transmission (preconfiguration off)
  bool four_byte_freq = false;  // four BCD bytes of frequency instead of five
  CivDataMode data_mode = CivDataMode::None;
  uint8_t data_mode_sub = 0x06;  // "s" of its own data-mode form; the other form takes 06
  bool ptt_function_16 = false;  // 16 00 01 / 16 00 02 instead of 1C 00 01 / 1C 00 00
  bool split_off_at_shutdown = false;
  bool vfo_a_after_tnc = false;          // 07 A0 after the retune for TNC data
};

inline constexpr IcomCivRecord kIcomCivDefaults{};

extern const FamilyOps kIcomCivOps;  // the Icom CI-V radios (and the TT-586)

constexpr RadioFamily icom_civ(const IcomCivRecord& record = kIcomCivDefaults) {
  return radio_family(kIcomCivOps, record, kIcomCivDefaults);
}
// The row's record; the defaults for a row of another family.
inline const IcomCivRecord& civ_record(const RadioTypeRow& row) {
  return family_record(row, kIcomCivDefaults);
}

}  // namespace vesk
