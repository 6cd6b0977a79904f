// The Kenwood ASCII family's operations (the eight Kenwood types). What an identified model
// takes is read from the quirks of the model the identity reply left (radio/makes/kenwood/kenwood_identify.h).
#include <atomic>
#include <string_view>

#include "db/options.h"
#include "platform/station.h"
#include "radio/channel.h"
#include "radio/dispatch.h"
#include "radio/drivers/cat_contract.h"
#include "radio/family_ops.h"
#include "radio/keying.h"
#include "radio/makes/kenwood/kenwood.h"
#include "radio/makes/kenwood/kenwood_identify.h"
#include "radio/makes/kenwood/kenwood_record.h"
#include "radio/serial_output.h"

namespace vesk {

namespace {


// The identified model's quirks (its row in kKenwoodModels).
const KenwoodModelQuirks& model_quirks() { return kenwood_model_quirks(kenwood_model()); }

// The VFO the radio transmits on (0: A, 1: B), as last told: the emulation port's frequency
// (VFO A) is the one a hand key transmits on only while it is 0.
struct KenwoodTxVfo {
  std::atomic<int> vfo{0};
};
KenwoodTxVfo& tx_vfo() { return station().state<KenwoodTxVfo>(); }
void set_tx_vfo(SerialLane lane, int vfo) {
  kenwood_set_tx_vfo(lane, cat_slot_next(), vfo);
  tx_vfo().vfo = vfo;
}

void set_freq(SerialLane lane, const RadioTypeRow&, uint32_t hz) { kenwood_set_vfo_a_freq(lane, cat_slot_next(), hz); }
void set_mode(SerialLane lane, const RadioTypeRow&, int mode) { kenwood_set_mode(lane, cat_slot_next(), mode); }
void set_vfo_b_freq(SerialLane lane, const RadioTypeRow&, uint32_t hz) { kenwood_set_vfo_b_freq(lane, cat_slot_next(), hz); }

void ptt_on(KeyPass, SerialLane lane, const RadioTypeRow& row, int tx_mode) {
  const bool voice_on_mic = model_quirks().voice_on_mic;
  uint8_t* slot = cat_slot_next();
  // Some models key the microphone (TX0) for voice and the data input (TX1) else.
  if (kenwood_record(row).group == KenwoodGroup::Kenwood && voice_on_mic) {
    if (tx_mode == MODE_LSB || tx_mode == MODE_USB) kenwood_ptt_on_tx0(lane, slot);
    else kenwood_ptt_on_tx1(lane, slot);
  } else {
    kenwood_ptt_on(lane, slot);
  }
}
void ptt_off(KeyPass, SerialLane lane, const RadioTypeRow&) { kenwood_ptt_off(lane, cat_slot_next()); }
// "TX;" and its microphone and data forms key, "RX;" unkeys.
int raw_key(const RadioTypeRow&, const uint8_t* bytes, int length) {
  const std::string_view s(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
  if (s == "TX;" || s == "TX0;" || s == "TX1;" || s == "TX2;") return 1;
  if (s == "RX;" || s == "RX0;") return -1;
  return 0;
}

void channel_freq_mode(SerialLane lane, const RadioTypeRow&, const ChannelRecord& ch) {
  kenwood_set_vfo_a_freq(lane, cat_slot_next(), static_cast<uint32_t>(ch.rx_freq_hz));
  radio_set_vfo_freq(ch.rx_freq_hz);
  if (radio_mode_first()) {
    const bool slow = model_quirks().slow_mode_switch;
    kenwood_set_rx_vfo(lane, cat_slot_next(), 1);
    radio_pause_ms(lane, 100);
    set_tx_vfo(lane, 0);
    radio_pause_ms(lane, 100);
    kenwood_set_mode(lane, cat_slot_next(), ch.tx_mode);
    radio_pause_ms(lane, 200);
    if (slow) radio_pause_ms(lane, 500);
    kenwood_set_rx_vfo(lane, cat_slot_next(), 0);
    radio_pause_ms(lane, 200);
    set_tx_vfo(lane, 0);
    radio_pause_ms(lane, 200);
  }
  if (radio_mode_due(ch)) {
    kenwood_set_mode(lane, cat_slot_next(), ch.rx_mode);
    radio_mode_remember(ch);
    radio_pause_ms(lane, 100);
  }
}

void tune_channel(SerialLane lane, const RadioTypeRow&, const ChannelRecord& ch) {
  kenwood_set_vfo_a_freq(lane, cat_slot_next(), static_cast<uint32_t>(ch.rx_freq_hz));
  radio_pause_ms(lane, 200);
  kenwood_set_mode(lane, cat_slot_next(), ch.rx_mode);
}

void set_freq_mode(SerialLane lane, const RadioTypeRow&, const ChannelRecord& ch) {
  kenwood_set_vfo_a_freq(lane, cat_slot_next(), static_cast<uint32_t>(ch.rx_freq_hz)),
      kenwood_set_mode(lane, cat_slot_next(), ch.rx_mode);
}

void split_freq_mode(SerialLane lane, const RadioTypeRow&, const ChannelRecord& w) {
  const bool slow = model_quirks().slow_mode_switch;
  kenwood_set_mode(lane, cat_slot_next(), w.rx_mode), radio_pause_ms(lane, 100);
  kenwood_set_vfo_a_freq(lane, cat_slot_next(), static_cast<uint32_t>(w.rx_freq_hz)), radio_pause_ms(lane, 100);
  kenwood_set_rx_vfo(lane, cat_slot_next(), 1), radio_pause_ms(lane, 100);
  set_tx_vfo(lane, 0), radio_pause_ms(lane, 100);
  kenwood_set_mode(lane, cat_slot_next(), w.tx_mode), radio_pause_ms(lane, 100);
  kenwood_set_vfo_b_freq(lane, cat_slot_next(), static_cast<uint32_t>(w.tx_freq_hz)), radio_pause_ms(lane, 100);
  if (slow) radio_pause_ms(lane, 500);
  kenwood_set_rx_vfo(lane, cat_slot_next(), 0), radio_pause_ms(lane, 100);
  set_tx_vfo(lane, 1), radio_pause_ms(lane, 100);
}

// Receive on VFO A, the transmit frequency and mode on VFO B, transmit on B; sent before
// every transmission whether or not the frequency changed. A model without split VFO is sent
// nothing.
void prepare_tx(SerialLane lane, const RadioTypeRow& row, int tx_hz, int tx_mode, bool) {
  if (model_quirks().no_split) return;
  const bool hs = kenwood_record(row).long_split_waits;
  const bool slow = model_quirks().slow_mode_switch;
  kenwood_set_rx_vfo(lane, cat_slot_next(), 1);
  radio_pause_ms(lane, hs ? 100 : 25);
  set_tx_vfo(lane, 0);
  radio_pause_ms(lane, hs ? 300 : 100);
  kenwood_set_mode(lane, cat_slot_next(), tx_mode);
  radio_pause_ms(lane, hs ? 100 : 25);
  kenwood_set_vfo_b_freq(lane, cat_slot_next(), static_cast<uint32_t>(tx_hz));
  radio_pause_ms(lane, hs ? 200 : 25);
  if (slow) radio_pause_ms(lane, hs ? 500 : 125);
  kenwood_set_rx_vfo(lane, cat_slot_next(), 0);
  radio_pause_ms(lane, hs ? 100 : 25);
  set_tx_vfo(lane, 1);
  radio_pause_ms(lane, hs ? 100 : 25);
}

void scan_split(SerialLane lane, const RadioTypeRow&, bool on) {
  if (on) {
    if (!model_quirks().no_split) {
      kenwood_set_rx_vfo(lane, cat_slot_next(), 0), radio_pause_ms(lane, 200);
      set_tx_vfo(lane, 1), radio_pause_ms(lane, 200);
    }
  } else {
    kenwood_set_rx_vfo(lane, cat_slot_next(), 0), radio_pause_ms(lane, 200);
    set_tx_vfo(lane, 0), radio_pause_ms(lane, 200);
  }
}

void attenuator(SerialLane lane, const RadioTypeRow&, bool on) {
  if (kenwood_model_full_featured()) on ? kenwood_attenuator_on(lane, cat_slot_next()) : kenwood_attenuator_off(lane, cat_slot_next());
}

void set_af_gain(SerialLane lane, const RadioTypeRow&, int level) { kenwood_set_af_gain(lane, cat_slot_next(), level); }
void mute_af_gain(SerialLane lane, const RadioTypeRow&, int level) {
  if (kenwood_model_full_featured()) kenwood_set_af_gain(lane, cat_slot_next(), level);
}

// Whether the identified model takes the antenna command in the type's group.
bool antenna_model(KenwoodGroup group) { return (model_quirks().antenna_groups & kenwood_group_bit(group)) != 0; }

AntennaResult select_antenna(SerialLane lane, const RadioTypeRow& row, int port) {
  if (!antenna_model(kenwood_record(row).group)) return AntennaResult::NotNow;
  if (port < 1 || port > row.antenna_ports) return AntennaResult::NoSuchPort;
  port == 1 ? kenwood_select_ant1(lane, cat_slot_next()) : kenwood_select_ant2(lane, cat_slot_next());
  return AntennaResult::Selected;
}

int tuner(SerialLane lane, const RadioTypeRow&, TunerStep step) {
  if (!kenwood_model_full_featured()) return 0;
  switch (step) {
    case TunerStep::On: kenwood_tuner_on(lane, cat_slot_next()); break;
    case TunerStep::Bypass: kenwood_tuner_bypass(lane, cat_slot_next()); break;
    case TunerStep::Start: kenwood_tuner_start(lane, cat_slot_next()); break;
    case TunerStep::Off: kenwood_tuner_off(lane, cat_slot_next()); break;
  }
  return 1;
}

// The retune for TNC data while scanning: the data mode, or the shifted frequency, on both VFOs,
// then receive on A and transmit on B.
void tnc_split_mode(SerialLane lane, const RadioTypeRow& row, int mode) {
  set_mode(lane, row, mode);
  kenwood_set_rx_vfo(lane, cat_slot_next(), 1), radio_pause_ms(lane, 100);
  set_tx_vfo(lane, 0), radio_pause_ms(lane, 100);
  set_mode(lane, row, mode), radio_pause_ms(lane, 100);
  radio_pause_ms(lane, 500);
  kenwood_set_rx_vfo(lane, cat_slot_next(), 0), radio_pause_ms(lane, 100);
  set_tx_vfo(lane, 1), radio_pause_ms(lane, 100);
}
void tnc_split_shift(SerialLane lane, const RadioTypeRow& row, uint32_t hz) {
  set_freq(lane, row, hz), radio_pause_ms(lane, 100);
  set_vfo_b_freq(lane, row, hz), radio_pause_ms(lane, 100);
  radio_pause_ms(lane, 500);
  kenwood_set_rx_vfo(lane, cat_slot_next(), 0), radio_pause_ms(lane, 100);
  set_tx_vfo(lane, 1), radio_pause_ms(lane, 100);
}

// The set-up's start steps: 0 asks the radio's identity ("ID;"); 1 tells a radio that has not
// answered it, and puts receive and transmit on VFO A, unless the operator has claimed the
// radio's resources.
void setup_start(SerialLane lane, const RadioTypeRow&, int step) {
  if (step == 0) {
    kenwood_read_id(lane, cat_slot_next());
    return;
  }
  kenwood_identity_heard_or_told();
  if (db_get_resources() == 1) return;
  kenwood_set_rx_vfo(lane, cat_slot_next(), 0);
  radio_pause_ms(lane, kSequencePauseMs);
  set_tx_vfo(lane, 0);
  radio_pause_ms(lane, kSequencePauseMs);
}

// At the shut-down: receive and transmit back on VFO A, each followed by the release's pause.
void shutdown(SerialLane lane, const RadioTypeRow&) {
  kenwood_set_rx_vfo(lane, cat_slot_next(), 0);
  radio_pause_ms(lane, kSequencePauseMs);
  set_tx_vfo(lane, 0);
  radio_pause_ms(lane, kSequencePauseMs);
}

}  // namespace

// The set-up commands follow the radio's answer to "ID;" (the reply handler), paced on the
// radio's timer.
const FamilyOps kKenwoodOps{
    .built = true,
    .set_freq = set_freq,
    .set_mode = set_mode,
    .ptt_on = ptt_on,
    .ptt_off = ptt_off,
    .raw_key = raw_key,
    .channel_freq_mode = channel_freq_mode,
    .tune_channel = tune_channel,
    .set_freq_mode = set_freq_mode,
    .split_freq_mode = split_freq_mode,
    .prepare_tx = prepare_tx,
    .model_transmits_on_rx_freq = [] { return model_quirks().no_split; },
    .freq_set_transmits = [] { return tx_vfo().vfo.load() == 0; },
    .scan_split = scan_split,
    .attenuator = attenuator,
    .set_af_gain = set_af_gain,
    .mute_af_gain = mute_af_gain,
    .select_antenna = select_antenna,
    .tuner = tuner,
    .setup_start = setup_start,
    .shutdown = shutdown,
    .forget_identity = kenwood_identify_reset,
    .on_reply = kenwood_handle_reply,
    .on_timer = kenwood_setup_timer,
    .set_vfo_b_freq = set_vfo_b_freq,
    .tnc_split_mode = tnc_split_mode,
    .tnc_split_shift = tnc_split_shift,
};

}  // namespace vesk
