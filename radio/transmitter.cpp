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

int transmitter_key_frame() { return ptt_on(); }

int transmitter_key_burst() {
  if (!ptt_can_key_or_tell() || !ptt_channel_allows_key_or_tell()) return -1;
  // The transmit frequency goes on the radio first, as before an ALE frame: a radio that
  // transmits on its second VFO while scanning would send the burst on whatever that held.
  radio_prepare_tx_freq(SerialLane::here().urgent());
  if (ptt_on() == 0) return -1;
  return radio_sequence_lead_ms(SerialLane::here());
}

int transmitter_key_by_hand(SerialLane lane) { return ptt_on_manual(lane); }

int transmitter_unkey_by_hand(SerialLane lane) { return ptt_off_manual(lane); }

void transmitter_toggle_by_hand() { ptt_toggle(); }

int transmitter_send_sound_file(const std::string& file, std::string* error) {
  int lead_ms = 0;
  if (ptt_on_manual_lead_ms(&lead_ms) == 0) return -1;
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
  if (ptt_is_active() != 0 && ptt_keyed_wire().by_hand) ptt_off_manual();
  return result;
}

int transmitter_play_frame_sound(const std::string& file, std::function<void()> on_handed) {
  return wav_play_file(file, std::move(on_handed));
}

void transmitter_key_state_again(SerialLane lane) {
  if (ptt_is_active() != 0) ptt_on_manual(lane);
  else ptt_off(lane);
}

void transmitter_sound_drained() {
  if (ptt_is_active() != 0) ptt_off();
}

void transmitter_end(SerialLane lane) { transmission_end(lane); }

void transmitter_release(SerialLane lane) {
  if (ptt_is_active() != 0) transmission_end(lane);
  else ptt_off(lane);
}

void transmitter_unkey_returned(SerialLane lane) {
  driver_step_ptt_off(lane);
  SerialPort& lines = radio_line_port();
  if (db_get_rts_ptt() == 1) lines.set_rts(false);
  if (db_get_dtr_ptt() == 1) lines.set_dtr(false);
}

void transmitter_port_lost(SerialPortRole role) { ptt_port_lost(role); }

void transmitter_lines_low(SerialPort& port) {
  port.set_rts(false);
  port.set_dtr(false);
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

int set_line(SerialPort& port, SerialLine line, bool on) {
  return line == SerialLine::Rts ? port.set_rts(on) : port.set_dtr(on);
}

}  // namespace

int transmitter_setup_line(SerialPort& port, SerialLine line, bool on) {
  return set_line(port, line, on && !may_key_transmitter(port, line));
}

int transmitter_other_line(SerialPort& port, SerialLine line, bool on) {
  if (!is_keying_line(port, line)) return set_line(port, line, on);
  // The keying line (an older file may give it a second use) is never raised for another use,
  // nor dropped under a key: that key ends as every key does, its sound first.
  if (ptt_is_active() != 0) return 0;
  return set_line(port, line, false);
}

}  // namespace vesk
