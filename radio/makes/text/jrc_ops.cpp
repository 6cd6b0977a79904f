// The operations of the JRC receivers (JST-245, NRD-345, NRD-525, NRD-535, NRD-535D,
// NRD-545): text commands in the row's set, under the radio's remote control. An AF level
// finds the radio under remote control or turns it on first ("H1"); the shut-down turns it
// off ("H0"). The NRD-545 (jrc_level_255) scales its level to 0 .. 255 and sends the stored
// level again whenever remote control comes on, since the radio may have been left at another
// level under local control.
#include <mutex>
#include <string>

#include "platform/station.h"
#include "radio/channel.h"
#include "radio/family_ops.h"
#include "radio/makes/text/receivers.h"
#include "radio/makes/text/text_radio_record.h"
#include "radio/makes/text/text_steps.h"
#include "radio/radio_setup.h"
#include "radio/serial_output.h"

namespace vesk {

namespace {

struct JrcState {
  // Keeps the station's shut-down (its AF level and "H0", on the thread that ends the station
  // while the worker still runs) apart from the worker's AF levels, mutes and set-ups.
  std::mutex lock;
  bool remote = false;  // known to be under remote control
  int level = 0;        // the AF level last sent, after scaling (jrc_level_255)
};
JrcState& jrc() { return station().state<JrcState>(); }

void send_level(SerialLane lane, const RadioTypeRow& row, int level) { text_send(lane, row, receiver_af_level(row.number, level)); }

void remote_on(SerialLane lane, const RadioTypeRow& row) {
  text_send(lane, row, "H1");
  int level;
  {
    std::lock_guard<std::mutex> g(jrc().lock);
    jrc().remote = true;
    level = jrc().level;
  }
  if (!text_record(row).jrc_level_255) return;
  radio_pause_ms(lane, 1);
  send_level(lane, row, level);
}

void freq_then_mode(SerialLane lane, const RadioTypeRow& row, const ChannelRecord& ch) {
  text_set_freq(lane, row, static_cast<uint32_t>(ch.rx_freq_hz)), text_set_mode(lane, row, ch.rx_mode);
}

void channel_freq_mode(SerialLane lane, const RadioTypeRow& row, const ChannelRecord& ch) {
  text_set_freq(lane, row, static_cast<uint32_t>(ch.rx_freq_hz));
  if (radio_mode_due(ch)) text_set_mode(lane, row, ch.rx_mode), radio_mode_remember(ch);
}

// Outside scanning only the radios with freq_mode_outside_scan are tuned; the others keep
// their channel.
void set_freq_mode(SerialLane lane, const RadioTypeRow& row, const ChannelRecord& ch) {
  if (text_record(row).freq_mode_outside_scan) freq_then_mode(lane, row, ch);
}

void af_gain(SerialLane lane, const RadioTypeRow& row, int level) {
  int value = level;
  bool remote;
  {
    std::lock_guard<std::mutex> g(jrc().lock);
    if (text_record(row).jrc_level_255) value = static_cast<int>(level * 2.55), jrc().level = value;
    remote = jrc().remote;
  }
  if (!remote) remote_on(lane, row);
  send_level(lane, row, value);
}

void mute(SerialLane lane, const RadioTypeRow& row, bool, int level) { af_gain(lane, row, level); }

AntennaResult select_antenna(SerialLane lane, const RadioTypeRow& row, int port) {
  if (row.antenna_ports == 0) return AntennaResult::NotNow;
  if (port < 1 || port > row.antenna_ports) return AntennaResult::NoSuchPort;
  text_send(lane, row, "A" + std::to_string(port));
  return AntennaResult::Selected;
}

void shutdown(SerialLane lane, const RadioTypeRow& row) {
  text_send(lane, row, "H0");
  std::lock_guard<std::mutex> g(jrc().lock);
  jrc().remote = false;
}

void setup_before_port(SerialLane lane, const RadioSetupRow& setup) {
  text_setup_before_port_line(lane, setup);
  if (!text_record(radio_type_row(setup.type)).jrc_remote_reset_before_port) return;
  std::lock_guard<std::mutex> g(jrc().lock);
  jrc().remote = false;
}

// The start command; without one, remote control on with the stored level back at 0.
void setup_start(SerialLane lane, const RadioTypeRow& row, int) {
  if (text_record(row).start_text != nullptr) {
    text_send(lane, row, text_record(row).start_text);
    return;
  }
  {
    std::lock_guard<std::mutex> g(jrc().lock);
    jrc().level = 0;
  }
  remote_on(lane, row);
}

// A single line, or the JST-245's sequence: remote control on, then the noise blanker
// reminder, the wide SSB filter, the centred passband and fast AGC.
void setup_commands(SerialLane lane, const RadioTypeRow& row, const RadioSetupRow& setup) {
  if (text_record(row).done_line != nullptr) {
    radio_setup_line(text_record(row).done_line);
    return;
  }
  if (row.setup_label == nullptr) return;
  const std::string label = row.setup_label;
  auto step = [&](const std::string& line, const char* command) {
    radio_setup_line(line), text_send(lane, row, command), radio_pause_ms(lane, kSequencePauseMs);
  };
  radio_setup_line(label + " Remote Control ENABLED"), remote_on(lane, row), radio_pause_ms(lane, kSequencePauseMs);
  radio_setup_line(label + " being initialized");
  if (text_preconfig_off(setup)) {
    radio_setup_line(kPreconfigDisabledLine);
  } else {
    radio_setup_line("Please set your NOISE BLANKER to OFF");
    step(label + " SSB filter set to WIDE", "B0");
    step(label + " SSB Passband set to CENTER", "P0000");
    step(label + " AGC set to FAST", "G1");
  }
  radio_setup_line(label + " initialization completed");
}

}  // namespace

const FamilyOps kJrcReceiverOps{
    .built = true,
    .set_freq = text_set_freq,
    .set_mode = text_set_mode,
    .ptt_on = text_ptt_on,
    .ptt_off = text_ptt_off,
    .raw_key = text_raw_key,
    .channel_freq_mode = channel_freq_mode,
    .tune_channel = freq_then_mode,
    .set_freq_mode = set_freq_mode,
    .split_freq_mode = freq_then_mode,
    .attenuator = text_attenuator,
    .set_af_gain = af_gain,
    .mute = mute,
    .select_antenna = select_antenna,
    .setup_before_port = setup_before_port,
    .setup_start = setup_start,
    .setup_commands = setup_commands,
    .shutdown = shutdown,
    .on_reply = text_on_reply,
};

}  // namespace vesk
