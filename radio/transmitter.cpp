// The transmitter's requests: see transmitter.h. The wire itself is keying.cpp's.
#include "radio/transmitter.h"

#include <exception>
#include <utility>

#include "db/options.h"
#include "modem/wav_player.h"
#include "platform/serial_port.h"
#include "radio/drivers/driver_steps.h"
#include "radio/serial_output.h"
#include "radio/serial_queue.h"

namespace vesk {

int transmitter_key_frame() { return ptt_on(Transmitter::pass()); }

int transmitter_key_burst() {
  if (!ptt_can_key_or_tell() || !ptt_channel_allows_key_or_tell()) return -1;
  // The transmit frequency goes on the radio first, as before an ALE frame: a radio that
  // transmits on its second VFO while scanning would send the burst on whatever that held.
  radio_prepare_tx_freq(SerialLane::here().urgent());
  // A transmitter keyed by its own VOX has no wire to key: the burst's sound keys it.
  if (ptt_on(Transmitter::pass()) == 0) return ptt_by_vox() ? 0 : -1;
  return radio_sequence_lead_ms(SerialLane::here());
}

int transmitter_key_by_hand(SerialLane lane) { return ptt_on_manual(Transmitter::pass(), lane); }

int transmitter_unkey_by_hand(SerialLane lane) { return ptt_off_manual(Transmitter::pass(), lane); }

void transmitter_toggle_by_hand() { ptt_toggle(Transmitter::pass()); }

int transmitter_raw_command(SerialLane lane, const uint8_t* bytes, int length) {
  int key = driver_step_raw_key(bytes, length);
  if (key == kRawKeyToggles) key = ptt_is_active() != 0 ? -1 : 1;
  // A radio whose hand key sends no key command is keyed as the station keys it, by its command,
  // which every end then unkeys: the operator asked for the command.
  if (key > 0 && !driver_step_hand_key_by_command()) return ptt_on(Transmitter::pass(), lane) != 0 ? 1 : -1;
  if (key > 0) return transmitter_key_by_hand(lane) != 0 ? 1 : -1;
  if (key < 0) transmitter_unkey_by_hand(lane);  // a closed port still drops the lines
  return key != 0 ? 1 : 0;
}

int transmitter_send_sound_file(const std::string& file, std::string* error) {
  int lead_ms = 0;
  if (ptt_on_manual_lead_ms(Transmitter::pass(), &lead_ms) == 0) return -1;
  // The sound follows the keying (the player holds it while a radio's keying sequence runs its
  // pauses); the key is released however the sound ends.
  int result = WAV_PLAY_NO_FILE;
  try {
    result = wav_play_file(file, {}, lead_ms);
    *error = wav_player_last_error();
  } catch (const std::exception& e) {
    *error = e.what();
  }
  // Released here unless the transmission was ended meanwhile: its end released it, and the
  // station may have keyed for its own since.
  if (ptt_is_active() != 0 && ptt_keyed_wire().by_hand) ptt_off_manual(Transmitter::pass());
  return result;
}

int transmitter_play_frame_sound(const std::string& file, std::function<void()> on_handed) {
  return wav_play_file(file, std::move(on_handed));
}

void transmitter_key_state_again(SerialLane lane) {
  if (ptt_is_active() != 0) ptt_on_manual(Transmitter::pass(), lane);
  else ptt_off(Transmitter::pass(), lane);
}

void transmitter_sound_drained() {
  if (ptt_is_active() != 0) ptt_off(Transmitter::pass());
}

void transmitter_end(SerialLane lane) { transmission_end(Transmitter::pass(), lane); }

void transmitter_release(SerialLane lane) {
  if (ptt_is_active() != 0) transmission_end(Transmitter::pass(), lane);
  else ptt_off(Transmitter::pass(), lane);
}

void transmitter_unkey_returned(SerialLane lane) {
  const KeyPass pass = Transmitter::pass();
  driver_step_ptt_off(pass, lane);
  SerialPort& lines = radio_line_port();
  if (db_get_rts_ptt() == 1) lines.set_rts(false, pass);
  if (db_get_dtr_ptt() == 1) lines.set_dtr(false, pass);
}

void transmitter_port_lost(SerialPortRole role) { ptt_port_lost(Transmitter::pass(), role); }

void transmitter_lines_low(SerialPort& port) {
  port.set_rts(false, Transmitter::pass());
  port.set_dtr(false, Transmitter::pass());
}

namespace {

// The keying line chosen, on the port whose lines key.
bool is_keying_line(SerialPort& port, SerialLine line) {
  if (&port != &radio_line_port()) return false;
  return line == SerialLine::Rts ? db_get_rts_ptt() == 1 : db_get_dtr_ptt() == 1;
}

// Whether `line` of `port` may key the transmitter: the keying line chosen on the port whose lines
// key; with no keying line chosen (keyed by CAT, or by the transmitter's VOX) the station does not
// know which line an interface keys by, so either line of the radio's ports may.
bool may_key_transmitter(SerialPort& port, SerialLine line) {
  if (db_get_rts_ptt() != 1 && db_get_dtr_ptt() != 1)
    return &port == &serial_control(SERIAL_ROLE_RADIO) || &port == &serial_control(SERIAL_ROLE_PTT);
  return is_keying_line(port, line);
}

int set_line(KeyPass pass, SerialPort& port, SerialLine line, bool on) {
  return line == SerialLine::Rts ? port.set_rts(on, pass) : port.set_dtr(on, pass);
}

}  // namespace

int transmitter_setup_line(SerialPort& port, SerialLine line, bool on) {
  return set_line(Transmitter::pass(), port, line, on && !may_key_transmitter(port, line));
}

int transmitter_other_line(SerialPort& port, SerialLine line, bool on) {
  if (!is_keying_line(port, line)) return set_line(Transmitter::pass(), port, line, on);
  // The keying line (an older file may give it a second use) is never raised for another use,
  // nor dropped under a key: that key ends as every key does, its sound first.
  if (ptt_is_active() != 0) return 0;
  return set_line(Transmitter::pass(), port, line, false);
}

}  // namespace vesk
