// The Harris family's operations, by the command set its type row names (`harris_set`: the
// RF-350, the RF-350 ALK and its TNC variant, RF350KWT, RF5022, RF5800, RF590, RF590A and
// RF3200); the RF-350 ALK's keep-alive, delayed frequency load (timer 1086) and memory update
// (timer 1087).
//
// The memory update is asked without holding the engine (headless: written, since with the
// memory channels on the station selects channels by their memory number) and writes one
// channel per 1.8 s step of timer 1087, each only while the radio queue has room.
#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "db/options.h"
#include "db/scan.h"
#include "db/tables.h"
#include "platform/station.h"
#include "radio/channel.h"
#include "radio/drivers/cat_contract.h"
#include "radio/family_ops.h"
#include "radio/makes/harris/harris.h"
#include "radio/makes/harris/harris_record.h"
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
bool alk(const RadioTypeRow& row) { return harris_record(row).set == HarrisSet::Rf350Alk; }
bool alk_tnc(const RadioTypeRow& row) { return alk(row) && harris_record(row).alk_tnc; }
bool rf5800(const RadioTypeRow& row) { return harris_record(row).set == HarrisSet::Rf5800; }

constexpr int kAlkPollMs = 3000;
constexpr int kAlkFreqLoadTimer = EV_ALK_FREQ_LOAD_TIMER, kAlkFreqLoadMs = 8000;
constexpr int kAlkMemoryTimer = EV_ALK_MEMORY_TIMER, kAlkMemoryPromptMs = 12000, kAlkMemoryStepMs = 1800;
constexpr int kAlkQueueRoom = 8;

struct HarrisState {
  // Keyed by the sequence (lines) rather than "K"; keying runs on the audio thread too, the
  // keep-alive on the worker. The rest is the worker's alone.
  std::atomic<int> line_keyed{0};
  int setup_step = 0;              // which of the three ALK start steps runs next
  int next_memory = 0;             // 0: no memory update running, else the next channel
};
HarrisState& harris_state() { return station().state<HarrisState>(); }

// ---- RF-350 ALK ----

void alk_send(SerialLane lane, const char* text) { send(lane, harris_text(text, '\n')); }
void alk_letter(SerialLane lane, char letter) { send(lane, harris_text(std::string(1, letter), 0)); }
void alk_freq(SerialLane lane, uint32_t hz) { send(lane, harris_text(rf350alk_freq_text(hz), '\n')); }
void alk_mode(SerialLane lane, int mode) {
  if (const char d = rf350_mode_digit(mode)) send(lane, harris_text(std::string("M") + d, '\n'));
}
void alk_channel(SerialLane lane, int number) {
  char t[8];
  std::snprintf(t, sizeof t, "C%02d", number == 0 ? 1 : number % 100);
  alk_send(lane, t);
}
void alk_quote(SerialLane lane, char digit) { alk_send(lane, std::string("\"").append(1, digit).c_str()); }
// The poll letter, which restarts the 3 s chain.
void alk_poll(SerialLane lane, char letter) {
  alk_letter(lane, letter);
  timer_start(EV_RADIO_TX_POLL_TIMER, kAlkPollMs);
}

// ---- the others ----

void rf5022_like(SerialLane lane, const RadioTypeRow& row, const char* rx_head, const char* tx_head, bool rx, uint32_t hz) {
  const std::string digits = rf5800(row) ? harris_mhz_text(hz) : rf5022_digits(hz);
  send(lane, harris_text(std::string(rx ? rx_head : tx_head) + digits));
}
void rx_freq(SerialLane lane, const RadioTypeRow& row, uint32_t hz) {
  rf5022_like(lane, row, rf5800(row) ? "RXFREQ " : "RXF ", nullptr, true, hz);
}
void tx_freq(SerialLane lane, const RadioTypeRow& row, uint32_t hz) {
  rf5022_like(lane, row, nullptr, rf5800(row) ? "TXFREQ " : "TXF ", false, hz);
}

// The transmit frequency alone, for the radios that take it apart from the receive one.
void set_tx_freq(SerialLane lane, const RadioTypeRow& row, uint32_t hz) {
  if (harris_record(row).set == HarrisSet::Rf5022 || rf5800(row)) tx_freq(lane, row, hz);
}

void freq(SerialLane lane, const RadioTypeRow& row, uint32_t hz) {
  char t[32];
  switch (harris_record(row).set) {
    case HarrisSet::Rf350Alk: alk_freq(lane, hz); return;
    case HarrisSet::Rf350Kwt:
      std::snprintf(t, sizeof t, "$1F%8.6f", hz / 1e6);
      send(lane, harris_text(t));
      return;
    case HarrisSet::Rf5022: case HarrisSet::Rf5800: rx_freq(lane, row, hz); return;
    case HarrisSet::Rf590a:
      std::snprintf(t, sizeof t, "$1,F%8.6f", hz / 1e6);
      send(lane, harris_text(t));
      return;
    case HarrisSet::Rf590: {
      char d[16];
      std::snprintf(d, sizeof d, "%08u", hz % 100000000u);
      const uint8_t commands[] = {0xC1, 0xC3, 0xC5, 0xC7};
      for (int i = 0; i < 4; ++i)
        send(lane, rf590_frame(commands[i], static_cast<uint8_t>((d[2 * i] - '0') << 4 | (d[2 * i + 1] - '0'))));
      return;
    }
    case HarrisSet::None: case HarrisSet::Rf3200: return;  // the RF3200 is tuned by channel
  }
}

void mode(SerialLane lane, const RadioTypeRow& row, int m) {
  switch (harris_record(row).set) {
    case HarrisSet::Rf350Alk: alk_mode(lane, m); return;
    case HarrisSet::Rf350Kwt:
      if (const char d = rf350_mode_digit(m)) send(lane, harris_text(std::string("$1M") + d));
      return;
    case HarrisSet::Rf5022: case HarrisSet::Rf5800:
      if (const char* f = rf5022_mode(m)) send(lane, harris_text(std::string("MODE ") + f));
      return;
    case HarrisSet::Rf590a:
      if (const char d = rf590a_mode_digit(m)) send(lane, harris_text(std::string("$1,D") + d));
      return;
    case HarrisSet::Rf590:
      if (const int v = rf590_mode_value(m); v >= 0) send(lane, rf590_frame(0xC9, static_cast<uint8_t>(v)));
      return;
    case HarrisSet::None: case HarrisSet::Rf3200: return;
  }
}

void rf3200_channel(SerialLane lane, int number) { send(lane, harris_text(rf3200_channel_text(number))); }

// ---- the family's operations ----

void set_mode(SerialLane lane, const RadioTypeRow& row, int m) {
  if (!harris_record(row).set_mode_silent) mode(lane, row, m);
}

void ptt_on(KeyPass, SerialLane lane, const RadioTypeRow& row, int) {
  if (row.ptt_on_text != nullptr) send(lane, harris_text(row.ptt_on_text));
}
void ptt_off(KeyPass, SerialLane lane, const RadioTypeRow& row) {
  if (row.ptt_off_text != nullptr) send(lane, harris_text(row.ptt_off_text));
}

// The RF-350 ALK keys on the letter "K" and releases on "U" (its keep-alive's letters); the
// others on their row's key texts.
int raw_key(const RadioTypeRow& row, const uint8_t* bytes, int length) {
  if (alk(row)) return cat_raw_key(bytes, length, harris_text("K", 0), harris_text("U", 0));
  if (row.ptt_on_text == nullptr || row.ptt_off_text == nullptr) return 0;
  return cat_raw_key(bytes, length, harris_text(row.ptt_on_text), harris_text(row.ptt_off_text));
}

bool line_keying() { return db_get_rts_ptt() == 1 || db_get_dtr_ptt() == 1; }

// A command of the RF-350 ALK's key and the pause after it.
struct AlkStep {
  const char* command;
  int pause_ms;
};
// The station's own key of an RF-350 ALK: by its keying line, these steps and then the line (the
// TNC variant selects its second input once more); by command, these and then the letter "K".
std::vector<AlkStep> alk_key_steps(const RadioTypeRow& row) {
  if (!line_keying()) return {{",0", 400}};
  std::vector<AlkStep> steps{{",0", 200}};
  if (alk_tnc(row)) steps.push_back({",0", 200});
  steps.insert(steps.end(), {{"'1", 200}, {"\"1", 200}});
  return steps;
}

// How long the station's own key runs before the radio is keyed.
int keying_lead_ms(const RadioTypeRow& row) {
  if (!alk(row)) return 0;
  int ms = 0;
  for (const AlkStep& step : alk_key_steps(row)) ms += step.pause_ms;
  return ms;
}

// The RF-350 ALK's keying sequences (whatever the keying lines; they are part of them). The
// other Harris types have none: they take "K On", "$1,K1" and their unkeys as key commands.
// The keying lines and the sound follow a sequence's pauses (radio/keying.cpp, the key-down).
bool keying(KeyPass, SerialLane lane, const RadioTypeRow& row, bool on, bool manual) {
  if (!alk(row)) return false;
  HarrisState& h = harris_state();
  if (on) {
    if (manual) {
      h.line_keyed = 1;
      alk_send(lane, ",0"), radio_pause_ms(lane, 200), alk_send(lane, "'1"), radio_pause_ms(lane, 200), alk_quote(lane, '1'), radio_pause_ms(lane, 200);
      return true;
    }
    if (line_keying()) h.line_keyed = 1;
    for (const AlkStep& step : alk_key_steps(row)) alk_send(lane, step.command), radio_pause_ms(lane, step.pause_ms);
    if (!line_keying()) alk_send(lane, "K"), alk_poll(lane, 'K');
    return true;
  }
  if (manual) {
    h.line_keyed = 0;
    alk_letter(lane, 'U'), alk_poll(lane, 'U'), radio_pause_ms(lane, 200), alk_send(lane, ",0"), radio_pause_ms(lane, 200), alk_quote(lane, '0'), radio_pause_ms(lane, 20);
    return true;
  }
  alk_letter(lane, 'U'), alk_poll(lane, 'U'), radio_pause_ms(lane, 200);
  if (radio_scanning()) alk_send(lane, ",1");
  if (line_keying()) alk_quote(lane, '0'), radio_pause_ms(lane, 200);
  return true;
}

void channel_freq_mode(SerialLane lane, const RadioTypeRow& row, const ChannelRecord& ch) {
  const uint32_t rx = hz_of(ch.rx_freq_hz);
  switch (harris_record(row).set) {
    case HarrisSet::Rf350Alk:
      if (db_get_memory_channels() == 1) {
        alk_channel(lane, ch.number);
        return;
      }
      if (radio_mode_due(ch)) mode(lane, row, ch.rx_mode), radio_mode_remember(ch);
      freq(lane, row, rx);
      return;
    case HarrisSet::Rf5022: case HarrisSet::Rf5800:
      if (radio_mode_due(ch)) mode(lane, row, ch.rx_mode), radio_mode_remember(ch);
      rx_freq(lane, row, rx);
      if (!radio_channel_scanning()) tx_freq(lane, row, hz_of(ch.tx_freq_hz));
      return;
    case HarrisSet::Rf350Kwt: case HarrisSet::Rf590: case HarrisSet::Rf590a:
      freq(lane, row, rx);
      if (radio_mode_due(ch)) mode(lane, row, ch.rx_mode), radio_mode_remember(ch);
      return;
    case HarrisSet::Rf3200: rf3200_channel(lane, ch.number); return;
    case HarrisSet::None: return;
  }
}

void tune_channel(SerialLane lane, const RadioTypeRow& row, const ChannelRecord& ch) {
  const uint32_t rx = hz_of(ch.rx_freq_hz);
  switch (harris_record(row).set) {
    case HarrisSet::Rf350Alk: mode(lane, row, ch.rx_mode), radio_pause_ms(lane, 200), freq(lane, row, rx); return;
    case HarrisSet::Rf5022: case HarrisSet::Rf5800: rx_freq(lane, row, rx), tx_freq(lane, row, rx), mode(lane, row, ch.rx_mode); return;
    case HarrisSet::Rf590: case HarrisSet::Rf590a: freq(lane, row, rx), mode(lane, row, ch.rx_mode); return;
    case HarrisSet::None: case HarrisSet::Rf350Kwt: case HarrisSet::Rf3200: return;
  }
}

void set_freq_mode(SerialLane lane, const RadioTypeRow& row, const ChannelRecord& ch) {
  switch (harris_record(row).set) {
    case HarrisSet::Rf350Alk: mode(lane, row, ch.rx_mode), freq(lane, row, hz_of(ch.rx_freq_hz)); return;
    case HarrisSet::Rf350Kwt: freq(lane, row, hz_of(ch.rx_freq_hz)), mode(lane, row, ch.rx_mode); return;
    case HarrisSet::Rf5022: case HarrisSet::Rf5800:
      mode(lane, row, ch.rx_mode), rx_freq(lane, row, hz_of(ch.rx_freq_hz)), tx_freq(lane, row, hz_of(ch.tx_freq_hz));
      return;
    case HarrisSet::Rf3200: rf3200_channel(lane, ch.number); return;
    case HarrisSet::None: case HarrisSet::Rf590: case HarrisSet::Rf590a: return;
  }
}

void split_freq_mode(SerialLane lane, const RadioTypeRow& row, const ChannelRecord& w) {
  if (harris_record(row).set == HarrisSet::Rf3200) {
    ChannelRecord scan{};
    if (db_copy_channel(db_current_scan_channel(), &scan) >= 0) rf3200_channel(lane, scan.number);
    return;
  }
  set_freq_mode(lane, row, w);
}

void prepare_tx(SerialLane lane, const RadioTypeRow& row, int tx_hz, int tx_mode, bool) {
  switch (harris_record(row).set) {
    case HarrisSet::Rf5022: case HarrisSet::Rf5800: tx_freq(lane, row, hz_of(tx_hz)), mode(lane, row, tx_mode); return;
    case HarrisSet::Rf350Alk:
      if (!alk_tnc(row)) {
        alk_send(lane, ",0");
        return;
      }
      alk_send(lane, ",0"), radio_pause_ms(lane, 200), alk_send(lane, ",0"), radio_pause_ms(lane, 200), alk_send(lane, "'1"), radio_pause_ms(lane, 200), alk_quote(lane, '0');
      return;
    default: return;
  }
}

void scan_split(SerialLane lane, const RadioTypeRow& row, bool on) {
  if (!alk(row)) return;
  if (on) {
    alk_send(lane, ",1"), radio_pause_ms(lane, 500), alk_send(lane, ",1"), radio_pause_ms(lane, 500);
    return;
  }
  if (alk_tnc(row)) alk_send(lane, "'1"), radio_pause_ms(lane, 200);
  alk_send(lane, ",0"), radio_pause_ms(lane, 200), alk_send(lane, ",0"), radio_pause_ms(lane, 200);
}

void attenuator(SerialLane lane, const RadioTypeRow& row, bool on) {
  if (harris_record(row).set == HarrisSet::Rf590a) send(lane, harris_text(on ? "$1,A20" : "$1,A0"));
}

void mute(SerialLane lane, const RadioTypeRow& row, bool on, int) {
  if (alk(row)) alk_send(lane, on ? "(0" : "(1");
}
// The link hooks' muting: the ALK also leaves or starts its scanning.
void link_mute(SerialLane lane, const RadioTypeRow& row, bool linked) {
  if (!alk(row)) return;
  if (linked) {
    alk_send(lane, "(1");
    if (alk_tnc(row)) radio_pause_ms(lane, 20), alk_send(lane, ",0"), radio_pause_ms(lane, 200), alk_send(lane, "'1"), radio_pause_ms(lane, 200);
    else radio_pause_ms(lane, 200), alk_send(lane, ",0"), radio_pause_ms(lane, 200);
  } else {
    alk_send(lane, "(0");
    if (alk_tnc(row)) radio_pause_ms(lane, 20), alk_send(lane, ",1"), radio_pause_ms(lane, 20);
  }
}

int keepalive(SerialLane lane, const RadioTypeRow& row) {
  if (!alk(row)) return 0;
  const bool key = harris_state().line_keyed.load() != 1 && radio_flags().ptt_active_flag.load() == 1;
  alk_letter(lane, key ? 'K' : 'U');
  return kAlkPollMs;
}

// ---- set-up ----

void setup_before_port(SerialLane, const RadioSetupRow& setup) {
  harris_state().setup_step = 0;
  if (const char* opening = radio_type_row(setup.type).setup_before_port_line) radio_setup_line(opening);
}

// The three start steps of the RF-350 ALK: polling ("?" and the first "U"), "'1", quote-0.
void setup_start(SerialLane lane, const RadioTypeRow& row, int) {
  if (!alk(row)) return;
  const int step = harris_state().setup_step++;
  switch (step) {
    case 0: alk_send(lane, "?"), alk_poll(lane, 'U'); break;
    case 1: alk_send(lane, "'1"); break;
    case 2: alk_quote(lane, '0'); break;
    default: break;
  }
}

void setup_commands(SerialLane lane, const RadioTypeRow& row, const RadioSetupRow&) {
  const bool disabled = driver_preconfig_disabled() != 0;
  const std::string label = row.setup_label != nullptr ? row.setup_label : "";
  switch (harris_record(row).set) {
    case HarrisSet::None: case HarrisSet::Rf350Kwt: radio_setup_line(label + " initialization completed"); return;
    case HarrisSet::Rf350Alk: {
      radio_setup_line(label + " supports BPF bypass for QS/S");
      if (disabled) {
        radio_setup_line(kPreconfigDisabledLine);
      } else {
        timer_start(kAlkFreqLoadTimer, kAlkFreqLoadMs);
        radio_setup_line(label + " set AGC to FAST");
        if (db_get_memory_channels() == 1) {
          harris_state().next_memory = 0;
          timer_start(kAlkMemoryTimer, kAlkMemoryPromptMs);
        }
      }
      if (!alk_tnc(row)) radio_setup_line(label + " initialization completed");
      return;
    }
    case HarrisSet::Rf5022: case HarrisSet::Rf5800: {
      if (disabled) {
        radio_setup_line(kPreconfigDisabledLine);
      } else {
        send(lane, harris_text(rf5800(row) ? "AGC FA" : "AG FA")), radio_pause_ms(lane, 200);
        radio_setup_line(label + " set AGC to FAST");
      }
      radio_setup_line(label + " initialization completed");
      return;
    }
    case HarrisSet::Rf590: radio_setup_line("RF-590 being initialized"), radio_setup_line("RF-590 has been initialized"); return;
    case HarrisSet::Rf590a:
      radio_setup_line("RF-590A being initialized");
      if (disabled) {
        radio_setup_line(kPreconfigDisabledLine);
      } else {
        send(lane, harris_text(rf590a_bandwidth_text(2700))), radio_pause_ms(lane, 200), radio_setup_line("RF-590A Filter set to 2700hz");
        radio_setup_line("Please set your NOISE BLANKER to OFF");
        send(lane, harris_text("$1,M1")), radio_pause_ms(lane, 200), radio_setup_line("RF-590A AGC set to FAST");
      }
      radio_setup_line("RF-590A has been initialized");
      return;
    case HarrisSet::Rf3200:
      if (disabled) radio_setup_line(kPreconfigDisabledLine);
      radio_setup_line("Rf-3200 initialization completed");
      return;
  }
}

// Any reply acknowledges where the row says so; the RF350 and the ALK types never do.
void on_reply(SerialLane, const uint8_t*, int) {
  if (radio_type_row(driver_radio_type()).reply_acks) cat_ack();
}

// One step of the memory update: the next channel of the current scan group, in use, when the
// radio queue has room; then the next step 1.8 s later.
void alk_memory_step(SerialLane lane) {
  int n = harris_state().next_memory;
  if (serial_queue_count(SQ_RADIO) >= kAlkQueueRoom) {
    timer_start(kAlkMemoryTimer, kAlkMemoryStepMs);
    return;
  }
  ChannelRecord ch{};
  for (; n <= 256; ++n) {
    const int group = db_get_scan_group();
    if (db_copy_channel(n, &ch) >= 0 && ch.in_use == 1 && (ch.scan_groups >> (group & 31) & 1) != 0) break;
  }
  if (n > 256) {
    harris_state().next_memory = 0;
    return;
  }
  send(lane, harris_text(rf350alk_memory_record(ch), '\n'));
  harris_state().next_memory = n + 1;
  timer_start(kAlkMemoryTimer, kAlkMemoryStepMs);
}

}  // namespace

void radio_harris_timer(SerialLane lane, int id) {
  if (id == kAlkFreqLoadTimer) {
    // "A4", then the working channel's receive frequency, as one command.
    std::string text = "A4\n" + rf350alk_freq_text(hz_of(db_current_channel().rx_freq_hz));
    send(lane, harris_text(text, '\n'));
    radio_pause_ms(lane, 200);
    return;
  }
  if (id != kAlkMemoryTimer) return;
  if (harris_state().next_memory != 0) {
    alk_memory_step(lane);
    return;
  }
  radio_ask({"Update Harris Memories", "Update radio memories to match current Scan Group", true,
             "no operator to answer: writing the memories (the memory channels are on)"},
            [lane](bool yes) {
              if (yes) rf350alk_write_all_channels(lane);
            });
}

void rf350alk_write_all_channels(SerialLane lane) {
  harris_state().next_memory = 1;
  alk_memory_step(lane);
}

const FamilyOps kHarrisOps{
    .built = true,
    .set_freq = freq,
    .set_mode = set_mode,
    .ptt_on = ptt_on,
    .ptt_off = ptt_off,
    .keying = keying,
    .keying_lead_ms = keying_lead_ms,
    .raw_key = raw_key,
    .channel_freq_mode = channel_freq_mode,
    .tune_channel = tune_channel,
    .set_freq_mode = set_freq_mode,
    .split_freq_mode = split_freq_mode,
    .prepare_tx = prepare_tx,
    .scan_split = scan_split,
    .attenuator = attenuator,
    .mute = mute,
    .link_mute = link_mute,
    .setup_before_port = setup_before_port,
    .setup_start = setup_start,
    .setup_commands = setup_commands,
    .keepalive = keepalive,
    .on_reply = on_reply,
    .set_tx_freq = set_tx_freq,
};

}  // namespace vesk
