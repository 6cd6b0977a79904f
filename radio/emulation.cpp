// The radio emulation port: CI-V frames (an IC-746PRO at address 66) and Kenwood-style text
// commands (a TS-480, "ID020;"). Frequency, mode and keying requests reach the radio; the
// queries a logging or digital-mode program makes are answered from the current channel or
// with fixed texts. Each answer leaves at once (the program never acknowledges). Two requests
// are handled more safely than a radio's own rules would: a tuner request (1C 01 01) does not
// key the transmitter, and every frequency digit is read (144 MHz is not taken for 44 MHz; the
// bounds then apply). A request the program sends again at once (it retries what was answered
// otherwise than it expects, or not at all) is answered again but reaches the radio once,
// unless a tune has retuned the radio since.
//
// The program is told what became of each request, as a radio would tell it: a CI-V set command
// is answered OK (FB) when it was carried out and NG (FA) when not (dropped while scanning, held
// while linked, a request the radio type does not take, a command this port does not know), and
// the keying state reads as it is. A text set command is confirmed by its echo, or refused with
// "?;". Programs confirm a text set in one of two ways: by waiting for its echo, or by asking
// the identity at once ("ID;") and taking that answer as the confirmation (where an echo would be
// read in place of the identity). So the echo is held back briefly: an "ID;" that follows at once
// replaces it; anything else, or the end of the hold, lets it go.
#include "radio/emulation.h"

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "db/event_numbers.h"
#include "db/options.h"
#include "db/scan.h"
#include "platform/station.h"
#include "radio/channel.h"
#include "radio/dispatch.h"
#include "radio/drivers/radio_types.h"
#include "radio/family_ops.h"
#include "radio/makes/icom/icom_civ.h"
#include "radio/serial_output.h"
#include "radio/serial_poll.h"
#include "radio/serial_queue.h"
#include "radio/transmitter.h"

namespace vesk {

namespace {

struct EmulState {
  std::atomic<int64_t> freq{0};  // hertz as requested: eleven digits may pass 32 bits
  std::atomic<int> civ_mode{0};
  int text_mode = 0;      // the Kenwood mode number of the last MD set form (worker thread only)
  std::string rx_answer;  // the answer to the next RX; / RX0; (worker thread only)
  std::string held;       // a text set's echo held back (worker thread only)
  int64_t refused_ns = -1;  // when a text set was last refused (worker thread only)
  // The last request put on the radio ("mode 1", "key 1", ...) and when it last came (worker
  // thread only).
  std::string last_set;
  int64_t last_set_ns = 0;
  uint64_t last_set_tunes = 0;  // the radio's tune count then
};
EmulState& emul() { return station().state<EmulState>(); }

// A program whose command was answered otherwise than it expects, or not at all, sends it again
// at once, up to ten times: the same request again within this while, with no other request
// put on the radio between (queries do not count), is a retry.
constexpr int64_t kRetryWindowNs = int64_t{2000} * 1000000;

// How long a text set's echo waits for an "ID;" that would take its place. A program that asks
// the identity after a set writes both at once; this leaves room for it being held up between.
constexpr int kEchoHoldMs = 100;

// Puts request `what` on the radio with `send` (false: the radio type takes no such request,
// nothing went out). A retry of the last request while what that one put there (`stands`)
// still stands is not sent again and counts as done.
template <class Send>
bool put_on_radio(const std::string& what, bool stands, Send&& send) {
  EmulState& e = emul();
  const int64_t now = station().clock().mono_ns();
  const bool retry = what == e.last_set && now - e.last_set_ns <= kRetryWindowNs && stands;
  if (!retry && !send()) return false;
  e.last_set = what;
  e.last_set_ns = now;
  e.last_set_tunes = radio_tune_count();
  return true;
}
// A frequency or mode stands while no tune (the scan's next channel, a manual tune) has retuned
// the radio since it was put there.
bool tuning_stands() { return radio_tune_count() == emul().last_set_tunes; }

// Keys (unkeys) the transmitter; true when it is keyed (released) afterwards.
bool key(bool on) {
  auto& ptt = radio_flags().ptt_active_flag;
  return put_on_radio(on ? "key 1" : "key 0", ptt.load() == (on ? 1 : 0), [&] {
    if (!on) {
      transmitter_unkey_by_hand(SerialLane::here());  // a closed radio port still drops the lines and counts it released
      return ptt.load() == 0;
    }
    if (radio_flags().radio_linked_flag.load() == 1) {
      if (auto& twa = serial_poll_hooks().timer_start_twa) twa();
    }
    return transmitter_key_by_hand(SerialLane::here()) == 1;
  });
}

constexpr uint8_t kOwn = 0x66, kController = 0xE0;
constexpr int kLowestHz = 10000, kHighestHz = 88000000;

void answer(std::initializer_list<uint8_t> body) {
  std::vector<uint8_t> f{0xFE, 0xFE, kController, kOwn};
  f.insert(f.end(), body);
  f.push_back(0xFD);
  emul_send(SerialLane::here(), f.data(), static_cast<int>(f.size()));
  emul_send_ack();
}

// Scanning without a link: the request is dropped (and the rest of the frame with it).
bool scanning_gate() { return db_get_scan_active() == 1 && radio_flags().radio_linked_flag.load() == 0; }
bool rms_block() { return db_get_rms_block() == 1; }
bool read_back() { return db_get_rms_block() == 1 || db_get_radio_server() == 1; }

int mode_code(uint8_t civ) {
  switch (civ) {
    case 0x00: return MODE_LSB;
    case 0x01: return MODE_USB;
    case 0x02: return MODE_AM;
    case 0x03: return MODE_CW;
    case 0x04: return MODE_RTTY;
    case 0x05: return MODE_FM;
    case 0x06: return MODE_FMW;
    case 0x07: return MODE_CW_R;
    case 0x08: return MODE_FSK_R;
    case 0x12: return 23;
    case 0x13: return 24;
    default: return MODE_USB;
  }
}

// The frequency of bytes 5 to 9 (least significant pair first); a nibble above 9 ends it.
int civ_freq(const uint8_t* f) {
  int64_t value = 0;
  for (int byte = 9; byte >= 5; --byte) {
    for (int shift = 4; shift >= 0; shift -= 4) {
      const int d = (f[byte] >> shift) & 0x0F;
      if (d > 9) return static_cast<int>(value);
      value = value * 10 + d;
    }
  }
  return value > kHighestHz ? kHighestHz : static_cast<int>(value);
}

// The data-mode request for the configured type (byte 5: 04 or 06; `long_form`: 9 bytes); false
// when the type takes none. Data mode off is done where the type has no data-mode command of
// its own: the mode requests put such a radio in the plain modes.
bool data_mode(uint8_t sub, bool on, bool long_form) {
  const RadioTypeRow& row = configured_radio();
  // A CI-V radio takes the request in its own data-mode form.
  if (civ_takes_data_mode(row, sub, long_form)) {
    on ? civ_data_mode_on(SerialLane::here()) : civ_data_mode_off(SerialLane::here());
    return true;
  }
  if (!on) return !civ_takes_data_mode(row, 0x04, false) && !civ_takes_data_mode(row, 0x06, false) &&
                  !civ_takes_data_mode(row, 0x04, true) && !civ_takes_data_mode(row, 0x06, true);
  if ((sub != 0x04 && sub != 0x06) || radio_ops(row).set_mode == nullptr) return false;
  switch (row.emulation_data_mode) {
    case EmulationDataMode::UsbD: radio_ops(row).set_mode(SerialLane::here(), row, MODE_USB_D); return true;
    case EmulationDataMode::DataMode: radio_ops(row).set_mode(SerialLane::here(), row, 14); return true;
    case EmulationDataMode::DataModeLongForm:
      if (!long_form) return false;
      radio_ops(row).set_mode(SerialLane::here(), row, 14);
      return true;
    case EmulationDataMode::None: return false;
  }
  return false;
}

struct Fixed {
  uint8_t cmd;
  int sub;  // -1: any
  std::vector<uint8_t> data;
};
const std::vector<Fixed>& fixed_answers() {
  static const std::vector<Fixed> kFixed = {
      {0x11, -1, {0x00}},         {0x12, -1, {0x00}},         {0x1A, 0x03, {0x1F}},       {0x1A, 0x08, {0x01}},
      {0x1A, 0x07, {0x00}},       {0x14, 0x01, {0x80}},       {0x14, 0x02, {0xFF}},       {0x14, 0x03, {0x00}},
      {0x14, 0x06, {0x00}},       {0x14, 0x07, {0x80}},       {0x14, 0x08, {0x80}},       {0x14, 0x0C, {0x80}},
      {0x14, 0x0D, {0x80}},       {0x15, 0x01, {0x01}},       {0x15, 0x02, {0x01, 0x20}}, {0x15, 0x11, {0x02, 0x13}},
      {0x15, 0x12, {0x00, 0x48}}, {0x15, 0x13, {0x00, 0x60}}, {0x16, 0x02, {0x00}},       {0x16, 0x12, {0x00}},
      {0x16, 0x22, {0x00}},       {0x16, 0x40, {0x00}},       {0x16, 0x41, {0x00}},       {0x16, 0x42, {0x00}},
      {0x16, 0x43, {0x00}},       {0x16, 0x44, {0x00}},       {0x16, 0x45, {0x00}},       {0x16, 0x46, {0x00}},
      {0x16, 0x47, {0x00}},       {0x16, 0x48, {0x00}},       {0x16, 0x49, {0x00}},       {0x16, 0x4B, {0x00}},
      {0x16, 0x4C, {0x00}},       {0x1C, 0x00, {0x00}},       {0x1A, 0x06, {0x00}},       {0x1C, 0x01, {0x00}},
  };
  return kFixed;
}

// A set command's outcome: OK (FB) or NG (FA).
void civ_outcome(bool done) { answer({static_cast<uint8_t>(done ? 0xFB : 0xFA)}); }

void handle_civ(const uint8_t* f, int n) {
  auto at = [&](int i) { return i < n ? f[i] : -1; };
  const int cmd = at(4), sub = at(5);
  if (cmd < 0 || cmd == 0xFB || cmd == 0xFA) return;  // too short for a command, or an OK/NG
  // 1. Identity.
  if (cmd == 0x19 && sub == 0x00) return answer({0x19, kOwn});
  // 2. Set frequency.
  if (cmd == 0x05 && n == 11) {
    if (scanning_gate()) return civ_outcome(false);
    int hz = civ_freq(f);
    if (hz < kLowestHz) hz = kLowestHz;
    emul().freq = hz;
    if (rms_block()) return civ_outcome(true);  // remembered only, as the operator asked
    // While linked the radio stays on the link's frequency.
    return civ_outcome(radio_flags().radio_linked_flag.load() == 0 &&
                       put_on_radio("freq " + std::to_string(hz), tuning_stands(), [&] { return radio_set_freq(hz); }));
  }
  // 3, 4. Set mode (with or without a filter byte).
  if (cmd == 0x06 && (n == 7 || n == 8)) {
    if (read_back()) emul().civ_mode = f[5];
    if (scanning_gate()) return civ_outcome(false);
    if (rms_block()) return civ_outcome(true);
    const int mode = mode_code(f[5]);
    return civ_outcome(put_on_radio("mode " + std::to_string(mode), tuning_stands(), [&] { return radio_set_mode(mode); }));
  }
  // 5 to 8. Data mode.
  if (cmd == 0x1A && ((n == 8 && (at(6) == 0x01 || at(6) == 0x00)) ||
                      (n == 9 && ((at(6) == 0x01 && at(7) == 0x01) || (at(6) == 0x00 && at(7) == 0x00))))) {
    if (scanning_gate()) return civ_outcome(false);
    if (rms_block()) return civ_outcome(true);
    const std::string what = "data " + std::to_string(f[5]) + " " + std::to_string(at(6)) + " " + std::to_string(n);
    return civ_outcome(put_on_radio(what, tuning_stands(), [&] { return data_mode(f[5], at(6) == 0x01, n == 9); }));
  }
  // 9, 10. Transmit and receive (sub-command 00); a tuner request (01) does not key.
  if (cmd == 0x1C && n == 8 && sub == 0x00 && (at(6) == 0x01 || at(6) == 0x00)) {
    if (scanning_gate()) return civ_outcome(false);
    return civ_outcome(key(at(6) == 0x01));
  }
  // 11. Read frequency, twice.
  if (cmd == 0x03) {
    const int64_t hz = read_back() ? emul().freq.load() : db_get_current_rx_freq();
    const auto v = static_cast<uint64_t>(hz < 0 ? 0 : hz);
    auto pair = [&](uint64_t div) { return static_cast<uint8_t>((v / div % 10) | (v / (div * 10) % 10) << 4); };
    for (int i = 0; i < 2; ++i) answer({0x03, pair(1), pair(100), pair(10000), pair(1000000), pair(100000000)});
    return;
  }
  // 12. Read mode.
  if (cmd == 0x04) {
    const int m = db_get_current_rx_mode();
    return answer({0x04, static_cast<uint8_t>(read_back() ? emul().civ_mode.load()
                                                          : (m == MODE_LSB || m == MODE_LSB_D ? 0x00 : 0x01))});
  }
  // The transmit state as it is.
  if (cmd == 0x1C && sub == 0x00 && n == 7)
    return answer({0x1C, 0x00, static_cast<uint8_t>(radio_flags().ptt_active_flag.load() == 1 ? 0x01 : 0x00)});
  // The data mode (the form of the IC-746PRO and its kin, 06, and of the IC-7200 and IC-703, 04):
  // on while the channel receives in a data mode.
  if (cmd == 0x1A && (sub == 0x06 || sub == 0x04) && n == 7) {
    const int m = db_get_current_rx_mode();
    return answer({0x1A, static_cast<uint8_t>(sub), static_cast<uint8_t>(m == MODE_USB_D || m == MODE_LSB_D ? 0x01 : 0x00)});
  }
  // 13 to 48. Fixed answers to the queries (a set command of the same numbers is not carried out).
  for (const Fixed& x : fixed_answers()) {
    if (cmd != x.cmd || (x.sub >= 0 && sub != x.sub) || n != (x.sub >= 0 ? 7 : 6)) continue;
    std::vector<uint8_t> full{0xFE, 0xFE, kController, kOwn, x.cmd};
    if (x.sub >= 0) full.push_back(static_cast<uint8_t>(x.sub));
    full.insert(full.end(), x.data.begin(), x.data.end());
    full.push_back(0xFD);
    emul_send(SerialLane::here(), full.data(), static_cast<int>(full.size()));
    emul_send_ack();
    return;
  }
  // Anything else this port does not carry out.
  civ_outcome(false);
}


// ---- text commands (a Kenwood-style radio whose identity is "ID020;") ----

void say(const std::string& t) {
  emul_send(SerialLane::here(), reinterpret_cast<const uint8_t*>(t.data()), static_cast<int>(t.size()));
  emul_send_ack();
}

// The echo held back goes out now.
void release_echo() {
  EmulState& e = emul();
  if (e.held.empty()) return;
  const std::string t = std::move(e.held);
  e.held.clear();
  say(t);
}
// A set's echo, held back for an "ID;" that may take its place (where nothing can hold it, it
// goes at once).
void echo(const std::string& t) {
  release_echo();
  auto& start = serial_timer_hooks().start;
  if (!start) return say(t);
  emul().held = t;
  start(EV_RADIO_EMULATION_ECHO_TIMER, kEchoHoldMs);
}
// A set that was not carried out. An identity check that follows at once fails with it.
void refuse() {
  release_echo();
  say("?;");
  emul().refused_ns = station().clock().mono_ns();
}

// Eleven digits of hertz (leading zeros), whatever the frequency.
std::string eleven(int64_t hz) {
  char t[24];
  std::snprintf(t, sizeof t, "%011lld", static_cast<long long>(hz < 0 ? 0 : hz));
  return t;
}
char channel_mode_digit() {
  const int m = db_get_current_rx_mode();
  return m == MODE_LSB || m == MODE_LSB_D ? '1' : '2';
}

struct TextMode {
  int code;
  int number;
};
TextMode text_mode(char c) {
  switch (c) {
    case '1': return {MODE_LSB, 1};
    case '2': return {MODE_USB, 2};
    case '3': return {MODE_CW, 3};
    case '4': return {MODE_FM, 4};
    case '5': return {MODE_AM, 5};
    case '6': return {MODE_FSK, 6};
    case '7': return {MODE_CW_R, 7};
    case '9': return {MODE_FSK_R, 9};
    default: return {MODE_USB, 2};
  }
}

// The fixed entries, in table order: the two letters, the set form's length (0: none; echoed
// whole unless `set_answer`), the read form (its exact text; empty: "XX;"), and the answer.
struct TextEntry {
  const char* letters;
  int set_length;
  const char* read;  // null: no read form
  const char* answer;
  const char* set_answer = nullptr;
};
const std::vector<TextEntry>& text_entries() {
  static const std::vector<TextEntry> k = {
      {"AC", 6, "", "AC000;"},   {"AG", 7, "AG0;", "AG0100;"}, {"GT", 6, "", "GT001;"},  {"AI", 4, "", "AI0;"},
      {"AN", 4, "", "AN1;"},     {"AS", 18, nullptr, ""},      {"BC", 4, "", "BC0;"},    {"BY", 0, "", "BC10;"},
      {"CA", 4, "", "CA0;"},     {"CN", 5, "", "CN00;"},       {"CT", 4, "", "CT0;"},    {"DL", 6, "", "DL000;"},
      {"EX", 10, "", "EX00000000;"}, {"FR", 4, nullptr, ""},   {"FS", 4, "", "FS0;"},    {"FT", 4, "", "FT0;"},
      {"FW", 7, "", "FW0000;"},  {"GT", 6, "", "GT000;"},      {"ID", 0, "", "ID020;"},  {"IS", 7, "", "IS 0000;"},
      {"KS", 6, "", "KS060;"},   {"KY", 28, "", "KY1;", "KY1;"}, {"LK", 5, "", "LK00;"}, {"MC", 6, "", "MC001;"},
      {"MF", 4, "", "MF0;"},     {"MG", 6, "", "MG075;"},      {"ML", 6, "", "ML000;"},
      {"MR", 0, "", "MR000100010000000200000000000000000000010AAAAAAAA;"},
      {"NB", 4, "", "NB0;"},     {"NL", 6, "", "NL000;"},      {"NR", 4, "", "NR0;"},    {"OP", 0, "", "OP100;"},
      {"PA", 4, "", "PA00;"},    {"PB", 4, "", "PB000;"},      {"PC", 6, "", "PC200;"},  {"PL", 9, "", "PL050050;"},
      {"PR", 4, "", "PR0;"},     {"PS", 4, "", "PS1;"},        {"QR", 5, "", "QR00;"},   {"RA", 5, "", "RA0000;"},
      {"RD", 8, "", "RD1;"},     {"RG", 6, "", "RG100;"},      {"RL", 5, "", "RL00;"},   {"RM", 4, "", "RM10000;"},
      {"RS", 0, "", "RS0;"},     {"RT", 4, "", "RT0;"},        {"RC", 0, "", "RC;"},     {"SQ", 7, "SQ0;", "SQ0000;"},
      {"SQ", 0, "", "SQ0000;"},  {"SH", 0, "", "SH0801;"},     {"SD", 0, "", "SD1000;"}, {"SL", 0, "", "SL06;"},
      {"SM", 0, "SM0;", "SM0011;"}, {"TN", 0, "", "TN00;"},    {"TO", 0, "", "TO0;"},    {"TS", 0, "", "TS0;"},
      {"VD", 0, "", "VD1500;"},  {"VG", 0, "", "VD005;"},      {"VX", 0, "", "VX0;"},
  };
  return k;
}

void handle_text(const std::string& f) {
  const int n = static_cast<int>(f.size());
  EmulState& e = emul();
  const bool rx_query = read_back();
  // FA and FB set forms, anchored at the end: F, A or B, eleven characters ending in 0, ";".
  if (n >= 14) {
    const std::string tail = f.substr(static_cast<std::size_t>(n - 14));
    if (tail[0] == 'F' && tail[1] == 'A' && tail[12] == '0') {
      // Every digit: eleven of them pass 32 bits, so the number is clamped before it is narrowed.
      const int64_t hz = std::strtoll(tail.substr(2, 11).c_str(), nullptr, 10);
      if (rms_block()) {
        e.freq = hz;  // remembered only, as the operator asked
        return echo(tail);
      }
      if (scanning_gate()) return refuse();
      e.freq = hz;
      const int clamped = static_cast<int>(hz < kLowestHz ? kLowestHz : hz > kHighestHz ? kHighestHz : hz);
      // While linked the radio stays on the link's frequency.
      if (radio_flags().radio_linked_flag.load() != 0) return refuse();
      radio_set_vfo_freq(clamped);
      const bool done =
          put_on_radio("freq " + std::to_string(clamped), tuning_stands(), [&] { return radio_set_freq(clamped); });
      return done ? echo(tail) : refuse();
    }
    if (tail[0] == 'F' && tail[1] == 'B' && tail[12] == '0') echo(tail);
  }
  if (f == "FA;") say("FA" + eleven(rx_query ? e.freq.load() : db_get_current_rx_freq()) + ";");
  if (f == "FB;") say("FB" + eleven(db_get_current_tx_freq()) + ";");
  if (n == 4 && f.compare(0, 2, "MD") == 0) {
    const char c = f[2];
    e.text_mode = text_mode(c).number;
    if (rms_block()) return echo(std::string("MD") + c + ";");
    if (scanning_gate()) return refuse();
    const int mode = text_mode(c).code;
    const bool done = put_on_radio("mode " + std::to_string(mode), tuning_stands(), [&] { return radio_set_mode(mode); });
    return done ? echo(std::string("MD") + c + ";") : refuse();
  }
  if (f == "MD;") say(rx_query ? "MD" + std::to_string(e.text_mode % 10) + ";" : std::string("MD") + channel_mode_digit() + ";");
  if (f == "IF;") {
    const int64_t hz = rx_query ? e.freq.load() : db_get_current_rx_freq();
    const char mode = rx_query ? static_cast<char>('0' + e.text_mode % 10) : channel_mode_digit();
    const char transmitting = radio_flags().ptt_active_flag.load() == 1 ? '1' : '0';  // byte 28
    say("IF" + eleven(hz) + "     +000000000" + transmitting + mode + "000000 ;");
  }
  if (n == 6 && f.compare(0, 2, "AS") == 0) say("AS007" + eleven(db_get_current_rx_freq()) + channel_mode_digit() + ";");
  // Transmit and receive.
  if (f == "TX;" || f == "TX0;" || f == "TX1;") {
    if (scanning_gate() || !key(true)) return refuse();
    e.rx_answer = f == "TX;" ? "RX;" : "RX0;";
    return echo(f == "TX;" ? "TX;" : "TX0;");
  }
  if (f == "RX;" || f == "RX0;") {
    if (scanning_gate() || !key(false)) return refuse();
    if (!e.rx_answer.empty()) echo(e.rx_answer);
    return;
  }
  // The fixed entries, in order; each that matches answers.
  for (const TextEntry& t : text_entries()) {
    if (f.compare(0, 2, t.letters) != 0) continue;
    if (t.set_length > 0 && n == t.set_length) {
      if (t.set_answer != nullptr) say(t.set_answer);
      else echo(f);
    }
    if (t.read != nullptr && f == (*t.read != '\0' ? std::string(t.read) : std::string(t.letters) + ";") &&
        *t.answer != '\0')
      say(t.answer);
  }
}

}  // namespace

int64_t emul_requested_freq() { return emul().freq.load(); }
int emul_requested_civ_mode() { return emul().civ_mode.load(); }

void emul_echo_timer() { release_echo(); }

void emul_handle_frame(const uint8_t* frame, int length) {
  if (frame == nullptr || length <= 0) return;
  // An identity query straight after a set confirms it in place of the echo held back; straight
  // after a refused set it is refused too, so a program that checks its set so learns of the
  // refusal (it takes "?;" alone for a busy radio and reads on).
  EmulState& e = emul();
  const bool check = length == 3 && std::memcmp(frame, "ID;", 3) == 0;
  const bool after_refusal =
      e.refused_ns >= 0 && station().clock().mono_ns() - e.refused_ns <= int64_t{kEchoHoldMs} * 1000000;
  e.refused_ns = -1;
  if (check && after_refusal) return say("?;");
  if (check) e.held.clear();
  else release_echo();
  const uint8_t last = frame[length - 1];
  if (length >= 3 && frame[0] == 0xFE && frame[1] == 0xFE && last == 0xFD) {
    handle_civ(frame, length);
    return;
  }
  if (last == ';') {
    handle_text(std::string(reinterpret_cast<const char*>(frame), static_cast<std::size_t>(length)));
    return;
  }
  emul_send_ack();
}

}  // namespace vesk
