#include "radio/radio_shutdown.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include "db/options.h"
#include "platform/station.h"
#include "radio/drivers/cat_contract.h"
#include "radio/drivers/cat_encode.h"
#include "radio/drivers/radio_types.h"
#include "radio/family_ops.h"
#include "radio/makes/icom/icom_marine.h"
#include "radio/muting.h"
#include "radio/serial_output.h"
#include "radio/serial_queue.h"
#include "radio/timer_steps.h"
#include "radio/transmitter.h"

namespace vesk {

namespace {

constexpr int kShutdownPauseMs = 200;

// Every release command goes through the queue, after what waits there (the shut-down
// script's commands, the unkey); the CAT record keeps it.
void send_command(SerialLane lane, const std::string& command) {
  cat_send(lane, reinterpret_cast<const uint8_t*>(command.data()), static_cast<int>(command.size()));
}

void run_step(SerialLane lane, const ShutdownStep& step, const RadioTypeRow& type_row, int level) {
  switch (step.kind) {
    case ShutdownKind::Bytes: send_command(lane, std::string(step.text, step.length)); break;
    case ShutdownKind::Level3: {
      char digits[16];
      std::snprintf(digits, sizeof digits, "%03d", level < 0 ? 0 : level % 1000);
      send_command(lane, std::string(step.text, step.length) + digits + std::string(step.tail, step.tail_length));
      break;
    }
    case ShutdownKind::LevelByte:
      send_command(lane, std::string(step.text, step.length) + static_cast<char>(level & 0xFF) +
                   std::string(step.tail, step.tail_length));
      break;
    case ShutdownKind::Level255: {
      const int scaled = static_cast<int>(level * 2.55) & 0xFF;
      send_command(lane, std::string(step.text, step.length) + static_cast<char>(scaled) +
                   std::string(step.tail, step.tail_length));
      break;
    }
    case ShutdownKind::Picoa: {
      std::string s = std::string("$PICOA,90,0") + icmarine_id(type_row.number) + std::string(step.text, step.length);
      if (step.tail_length > 0) {
        // The NMEA checksum of what lies between '$' and '*'.
        const auto* b = reinterpret_cast<const uint8_t*>(s.data());
        uint8_t hex[2];
        put_hex_byte(hex, xor_checksum(b + 1, b + s.size()));
        s += '*';
        s.append(reinterpret_cast<const char*>(hex), 2);
      }
      send_command(lane, s + "\r\n");
      break;
    }
    // The mute lines and the port's closing follow the pause (they wait for the sequence).
    case ShutdownKind::Pause: radio_pause_ms(lane, kShutdownPauseMs); break;
    case ShutdownKind::FamilyAf:
    case ShutdownKind::FamilyMuteAf:
    case ShutdownKind::FamilyMuteOff:
    case ShutdownKind::FamilyShutdown: {
      const RadioTypeRow& row = configured_radio();
      const FamilyOps& ops = radio_ops(row);
      if (step.kind == ShutdownKind::FamilyAf && ops.set_af_gain) ops.set_af_gain(lane, row, level);
      if (step.kind == ShutdownKind::FamilyMuteAf && ops.mute_af_gain) ops.mute_af_gain(lane, row, level);
      if (step.kind == ShutdownKind::FamilyMuteOff && ops.mute) ops.mute(lane, row, false, level);
      if (step.kind == ShutdownKind::FamilyShutdown && ops.shutdown) ops.shutdown(lane, row);
      break;
    }
  }
}

}  // namespace

void radio_shutdown(SerialLane lane) {
  // The release goes ahead of any backlog of commands, with its pauses.
  lane = lane.urgent();
  // What the sequences still had to do on the ports happens first, so nothing of it follows
  // the release.
  serial_sequence_run_waiting();
  // A transmission cut short by the shut-down ends first, its sound and then its key.
  if (ptt_is_active() != 0) transmitter_end(lane);
  // A radio port that is not open (a make whose driver is not built) takes the commands and
  // writes nothing.
  const RadioTypeRow& type_row = radio_type_row(driver_radio_type());
  const bool cat_mute = db_get_cat_mute() == 1;
  const int level = db_get_unmuted_af_level();
  for (const ShutdownStep& step : type_row.shutdown_steps)
    if (!step.af || cat_mute) run_step(lane, step, type_row, level);
  serial_sequence_then(lane, [](SerialLane) { radio_mute_lines_off(); });
}

void radio_release_replaced(SerialLane lane, int type) {
  const DriverTypeScope replaced(type);
  radio_shutdown(lane);
}

// The Skanti's bytes wait in its pacing buffer before they reach the radio queue.
bool radio_queue_drained() { return serial_queue_count(SQ_RADIO) == 0 && skanti_buffer_empty(); }

void serial_release_ports() {
  serial_sequence_run_waiting();  // no line a sequence still had to set follows the release
  for (int role = 0; role < SERIAL_ROLE_COUNT; ++role) {
    SerialPort& port = serial_control(static_cast<SerialPortRole>(role));
    if (!port.is_open()) continue;
    transmitter_lines_low(port);
    port.close();
  }
}

}  // namespace vesk
