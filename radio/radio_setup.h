// Radio set-up: brings the station's serial hardware into its working state for the
// configured radio type.
//
// `radio_setup` closes the radio, PTT-line, tuner and antenna-switch ports; opens the radio
// port with the type's settings (radio/setup_table.h) or the operator's; sets the radio's
// reply terminators; runs the type's start steps and set-up commands with their "Radio
// Setup" lines; releases the transmitter and mutes the receiver as for an unlinked station;
// opens the emulation port; then the PTT-line, tuner, antenna-switch and TNC ports. A port
// that cannot be opened is reported (radio_hooks.h `message_box`) and ends the set-up.
//
// It is the radio port's lifecycle: every change of the port (a set-up, a move to another port,
// the resources released, the device lost, back, or missing at a set-up) runs here as a list of
// steps on the thread that owns radio control (the engine's worker), one at a time, and every
// way out of the working state first unkeys the radio on the wire it is on (command and line).
// It pauses no thread: a step after a pause runs when the radio's command sequence reaches the
// pause's end. While it runs, the requests and radio actions asked from other threads, and a
// Kenwood's identity reply, wait on the owner's queue (its gate; `radio_setup_defer`).
// Types whose driver is not built yet write one line and open no radio port; the steps after
// the radio block still run.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "radio/serial_lane.h"

namespace vesk {

struct SetupScript;
class SimClock;

// Hands the set-up to the owner of radio control: on the owner it starts at once (or, while
// another runs, waits behind that one on the owner's queue); from another thread it is queued
// there. The caller goes on at once.
void radio_setup();
// The same asked in `lane`'s sequence (its steps go in that sequence's urgent lane).
void radio_setup(SerialLane lane);
// The radio port's device is back after a loss: the radio block runs again on the port (the
// type's settings, lines and set-up commands, a Kenwood's identification), then the key state the
// station means and the receiver's muting. A set-up that ran on the device is cut short. On the
// owner.
void radio_setup_after_reopen();
// The radio port's device was lost: the next device the radio port opens (the same one back,
// another found while it was out) is unkeyed first (command and lines), before any set-up step;
// a set-up running on it ends there (its steps would reach no radio). On the owner.
void radio_setup_port_lost();
// A set-up running now ends where it is. On the owner.
void radio_setup_cut_short();
// Moves the radio to port `number` (COM n), on the owner: the new device is tried first (-1 and a
// line when it cannot open; the radio stays where it is); then the radio leaves its port,
// unkeyed there (command and line), and is set up on the new one. 0 when moved.
int radio_setup_move(SerialLane lane, int number);
// Releases the radio port and/or the PTT-line port (the resources lent to another program), on
// the owner: the radio unkeyed on its wire, the lines dropped, the ports closed. Tells what
// was open and is closed: 1 the radio port, 2 the PTT-line port.
int radio_setup_release(SerialLane lane, bool radio, bool alt_ptt);
// True from a set-up's start until its last step has run (its last pause included). While it
// is true the owner's queue holds requests and handed work behind its gate.
bool radio_setup_running();
// While a set-up runs: posts `work` (given `lane`) to the owner's queue, where it waits behind the gate, and
// returns true; false when none runs (or the owner has no queue). Called on the owner.
bool radio_setup_defer(SerialLane lane, std::function<void(SerialLane)> work);
// A radio device that did not open at a set-up is looked for again on the owner's passes, on the
// one back-off of every resource (1 s after the failure, then doubling to 30 s); found, the radio
// is set up. The time of the next look (the station clock's monotonic nanoseconds), INT64_MAX
// when nothing is missing.
void radio_setup_retry_missing();
int64_t radio_setup_retry_due_ns();
// Whether the radio port is there to key and command the radio: open, not lost (any thread). It
// is not while it is missing, lost, released, or closed for want of a port (a type with none).
bool radio_port_ready();
// A stepped station's start, which stands for its worker on simulated time: moves `clock` on to
// each of the running set-up's pause ends in turn and runs the steps due there, until the last
// has run. No thread waits: the clock is the harness's.
void radio_setup_step_through(SimClock& clock);
// Runs `after` on the owner of radio control once the set-ups asked so far have ended (at once
// when none runs); the caller goes on at once.
void radio_setup_then(std::function<void()> after);
// The radio port's DTR as the options leave it, once the set-ups asked so far have ended: up
// where the radio type's set-up raises it (an interface powered by it), unless it keys the
// transmitter or may key it (no keying line chosen: which line the interface keys by is not
// known), as a set-up step holds such a line down; else as the set-up left it.
void radio_port_dtr_as_options();
// Runs `after` once the set-up running now (if any) has opened its radio port or refused it with
// its line, without waiting for its pauses or for set-ups asked after it: at once on the caller
// when none runs or its port was tried already, else on the owner when it is. Any thread; the
// caller goes on at once.
void radio_setup_port_tried_then(std::function<void()> after);

// The settings text the radio block of `type` opens the port with, from the type's row and
// the configured values; empty for a type without a block.
std::string radio_setup_settings_text(int type);

// True when the set-up, channel setting, keying and muting of `type` are built (every make
// with command builders, and NONE); the generic command file and the plug-in library types
// come with their own.
bool radio_type_driver_built(int type);

// True when the set-up of `type`, with the options as they are now, opens the radio port: a type
// with a built block, but a type keyed by the port's lines alone (NONE) only when a line of it is
// chosen for PTT or muting; without one the transmitter keys by its own VOX.
bool radio_setup_opens_radio_port(int type);

// One "[time][channel][Radio Setup: <text>]" line, and the text of the line that says the
// preconfiguration switch is on; the families' set-up commands write them.
void radio_setup_line(const std::string& text);
inline constexpr const char* kPreconfigDisabledLine = "Radio Setup Preconfiguration is Disabled";
// Runs a model's set-up script (radio/drivers/setup_script.h); `preconfig_off` leaves its
// preconfiguration out.
void radio_setup_run_script(SerialLane lane, const SetupScript& script, bool preconfig_off);

// Whether a family's radio answered since its last set-up began. A radio that has not (switched
// off, the wrong cable, baud rate or address) is told once, with its port, until it answers.
class RadioAnswerWatch {
 public:
  void set_up_begins();  // what the radio answered before counts no longer
  void answered();
  // Logs "RADIO: ERROR: no WHAT from the radio on Serial Port N (PATH)" once while the radio
  // has not answered; nothing for a port that is not open (its failure is told as such).
  void look(const char* what);

 private:
  std::mutex mutex_;  // the worker's replies and looks; a set-up's start on the owner
  bool answered_ = false;
  bool told_ = false;
};

}  // namespace vesk
