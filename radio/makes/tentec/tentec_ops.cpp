// The Ten-Tec families' operations: the transceivers (TT-516, TT-538, TT-585, TT-588 in its
// two port modes) and the TT-550 with the Ten-Tec receivers (RX-320, RX-330, RX-331, RX-340,
// RX-350), by the command set the type row names (`tentec_set`).
//
// Two of them wait on the operator or on time without holding a thread: the TT-516's offer to
// rewrite its memories and the TT-550's "does not respond" question are asked through
// `radio_ask` and answered later (headless: at once, by their default, with a log line), and
// the TT-585's keys leave one by one on the model timer, never as sleeps on the caller.
#include <algorithm>
#include <cmath>
#include <deque>
#include <mutex>
#include <string>

#include "db/options.h"
#include "db/scan.h"
#include "db/tables.h"
#include "platform/station.h"
#include "radio/channel.h"
#include "radio/dispatch.h"
#include "radio/drivers/cat_contract.h"
#include "radio/family_ops.h"
#include "radio/makes/tentec/tentec.h"
#include "radio/makes/tentec/tentec_record.h"
#include "radio/radio_events.h"
#include "radio/radio_hooks.h"
#include "radio/radio_setup.h"
#include "radio/serial_output.h"
#include "radio/serial_queue.h"

namespace vesk {

namespace {

void send(SerialLane lane, const CatCommand& c) { cat_send(lane, c); }
void send_now(SerialLane lane, const CatCommand& c) { cat_send_now(lane, c); }
uint32_t hz_of(int hz) { return static_cast<uint32_t>(hz); }
uint8_t low8(int v) { return static_cast<uint8_t>(v & 0xFF); }

void timer_start(int id, int ms) {
  if (auto& start = serial_queues().timers.start) start(id, ms);
}
void timer_stop(int id) {
  if (auto& stop = serial_queues().timers.stop) stop(id);
}

// A status line, its command, then the pause.
void line_then(SerialLane lane, const std::string& text, const CatCommand& c) {
  radio_setup_line(text);
  send(lane, c);
  radio_pause_ms(lane, kSequencePauseMs);
}
// The command, the pause, then its status line.
void command_then(SerialLane lane, const CatCommand& c, const std::string& text, bool now = false) {
  now ? send_now(lane, c) : send(lane, c);
  radio_pause_ms(lane, kSequencePauseMs);
  radio_setup_line(text);
}
void lines(std::initializer_list<const char*> texts) {
  for (const char* t : texts) radio_setup_line(t);
}


// ======================= transceivers =======================

// ---- TT-585: one key at a time on the model timer ----
//
// A frequency takes nine keys and a mode one or two, about 1.5 s at the radio's pace, longer
// than a scan's dwell. A frequency or mode asked supersedes one of its kind still waiting (only
// the latest matters); one whose keys have begun is keyed to its end, so the radio never takes
// two entries run together. While keys wait the radio is not yet on the channel the station
// shows: radio control is told (`radio_paced_tune`), and the scan's dwell and the listen before
// a key count from the last key.

constexpr int kTt585KeyMs = 150;

struct Tt585Entry {
  bool freq = false;  // a frequency's keys, else a mode's
  std::vector<std::pair<uint8_t, int>> keys;  // key, pause after it
};
struct Tt585Keys {
  std::deque<Tt585Entry> entries;  // the front one is being keyed when `keyed` > 0
  std::size_t keyed = 0;           // keys of the front entry written
  bool running = false;            // the model timer runs for the next key
  int64_t due_ms = 0;              // ... and runs out then
};
Tt585Keys& tt585() { return station().state<Tt585Keys>(); }

void tt585_next(SerialLane lane, Tt585Keys& k) {
  while (!k.entries.empty() && k.keyed >= k.entries.front().keys.size()) {
    k.entries.pop_front();
    k.keyed = 0;
  }
  if (k.entries.empty()) {
    k.running = false;
    radio_paced_tune(false);
    return;
  }
  const auto [key, pause] = k.entries.front().keys[k.keyed++];
  k.running = true;
  CatCommand c;
  c.put(key);
  send_now(lane, c);
  k.due_ms = station().clock().mono_ms() + pause;
  timer_start(EV_SKANTI_TIMER, pause);  // the model timer; only one radio type is configured
}
void tt585_enter(SerialLane lane, Tt585Entry entry) {
  Tt585Keys& k = tt585();
  // What waits of the same kind, not begun, is superseded.
  const auto begun = k.keyed > 0 ? k.entries.begin() + 1 : k.entries.begin();
  k.entries.erase(std::remove_if(begun, k.entries.end(), [&](const Tt585Entry& e) { return e.freq == entry.freq; }),
                  k.entries.end());
  k.entries.push_back(std::move(entry));
  radio_paced_tune(true);
  // A timer long overdue was lost (another radio type configured meanwhile took its expiry).
  if (!k.running || station().clock().mono_ms() > k.due_ms + 1000) tt585_next(lane, k);
}
void tt585_mode(SerialLane lane, int mode) {
  const char key = tt585_mode_key(mode);
  Tt585Entry e;
  if (key == 'X') e.keys = {{'X', kTt585KeyMs + 200}, {'P', kTt585KeyMs}};
  else e.keys = {{static_cast<uint8_t>(key), kTt585KeyMs}};
  tt585_enter(lane, std::move(e));
}
void tt585_freq(SerialLane lane, uint32_t hz) {
  Tt585Entry e;
  e.freq = true;
  for (char key : tt585_freq_keys(hz)) e.keys.emplace_back(static_cast<uint8_t>(key), kTt585KeyMs);
  tt585_enter(lane, std::move(e));
}
// A set-up: what was waiting to be keyed is forgotten with the rest the radio was told.
void tt585_forget() {
  Tt585Keys& k = tt585();
  if (k.entries.empty()) return;
  k.entries.erase(k.keyed > 0 ? k.entries.begin() + 1 : k.entries.begin(), k.entries.end());
}

// ---- TT-588: the remote set's mode pair ----

void tt588_mode_pair(SerialLane lane, const RadioTypeRow& row, int rx, int tx) {
  if (tentec_record(row).set == TenTecSet::Tt588Remote) {
    for (const CatCommand& c : tt588_remote_mode_pair(rx, tx)) send(lane, c);
  } else {
    send(lane, tentec_mode_pair(TenTecModeTable::Tt588Radio, rx, tx));
  }
}

TenTecModeTable table_of(const RadioTypeRow& row) {
  if (tentec_record(row).set == TenTecSet::Tt588Remote) return TenTecModeTable::Tt588Remote;
  if (tentec_record(row).set == TenTecSet::Tt588Radio) return TenTecModeTable::Tt588Radio;
  return TenTecModeTable::Tt516;
}

void tx_set_freq(SerialLane lane, const RadioTypeRow& row, uint32_t hz) {
  if (tentec_record(row).set == TenTecSet::Tt585) tt585_freq(lane, hz);
  else send(lane, tentec_freq('A', hz));
}
void tx_set_mode(SerialLane lane, const RadioTypeRow& row, int mode) {
  if (tentec_record(row).set == TenTecSet::Tt585) tt585_mode(lane, mode);
  else if (tentec_record(row).set == TenTecSet::Tt588Remote) tt588_mode_pair(lane, row, mode, mode);
  else send(lane, tentec_mode_pair(table_of(row), mode, mode));
}

void tx_ptt_on(KeyPass, SerialLane lane, const RadioTypeRow& row, int) {
  if (row.ptt_on_text != nullptr) send(lane, tentec_cmd(row.ptt_on_text));
}
void tx_ptt_off(KeyPass, SerialLane lane, const RadioTypeRow& row) {
  if (row.ptt_off_text != nullptr) send(lane, tentec_cmd(row.ptt_off_text));
}

// The whole-channel tune: TT-516 memory recall; TT-538 and TT-588 radio port receive and
// transmit frequencies and the mode pair; TT-585 frequency then mode.
void tx_tune_builder(SerialLane lane, const RadioTypeRow& row, const ChannelRecord& ch) {
  switch (tentec_record(row).set) {
    case TenTecSet::Tt516: send(lane, tentec_cmd("*R", {static_cast<uint8_t>(ch.number + 1)})); return;
    case TenTecSet::Tt585: tt585_freq(lane, hz_of(ch.rx_freq_hz)), tt585_mode(lane, ch.rx_mode); return;
    case TenTecSet::Tt538: case TenTecSet::Tt588Radio:
      send(lane, tentec_freq('A', hz_of(ch.rx_freq_hz))), send(lane, tentec_freq('B', hz_of(ch.tx_freq_hz)));
      send(lane, tentec_mode_pair(table_of(row), ch.rx_mode, ch.tx_mode));
      return;
    default: return;
  }
}

void tx_channel(SerialLane lane, const RadioTypeRow& row, const ChannelRecord& ch) {
  if (tentec_record(row).set != TenTecSet::Tt588Remote) {
    tx_tune_builder(lane, row, ch);
    return;
  }
  send(lane, tentec_freq('A', hz_of(ch.rx_freq_hz)));
  radio_set_vfo_freq(ch.rx_freq_hz);
  if (radio_mode_due(ch)) tt588_mode_pair(lane, row, ch.rx_mode, ch.tx_mode), radio_mode_remember(ch);
}

void tx_manual_tune(SerialLane lane, const RadioTypeRow& row, const ChannelRecord& ch) {
  if (tentec_record(row).set != TenTecSet::Tt588Remote) {
    tx_tune_builder(lane, row, ch);
    return;
  }
  send(lane, tentec_freq('A', hz_of(ch.rx_freq_hz))), radio_pause_ms(lane, 200), tt588_mode_pair(lane, row, ch.rx_mode, ch.tx_mode);
}

void tx_split(SerialLane lane, const RadioTypeRow& row, const ChannelRecord& w) {
  if (tentec_record(row).set == TenTecSet::Tt588Remote) {
    send(lane, tentec_freq('A', hz_of(w.rx_freq_hz))), send(lane, tentec_freq('B', hz_of(w.tx_freq_hz)));
    tt588_mode_pair(lane, row, w.rx_mode, w.tx_mode);
    return;
  }
  tx_set_mode(lane, row, w.rx_mode), tx_set_freq(lane, row, hz_of(w.rx_freq_hz));
}

void tx_prepare(SerialLane lane, const RadioTypeRow& row, int tx_hz, int, bool changed) {
  if (tentec_record(row).set == TenTecSet::Tt588Remote && changed) send(lane, tentec_freq('B', hz_of(tx_hz))), radio_pause_ms(lane, 100);
}

void tx_scan_split(SerialLane lane, const RadioTypeRow& row, bool on) {
  if (tentec_record(row).set == TenTecSet::Tt588Remote) send(lane, tentec_cmd(on ? "*C2B1" : "*C2B0"));
}

void tx_attenuator(SerialLane lane, const RadioTypeRow&, bool on) { send(lane, tentec_cmd(on ? "*J1" : "*J0")); }
void tx_af_gain(SerialLane lane, const RadioTypeRow&, int level) { send(lane, tentec_cmd("*U", {low8(level)})); }

AntennaResult tx_antenna(SerialLane lane, const RadioTypeRow& row, int port) {
  if (port < 1 || port > row.antenna_ports) return AntennaResult::NoSuchPort;
  send(lane, tentec_cmd("*C1V", {static_cast<uint8_t>('0' + port - 1)}));
  return AntennaResult::Selected;
}

// The TT-516's memories follow the station's channel table.
void tx_store_channel(SerialLane lane, const RadioTypeRow& row, const ChannelRecord& ch) {
  if (tentec_record(row).set == TenTecSet::Tt516 && ch.in_use != 0) send(lane, tt516_memory_frame(ch));
}

// ---- set-up ----

// The TT-538 set-up, which the RX-350 shares with its own label and advice.
void tt538_setup(SerialLane lane, const std::string& label, bool receiver) {
  radio_setup_line(label + " being initialized");
  if (driver_preconfig_disabled() != 0) {
    radio_setup_line(kPreconfigDisabledLine);
  } else {
    line_then(lane, label + " ATTN set to OFF", tentec_cmd("*J0"));
    send(lane, tentec_cmd("*K", {0, 0, 0})), radio_pause_ms(lane, kSequencePauseMs);
    for (const char* t : {" NOISE BLANKER set to OFF", " NOISE REDUCTION set to OFF", " AUTO NOTCH set to OFF"})
      radio_setup_line(label + t);
    line_then(lane, label + " SQUELCH set to OPEN", tentec_cmd("*H", {0}));
    line_then(lane, label + " RF GAIN set to FULL", tentec_cmd("*I", {127}));
    line_then(lane, label + " AGC set to FAST", tentec_cmd("*G3"));
    line_then(lane, label + " BAND WIDTH set to 2850hz", tentec_cmd("*W", {12}));
    if (receiver) lines({"Please set your PBT to OFF", "Please set your RIT to OFF", "Please set your NOTCH FILTER to OFF"});
    else
      lines({"Please set your PBT to OFF", "Please set your RIT/XIT to OFF",
             "Please set your SPEECH PROCESSOR (PROC) to OFF", "Please set your NOTCH FILTER to OFF"});
  }
  radio_setup_line(label + " has been initialized");
}

// The offer to rewrite the TT-516's memories from the channel table (channels 1 to 255).
void tt516_offer_memory_write(SerialLane lane) {
  radio_ask({"Write Argonaut V Memories", "Do you wish to re-write the memories", false,
             "no operator to answer: memories not written"},
            [lane](bool yes) {
    if (!yes) return;
    for (int n = 1; n <= 255; ++n) {
      ChannelRecord ch{};
      if (db_copy_channel(n, &ch) >= 0 && ch.in_use != 0) send(lane, tt516_memory_frame(ch));
    }
  });
}

void tx_setup_commands(SerialLane lane, const RadioTypeRow& row, const RadioSetupRow&) {
  const bool disabled = driver_preconfig_disabled() != 0;
  switch (tentec_record(row).set) {
    case TenTecSet::Tt516:
      radio_setup_line("TT516 being initialized");
      if (disabled) {
        radio_setup_line(kPreconfigDisabledLine);
      } else {
        line_then(lane, "TT-516 SPLIT set to OFF", tentec_cmd("*O", {0}));
        line_then(lane, "TT-516 ATTN set to OFF", tentec_cmd("*J0"));
        radio_setup_line("Please set your NOISE BLANKER to OFF");
        line_then(lane, "TT-516 BAND WIDTH set to 2600hz", tentec_cmd("*W", {0x20}));
        line_then(lane, "TT-516 PBT set to OFF", tentec_cmd("*P", {0, 0}));
        lines({"Please set your RIT/XIT to OFF", "Please set your SPEECH PROCESSOR (PROC) to OFF",
               "Please set your NOTCH FILTER to OFF"});
        tt516_offer_memory_write(lane);
      }
      radio_setup_line("TT516 has been initialized");
      return;
    case TenTecSet::Tt538: tt538_setup(lane, "TT538", false); return;
    case TenTecSet::Tt585:
      tt585_forget();
      lines({"Ten-Tec Paragon I TT585 being initialized", "Ten-Tec Paragon I TT585 has been initialized"});
      return;
    case TenTecSet::Tt588Radio:
      if (disabled) radio_setup_line(kPreconfigDisabledLine);
      else line_then(lane, "TT588 BAND WIDTH set to 2800hz", tentec_cmd("*W", {16}));
      radio_setup_line("TT588 Radio Mode has been initialized");
      return;
    case TenTecSet::Tt588Remote:
      if (disabled) {
        radio_setup_line(kPreconfigDisabledLine);
      } else {
        line_then(lane, "TT588 ATTN set to OFF", tentec_cmd("*J0"));
        line_then(lane, "TT588 PREAMP set to OFF", tentec_cmd("*C1Z0"));
        send(lane, tentec_cmd("*K", {0, 0, 0})), radio_pause_ms(lane, kSequencePauseMs);
        lines({"TT588 NOISE BLANKER set to OFF", "TT588 NOISE REDUCTION set to OFF", "TT588 AUTO NOTCH set to OFF"});
        line_then(lane, "TT588 SQUELCH set to OPEN", tentec_cmd("*H", {0}));
        line_then(lane, "TT588 RF GAIN set to FULL", tentec_cmd("*I", {127}));
        line_then(lane, "TT588 AGC set to FAST", tentec_cmd("*G3"));
        line_then(lane, "TT588 RX/TX BAND WIDTH set to 2800hz", tentec_cmd("*W", {16}));
        send(lane, tentec_cmd("*C1O", {6})), radio_pause_ms(lane, kSequencePauseMs);
        line_then(lane, "RIT/XIT set to OFF", tentec_cmd("*L", {0, 0, 0}));
      }
      radio_setup_line("TT588 Remote Mode has been initialized");
      return;
    default: return;
  }
}

void ack_reply(SerialLane, const uint8_t*, int) { cat_ack(); }

// The TT-516's poll ("?C" CR every 60 s) while timer 1028 runs; no set-up starts it.
int tx_keepalive(SerialLane lane, const RadioTypeRow& row) {
  if (tentec_record(row).set != TenTecSet::Tt516) return 0;
  send(lane, tentec_cmd("?C"));
  return 60000;
}

// ======================= TT-550 and receivers =======================

// ---- TT-550 ----

enum Tt550Stage { kWaiting = 0, kDspStarted = 1, kRadioStarted = 2 };
constexpr int kTt550RetryMs = 1000;
constexpr int kTt550StatusMs = 200;

struct Tt550State {
  int stage = kWaiting;
  int retries = 0;
  ChannelRecord own{};  // the frequencies and modes the set-frequency and set-mode steps change
};
Tt550State& tt550() { return station().state<Tt550State>(); }

CatCommand tt550_command(std::initializer_list<uint8_t> bytes) {
  CatCommand c;
  for (uint8_t b : bytes) c.put(b);
  return c.put(static_cast<uint8_t>('\r'));
}
void tt550_cmd(SerialLane lane, std::initializer_list<uint8_t> bytes) { send_now(lane, tt550_command(bytes)); }
void tt550_mode_pair(SerialLane lane, int rx, int tx) { tt550_cmd(lane, {'M', tt550_mode_char(rx), tt550_mode_char(tx)}); }
void tt550_rx_tuning(SerialLane lane, const ChannelRecord& ch) {
  send_now(lane, tentec_tuning_command('N', tentec_tuning_words(TuningSide::Tt550Rx, hz_of(ch.rx_freq_hz), ch.rx_mode)));
}
void tt550_tx_tuning(SerialLane lane, const ChannelRecord& ch) {
  send_now(lane, tentec_tuning_command('T', tentec_tuning_words(TuningSide::Tt550Tx, hz_of(ch.tx_freq_hz), ch.tx_mode)));
}

void tt550_tune_channel(SerialLane lane, const ChannelRecord& ch) {
  tt550_mode_pair(lane, ch.rx_mode, ch.tx_mode);
  tt550_cmd(lane, {'W', 10});
  tt550_rx_tuning(lane, ch);
  tt550_cmd(lane, {'B', static_cast<uint8_t>(ch.attenuator == 1 ? '1' : '0')});
  tt550_cmd(lane, {'C', 10});
  tt550_tx_tuning(lane, ch);
  tt550_cmd(lane, {'#', static_cast<uint8_t>(ch.permission == CHANNEL_TX || ch.permission == CHANNEL_BX ? '1' : '0')});
  tt550_cmd(lane, {'P', static_cast<uint8_t>(ch.tx_level * 255 / 100)});
}

void tt550_own_step(SerialLane lane, void (*change)(ChannelRecord&, int), int value) {
  ChannelRecord& own = tt550().own;
  change(own, value);
  tt550_rx_tuning(lane, own);
  tt550_mode_pair(lane, own.rx_mode, own.tx_mode);
  tt550_cmd(lane, {'W', 12});
}

void tt550_reset(SerialLane lane) {
  tt550().retries = 5;
  tt550().stage = kWaiting;
  tt550_cmd(lane, {'X', 'X'});
  timer_start(EV_RADIO_CONFIG_TIMER, kTt550RetryMs);
}

bool begins(const uint8_t* frame, int length, const char* text) {
  int i = 0;
  while (i < length && frame[i] == ' ') ++i;
  const std::string rest(reinterpret_cast<const char*>(frame + i), static_cast<std::size_t>(length - i));
  return rest.rfind(text, 0) == 0;
}

void tt550_on_reply(SerialLane lane, const uint8_t* frame, int length) {
  const bool ma = tentec_record(configured_radio()).set == TenTecSet::Tt550Ma;
  if (begins(frame, length, "DSP START")) {
    tt550_cmd(lane, {'P', '1'});
    timer_stop(EV_RADIO_CONFIG_TIMER);
    tt550().stage = kDspStarted;
  } else if (begins(frame, length, "RADIO START")) {
    timer_stop(EV_RADIO_CONFIG_TIMER);
    tt550().stage = kRadioStarted;
    tt550_cmd(lane, {'O', static_cast<uint8_t>(ma ? '0' : '1'), 0x01});
    tt550_cmd(lane, {'#', '1'}), tt550_cmd(lane, {'#', '5'}), tt550_cmd(lane, {'H', 0x00}), tt550_cmd(lane, {'G', '3'});
    timer_start(EV_RADIO_CONFIG_TIMER, kTt550StatusMs);
  }
}

void tt550_on_timer(SerialLane lane, int) {
  Tt550State& s = tt550();
  const int stage = s.stage;
  bool ask = false;
  if (stage == kWaiting) {
    if (s.retries > 0) --s.retries;
    else ask = true;
  }
  if (stage == kRadioStarted) {
    tt550_cmd(lane, {'?', 'S'});
    timer_start(EV_RADIO_CONFIG_TIMER, kTt550StatusMs);  // every 200 ms from now on
    return;
  }
  if (stage != kWaiting) return;
  if (!ask) {
    tt550_cmd(lane, {'X', 'X'});
    timer_start(EV_RADIO_CONFIG_TIMER, kTt550RetryMs);
    return;
  }
  // The operator is asked; the watchdog goes on when the answer says to retry.
  radio_ask({"Pegasus", "Pegasus does not respond.\nCheck connections.\nRestart Program.", true,
             "no operator to answer: retrying"},
            [lane](bool retry) {
    if (!retry || tt550().stage != kWaiting) return;
    tt550().retries = 10;
    tt550_cmd(lane, {'X', 'X'});
    timer_start(EV_RADIO_CONFIG_TIMER, kTt550RetryMs);
  });
}

// ---- RX-320 ----

struct Rx320State {
  // Keeps the station's shut-down (its muting off reads the level, on the thread that ends the
  // station while the worker still runs) apart from the worker's AF levels, tunes and replies.
  std::mutex lock;
  int percent = 0;
  bool remembered = false;
};
Rx320State& rx320() { return station().state<Rx320State>(); }

// A percent outside 0 to 100 is held at the nearer end (the byte would wrap otherwise).
uint8_t rx320_level(int percent) {
  percent = percent < 0 ? 0 : percent > 100 ? 100 : percent;
  return static_cast<uint8_t>(static_cast<int>((100 - percent) * 0.63));
}
void rx320_volume(SerialLane lane, int percent) { send(lane, CatCommand{}.put('V').put(uint8_t{0}).put(rx320_level(percent)).put('\r')); }
void rx320_tuning(SerialLane lane, uint32_t hz, int mode) {
  send(lane, tentec_tuning_command('N', tentec_tuning_words(TuningSide::Rx320Rx, hz, mode)));
}
void rx320_initialize(SerialLane lane) {
  send(lane, CatCommand{}.put("M0").put('\r'));
  send(lane, CatCommand{}.put('W').put(uint8_t{12}).put('\r'));
  send(lane, CatCommand{}.put("G3").put('\r'));
  rx320_tuning(lane, 10000000, MODE_AM);
  send(lane, CatCommand{}.put('A').put(uint8_t{0}).put(rx320_level(50)).put('\r'));
  rx320_volume(lane, 31);
  std::lock_guard<std::mutex> g(rx320().lock);
  rx320().percent = 0;
  rx320().remembered = false;
}
void rx320_tune(SerialLane lane, const ChannelRecord& ch) {
  bool first;
  int percent;
  {
    std::lock_guard<std::mutex> g(rx320().lock);
    first = !rx320().remembered;
    rx320().remembered = true;
    percent = rx320().percent;
  }
  const CatCommand mode = CatCommand{}.put('M').put(rx320_mode_char(ch.rx_mode)).put('\r');
  if (!first) {
    rx320_tuning(lane, hz_of(ch.rx_freq_hz), ch.rx_mode);
    send(lane, mode);
    return;
  }
  send(lane, mode);
  if (const int f = rx320_filter(ch.rx_mode); f >= 0) send(lane, CatCommand{}.put('W').put(static_cast<uint8_t>(f)).put('\r'));
  send(lane, CatCommand{}.put("G1").put('\r'));
  rx320_tuning(lane, hz_of(ch.rx_freq_hz), ch.rx_mode);
  rx320_volume(lane, percent);
}
void rx320_af(SerialLane lane, int percent) {
  {
    std::lock_guard<std::mutex> g(rx320().lock);
    rx320().percent = percent;
  }
  rx320_volume(lane, percent);
}
void rx320_on_reply(SerialLane lane, const uint8_t* frame, int length) {
  if (begins(frame, length, "DSP START")) rx320_initialize(lane);
}

// ---- the family's operations ----

bool rx33x(const RadioTypeRow& row) {
  return tentec_record(row).set == TenTecSet::Rx330 || tentec_record(row).set == TenTecSet::Rx331 || tentec_record(row).set == TenTecSet::Rx340;
}
bool tt550_type(const RadioTypeRow& row) { return tentec_record(row).set == TenTecSet::Tt550 || tentec_record(row).set == TenTecSet::Tt550Ma; }

void rx_set_freq(SerialLane lane, const RadioTypeRow& row, uint32_t hz) {
  if (tt550_type(row)) tt550_own_step(lane, [](ChannelRecord& o, int v) { o.rx_freq_hz = o.tx_freq_hz = v; }, static_cast<int>(hz));
  else if (rx33x(row)) send(lane, rx340_freq(hz));
  else if (tentec_record(row).set == TenTecSet::Rx350) send(lane, tentec_freq('A', hz));
}
void rx_set_mode(SerialLane lane, const RadioTypeRow& row, int mode) {
  if (tt550_type(row)) {
    tt550_own_step(lane, [](ChannelRecord& o, int v) { o.rx_mode = o.tx_mode = v; }, mode);
  } else if (rx33x(row)) {
    CatCommand c;
    if (rx340_mode(mode, c)) send(lane, c);
  } else if (tentec_record(row).set == TenTecSet::Rx350) {
    send(lane, tentec_mode_pair(TenTecModeTable::Tt516, mode, mode));
  } else if (tentec_record(row).set == TenTecSet::Rx320) {
    // A whole-channel receiver: the scratch channel 0 carries the mode at the emulator's
    // frequency.
    ChannelRecord ch{};
    ch.rx_mode = ch.tx_mode = mode;
    ch.rx_freq_hz = ch.tx_freq_hz = radio_vfo_freq();
    db_store_channel(0, ch);
    rx320_tune(lane, ch);
  }
}

void rx_ptt_on(KeyPass, SerialLane lane, const RadioTypeRow& row, int) {
  tt550_cmd(lane, {'Q', '1'});
  if (tentec_record(row).set == TenTecSet::Tt550Ma) tt550_cmd(lane, {'O', '1', 0x01});
}
void rx_ptt_off(KeyPass, SerialLane lane, const RadioTypeRow& row) {
  tt550_cmd(lane, {'Q', '0'});
  if (tentec_record(row).set == TenTecSet::Tt550Ma) tt550_cmd(lane, {'O', '0', 0x01});
}
// Either command of the key (of the unkey) above.
int rx_raw_key(const RadioTypeRow& row, const uint8_t* bytes, int length) {
  if (!row.ptt_command) return 0;
  if (const int key = cat_raw_key(bytes, length, tt550_command({'Q', '1'}), tt550_command({'Q', '0'}))) return key;
  if (tentec_record(row).set != TenTecSet::Tt550Ma) return 0;
  return cat_raw_key(bytes, length, tt550_command({'O', '1', 0x01}), tt550_command({'O', '0', 0x01}));
}

void rx_channel(SerialLane lane, const RadioTypeRow& row, const ChannelRecord& ch) {
  if (tt550_type(row)) {
    tt550_tune_channel(lane, ch);
  } else if (tentec_record(row).set == TenTecSet::Rx320) {
    rx320_tune(lane, ch);
  } else {
    rx_set_freq(lane, row, hz_of(ch.rx_freq_hz));
    if (radio_mode_due(ch)) rx_set_mode(lane, row, ch.rx_mode), radio_mode_remember(ch);
  }
}
void rx_manual_tune(SerialLane lane, const RadioTypeRow& row, const ChannelRecord& ch) {
  if (tt550_type(row)) tt550_tune_channel(lane, ch);
  else if (tentec_record(row).set == TenTecSet::Rx320) rx320_tune(lane, ch);
  else rx_set_freq(lane, row, hz_of(ch.rx_freq_hz)), rx_set_mode(lane, row, ch.rx_mode);
}
// Outside scanning only the TT-550 is tuned; the receivers keep their channel.
void rx_freq_mode(SerialLane lane, const RadioTypeRow& row, const ChannelRecord& ch) {
  if (tt550_type(row)) tt550_tune_channel(lane, ch);
}
void rx_split(SerialLane lane, const RadioTypeRow& row, const ChannelRecord& w) {
  if (tt550_type(row)) rx_set_mode(lane, row, w.rx_mode), rx_set_freq(lane, row, hz_of(w.rx_freq_hz));
}

void rx_attenuator(SerialLane lane, const RadioTypeRow& row, bool on) {
  if (rx33x(row)) send(lane, rx340_text(on ? "K1" : "K3"));
}
void rx_af_gain(SerialLane lane, const RadioTypeRow& row, int level) {
  if (tt550_type(row)) tt550_cmd(lane, {'V', static_cast<uint8_t>(std::min(255, static_cast<int>(level * 2.55)))});
  else if (tentec_record(row).set == TenTecSet::Rx320) rx320_af(lane, level);
  else if (tentec_record(row).set == TenTecSet::Rx350) send(lane, tentec_cmd("*U", {low8(level)}));
}
// The RX-320 mutes with volume 0 and restores the remembered level; the others set the level.
void rx_mute(SerialLane lane, const RadioTypeRow& row, bool on, int level) {
  if (tentec_record(row).set != TenTecSet::Rx320) {
    rx_af_gain(lane, row, level);
    return;
  }
  int percent;
  {
    std::lock_guard<std::mutex> g(rx320().lock);
    percent = rx320().percent;
  }
  rx320_volume(lane, on ? 0 : percent);
}

void rx_setup_start(SerialLane lane, const RadioTypeRow& row, int) {
  if (tt550_type(row)) tt550_reset(lane);
  else if (tentec_record(row).set == TenTecSet::Rx320) rx320_initialize(lane);
  else if (tentec_record(row).set == TenTecSet::Rx340) send(lane, rx340_text("*R1"));
}

void rx33x_steps(SerialLane lane, const std::string& label) {
  command_then(lane, rx340_bandwidth(2700), label + " Filter set to 2700hz");
  command_then(lane, rx340_text("K3"), label + " Attenuator set to OFF");
  command_then(lane, rx340_text("Q0"), label + " SQUELCH set to OFF");
  command_then(lane, rx340_agc(3), label + " AGC set to FAST");
  command_then(lane, rx340_text("N0"), label + " NOTCH set to OFF");
  command_then(lane, rx340_text("P0.000"), label + " PBS set to OFF");
}

void rx_setup_commands(SerialLane lane, const RadioTypeRow& row, const RadioSetupRow&) {
  const bool disabled = driver_preconfig_disabled() != 0;
  switch (tentec_record(row).set) {
    case TenTecSet::Tt550: case TenTecSet::Tt550Ma: {
      const std::string p = "Pegasus TT550";
      radio_setup_line(p + (tentec_record(row).set == TenTecSet::Tt550 ? " being initialized for AUX port" : " being initialized for MIC/AUX port"));
      if (disabled) {
        radio_setup_line(kPreconfigDisabledLine);
      } else {
        radio_setup_line(p + " AGC set to FAST");
        tt550_cmd(lane, {'B', 0}), radio_pause_ms(lane, kSequencePauseMs), radio_setup_line(p + " ATTENUATOR set to OFF");
        tt550_cmd(lane, {'S', 0}), radio_pause_ms(lane, kSequencePauseMs), radio_setup_line(p + " SQUELCH set to OPEN");
        radio_setup_line("Please set your NOISE BLANKER to OFF");
        tt550_cmd(lane, {'K', 0, 0}), radio_pause_ms(lane, kSequencePauseMs);
        lines({"Pegasus TT550 NOISE REDUCTION set to OFF", "Pegasus TT550 NOTCH set to OFF"});
      }
      radio_setup_line(p + " has been initialized for MIC/AUX port");
      return;
    }
    case TenTecSet::Rx320:
      lines({"RX-320 being initialized", "RX-320 Filter set to 2700hz", "RX-320 AGC set to FAST",
             "RX-320 LINE OUT set to 50%"});
      radio_set_af_level(lane, 70);
      lines({"RX-320 SPEAK OUT set to 70%", "RX-320 has been initialized"});
      return;
    case TenTecSet::Rx330: case TenTecSet::Rx331: {
      // No switch test: the commands always go out.
      const std::string label = tentec_record(row).set == TenTecSet::Rx330 ? "RX-330" : "RX-331";
      radio_setup_line(label + " being initialized");
      send(lane, rx340_text("*R1")), radio_pause_ms(lane, kSequencePauseMs);
      rx33x_steps(lane, label);
      radio_setup_line(label + " has been initialized");
      return;
    }
    case TenTecSet::Rx340:
      radio_setup_line("RX-340 being initialized");
      if (disabled) radio_setup_line(kPreconfigDisabledLine);
      else rx33x_steps(lane, "RX-340");
      radio_setup_line("RX-340 has been initialized");
      return;
    case TenTecSet::Rx350: tt538_setup(lane, "RX350", true); return;
    default: return;
  }
}

void rx_on_reply(SerialLane lane, const uint8_t* frame, int length) {
  const TenTecSet set = tentec_record(configured_radio()).set;
  if (set == TenTecSet::Tt550 || set == TenTecSet::Tt550Ma) tt550_on_reply(lane, frame, length);
  else if (set == TenTecSet::Rx320) rx320_on_reply(lane, frame, length);
  else cat_ack();  // RX-330, RX-331, RX-340, RX-350
}

void rx_on_timer(SerialLane lane, int id) {
  const TenTecSet set = tentec_record(configured_radio()).set;
  if (set == TenTecSet::Tt550 || set == TenTecSet::Tt550Ma) tt550_on_timer(lane, id);
}

// The transceivers' model timer: the TT-585's next key.
void tx_on_timer(SerialLane lane, int id) {
  if (id != EV_SKANTI_TIMER || tentec_record(configured_radio()).set != TenTecSet::Tt585) return;
  tt585_next(lane, tt585());
}

}  // namespace

const FamilyOps kTenTecOps{
    .built = true,
    .set_freq = tx_set_freq,
    .set_mode = tx_set_mode,
    .ptt_on = tx_ptt_on,
    .ptt_off = tx_ptt_off,
    .channel_freq_mode = tx_channel,
    .tune_channel = tx_manual_tune,
    .set_freq_mode = tx_manual_tune,
    .split_freq_mode = tx_split,
    .prepare_tx = tx_prepare,
    .scan_split = tx_scan_split,
    .attenuator = tx_attenuator,
    .set_af_gain = tx_af_gain,
    .mute_af_gain = tx_af_gain,
    .select_antenna = tx_antenna,
    .setup_commands = tx_setup_commands,
    .store_channel = tx_store_channel,
    .keepalive = tx_keepalive,
    .on_reply = ack_reply,
    .on_timer = tx_on_timer,
};

const FamilyOps kTenTecReceiverOps{
    .built = true,
    .set_freq = rx_set_freq,
    .set_mode = rx_set_mode,
    .ptt_on = rx_ptt_on,
    .ptt_off = rx_ptt_off,
    .raw_key = rx_raw_key,
    .channel_freq_mode = rx_channel,
    .tune_channel = rx_manual_tune,
    .set_freq_mode = rx_freq_mode,
    .split_freq_mode = rx_split,
    .attenuator = rx_attenuator,
    .set_af_gain = rx_af_gain,
    .mute = rx_mute,
    .setup_start = rx_setup_start,
    .setup_commands = rx_setup_commands,
    .on_reply = rx_on_reply,
    .on_timer = rx_on_timer,
};

}  // namespace vesk
