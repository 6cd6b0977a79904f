// The Yaesu families (the five-byte and the text sets): their operations, and their record of what
// only they read. A type's row names both (`.family = yaesu_five_byte(kYaesuFt817)`,
// yaesu_types.cpp); the operations read the record back with `yaesu_record(row)`.
#pragma once

#include <cstdint>

#include "radio/drivers/radio_types.h"
#include "radio/drivers/setup_script.h"

namespace vesk {

// The tune builder: how a channel's receive frequency and mode go out.
enum class YaesuTune : uint8_t {
  Standard,     // the frequency, the mode unless it is the one last tuned
  FreqGapMode,  // the frequency, 200 ms, the mode (and 200 ms after a remembered channel)
  DataMode,     // the frequency and the radio's data mode (code 14), 200 ms after each
  DataBelow,    // 2125 Hz below the channel, in USB-D for USB and LSB-D else
  FreqMode,     // the frequency and the mode, always
  TxOnVfoB,     // the frequency, the transmit frequency on VFO B, the mode unless unchanged
  FreqOnly,     // the frequency alone
  Receiver,     // the frequency unless unchanged, the mode unless unchanged
  VfoB,         // frequency and mode on VFO B
};

// How the radio uses its second VFO in channel setting, split and transmit preparation.
enum class YaesuVfos : uint8_t {
  Single,         // VFO A only
  TxOnVfoB,       // the transmit frequency on VFO B
  ModesOnBoth,    // the receive mode on A, the transmit mode on B
  DataOnBoth,     // ModesOnBoth in the data modes, 2125 Hz below the channel
  SplitOp,        // VFO B selected for the transmit mode; split on by op 85
  SplitWait,      // the split set-up waits between frequency and mode
  Dual,           // receives on VFO B (dual watch); split by op 83
};

// The start step after the port opens.
enum class YaesuStart : uint8_t { None, Op00, Op04, Vx1700Wake };

// The text command set of the Yaesu text radios (the FT-950 speaks the FT-2000's).
enum class YaesuAsciiSet : uint8_t { Ft2000, Ft450, Ftdx9000 };

// The Yaesu radios: the five-byte and the text sets (radio/makes/yaesu/yaesu_ops.cpp).
struct YaesuRecord {
  bool status_after_reply = false;  // each reply is followed by a status request (op 0B)
  YaesuTune tune = YaesuTune::Standard;
  YaesuVfos vfos = YaesuVfos::Single;
  bool channel_tunes = false;  // channel setting sends the tune builder's sequence
  bool manual_mode_first = false;  // manual tuning: the mode, then the frequency
  YaesuStart start = YaesuStart::None;
  YaesuAsciiSet ascii_set = YaesuAsciiSet::Ft2000;
  const SetupScript* setup_script = nullptr;  // the lines and commands after the port opens
  // One VFO in use and no transmit VFO: a split channel's transmit frequency goes on the radio
  // before each transmission, and its receive frequency back after the unkey.
  bool tx_freq_before_key = false;
};

inline constexpr YaesuRecord kYaesuDefaults{};

extern const FamilyOps kYaesuFiveByteOps;  // the five-byte Yaesu set
extern const FamilyOps kYaesuAsciiOps;  // the Yaesu text set

constexpr RadioFamily yaesu_five_byte(const YaesuRecord& record = kYaesuDefaults) {
  return radio_family(kYaesuFiveByteOps, record, kYaesuDefaults);
}
constexpr RadioFamily yaesu_ascii(const YaesuRecord& record = kYaesuDefaults) {
  return radio_family(kYaesuAsciiOps, record, kYaesuDefaults);
}
// The row's record; the defaults for a row of another family.
inline const YaesuRecord& yaesu_record(const RadioTypeRow& row) { return family_record(row, kYaesuDefaults); }

}  // namespace vesk
