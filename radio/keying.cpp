// Transmitter keying, the transmit frequency before a transmission and the tuner's tune.
#define VESK_TRANSMITTER_WIRE
#include "radio/keying_wire.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <tuple>

#include "db/log.h"
#include "db/options.h"
#include "db/scan.h"
#include "db/tables.h"
#include "modem/sound_card.h"
#include "platform/station.h"
#include "radio/channel.h"
#include "radio/drivers/cat_contract.h"
#include "radio/drivers/driver_steps.h"
#include "radio/drivers/radio_types.h"
#include "radio/family_ops.h"
#include "radio/radio_hooks.h"
#include "radio/radio_setup.h"
#include "radio/serial_output.h"
#include "radio/serial_poll.h"
#include "radio/serial_queue.h"
#include "radio/setup_table.h"

namespace vesk {

namespace {

struct KeyingState {
  std::atomic<int> operator_call{0};
  std::atomic<int> tuned_tx_hz{0};
  // The radio transmits on a frequency a program put there (tuned_tx_hz), not the channel's.
  std::atomic<bool> program_tx_freq{false};
  // Keeps apart the threads that key and unkey (the engine's worker, the audio thread at the end
  // of a transmission, the sound card's device thread at a loss).
  std::mutex wire_mutex;
  KeyedWire wire;
  uint64_t keys = 0;  // the keys made so far: a refusal ends only the key it answers
  KeyedWire released;  // the wire the last unkey went to
  std::atomic<bool> closed{false};  // the station ends: nothing keys again
};
KeyingState& keying() { return station().state<KeyingState>(); }

void atu_line(SerialLane lane, SerialLine line, bool on) { serial_line_then(lane, SERIAL_ROLE_ATU, line, on); }

bool radio_open() { return serial_control(SERIAL_ROLE_RADIO).is_open(); }

bool line_ptt() { return db_get_rts_ptt() == 1 || db_get_dtr_ptt() == 1; }

// The wire the configured radio keys on now.
KeyedWire configured_wire(bool by_hand) {
  const SerialPortRole lines =
      &radio_line_port() == &serial_control(SERIAL_ROLE_RADIO) ? SERIAL_ROLE_RADIO : SERIAL_ROLE_PTT;
  return KeyedWire{driver_radio_type(), db_get_rts_ptt() == 1, db_get_dtr_ptt() == 1, lines, by_hand,
                   serial_control(SERIAL_ROLE_RADIO).port_number(), serial_control(lines).port_number()};
}

// Returns the key's number.
uint64_t wire_keyed(const KeyedWire& wire) {
  std::lock_guard<std::mutex> lock(keying().wire_mutex);
  keying().wire = wire;
  return ++keying().keys;
}

// The wire to unkey: the one keyed, or, when nothing was keyed, the configured radio's.
KeyedWire wire_to_unkey(bool by_hand) {
  {
    std::lock_guard<std::mutex> lock(keying().wire_mutex);
    if (keying().wire.type >= 0) return keying().wire;
  }
  return configured_wire(by_hand);
}

// The unkey went to `wire`: recorded with the port numbers its ports have now.
void wire_released(KeyedWire wire) {
  wire.radio_port = serial_control(SERIAL_ROLE_RADIO).port_number();
  wire.line_port = serial_control(wire.line_role).port_number();
  std::lock_guard<std::mutex> lock(keying().wire_mutex);
  keying().wire = KeyedWire{};
  keying().released = wire;
}

bool transmits_on_rx_freq() {
  const RadioTypeRow& row = configured_radio();
  const auto model = radio_ops(row).model_transmits_on_rx_freq;
  return row.transmits_on_rx_freq || (model != nullptr && model());
}

// The working channel's stamp of the frequency the radio transmits on: its transmit frequency,
// or its receive frequency on a radio that is given no transmit frequency.
std::string working_tx_stamp() {
  return transmits_on_rx_freq() ? log_current_channel_stamp() : log_current_channel_tx_stamp();
}

// The second stamp of the PTT lines: the working channel's transmit stamp while scanning is
// stopped, else the frequency last put on the radio.
std::string ptt_stamp() {
  return radio_scanning() ? log_tuned_freq_stamp(db_current_channel_number()) : working_tx_stamp();
}

// The stamp of the hand key's lines: the frequency a program put on the radio while it
// transmits on that, else the working channel's.
std::string hand_stamp() {
  return keying().program_tx_freq.load() ? log_tuned_freq_stamp(db_current_channel_number()) : working_tx_stamp();
}

int scan_channel_tx_mode() {
  ChannelRecord ch{};
  if (db_copy_channel(db_current_scan_channel(), &ch) < 0) return -1;
  return ch.tx_mode;
}

void ptt_log(const char* text, const std::string& stamp) {
  log_printf("[%s][%s][%s]\n", log_time_stamp().c_str(), stamp.c_str(), text);
}

}  // namespace

KeyedWire ptt_keyed_wire() {
  std::lock_guard<std::mutex> lock(keying().wire_mutex);
  return keying().wire;
}

KeyedWire ptt_released_wire() {
  std::lock_guard<std::mutex> lock(keying().wire_mutex);
  return keying().released;
}

int radio_tuned_tx_freq() { return keying().tuned_tx_hz.load(); }
void radio_set_tuned_tx_freq(int hz) {
  keying().tuned_tx_hz = hz;
  keying().program_tx_freq = false;
}
void radio_freq_set_by_program(int hz, bool transmits) {
  if (!transmits) return;
  // The transmit frequency on the radio now: the next transmit preparation compares with it.
  radio_flags().radio_last_tx_freq = hz;
  keying().tuned_tx_hz = hz;
  keying().program_tx_freq = true;
}
int radio_transmit_freq(int rx_hz, int tx_hz) { return transmits_on_rx_freq() ? rx_hz : tx_hz; }

namespace {
// The tuner commands are the operator's too (TUNER): they run where radio control runs.
int cat_tuner(SerialLane lane, TunerStep step, bool at_scan_stop) {
  int sent = 0;
  radio_on_owner(lane, [&](SerialLane lane) {
    const RadioTypeRow& row = configured_radio();
    if (!row.tuner_command || (at_scan_stop && !row.tuner_at_scan_stop) || radio_ops(row).tuner == nullptr) return;
    sent = radio_ops(row).tuner(lane, row, step);
  });
  return sent;
}
}  // namespace

int radio_cat_tuner_on(bool at_scan_stop) { return cat_tuner(SerialLane::here(), TunerStep::On, at_scan_stop); }
int radio_cat_tuner_off(bool at_scan_stop) { return cat_tuner(SerialLane::here(), TunerStep::Bypass, at_scan_stop); }
int radio_cat_tuner_on(SerialLane lane, bool at_scan_stop) { return cat_tuner(lane, TunerStep::On, at_scan_stop); }
int radio_cat_tuner_off(SerialLane lane, bool at_scan_stop) { return cat_tuner(lane, TunerStep::Bypass, at_scan_stop); }
int radio_cat_tuner_start() { return cat_tuner(SerialLane::here(), TunerStep::Start, false); }
int radio_cat_tuner_stop() { return radio_cat_tuner_stop(SerialLane::here()); }
int radio_cat_tuner_stop(SerialLane lane) {
  switch (configured_radio().tuner_stop) {
    case TunerStop::Bypass: return cat_tuner(lane, TunerStep::Bypass, false);
    case TunerStop::Off: return cat_tuner(lane, TunerStep::Off, false);
    case TunerStop::Nothing: break;
  }
  return 0;
}

SerialPort& radio_line_port() {
  // 0 is no alternate port; the number the radio port is on keys on the radio port.
  const int alt = db_get_alt_ptt_port();
  SerialPort& radio = serial_control(SERIAL_ROLE_RADIO);
  return alt == 0 || alt == radio.port_number() ? radio : serial_control(SERIAL_ROLE_PTT);
}

namespace {

// The keying lines set now (on the transmitter's consumer), the key's log line after them and
// the unkey's before them.
void ptt_lines_now(KeyPass pass, bool on, const KeyedWire& wire, const std::function<void()>& log_line) {
  if (!on && log_line) log_line();
  SerialPort& port = serial_control(wire.line_role);
  // A keying line the device did not carry is told, never taken as keyed; an unkey only when
  // the device failed it (one without the line, or a closed port, has none left raised).
  bool carried = true;
  for (const auto& [line, name, used] :
       {std::tuple{SerialLine::Rts, "RTS", wire.rts}, std::tuple{SerialLine::Dtr, "DTR", wire.dtr}}) {
    if (!used) continue;
    std::string why;
    const SerialPort::LineChange change = port.set_line_carried(line, on, &why, pass);
    if (change == SerialPort::LineChange::Carried || (!on && change == SerialPort::LineChange::NoLine)) continue;
    carried = false;
    log_printf("[%s][%s][PTT ERROR: %s not %s (%s).]\n", log_time_stamp().c_str(), ptt_stamp().c_str(), name,
               on ? "raised. No PTT" : "dropped. Unkey not sent", why.c_str());
  }
  if (on && carried && log_line) log_line();
}

// The keying lines and their log line follow the keying sequence: they go when the pauses the
// calling thread kept before them have run, set by the transmitter's consumer whichever thread
// runs the sequence then.
void ptt_lines_then(KeyPass pass, SerialLane lane, bool on, const KeyedWire& wire, std::function<void()> log_line) {
  serial_sequence_then(lane, [pass, on, wire, log_line = std::move(log_line)](SerialLane) {
    transmitter_consumer_runs([&] { ptt_lines_now(pass, on, wire, log_line); });
  });
}

// The radio refused key `key` (its answer to the key command): nothing went on the air, so the
// station counts the transmitter released, says why, and stops the transmission's sound (which
// then has no key to end). The station's own transmission is an end the link is told of: the
// frame keyed plays later, after its lead, and would go into the unkeyed radio (a call then
// went on as if sent). A key ended or made again meanwhile is left as it is.
void key_refused(uint64_t key, const std::string& stamp) {
  bool own = false;
  {
    std::lock_guard<std::mutex> lock(keying().wire_mutex);
    if (keying().keys != key || keying().wire.type < 0) return;
    own = !keying().wire.by_hand;
    keying().released = keying().wire;  // nothing went out: the key ends on its own wire
    keying().wire = KeyedWire{};
  }
  radio_flags().ptt_active_flag = 0;
  display_set_rx();
  log_printf("[%s][%s][PTT ERROR: No PTT. The radio refused the key.]\n", log_time_stamp().c_str(), stamp.c_str());
  snd_end_transmission();
  if (own)
    if (auto& cut = radio_hooks().transmission_cut) cut(true);
}

// A key by the radio's key command, handed over since `since`: the key is told when the radio has
// not refused the command (it answered, or said nothing within its reply time); a refusal ends
// the key instead. False when no key command went into the radio queue: the caller tells it.
bool key_told_after_answer(SerialLane lane, uint64_t since, uint64_t key, const std::string& stamp,
                           std::function<void()> log_line) {
  return serial_queue_after_answer(SQ_RADIO, lane, since,
                                   [key, stamp, log_line = std::move(log_line)](bool refused) {
                                     if (refused) key_refused(key, stamp);
                                     else if (log_line) log_line();
                                   });
}

// Whether the station keys the transmitter itself, on its radio port: a radio type whose set-up
// opens that port keys through it, and so does a keying line (even on an alternate port, the
// keying asks for the radio port). A type that opens none, with no keying line, leaves the keying
// to the transmitter's own VOX: no port of the station is needed for it.
bool keying_needs_radio_port() { return line_ptt() || radio_setup_opens_radio_port(driver_radio_type()); }

}  // namespace

bool ptt_can_key(std::string* why) {
  if (keying().closed.load()) {
    if (why != nullptr) *why = kTransmitterClosed;
    return false;
  }
  if (snd_output_lost()) {
    if (why != nullptr) *why = "the sound output is lost";
    return false;
  }
  // A station that cannot hear keeps calling unanswered.
  if (!snd_input_ready()) {
    if (why != nullptr) *why = "the sound input is lost";
    return false;
  }
  // Without the radio port nothing is keyed: no sound may go out either (a transmitter keyed by
  // its VOX would send it while the station believes nothing is keyed).
  if (keying_needs_radio_port() && !radio_port_ready()) {
    if (why != nullptr) *why = kRadioPortNotReady;
    return false;
  }
  return true;
}

bool ptt_by_vox() { return !keying_needs_radio_port(); }

namespace {
// Says why nothing was keyed (ptt_can_key's reason).
void tell_not_keyed(const std::string& why, const std::string& stamp) {
  if (why == kRadioPortNotReady)
    log_printf("[%s][%s][PTT ERROR: No PTT. Radio port closed.]\n", log_time_stamp().c_str(), stamp.c_str());
  else if (why == kTransmitterClosed)
    log_printf("[%s][%s][PTT ERROR: No PTT. The station is ending.]\n", log_time_stamp().c_str(), stamp.c_str());
  else
    log_printf("[%s][SOUNDCARD: not keyed, %s]\n", log_time_stamp().c_str(), why.c_str());
}
}  // namespace

bool ptt_can_key_or_tell() {
  std::string why;
  if (ptt_can_key(&why)) return true;
  tell_not_keyed(why, ptt_stamp());
  return false;
}

bool ptt_channel_allows_key_or_tell() {
  if (db_current_channel_tx_allowed() != 0) return true;
  const ChannelRecord ch = db_current_channel();
  const char* why = ch.in_use == 0 || ch.rx_freq_hz == 0 ? "No channel selected." : "Receive-only channel.";
  log_printf("[%s][%s][PTT ERROR: No PTT. %s]\n", log_time_stamp().c_str(), ptt_stamp().c_str(), why);
  return false;
}

int ptt_on(KeyPass pass) { return ptt_on(pass, SerialLane::here()); }

int ptt_on(KeyPass pass, SerialLane lane) {
  // Without the radio port it says so below, as a port that closed since the transmission began.
  if (std::string why; db_current_channel_tx_allowed() == 0 || (!ptt_can_key(&why) && why != kRadioPortNotReady))
    return 0;
  lane = lane.urgent();
  if (auto& twa = serial_poll_hooks().timer_start_twa) twa();
  if (radio_open()) {
    display_set_tx();
    radio_flags().ptt_active_flag = 1;
    const KeyedWire wire = configured_wire(false);
    const uint64_t key = wire_keyed(wire);
    // A family's own keying sequence goes out whatever the keying lines; a key command only
    // when no line keys the transmitter.
    const RadioTypeRow& row = configured_radio();
    const FamilyOps& ops = radio_ops(row);
    const bool sequence = ops.keying != nullptr && ops.keying(pass, lane, row, true, false);
    const bool by_command = !sequence && !line_ptt();
    const uint64_t since = serial_queues().hand_overs.load();
    if (by_command) driver_step_ptt_on(pass, lane, db_get_current_tx_mode());
    std::function<void()> log_line;
    const std::string stamp = ptt_stamp();
    if (db_get_ptt_status_display() == 1)
      log_line = [text = db_get_atu_tone_tune() == 1 || db_get_atu_tune_words() != 0 ? "RADIO: ATU PTT now ACTIVE"
                                                                                     : "RADIO: PTT now ACTIVE",
                  stamp] { ptt_log(text, stamp); };
    if (by_command && key_told_after_answer(lane, since, key, stamp, log_line)) return 1;
    ptt_lines_then(pass, lane, true, wire, std::move(log_line));
    return 1;
  }
  // A transmitter keyed by its own VOX needs no port: its sound keys it, and there is no fault
  // to tell.
  if (!keying_needs_radio_port()) return kKeyedBySound;
  // Nothing can key the transmitter: the caller is told, and the log says so.
  log_printf("[%s][%s][PTT ERROR: No PTT. Radio port closed.]\n", log_time_stamp().c_str(),
             ptt_stamp().c_str());
  return 0;
}

namespace {

// No radio port to send the unkey on (lost, or closed): the station counts the transmitter
// released all the same, drops its keying lines (a lost port keeps them low for its reopening),
// and says that the unkey was not sent.
void release_without_radio_port(KeyPass pass, const KeyedWire& wire, const std::string& stamp) {
  display_set_rx();
  radio_flags().ptt_active_flag = 0;
  wire_released(wire);
  SerialPort& port = serial_control(wire.line_role);
  if (wire.rts) port.set_rts(false, pass);
  if (wire.dtr) port.set_dtr(false, pass);
  log_printf("[%s][%s][PTT ERROR: Unkey not sent. Radio port closed.]\n", log_time_stamp().c_str(), stamp.c_str());
}

}  // namespace

void ptt_port_lost(KeyPass pass, SerialPortRole role) {
  if (radio_flags().ptt_active_flag.load() != 1) return;
  if (role == SERIAL_ROLE_RADIO || role == wire_to_unkey(false).line_role) transmission_end(pass, SerialLane::here());
}

int ptt_off(KeyPass pass) { return ptt_off(pass, SerialLane::here()); }

int ptt_off(KeyPass pass, SerialLane lane) {
  lane = lane.urgent();
  const KeyedWire wire = wire_to_unkey(false);
  if (!radio_open()) {
    if (radio_flags().ptt_active_flag.load() == 1) release_without_radio_port(pass, wire, ptt_stamp());
    return 0;
  }
  // The unkey goes out also when the transmitter was keyed by a line only, in the command of
  // the radio keyed.
  driver_step_ptt_off(pass, lane, radio_type_row(wire.type));
  std::function<void()> log_line;
  if (db_get_ptt_status_display() == 1)
    log_line = [stamp = ptt_stamp()] { ptt_log("RADIO: PTT now RELEASED", stamp); };
  ptt_lines_then(pass, lane, false, wire, std::move(log_line));
  display_set_rx();
  radio_flags().ptt_active_flag = 0;
  wire_released(wire);
  return 1;
}

namespace {

int key_by_hand(KeyPass pass, SerialLane lane) {
  if (db_current_channel_tx_allowed() == 0) return 0;
  // Without the radio port it says so below.
  if (std::string why; !ptt_can_key(&why) && why != kRadioPortNotReady) {
    tell_not_keyed(why, hand_stamp());
    return 0;
  }
  lane = lane.urgent();
  if (radio_open()) {
    const RadioTypeRow& row = configured_radio();
    const int tx_mode = scan_channel_tx_mode();
    display_set_tx();
    radio_flags().ptt_active_flag = 1;
    const KeyedWire wire = configured_wire(true);
    const uint64_t key = wire_keyed(wire);
    bool by_command = false;
    uint64_t since = 0;
    if (radio_ops(row).keying != nullptr && radio_ops(row).keying(pass, lane, row, true, true)) {
      // the family's own sequence
    } else if (!line_ptt() && row.manual_ptt_command) {
      if (row.manual_ptt_swaps_data_mode) {
        if (tx_mode == MODE_USB_D) radio_ops(row).set_mode(lane, row, MODE_USB);
        else if (tx_mode == MODE_LSB_D) radio_ops(row).set_mode(lane, row, MODE_LSB);
      }
      by_command = true;
      since = serial_queues().hand_overs.load();
      driver_step_ptt_on(pass, lane, db_get_current_tx_mode());
    }
    std::function<void()> log_line;
    const std::string stamp = hand_stamp();
    if (db_get_ptt_status_display() == 1) log_line = [stamp] { ptt_log("RADIO: PTT now ACTIVE", stamp); };
    if (by_command && key_told_after_answer(lane, since, key, stamp, log_line)) return 1;
    ptt_lines_then(pass, lane, true, wire, std::move(log_line));
    return 1;
  }
  log_printf("[%s][%s][PTT ERROR: No PTT. Radio port closed.]\n", log_time_stamp().c_str(),
             hand_stamp().c_str());
  return 0;
}

int unkey_by_hand(KeyPass pass, SerialLane lane) {
  lane = lane.urgent();
  const KeyedWire wire = wire_to_unkey(true);
  if (!radio_open()) {
    release_without_radio_port(pass, wire, hand_stamp());
    if (auto& twa = serial_poll_hooks().timer_start_twa) twa();
    return 0;
  }
  const RadioTypeRow& row = radio_type_row(wire.type);
  const int tx_mode = scan_channel_tx_mode();
  display_set_rx();
  radio_flags().ptt_active_flag = 0;
  if (radio_ops(row).keying != nullptr && radio_ops(row).keying(pass, lane, row, false, true)) {
    // the family's own sequence
  } else if (row.manual_ptt_command) {
    driver_step_ptt_off(pass, lane, row);
    if (row.manual_ptt_swaps_data_mode && (tx_mode == MODE_USB_D || tx_mode == MODE_LSB_D))
      radio_ops(row).set_mode(lane, row, tx_mode);
  }
  std::function<void()> log_line;
  if (db_get_ptt_status_display() == 1)
    log_line = [stamp = hand_stamp()] {
      log_printf("[%s][%s][RADIO: PTT now RELEASED] \n", log_time_stamp().c_str(), stamp.c_str());
    };
  ptt_lines_then(pass, lane, false, wire, std::move(log_line));
  wire_released(wire);
  if (auto& twa = serial_poll_hooks().timer_start_twa) twa();
  return 1;
}

}  // namespace

int wire_key_by_hand(KeyPass pass, SerialLane lane) { return key_by_hand(pass, lane); }

int ptt_on_manual(KeyPass pass) { return ptt_on_manual(pass, SerialLane::here()); }

int ptt_on_manual(KeyPass pass, SerialLane lane) {
  int keyed = 0;
  radio_on_owner(lane, [&keyed, pass](SerialLane lane) { keyed = key_by_hand(pass, lane); });
  return keyed;
}

int ptt_on_manual_lead_ms(KeyPass pass, int* lead_ms) {
  int keyed = 0;
  radio_on_owner(SerialLane::here(), [&](SerialLane lane) {
    keyed = key_by_hand(pass, lane);
    *lead_ms = keyed != 0 ? radio_sequence_lead_ms(lane) : 0;
  });
  return keyed;
}

// The operator's unkey. While a transmission is under way (a key the station made for it, or
// a sound playing under the operator's key) it is that transmission's end: the sound stops
// first, then the unkey on the wire keyed; the link is told when its transmission was cut.
int wire_unkey_by_operator(KeyPass pass, SerialLane lane) {
  if (radio_flags().ptt_active_flag.load() == 0) return unkey_by_hand(pass, lane);
  const bool station_keyed = !wire_to_unkey(true).by_hand;
  if (!station_keyed && !snd_transmission_under_way()) return unkey_by_hand(pass, lane);
  if (station_keyed) wire_cut(pass, lane);
  else transmission_end(pass, lane);
  return radio_open() ? 1 : 0;
}

void wire_cut(KeyPass pass, SerialLane lane) {
  const bool own = radio_flags().ptt_active_flag.load() != 0 && !wire_to_unkey(true).by_hand;
  transmission_end(pass, lane);
  if (own)
    if (auto& cut = radio_hooks().transmission_cut) cut(false);
}

int ptt_off_manual(KeyPass pass) { return ptt_off_manual(pass, SerialLane::here()); }
int ptt_off_manual(KeyPass pass, SerialLane lane) {
  int released = 0;
  radio_on_owner(lane, [&released, pass](SerialLane lane) { released = wire_unkey_by_operator(pass, lane); });
  return released;
}

void transmission_end(KeyPass pass, SerialLane lane) {
  // The sound first, so that nothing of it goes on after the unkey.
  snd_end_transmission();
  if (radio_flags().ptt_active_flag.load() == 0) return;
  if (wire_to_unkey(false).by_hand) unkey_by_hand(pass, lane);
  else ptt_off(pass, lane);
}

void wire_close() { keying().closed = true; }

void wire_toggle_by_hand(KeyPass pass, SerialLane lane) {
  if (radio_flags().ptt_active_flag.load() == 1) wire_unkey_by_operator(pass, lane);
  else key_by_hand(pass, lane);
}

void ptt_toggle(KeyPass pass) {
  radio_on_owner(SerialLane::here(), [pass](SerialLane lane) { wire_toggle_by_hand(pass, lane); });
}

void radio_set_operator_call_flag(int on) { keying().operator_call = on; }
int radio_operator_call_flag() { return keying().operator_call.load(); }

// ---- tuner helpers ----

void atu_at200pc_message(SerialLane lane, const uint8_t* bytes, int count, int rts_ms, int gap_ms, int after_ms) {
  atu_pulse(lane, SerialLine::Rts, rts_ms, gap_ms);
  atu_send(lane, bytes, count);
  serial_sequence_pause(lane, after_ms);
}

void atu_at200pc_bypass(SerialLane lane, bool long_pulses) {
  const int a = long_pulses ? 50 : 10, b = long_pulses ? 50 : 10, c = long_pulses ? 100 : 20;
  for (uint8_t byte : {uint8_t{';'}, uint8_t{','}}) atu_at200pc_message(lane, &byte, 1, a, b, c);
}

int atu_at200pc_value(int rx_hz) {
  if (rx_hz <= 0) return -1;
  const int64_t value = int64_t{20480000000} / rx_hz;
  return value > 0xFFFF ? -1 : static_cast<int>(value);
}

void atu_at200pc_tune(SerialLane lane, int rx_hz, int after_first_ms) {
  const int value = atu_at200pc_value(rx_hz);
  if (value < 0) {
    // The tune value is 20,480,000,000 / frequency in 16 bits: no value for 0 Hz or below
    // 312,500 Hz, so no tune is sent at all.
    log_printf("[%s][%s][ATU ERROR: No tune. AT200PC cannot tune %d Hz.]\n", log_time_stamp().c_str(),
               log_current_channel_stamp().c_str(), rx_hz);
    return;
  }
  const uint8_t dash = '-', colon = ':';
  const uint8_t c[3] = {'C', static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value & 0xFF)};
  atu_at200pc_message(lane, &dash, 1, 50, 50, after_first_ms);
  atu_at200pc_message(lane, &colon, 1, 50, 50, 100);
  atu_at200pc_message(lane, c, 3, 50, 50, 100);
}

void atu_pulse(SerialLane lane, SerialLine line, int on_ms, int after_ms) {
  atu_line(lane, line, true);
  serial_sequence_pause(lane, on_ms);
  atu_line(lane, line, false);
  serial_sequence_pause(lane, after_ms);
}

void atu_dtr_pulse(SerialLane lane) { atu_pulse(lane, SerialLine::Dtr, db_get_atu_dtr_delay(), 100); }
void atu_rts_pulse(SerialLane lane) { atu_pulse(lane, SerialLine::Rts, db_get_atu_rts_delay(), 100); }

// ---- before a transmission ----

void radio_prepare_tx_freq(SerialLane lane) {
  const int state = radio_link_state();
  if (state == LINK_TIS_IN_PROGRESS) {
    log_printf("[%s][%s][SCANNING: SENDING TIS SOUNDING] \n", log_time_stamp().c_str(),
               log_current_channel_stamp().c_str());
    radio_set_operator_call_flag(0);
  } else if (state == LINK_TWS_IN_PROGRESS) {
    log_printf("[%s][%s][SCANNING: SENDING TWS SOUNDING] \n", log_time_stamp().c_str(),
               log_current_channel_stamp().c_str());
    radio_set_operator_call_flag(0);
  }
  const int tx_hz = db_get_current_tx_freq();
  std::atomic<int>& last = radio_flags().radio_last_tx_freq;
  radio_set_tuned_tx_freq(radio_transmit_freq(db_get_current_rx_freq(), tx_hz));
  const bool changed = tx_hz != last.load();
  const int tx_mode = db_get_current_tx_mode();
  const RadioTypeRow& row = configured_radio();
  if (radio_ops(row).prepare_tx) radio_ops(row).prepare_tx(lane, row, tx_hz, tx_mode, changed);
  last = tx_hz;
}

void atu_tune_before_tx() {
  if (db_current_channel_tx_allowed() == 0) return;
  // What the transmission needs goes ahead of any backlog, after the channel's own tune.
  const SerialLane lane = SerialLane::here().urgent();
  if (radio_take_tune_request() != 0) {
    switch (db_get_atu_type()) {
      case ATU_RADIO_CAT: cat_tuner(lane, TunerStep::Start, false); break;
      case ATU_AT200PC: atu_at200pc_tune(lane, db_get_current_rx_freq(), 300); break;
      case ATU_Z100: log_printf("TEST MSG: Z100 ATU TUNE 2\n"); break;
      case ATU_RS232_LINES:
        log_printf("TEST MSG: RS232 ATU TUNE 2\n");
        atu_rts_pulse(lane);
        break;
      default: break;
    }
  }
  // The transmit frequency goes on the radio before every transmission, whatever the link
  // state: a call from scanning on a radio that transmits on a second VFO or a frequency of its
  // own would otherwise go out on whatever that last held.
  if (db_get_scan_active() == 1 && radio_operator_call_flag() == 1)
    log_printf("[%s][%s][RADIO: During Operator Initiated LQA Linked Call]\n", log_time_stamp().c_str(),
               log_current_channel_stamp().c_str());
  radio_prepare_tx_freq(lane);
}

}  // namespace vesk
