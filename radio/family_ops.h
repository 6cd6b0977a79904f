// The operations of each driver family: how radio control commands a radio of the family.
// Radio control decides from the radio's row (radio/drivers/radio_types.h) whether an
// operation applies, then calls the family's; an operation a family lacks is null and is
// skipped. Each takes the configured radio type's row; the builders read the configured type
// for the bus address.
#pragma once

#include <cstdint>
#include <string>

#include "db/database.h"
#include "platform/key_pass.h"
#include "radio/serial_lane.h"
#include "radio/drivers/radio_types.h"
#include "radio/reply_dispatch.h"
#include "radio/setup_table.h"

namespace vesk {

// What a request for an antenna port came to.
enum class AntennaResult : uint8_t {
  Selected,    // the port was selected
  NoSuchPort,  // the radio has no such port (nothing sent)
  NotNow,      // the identified model takes no antenna command (nothing sent)
};

// Off switches the tuner off where the family has such a command; elsewhere it bypasses it.
enum class TunerStep : uint8_t { On, Bypass, Start, Off };

struct FamilyOps {
  bool built = false;  // the family's driver exists (else its radio port stays closed)

  // The basic driver steps.
  void (*set_freq)(SerialLane lane, const RadioTypeRow& row, uint32_t hz) = nullptr;
  void (*set_mode)(SerialLane lane, const RadioTypeRow& row, int mode) = nullptr;
  // The key and unkey: the transmitter's alone (its pass, platform/key_pass.h).
  void (*ptt_on)(KeyPass pass, SerialLane lane, const RadioTypeRow& row, int tx_mode) = nullptr;
  void (*ptt_off)(KeyPass pass, SerialLane lane, const RadioTypeRow& row) = nullptr;
  // A family's own keying sequence, in place of the command keying and whatever the keying
  // lines (`manual`: the operator's keying). False when the type has none: it is keyed by
  // `ptt_on` and `ptt_off` as any other.
  bool (*keying)(KeyPass pass, SerialLane lane, const RadioTypeRow& row, bool on, bool manual) = nullptr;
  // How long the family's own keying sequence for the station's key (not the operator's) runs
  // before the radio is keyed (its line raised, its key command sent): what must follow the key
  // waits that long after it. Null: keyed at once.
  int (*keying_lead_ms)(const RadioTypeRow& row) = nullptr;
  // Whether a raw command the operator sends the radio (its trailing CR and LF left out) is the
  // family's own key (1) or unkey (-1), or the one command that does both (kRawKeyToggles,
  // radio/drivers/driver_steps.h); 0 for any other. Null: the row's key texts are compared.
  int (*raw_key)(const RadioTypeRow& row, const uint8_t* bytes, int length) = nullptr;

  // Channel setting, tuning and split.
  void (*channel_freq_mode)(SerialLane lane, const RadioTypeRow& row, const ChannelRecord& ch) = nullptr;
  void (*tune_channel)(SerialLane lane, const RadioTypeRow& row, const ChannelRecord& ch) = nullptr;  // manual tuning
  void (*set_freq_mode)(SerialLane lane, const RadioTypeRow& row, const ChannelRecord& ch) = nullptr;
  void (*split_freq_mode)(SerialLane lane, const RadioTypeRow& row, const ChannelRecord& working) = nullptr;
  // The transmit frequency and mode before a transmission; `changed`: another frequency than
  // the last one.
  void (*prepare_tx)(SerialLane lane, const RadioTypeRow& row, int tx_hz, int tx_mode, bool changed) = nullptr;
  // The model the radio identified as is given no transmit frequency (it has no split), beside
  // the types marked so in their rows.
  bool (*model_transmits_on_rx_freq)() = nullptr;
  // Whether the radio transmits on the frequency `set_freq` puts there (false: on another VFO,
  // given the transmit frequency). Null: it does.
  bool (*freq_set_transmits)() = nullptr;
  void (*scan_split)(SerialLane lane, const RadioTypeRow& row, bool on) = nullptr;

  // Receiver, antenna and tuner. The tuner step returns 1 when a command went out.
  void (*attenuator)(SerialLane lane, const RadioTypeRow& row, bool on) = nullptr;
  void (*set_af_gain)(SerialLane lane, const RadioTypeRow& row, int level) = nullptr;
  void (*mute_af_gain)(SerialLane lane, const RadioTypeRow& row, int level) = nullptr;
  // Receiver muting on or off at `level`, for a radio with a muting of its own (in place of
  // mute_af_gain).
  void (*mute)(SerialLane lane, const RadioTypeRow& row, bool on, int level) = nullptr;
  // The link hooks' muting (link made: unmuted; link ended: muted), for a radio whose link
  // steps differ from its muting.
  void (*link_mute)(SerialLane lane, const RadioTypeRow& row, bool linked) = nullptr;
  AntennaResult (*select_antenna)(SerialLane lane, const RadioTypeRow& row, int port) = nullptr;
  int (*tuner)(SerialLane lane, const RadioTypeRow& row, TunerStep step) = nullptr;

  // Set-up: the lines before the port opens, and the commands after its steps.
  void (*setup_before_port)(SerialLane lane, const RadioSetupRow& setup) = nullptr;
  // The radio port's settings when the family gives them: 1 with `settings` filled, 0 to open
  // the port without new settings, -1 to leave it closed.
  int (*port_settings)(SerialLane lane, std::string& settings) = nullptr;
  // The model's own start step `step` among the port steps (a Start step of its set-up row;
  // most families have one, step 0).
  void (*setup_start)(SerialLane lane, const RadioTypeRow& row, int step) = nullptr;
  void (*setup_commands)(SerialLane lane, const RadioTypeRow& row, const RadioSetupRow& setup) = nullptr;
  // A channel added to or replaced in the station's table (radios that keep it in a memory).
  void (*store_channel)(SerialLane lane, const RadioTypeRow& row, const ChannelRecord& channel) = nullptr;
  // The engine's refresh after a channel change or a return to listening.
  void (*refresh)(SerialLane lane, const RadioTypeRow& row) = nullptr;
  // The keep-alive poll (timer 1028): sends it and returns the period until the next, 0 for none.
  int (*keepalive)(SerialLane lane, const RadioTypeRow& row) = nullptr;
  // The radio's own step at the station's shut-down (the plug-in's command 9, the generic
  // file's STOP sequence, a Kenwood's VFOs back to A), for the shut-down to call.
  void (*shutdown)(SerialLane lane, const RadioTypeRow& row) = nullptr;
  // A radio set-up begins: what the family's radio said it is is forgotten, so its next
  // identity reply sets its model up again, and a model set-up in progress ends.
  void (*forget_identity)() = nullptr;

  // Replies and the model timers 1025 to 1027.
  RadioReplyParser on_reply = nullptr;
  RadioTimerStep on_timer = nullptr;

  // Frequency commands beside set_freq, for the retune for TNC data (radio/tnc_retune.h): the
  // transmit frequency of radios that take receive and transmit frequencies apart, the VFO B
  // frequency, and a frequency through the model's channel-select command.
  void (*set_tx_freq)(SerialLane lane, const RadioTypeRow& row, uint32_t hz) = nullptr;
  void (*set_vfo_b_freq)(SerialLane lane, const RadioTypeRow& row, uint32_t hz) = nullptr;
  void (*select_channel_freq)(SerialLane lane, const RadioTypeRow& row, uint32_t hz) = nullptr;
  // The retune for TNC data while scanning. A radio that splits its VFOs then (its row's
  // `tnc.split_while_scanning`) takes the data mode and the shifted frequency on both,
  // receiving on A and transmitting on B; another may follow the shifted frequency with a VFO
  // or split command of its own.
  void (*tnc_split_mode)(SerialLane lane, const RadioTypeRow& row, int mode) = nullptr;
  void (*tnc_split_shift)(SerialLane lane, const RadioTypeRow& row, uint32_t hz) = nullptr;
  void (*after_tnc_shift)(SerialLane lane, const RadioTypeRow& row) = nullptr;
};

// The families of radio/ itself: byte sequences from "GENERIC.TXT" and the plug-in radio
// library. Each make declares its own families' operations in its folder.
extern const FamilyOps kGenericFileOps;
extern const FamilyOps kPluginLibraryOps;

// The operations of a row's family; a row without a family has an empty record.
inline constexpr FamilyOps kNoFamilyOps{};
inline const FamilyOps& radio_ops(const RadioTypeRow& row) {
  return row.family.ops != nullptr ? *row.family.ops : kNoFamilyOps;
}

// A radio set-up begins: every family of the type table forgets the model its radio identified
// as (whatever type was configured before, a model set-up of its still in progress ends).
void radio_forget_identities();

// The row of the configured radio type.
const RadioTypeRow& configured_radio();

}  // namespace vesk
