// Radio set-up: the port sequence and the radio block of each type; the set-up commands are
// the radio family's.
//
// A set-up is a list of steps run in order on the thread that owns radio control. A step that
// keeps a pause ends the run there: the steps after it run when the radio's command sequence
// reaches the pause's end (`serial_sequence_then`), so the port operations keep their times
// against the queued commands and nothing waits meanwhile. A step that fails ends the set-up.
#include "radio/radio_setup.h"

#include <cstdio>
#include <deque>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "db/log.h"
#include "db/options.h"
#include "db/scan.h"
#include "db/tables.h"
#include "platform/station.h"
#include "radio/channel.h"
#include "radio/dispatch.h"
#include "radio/drivers/cat_contract.h"
#include "radio/drivers/radio_types.h"
#include "radio/drivers/setup_script.h"
#include "radio/family_ops.h"
#include "radio/keying.h"
#include "radio/muting.h"
#include "radio/port_reopen.h"
#include "radio/radio_hooks.h"
#include "radio/radio_shutdown.h"
#include "radio/serial_output.h"
#include "radio/serial_poll.h"
#include "radio/serial_queue.h"
#include "radio/setup_table.h"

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

SetUpRadio configured_set_up_radio() {
  return SetUpRadio{driver_radio_type(), db_get_radio_port(), db_get_alt_ptt_port(), db_get_rts_ptt(),
                    db_get_dtr_ptt()};
}

// A step of a set-up; false ends the set-up (the step has said why).
using SetupStepFn = std::function<bool()>;

struct RadioSetupState {
  // The steps still to run and whether the step just run kept a pause; only the run touches them.
  std::deque<SetupStepFn> steps;
  bool paused = false;
  SetUpRadio set_up;
  // Taken briefly by the run and by callers that hand work over; never held while a step runs.
  std::mutex lock;
  bool running = false;
  // What was asked while a set-up ran (another set-up, a radio action): run when it ends.
  std::deque<std::function<void()>> held;
  // Set-ups started, and the last of them whose radio port has been opened or refused (or that
  // ended); what waits for that, with the set-up it waits for. Only the run touches them.
  uint64_t started = 0;
  uint64_t port_tried = 0;
  std::vector<std::pair<uint64_t, std::function<void()>>> port_waiters;
};

RadioSetupState& setup_state() { return station().state<RadioSetupState>(); }

// How long a set-up waits for a replaced radio's release to leave, and how often it looks.
constexpr int kReleaseDrainMs = 2000;
constexpr int kReleaseLookMs = 10;

// The steps that follow the one running now, ahead of the rest.
void steps_next(std::vector<SetupStepFn> steps) {
  std::deque<SetupStepFn>& rest = setup_state().steps;
  rest.insert(rest.begin(), std::make_move_iterator(steps.begin()), std::make_move_iterator(steps.end()));
}

// A pause of the set-up: the radio queue keeps it, and the next step runs at its end.
void setup_pause(int ms) {
  radio_pause_ms(ms);
  setup_state().paused = true;
}
SetupStepFn pause_step(int ms) {
  return [ms] {
    setup_pause(ms);
    return true;
  };
}

void setup_ended();

// The set-up running now has opened its radio port or given up: what waited for that runs.
void tell_port_tried() {
  RadioSetupState& s = setup_state();
  s.port_tried = s.started;
  std::vector<std::pair<uint64_t, std::function<void()>>> waiting;
  waiting.swap(s.port_waiters);
  for (auto& [set_up, after] : waiting) {
    if (set_up <= s.port_tried) after();
    else s.port_waiters.emplace_back(set_up, std::move(after));
  }
}

// Runs the steps up to the next pause or the end. The set-up's messages go in the urgent lane:
// the radio is set up before anything queued meanwhile reaches it.
void run_steps() {
  RadioSetupState& s = setup_state();
  {
    const SerialUrgentScope urgent;
    while (!s.steps.empty()) {
      SetupStepFn step = std::move(s.steps.front());
      s.steps.pop_front();
      if (!step()) {
        s.steps.clear();
        s.paused = false;
        break;
      }
      if (s.paused) {
        s.paused = false;
        serial_sequence_then(run_steps);
        return;
      }
    }
  }
  setup_ended();
}

// Starts a set-up of `steps`.
void setup_start(std::vector<SetupStepFn> steps) {
  RadioSetupState& s = setup_state();
  {
    std::lock_guard<std::mutex> guard(s.lock);
    s.running = true;
  }
  ++s.started;
  s.steps.assign(std::make_move_iterator(steps.begin()), std::make_move_iterator(steps.end()));
  run_steps();
}

// What waited for the set-up runs now, in order, until one of it starts another set-up (the
// rest then waits for that one).
void setup_ended() {
  RadioSetupState& s = setup_state();
  tell_port_tried();
  for (;;) {
    std::function<void()> next;
    {
      std::lock_guard<std::mutex> guard(s.lock);
      s.running = false;
      if (s.held.empty()) return;
      next = std::move(s.held.front());
      s.held.pop_front();
    }
    next();
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.running) return;
  }
}

// The set-up goes on with `step` once a while has passed (the look at the replaced radio's
// release): a pause of the set-up's sequence only, the radio queue goes on meanwhile.
void look_again(SetupStepFn step) {
  serial_sequence_pause(kReleaseLookMs);
  steps_next({std::move(step)});
  setup_state().paused = true;
}

// Once the replaced radio's release has left (or the bound has passed), no keying line is left
// raised on its ports. The looks are counted as well as timed: a shut-down that runs every
// waiting step at once (no time passes between them, nor does the queue move) ends them too.
SetupStepFn release_drained_step(int64_t until_ns, int looks_left) {
  return [until_ns, looks_left] {
    if (!radio_queue_drained() && station().clock().mono_ns() < until_ns && looks_left > 0) {
      look_again(release_drained_step(until_ns, looks_left - 1));
      return true;
    }
    serial_sequence_run_waiting();
    for (SerialPortRole role : {SERIAL_ROLE_RADIO, SERIAL_ROLE_PTT}) {
      SerialPort& port = serial_control(role);
      if (!port.is_open()) continue;
      port.set_rts(false);
      port.set_dtr(false);
    }
    return true;
  };
}

// The radio being replaced (another type, port or keying line) is released on its own port with
// its own commands before the new one is set up: a transmitter it keys is unkeyed, its release
// sequence goes out, and no keying line is left raised on its ports. The set-up goes on when the
// release's pauses have run.
bool release_replaced_radio() {
  const SetUpRadio old = setup_state().set_up;
  if (old.type < 0 || old == configured_set_up_radio()) return true;
  if (!serial_control(SERIAL_ROLE_RADIO).is_open() && !serial_control(SERIAL_ROLE_PTT).is_open()) return true;
  radio_release_replaced(old.type);
  steps_next({release_drained_step(station().clock().mono_ns() + int64_t{kReleaseDrainMs} * 1000000,
                                    kReleaseDrainMs / kReleaseLookMs)});
  setup_state().paused = true;
  return true;
}

// The family's own start step `step` among the port steps.
void run_start_step(int step) {
  const RadioTypeRow& row = configured_radio();
  if (radio_ops(row).setup_start) radio_ops(row).setup_start(row, step);
}

// A port step other than a pause; false when the port refused it.
bool run_port_step(SerialPort& port, const SetupStep& s) {
  switch (s.kind) {
    case SetupStepKind::Pause: setup_pause(s.value); return true;
    case SetupStepKind::Handshake: return port.set_handshaking(s.value) == 0;
    case SetupStepKind::Rts: return port.set_rts(s.value != 0) == 0;
    case SetupStepKind::Dtr: return port.set_dtr(s.value != 0) == 0;
    case SetupStepKind::Break: return port.set_break(s.value != 0) == 0;
    case SetupStepKind::Start: run_start_step(s.value); return true;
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
  radio_message_box(std::string(text) + " (" + serial_port_failure_reason(port, number) + ")");
  return false;
}
bool radio_port_failure(int number) { return port_failure("Radio 1", number, serial_control(SERIAL_ROLE_RADIO)); }

// The radio block, on port `number`: the port opened with its settings here, its steps and the
// set-up commands next. A port operation that fails ends the set-up with the notice.
bool radio_block(int type, int number) {
  const RadioSetupRow* row = radio_setup_row(type);
  if (row == nullptr) return true;
  if (!radio_type_driver_built(type)) {
    char text[160];
    std::snprintf(text, sizeof text, "%s: radio driver not built yet, radio port left closed",
                  radio_type_options_text(type));
    radio_setup_line(text);
    return true;
  }
  const FamilyOps& ops = radio_ops(radio_type_row(type));
  if (ops.setup_before_port) ops.setup_before_port(*row);
  if (row->model_detected) db_set_option_byte(opt::RADIO_MODEL_DETECTED, 1);

  // A family may give the port's settings itself (none: the port keeps its settings), or
  // leave the port closed (it says why).
  std::string settings = radio_setup_settings_text(type);
  bool apply_settings = true;
  if (ops.port_settings) {
    const int how = ops.port_settings(settings);
    if (how < 0) {
      tell_port_tried();
      return true;
    }
    apply_settings = how > 0;
  }
  SerialPort& port = serial_control(SERIAL_ROLE_RADIO);
  port.set_port_number(number);
  if (port.open() != 0) return radio_port_failure(number);
  if (apply_settings && port.set_settings(settings) != 0) return radio_port_failure(number);
  std::size_t first = 0;
  if (row->handshake_first && row->after[0].kind == SetupStepKind::Handshake) {
    if (!run_port_step(port, row->after[0])) return radio_port_failure(number);
    first = 1;
  }
  if (row->term_first >= 0)
    serial_set_reply_terminators(SERIAL_ROLE_RADIO, static_cast<uint8_t>(row->term_first),
                                 static_cast<uint8_t>(row->term_second));
  std::vector<SetupStepFn> steps;
  for (std::size_t i = first; i < row->after.size() && row->after[i].kind != SetupStepKind::End; ++i) {
    const SetupStep step = row->after[i];
    steps.push_back([step, number] {
      return run_port_step(serial_control(SERIAL_ROLE_RADIO), step) || radio_port_failure(number);
    });
  }
  steps.push_back([type, row, number] {
    const RadioTypeRow& desc = radio_type_row(type);
    const FamilyOps& ops = radio_ops(desc);
    if (ops.setup_commands) ops.setup_commands(desc, *row);
    else if (row->lines_only)
      log_printf("[%s][%s][Radio Type NONE is active. Only RTS/DTR for PTT available.]\n", log_time_stamp().c_str(),
                 log_current_channel_stamp().c_str());
    // A family that identifies its model sets it up on the identity reply (reply dispatch).
    // A command the port refused while the block ran counts as a radio port failure.
    return serial_control(SERIAL_ROLE_RADIO).is_open() || radio_port_failure(number);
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
  if (row.term_first >= 0)
    serial_set_reply_terminators(role, static_cast<uint8_t>(row.term_first), static_cast<uint8_t>(row.term_second));
  std::vector<SetupStepFn> steps;
  if (row.pause_before_lines_ms > 0) steps.push_back(pause_step(row.pause_before_lines_ms));
  steps.push_back([role, number, what] {
    SerialPort& port = serial_control(role);
    return (port.set_dtr(false) == 0 && port.set_rts(false) == 0) || port_failure(what, number, port);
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
bool tnc_block(int number) {
  SerialPort& port = serial_control(SERIAL_ROLE_TNC);
  port.set_port_number(number);
  if (port.open() != 0) return false;
  char text[32];
  std::snprintf(text, sizeof text, "%d,N,8,1", db_get_tnc_baud());
  if (port.set_settings(text) != 0) return false;
  if (port.set_handshaking(tnc_handshaking(db_get_tnc_handshake())) != 0) return false;
  if (port.clear_input() != 0 || port.clear_output() != 0) return false;
  const ReplyTerminators t = serial_reply_terminators(SERIAL_ROLE_TNC);
  serial_set_reply_terminators(SERIAL_ROLE_TNC, 0x0D, t.second);
  setup_pause(kSequencePauseMs);
  return true;
}

// 1. The radio set up before is released when another replaces it; the four ports closed (a
// port that was not open is no failure here).
bool close_ports() {
  setup_state().set_up = configured_set_up_radio();
  // A radio's next identity reply sets its model up again.
  radio_forget_identities();
  SerialPort& radio = serial_control(SERIAL_ROLE_RADIO);
  radio.close();
  serial_control(SERIAL_ROLE_PTT).close();
  serial_control(SERIAL_ROLE_ATU).close();
  serial_control(SERIAL_ROLE_ANT_SWITCH).close();
  // 2. The frequency last put on the radio.
  db_set_option_byte(opt::RADIO_MODEL_DETECTED, 0);
  radio_flags().radio_last_tx_freq = kTxFreqUnknown;  // the first transmission sets it
  radio_set_tuned_tx_freq(db_get_current_tx_freq());
  // 3. DTR low on the radio port for DTR keying or muting.
  if (db_get_dtr_ptt() != 0) radio.set_dtr(false);
  if (db_get_dtr_mute() != 0) radio.set_dtr(false);
  return true;
}

// 5. Transmitter released, receiver as unlinked; 6. the emulation port.
bool released_and_unlinked() {
  ptt_off();
  radio_on_unlinked();
  emul_port_open_basic();
  return true;
}

// 7. The PTT-line port.
bool ptt_port() {
  SerialPort& ptt = serial_control(SERIAL_ROLE_PTT);
  const int alt_ptt = db_get_alt_ptt_port();
  if (alt_ptt != db_get_reopened_radio_port()) {
    ptt.set_port_number(alt_ptt);
    if (ptt.open() != 0 || ptt.set_rts(false) != 0 || ptt.set_dtr(true) != 0)
      return port_failure("Alternate PTT", alt_ptt, ptt);
  }
  if (db_get_dtr_ptt() != 0) ptt.set_dtr(false);
  return true;
}

// 8. The tuner port, 9. the antenna-switch port, 10. the TNC port.
bool tuner_port() {
  const int n = db_get_atu_port();
  const AccessoryPortRow* row = n != 0 ? accessory_row(kTunerPortRows, db_get_atu_type()) : nullptr;
  return row == nullptr || open_accessory(SERIAL_ROLE_ATU, n, *row, "External ATU");
}
bool ant_switch_port() {
  const int n = db_get_ant_switch_port();
  const AccessoryPortRow* row = n != 0 ? accessory_row(kAntSwitchPortRows, db_get_ant_switch_type()) : nullptr;
  return row == nullptr || open_accessory(SERIAL_ROLE_ANT_SWITCH, n, *row, "External ATN SW");
}
bool tnc_port() {
  const int n = db_get_tnc_port();
  return n == 0 || tnc_block(n);
}

std::vector<SetupStepFn> full_setup() {
  return {release_replaced_radio,
          close_ports,
          // 4. The radio type's block.
          [] { return radio_block(driver_radio_type(), db_get_radio_port()); },
          released_and_unlinked,
          ptt_port,
          tuner_port,
          ant_switch_port,
          tnc_port};
}

// The radio port's device is back: the radio block again on the port it is on (a reopened one
// keeps its number), then the key state the station means and the receiver's muting.
std::vector<SetupStepFn> setup_after_reopen() {
  return {[] {
            SerialPort& radio = serial_control(SERIAL_ROLE_RADIO);
            if (!radio.is_open()) return false;  // lost again, or closed by a set-up meanwhile
            // The radio may have been switched off and on: it is identified and set up again.
            radio_forget_identities();
            radio_flags().radio_last_tx_freq = kTxFreqUnknown;
            const int number = radio.port_number();
            radio.close();
            return radio_block(driver_radio_type(), number);
          },
          [] {
            // The key state the station means: keyed only while it transmits.
            if (ptt_is_active() != 0) ptt_on_manual();
            else ptt_off();
            radio_on_unlinked();
            return true;
          }};
}

// Hands a set-up to the thread that owns radio control: it starts there at once, or when the
// set-up running there has ended. The caller goes on at once.
void setup_on_owner(std::vector<SetupStepFn> (*steps)()) {
  const auto start = [steps] {
    if (!radio_setup_hold([steps] { setup_start(steps()); })) setup_start(steps());
  };
  auto& owner = radio_hooks().on_owner;
  if (owner) owner(start);
  else start();
}

}  // namespace

void radio_setup_line(const std::string& text) {
  log_printf("[%s][%s][Radio Setup: %s]\n", log_time_stamp().c_str(), log_current_channel_stamp().c_str(),
             text.c_str());
}

namespace {
void run_script_steps(std::span<const SetupScriptStep> steps) {
  for (const SetupScriptStep& step : steps) {
    switch (step.kind) {
      case SetupScriptKind::Line: radio_setup_line(step.text); break;
      case SetupScriptKind::Bytes: cat_send(reinterpret_cast<const uint8_t*>(step.text), step.length); break;
      case SetupScriptKind::Pause: radio_pause_ms(kSequencePauseMs); break;
    }
  }
}
}  // namespace

void radio_setup_run_script(const SetupScript& script, bool preconfig_off) {
  run_script_steps(script.open);
  if (!preconfig_off) run_script_steps(script.preconfig);
  else if (script.disabled_line) radio_setup_line(kPreconfigDisabledLine);
  run_script_steps(script.close);
}

bool radio_type_driver_built(int type) {
  const RadioSetupRow* setup = radio_setup_row(type);
  return family_ops(radio_type_family(type)).built || (setup != nullptr && setup->lines_only);
}
std::string radio_setup_settings_text(int type) {
  const RadioSetupRow* row = radio_setup_row(type);
  if (row == nullptr) return {};
  if (row->always_configured) return configured_settings_text();
  if (row->configurable && db_option_int(opt::RADIO_BAUD) != 0) return configured_settings_text();
  return row->settings != nullptr ? row->settings : "";
}

void radio_setup() { setup_on_owner(full_setup); }

void radio_setup_after_reopen() { setup_on_owner(setup_after_reopen); }

bool radio_setup_running() {
  RadioSetupState& s = setup_state();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.running;
}

bool radio_setup_hold(std::function<void()> work) {
  RadioSetupState& s = setup_state();
  std::lock_guard<std::mutex> guard(s.lock);
  if (!s.running) return false;
  s.held.push_back(std::move(work));
  return true;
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
  const auto run = [after = std::move(after)] {
    RadioSetupState& s = setup_state();
    bool running = false;
    {
      std::lock_guard<std::mutex> guard(s.lock);
      running = s.running;
    }
    if (!running || s.port_tried >= s.started) return after();
    s.port_waiters.emplace_back(s.started, after);
  };
  auto& owner = radio_hooks().on_owner;
  if (owner) owner(run);
  else run();
}

void radio_setup_then(std::function<void()> after) {
  const auto run = [after = std::move(after)] {
    if (!radio_setup_hold(after)) after();
  };
  auto& owner = radio_hooks().on_owner;
  if (owner) owner(run);
  else run();
}

}  // namespace vesk
