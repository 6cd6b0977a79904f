// The operations of the radios tuned by whole channels: the R&S EK890/EK896, the SEA 235, the
// HF90M and the XK2100. Each tunes a channel with its set's channel command (channel_set,
// radio/makes/text/channel_radios.h); the EK89x and the SEA 235 take a mode alone in the scratch
// channel 0 at the emulator's frequency.
//
// The HF90M's memory load (259 lines for 256 channels) hands each line over only while the
// radio queue has room, so no queued command is ever overwritten; it goes on from the radio's
// timer once the queue has moved on.
#include <string>

#include "db/options.h"
#include "db/scan.h"
#include "db/tables.h"
#include "platform/station.h"
#include "radio/channel.h"
#include "radio/dispatch.h"
#include "radio/drivers/cat_contract.h"
#include "radio/family_ops.h"
#include "radio/makes/text/channel_radios.h"
#include "radio/makes/text/receivers.h"
#include "radio/makes/text/text_radio_record.h"
#include "radio/makes/text/text_steps.h"
#include "radio/radio_events.h"
#include "radio/radio_setup.h"
#include "radio/serial_output.h"
#include "radio/serial_queue.h"

namespace vesk {

namespace {

// The HF90M's memory load waits while this many commands are queued (the queue holds 150).
constexpr int kLoadQueueRoom = 100;

bool memory_channels() { return db_get_memory_channels() == 1; }

void tune(SerialLane lane, const RadioTypeRow& row, const ChannelRecord& ch) {
  CatCommand c;
  switch (text_record(row).channel_set) {
    case ChannelSet::Ek89x:
      if (ek890_tune(ch, c)) cat_send(lane, c);
      break;
    case ChannelSet::Sea235:
      if (sea235_tune(ch, c)) cat_send(lane, c);
      break;
    case ChannelSet::Hf90m:
      if (hf90m_select(ch, c)) cat_send(lane, c);
      break;
    case ChannelSet::Xk2100:
      if (memory_channels()) {
        text_send(lane, row, "RCL" + std::string(ch.number < 10 ? "0" : "") + std::to_string(ch.number == 0 ? 1 : ch.number));
      } else if (xk2100_tune(ch, c)) {
        cat_send(lane, c);
      }
      break;
    case ChannelSet::None: break;
  }
}

void tune_scan_channel(SerialLane lane, const RadioTypeRow& row) {
  ChannelRecord scan{};
  if (db_copy_channel(db_current_scan_channel(), &scan) >= 0) tune(lane, row, scan);
}

// The sets without a mode command take the mode in the scratch channel 0.
bool mode_by_channel(const RadioTypeRow& row) {
  return text_record(row).channel_set == ChannelSet::Ek89x || text_record(row).channel_set == ChannelSet::Sea235;
}

void set_mode(SerialLane lane, const RadioTypeRow& row, int m) {
  if (!mode_by_channel(row)) {
    text_set_mode(lane, row, m);
    return;
  }
  ChannelRecord ch{};
  ch.rx_mode = ch.tx_mode = m;
  ch.rx_freq_hz = ch.tx_freq_hz = radio_vfo_freq();
  db_store_channel(0, ch);
  tune(lane, row, ch);
}

// The XK2100 without memory channels sends the frequency alone while the mode stays.
void channel_freq_mode(SerialLane lane, const RadioTypeRow& row, const ChannelRecord& ch) {
  if (text_record(row).channel_set != ChannelSet::Xk2100) {
    tune(lane, row, ch);
    return;
  }
  if (!memory_channels() && !radio_mode_due(ch)) {
    text_set_freq(lane, row, static_cast<uint32_t>(ch.rx_freq_hz));
    return;
  }
  tune(lane, row, ch);
  if (!memory_channels()) radio_mode_remember(ch);
}

void set_freq_mode(SerialLane lane, const RadioTypeRow& row, const ChannelRecord& ch) {
  if (text_record(row).freq_mode_outside_scan) tune(lane, row, ch);
}

void split_freq_mode(SerialLane lane, const RadioTypeRow& row, const ChannelRecord&) { tune_scan_channel(lane, row); }

// The XK2100 before a transmission: its memory channel again, or the transmit frequency.
void prepare_tx(SerialLane lane, const RadioTypeRow& row, int tx_hz, int, bool) {
  if (text_record(row).channel_set != ChannelSet::Xk2100) return;
  if (memory_channels()) tune_scan_channel(lane, row);
  else text_set_freq(lane, row, static_cast<uint32_t>(tx_hz));
}

// The HF90M's channel memory load: the load line, a record per channel in use, the end record and
// the volume. Each line is handed over while the radio queue has room; when it has none the load
// keeps a reply time's pause and goes on from the radio's own timer, so nobody waits for the
// queue.
struct Hf90mLoad {
  const RadioTypeRow* row = nullptr;  // the radio loading (a row of the constant type table)
  int step = -1;  // -1: no load; 0 the load line, 1 to 256 the channels, 257 the end, 258 the volume
};
Hf90mLoad& hf90m_load_state() { return station().state<Hf90mLoad>(); }

constexpr int kLoadEndStep = 257;
constexpr int kLoadVolumeStep = 258;

void hf90m_load_more(SerialLane lane) {
  Hf90mLoad& load = hf90m_load_state();
  while (load.step >= 0) {
    if (serial_queue_count(SQ_RADIO) >= kLoadQueueRoom) {
      radio_pause_ms(lane, kRadioReplyTimeoutMs);
      // No timer wired (a tool): the pause holds the queue, and the load hands over the rest.
      if (driver_start_timer(radio_sequence_lead_ms(lane))) return;
    }
    const RadioTypeRow& row = *load.row;
    const int step = load.step;
    load.step = step == kLoadVolumeStep ? -1 : step + 1;
    if (step == 0) {
      cat_send(lane, receiver_text(row.number, "L1808"));
    } else if (step == kLoadEndStep) {
      cat_send(lane, receiver_text(row.number, ":00000001FF"));
    } else if (step == kLoadVolumeStep) {
      cat_send(lane, receiver_text(row.number, "V05"));
    } else {
      ChannelRecord ch{};
      if (db_copy_channel(step, &ch) >= 0 && ch.in_use == 1) cat_send(lane, hf90m_memory_record(ch));
    }
  }
}

void hf90m_load(SerialLane lane, const RadioTypeRow& row) {
  hf90m_load_state() = Hf90mLoad{&row, 0};
  hf90m_load_more(lane);
}

void on_timer(SerialLane lane, int timer_id) {
  if (timer_id == EV_RADIO_CONFIG_TIMER && hf90m_load_state().step >= 0) hf90m_load_more(lane);
}

void setup_start(SerialLane lane, const RadioTypeRow& row, int step) {
  if (text_record(row).channel_set == ChannelSet::Hf90m) hf90m_load(lane, row);
  else text_setup_start(lane, row, step);
}

void setup_commands(SerialLane, const RadioTypeRow& row, const RadioSetupRow&) {
  if (text_record(row).done_line != nullptr) radio_setup_line(text_record(row).done_line);
}

}  // namespace

const FamilyOps kChannelRadioOps{
    .built = true,
    .set_freq = text_set_freq,
    .set_mode = set_mode,
    .ptt_on = text_ptt_on,
    .ptt_off = text_ptt_off,
    .raw_key = text_raw_key,
    .channel_freq_mode = channel_freq_mode,
    .tune_channel = tune,
    .set_freq_mode = set_freq_mode,
    .split_freq_mode = split_freq_mode,
    .prepare_tx = prepare_tx,
    .attenuator = text_attenuator,
    .setup_before_port = text_setup_before_port_line,
    .setup_start = setup_start,
    .setup_commands = setup_commands,
    .on_reply = text_on_reply,
    .on_timer = on_timer,
};

}  // namespace vesk
