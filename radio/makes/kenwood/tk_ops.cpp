// The TK-80 / TK-90 family's operations. The types differ in the byte that ends each command
// (their row's `command_terminator`) and in the set-up.
#include <string>

#include "db/options.h"
#include "db/scan.h"
#include "db/tables.h"
#include "platform/station.h"
#include "radio/channel.h"
#include "radio/dispatch.h"
#include "radio/drivers/cat_contract.h"
#include "radio/family_ops.h"
#include "radio/makes/kenwood/kenwood_record.h"
#include "radio/makes/kenwood/kenwood_tk.h"
#include "radio/radio_hooks.h"
#include "radio/radio_setup.h"
#include "radio/serial_output.h"

namespace vesk {

namespace {

// Each call takes a fresh slot from cat_slot_next. The terminator comes from the row's
// KenwoodRecord; a row of another family gets kKenwoodDefaults, whose terminator is 0.
int tk(SerialLane lane, const RadioTypeRow& row, TkCmd id, int64_t a = 0) {
  return tk_send(lane, cat_slot_next(), kenwood_record(row).command_terminator, static_cast<int>(id), a);
}

void set_freq(SerialLane lane, const RadioTypeRow& row, uint32_t hz) { tk(lane, row, TkCmd::VfoAFreq, hz); }
// The same digit-to-number step as the builders, so an unknown mode is sent as 2, the USB digit.
void set_mode(SerialLane lane, const RadioTypeRow& row, int mode) { tk(lane, row, TkCmd::Mode, tk_mode_digit(mode) - '0'); }
void ptt_on(KeyPass, SerialLane lane, const RadioTypeRow& row, int) { tk(lane, row, TkCmd::PttOn); }
void ptt_off(KeyPass, SerialLane lane, const RadioTypeRow& row) { tk(lane, row, TkCmd::PttOff); }
// "TX" and "RX" with the type's terminator.
int raw_key(const RadioTypeRow& row, const uint8_t* bytes, int length) {
  // Builds this type's exact PTT-on and PTT-off commands with its own terminator and has
  // cat_raw_key compare the incoming bytes against them. A key command therefore has to end with
  // the terminator of the configured type.
  const uint8_t end = kenwood_record(row).command_terminator;
  return cat_raw_key(bytes, length, tk_format(static_cast<int>(TkCmd::PttOn), end),
                     tk_format(static_cast<int>(TkCmd::PttOff), end));
}

// Serves both channel_freq_mode and set_freq_mode in the table below.
void freq_mode(SerialLane lane, const RadioTypeRow&, const ChannelRecord& ch) { radio_tk_freq_mode(lane, ch); }

// Sends the frequency and then the mode with no pause between them. Unlike radio_tk_freq_mode, it
// always sends the mode and ignores the memory-channel option.
void tune_channel(SerialLane lane, const RadioTypeRow& row, const ChannelRecord& ch) {
  set_freq(lane, row, static_cast<uint32_t>(ch.rx_freq_hz)), set_mode(lane, row, ch.rx_mode);
}

// The split set-up tunes the current scan channel.
void split_freq_mode(SerialLane lane, const RadioTypeRow&, const ChannelRecord&) {
  ChannelRecord scan{};
  // The channel passed in is ignored. A negative return from db_copy_channel sends nothing at all.
  if (db_copy_channel(db_current_scan_channel(), &scan) >= 0) radio_tk_freq_mode(lane, scan);
}

void attenuator(SerialLane lane, const RadioTypeRow& row, bool on) { tk(lane, row, on ? TkCmd::AttenuatorOn : TkCmd::AttenuatorOff); }
void af_gain(SerialLane lane, const RadioTypeRow& row, int level) { tk(lane, row, TkCmd::AfGain, level); }

// Off and Bypass both send the bypass command. The result is 1 for every step.
int tuner(SerialLane lane, const RadioTypeRow& row, TunerStep step) {
  switch (step) {
    case TunerStep::On: tk(lane, row, TkCmd::TunerOn); break;
    case TunerStep::Off:
    case TunerStep::Bypass: tk(lane, row, TkCmd::TunerBypass); break;
    case TunerStep::Start: tk(lane, row, TkCmd::TunerStart); break;
  }
  return 1;
}

void setup_commands(SerialLane lane, const RadioTypeRow& row, const RadioSetupRow& setup) {
  const std::string label = setup.lines.label;
  radio_setup_line(label + setup.lines.label_variant + " being initialized");
  // The clarifier clear is skipped only when the row has preconfig_flag set and
  // driver_preconfig_disabled() returns nonzero. A row without the flag always gets it.
  if (setup.preconfig_flag && driver_preconfig_disabled() != 0) {
    radio_setup_line(kPreconfigDisabledLine);
  } else {
    radio_setup_line(label + " RX CLARIFIER CLEAR");
    tk(lane, row, TkCmd::ClearRxClarifier);
    radio_pause_ms(lane, kSequencePauseMs);
  }
  // The channel mode goes out whatever the switch says.
  if (setup.sends_channel_mode) tk(lane, row, TkCmd::ChannelMode, db_get_memory_channels() == 1 ? 2 : 0);
  // The closing line is logged last, after the channel mode has been queued.
  radio_setup_line(label + setup.lines.closing);
}

}  // namespace

// Takes the row from configured_radio(), so the terminator is the configured type's. When the
// memory-channel option is 1, only the channel number is sent. Otherwise the frequency goes out,
// and the mode follows only when radio_mode_due says so; it is remembered after it is sent.
void radio_tk_freq_mode(SerialLane lane, const ChannelRecord& ch) {
  const RadioTypeRow& row = configured_radio();
  if (db_get_memory_channels() == 1) {
    tk(lane, row, TkCmd::MemoryChannel, ch.number);
    return;
  }
  set_freq(lane, row, static_cast<uint32_t>(ch.rx_freq_hz));
  if (radio_mode_due(ch)) {
    set_mode(lane, row, ch.rx_mode);
    radio_mode_remember(ch);
  }
}

// Muting uses the same command as setting the AF level. Every operation not named here keeps
// FamilyOps' own default, including prepare_tx, scan_split, select_antenna, setup_start, shutdown
// and on_timer.
const FamilyOps kKenwoodTkOps{
    .built = true,
    .set_freq = set_freq,
    .set_mode = set_mode,
    .ptt_on = ptt_on,
    .ptt_off = ptt_off,
    .raw_key = raw_key,
    .channel_freq_mode = freq_mode,
    .tune_channel = tune_channel,
    .set_freq_mode = freq_mode,
    .split_freq_mode = split_freq_mode,
    .attenuator = attenuator,
    .set_af_gain = af_gain,
    .mute_af_gain = af_gain,
    .tuner = tuner,
    .setup_commands = setup_commands,
    .on_reply = tk90_on_reply,
};

}  // namespace vesk
