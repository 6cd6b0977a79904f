// The radios commanded by text (JRC receivers, text radios, channel radios): their operations, and
// their record of what only they read. A type's row names both (`.family =
// text_radio(kTextRadioCodan)`, text_types.cpp); the operations read the record
// back with `text_record(row)`.
#pragma once

#include <cstdint>

#include "radio/drivers/radio_types.h"
#include "radio/makes/text/text_command_set.h"

namespace vesk {

// The makes of the text radios whose set-up or tuning is their own (radio/makes/text/text_radio_ops.cpp).
enum class ReceiverMake : uint8_t { None, Tci, Cubic, Racal, Collins, Aor, Drake };

// The channel command of a radio tuned by whole channels (radio/makes/text/channel_radio_ops.cpp).
enum class ChannelSet : uint8_t {
  None,
  Ek89x,   // LF "A00F<hz>,<mode>" CR; the mode alone goes in the scratch channel 0
  Sea235,  // a "$PSEAS,15" sentence; the mode alone goes in the scratch channel 0
  Hf90m,   // the channel's number; the channel memory is loaded at set-up
  Xk2100,  // mode and frequency, or the memory channel (RCL) where memory channels are on
};

// The radios commanded by text: JRC receivers (radio/makes/text/jrc_ops.cpp), the text radios

// (radio/makes/text/text_radio_ops.cpp) and the channel radios (radio/makes/text/channel_radio_ops.cpp).
struct TextRadioRecord {
  const TextCommandSet* set = nullptr;  // a text-command radio's framing, frequency and mode forms
  const char* start_text = nullptr;  // a receiver's start command after the port opens
  const char* done_line = nullptr;  // a receiver's only set-up line
  const char* opening_label = nullptr;  // the model's name in its "being initialized" line, where it
                                        // differs from the row's setup_label
  bool freq_mode_outside_scan = false;  // outside scanning, the channel's frequency and mode are sent
  ReceiverMake make = ReceiverMake::None;  // the text radios' make
  const char* agc_fast_text = nullptr;  // a receiver's fast-AGC command at set-up
  bool agc_after_bandwidth = false;  // ... also sent right after the bandwidth command
  const char* channel_log_line = nullptr;  // logged before each channel setting
  const char* attenuator_on_text = nullptr;  // the attenuator's texts, where a family takes them
  const char* attenuator_off_text = nullptr;
  const char* mute_on_text = nullptr;  // CAT muting's texts, where the radio mutes by its own command
  const char* mute_off_text = nullptr;
  bool panel_tune_silent = false;  // the panel's tuning sends nothing
  bool jrc_level_255 = false;  // JRC: the AF level goes out as 0 .. 255 and again when remote control
                               // comes on; without a start text the start step turns remote control on
  bool jrc_remote_reset_before_port = false;  // JRC: remote control counts as off when the port opens
  ChannelSet channel_set = ChannelSet::None;  // the channel radios' channel command
};

inline constexpr TextRadioRecord kTextRadioDefaults{};

extern const FamilyOps kJrcReceiverOps;  // the JRC receivers
extern const FamilyOps kTextRadioOps;  // the radios tuned by frequency and mode texts
extern const FamilyOps kChannelRadioOps;  // the radios tuned by whole channels

constexpr RadioFamily jrc_receiver(const TextRadioRecord& record = kTextRadioDefaults) {
  return radio_family(kJrcReceiverOps, record, kTextRadioDefaults);
}
constexpr RadioFamily text_radio(const TextRadioRecord& record = kTextRadioDefaults) {
  return radio_family(kTextRadioOps, record, kTextRadioDefaults);
}
constexpr RadioFamily channel_radio(const TextRadioRecord& record = kTextRadioDefaults) {
  return radio_family(kChannelRadioOps, record, kTextRadioDefaults);
}
// The row's record; the defaults for a row of another family.
inline const TextRadioRecord& text_record(const RadioTypeRow& row) {
  return family_record(row, kTextRadioDefaults);
}

}  // namespace vesk
