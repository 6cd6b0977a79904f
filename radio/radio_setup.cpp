// Radio set-up: the port sequence and the radio block of each type; the set-up commands are
// the radio family's.
//
// A set-up is a list of steps run in order on the thread that owns radio control. A step that
// keeps a pause ends the run there: the steps after it run when the radio's command sequence
// reaches the pause's end (`serial_sequence_then`), so the port operations keep their times
// against the queued commands and nothing waits meanwhile. A step that fails ends the set-up.
#include "radio/radio_setup.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "db/log.h"
#include "db/options.h"
#include "db/scan.h"
#include "db/tables.h"
#include "platform/serial_port.h"
#include "platform/station.h"
#include "radio/channel.h"
#include "radio/dispatch.h"
#include "radio/drivers/cat_contract.h"
#include "radio/drivers/driver_steps.h"
#include "radio/drivers/radio_types.h"
#include "radio/drivers/setup_script.h"
#include "radio/family_ops.h"
#include "radio/muting.h"
#include "radio/port_reopen.h"
#include "radio/radio_hooks.h"
#include "radio/radio_shutdown.h"
#include "radio/serial_output.h"
#include "radio/serial_poll.h"
#include "radio/serial_queue.h"
#include "radio/setup_table.h"
#include "radio/transmitter.h"

namespace vesk {

namespace {

// What keys the transmitter and where: the radio a set-up set up, to be released when another
// replaces it.
struct SetUpRadio {
  int type = -1;  // -1: none set up yet
  int port = 0;
  int alt_ptt_port = 0;
  int rts_ptt = 0;
  int dtr_ptt = 0;
  bool operator==(const SetUpRadio&) const = default;
};

int wanted_radio_port();

SetUpRadio configured_set_up_radio() {
  return SetUpRadio{driver_radio_type(), wanted_radio_port(), db_get_alt_ptt_port(), db_get_rts_ptt(),
                    db_get_dtr_ptt()};
}

// A step of a set-up; false ends the set-up (the step has said why).
// A set-up step, given the lane the set-up sends in (urgent, in the sequence of whoever asked
// for the set-up).
using SetupStepFn = std::function<bool(SerialLane)>;

struct RadioSetupState {
  // The steps still to run and whether the step just run kept a pause; only the run touches them.
  std::deque<SetupStepFn> steps;
  bool paused = false;
  SetUpRadio set_up;
  // Set and cleared by the owner; read by the owner's queue (its gate) and by tests.
  std::atomic<bool> running{false};
  // Counts the runs: a pause's end that belongs to a run cut short (its device lost) runs nothing.
  uint64_t run = 0;
  // The run cut short was a whole set-up: the device's return sets everything up again.
  bool cut_whole = false;
  bool whole = false;
  // The radio's device was lost: the radio may have stayed keyed while its cable was out, so the
  // next device the radio port opens gets the unkey before anything else.
  bool unkey_on_open = false;
  // The failure last told for each port ("Alternate PTT", "External ATU", ...): a set-up run
  // again for another reason does not tell it again; the port's next opening forgets it.
  std::map<std::string, std::string> failure_told;
  // COM n moved the radio to `moved_port` for the run while the configured port was `moved_from`:
  // every set-up opens the moved one until the configured port is changed.
  int moved_port = 0;
  int moved_from = 0;
  // Set-ups started, and the last of them whose radio port has been opened or refused (or that
  // ended); what waits for that, with the set-up it waits for. Any thread may ask to wait, so
  // they are taken under `tried_lock` (never held while a waiter runs).
  std::mutex tried_lock;
  uint64_t started = 0;
  uint64_t port_tried = 0;
  std::vector<std::pair<uint64_t, std::function<void()>>> port_waiters;
};

RadioSetupState& setup_state() { return station().state<RadioSetupState>(); }

// The radio port a set-up opens: the configured one, or the one COM n moved the radio to.
int wanted_radio_port() {
  const RadioSetupState& s = setup_state();
  return s.moved_port != 0 && db_get_radio_port() == s.moved_from ? s.moved_port : db_get_radio_port();
}

// How long a set-up waits for a replaced radio's release to leave, and how often it looks.
constexpr int kReleaseDrainMs = 2000;
constexpr int kReleaseLookMs = 10;

// The steps that follow the one running now, ahead of the rest.
void steps_next(std::vector<SetupStepFn> steps) {
  std::deque<SetupStepFn>& rest = setup_state().steps;
  rest.insert(rest.begin(), std::make_move_iterator(steps.begin()), std::make_move_iterator(steps.end()));
}

// A pause of the set-up: the radio queue keeps it, and the next step runs at its end.
void setup_pause(SerialLane lane, int ms) {
  radio_pause_ms(lane, ms);
  setup_state().paused = true;
}
SetupStepFn pause_step(int ms) {
  return [ms](SerialLane lane) {
    setup_pause(lane, ms);
    return true;
  };
}

void setup_ended();

// The set-up running now has opened its radio port or given up: what waited for that runs.
void tell_port_tried() {
  RadioSetupState& s = setup_state();
  std::vector<std::function<void()>> ready;
  {
    std::lock_guard<std::mutex> guard(s.tried_lock);
    s.port_tried = s.started;
    std::vector<std::pair<uint64_t, std::function<void()>>> waiting;
    waiting.swap(s.port_waiters);
    for (auto& [set_up, after] : waiting) {
      if (set_up <= s.port_tried) ready.push_back(std::move(after));
      else s.port_waiters.emplace_back(set_up, std::move(after));
    }
  }
  for (auto& after : ready) after();
}

// Runs the steps up to the next pause or the end. The set-up's messages go in the urgent lane:
// the radio is set up before anything queued meanwhile reaches it.
void run_steps(SerialLane lane) {
  RadioSetupState& s = setup_state();
  {
    lane = lane.urgent();
    while (!s.steps.empty()) {
      SetupStepFn step = std::move(s.steps.front());
      s.steps.pop_front();
      if (!step(lane)) {
        s.steps.clear();
        s.paused = false;
        break;
      }
      if (s.paused) {
        s.paused = false;
        serial_sequence_then(lane, [run = s.run](SerialLane lane) {
          if (run == setup_state().run) run_steps(lane);
        });
        return;
      }
    }
  }
  setup_ended();
}

// Starts a set-up of `steps` (`whole`: the full set-up of every port).
void setup_start(SerialLane lane, std::vector<SetupStepFn> steps, bool whole) {
  RadioSetupState& s = setup_state();
  {
    std::lock_guard<std::mutex> guard(s.tried_lock);
    ++s.started;
    s.running = true;
  }
  ++s.run;
  s.whole = whole;
  // A paced tune of the radio before (another type, perhaps) ends with its set-up: the first
  // tune after it says again what it paces.
  if (whole) radio_paced_tune(false);
  s.steps.assign(std::make_move_iterator(steps.begin()), std::make_move_iterator(steps.end()));
  run_steps(lane);
}

// What waited on the owner's queue behind the gate runs now, in its order.
void setup_ended() {
  tell_port_tried();
  setup_state().running = false;
}

// The set-up goes on with `step` once a while has passed (the look at the replaced radio's
// release): a pause of the set-up's sequence only, the radio queue goes on meanwhile.
void look_again(SerialLane lane, SetupStepFn step) {
  serial_sequence_pause(lane, kReleaseLookMs);
  steps_next({std::move(step)});
  setup_state().paused = true;
}

// Once the replaced radio's release has left (or the bound has passed), no keying line is left
// raised on its ports. The looks are counted as well as timed: a shut-down that runs every
// waiting step at once (no time passes between them, nor does the queue move) ends them too.
SetupStepFn release_drained_step(int64_t until_ns, int looks_left) {
  return [until_ns, looks_left](SerialLane lane) {
    if (!radio_queue_drained() && station().clock().mono_ns() < until_ns && looks_left > 0) {
      look_again(lane, release_drained_step(until_ns, looks_left - 1));
      return true;
    }
    serial_sequence_run_waiting();
    for (SerialPortRole role : {SERIAL_ROLE_RADIO, SERIAL_ROLE_PTT}) {
      SerialPort& port = serial_control(role);
      if (port.is_open()) transmitter_lines_low(port);
    }
    return true;
  };
}

// Leaving the radio on the wire it is on (a set-up, a move, a release of the resources): the
// transmission under way ends (its sound stops, and the radio keyed is unkeyed with the command
// and line it was keyed with); a radio being replaced (another type, port or keying line) is
// released with its own commands; then, once that has left (or the bound has passed), no keying
// line is left raised on its ports. The steps after it run on the old wire's end.
bool leave_wire(SerialLane lane, bool replaced_or_moved) {
  const SetUpRadio old = setup_state().set_up;
  // The transmission under way ends first, its sound and its key, on the wire it was keyed on
  // (the station's own is cut, as the operator's unkey cuts it).
  transmitter_cut(lane);
  if (!serial_control(SERIAL_ROLE_RADIO).is_open() && !serial_control(SERIAL_ROLE_PTT).is_open()) return true;
  if (old.type >= 0 && replaced_or_moved && old != configured_set_up_radio()) radio_release_replaced(lane, old.type);
  steps_next({release_drained_step(station().clock().mono_ns() + int64_t{kReleaseDrainMs} * 1000000,
                                    kReleaseDrainMs / kReleaseLookMs)});
  setup_state().paused = true;
  return true;
}
bool release_replaced_radio(SerialLane lane) { return leave_wire(lane, true); }

// The family's own start step `step` among the port steps.
void run_start_step(SerialLane lane, int step) {
  const RadioTypeRow& row = configured_radio();
  if (radio_ops(row).setup_start) radio_ops(row).setup_start(lane, row, step);
}

// A line a set-up step raises, unless it may key the transmitter: that one is held down (the
// radio is released while it is set up; its interface is powered or framed by the other line).
bool setup_line(SerialPort& port, SerialLine line, bool on) { return transmitter_setup_line(port, line, on) == 0; }

// A port step other than a pause; false when the port refused it.
bool run_port_step(SerialLane lane, SerialPort& port, const SetupStep& s) {
  switch (s.kind) {
    case SetupStepKind::Pause: setup_pause(lane, s.value); return true;
    case SetupStepKind::Handshake: return port.set_handshaking(s.value) == 0;
    case SetupStepKind::Rts: return setup_line(port, SerialLine::Rts, s.value != 0);
    case SetupStepKind::Dtr: return setup_line(port, SerialLine::Dtr, s.value != 0);
    case SetupStepKind::Break: return port.set_break(s.value != 0) == 0;
    case SetupStepKind::Start: run_start_step(lane, s.value); return true;
    case SetupStepKind::Timer:
      if (auto& start = serial_queues().timers.start) start(s.value, s.extra);
      return true;
    case SetupStepKind::End: return true;
  }
  return true;
}

std::string configured_settings_text() {
  char text[64];
  std::snprintf(text, sizeof text, "%d,%c,%c,%c", static_cast<int>(db_option_int(opt::RADIO_BAUD)),
                static_cast<char>(db_option_byte(opt::RADIO_PARITY)),
                static_cast<char>(db_option_byte(opt::RADIO_DATA_BITS)),
                static_cast<char>(db_option_byte(opt::RADIO_STOP_BITS)));
  return text;
}

// The message names the device and why it failed: the system's reason when the port did not
// open, else the step the opened port refused. The set-up ends there.
bool port_failure(const char* what, int number, const SerialPort& port) {
  char text[96];
  std::snprintf(text, sizeof text, "ERROR: Serial Port %d NOT Available for %s", number, what);
  const std::string line = std::string(text) + " (" + serial_port_failure_reason(port, number) + ")";
  std::string& told = setup_state().failure_told[what];
  if (line != told) radio_message_box(line);
  told = line;
  return false;
}
// The port of `what` opened and was set up: its next failure is told.
bool port_set_up(const char* what) {
  setup_state().failure_told.erase(what);
  return true;
}
bool radio_port_failure(int number) { return port_failure("Radio 1", number, serial_control(SERIAL_ROLE_RADIO)); }

// The radio port as a resource (radio/serial_queue.h serial_resource): the device wanted, the one
// open, and its life on the one back-off of every resource.
Resource<int>& radio_port_resource() { return serial_resource(SERIAL_ROLE_RADIO); }

// The radio port's device did not open: the operator is told once (again only when the device or
// the reason changes), and the device is looked for again after the back-off's next wait (1 s
// after the first failure, then doubling to 30 s; another device starts from 1 s).
bool radio_port_missing(int number) {
  Resource<int>& port = radio_port_resource();
  char text[96];
  std::snprintf(text, sizeof text, "ERROR: Serial Port %d NOT Available for Radio 1", number);
  const std::string told = std::string(text) + " (" + serial_port_failure_reason(serial_control(SERIAL_ROLE_RADIO), number) + ")";
  if (port.wanted != number) port.life.restart();
  port.wanted = number;
  port.open = 0;
  port.life.went_out(ResourceState::Missing, station().clock().mono_ns());
  if (port.life.tell(told)) radio_message_box(told);
  return false;
}

// The radio port opened on `number`: nothing is missing, and its next failure is told.
void radio_port_found(int number) {
  Resource<int>& port = radio_port_resource();
  if (port.wanted != number) port.life.restart();
  port.wanted = port.open = number;
  port.life.forget_told();
  port.life.setting_up();
}

// The radio port closed on purpose (a set-up, a move, the resources released): not looked for.
void radio_port_closed() {
  radio_port_resource().open = 0;
  radio_port_resource().life.closed();
}

// Closes the radio port; a device found lost there (its loss perhaps not yet reported) leaves the
// unkey owed to the next one.
void close_radio_port() {
  SerialPort& radio = serial_control(SERIAL_ROLE_RADIO);
  if (radio.lost()) setup_state().unkey_on_open = true;
  radio.close();
  radio_port_closed();
}

// The radio block, on port `number`: the port opened with its settings here, its steps and the
// set-up commands next. A port operation that fails ends the set-up with the notice.
bool radio_block(SerialLane lane, int type, int number) {
  const RadioSetupRow* row = radio_setup_row(type);
  if (row == nullptr) return true;
  if (!radio_type_driver_built(type)) {
    char text[160];
    std::snprintf(text, sizeof text, "%s: radio driver not built yet, radio port left closed",
                  radio_type_options_text(type));
    radio_setup_line(text);
    return true;
  }
  // A port that nothing would use is not opened: a new station's, before its radio is chosen.
  if (!radio_setup_opens_radio_port(type)) {
    char text[160];
    std::snprintf(text, sizeof text, "%s: no RTS or DTR line chosen for PTT or mute, radio port left closed",
                  radio_type_options_text(type));
    radio_setup_line(text);
    tell_port_tried();
    return true;
  }
  const FamilyOps& ops = radio_ops(radio_type_row(type));
  if (ops.setup_before_port) ops.setup_before_port(lane, *row);
  if (row->model_detected) db_set_option_byte(opt::RADIO_MODEL_DETECTED, 1);

  // A family may give the port's settings itself (none: the port keeps its settings), or
  // leave the port closed (it says why).
  std::string settings = radio_setup_settings_text(type);
  bool apply_settings = true;
  if (ops.port_settings) {
    const int how = ops.port_settings(lane, settings);
    if (how < 0) {
      tell_port_tried();
      return true;
    }
    apply_settings = how > 0;
  }
  SerialPort& port = serial_control(SERIAL_ROLE_RADIO);
  port.set_port_number(number);
  // The device opens with this type's settings, never with those of the type before it, and
  // with both lines down: the radio was left unkeyed, and the steps raise what the type needs.
  if (apply_settings && port.set_settings(settings) != 0) return radio_port_failure(number);
  transmitter_lines_low(port);
  radio_port_resource().life.opening();
  if (port.open() != 0) return radio_port_missing(number);
  radio_port_found(number);
  // The radio on this device may have been switched off, replaced or left in another state:
  // what it was told before is told again by the first tune.
  radio_forget_told();
  std::size_t first = 0;
  if (row->handshake_first && row->after[0].kind == SetupStepKind::Handshake) {
    if (!run_port_step(lane, port, row->after[0])) return radio_port_failure(number);
    first = 1;
  }
  if (row->term_first >= 0)
    serial_set_reply_terminators(SERIAL_ROLE_RADIO, static_cast<uint8_t>(row->term_first),
                                 static_cast<uint8_t>(row->term_second));
  if (setup_state().unkey_on_open) {
    setup_state().unkey_on_open = false;
    transmitter_unkey_returned(lane);
  }
  std::vector<SetupStepFn> steps;
  for (std::size_t i = first; i < row->after.size() && row->after[i].kind != SetupStepKind::End; ++i) {
    const SetupStep step = row->after[i];
    steps.push_back([step, number](SerialLane lane) {
      return run_port_step(lane, serial_control(SERIAL_ROLE_RADIO), step) || radio_port_failure(number);
    });
  }
  steps.push_back([type, row, number](SerialLane lane) {
    const RadioTypeRow& desc = radio_type_row(type);
    const FamilyOps& ops = radio_ops(desc);
    if (ops.setup_commands) ops.setup_commands(lane, desc, *row);
    else if (row->lines_only)
      log_printf("[%s][%s][Radio Type NONE is active. Only RTS/DTR for PTT available.]\n", log_time_stamp().c_str(),
                 log_current_channel_stamp().c_str());
    // A family that identifies its model sets it up on the identity reply (reply dispatch).
    // A command the port refused while the block ran counts as a radio port failure.
    if (!serial_control(SERIAL_ROLE_RADIO).is_open()) return radio_port_failure(number);
    port_set_up("Radio 1");
    radio_port_resource().life.ready(station().clock().mono_ns());
    return true;
  });
  steps_next(std::move(steps));
  tell_port_tried();
  return true;
}

// The row's terminators are the accessory port's own; the radio port keeps its framing. Its
// lines drop after the row's pause, and its pause after them ends before the next port.
bool open_accessory(SerialPortRole role, int number, const AccessoryPortRow& row, const char* what) {
  SerialPort& port = serial_control(role);
  port.set_port_number(number);
  if (port.open() != 0) return port_failure(what, number, port);
  if (row.settings != nullptr && port.set_settings(row.settings) != 0) return port_failure(what, number, port);
  serial_resource_opened(role);
  if (row.term_first >= 0)
    serial_set_reply_terminators(role, static_cast<uint8_t>(row.term_first), static_cast<uint8_t>(row.term_second));
  std::vector<SetupStepFn> steps;
  if (row.pause_before_lines_ms > 0) steps.push_back(pause_step(row.pause_before_lines_ms));
  steps.push_back([role, number, what](SerialLane) {
    SerialPort& port = serial_control(role);
    return (transmitter_setup_line(port, SerialLine::Dtr, false) == 0 &&
            transmitter_setup_line(port, SerialLine::Rts, false) == 0 && port_set_up(what)) ||
           port_failure(what, number, port);
  });
  if (row.pause_after_lines_ms > 0) steps.push_back(pause_step(row.pause_after_lines_ms));
  steps_next(std::move(steps));
  return true;
}

template <std::size_t N>
const AccessoryPortRow* accessory_row(const std::array<AccessoryPortRow, N>& rows, int type) {
  for (const AccessoryPortRow& r : rows)
    if (r.type == type) return &r;
  return nullptr;
}

int tnc_handshaking(int option) {
  switch (option) {
    case 0: return SERIAL_HANDSHAKE_NONE;
    case 2: return SERIAL_HANDSHAKE_XON_XOFF;
    case 3: return SERIAL_HANDSHAKE_RTS_XON_XOFF;
    default: return SERIAL_HANDSHAKE_RTS;
  }
}

// A TNC port that fails ends the set-up without a message.
bool tnc_block(SerialLane lane, int number) {
  SerialPort& port = serial_control(SERIAL_ROLE_TNC);
  port.set_port_number(number);
  if (port.open() != 0) return false;
  char text[32];
  std::snprintf(text, sizeof text, "%d,N,8,1", db_get_tnc_baud());
  if (port.set_settings(text) != 0) return false;
  if (port.set_handshaking(tnc_handshaking(db_get_tnc_handshake())) != 0) return false;
  if (port.clear_input() != 0 || port.clear_output() != 0) return false;
  serial_resource_opened(SERIAL_ROLE_TNC);
  const ReplyTerminators t = serial_reply_terminators(SERIAL_ROLE_TNC);
  serial_set_reply_terminators(SERIAL_ROLE_TNC, 0x0D, t.second);
  setup_pause(lane, kSequencePauseMs);
  return true;
}

// 1. The radio set up before is released when another replaces it; the four ports closed (a
// port that was not open is no failure here).
bool close_ports(SerialLane) {
  setup_state().set_up = configured_set_up_radio();
  // A radio's next identity reply sets its model up again.
  radio_forget_identities();
  close_radio_port();
  SerialPort& radio = serial_control(SERIAL_ROLE_RADIO);
  serial_control(SERIAL_ROLE_PTT).close();
  serial_control(SERIAL_ROLE_ATU).close();
  serial_control(SERIAL_ROLE_ANT_SWITCH).close();
  // 2. The frequency last put on the radio.
  db_set_option_byte(opt::RADIO_MODEL_DETECTED, 0);
  radio_flags().radio_last_tx_freq = kTxFreqUnknown;  // the first transmission sets it
  radio_set_tuned_tx_freq(radio_transmit_freq(db_get_current_rx_freq(), db_get_current_tx_freq()));
  // 3. DTR low on the radio port for DTR keying or muting.
  if (db_get_dtr_ptt() != 0 || db_get_dtr_mute() != 0) transmitter_setup_line(radio, SerialLine::Dtr, false);
  return true;
}

// 5. Transmitter released, receiver as unlinked; 6. the emulation port.
bool released_and_unlinked(SerialLane lane) {
  transmitter_release(lane);
  radio_on_unlinked(lane);
  emul_port_open_basic();
  return true;
}

// A radio set up while a channel is in use (a link, a call, a sounding) is told that channel
// again, its frequency, mode and transmit frequency, before its next key: it forgot what it was
// told (radio_forget_told) and may sit anywhere. Scanning, or stopped, the station tunes it
// itself before it transmits.
bool tell_channel_in_use(SerialLane lane) {
  if (radio_link_state() <= LINK_SCANNING || !serial_control(SERIAL_ROLE_RADIO).is_open()) return true;
  const int n = db_current_channel_number();
  ChannelRecord ch{};
  if (db_copy_channel(n, &ch) != 0 || ch.in_use != 1) return true;
  radio_set_channel(lane, n, ch);
  return true;
}

// 7. The PTT-line port.
bool ptt_port(SerialLane) {
  SerialPort& ptt = serial_control(SERIAL_ROLE_PTT);
  const int alt_ptt = db_get_alt_ptt_port();
  // 0 is no alternate port; the radio port's own number keys on the radio port.
  if (alt_ptt != 0 && alt_ptt != serial_control(SERIAL_ROLE_RADIO).port_number()) {
    ptt.set_port_number(alt_ptt);
    // Opened with both lines down; DTR then up unless it is the keying line.
    transmitter_lines_low(ptt);
    if (ptt.open() != 0 || !setup_line(ptt, SerialLine::Rts, false) || !setup_line(ptt, SerialLine::Dtr, true))
      return port_failure("Alternate PTT", alt_ptt, ptt);
    serial_resource_opened(SERIAL_ROLE_PTT);
    port_set_up("Alternate PTT");
  }
  if (db_get_dtr_ptt() != 0) transmitter_setup_line(ptt, SerialLine::Dtr, false);
  return true;
}

// 8. The tuner port, 9. the antenna-switch port, 10. the TNC port.
bool tuner_port(SerialLane) {
  const int n = db_get_atu_port();
  const AccessoryPortRow* row = n != 0 ? accessory_row(kTunerPortRows, db_get_atu_type()) : nullptr;
  return row == nullptr || open_accessory(SERIAL_ROLE_ATU, n, *row, "External ATU");
}
bool ant_switch_port(SerialLane) {
  const int n = db_get_ant_switch_port();
  const AccessoryPortRow* row = n != 0 ? accessory_row(kAntSwitchPortRows, db_get_ant_switch_type()) : nullptr;
  return row == nullptr || open_accessory(SERIAL_ROLE_ANT_SWITCH, n, *row, "External ATN SW");
}
bool tnc_port(SerialLane lane) {
  const int n = db_get_tnc_port();
  return n == 0 || tnc_block(lane, n);
}

std::vector<SetupStepFn> full_setup() {
  return {release_replaced_radio,
          close_ports,
          // 4. The radio type's block.
          [](SerialLane lane) { return radio_block(lane, driver_radio_type(), wanted_radio_port()); },
          released_and_unlinked,
          ptt_port,
          tuner_port,
          ant_switch_port,
          tnc_port,
          tell_channel_in_use};
}

// A set-up asked for (the start, the options, the resources claimed back), not one that the
// radio port's own return or retry runs: the port's back-off starts again from its first wait,
// as for anything newly wanted; a failure already told stays told.
std::vector<SetupStepFn> asked_setup() {
  std::vector<SetupStepFn> steps = full_setup();
  steps.insert(steps.begin(), [](SerialLane) {
    ResourceLife& life = radio_port_resource().life;
    const std::string told = life.told();
    life.restart();
    life.tell(told);
    return true;
  });
  return steps;
}

// The radio moved to port `number` (COM n): it leaves its wire, unkeyed there, and the same type
// is set up on the new port; the emulation and accessory ports stay as they are.
std::vector<SetupStepFn> move_steps(int number) {
  return {[](SerialLane lane) { return leave_wire(lane, false); },
          [number](SerialLane lane) {
            radio_forget_identities();
            radio_flags().radio_last_tx_freq = kTxFreqUnknown;
            serial_control(SERIAL_ROLE_RADIO).close();
            radio_port_closed();
            setup_state().set_up.port = number;
            return radio_block(lane, driver_radio_type(), number);
          },
          [](SerialLane lane) {
            transmitter_release(lane);
            radio_on_unlinked(lane);
            return true;
          },
          tell_channel_in_use};
}

// The resources released: the radio leaves its wire, unkeyed, and the ports named close with their
// lines low. Nothing is looked for until they are claimed back.
std::vector<SetupStepFn> release_steps(bool radio, bool alt_ptt) {
  return {[](SerialLane lane) { return leave_wire(lane, false); },
          [radio, alt_ptt](SerialLane) {
            for (SerialPortRole role : {SERIAL_ROLE_RADIO, SERIAL_ROLE_PTT}) {
              if (!(role == SERIAL_ROLE_RADIO ? radio : alt_ptt)) continue;
              SerialPort& port = serial_control(role);
              transmitter_lines_low(port);
              port.close();
            }
            // Nothing is looked for until the resources are claimed back.
            if (radio) radio_port_closed();
            return true;
          }};
}

// Starts `steps` on the owner (the caller is the owner), behind a set-up that runs.
void steps_start_on_owner(SerialLane lane, std::function<std::vector<SetupStepFn>()> steps) {
  if (radio_setup_defer(lane, [steps](SerialLane lane) { steps_start_on_owner(lane, steps); })) return;
  radio_setup_cut_short();
  setup_start(lane, steps(), false);
}

// The radio port's device is back: the radio block again on the port it is on (a reopened one
// keeps its number), the returned device unkeyed first (the loss left the unkey owed), then the
// key state the station means and the receiver's muting.
std::vector<SetupStepFn> setup_after_reopen() {
  // A whole set-up that the loss cut short runs again whole.
  if (setup_state().cut_whole) {
    setup_state().cut_whole = false;
    return full_setup();
  }
  return {[](SerialLane lane) {
            SerialPort& radio = serial_control(SERIAL_ROLE_RADIO);
            if (!radio.is_open()) return false;  // lost again, or closed by a set-up meanwhile
            // The radio may have been switched off and on: it is identified and set up again.
            radio_forget_identities();
            radio_flags().radio_last_tx_freq = kTxFreqUnknown;
            const int number = radio.port_number();
            close_radio_port();
            return radio_block(lane, driver_radio_type(), number);
          },
          tell_channel_in_use,
          [](SerialLane lane) {
            // The key state the station means: keyed only while it transmits.
            transmitter_key_state_again(lane);
            radio_on_unlinked(lane);
            return true;
          }};
}

// Starts a set-up on the owner of radio control (the caller is the owner): at once, or, while
// another runs, behind it on the owner's queue.
void setup_start_on_owner(SerialLane lane, std::vector<SetupStepFn> (*steps)()) {
  if (radio_setup_defer(lane, [steps](SerialLane lane) { setup_start_on_owner(lane, steps); })) return;
  radio_setup_cut_short();  // an owner without a queue: the new set-up replaces the running one
  setup_start(lane, steps(), steps == full_setup || steps == asked_setup);
}

// Starts a set-up on the thread that owns radio control: there at once (or behind the set-up
// running there); asked from another thread, it is queued for the owner, and the caller goes on
// at once.
void setup_on_owner(SerialLane lane, std::vector<SetupStepFn> (*steps)()) {
  if (radio_is_owner()) setup_start_on_owner(lane, steps);
  else radio_post_to_owner(lane, [steps](SerialLane lane) { setup_start_on_owner(lane, steps); });
}

}  // namespace

void radio_port_dtr_as_options() {
  radio_setup_then([] {
    // Up only where the radio type's own set-up raises it (an interface powered by it): on any
    // other radio it would be a line no set-up step asked for, left up after the options.
    const RadioSetupRow* row = radio_setup_row(db_get_radio_type());
    if (row == nullptr) return;
    const bool raised = std::any_of(row->after.begin(), row->after.end(), [](const SetupStep& s) {
      return s.kind == SetupStepKind::Dtr && s.value != 0;
    });
    if (raised) setup_line(serial_control(SERIAL_ROLE_RADIO), SerialLine::Dtr, true);
  });
}

void radio_setup_line(const std::string& text) {
  log_printf("[%s][%s][Radio Setup: %s]\n", log_time_stamp().c_str(), log_current_channel_stamp().c_str(),
             text.c_str());
}

namespace {
void run_script_steps(SerialLane lane, std::span<const SetupScriptStep> steps) {
  for (const SetupScriptStep& step : steps) {
    switch (step.kind) {
      case SetupScriptKind::Line: radio_setup_line(step.text); break;
      case SetupScriptKind::Bytes: cat_send(lane, reinterpret_cast<const uint8_t*>(step.text), step.length); break;
      case SetupScriptKind::Pause: radio_pause_ms(lane, kSequencePauseMs); break;
    }
  }
}
}  // namespace

void radio_setup_run_script(SerialLane lane, const SetupScript& script, bool preconfig_off) {
  run_script_steps(lane, script.open);
  if (!preconfig_off) run_script_steps(lane, script.preconfig);
  else if (script.disabled_line) radio_setup_line(kPreconfigDisabledLine);
  run_script_steps(lane, script.close);
}

bool radio_type_driver_built(int type) {
  const RadioSetupRow* setup = radio_setup_row(type);
  return radio_ops(radio_type_row(type)).built || (setup != nullptr && setup->lines_only);
}
bool radio_setup_opens_radio_port(int type) {
  const RadioSetupRow* setup = radio_setup_row(type);
  if (setup == nullptr || !radio_type_driver_built(type)) return false;
  return !setup->lines_only || db_get_rts_ptt() == 1 || db_get_dtr_ptt() == 1 || db_get_rts_mute() == 1 ||
         db_get_dtr_mute() == 1;
}
std::string radio_setup_settings_text(int type) {
  const RadioSetupRow* row = radio_setup_row(type);
  if (row == nullptr) return {};
  if (row->configurable && db_option_int(opt::RADIO_BAUD) != 0) return configured_settings_text();
  return row->settings != nullptr ? row->settings : "";
}

void radio_setup() { radio_setup(SerialLane::here()); }
void radio_setup(SerialLane lane) { setup_on_owner(lane, asked_setup); }

void radio_setup_after_reopen() {
  // The device came back while a set-up ran on it (it flapped): that run ends, and the returned
  // device is unkeyed at once.
  radio_setup_cut_short();
  setup_start_on_owner(SerialLane::here(), setup_after_reopen);
}

int radio_setup_move(SerialLane lane, int number) {
  SerialPort& radio = serial_control(SERIAL_ROLE_RADIO);
  if (!(radio.is_open() && radio.port_number() == number)) {
    // One mistyped number does not take the radio away: the new device is tried before the
    // working one is left, and a failure is told with the device and the reason.
    SerialPort probe;
    probe.set_port_number(number);
    if (probe.open() != 0) {
      char text[128];
      std::snprintf(text, sizeof text, "ERROR: Serial Port %d NOT Available for Radio 1", number);
      std::string line = std::string(text) + " (" + serial_port_failure_reason(probe, number) + ")";
      if (radio.is_open()) line += "; the radio stays on port " + std::to_string(radio.port_number());
      radio_log_line(line.c_str());
      return -1;
    }
    probe.close();
  }
  if (number >= 1 && number <= 9) db_set_reopened_radio_port(number);
  RadioSetupState& s = setup_state();
  s.moved_port = number == db_get_radio_port() ? 0 : number;
  s.moved_from = db_get_radio_port();
  steps_start_on_owner(lane, [number] { return move_steps(number); });
  return 0;
}

int radio_setup_release(SerialLane lane, bool radio, bool alt_ptt) {
  const bool radio_open = radio && serial_control(SERIAL_ROLE_RADIO).is_open();
  const bool ptt_open = alt_ptt && serial_control(SERIAL_ROLE_PTT).is_open();
  steps_start_on_owner(lane, [radio_open, ptt_open] { return release_steps(radio_open, ptt_open); });
  return (radio_open ? 1 : 0) | (ptt_open ? 2 : 0);
}

void radio_setup_port_lost() {
  setup_state().unkey_on_open = true;
  radio_setup_cut_short();
}

void radio_setup_cut_short() {
  RadioSetupState& s = setup_state();
  if (!s.running) return;
  s.cut_whole = s.cut_whole || s.whole;
  s.steps.clear();
  s.paused = false;
  ++s.run;
  setup_ended();
}

bool radio_setup_running() { return setup_state().running.load(); }

bool radio_setup_defer(SerialLane lane, std::function<void(SerialLane)> work) {
  if (!radio_setup_running() || !radio_hooks().post) return false;
  radio_post_to_owner(lane, std::move(work));
  return true;
}

void radio_setup_retry_missing() {
  Resource<int>& wanted = radio_port_resource();
  if (wanted.life.state() != ResourceState::Missing || setup_state().running) return;
  const int64_t now = station().clock().mono_ns();
  if (!wanted.life.retry_due(now)) return;
  SerialPort& port = serial_control(SERIAL_ROLE_RADIO);
  if (port.is_open() || port.lost()) return radio_port_found(port.port_number());
  wanted.life.opening();
  port.set_port_number(wanted.wanted);
  if (port.open() != 0) {
    wanted.life.retry_failed(now);
    return;
  }
  port.close();
  const std::string line = "SERIAL PORT: " + serial_device_path(wanted.wanted) + " is there now and opened";
  radio_log_line(line.c_str());
  setup_start_on_owner(SerialLane::here(), full_setup);
}

int64_t radio_setup_retry_due_ns() {
  const ResourceLife& life = radio_port_resource().life;
  return life.state() == ResourceState::Missing ? life.retry_due_ns() : INT64_MAX;
}

bool radio_port_ready() {
  const SerialPort& port = serial_control(SERIAL_ROLE_RADIO);
  return port.is_open() && !port.lost();
}

void radio_setup_step_through(SimClock& clock) {
  while (radio_setup_running()) {
    const int64_t due = serial_sequence_next_due_ns();
    if (due == 0) return;  // nothing left that moves it on here
    if (clock.mono_ns() < due) clock.advance_to_ns(due);
    serial_sequence_timer();
  }
}

void radio_setup_port_tried_then(std::function<void()> after) {
  // Asked from any thread: it must not wait behind the gate that the set-up itself closes.
  RadioSetupState& s = setup_state();
  {
    std::lock_guard<std::mutex> guard(s.tried_lock);
    if (s.running && s.port_tried < s.started) {
      s.port_waiters.emplace_back(s.started, std::move(after));
      return;
    }
  }
  after();
}

void radio_setup_then(std::function<void()> after) {
  auto run = [after = std::move(after)](SerialLane lane) {
    if (!radio_setup_defer(lane, [after](SerialLane) { after(); })) after();
  };
  if (radio_is_owner()) run(SerialLane::here());
  else radio_post_to_owner(SerialLane::here(), std::move(run));
}

void RadioAnswerWatch::set_up_begins() {
  std::lock_guard<std::mutex> hold(mutex_);
  answered_ = false;
}

void RadioAnswerWatch::answered() {
  std::lock_guard<std::mutex> hold(mutex_);
  answered_ = true;
  told_ = false;
}

void RadioAnswerWatch::look(const char* what) {
  SerialPort& port = serial_control(SERIAL_ROLE_RADIO);
  if (!port.is_open()) return;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    if (answered_ || told_) return;
    told_ = true;
  }
  const int number = port.port_number();
  const std::string line = std::string("RADIO: ERROR: no ") + what + " from the radio on Serial Port " +
                           std::to_string(number) + " (" + port.device_path() + ")";
  radio_log_line(line.c_str());
}

}  // namespace vesk
