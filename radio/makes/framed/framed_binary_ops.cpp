// The operations of the framed-command radios, by the frame set their type row names
// (`framed().set`: SGC-2000, MICOM, Kachina 505DSP, AOR AR7030, LCR-2000 and WJCSMA); the
// SGC-2000's break chains on engine timers and the radios' keep-alive poll.
//
// The SGC-2000 takes a command only after a break on its line: a chain of two 10 ms engine
// timers raises and releases the break, and the command follows 100 ms later: the channel the
// operation was given (the last one, when several come within the chain's 20 ms). Its memories are
// written one channel per 500 ms timer step, each only when the radio queue has room, so a
// long channel table never overflows the queue.
#include <string>

#include "db/options.h"
#include "db/scan.h"
#include "db/tables.h"
#include "platform/station.h"
#include "radio/channel.h"
#include "radio/dispatch.h"
#include "radio/drivers/cat_contract.h"
#include "radio/drivers/driver_steps.h"
#include "radio/family_ops.h"
#include "radio/makes/framed/framed_binary.h"
#include "radio/makes/framed/framed_record.h"
#include "radio/makes/framed/micom_identity.h"
#include "radio/radio_events.h"
#include "radio/radio_hooks.h"
#include "radio/radio_setup.h"
#include "radio/serial_output.h"
#include "radio/serial_queue.h"
#include "radio/timer_steps.h"

namespace vesk {

namespace {

uint32_t hz_of(int hz) { return static_cast<uint32_t>(hz); }
void send(SerialLane lane, const CatCommand& c) { cat_send(lane, c); }
void timer_start(int id, int ms) {
  if (auto& start = serial_queues().timers.start) start(id, ms);
}

// ======================= SGC-2000 =======================

constexpr int kSgcBreakMs = 10;
constexpr int kSgcQuietMs = 100;
constexpr int kSgcWriteMs = 500;
constexpr int kSgcSetupBreakOn = EV_SGC_SETUP_BREAK_TIMER, kSgcSetupDone = EV_SGC_SETUP_DONE_TIMER;
constexpr int kSgcLoadBreakOn = EV_SGC_LOAD_BREAK_TIMER, kSgcLoadChannel = EV_SGC_LOAD_CHANNEL_TIMER;
constexpr int kSgcMemoryWrite = EV_SGC_MEMORY_WRITE_TIMER;  // the paced memory writes
constexpr int kSgcWorkingBreakOn = EV_SGC_WORKING_BREAK_TIMER, kSgcLoadWorking = EV_SGC_LOAD_WORKING_TIMER;
constexpr int kSgcMemoriesPrompt = EV_SGC_MEMORIES_PROMPT_TIMER;
// Memory writes wait while this many commands are queued (the queue holds 150).
constexpr int kSgcQueueRoom = 8;

void sgc_break(bool on) { serial_control(SERIAL_ROLE_RADIO).set_break(on); }
// The pulse before a frame a builder sends: break 10 ms (the line is set when the sequence's
// pauses have run), then 100 ms of quiet that the queue keeps.
void sgc_break_pulse(SerialLane lane) {
  const auto line = [lane](bool on) { serial_line_then(lane, SERIAL_ROLE_RADIO, SerialLine::Break, on); };
  line(true), radio_pause_ms(lane, kSgcBreakMs), line(false), radio_pause_ms(lane, kSgcQuietMs);
}

struct SgcState {
  int next_memory = 0;  // the next channel the memory write looks at; 0: not writing
  int clock_state = 0;  // 0 idle, 1 waiting for the date, 2 for the time, 3 done
  SgcClock clock{};
  ChannelRecord load{};  // the channel the load chain sends: the one last asked for
  // The radio keyed by its PTT frame, which toggles the key: an unkey sent to a radio not keyed
  // (the release at every set-up) would key it, and a second key unkey it.
  bool keyed = false;
};
SgcState& sgc() { return station().state<SgcState>(); }

// Starts the load chain for `ch`; a second request before the chain fires replaces the first.
void sgc_start_load(const ChannelRecord& ch) {
  sgc().load = ch;
  timer_start(kSgcLoadBreakOn, kSgcBreakMs);
}

void sgc_load_channel(SerialLane lane) {
  const ChannelRecord& ch = sgc().load;
  if (db_get_memory_channels() == 1) send(lane, sgc_select_channel(ch.number));
  else send(lane, sgc_tune(ch));
}

// One step of the memory write: the next channel in use, when the queue has room.
void sgc_memory_step(SerialLane lane) {
  int n = sgc().next_memory;
  if (n == 0) return;
  if (serial_queue_count(SQ_RADIO) >= kSgcQueueRoom) {
    timer_start(kSgcMemoryWrite, kSgcWriteMs);
    return;
  }
  ChannelRecord ch{};
  for (; n <= 256; ++n)
    if (db_copy_channel(n, &ch) >= 0 && ch.in_use == 1) break;
  if (n > 256) {
    sgc().next_memory = 0;
    return;
  }
  sgc_break_pulse(lane);
  send(lane, sgc_write_channel(ch));
  sgc().next_memory = n + 1;
  timer_start(kSgcMemoryWrite, kSgcWriteMs);
}

// ======================= MICOM =======================

void micom_freq(SerialLane lane, const ChannelRecord& ch) {
  const auto hz = hz_of(ch.rx_freq_hz);
  send(lane, micom_frame(0x05, {0x00, static_cast<uint8_t>(hz >> 24), static_cast<uint8_t>(hz >> 16),
                          static_cast<uint8_t>(hz >> 8), static_cast<uint8_t>(hz)}));
}
void micom_mode(SerialLane lane, int mode) { send(lane, micom_frame(0x03, {0x00, micom_sideband(mode)})); }
void micom_channel(SerialLane lane, int number) { send(lane, micom_frame(0x01, {0x00, 0x00, static_cast<uint8_t>(number)})); }
// The manual tuning's mode: LSB and USB with the sideband after, FM and AM alone.
void micom_mode_ext(SerialLane lane, int mode) {
  const int m = mode == MODE_LSB || mode == MODE_USB ? 0 : mode == MODE_FM ? 1 : mode == MODE_AM ? 2 : -1;
  if (m < 0) return;
  send(lane, micom_frame(0x0D, {0x00, static_cast<uint8_t>(m), 0x00}));
  if (m == 0) micom_mode(lane, mode);
}

// ======================= Kachina 505DSP (written at once) =======================

void k505(SerialLane lane, const CatCommand& c) { cat_send_now(lane, c); }
void k505_rx(SerialLane lane, uint32_t hz) { k505(lane, kachina_freq('R', hz)); }
void k505_tx(SerialLane lane, uint32_t hz) { k505(lane, kachina_freq('T', hz)); }
void k505_mode(SerialLane lane, int mode) {
  const bool named = mode == MODE_LSB || mode == MODE_USB || mode == MODE_CW || mode == MODE_FM ||
                     mode == MODE_FMW || mode == MODE_AM || mode == MODE_CW_R;
  if (mode == MODE_LSB || mode == MODE_USB) k505(lane, kachina_frame('B', {kachina_filter_value(27)}));
  else if (!named) k505(lane, kachina_frame('B', {kachina_filter_value(35)}));
  k505(lane, kachina_frame('M', {kachina_mode_byte(mode)}));
}
constexpr int kK505KeepAliveMs = 15000;
int k505_keepalive(SerialLane lane) {
  k505(lane, kachina_frame('d', {0x00}));
  return kK505KeepAliveMs;
}

// ======================= LCR-2000, WJCSMA, AR7030 =======================

void lcr_set_mode(SerialLane lane, int mode) {
  CatCommand c;
  if (lcr_mode(mode, c)) send(lane, c);
}
void wj_set_mode(SerialLane lane, int mode) {
  CatCommand c;
  if (wjcsma_mode(mode, c)) send(lane, c);
}

// ======================= the family's operations =======================

void set_freq(SerialLane lane, const RadioTypeRow& row, uint32_t hz) {
  switch (framed_record(row).set) {
    case FramedSet::K505dsp: k505_rx(lane, hz); return;
    case FramedSet::Lcr2000: send(lane, lcr_freq(hz)); return;
    case FramedSet::Wjcsma: send(lane, wjcsma_freq(hz)); return;
    case FramedSet::Micom: {
      ChannelRecord ch{};
      ch.rx_freq_hz = static_cast<int32_t>(hz);
      micom_freq(lane, ch);
      return;
    }
    default: return;
  }
}

// The whole-channel radios take the mode with the emulator's frequency in the scratch channel 0.
ChannelRecord scratch_channel(int mode) {
  ChannelRecord ch{};
  ch.rx_mode = ch.tx_mode = mode;
  ch.rx_freq_hz = ch.tx_freq_hz = radio_vfo_freq();
  db_store_channel(0, ch);
  return ch;
}

void set_tx_freq(SerialLane lane, const RadioTypeRow& row, uint32_t hz) {
  if (framed_record(row).set == FramedSet::K505dsp) k505_tx(lane, hz);
}

// The SGC-2000 selects memories by number only, which holds no frequency: the scan channel
// with receive and transmit at `hz` goes into the scratch channel 0 and is tuned from there.
void select_channel_freq(SerialLane, const RadioTypeRow& row, uint32_t hz) {
  if (framed_record(row).set != FramedSet::Sgc2000) return;
  ChannelRecord ch{};
  if (db_copy_channel(db_current_scan_channel(), &ch) < 0) return;
  ch.rx_freq_hz = ch.tx_freq_hz = static_cast<int32_t>(hz);
  db_store_channel(0, ch);
  timer_start(kSgcWorkingBreakOn, kSgcBreakMs);
}

void set_mode(SerialLane lane, const RadioTypeRow& row, int mode) {
  switch (framed_record(row).set) {
    case FramedSet::K505dsp: k505_mode(lane, mode); return;
    case FramedSet::Micom: micom_mode(lane, mode); return;
    case FramedSet::Lcr2000: lcr_set_mode(lane, mode); return;
    case FramedSet::Wjcsma: wj_set_mode(lane, mode); return;
    case FramedSet::Ar7030: {
      const ChannelRecord ch = scratch_channel(mode);
      send(lane, ar7030_frame(hz_of(ch.rx_freq_hz), mode));
      return;
    }
    case FramedSet::Sgc2000:
      scratch_channel(mode);
      timer_start(kSgcWorkingBreakOn, kSgcBreakMs);
      return;
    default: return;
  }
}

void ptt_on(KeyPass, SerialLane lane, const RadioTypeRow& row, int) {
  switch (framed_record(row).set) {
    case FramedSet::Sgc2000:
      if (!sgc().keyed) send(lane, sgc_frame(0x93, {}));
      sgc().keyed = true;
      return;
    case FramedSet::Micom: send(lane, micom_frame(0x13, {})); return;
    case FramedSet::K505dsp: k505(lane, kachina_frame('x', {0x01})); return;
    default: return;
  }
}
void ptt_off(KeyPass, SerialLane lane, const RadioTypeRow& row) {
  switch (framed_record(row).set) {
    case FramedSet::Sgc2000:
      if (sgc().keyed) send(lane, sgc_frame(0x93, {}));
      sgc().keyed = false;
      return;
    case FramedSet::Micom: send(lane, micom_frame(0x14, {})); return;
    case FramedSet::K505dsp: k505(lane, kachina_frame('x', {0x00})); return;
    default: return;
  }
}

// The key and unkey frames above, whole. The SGC-2000's one frame keys an unkeyed radio and
// unkeys a keyed one.
int raw_key(const RadioTypeRow& row, const uint8_t* bytes, int length) {
  switch (framed_record(row).set) {
    case FramedSet::Sgc2000: return cat_raw_key(bytes, length, sgc_frame(0x93, {}), {}) != 0 ? kRawKeyToggles : 0;
    case FramedSet::Micom: return cat_raw_key(bytes, length, micom_frame(0x13, {}), micom_frame(0x14, {}));
    case FramedSet::K505dsp: return cat_raw_key(bytes, length, kachina_frame('x', {0x01}), kachina_frame('x', {0x00}));
    default: return 0;
  }
}

void channel_freq_mode(SerialLane lane, const RadioTypeRow& row, const ChannelRecord& ch) {
  switch (framed_record(row).set) {
    case FramedSet::Sgc2000: sgc_start_load(ch); return;
    case FramedSet::Micom:
      if (db_get_memory_channels() == 1) {
        micom_channel(lane, ch.number);
        return;
      }
      micom_freq(lane, ch);
      if (radio_mode_due(ch)) radio_pause_ms(lane, 200), micom_mode(lane, ch.rx_mode), radio_mode_remember(ch);
      return;
    case FramedSet::K505dsp:
      k505_rx(lane, hz_of(ch.rx_freq_hz));
      if (radio_mode_due(ch)) k505_mode(lane, ch.rx_mode), radio_mode_remember(ch);
      if (!radio_channel_scanning()) k505_tx(lane, hz_of(ch.tx_freq_hz));
      return;
    case FramedSet::Ar7030: send(lane, ar7030_frame(hz_of(ch.rx_freq_hz), ch.rx_mode)); return;
    case FramedSet::Lcr2000:
      send(lane, lcr_freq(hz_of(ch.rx_freq_hz)));
      if (radio_mode_due(ch)) lcr_set_mode(lane, ch.rx_mode), radio_mode_remember(ch);
      return;
    case FramedSet::Wjcsma:
      send(lane, wjcsma_freq(hz_of(ch.rx_freq_hz)));
      if (radio_mode_due(ch)) wj_set_mode(lane, ch.rx_mode), radio_mode_remember(ch);
      return;
    default: return;
  }
}

void tune_channel(SerialLane lane, const RadioTypeRow& row, const ChannelRecord& ch) {
  switch (framed_record(row).set) {
    case FramedSet::Sgc2000: sgc_start_load(ch); return;
    case FramedSet::Micom: micom_freq(lane, ch), micom_mode_ext(lane, ch.rx_mode); return;
    case FramedSet::K505dsp: k505_rx(lane, hz_of(ch.rx_freq_hz)), k505_tx(lane, hz_of(ch.tx_freq_hz)), k505_mode(lane, ch.tx_mode); return;
    case FramedSet::Ar7030: send(lane, ar7030_frame(hz_of(ch.rx_freq_hz), ch.rx_mode)); return;
    case FramedSet::Lcr2000: send(lane, lcr_freq(hz_of(ch.rx_freq_hz))), lcr_set_mode(lane, ch.rx_mode); return;
    case FramedSet::Wjcsma: send(lane, wjcsma_freq(hz_of(ch.rx_freq_hz))), wj_set_mode(lane, ch.rx_mode); return;
    default: return;
  }
}

void set_freq_mode(SerialLane lane, const RadioTypeRow& row, const ChannelRecord& ch) {
  switch (framed_record(row).set) {
    case FramedSet::Sgc2000: sgc_start_load(ch); return;
    case FramedSet::Micom: micom_channel(lane, ch.number); return;
    case FramedSet::K505dsp: k505_rx(lane, hz_of(ch.rx_freq_hz)), k505_tx(lane, hz_of(ch.tx_freq_hz)), k505_mode(lane, ch.rx_mode); return;
    case FramedSet::Wjcsma: send(lane, wjcsma_freq(hz_of(ch.rx_freq_hz))), wj_set_mode(lane, ch.rx_mode); return;
    default: return;
  }
}

void split_freq_mode(SerialLane lane, const RadioTypeRow& row, const ChannelRecord& w) {
  switch (framed_record(row).set) {
    case FramedSet::Sgc2000: sgc_start_load(w); return;
    case FramedSet::Micom: {
      ChannelRecord scan{};
      if (db_copy_channel(db_current_scan_channel(), &scan) >= 0) micom_channel(lane, scan.number);
      return;
    }
    case FramedSet::K505dsp: k505_rx(lane, hz_of(w.rx_freq_hz)), k505_tx(lane, hz_of(w.tx_freq_hz)), k505_mode(lane, w.rx_mode); return;
    default: return;
  }
}

void prepare_tx(SerialLane lane, const RadioTypeRow& row, int tx_hz, int tx_mode, bool) {
  if (framed_record(row).set == FramedSet::K505dsp) k505_tx(lane, hz_of(tx_hz)), k505_mode(lane, tx_mode);
}

void attenuator(SerialLane lane, const RadioTypeRow& row, bool on) {
  if (framed_record(row).set == FramedSet::K505dsp) k505(lane, kachina_frame('G', {static_cast<uint8_t>(on ? 1 : 0)}));
}

void af_gain(SerialLane lane, const RadioTypeRow& row, int level) {
  switch (framed_record(row).set) {
    case FramedSet::Micom: send(lane, micom_frame(0x2B, {static_cast<uint8_t>(level), 0x00})); return;
    case FramedSet::K505dsp: k505(lane, kachina_frame('V', {static_cast<uint8_t>(static_cast<int>(level * 2.55))})); return;
    case FramedSet::Lcr2000: send(lane, lcr_af_gain(level)); return;
    default: return;
  }
}

int keepalive(SerialLane lane, const RadioTypeRow& row) { return framed_record(row).set == FramedSet::K505dsp ? k505_keepalive(lane) : 0; }

void setup_start(SerialLane lane, const RadioTypeRow& row, int) {
  switch (framed_record(row).set) {
    case FramedSet::K505dsp: timer_start(EV_RADIO_TX_POLL_TIMER, k505_keepalive(lane)); return;
    case FramedSet::Lcr2000: send(lane, lcr_text("X1")); return;
    default: return;
  }
}

void setup_before_port(SerialLane, const RadioSetupRow& setup) {
  if (const char* line = radio_type_row(setup.type).setup_before_port_line) radio_setup_line(line);
}

void setup_commands(SerialLane lane, const RadioTypeRow& row, const RadioSetupRow&) {
  const bool disabled = driver_preconfig_disabled() != 0;
  switch (framed_record(row).set) {
    case FramedSet::K505dsp:
      // Each command first, then its line, then the pause.
      radio_setup_line("KACHINA 505DSP being initialized");
      if (disabled) {
        radio_setup_line(kPreconfigDisabledLine);
      } else {
        k505(lane, kachina_frame('p', {0x00})), radio_setup_line("KACHINA 505DSP PREAMP set to OFF"), radio_pause_ms(lane, 200);
        k505(lane, kachina_frame('G', {0x00})), radio_setup_line("KACHINA 505DSP ATTN set to OFF"), radio_pause_ms(lane, 200);
      }
      radio_setup_line("KACHINA 505DSP initialization completed");
      return;
    case FramedSet::Sgc2000:
      // The break chain (timer 1075) started with the port steps carries the radio's set-up.
      if (disabled) radio_setup_line(kPreconfigDisabledLine);
      else if (db_get_memory_channels() == 1) timer_start(kSgcMemoriesPrompt, 5000);
      radio_setup_line("SGC initialization completed");
      return;
    case FramedSet::Micom:
      if (disabled) radio_setup_line(kPreconfigDisabledLine);
      // The block the read brings back is logged once more.
      micom_identity_reset();
      send(lane, micom_frame(0x24, {0x00, 0x00, 0x00, 0xC8}));
      radio_setup_line(db_get_memory_channels() == 1 ? "MICOM Radio Memory Mode has been initialized"
                                                     : "MICOM has been initialized");
      return;
    case FramedSet::Ar7030: radio_setup_line("AR7030 has been initialized"); return;
    case FramedSet::Lcr2000: radio_setup_line("LCR2000 has been initialized"); return;
    case FramedSet::Wjcsma: radio_setup_line("WJCSMA has been initialized"); return;
    default: return;
  }
}

// The SGC-2000's answers: a short frame acknowledges; a checked 0x81 frame carries the date
// or the time of a clock read.
void sgc_on_reply(SerialLane lane, const uint8_t* frame, int length) {
  if (length > 0 && frame[0] < 16) cat_ack();
  if (!sgc_frame_ok(frame, length) || length < 5 || frame[1] != 0x81) return;
  auto bcd = [](uint8_t b) { return (b >> 4) * 10 + (b & 0x0F); };
  SgcState& s = sgc();
  const int state = s.clock_state;
  if (state == 1) {
    const int yy = bcd(frame[4]);
    s.clock.month = bcd(frame[2]), s.clock.day = bcd(frame[3]), s.clock.year = yy >= 70 ? 1900 + yy : 2000 + yy;
    s.clock_state = 2;
  } else if (state == 2) {
    s.clock.hour = bcd(frame[2]), s.clock.minute = bcd(frame[3]), s.clock.second = bcd(frame[4]);
    s.clock.complete = true;
    s.clock_state = 3;
  }
  if (state == 1) sgc_break_pulse(lane), send(lane, sgc_frame(0x96, {}));
}

void on_reply(SerialLane lane, const uint8_t* frame, int length) {
  switch (framed_record(radio_type_row(driver_radio_type())).set) {
    case FramedSet::Sgc2000: sgc_on_reply(lane, frame, length); return;
    case FramedSet::Lcr2000: cat_ack(); return;
    case FramedSet::Wjcsma:
      if (length >= 5 && frame[0] == 0xFE && frame[1] == 0xFE) {
        if (frame[4] == 0xFB) cat_ack();
        else if (frame[4] == 0xFA) cat_nak();
      }
      return;
    case FramedSet::Micom: micom_identity_lines(frame, length); return;  // never acknowledged
    default: return;  // K505DSP, AR7030: not answered
  }
}

}  // namespace

// ---- the SGC-2000's timer steps ----

void radio_sgc_timer(SerialLane lane, int id) {
  switch (id) {
    case kSgcSetupBreakOn: case kSgcLoadBreakOn: case kSgcWorkingBreakOn:
      sgc_break(true);
      timer_start(id + 1, kSgcBreakMs);
      return;
    case kSgcSetupDone:
      sgc_break(false), radio_pause_ms(lane, kSgcQuietMs);
      radio_setup_line("SGC-2000 has been initialized");
      return;
    case kSgcLoadChannel: sgc_break(false), radio_pause_ms(lane, kSgcQuietMs), sgc_load_channel(lane); return;
    case kSgcLoadWorking: {
      sgc_break(false), radio_pause_ms(lane, kSgcQuietMs);
      ChannelRecord ch{};
      if (db_copy_channel(0, &ch) >= 0) send(lane, sgc_tune(ch));
      return;
    }
    case kSgcMemoryWrite: sgc_memory_step(lane); return;
    case kSgcMemoriesPrompt:
      // Headless the memories are written: with the memory channels on, the station selects the
      // radio's channels by their memory number.
      radio_ask({"Update SSC2000 Memories", "Update radio memories to match current Scan Group", true,
                 "no operator to answer: writing the memories (the memory channels are on)"},
                [lane](bool yes) {
                  if (yes) sgc_write_all_channels(lane);
                });
      return;
    default: return;
  }
}

void sgc_write_all_channels(SerialLane lane) {
  sgc().next_memory = 1;
  sgc_memory_step(lane);
}

void sgc_clock_read_start(SerialLane lane) {
  sgc().clock_state = 1;
  sgc().clock = {};
  sgc_break_pulse(lane);
  send(lane, sgc_frame(0x97, {}));
}

SgcClock sgc_clock_read_result() {
  return sgc().clock;
}

bool radio_timer_step(int id) {
  // A timer's step is a sequence of the thread that runs the engine's timers.
  const SerialLane lane = SerialLane::here();
  if (id == EV_RADIO_TX_POLL_TIMER) {
    radio_keepalive(lane);
    return true;
  }
  if (id >= kSgcSetupBreakOn && id <= kSgcMemoriesPrompt) {
    radio_sgc_timer(lane, id);
    return true;
  }
  if (id == EV_ALK_FREQ_LOAD_TIMER || id == EV_ALK_MEMORY_TIMER) {
    radio_harris_timer(lane, id);
    return true;
  }
  return false;
}

void radio_keepalive(SerialLane lane) {
  const RadioTypeRow& row = configured_radio();
  if (radio_ops(row).keepalive == nullptr) return;
  if (const int ms = radio_ops(row).keepalive(lane, row); ms > 0) timer_start(EV_RADIO_TX_POLL_TIMER, ms);
}

const FamilyOps kFramedBinaryOps{
    .built = true,
    .set_freq = set_freq,
    .set_mode = set_mode,
    .ptt_on = ptt_on,
    .ptt_off = ptt_off,
    .raw_key = raw_key,
    .channel_freq_mode = channel_freq_mode,
    .tune_channel = tune_channel,
    .set_freq_mode = set_freq_mode,
    .split_freq_mode = split_freq_mode,
    .prepare_tx = prepare_tx,
    .attenuator = attenuator,
    .set_af_gain = af_gain,
    .mute_af_gain = af_gain,
    .setup_before_port = setup_before_port,
    .setup_start = setup_start,
    .setup_commands = setup_commands,
    .keepalive = keepalive,
    .on_reply = on_reply,
    .set_tx_freq = set_tx_freq,
    .select_channel_freq = select_channel_freq,
};

}  // namespace vesk
