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
// It runs on the thread that owns radio control (the engine's worker), one set-up at a time,
// and pauses no thread: a step after a pause runs when the radio's command sequence reaches the
// pause's end. Radio actions asked from other threads while it runs wait for its end, as do the
// requests the engine is asked meanwhile and a Kenwood's identity reply (`radio_setup_hold`).
// Types whose driver is not built yet write one line and open no radio port; the steps after
// the radio block still run.
#pragma once

#include <functional>
#include <string>

namespace vesk {

struct SetupScript;
class SimClock;

// Hands the set-up to the owner of radio control and returns once it has started there (or,
// while another runs, once it waits for that one's end).
void radio_setup();
// The radio port's device is back after a loss: the radio block runs again on the port (the
// type's settings, lines and set-up commands, a Kenwood's identification), then the key state
// the station means and the receiver's muting. Handed over as `radio_setup`.
void radio_setup_after_reopen();
// True from a set-up's start until its last step has run (its last pause included).
bool radio_setup_running();
// While a set-up runs: keeps `work` to run on the owner when it has ended (after what was kept
// before), and returns true; false when none runs. Called on the owner of radio control.
bool radio_setup_hold(std::function<void()> work);
// A stepped station's start, which stands for its worker on simulated time: moves `clock` on to
// each of the running set-up's pause ends in turn and runs the steps due there, until the last
// has run. No thread waits: the clock is the harness's.
void radio_setup_step_through(SimClock& clock);
// Runs `after` on the owner of radio control once the set-ups asked so far have ended (at once
// when none runs); the caller goes on at once.
void radio_setup_then(std::function<void()> after);
// Runs `after` on the owner of radio control once the set-up running now (if any) has opened its
// radio port or refused it with its line, without waiting for its pauses or for set-ups asked
// after it; the caller goes on at once.
void radio_setup_port_tried_then(std::function<void()> after);

// The settings text the radio block of `type` opens the port with, from the type's row and
// the configured values; empty for a type without a block.
std::string radio_setup_settings_text(int type);

// True when the set-up, channel setting, keying and muting of `type` are built (every make
// with command builders, and NONE); the generic command file and the plug-in library types
// come with their own.
bool radio_type_driver_built(int type);

// One "[time][channel][Radio Setup: <text>]" line, and the text of the line that says the
// preconfiguration switch is on; the families' set-up commands write them.
void radio_setup_line(const std::string& text);
inline constexpr const char* kPreconfigDisabledLine = "Radio Setup Preconfiguration is Disabled";
// Runs a model's set-up script (radio/drivers/setup_script.h); `preconfig_off` leaves its
// preconfiguration out.
void radio_setup_run_script(const SetupScript& script, bool preconfig_off);

}  // namespace vesk
