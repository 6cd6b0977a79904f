// Channel setting: attenuator, antenna port, tuner, frequency and mode through the radio's
// family operations.
#include "radio/channel.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>

#include "db/log.h"
#include "db/options.h"
#include "db/scan.h"
#include "db/tables.h"
#include "modem/channel_access.h"
#include "modem/sound_card_mixer.h"
#include "platform/station.h"
#include "radio/dispatch.h"
#include "radio/drivers/cat_contract.h"
#include "radio/drivers/radio_types.h"
#include "radio/family_ops.h"
#include "radio/keying.h"
#include "radio/radio_events.h"
#include "radio/radio_hooks.h"
#include "radio/serial_output.h"
#include "radio/serial_queue.h"
#include "radio/setup_table.h"

namespace vesk {

namespace {

// Module state; every field is reached on the thread that owns radio control.
struct ChannelState {
  int attenuator = 0;
  int last_antenna_port = 0;
  int tune_request = 0;
  bool mode_remembered = false;
  int remembered_rx_mode = 0;
  bool tuned_since_setup = false;  // a channel setting began since the radio's last set-up
  bool scanning = false;  // read by the channel setting in progress
  // What the tune in progress, or the last one, sent besides a frequency: dropping what it has
  // waiting loses those settings, and only those are sent again.
  bool tune_sent_mode = false;
  bool tune_sent_attenuator = false;
  bool tune_sent_antenna = false;
  std::atomic<uint64_t> tunes{0};  // tunes begun
  std::atomic<bool> paced_tune{false};  // a paced tune's commands still wait (radio_paced_tune)
};
ChannelState& chan() { return station().state<ChannelState>(); }

// A line of the antenna-switch port, set when the tune's pauses before it have run.
void ant_line(SerialLane lane, SerialLine line, bool on) { serial_line_then(lane, SERIAL_ROLE_ANT_SWITCH, line, on); }

void ant_error(const char* text) {
  log_printf("[%s][%s][ANT SW ERROR: No ANT port change. %s\n", log_time_stamp().c_str(),
             log_current_channel_stamp().c_str(), text);
}

void send_attenuator(SerialLane lane, bool on) {
  const RadioTypeRow& row = configured_radio();
  if (row.attenuator_command && radio_ops(row).attenuator) radio_ops(row).attenuator(lane, row, on);
}
// The radio's own antenna selection (antenna-switch type RADIO CAT).
void select_radio_antenna(SerialLane lane, const RadioTypeRow& row, int port) {
  if (radio_ops(row).select_antenna == nullptr) return;
  switch (radio_ops(row).select_antenna(lane, row, port)) {
    case AntennaResult::Selected: serial_sequence_pause(lane, 100); break;
    case AntennaResult::NoSuchPort: {
      char text[96];
      if (row.antenna_error != nullptr)
        std::snprintf(text, sizeof text, "%s]", row.antenna_error);
      else
        std::snprintf(text, sizeof text, "%s only supports %d ports.]", row.antenna_name, row.antenna_ports);
      ant_error(text);
      break;
    }
    case AntennaResult::NotNow: break;
  }
}

void radio_cat_antenna(SerialLane lane, int port) {
  const RadioTypeRow& row = configured_radio();
  if (row.antenna_on_port_change) select_radio_antenna(lane, row, port);
}

AntennaSwitchResult switch_antenna(SerialLane lane, int port, std::string* limit);

void antenna_step(SerialLane lane, const ChannelRecord& ch) {
  const int switch_type = db_get_ant_switch_type();
  if (switch_type == ANT_NONE) return;
  ChannelState& s = chan();
  const int port = ch.antenna_port;
  if (switch_type == ANT_LPT_LINES) {
    log_printf("TEST MSG: LPT LINES ANT SW SELECTED\n");
    if (port != s.last_antenna_port && port > 0) s.last_antenna_port = port;
    return;
  }
  if (port == s.last_antenna_port || port < 1) return;
  s.last_antenna_port = port;
  s.tune_sent_antenna = true;
  if (switch_type == ANT_RADIO_CAT) {
    radio_cat_antenna(lane, port);
    return;
  }
  std::string limit;
  if (switch_antenna(lane, port, &limit) == AntennaSwitchResult::NoSuchPort) ant_error(limit.c_str());
}

void tuner_step(SerialLane lane, const ChannelRecord& ch, bool scanning) {
  ChannelState& s = chan();
  s.tune_request = 0;
  const bool wants = ch.tuner_enable == 1;
  if (scanning && wants) s.tune_request = 1;
  switch (db_get_atu_type()) {
    case ATU_RADIO_CAT:
      if (!scanning && wants) radio_cat_tuner_on(lane);
      else radio_cat_tuner_off(lane);
      break;
    case ATU_AT200PC:
      if (scanning) atu_at200pc_bypass(lane, false);
      else if (wants) atu_at200pc_tune(lane, ch.rx_freq_hz, 100);
      else atu_at200pc_bypass(lane, true);
      break;
    case ATU_Z100:
      if (scanning) break;
      if (wants) {
        log_printf("TEST MSG: Z100 ATU TUNE 1.5\n");
      } else {
        log_printf("TEST MSG: Z100 ATU BYPASS 3\n");
        atu_dtr_pulse(lane);
      }
      break;
    case ATU_STEPPIR:
      if (!scanning && wants) break;
      log_printf("TEST MSG: SteppIR ATU\n");
      break;
    case ATU_RS232_LINES:
      if (scanning) {
        log_printf(wants ? "TEST MSG: RS232 ATU BYPASS 1\n" : "TEST MSG: RS232 ATU BYPASS 2\n");
        atu_dtr_pulse(lane);
      } else if (wants) {
        log_printf("TEST MSG: RS232 ATU TUNE 1.5\n");
        atu_rts_pulse(lane);
      } else {
        log_printf("TEST MSG: RS232 ATU BYPASS 3\n");
        atu_dtr_pulse(lane);
      }
      break;
    default: break;  // NONE, LDG PRO
  }
}

void frequency_step(SerialLane lane, const ChannelRecord& ch) {
  const RadioTypeRow& row = configured_radio();
  if (radio_ops(row).channel_freq_mode) radio_ops(row).channel_freq_mode(lane, row, ch);
}

}  // namespace

namespace {

AntennaSwitchResult switch_antenna(SerialLane lane, int port, std::string* limit) {
  const int switch_type = db_get_ant_switch_type();
  auto too_high = [&](const char* text) {
    *limit = text;
    return AntennaSwitchResult::NoSuchPort;
  };
  switch (switch_type) {
    case ANT_LPT_LINES:
      log_printf("TEST MSG: LPT LINES ANT SW SELECTED\n");
      return AntennaSwitchResult::Switched;
    case ANT_RADIO_CAT: {
      const RadioTypeRow& row = configured_radio();
      if (radio_ops(row).select_antenna == nullptr || row.antenna_ports == 0 || row.antenna_on_channel_only)
        return AntennaSwitchResult::NotSupported;
      switch (radio_ops(row).select_antenna(lane, row, port)) {
        case AntennaResult::Selected: serial_sequence_pause(lane, 100); return AntennaSwitchResult::Switched;
        case AntennaResult::NoSuchPort:
          *limit = row.antenna_error != nullptr ? std::string(row.antenna_error)
                                                : std::string(row.antenna_name) + " only supports " +
                                                      std::to_string(row.antenna_ports) + " ports.";
          return AntennaSwitchResult::NoSuchPort;
        case AntennaResult::NotNow: return AntennaSwitchResult::Silent;
      }
      return AntennaSwitchResult::Silent;
    }
    case ANT_LDG_DTS4:
    case ANT_LDG_DTS6: {
      const int ports = switch_type == ANT_LDG_DTS4 ? 4 : 6;
      if (port > ports) return too_high(ports == 4 ? "DTS-4 only supports 4 ports." : "DTS-6 only supports 6 ports.");
      const uint8_t msg[2] = {'R', static_cast<uint8_t>(port + 1)};
      ant_send(lane, msg, 2);
      serial_sequence_pause(lane, 100);
      return AntennaSwitchResult::Switched;
    }
    case ANT_AT200PC: {
      if (port > 2) return too_high("AT200PC only supports 2 ports.");
      const uint8_t byte = port == 1 ? 0x0A : 0x0B;
      atu_at200pc_message(lane, &byte, 1, 15, 15, 50);
      return AntennaSwitchResult::Switched;
    }
    case ANT_ACOM_2000S: {
      if (port > 10) return too_high("ACOM 2000S only supports 10 ports.");
      const uint8_t msg[6] = {'Q', 'q', 'W', '3', static_cast<uint8_t>('0' + port - 1), 0};
      ant_send(lane, msg, 6);
      serial_sequence_pause(lane, 100);
      return AntennaSwitchResult::Switched;
    }
    case ANT_RS232_LINES: {
      if (port > 2) return too_high("RS-232 ANT SW LINES 2 ports.");
      if (port == 1) {
        ant_line(lane, SerialLine::Dtr, false), serial_sequence_pause(lane, 100), ant_line(lane, SerialLine::Rts, true), serial_sequence_pause(lane, 100);
      } else {
        ant_line(lane, SerialLine::Rts, false), serial_sequence_pause(lane, 100), ant_line(lane, SerialLine::Dtr, true), serial_sequence_pause(lane, 100);
      }
      return AntennaSwitchResult::Switched;
    }
    default: return AntennaSwitchResult::Silent;
  }
}

}  // namespace

AntennaSwitchResult radio_switch_antenna(SerialLane lane, int port, std::string* limit) {
  AntennaSwitchResult result = AntennaSwitchResult::Silent;
  radio_on_owner(lane, [&](SerialLane lane) { result = switch_antenna(lane, port, limit); });
  return result;
}

bool radio_mode_due(const ChannelRecord& channel) {
  const ChannelState& s = chan();
  return !s.mode_remembered || s.remembered_rx_mode != channel.rx_mode || db_get_mode_resend() != 0;
}

void radio_mode_remember(const ChannelRecord& channel) {
  chan().mode_remembered = true;
  chan().remembered_rx_mode = channel.rx_mode;
  chan().tune_sent_mode = true;
}

bool radio_channel_scanning() {
  return chan().scanning;
}

bool radio_mode_first() {
  return !chan().mode_remembered;
}

int radio_mode_told() {
  const ChannelState& s = chan();
  if (s.mode_remembered) return s.remembered_rx_mode;
  if (configured_radio().family.ops == nullptr || s.tuned_since_setup) return kRadioModeNoCommand;
  return kRadioModeNotTold;
}

void radio_forget_told() {
  ChannelState& s = chan();
  s.mode_remembered = false;
  s.remembered_rx_mode = 0;
  s.tuned_since_setup = false;
  // Off is what a radio is taken to be at the start; one the station switched on is sent again.
  if (s.attenuator != 0) s.attenuator = -1;
  s.last_antenna_port = 0;
  radio_flags().radio_last_tx_freq = kTxFreqUnknown;
}

uint64_t radio_tune_count() { return chan().tunes.load(); }

void radio_paced_tune(bool waiting) {
  if (chan().paced_tune.exchange(waiting) == waiting) return;
  channel_access_tuning(waiting);
}

bool radio_paced_tune_waiting() { return chan().paced_tune.load(); }

SerialLane radio_tune_begin(SerialLane lane) {
  int superseded = 0;
  const SerialLane tune = serial_tune_begin(lane, &superseded);
  ChannelState& s = chan();
  ++s.tunes;
  s.tuned_since_setup = true;
  // Only the tune before this one can have had messages waiting (each tune drops what waited
  // before it). The settings it sent besides the frequency this tune sends again.
  if (superseded > 0) {
    if (s.tune_sent_mode) db_set_mode_resend();
    if (s.tune_sent_attenuator) s.attenuator = -1;
    if (s.tune_sent_antenna) s.last_antenna_port = 0;
  }
  s.tune_sent_mode = s.tune_sent_attenuator = s.tune_sent_antenna = false;
  return tune;
}

int radio_tune_request() {
  return chan().tune_request;
}

int radio_take_tune_request() {
  const int r = chan().tune_request;
  chan().tune_request = 0;
  return r;
}

namespace {

void set_channel(SerialLane lane, int index, const ChannelRecord& ch) {
  const bool scanning = radio_scanning();
  lane = radio_tune_begin(lane);
  ChannelState& s = chan();
  s.scanning = scanning;
  // 1. Working channel, by its table index: the record's number byte reads 0 for channel 256.
  db_select_channel(index);
  // 2. Transmit level.
  mixer_set_wave_out_level(db_get_channel_tx_audio() == 1 ? ch.tx_level : db_get_tx_audio_level());
  // 3. Attenuator (-1: unknown, a superseded tune's command never left).
  if (ch.attenuator == 1 && s.attenuator != 1) {
    s.attenuator = 1;
    s.tune_sent_attenuator = true;
    send_attenuator(lane, true);
  } else if (ch.attenuator != 1 && s.attenuator != 0) {
    s.attenuator = 0;
    s.tune_sent_attenuator = true;
    send_attenuator(lane, false);
  }
  // 4. Antenna port.
  antenna_step(lane, ch);
  // 5. Tuner.
  tuner_step(lane, ch, scanning);
  // 6. Frequency and mode.
  frequency_step(lane, ch);
  radio_set_tuned_tx_freq(radio_transmit_freq(ch.rx_freq_hz, ch.tx_freq_hz));
  // 7.
  db_clear_mode_resend();
  // 8. The radio's antenna again, whether or not the port changed.
  const RadioTypeRow& row = configured_radio();
  if (db_get_ant_switch_type() == ANT_RADIO_CAT && ch.antenna_port > 0 && row.antenna_after_channel)
    select_radio_antenna(lane, row, ch.antenna_port);
}

}  // namespace

void radio_set_channel(int index, const ChannelRecord& channel) { radio_set_channel(SerialLane::here(), index, channel); }

void radio_set_channel(SerialLane lane, int index, const ChannelRecord& channel) {
  const ChannelRecord ch = channel;  // the caller's record may change while this runs
  radio_on_owner(lane, [&](SerialLane lane) { set_channel(lane, index, ch); });
}

void radio_scan_next_channel() {
  // A transmitter keyed by hand is not retuned under its carrier: the scan holds its channel (and
  // dwells on it again) until the key is released.
  if (db_get_scan_active() == 1 && radio_flags().ptt_active_flag.load() == 1) {
    if (auto& start = serial_queues().timers.start_link) start(EV_RADIO_SCAN_COMMAND_SENT, 20);
  } else if (db_get_scan_active() == 1) {
    const int index = db_next_scan_channel();
    ChannelRecord ch{};
    if (index >= 0 && db_copy_channel(index, &ch) >= 0) {
      radio_set_channel(index, ch);
      // The scan goes on once the tune's pauses have run.
      if (auto& start = serial_queues().timers.start_link) start(EV_RADIO_SCAN_COMMAND_SENT, 20 + radio_sequence_lead_ms(SerialLane::here()));
    }
  }
  // The engine's channel-set hook does nothing.
}

namespace {
void step_channel(SerialLane lane, int index) {
  ChannelRecord ch{};
  if (index >= 0 && db_copy_channel(index, &ch) >= 0) radio_set_channel(lane, index, ch);
}
}  // namespace

void radio_channel_up() {
  radio_on_owner(SerialLane::here(), [](SerialLane lane) { step_channel(lane, db_next_scan_channel()); });
}
void radio_channel_down() {
  radio_on_owner(SerialLane::here(), [](SerialLane lane) { step_channel(lane, db_prev_scan_channel()); });
}

}  // namespace vesk
