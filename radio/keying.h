// The transmitter's wire: what it keyed and whether it may key, and the antenna tuner's tune
// before a transmission. Product code asks the transmitter (radio/transmitter.h) for a key or an
// end; the key and unkey themselves are its consumer's own steps (radio/keying_wire.h, which no
// other product code may include), each taking its pass (platform/key_pass.h), which no other
// product code can make (the tests drive them with theirs).
//
// Keying is a CAT command of the radio's own set (radio/drivers/driver_steps.h), or the RTS
// and/or DTR line of a serial port (`radio_line_port`), or both, after a radio's own keying
// sequence where it has one. Nothing here waits: the lines and the PTT log line follow the
// sequence's pauses (radio/serial_queue.h `serial_sequence_then`), and what must follow the
// keying (a key-down, the modem's or a voice identification's sound) is held for the keying
// sequence's lead. Every key and unkey runs on the transmitter's consumer, in the lane of the
// request it serves (a hand key is asked from the thread that owns radio control): they only
// queue the key in the ports' urgent lane and change lines, under each port queue's own lock.
//
// The tuner helpers drive the AT200PC (bytes framed by RTS pulses on the tuner port) and the
// line-driven tuners (DTR and RTS pulses); channel setting and muting use them too.
#pragma once

#include <cstdint>
#include <string>

#include "radio/serial_lane.h"

namespace vesk {

class SerialPort;
enum class SerialLine;
enum SerialPortRole : int;

// The wire a key went out on, taken when it was keyed: the radio type whose command keyed it, the
// keying lines raised and the port they are on, whether it was keyed by hand, and the numbers of
// the radio port and of the port whose lines key. Its unkey goes there, whatever the options, the
// radio type or the PTT switches say by then.
struct KeyedWire {
  int type = -1;  // -1: nothing keyed
  bool rts = false;
  bool dtr = false;
  SerialPortRole line_role{};  // the radio port's role (0) unless an alternate port keys
  bool by_hand = false;
  int radio_port = 0;
  int line_port = 0;
};
// The wire keyed now (type -1 while nothing is), and the wire the last unkey went to, with the
// port numbers its ports had then.
KeyedWire ptt_keyed_wire();
KeyedWire ptt_released_wire();

// Whether the transmitter may be keyed now: nothing is keyed, and no sound goes out, while what
// carries the transmission is not ready (the sound output or input lost, stalled or missing; the
// radio port closed, lost, missing or released, where the station keys through it). `why` (may
// be null) gets the reason when not. Every keying asks this one function.
bool ptt_can_key(std::string* why = nullptr);
// The same, and when not, the log says why: "[PTT ERROR: No PTT. Radio port closed.]" for the
// radio port, "[SOUNDCARD: not keyed, <why>]" for a sound device.
bool ptt_can_key_or_tell();
// Whether the transmitter keys by its own VOX: the radio type opens no port and no keying line
// is chosen, so nothing is keyed on a wire and the transmission's sound keys it.
bool ptt_by_vox();
// A key's answer for a transmitter keyed by its own VOX: nothing was keyed on a wire, and the
// transmission's sound, which keys it, may go out at once (1 is a key on the wire, 0 none).
inline constexpr int kKeyedBySound = 2;
inline constexpr const char* kRadioPortNotReady = "the radio port is not ready";
inline constexpr const char* kTransmitterClosed = "the station is ending";
// Whether the working channel lets the station transmit; when not (a receive-only channel, or
// no channel selected at all), the log says why: "[PTT ERROR: No PTT. Receive-only channel.]"
// or "[PTT ERROR: No PTT. No channel selected.]". Nothing is keyed there, and no sound may go out.
bool ptt_channel_allows_key_or_tell();
void atu_tune_before_tx();
void radio_prepare_tx_freq(SerialLane lane);

// The operator's individual-call dialog sets it; a sounding clears it.
void radio_set_operator_call_flag(int on);
int radio_operator_call_flag();

// The port whose lines key and mute: the radio port when there is no alternate PTT port (0) or
// its number is the radio port's, else the PTT-line port.
SerialPort& radio_line_port();

// Tuner helpers.
// One AT200PC message: RTS up, wait, RTS down, wait, the bytes on the tuner port, wait.
void atu_at200pc_message(SerialLane lane, const uint8_t* bytes, int count, int rts_ms, int gap_ms, int after_ms);
// Bypass: ";" then ",", with short (10, 10, 20 ms) or long (50, 50, 100 ms) pulses.
void atu_at200pc_bypass(SerialLane lane, bool long_pulses);
// Tune: "-", ":", then "C" and the 16-bit value 20,480,000,000 / rx_hz. `after_first_ms` is
// the wait after "-". A frequency of 0, or one so low that the value does not fit 16 bits,
// sends nothing and writes a line.
void atu_at200pc_tune(SerialLane lane, int rx_hz, int after_first_ms);
// The AT200PC tune value of a frequency; -1 when there is none (0 Hz, or too low).
int atu_at200pc_value(int rx_hz);
// A pulse of a tuner port line: on for `on_ms`, then `after_ms` before what follows. Lines and
// pauses follow the sequence of the lane given; the caller goes on at once.
void atu_pulse(SerialLane lane, SerialLine line, int on_ms, int after_ms);
// DTR (RTS) on the tuner port for the pulse length option, off, then 100 ms.
void atu_dtr_pulse(SerialLane lane);
void atu_rts_pulse(SerialLane lane);

}  // namespace vesk

namespace vesk {

// The radio's own tuner commands (tuner type RADIO CAT); 1 when a command went out. The scan
// stop (`at_scan_stop`) switches only the radios whose row says so.
int radio_cat_tuner_on(bool at_scan_stop = false);
int radio_cat_tuner_off(bool at_scan_stop = false);
// The same in `lane` (a tune's).
int radio_cat_tuner_on(SerialLane lane, bool at_scan_stop = false);
int radio_cat_tuner_off(SerialLane lane, bool at_scan_stop = false);
int radio_cat_tuner_start();
// The operator's tuner stop: what the radio's row names (bypass, off, or nothing).
int radio_cat_tuner_stop();
int radio_cat_tuner_stop(SerialLane lane);

// The transmit frequency last tuned: the channel a channel setting put on the radio, or the
// one a transmit preparation set. The keying lines' stamp while scanning, where a call's
// frequency comes with its channel and no transmit preparation runs.
int radio_tuned_tx_freq();
void radio_set_tuned_tx_freq(int hz);
// A program on the emulation port put `hz` on the radio (`transmits`: on the VFO it transmits
// on). Where it transmits on it, `hz` is the transmit frequency last put on the radio, and until
// the next tune or transmit preparation the hand key's lines show it.
void radio_freq_set_by_program(int hz, bool transmits);
// The frequency the configured radio transmits on for a channel of `rx_hz` and `tx_hz`: the
// receive frequency on a radio that is given no transmit frequency, else `tx_hz`.
int radio_transmit_freq(int rx_hz, int tx_hz);

}  // namespace vesk
