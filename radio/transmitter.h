// The transmitter: the one owner of every key, every unkey and the end of the transmit sound.
//
// An ALE frame, a serial-tone burst, the hand key (the operator, the emulation port, a voice
// identification) and a set-up of the radio are requests to it; it keys the wire (the radio's
// command, its keying line, or both, radio/keying.h), holds the sound behind the radio's keying
// sequence, releases the key when the sound has played out, and ends a transmission in one call
// that stops the sound first and then unkeys the wire it keyed. Nothing else in the station keys,
// unkeys, ends the transmit sound or sets a serial line that may key a transmitter: the key and
// unkey of its wire (radio/keying.h), the families' key commands and the serial ports' RTS and
// DTR each take the transmitter's pass (platform/key_pass.h), which only the requests below can
// make (class Transmitter), so the compiler fails any other code that tries. The structure
// check (scripts/transmitter_only) fails what the compiler cannot see: a key command written to
// the radio as raw bytes, a keying line raised through the ports' sequences, the transmit
// sound's end.
//
// The listen-before-key rule (modem/channel_access.h) is asked by the requests' callers before
// they ask for a key: an answer in its slot and what opens an exchange differ only there.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/key_pass.h"
#include "radio/keying.h"
#include "radio/serial_lane.h"

namespace vesk {

class SerialPort;
enum class SerialLine;
enum SerialPortRole : int;

// ---- keys ----

// An ALE frame's key at its key-down time (its words follow from the word queue; a tuner's lead
// sound is the frame's own). 1 when keyed; 0 when nothing was (a receive-only channel, a radio
// port closed, logged; or ptt_can_key says no).
int transmitter_key_frame();
// A serial-tone burst's key, as its first block goes to the sound card: how long the radio's
// keying sequence runs before the sound may follow (0: at once; so for a transmitter keyed by
// its own VOX, whose sound keys it). -1 when nothing was keyed (a
// channel that may not transmit, or the transmitter not ready; the log says why): then none of
// the burst's sound may play.
int transmitter_key_burst();
// The hand key (SET TRANSMIT, the PTT button, the emulation port), on the thread that owns radio
// control, the caller waiting for it. The unkey by hand during a transmission is its end
// (transmitter_end) and the link is told that what it sent was cut. 1 when keyed (released).
int transmitter_key_by_hand(SerialLane lane);
int transmitter_unkey_by_hand(SerialLane lane);
// The window's PTT button: the unkey by hand when keyed, else the key.
void transmitter_toggle_by_hand();
// A raw command the operator sends the radio (RADCMD, HEXRADCMD), on the thread that owns radio
// control: where it is the configured radio's own key or unkey, it is the hand key or its unkey
// (the station shows it, the scan holds the channel, and every end and exit unkeys it): 1, or -1
// when the key was not made (a channel that may not transmit, a radio port closed). 0 for any
// other command: the caller sends it as it stands.
int transmitter_raw_command(SerialLane lane, const uint8_t* bytes, int length);
// A sound file sent by hand (the voice identification): keyed, its sound held behind the radio's
// keying sequence, and the key released at the sound's end, unless the transmission was ended
// meanwhile (then the station may have keyed for its own since). The player's result
// (modem/wav_player.h WAV_PLAY_*), `*error` its reason; -1 when nothing was keyed.
int transmitter_send_sound_file(const std::string& file, std::string* error);
// A frame's lead sound (the tuner's tune while scanning), under the frame's key: played through the
// sound card's output as wav_play_file plays it (modem/wav_player.h), `on_handed` run once its
// last sample has gone to the feed. The player's result.
int transmitter_play_frame_sound(const std::string& file, std::function<void()> on_handed);
// The radio port's device came back: the key state the station means goes on it again, keyed
// only while it transmits, else unkeyed.
void transmitter_key_state_again(SerialLane lane);

// ---- ends ----

// The transmission's sound has played out (the sound card's last block of it): the key it went
// under is released. Audio thread; a key already ended (KILL) is not released twice.
void transmitter_sound_drained();
// The one end of the transmission under way, whatever asked for it (a command, the hand key, a
// set-up, the options, the resources, a device or port lost, the link's end, a clear, a refused
// frame): its sound stops (the ALE words, the serial-tone modem's transmission, a sound file),
// then the transmitter is unkeyed on the wire it was keyed on, whatever the options say now.
void transmitter_end(SerialLane lane);
// The same, asked from outside the link (the operator's unkey, a set-up, the resources released):
// where it was the station's own transmission, the link is told it was cut (a frame keyed whose
// sound had not begun would otherwise play later with nothing keyed, its call going on as if it
// were sent).
void transmitter_cut(SerialLane lane);
// The station ends (a stop signal, a lost display, EXIT, QUIT): the transmission under way ends
// as transmitter_end ends it, and nothing keys again (every later key is refused, the modem's
// queued transmissions included). Any thread.
void transmitter_close(SerialLane lane);
// The radio released where it is now (a step of its set-up or of a move): a transmission under
// way ends as transmitter_end ends it; with nothing keyed the radio is sent its unkey all the
// same, and its keying lines drop.
void transmitter_release(SerialLane lane);
// A radio port's device opened again after its loss (the unkey owed to it): the radio is sent its
// unkey command and the keying lines drop, before anything else reaches it. The transmission
// itself ended at the loss.
void transmitter_unkey_returned(SerialLane lane);
// A port was lost: when it is the radio port or the port whose lines key, the transmission under
// way ends at once.
void transmitter_port_lost(SerialPortRole role);

// ---- the lines of the radio's ports ----

// Both lines of `port` down: a port opened (before its device opens, so it opens with them low)
// or about to close, keyed by nothing.
void transmitter_lines_low(SerialPort& port);
// A line a set-up step of the radio's ports sets: one that may key the transmitter (the keying
// line chosen; with none chosen, either line of the radio's ports) is held down. 0 when the port
// took it.
int transmitter_setup_line(SerialPort& port, SerialLine line, bool on);
// A line of another use (muting, an interface's power, the emulation port): never raised where it
// is the keying line chosen on that port, nor dropped there under a key. 0 when the port took it.
int transmitter_other_line(SerialPort& port, SerialLine line, bool on);

// The maker of the transmitter's pass: its one member only the requests above reach. (Another
// class of this name elsewhere would break the one-definition rule: the structure check fails
// it.)
class Transmitter {
 public:
  Transmitter() = delete;

 private:
  static KeyPass pass() { return KeyPass(); }

  friend int transmitter_key_frame();
  friend int transmitter_key_burst();
  friend int transmitter_key_by_hand(SerialLane lane);
  friend int transmitter_unkey_by_hand(SerialLane lane);
  friend void transmitter_toggle_by_hand();
  friend int transmitter_raw_command(SerialLane lane, const uint8_t* bytes, int length);
  friend int transmitter_send_sound_file(const std::string& file, std::string* error);
  friend void transmitter_key_state_again(SerialLane lane);
  friend void transmitter_sound_drained();
  friend void transmitter_end(SerialLane lane);
  friend void transmitter_cut(SerialLane lane);
  friend void transmitter_close(SerialLane lane);
  friend void transmitter_release(SerialLane lane);
  friend void transmitter_unkey_returned(SerialLane lane);
  friend void transmitter_port_lost(SerialPortRole role);
  friend void transmitter_lines_low(SerialPort& port);
  friend int transmitter_setup_line(SerialPort& port, SerialLine line, bool on);
  friend int transmitter_other_line(SerialPort& port, SerialLine line, bool on);
};

}  // namespace vesk
