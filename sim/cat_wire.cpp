#include "sim/cat_wire.h"

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <cstdlib>
#include <map>
#include <span>
#include <sstream>
#include <cstring>
#include <cctype>

namespace vesk {

namespace {

bool digits(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// The plain modes' names by their codes on each set; the others are not named.
std::string mode_name(const std::string& table, const std::string& code) {
  std::istringstream in(table);
  for (std::string pair; in >> pair;)
    if (pair.substr(0, pair.find(':')) == code) return pair.substr(pair.find(':') + 1);
  return {};
}
const char* const kKenwoodModes = "1:LSB 2:USB 3:CW 4:FM 5:AM";
const char* const kYaesuModes = "01:LSB 02:USB 03:CW 04:FM 05:AM";
const char* const kCivModes = "0:LSB 1:USB 2:AM 3:CW 5:FM";

// Each decoder reads the whole frames at the start of `wire` (the bytes `at` counts from) and
// returns how many bytes they took: what is left begins a frame still to come.

// The text sets: the Kenwood's ("FA" and "FB" with 11 digits, "FR" the VFO received on, "FT" the
// one transmitted on, "MDn;", "TX;" keys, "RX;" unkeys)
// and the Yaesu's ("FA" with 8 digits, "MD0n;", "TX1;" keys, "TX0;" unkeys).
std::size_t text_told(const std::string& wire, bool yaesu, std::vector<CatTold>& out) {
  const std::size_t digits_of_freq = yaesu ? 8 : 11;
  std::size_t start = 0;
  for (std::size_t end; (end = wire.find(';', start)) != std::string::npos; start = end + 1) {
    const std::string frame = wire.substr(start, end - start);
    const std::string name = frame.substr(0, 2), arg = frame.size() > 2 ? frame.substr(2) : "";
    if (frame == "ID") out.push_back({CatTold::SetUp, start});
    else if (name == "FR" && (arg == "0" || arg == "1") && !yaesu) {
      // Receiving on a VFO transmits on it too, until a "FT" says otherwise.
      out.push_back({CatTold::Split, start, 0});
      out.push_back({CatTold::RxVfo, start, arg[0] - '0'});
    } else if ((name == "FA" || name == "FB") && arg.size() == digits_of_freq && digits(arg))
      out.push_back({CatTold::Freq, start, name == "FB" ? 1 : 0, std::atoll(arg.c_str())});
    else if (name == "FT" && (arg == "0" || arg == "1") && !yaesu) out.push_back({CatTold::TxVfo, start, arg[0] - '0'});
    else if (name == "MD" && (yaesu ? arg.size() == 2 && arg[0] == '0' : arg.size() == 1 && digits(arg)))
      out.push_back({CatTold::Mode, start, 0, 0, mode_name(yaesu ? kYaesuModes : kKenwoodModes, arg)});
    else if (yaesu ? frame == "TX1" : frame == "TX" || frame == "TX0" || frame == "TX1") out.push_back({CatTold::Key, start});
    else if (yaesu ? frame == "TX0" : frame == "RX") out.push_back({CatTold::Unkey, start});
  }
  return start;
}

// The binary frames of the Icom CI-V set: FE FE <to> <from> <command> [data] FD. A frequency
// (05, or 00) is five BCD bytes (four on the older radios), least significant first; a mode 06 (or 01); 07 00 and 07 01
// select VFO A and B (07 D0 and D1 the main and sub receiver), which the radio receives on and
// the frequencies and modes that follow go to; 0F 00 and 0F 01 put split off and on; 1C 00 01 keys,
// 1C 00 00 unkeys (or the type's own key frames, `keys`). Nothing marks a set-up: what was told
// counts from the start of the wire.
std::size_t civ_told(const std::string& wire, int& vfo, const CatKeyBytes* keys, std::vector<CatTold>& out) {
  std::size_t at = wire.find("\xFE\xFE");
  for (; at != std::string::npos; at = wire.find("\xFE\xFE", at + 2)) {
    const std::size_t end = wire.find('\xFD', at);
    if (end == std::string::npos) return at;
    if (end < at + 5) continue;
    const std::string body = wire.substr(at + 4, end - at - 4);  // the command and its data
    const auto byte = [&](std::size_t i) { return static_cast<uint8_t>(body[i]); };
    if ((byte(0) == 0x05 || byte(0) == 0x00) && (body.size() == 6 || body.size() == 5)) {
      long long hz = 0;
      bool bcd = true;
      for (std::size_t i = body.size() - 1; i >= 1; --i) {
        if ((byte(i) >> 4) > 9 || (byte(i) & 0x0F) > 9) bcd = false;
        hz = hz * 100 + (byte(i) >> 4) * 10 + (byte(i) & 0x0F);
      }
      if (bcd) out.push_back({CatTold::Freq, at, vfo, hz});
    } else if ((byte(0) == 0x06 || byte(0) == 0x01) && body.size() >= 2) {
      out.push_back({CatTold::Mode, at, vfo, 0, mode_name(kCivModes, std::to_string(byte(1)))});
    } else if (byte(0) == 0x07 && body.size() == 2 && (byte(1) <= 0x01 || byte(1) == 0xD0 || byte(1) == 0xD1)) {
      vfo = byte(1) & 0x01;
      out.push_back({CatTold::RxVfo, at, vfo});
    } else if (byte(0) == 0x0F && body.size() == 2 && byte(1) <= 0x01) {
      out.push_back({CatTold::Split, at, byte(1)});
    } else if (keys != nullptr && (body == keys->key || body == keys->unkey)) {
      out.push_back({body == keys->key ? CatTold::Key : CatTold::Unkey, at});
    } else if (keys == nullptr && byte(0) == 0x1C && body.size() == 3 && byte(1) == 0x00 && byte(2) <= 0x01) {
      out.push_back({byte(2) == 0x01 ? CatTold::Key : CatTold::Unkey, at});
    }
    at = end - 1;
  }
  // A last FE may begin the next frame.
  return !wire.empty() && wire.back() == '\xFE' ? wire.size() - 1 : wire.size();
}

// Two BCD digits of a byte, or -1.
int bcd(uint8_t b) { return (b >> 4) > 9 || (b & 0x0F) > 9 ? -1 : (b >> 4) * 10 + (b & 0x0F); }

// The frequency in a five-byte block of `set`'s form (the block's bytes), or -1.
long long five_byte_hz(const CatFiveByteSet& set, const uint8_t* b) {
  int d[3] = {-1, -1, -1};
  long long tens_of_mhz = 0;
  switch (set.form) {
    case CatFiveByteSet::A: d[0] = bcd(b[2]), d[1] = bcd(b[1]), d[2] = bcd(b[0]), tens_of_mhz = b[3]; break;
    case CatFiveByteSet::B: {
      const int top = bcd(b[0]);
      if (top < 0) return -1;
      d[0] = bcd(b[1]), d[1] = bcd(b[2]), d[2] = bcd(b[3]), tens_of_mhz = top;
      break;
    }
    case CatFiveByteSet::C: d[0] = bcd(b[2]), d[1] = bcd(b[3]), d[2] = bcd(b[4]), tens_of_mhz = b[1]; break;
  }
  if (d[0] < 0 || d[1] < 0 || d[2] < 0) return -1;
  return tens_of_mhz * 10000000 + d[0] * 100000LL + d[1] * 1000LL + d[2] * 10LL;
}

std::string hex_byte(uint8_t b) {
  static const char* const kDigits = "0123456789ABCDEF";
  return {kDigits[b >> 4], kDigits[b & 0x0F]};
}

// The five-byte sets: each block is read against its model's set (frequencies for VFO A and B,
// modes, keys, split); blocks of other opcodes are passed over. Nothing marks a set-up.
std::size_t five_byte_told(const CatFiveByteSet& set, const std::string& wire, std::vector<CatTold>& out) {
  std::size_t at = 0;
  for (; at + 5 <= wire.size(); at += 5) {
    uint8_t b[5];
    for (std::size_t i = 0; i < 5; ++i) b[i] = static_cast<uint8_t>(wire[at + i]);
    const uint8_t op = set.form == CatFiveByteSet::C ? b[0] : b[4];
    const uint8_t* params = set.form == CatFiveByteSet::C ? b + 1 : b;
    const auto is = [&](const uint8_t (&block)[5]) {
      bool any = false;
      for (int i = 0; i < 5; ++i) any = any || block[i] != 0;
      return any && std::equal(block, block + 5, b);
    };
    if (is(set.key)) {
      out.push_back({CatTold::Key, at});
    } else if (is(set.unkey)) {
      out.push_back({CatTold::Unkey, at});
    } else if (is(set.split_on) || (set.split_op != 0 && op == set.split_op && params[3] <= 1)) {
      out.push_back({CatTold::Split, at, is(set.split_on) ? 1 : params[3]});
    } else if (is(set.split_off)) {
      out.push_back({CatTold::Split, at, 0});
    } else if (op == set.freq_op || (set.freq_b_op != 0 && op == set.freq_b_op)) {
      const long long hz = five_byte_hz(set, b);
      if (hz >= 0) out.push_back({CatTold::Freq, at, op == set.freq_op ? 0 : 1, hz});
    } else if (op == set.mode_op) {
      const uint8_t value = params[set.mode_byte];
      // A VFO B value where the model has a table of them (the same opcode for both).
      const bool vfo_b = set.modes_b != nullptr && !mode_name(set.modes_b, hex_byte(value)).empty();
      out.push_back({CatTold::Mode, at, vfo_b ? 1 : 0, 0, mode_name(vfo_b ? set.modes_b : set.modes, hex_byte(value))});
    }
  }
  return at;
}

// A Ten-Tec set read where the radio type's own is not known: the keys of every model, "*A" and
// "*M", the tuning words passed over.
constexpr CatTenTecSet kTenTecAny{CatTenTecSet::Star, "0:AM 1:USB 2:LSB 3:CW 4:FM"};

// The frames of a Ten-Tec set whose parameters are binary (a byte of them may be a CR), by their
// start and whole size; the others are text ended by CR.
struct TenTecFrame {
  const char* start;
  std::size_t size;
};
constexpr TenTecFrame kStarFrames[] = {{"*A", 7},   {"*B", 7},   {"*@", 23},  {"*R", 4},   {"*U", 4},
                                       {"*I", 4},   {"*H", 4},   {"*W", 4},   {"*O", 4},   {"*P", 5},
                                       {"*K", 6},   {"*L", 6},   {"*C1A", 6}, {"*C1V", 6}, {"*C1O", 6}};
constexpr TenTecFrame kWordFrames[] = {{"N", 8}, {"T", 8}, {"V", 4}, {"A", 4}, {"O", 4}, {"K", 4},
                                       {"W", 3}, {"C", 3}, {"P", 3}, {"B", 3}, {"S", 3}};

// The size of the frame at `at`: 0 for a text frame, npos where too few bytes tell which.
std::size_t tentec_frame_size(const CatTenTecSet& set, const std::string& wire, std::size_t at) {
  const std::size_t left = wire.size() - at;
  const auto match = [&](std::span<const TenTecFrame> frames) -> std::size_t {
    for (const TenTecFrame& f : frames) {
      const std::size_t n = std::char_traits<char>::length(f.start);
      if (wire.compare(at, std::min(n, left), f.start, std::min(n, left)) != 0) continue;
      return left < n ? std::string::npos : f.size;
    }
    return 0;
  };
  const std::size_t star = set.form == CatTenTecSet::Words ? 0 : match(kStarFrames);
  if (star != 0) return star;
  // The words' frames; where the set is not known, only the tuning words.
  if (set.form == CatTenTecSet::Words) return match(kWordFrames);
  return &set == &kTenTecAny ? match(std::span(kWordFrames, 2)) : 0;
}

// Where the tuning words were computed for a mode: the offset (Hz) of the frequency they stand
// for from the one they were computed for, by mode character, for the TT-550's receive and
// transmit words and the RX-320's receive words (a sideband's filter centre, CW's offset).
struct WordsOffset {
  char mode;
  int tt550_rx, tt550_tx, rx320_rx;
};
constexpr WordsOffset kWordsOffsets[] = {
    {'0', 0, 0, 0}, {'1', 1700, 1700, 1550}, {'2', -1700, -1700, -1550}, {'3', -950, -1500, -950}, {'4', 0, 0, 0}};

// The frequency three tuning words stand for (coarse, fine, BFO; each high byte first), read
// against the mode character they were computed for; -1 where the mode is not known. The coarse
// word counts 2.5 kHz steps from -45 MHz + 1.25 kHz, the fine one 1/5.46 of 1 Hz within the step
// (cut down, so the frequency is rounded to the hertz).
long long tentec_words_hz(const std::string& words, char mode, bool transmit, bool rx320) {
  for (const WordsOffset& o : kWordsOffsets) {
    if (o.mode != mode) continue;
    const auto word = [&](int i) { return static_cast<uint8_t>(words[2 * i]) << 8 | static_cast<uint8_t>(words[2 * i + 1]); };
    const double x_hz = (word(0) - 18000) * 2500.0 + word(1) / 5.46;
    return std::llround(x_hz + 1250 - (rx320 ? o.rx320_rx : transmit ? o.tt550_tx : o.tt550_rx));
  }
  return -1;
}

// The frequency the words of `vfo` stand for, as far as both words and mode are known.
void tentec_words_told(const CatTenTecSet& set, const CatWireReader::TenTecState& st, int vfo, std::size_t at,
                       std::vector<CatTold>& out) {
  if (st.words[vfo].empty() || st.modes[vfo] == 0) return;
  const long long hz = tentec_words_hz(st.words[vfo], st.modes[vfo], vfo == 1, set.rx320);
  if (hz >= 0) out.push_back({CatTold::Freq, at, vfo, hz});
}

long long be32(const std::string& bytes, std::size_t i) {
  long long v = 0;
  for (std::size_t k = 0; k < 4; ++k) v = v << 8 | static_cast<uint8_t>(bytes[i + k]);
  return v;
}

// A TT-516 memory recalled: its frame "*@", number, 01, split, 01 24 00 00 00, receive mode,
// receive frequency, 02, transmit mode, transmit frequency, 02, CR.
void tentec_memory_told(const CatTenTecSet& set, const std::string& frame, std::size_t at, std::vector<CatTold>& out) {
  out.push_back({CatTold::Freq, at, 0, be32(frame, 11)});
  out.push_back({CatTold::Freq, at, 1, be32(frame, 17)});
  out.push_back({CatTold::Split, at, frame[4] != 0 ? 1 : 0});
  out.push_back({CatTold::Mode, at, 0, 0, mode_name(set.modes, std::string(1, frame[10]))});
  out.push_back({CatTold::Mode, at, 1, 0, mode_name(set.modes, std::string(1, frame[16]))});
}

// The TT-585's front-panel keys, one a byte: a frequency's digits, "W" after the tens and units
// of MHz, "@" after the 100 kHz to 10 Hz ones; N LSB, O USB, P CW, L FM, M AM, X (and P) FSK,
// Q tune.
std::size_t tentec_keys_told(CatWireReader::TenTecState& st, const std::string& wire, std::vector<CatTold>& out) {
  static const char* const kModes = "N:LSB O:USB P:CW L:FM M:AM X: Q:";
  for (std::size_t at = 0; at < wire.size(); ++at) {
    const char c = wire[at];
    if ((c >= '0' && c <= '9') || c == 'W') {
      st.keys += c;
    } else if (c == '@') {
      if (st.keys.size() == 8 && st.keys[2] == 'W' && digits(st.keys.substr(0, 2)) && digits(st.keys.substr(3)))
        out.push_back({CatTold::Freq, at - 8, 0, std::atoll((st.keys.substr(0, 2) + st.keys.substr(3)).c_str()) * 10});
      st.keys.clear();
    } else if (!(c == 'P' && st.last_key == 'X')) {  // FSK is "X" then "P"
      st.keys.clear();
      const std::string key(1, c);
      if (std::string(kModes).find(key + ":") != std::string::npos) out.push_back({CatTold::Mode, at, 0, 0, mode_name(kModes, key)});
    }
    st.last_key = c;
  }
  return wire.size();
}

// The Ten-Tec sets (CatTenTecSet), frames ended by CR.
std::size_t tentec_told(const CatTenTecSet& set, CatWireReader::TenTecState& st,
                        std::map<int, std::string>& memories, const std::string& wire, std::vector<CatTold>& out) {
  if (set.form == CatTenTecSet::Keys) return tentec_keys_told(st, wire, out);
  std::size_t at = 0;
  while (at < wire.size()) {
    std::size_t size = tentec_frame_size(set, wire, at);
    if (size == std::string::npos || (size != 0 && at + size > wire.size())) break;
    if (size != 0 && wire[at + size - 1] != '\r') size = 0;  // not the frame it began as: read to its CR
    if (size == 0) {
      const std::size_t end = wire.find('\r', at);
      if (end == std::string::npos) break;
      size = end + 1 - at;
    }
    const std::string frame = wire.substr(at, size - 1);
    const auto is = [&](const char* start) { return frame.compare(0, std::strlen(start), start) == 0; };
    const bool any_key = &set == &kTenTecAny && (frame == "#1" || frame == "Q1" || frame == "*1");
    const bool any_unkey = &set == &kTenTecAny && (frame == "#0" || frame == "Q0" || frame == "*0");
    if (any_key || (set.key != nullptr && frame == set.key)) {
      out.push_back({CatTold::Key, at});
    } else if (any_unkey || (set.unkey != nullptr && frame == set.unkey)) {
      out.push_back({CatTold::Unkey, at});
    } else if (set.form == CatTenTecSet::Words) {
      if ((is("N") || is("T")) && frame.size() == 7) {
        const int vfo = is("T") ? 1 : 0;
        st.words[vfo] = frame.substr(1);
        tentec_words_told(set, st, vfo, at, out);
      } else if (is("M") && (frame.size() == 2 || frame.size() == 3)) {
        for (std::size_t vfo = 0; vfo + 1 < frame.size(); ++vfo) {
          st.modes[vfo] = frame[vfo + 1];
          out.push_back({CatTold::Mode, at, static_cast<int>(vfo), 0, mode_name(set.modes, frame.substr(vfo + 1, 1))});
          tentec_words_told(set, st, static_cast<int>(vfo), at, out);
        }
      }
    } else if ((is("*A") || is("*B")) && frame.size() == 6) {
      out.push_back({CatTold::Freq, at, is("*B") ? 1 : 0, be32(frame, 2)});
    } else if (is("*M") && frame.size() == 4) {
      out.push_back({CatTold::Mode, at, 0, 0, mode_name(set.modes, frame.substr(2, 1))});
      if (&set != &kTenTecAny) out.push_back({CatTold::Mode, at, 1, 0, mode_name(set.modes, frame.substr(3, 1))});
    } else if (is("*O") && frame.size() == 3 && static_cast<uint8_t>(frame[2]) <= 1) {
      out.push_back({CatTold::Split, at, frame[2]});
    } else if (is("*@") && frame.size() == 22) {
      memories[static_cast<uint8_t>(frame[2])] = frame;
    } else if (is("*R") && frame.size() == 3) {
      const auto memory = memories.find(static_cast<uint8_t>(frame[2]));
      if (memory != memories.end()) tentec_memory_told(set, memory->second, at, out);
      else out.push_back({CatTold::Channel, at, static_cast<uint8_t>(frame[2]) - 1});
    }
    at += size;
  }
  return at;
}

// The Kenwood TK-80 and TK-90 tuning frames (one VFO): "FA" and 11 digits, "MD" and a digit.
void kenwood_tk_tuning(const std::string& frame, std::size_t start, std::vector<CatTold>& out) {
  const std::string name = frame.substr(0, 2), arg = frame.size() > 2 ? frame.substr(2) : "";
  if (name == "FA" && arg.size() == 11 && digits(arg)) out.push_back({CatTold::Freq, start, 0, std::atoll(arg.c_str())});
  else if (name == "MD" && arg.size() == 1 && digits(arg)) out.push_back({CatTold::Mode, start, 0, 0, mode_name(kKenwoodModes, arg)});
}

// The JRC JST-245 tuning frames: "F", 10 digits and the VFO ("A" or "B"); "D" and the mode.
void jrc_tuning(const std::string& frame, std::size_t start, std::vector<CatTold>& out) {
  static const char* const kModes = "1:CW 2:USB 3:LSB 4:AM 5:FM";
  const std::string digits_part = frame.size() == 12 ? frame.substr(1, 10) : "";
  if (frame[0] == 'F' && digits(digits_part) && (frame[11] == 'A' || frame[11] == 'B'))
    out.push_back({CatTold::Freq, start, frame[11] == 'B' ? 1 : 0, std::atoll(digits_part.c_str())});
  else if (frame.size() == 2 && frame[0] == 'D' && digits(frame.substr(1)))
    out.push_back({CatTold::Mode, start, 0, 0, mode_name(kModes, frame.substr(1))});
}

// The sets whose frames are text lines that key and unkey by a frame of their own (the rest of
// their lines are not read, but the TK's and JST-245's frequencies and modes): the Kenwood TK-80 and TK-90
// ("TX", "RX", ended by ";" or CR), the
// JRC JST-245 ("X1", "X0") and the Harris RF-5022 ("K On", "K Off"), ended by CR, and the Icom
// marine sentences ("...,TRX,TX" and "...,TRX,RX", ended by CR LF).
std::size_t key_frames_told(CatFamily family, const std::string& wire, std::vector<CatTold>& out) {
  struct KeyFrames {
    CatFamily family;
    const char* key;
    const char* unkey;
    bool ends_with;  // the frame ends with the key text (a sentence's last fields)
  };
  static const KeyFrames kSets[] = {
      {CatFamily::KenwoodTk, "TX", "RX", false},
      {CatFamily::Jrc, "X1", "X0", false},
      {CatFamily::HarrisText, "K On", "K Off", false},
      {CatFamily::IcomMarine, ",TRX,TX", ",TRX,RX", true},
  };
  std::size_t start = 0;
  for (const KeyFrames& set : kSets) {
    if (set.family != family) continue;
    const auto is = [&](const std::string& frame, const std::string& text) {
      return set.ends_with ? frame.size() >= text.size() && frame.compare(frame.size() - text.size(), text.size(), text) == 0
                           : frame == text;
    };
    const char* ends = set.family == CatFamily::KenwoodTk ? "\r;" : "\r";
    for (std::size_t end; (end = wire.find_first_of(ends, start)) != std::string::npos; start = end + 1) {
      std::string frame = wire.substr(start, end - start);
      if (!frame.empty() && frame[0] == '\n') frame.erase(0, 1);  // a sentence's LF
      if (is(frame, set.key)) out.push_back({CatTold::Key, start});
      else if (is(frame, set.unkey)) out.push_back({CatTold::Unkey, start});
      else if (set.family == CatFamily::KenwoodTk) kenwood_tk_tuning(frame, start, out);
      else if (set.family == CatFamily::Jrc) jrc_tuning(frame, start, out);
    }
  }
  return start;
}

// The SGC-2000's frames: a count (the command and its data, in its low four bits), the command,
// the data and their sum. 93 toggles the key; 85 tunes: receive and transmit frequency (three BCD
// bytes each, least significant first, in hundreds of hertz) and the mode ('A' USB, 'a' LSB);
// 84 writes a memory (its number in BCD, 00, the same frequencies, the mode with 04 for split);
// 81 selects one (its number in BCD, 00). The radio receives on the one and transmits on the
// other: VFO 0 and 1 here, split on. A frame whose sum is wrong is passed over a byte at a time.
std::size_t sgc_told(const std::string& wire, bool& keyed, std::map<int, CatWireReader::SgcMemory>& memories,
                     std::vector<CatTold>& out) {
  const auto byte = [&](std::size_t i) { return static_cast<uint8_t>(wire[i]); };
  const auto hz = [&](std::size_t i) {
    long long v = 0;
    for (std::size_t k = 3; k-- > 0;) {
      const int pair = bcd(byte(i + k));
      if (pair < 0) return -1LL;
      v = v * 100 + pair;
    }
    return v * 100;
  };
  const auto tuned = [&](std::size_t at, long long rx, long long tx, uint8_t mode) {
    if (rx < 0 || tx < 0) return;
    out.push_back({CatTold::Freq, at, 0, rx});
    out.push_back({CatTold::Freq, at, 1, tx});
    out.push_back({CatTold::Split, at, 1});
    const uint8_t plain = mode & ~0x04;
    out.push_back({CatTold::Mode, at, 0, 0, plain == 'A' ? "USB" : plain == 'a' ? "LSB" : ""});
  };
  std::size_t at = 0;
  while (at < wire.size()) {
    const std::size_t count = byte(at) & 0x0F, end = at + count + 2;
    if (count == 0) {
      ++at;
      continue;
    }
    if (end > wire.size()) break;
    uint8_t sum = 0;
    for (std::size_t i = at + 1; i + 1 < end; ++i) sum = static_cast<uint8_t>(sum + byte(i));
    if (sum != byte(end - 1)) {
      ++at;
      continue;
    }
    const uint8_t command = byte(at + 1);
    if (command == 0x93 && count == 1) {
      keyed = !keyed;
      out.push_back({keyed ? CatTold::Key : CatTold::Unkey, at});
    } else if (command == 0x85 && count == 8) {
      tuned(at, hz(at + 2), hz(at + 5), byte(at + 8));
    } else if (command == 0x84 && count == 10 && bcd(byte(at + 2)) >= 0) {
      memories[bcd(byte(at + 2))] = {hz(at + 4), hz(at + 7), byte(at + 10)};
    } else if (command == 0x81 && count == 3 && memories.count(bcd(byte(at + 2))) != 0) {
      const CatWireReader::SgcMemory& m = memories[bcd(byte(at + 2))];
      tuned(at, m.rx_hz, m.tx_hz, m.mode);
    }
    at = end;
  }
  return at;
}

// The HF90M's channel memories, lines ended by CR LF: Intel HEX records of 13 bytes (":" and
// their hex digits: 08, the address, 00, the flags (10 simplex, 08 USB, else LSB), the receive and
// transmit frequencies in hundreds of hertz, 20 bits each (the receive one's low 16, then its high
// 4 bits with the transmit one's low 4, then its other 16), the channel's number + 1, 00 00 and
// the sum); "C" and a number in hex selects the memory of that number.
std::size_t hf90m_told(const std::string& wire, std::map<int, std::string>& memories, std::vector<CatTold>& out) {
  const auto hex = [](const std::string& text, std::size_t i) {
    const std::string pair = text.substr(i, 2);
    return pair.size() == 2 && std::isxdigit(static_cast<unsigned char>(pair[0])) &&
                   std::isxdigit(static_cast<unsigned char>(pair[1]))
               ? static_cast<int>(std::strtol(pair.c_str(), nullptr, 16))
               : -1;
  };
  std::size_t start = 0;
  for (std::size_t end; (end = wire.find('\r', start)) != std::string::npos; start = end + 1) {
    std::string line = wire.substr(start, end - start);
    if (!line.empty() && line[0] == '\n') line.erase(0, 1);
    const std::size_t at = start + (wire[start] == '\n' ? 1 : 0);
    if (line.size() == 27 && line[0] == ':' && hex(line, 1) == 0x08) {
      std::string bytes;
      for (std::size_t i = 1; i < line.size(); i += 2) bytes += static_cast<char>(hex(line, i));
      memories[static_cast<uint8_t>(bytes[10])] = bytes;
    } else if (line.size() == 3 && line[0] == 'C' && hex(line, 1) >= 0) {
      const auto memory = memories.find(hex(line, 1));
      if (memory == memories.end()) {
        out.push_back({CatTold::Channel, at, hex(line, 1) - 1});
        continue;
      }
      const auto b = [&](int i) { return static_cast<long long>(static_cast<uint8_t>(memory->second[i])); };
      out.push_back({CatTold::Freq, at, 0, (b(5) | b(6) << 8 | (b(7) & 0x0F) << 16) * 100});
      out.push_back({CatTold::Freq, at, 1, (b(7) >> 4 | b(8) << 4 | b(9) << 12) * 100});
      out.push_back({CatTold::Split, at, (b(4) & 0x10) != 0 ? 0 : 1});
      out.push_back({CatTold::Mode, at, 0, 0, (b(4) & 0x08) != 0 ? "USB" : "LSB"});
    }
  }
  return start;
}

// The Kachina 505DSP's frames: STX, a letter, its data, ETX. "R" and "T" give the receive and
// transmit frequency as a word of (Hz + 75 MHz) x 2.2369621333 (cut down; its top byte's bit 6 set,
// four bytes), "M" the mode; the others have a byte of data. Its key frames are `keys`.
std::size_t kachina_told(const std::string& wire, const CatKeyBytes* keys, std::vector<CatTold>& out) {
  static const char* const kModes = "5:LSB 4:USB 2:CW 3:FM 1:AM";
  std::size_t at = 0;
  while ((at = wire.find('\x02', at)) != std::string::npos) {
    if (at + 2 > wire.size()) return at;
    const bool word = wire[at + 1] == 'R' || wire[at + 1] == 'T';
    const std::size_t size = word ? 7 : 4;
    if (at + size > wire.size()) return at;
    const std::string frame = wire.substr(at, size);
    if (frame.back() != '\x03') {
      ++at;
      continue;
    }
    const auto b = [&](std::size_t i) { return static_cast<uint8_t>(frame[i]); };
    if (keys != nullptr && (frame == keys->key || frame == keys->unkey)) {
      out.push_back({frame == keys->key ? CatTold::Key : CatTold::Unkey, at});
    } else if (word) {
      const long long v = static_cast<long long>(b(2) & 0x3F) << 24 | b(3) << 16 | b(4) << 8 | b(5);
      const int vfo = frame[1] == 'T' ? 1 : 0;
      out.push_back({CatTold::Freq, at, vfo, std::llround(v / 2.2369621333 - 75000000.0)});
      if (vfo == 1) out.push_back({CatTold::Split, at, 1});
    } else if (frame[1] == 'M') {
      out.push_back({CatTold::Mode, at, 0, 0, mode_name(kModes, std::to_string(b(2)))});
    }
    at += size;
  }
  return wire.empty() ? 0 : wire.size();
}

// The MICOM's frames: "$", the count of opcode and data bytes, 18, the opcode, the data, the sum of
// all before it, ETX. 05: 00 and the frequency (four bytes, most significant first); 03: 00 and
// the sideband (0 LSB, 1 any other mode); 0D: 00, the mode (1 FM, 2 AM, 0 a sideband, which
// follows), 00; 01: 00 00 and the station's channel. Its key frames are `keys`.
std::size_t micom_told(const std::string& wire, const CatKeyBytes* keys, std::vector<CatTold>& out) {
  std::size_t at = 0;
  while ((at = wire.find('$', at)) != std::string::npos) {
    if (at + 2 > wire.size()) return at;
    const std::size_t size = static_cast<uint8_t>(wire[at + 1]) + 5;
    if (at + size > wire.size()) return at;
    const std::string frame = wire.substr(at, size);
    const auto b = [&](std::size_t i) { return static_cast<uint8_t>(frame[i]); };
    uint8_t sum = 0;
    for (std::size_t i = 0; i + 2 < size; ++i) sum = static_cast<uint8_t>(sum + b(i));
    if (b(2) != 0x18 || frame.back() != '\x03' || sum != b(size - 2)) {
      ++at;
      continue;
    }
    const std::size_t data = size - 6;  // data bytes after the opcode
    if (keys != nullptr && (frame == keys->key || frame == keys->unkey)) {
      out.push_back({frame == keys->key ? CatTold::Key : CatTold::Unkey, at});
    } else if (b(3) == 0x05 && data == 5) {
      out.push_back({CatTold::Freq, at, 0, be32(frame, 5)});
    } else if (b(3) == 0x03 && data == 2) {
      out.push_back({CatTold::Mode, at, 0, 0, b(5) == 0 ? "LSB" : "USB/CW/FM/AM"});
    } else if (b(3) == 0x0D && data == 3 && (b(5) == 1 || b(5) == 2)) {
      out.push_back({CatTold::Mode, at, 0, 0, b(5) == 1 ? "FM" : "AM"});
    } else if (b(3) == 0x01 && data == 3) {
      out.push_back({CatTold::Channel, at, b(6)});
    }
    at += size;
  }
  return wire.empty() ? 0 : wire.size();
}

// The RF-590's frames: FF F5 01 01 02 02, a command, its value and two bytes of CRC. C1, C3, C5
// and C7 set two BCD digits each of the frequency's eight (tens of MHz first): the radio is on the
// frequency they make once all four were told. C9 sets the mode.
std::size_t rf590_told(const std::string& wire, int (&pairs)[4], std::vector<CatTold>& out) {
  static const char* const kModes = "4:LSB 3:USB 0:CW 8:FM 2:AM 5:";
  static const std::string kHead("\xFF\xF5\x01\x01\x02\x02", 6);
  std::size_t at = 0;
  for (; (at = wire.find(kHead, at)) != std::string::npos; at += 10) {
    if (at + 10 > wire.size()) return at;
    const uint8_t command = static_cast<uint8_t>(wire[at + 6]), value = static_cast<uint8_t>(wire[at + 7]);
    if (command == 0xC1 || command == 0xC3 || command == 0xC5 || command == 0xC7) {
      pairs[(command - 0xC1) / 2] = bcd(value);
      long long hz = 0;
      for (int pair : pairs) hz = pair < 0 || hz < 0 ? -1 : hz * 100 + pair;
      if (hz >= 0) out.push_back({CatTold::Freq, at, 0, hz});
    } else if (command == 0xC9) {
      out.push_back({CatTold::Mode, at, 0, 0, mode_name(kModes, std::to_string(value))});
    }
  }
  // A last byte or few may begin the next frame.
  const std::size_t keep = std::min<std::size_t>(wire.size(), kHead.size() - 1);
  return wire.size() - keep;
}

// A sentence of fields read by their places (CatTextSet::rx_field): the receive frequency, the
// transmit one and the mode; a sentence whose receive field is no number is another command.
void fields_told(const CatTextSet& set, const std::vector<std::string>& fields, std::size_t at,
                 std::vector<CatTold>& out) {
  const auto field = [&](int i) { return i >= 0 && i < static_cast<int>(fields.size()) ? fields[i] : std::string(); };
  if (!digits(field(set.rx_field))) return;
  out.push_back({CatTold::Freq, at, 0, std::llround(std::atoll(field(set.rx_field).c_str()) * set.freq_unit_hz)});
  if (digits(field(set.tx_field))) {
    out.push_back({CatTold::Freq, at, 1, std::llround(std::atoll(field(set.tx_field).c_str()) * set.freq_unit_hz)});
    out.push_back({CatTold::Split, at, 1});
  }
  for (const auto& [text, names] : set.modes)
    if (field(set.mode_field) == text) {
      out.push_back({CatTold::Mode, at, 0, 0, names});
      break;
    }
}

// A set given as data (CatTextSet): each frame ends with the last character of its tail (a ";"
// where the texts carry their own end); a frame that is a key or unkey command (its head left out)
// keys or unkeys; the others' commands tune.
std::size_t text_set_told(const CatTextSet& set, const CatKeyBytes* keys, const std::string& wire,
                          std::vector<CatTold>& out) {
  const char end = set.tail.empty() ? ';' : set.tail.back();
  std::size_t start = 0;
  for (std::size_t stop; (stop = wire.find(end, start)) != std::string::npos; start = stop + 1) {
    const std::size_t first = set.starts.empty() ? start : wire.find_first_of(set.starts, start);
    if (first > stop) continue;
    const std::string raw = wire.substr(first, stop + 1 - first);
    std::string frame = raw;
    if (frame.compare(0, set.head.size(), set.head) == 0) frame.erase(0, set.head.size());
    if (keys != nullptr && (frame == keys->key || frame == keys->unkey || raw == keys->key || raw == keys->unkey)) {
      out.push_back({frame == keys->key || raw == keys->key ? CatTold::Key : CatTold::Unkey, first});
      continue;
    }
    const std::string& tail = set.tail.empty() ? std::string(1, end) : set.tail;
    frame.resize(frame.size() >= tail.size() && frame.compare(frame.size() - tail.size(), tail.size(), tail) == 0
                     ? frame.size() - tail.size()
                     : frame.size() - 1);
    if (set.checksum != 0) frame = frame.substr(0, frame.rfind(set.checksum));
    std::vector<std::string> commands;
    for (std::size_t from = 0;;) {
      const std::size_t join = set.joins.empty() ? std::string::npos : frame.find(set.joins, from);
      commands.push_back(frame.substr(from, join == std::string::npos ? join : join - from));
      if (join == std::string::npos) break;
      from = join + set.joins.size();
    }
    if (set.rx_field >= 0) {
      fields_told(set, commands, first, out);
      continue;
    }
    for (const std::string& command : commands) {
      const auto freq = [&](const std::string& head, int vfo) {
        if (head.empty() || command.compare(0, head.size(), head) != 0) return false;
        const std::size_t at = command.find_first_not_of(' ', head.size());
        const std::size_t number_end = at == std::string::npos ? at : command.find_first_not_of("0123456789.", at);
        std::string number = at == std::string::npos ? "" : command.substr(at, number_end - at);
        if (set.freq_digits > 0) number = number.substr(0, set.freq_digits);
        if (number.find_first_of("0123456789") == std::string::npos) return true;
        out.push_back({CatTold::Freq, first, vfo, std::llround(std::strtold(number.c_str(), nullptr) * set.freq_unit_hz)});
        if (!set.tx_freq_head.empty()) out.push_back({CatTold::Split, first, 1});
        return true;
      };
      if (set.mode_at > 0 && !set.freq_head.empty() && command.compare(0, set.freq_head.size(), set.freq_head) == 0)
        for (const auto& [text, names] : set.modes)
          if (command.compare(set.mode_at, text.size(), text) == 0) {
            out.push_back({CatTold::Mode, first, 0, 0, names});
            break;
          }
      if (freq(set.freq_head, 0) || freq(set.tx_freq_head, 1)) continue;
      if (!set.channel_head.empty() && command.compare(0, set.channel_head.size(), set.channel_head) == 0 &&
          digits(command.substr(set.channel_head.size()))) {
        out.push_back({CatTold::Channel, first, std::atoi(command.c_str() + set.channel_head.size())});
        continue;
      }
      for (const auto& [text, names] : set.modes)
        if (command == text) {
          out.push_back({CatTold::Mode, first, 0, 0, names});
          break;
        }
    }
  }
  return start;
}

// The key commands read by their bytes: the first key or unkey found, then the next after it; a
// start of one at the wire's end waits for the rest.
std::size_t key_bytes_told(const CatKeyBytes& keys, bool& toggled, const std::string& wire, std::vector<CatTold>& out) {
  std::size_t at = 0;
  for (;;) {
    const std::size_t key = wire.find(keys.key, at), unkey = wire.find(keys.unkey, at);
    if (key == std::string::npos && unkey == std::string::npos) break;
    const bool is_key = key <= unkey;
    const std::size_t found = is_key ? key : unkey;
    const std::size_t end = found + (is_key ? keys.key : keys.unkey).size();
    if (!keys.not_before.empty() && end == wire.size()) return found;  // the next byte tells
    if (!keys.not_before.empty() && keys.not_before.find(wire[end]) != std::string::npos) {
      at = found + 1;
      continue;
    }
    if (keys.key == keys.unkey) {
      toggled = !toggled;
      out.push_back({toggled ? CatTold::Key : CatTold::Unkey, found});
    } else {
      out.push_back({is_key ? CatTold::Key : CatTold::Unkey, found});
    }
    at = found + (is_key ? keys.key : keys.unkey).size();
  }
  const std::size_t keep = std::max(keys.key.size(), keys.unkey.size()) - 1;
  return std::max(at, wire.size() > keep ? wire.size() - keep : std::size_t{0});
}

// The radio types whose keys are read by their bytes, from what each sends to key and unkey.
struct KeyBytesType {
  int types[6];
  CatKeyBytes keys;
};
const KeyBytesType kKeyBytesTypes[] = {
    {{2}, {"ptt on voice\r", "ptt off\r"}},                                                    // Codan
    {{49}, {std::string("\x02x\x01\x03", 4), std::string("\x02x\x00\x03", 4)}},                // K505DSP
    {{59}, {std::string("$\x01\x18\x13\x50\x03", 6), std::string("$\x01\x18\x14\x51\x03", 6)}},  // Micom
    {{97, 98}, {"K", "U", "P"}},            // RF-350 ALK: "K" (and its poll), "U" (not its "UP")
    {{99}, {"$1,K1\r", "$1,K0\r"}},         // RF-350 KWT
    {{101}, {"TX;", "RX;"}},                // SDR-1000
    {{109}, {"X1\r", "X0\r"}},              // XK-2100
    {{108}, {std::string("\x16\x00\x01", 3), std::string("\x16\x00\x02", 3)}},  // TT-586: CI-V 16 00 01, 16 00 02
    {{100}, {"K On\r", "K Off\r"}},        // RF-5022
    {{41, 42, 43, 44, 45, 46}, {"TRX,TX\r\n", "TRX,RX\r\n"}},  // Icom marine: a sentence's last fields
};

// The five-byte sets by radio type, from the models' command tables.
constexpr const char* kFormBModes = "00:LSB 01:USB 02:CW 08:FM 04:AM";
constexpr const char* kFt1000Modes = "00:LSB 01:USB 02:CW 06:FM 04:AM";
constexpr const char* kFt1000BModes = "80:LSB 81:USB 82:CW 86:FM 84:AM";
constexpr uint8_t kKey08[5] = {0, 0, 0, 0, 0x08}, kUnkey88[5] = {0, 0, 0, 0, 0x88};
constexpr uint8_t kKey0F[5] = {0, 0, 0, 1, 0x0F}, kUnkey0F[5] = {0, 0, 0, 0, 0x0F};
constexpr uint8_t kNone[5] = {};

struct FiveByteType {
  int types[5];
  CatFiveByteSet set;
};

constexpr CatFiveByteSet five_byte(CatFiveByteSet::Form form, uint8_t freq_op, uint8_t freq_b_op, uint8_t mode_op,
                                   const char* modes, const char* modes_b, const uint8_t (&key)[5],
                                   const uint8_t (&unkey)[5]) {
  CatFiveByteSet s{form, freq_op, freq_b_op, mode_op, form == CatFiveByteSet::B ? 0 : form == CatFiveByteSet::A ? 3 : 0,
                   modes, modes_b, {}, {}, {}, {}, 0, false, false};
  for (int i = 0; i < 5; ++i) s.key[i] = key[i], s.unkey[i] = unkey[i];
  return s;
}

constexpr CatFiveByteSet with_split(CatFiveByteSet s, uint8_t split_op, bool on_b = false, bool at_setup = false) {
  s.split_op = split_op;
  s.receives_on_b = on_b;
  s.split_at_setup = at_setup;
  return s;
}

constexpr CatFiveByteSet ft817_split(CatFiveByteSet s) {
  s.split_on[4] = 0x02;
  s.split_off[4] = 0x82;
  return s;
}

using F = CatFiveByteSet;
constexpr FiveByteType kFiveByteTypes[] = {
    // FT-817, FT-817 data, FT-897: split by opcodes 02 and 82.
    {{67, 68, 134}, ft817_split(five_byte(F::B, 0x01, 0, 0x07, kFormBModes, nullptr, kKey08, kUnkey88))},
    // VX-1700, FT-847, FT-650.
    {{69, 70, 71, 63}, five_byte(F::B, 0x01, 0, 0x07, kFormBModes, nullptr, kKey08, kUnkey88)},
    // FT-1000MP, FT-990: split by opcode 01; the FT-1000MP with QS/S receives on VFO B, split by 83.
    {{79}, with_split(five_byte(F::A, 0x0A, 0x8A, 0x0C, kFt1000Modes, kFt1000BModes, kKey0F, kUnkey0F), 0x01)},
    {{80}, with_split(five_byte(F::A, 0x0A, 0x8A, 0x0C, kFt1000Modes, kFt1000BModes, kKey0F, kUnkey0F), 0x83, true)},
    {{78}, with_split(five_byte(F::A, 0x0A, 0, 0x0C, kFt1000Modes, nullptr, kKey0F, kUnkey0F), 0x01)},
    // FT-920 and its data variant.
    {{73, 74}, with_split(five_byte(F::A, 0x0A, 0x8A, 0x0C, "00:LSB 01:USB 03:CW 06:FM 04:AM",
                                    "80:LSB 81:USB 83:CW 86:FM 84:AM", kKey0F, kUnkey0F), 0x01)},
    // FT-890; FT-600, which transmits on VFO B.
    {{72}, with_split(five_byte(F::A, 0x0A, 0, 0x0C, kFt1000Modes, nullptr, kKey0F, kUnkey0F), 0x01)},
    {{66}, with_split(five_byte(F::A, 0x0A, 0x8A, 0x0C, "00:LSB 01:USB 02:CW 04:AM", nullptr, kKey0F, kUnkey0F),
                      0, false, true)},
    // Keyed by their lines only: FT-757GX, FT-767GX, FT-980; the receivers FRG-100, FRG-8800,
    // VR-5000.
    {{64}, five_byte(F::A, 0x0A, 0, 0x0C, "00:LSB 01:USB", nullptr, kNone, kNone)},
    {{65}, five_byte(F::A, 0x08, 0, 0x0A, "10:LSB 11:USB 12:CW 14:FM 13:AM", nullptr, kNone, kNone)},
    {{77}, five_byte(F::A, 0x08, 0, 0x0A, "10:LSB 11:USB 13:CW 17:FM 14:AM", nullptr, kNone, kNone)},
    {{84}, five_byte(F::A, 0x0A, 0, 0x0C, "00:LSB 01:USB 03:CW 06:FM 04:AM", nullptr, kNone, kNone)},
    {{85}, five_byte(F::A, 0x0A, 0, 0x0C, "01:LSB 02:USB 0B:CW 0C:FM 00:AM", nullptr, kNone, kNone)},
    {{86}, five_byte(F::C, 0x01, 0, 0x07, "00:LSB 01:USB 02:CW 88:FM 04:AM", nullptr, kNone, kNone)},
};

// The Ten-Tec sets by radio type, from the models' command tables: the TT-516's mode characters
// (the TT-538's and RX-350's too), the TT-588's in its radio and remote port sets, the TT-550's
// and the RX-320's.
struct TenTecType {
  int types[2];
  CatTenTecSet set;
};
constexpr const char* kTt516Modes = "0:AM 1:USB 2:LSB 3:CW 4:FM";
const TenTecType kTenTecTypes[] = {
    {{102}, {CatTenTecSet::Star, kTt516Modes, "#1", "#0"}},                     // TT-516: memories, "*O" split
    {{103}, {CatTenTecSet::Star, kTt516Modes, nullptr, nullptr, true}},         // TT-538
    {{121}, {CatTenTecSet::Star, kTt516Modes}},                                 // RX-350
    {{151}, {CatTenTecSet::Star, "0:AM 1:USB 2:LSB 3:CW 4:FM", "*1", "*0", true}},  // TT-588, radio port
    {{152}, {CatTenTecSet::Star, "0:AM 1:USB 2:LSB 5:CW 4:FM", "*1", "*0", true}},  // TT-588, remote port
    {{104, 105}, {CatTenTecSet::Words, "0:AM 1:USB 2:LSB 3:CW 4:FM", "Q1", "Q0", true}},  // TT-550
    {{117}, {CatTenTecSet::Words, "0:AM 1:USB 2:LSB 3:CW", nullptr, nullptr, false, true}},  // RX-320
    {{107}, {CatTenTecSet::Keys, ""}},                                          // TT-585
};

}  // namespace

const CatTenTecSet* cat_tentec_set(int radio_type) {
  for (const TenTecType& t : kTenTecTypes)
    for (int type : t.types)
      if (type != 0 && type == radio_type) return &t.set;
  return nullptr;
}

const CatKeyBytes* cat_key_bytes(int radio_type) {
  for (const KeyBytesType& t : kKeyBytesTypes)
    for (int type : t.types)
      if (type != 0 && type == radio_type) return &t.keys;
  return nullptr;
}

const CatFiveByteSet* cat_five_byte_set(int radio_type) {
  for (const FiveByteType& t : kFiveByteTypes)
    for (int type : t.types)
      if (type != 0 && type == radio_type) return &t.set;
  return nullptr;
}

std::vector<CatTold> CatWireReader::read(const std::string& bytes) {
  std::vector<CatTold> out;
  if (family_ == CatFamily::Other) return out;
  pending_ += bytes;
  std::size_t taken = 0;
  switch (family_) {
    case CatFamily::Kenwood: taken = text_told(pending_, false, out); break;
    case CatFamily::YaesuText: taken = text_told(pending_, true, out); break;
    case CatFamily::IcomCiv: taken = civ_told(pending_, civ_vfo_, keys_, out); break;
    case CatFamily::Sgc: taken = sgc_told(pending_, toggled_, sgc_memories_, out); break;
    case CatFamily::TextSet:
      if (text_ == nullptr) return out;
      taken = text_set_told(*text_, text_->keys_anywhere ? nullptr : keys_, pending_, out);
      if (text_->keys_anywhere && keys_ != nullptr) {
        key_pending_ += bytes;
        std::vector<CatTold> keyed;
        const std::size_t key_taken = key_bytes_told(*keys_, toggled_, key_pending_, keyed);
        for (CatTold& t : keyed) t.at += key_base_ - base_;
        out.insert(out.end(), keyed.begin(), keyed.end());
        std::stable_sort(out.begin(), out.end(), [](const CatTold& a, const CatTold& b) { return a.at < b.at; });
        key_pending_.erase(0, key_taken);
        key_base_ += key_taken;
      }
      break;
    case CatFamily::YaesuFiveByte:
      if (five_ == nullptr) return out;
      taken = five_byte_told(*five_, pending_, out);
      break;
    case CatFamily::TenTec:
      taken = tentec_told(tentec_ != nullptr ? *tentec_ : kTenTecAny, tentec_state_, memories_, pending_, out);
      break;
    case CatFamily::Hf90m: taken = hf90m_told(pending_, memories_, out); break;
    case CatFamily::Kachina: taken = kachina_told(pending_, keys_, out); break;
    case CatFamily::Rf590: taken = rf590_told(pending_, digit_pairs_, out); break;
    case CatFamily::Micom: taken = micom_told(pending_, keys_, out); break;
    case CatFamily::KeyBytes:
      if (keys_ == nullptr) return out;
      taken = key_bytes_told(*keys_, toggled_, pending_, out);
      break;
    case CatFamily::KenwoodTk:
    case CatFamily::Jrc:
    case CatFamily::HarrisText:
    case CatFamily::IcomMarine: taken = key_frames_told(family_, pending_, out); break;
    case CatFamily::Other: break;
  }
  for (CatTold& t : out) t.at += base_;
  pending_.erase(0, taken);
  base_ += taken;
  return out;
}

std::vector<CatTold> cat_wire_told(CatFamily family, const std::string& wire, const CatFiveByteSet* five,
                                   const CatKeyBytes* keys, const CatTextSet* text, const CatTenTecSet* tentec) {
  CatWireReader reader(family, five, keys, text, tentec);
  return reader.read(wire);
}

bool cat_family_reads_tuning(CatFamily family) {
  return family == CatFamily::Kenwood || family == CatFamily::YaesuText || family == CatFamily::IcomCiv ||
         family == CatFamily::YaesuFiveByte || family == CatFamily::KenwoodTk || family == CatFamily::Jrc ||
         family == CatFamily::Sgc || family == CatFamily::TextSet || family == CatFamily::Hf90m ||
         family == CatFamily::Kachina || family == CatFamily::Micom || family == CatFamily::Rf590;
}

}  // namespace vesk
