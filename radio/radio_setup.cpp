// Radio set-up: the port sequence and the radio block of each type; the set-up commands are
// the radio family's.
#include "radio/radio_setup.h"

#include <cstdio>
#include <mutex>

#include "db/log.h"
#include "db/options.h"
#include "db/scan.h"
#include "db/tables.h"
#include "platform/station.h"
#include "radio/channel.h"
#include "radio/dispatch.h"
#include "radio/drivers/cat_contract.h"
#include "radio/drivers/kenwood.h"
#include "radio/drivers/kenwood_identify.h"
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

struct RadioSetupState {
  std::mutex running;  // one set-up at a time
  SetUpRadio set_up;   // with `running` held
};

// How long the set-up waits for a replaced radio's release to leave.
constexpr int kReleaseDrainMs = 2000;

// The radio being replaced (another type, port or keying line) is released on its own port with
// its own commands before the new one is set up: a transmitter it keys is unkeyed, its release
// sequence goes out, and no keying line is left raised on its ports.
void release_replaced_radio(const SetUpRadio& old) {
  if (old.type < 0 || old == configured_set_up_radio()) return;
  SerialPort& radio = serial_control(SERIAL_ROLE_RADIO);
  SerialPort& ptt = serial_control(SERIAL_ROLE_PTT);
  if (!radio.is_open() && !ptt.is_open()) return;
  radio_release_replaced(old.type);
  radio_queue_wait_drained(kReleaseDrainMs);
  for (SerialPort* port : {&radio, &ptt}) {
    if (!port->is_open()) continue;
    port->set_rts(false);
    port->set_dtr(false);
  }
}


void run_start_step(SetupStart start) {
  switch (start) {
    case SetupStart::KenwoodReadId: kenwood_read_id(cat_slot_next()); break;
    case SetupStart::KenwoodVfo:
      if (db_get_resources() != 1) {
        kenwood_set_rx_vfo(cat_slot_next(), 0);
        radio_pause_ms(kSequencePauseMs);
        kenwood_set_tx_vfo(cat_slot_next(), 0);
        radio_pause_ms(kSequencePauseMs);
      }
      break;
    case SetupStart::Driver:
      if (const RadioTypeRow& row = configured_radio(); radio_ops(row).setup_start) radio_ops(row).setup_start(row);
      break;
  }
}

// A port step; false when the port refused it.
bool run_port_step(SerialPort& port, const SetupStep& s) {
  switch (s.kind) {
    case SetupStepKind::Pause: radio_wait_ms(s.value); return true;
    case SetupStepKind::Handshake: return port.set_handshaking(s.value) == 0;
    case SetupStepKind::Rts: return port.set_rts(s.value != 0) == 0;
    case SetupStepKind::Dtr: return port.set_dtr(s.value != 0) == 0;
    case SetupStepKind::Break: return port.set_break(s.value != 0) == 0;
    case SetupStepKind::Start: run_start_step(s.start); return true;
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

// The radio block, on port `number`. False when a port operation failed (the set-up then ends).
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
  const RadioTypeRow& desc = radio_type_row(type);
  const FamilyOps& ops = radio_ops(desc);
  if (ops.setup_before_port) ops.setup_before_port(*row);
  if (row->model_detected) db_set_option_byte(opt::RADIO_MODEL_DETECTED, 1);

  // A family may give the port's settings itself (none: the port keeps its settings), or
  // leave the port closed (it says why).
  std::string settings = radio_setup_settings_text(type);
  bool apply_settings = true;
  if (ops.port_settings) {
    const int how = ops.port_settings(settings);
    if (how < 0) return true;
    apply_settings = how > 0;
  }
  SerialPort& port = serial_control(SERIAL_ROLE_RADIO);
  port.set_port_number(number);
  if (port.open() != 0) return false;
  if (apply_settings && port.set_settings(settings) != 0) return false;
  int first = 0;
  if (row->handshake_first && row->after[0].kind == SetupStepKind::Handshake) {
    if (!run_port_step(port, row->after[0])) return false;
    first = 1;
  }
  if (row->term_first >= 0)
    serial_set_reply_terminators(SERIAL_ROLE_RADIO, static_cast<uint8_t>(row->term_first),
                                 static_cast<uint8_t>(row->term_second));
  for (int i = first; i < kSetupMaxSteps && row->after[static_cast<std::size_t>(i)].kind != SetupStepKind::End; ++i)
    if (!run_port_step(port, row->after[static_cast<std::size_t>(i)])) return false;

  if (ops.setup_commands) ops.setup_commands(desc, *row);
  else if (row->lines_only)
    log_printf("[%s][%s][Radio Type NONE is active. Only RTS/DTR for PTT available.]\n", log_time_stamp().c_str(),
               log_current_channel_stamp().c_str());
  // Kenwood types: the model's own set-up follows its answer to "ID;" (reply dispatch).
  // A command the port refused while the block ran counts as a radio port failure.
  return port.is_open();
}

// The message names the device and why it failed: the system's reason when the port did not
// open, else the step the opened port refused.
void port_failure(const char* what, int number, const SerialPort& port) {
  char text[96];
  std::snprintf(text, sizeof text, "ERROR: Serial Port %d NOT Available for %s", number, what);
  radio_message_box(std::string(text) + " (" + serial_port_failure_reason(port, number) + ")");
}

// The row's terminators are the accessory port's own; the radio port keeps its framing.
bool open_accessory(SerialPortRole role, int number, const AccessoryPortRow& row) {
  SerialPort& port = serial_control(role);
  port.set_port_number(number);
  if (port.open() != 0) return false;
  if (row.settings != nullptr && port.set_settings(row.settings) != 0) return false;
  if (row.term_first >= 0)
    serial_set_reply_terminators(role, static_cast<uint8_t>(row.term_first), static_cast<uint8_t>(row.term_second));
  if (row.pause_before_lines_ms > 0) radio_wait_ms(row.pause_before_lines_ms);
  if (port.set_dtr(false) != 0 || port.set_rts(false) != 0) return false;
  if (row.pause_after_lines_ms > 0) radio_wait_ms(row.pause_after_lines_ms);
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
  radio_wait_ms(kSequencePauseMs);
  return true;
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

void radio_setup() {
  RadioSetupState& state = station().state<RadioSetupState>();
  std::lock_guard<std::mutex> one_at_a_time(state.running);
  // The radio is set up before anything else reaches it, the first tune included.
  const SerialUrgentScope urgent;
  release_replaced_radio(state.set_up);
  state.set_up = configured_set_up_radio();
  // A Kenwood radio's next identity reply sets its model up again.
  kenwood_identify_reset();
  SerialPort& radio = serial_control(SERIAL_ROLE_RADIO);
  SerialPort& ptt = serial_control(SERIAL_ROLE_PTT);
  // 1. Close the four ports; a port that was not open is no failure here.
  radio.close();
  ptt.close();
  serial_control(SERIAL_ROLE_ATU).close();
  serial_control(SERIAL_ROLE_ANT_SWITCH).close();
  // 2. The frequency last put on the radio.
  db_set_option_byte(opt::RADIO_MODEL_DETECTED, 0);
  radio_flags().radio_last_tx_freq = kTxFreqUnknown;  // the first transmission sets it
  radio_set_tuned_tx_freq(db_get_current_tx_freq());
  // 3. DTR low on the radio port for DTR keying or muting.
  if (db_get_dtr_ptt() != 0) radio.set_dtr(false);
  if (db_get_dtr_mute() != 0) radio.set_dtr(false);
  // 4. The radio type's block.
  if (!radio_block(driver_radio_type(), db_get_radio_port())) {
    port_failure("Radio 1", db_get_radio_port(), radio);
    return;
  }
  // 5. Transmitter released, receiver as unlinked.
  ptt_off();
  radio_on_unlinked();
  // 6. Emulation port.
  emul_port_open_basic();
  // 7. PTT-line port.
  const int alt_ptt = db_get_alt_ptt_port();
  if (alt_ptt != db_get_reopened_radio_port()) {
    ptt.set_port_number(alt_ptt);
    if (ptt.open() != 0 || ptt.set_rts(false) != 0 || ptt.set_dtr(true) != 0) {
      port_failure("Alternate PTT", db_get_alt_ptt_port(), ptt);
      return;
    }
  }
  if (db_get_dtr_ptt() != 0) ptt.set_dtr(false);
  // 8. Tuner port.
  if (const int n = db_get_atu_port(); n != 0) {
    if (const AccessoryPortRow* row = accessory_row(kTunerPortRows, db_get_atu_type())) {
      if (!open_accessory(SERIAL_ROLE_ATU, n, *row)) {
        port_failure("External ATU", db_get_atu_port(), serial_control(SERIAL_ROLE_ATU));
        return;
      }
    }
  }
  // 9. Antenna-switch port.
  if (const int n = db_get_ant_switch_port(); n != 0) {
    if (const AccessoryPortRow* row = accessory_row(kAntSwitchPortRows, db_get_ant_switch_type())) {
      if (!open_accessory(SERIAL_ROLE_ANT_SWITCH, n, *row)) {
        port_failure("External ATN SW", db_get_ant_switch_port(), serial_control(SERIAL_ROLE_ANT_SWITCH));
        return;
      }
    }
  }
  // 10. TNC port: a failure ends the set-up without a message.
  if (const int n = db_get_tnc_port(); n != 0) tnc_block(n);
}

void radio_setup_after_reopen() {
  RadioSetupState& state = station().state<RadioSetupState>();
  std::lock_guard<std::mutex> one_at_a_time(state.running);
  const SerialUrgentScope urgent;
  SerialPort& radio = serial_control(SERIAL_ROLE_RADIO);
  if (!radio.is_open()) return;  // lost again, or closed by a set-up meanwhile
  // The radio may have been switched off and on: it is identified and set up again, on the
  // port it is on (a reopened one keeps its number).
  kenwood_identify_reset();
  radio_flags().radio_last_tx_freq = kTxFreqUnknown;
  const int number = radio.port_number();
  radio.close();
  if (!radio_block(driver_radio_type(), number)) {
    port_failure("Radio 1", number, radio);
    return;
  }
  // The key state the station means: keyed only while it transmits.
  if (ptt_is_active() != 0) ptt_on_manual();
  else ptt_off();
  radio_on_unlinked();
}

}  // namespace vesk
