// The Icom CI-V family's operations (every CI-V radio type and the TT-586).
#include <string>
#include <string_view>
#include <vector>

#include "db/scan.h"
#include "platform/station.h"
#include "radio/channel.h"
#include "radio/drivers/cat_contract.h"
#include "radio/family_ops.h"
#include "radio/makes/icom/icom_civ.h"
#include "radio/makes/icom/icom_civ_record.h"
#include "radio/radio_events.h"
#include "radio/radio_setup.h"
#include "radio/serial_output.h"

namespace vesk {

namespace {


// Both setters ignore the row: the CI-V helpers take the address and the frequency width from the
// driver's current radio type.
void set_freq(SerialLane lane, const RadioTypeRow&, uint32_t hz) { civ_set_freq(lane, hz); }
void set_mode(SerialLane lane, const RadioTypeRow&, int mode) { civ_set_mode(lane, mode); }

// Rows with ptt_function_16 key with the 16 00 frame (the TT-586 pair); all others use 1C 00. The
// int argument is unused here.
void ptt_on(KeyPass, SerialLane lane, const RadioTypeRow& row, int) { civ_record(row).ptt_function_16 ? civ_tt586_ptt_on(lane) : civ_ptt_on(lane); }
void ptt_off(KeyPass, SerialLane lane, const RadioTypeRow& row) { civ_record(row).ptt_function_16 ? civ_tt586_ptt_off(lane) : civ_ptt_off(lane); }
// A frame to any address whose command is the transmit state set (1C 00, or 16 00 where the row
// keys by it): 01 keys, 00 unkeys.
int raw_key(const RadioTypeRow& row, const uint8_t* bytes, int length) {
  if (length != 8 || bytes[0] != 0xFE || bytes[1] != 0xFE || bytes[7] != 0xFD || bytes[5] != 0x00) return 0;
  if (bytes[4] != (civ_record(row).ptt_function_16 ? 0x16 : 0x1C)) return 0;
  return bytes[6] == 0x01 ? 1 : bytes[6] == 0x00 ? -1 : 0;
}

// Selects the second receiver (1) or the first (0) the way the radio does it.
void select_receiver(SerialLane lane, const RadioTypeRow& row, int which) {
  // MainSub rows send 07 D0/D1 and the others send 07 00/01, so callers never need the split
  // style.
  civ_record(row).split_select == SplitSelect::MainSub ? civ_select_main_sub(lane, which) : civ_select_vfo(lane, which);
}

// mode_before_freq rows set the mode first and skip the second receiver entirely. Other rows set
// the receive frequency first and then act on split_select. The receive mode is sent only when
// radio_mode_due(ch) allows it, and is then recorded with radio_mode_remember. The transmit mode
// is sent only when radio_mode_first() holds.
void channel_freq_mode(SerialLane lane, const RadioTypeRow& row, const ChannelRecord& ch) {
  const auto rx = static_cast<uint32_t>(ch.rx_freq_hz);
  if (civ_record(row).mode_before_freq) {
    if (radio_mode_due(ch)) civ_set_mode(lane, ch.rx_mode), radio_mode_remember(ch);
    civ_set_freq(lane, rx);
    return;
  }
  civ_set_freq(lane, rx);
  switch (civ_record(row).split_select) {
    case SplitSelect::None:
      if (radio_mode_due(ch)) civ_set_mode(lane, ch.rx_mode), radio_mode_remember(ch);
      return;
    case SplitSelect::Vfo:
      // The VFO path writes the transmit mode on VFO 1, pausing 100 ms around each command, and
      // goes back to VFO 0 before the receive mode.
      if (radio_mode_first()) {
        civ_select_vfo(lane, 1), radio_pause_ms(lane, 100), civ_set_mode(lane, ch.tx_mode), radio_pause_ms(lane, 100), civ_select_vfo(lane, 0);
      }
      if (radio_mode_due(ch)) civ_set_mode(lane, ch.rx_mode), radio_mode_remember(ch), radio_pause_ms(lane, 100);
      return;
    case SplitSelect::MainSub:
      // The MainSub path leaves the sub receiver selected after the transmit mode. Main is
      // reselected only inside the receive-mode step below.
      if (radio_mode_first()) {
        civ_select_main_sub(lane, 1), radio_pause_ms(lane, 100), civ_set_mode(lane, ch.tx_mode), radio_pause_ms(lane, 100);
      }
      if (radio_mode_due(ch)) {
        civ_select_main_sub(lane, 0), civ_set_mode(lane, ch.rx_mode), radio_mode_remember(ch), radio_pause_ms(lane, 100);
      }
      return;
  }
}

// Shared by tune_channel and set_freq_mode. It sends the same two commands with no pauses, and
// mode_before_freq decides their order.
void freq_and_mode(SerialLane lane, const RadioTypeRow& row, const ChannelRecord& ch) {
  const auto rx = static_cast<uint32_t>(ch.rx_freq_hz);
  if (civ_record(row).mode_before_freq) civ_set_mode(lane, ch.rx_mode), civ_set_freq(lane, rx);
  else civ_set_freq(lane, rx), civ_set_mode(lane, ch.rx_mode);
}

// Non-split rows get only the receive frequency and mode. Split rows get six commands with a 100
// ms pause after each, at least 600 ms in all: transmit frequency and mode on receiver 1, then
// receive frequency and mode on receiver 0.
void split_freq_mode(SerialLane lane, const RadioTypeRow& row, const ChannelRecord& w) {
  if (civ_record(row).split_select == SplitSelect::None) {
    civ_set_freq(lane, static_cast<uint32_t>(w.rx_freq_hz)), radio_pause_ms(lane, 100), civ_set_mode(lane, w.rx_mode);
    return;
  }
  select_receiver(lane, row, 1), radio_pause_ms(lane, 100);
  civ_set_freq(lane, static_cast<uint32_t>(w.tx_freq_hz)), radio_pause_ms(lane, 100);
  civ_set_mode(lane, w.tx_mode), radio_pause_ms(lane, 100);
  select_receiver(lane, row, 0), radio_pause_ms(lane, 100);
  civ_set_freq(lane, static_cast<uint32_t>(w.rx_freq_hz)), radio_pause_ms(lane, 100);
  civ_set_mode(lane, w.rx_mode), radio_pause_ms(lane, 100);
}

// tx_prep_vfo_a0 rows never write the transmit frequency. They send only VFO A0, and only when the
// frequency changed and driver_preconfig_disabled() is nonzero. Other split rows send the transmit
// frequency and mode to receiver 1 with the row's tx_prep_wait_ms between steps, then go back to
// receiver 0.
void prepare_tx(SerialLane lane, const RadioTypeRow& row, int tx_hz, int tx_mode, bool changed) {
  if (civ_record(row).tx_prep_vfo_a0) {
    if (driver_preconfig_disabled() != 0 && changed) {
      civ_vfo_a0(lane);
      radio_pause_ms(lane, 100);
    }
    return;
  }
  if (civ_record(row).split_select == SplitSelect::None || !changed) return;
  select_receiver(lane, row, 1);
  radio_pause_ms(lane, civ_record(row).tx_prep_wait_ms);
  civ_set_freq(lane, static_cast<uint32_t>(tx_hz));
  radio_pause_ms(lane, civ_record(row).tx_prep_wait_ms);
  civ_set_mode(lane, tx_mode);
  radio_pause_ms(lane, civ_record(row).tx_prep_wait_ms);
  select_receiver(lane, row, 0);
  radio_pause_ms(lane, 100);
}

// The 200 ms pause lets the split change settle before the next scan command goes out.
void scan_split(SerialLane lane, const RadioTypeRow&, bool on) {
  on ? civ_split_on(lane) : civ_split_off(lane);
  radio_pause_ms(lane, 200);
}

void attenuator(SerialLane lane, const RadioTypeRow&, bool on) { on ? civ_attenuator_on(lane) : civ_attenuator_off(lane); }
void af_gain(SerialLane lane, const RadioTypeRow&, int level) { civ_set_af_gain(lane, level); }

// Ports are numbered from 1 and checked against the row's antenna_ports. Port 3, for example,
// calls kSelect[2], which is civ_select_ant3.
AntennaResult select_antenna(SerialLane lane, const RadioTypeRow& row, int port) {
  if (port < 1 || port > row.antenna_ports) return AntennaResult::NoSuchPort;
  static constexpr int (*kSelect[])(SerialLane) = {civ_select_ant1, civ_select_ant2, civ_select_ant3, civ_select_ant4};
  kSelect[port - 1](lane);
  return AntennaResult::Selected;
}

// Bypass sends the same frame as Off. The result is always 1.
int tuner(SerialLane lane, const RadioTypeRow&, TunerStep step) {
  switch (step) {
    case TunerStep::On: civ_tuner_on(lane); break;
    case TunerStep::Off:
    case TunerStep::Bypass: civ_tuner_off(lane); break;
    case TunerStep::Start: civ_tuner_start(lane); break;
  }
  return 1;
}

// ---- whether the radio answers ----

// A CI-V radio answers every command it takes with OK (FB) or NG (FA). One that answered none
// of a set-up's commands (switched off, the wrong cable, baud rate or CI-V address, or bytes
// that are no CI-V frame) is told once, with its port, until it answers.
struct CivAnswers : RadioAnswerWatch {};
// The watch lives in the station's state, so the reset, the reply counting and the timed look all
// share one record.
CivAnswers& answers() { return station().state<CivAnswers>(); }

// The look comes this long after the set-up's commands and pauses have run (its unkey follows
// them at once): a radio that answers has answered every command by then.
constexpr int kAnswerLookMs = 1000;

// A radio set-up begins: what the radio answered before counts no longer.
void forget_answers() { answers().set_up_begins(); }

// Any frame that parses as OK or NG counts as an answer. The frame is then passed on so that the
// pending command gets its ack or nak.
void on_reply(SerialLane, const uint8_t* frame, int length) {
  const CatReply reply = civ_parse_reply(frame, length);
  if (reply != CatReply::Ignore) answers().answered();
  civ_on_reply(frame, length);
}

// Other timer ids are ignored. The set-up starts this timer at its end.
void look_at_answers(SerialLane, int timer_id) {
  if (timer_id == EV_RADIO_CONFIG_TIMER) answers().look("CI-V answer");
}

// ---- set-up ----

// The set-up steps: status line text after the label, and the command.
struct CivSetupStep {
  // The letter that is matched against the codes in a set-up row's steps text.
  const char* code;
  // A null text marks the advice line, which prints a fixed request and sends nothing.
  const char* text;
  // Null for steps that only print a status line, such as Q and Qp.
  int (*command)(SerialLane);
};
// A table of letter codes, each tied to a status-line text and a CI-V command.
constexpr CivSetupStep kCivSetupSteps[] = {
    {"S", "set SPLIT MODE to OFF", civ_split_off},
    {"W", "set Dual Watch OFF", civ_dual_watch_off},
    {"Q", "supports SPLIT MODE for QS/S", nullptr},
    {"Qp", "partially supports SPLIT MODE for QS/S", nullptr},
    {"A", "set AGC to FAST", civ_agc_fast},
    {"T", "set ATT to OFF", civ_attenuator_off},
    {"P", "set PREAMP to OFF", civ_preamp_off},
    {"N", nullptr, nullptr},  // advice line
    {"R", "set Noise Reduction to OFF", civ_nr_off},
    {"U", "set Auto Notch to OFF", civ_auto_notch_off},
    {"M", "set Manual Notch to OFF", civ_manual_notch_off},
    {"Y", "set RTTY Filter to OFF", civ_rtty_filter_off},
    {"K", "set Twin Peak Filter to OFF", civ_twin_peak_off},
    {"F", "set Filter to WIDE", civ_filter_wide},
};

// Linear search that returns the first row with this code. Unknown codes give nullptr.
const CivSetupStep* civ_step(std::string_view code) {
  for (const CivSetupStep& s : kCivSetupSteps)
    if (code == s.code) return &s;
  return nullptr;
}

struct ParsedStep {
  const CivSetupStep* step;
  bool no_pause;
  bool before_switch;
};

// Codes with no table row are dropped silently. Each kept step carries its no_pause and
// before_switch marks.
std::vector<ParsedStep> parse_civ_steps(const char* text) {
  std::vector<ParsedStep> out;
  for (const SetupCode& c : setup_codes(text))
    if (const CivSetupStep* step = civ_step(c.code)) out.push_back({step, c.no_pause, c.before_switch});
  return out;
}

// A command step waits kSequencePauseMs after sending unless it is marked no_pause. Steps without
// a command only print their line.
void run_civ_step(SerialLane lane, const std::string& label, const ParsedStep& p) {
  if (p.step->text == nullptr) {
    radio_setup_line("Please set your NOISE BLANKER to OFF");
    return;
  }
  radio_setup_line(label + " " + p.step->text);
  if (p.step->command != nullptr) {
    p.step->command(lane);
    if (!p.no_pause) radio_pause_ms(lane, kSequencePauseMs);
  }
}

// The opening line prints here unless the row wants it after the port opens. setup_commands prints
// it unless the row wants it before, so each opening choice picks one of the two places.
void setup_before_port(SerialLane, const RadioSetupRow& setup) {
  if (setup.lines.opening != SetupOpening::AfterPort)
    radio_setup_line(std::string(setup.lines.label) + " being initialized");
}

// before_switch steps always run. The remaining steps run only when the row has no preconfig flag
// or preconfiguration is not disabled; otherwise one notice line replaces them. The closing line
// follows, and then the answer timer is started.
void setup_commands(SerialLane lane, const RadioTypeRow&, const RadioSetupRow& setup) {
  const std::string label = setup.lines.label;
  if (setup.lines.opening != SetupOpening::BeforePort) radio_setup_line(label + " being initialized");
  const std::vector<ParsedStep> steps = parse_civ_steps(setup.lines.steps);
  for (const ParsedStep& p : steps)
    if (p.before_switch) run_civ_step(lane, label, p);
  if (setup.preconfig_flag && driver_preconfig_disabled() != 0) {
    radio_setup_line(kPreconfigDisabledLine);
  } else {
    for (const ParsedStep& p : steps)
      if (!p.before_switch) run_civ_step(lane, label, p);
  }
  radio_setup_line(label + setup.lines.closing);
  // The timer fires kAnswerLookMs after the sequence's queued lead, which is when look_at_answers
  // checks whether the radio has answered.
  driver_start_timer(radio_sequence_lead_ms(lane) + kAnswerLookMs);
}

// At the shut-down (the types whose release names it): split off.
void shutdown(SerialLane lane, const RadioTypeRow&) { civ_split_off(lane); }

// While scanning, the models that ask for it go back to VFO A after the retune's shifted frequency.
void after_tnc_shift(SerialLane lane, const RadioTypeRow& row) {
  // Only rows with vfo_a_after_tnc do this, waiting 100 ms before sending VFO A0.
  if (civ_record(row).vfo_a_after_tnc) radio_pause_ms(lane, 100), civ_vfo_a0(lane);
}

}  // namespace

// One function often serves two slots: freq_and_mode is both tune_channel and set_freq_mode, and
// af_gain is both set_af_gain and mute_af_gain. forget_identity resets the answer watch.
const FamilyOps kIcomCivOps{
    .built = true,
    .set_freq = set_freq,
    .set_mode = set_mode,
    .ptt_on = ptt_on,
    .ptt_off = ptt_off,
    .raw_key = raw_key,
    .channel_freq_mode = channel_freq_mode,
    .tune_channel = freq_and_mode,
    .set_freq_mode = freq_and_mode,
    .split_freq_mode = split_freq_mode,
    .prepare_tx = prepare_tx,
    .scan_split = scan_split,
    .attenuator = attenuator,
    .set_af_gain = af_gain,
    .mute_af_gain = af_gain,
    .select_antenna = select_antenna,
    .tuner = tuner,
    .setup_before_port = setup_before_port,
    .setup_commands = setup_commands,
    .shutdown = shutdown,
    .forget_identity = forget_answers,
    .on_reply = on_reply,
    .on_timer = look_at_answers,
    .after_tnc_shift = after_tnc_shift,
};

}  // namespace vesk
