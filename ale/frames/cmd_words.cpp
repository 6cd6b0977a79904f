/*
 * Decodes received ALE command words into a command state, routes the words that follow them, and
 * formats commands for the monitor log. ale_rx_cmd_word runs at each CMD word: it restarts the
 * word ring, stores the word, and picks the state from the first character, plus the second and
 * third for the m, t and v families. Its return value (PARSER_AMD, PARSER_DTM or PARSER_COMMAND)
 * tells the parser how to read the next words. Those words reach ale_rx_message_word, which counts
 * them and feeds the open AMD, the DTM hook or the ring. The monitor side collects words from one
 * CMD word up to the next TWAS, TIS or CMD word and prints them when that collection closes.
 */
#include "ale/frames/cmd_words.h"

#include <cstdio>

#include "db/ale_chars.h"
#include "ale/frames/frame_events.h"
#include "ale/frames/rx_parser.h"
#include "ale/frames/slot_width.h"
#include "ale/words/linking_protection.h"
#include "db/log.h"
#include "db/options.h"
#include "platform/station.h"

namespace vesk {

namespace {

// The LQA word sits at index kCmdRingSize, one past the wrapping ring. ring_store wraps before
// reaching that index, so body words never overwrite it.
constexpr int kLqaRingPlace = kCmdRingSize;

// The table is indexed by a 3-bit field, and index 7 reads as unknown.
constexpr const char* kMultipathTexts[8] = {"0 MS", "1 MS", "2 MS", "3 MS", "4 MS", "5 MS", ">6 MS", "UNKNOWN"};

// The table is indexed by a 5-bit field, and index 31 reads as unknown.
constexpr const char* kBerTexts[32] = {
    "0.0",     "0.006993", "0.01409", "0.02129", "0.02860", "0.03602", "0.04356", "0.05124",
    "0.05904", "0.06699",  "0.07508", "0.08333", "0.09175", "0.1003",  "0.1091",  "0.1181",
    "0.1273",  "0.1368",   "0.1464",  "0.1564",  "0.1667",  "0.1773",  "0.1882",  "0.1995",
    "0.2113",  "0.2236",   "0.2365",  "0.2500",  "0.2643",  "0.2795",  ">= 0.3",  "UNKNOWN"};

// Modem codes 32-63: four STANAG families of seven rates each, code 8k+7 reserved.
constexpr const char* kStanagNames[4][7] = {
    {"STANAG 4285 75 BPS SHORT INTERLEAVE", "STANAG 4285 150 BPS SHORT INTERLEAVE",
     "STANAG 4285 300 BPS SHORT INTERLEAVE", "STANAG 4285 600 BPS SHORT INTERLEAVE",
     "STANAG 4285 1200 BPS SHORT INTERLEAVE", "STANAG 4285 2400 BPS SHORT INTERLEAVE",
     "STANAG 4285 4800 BPS SHORT INTERLEAVE"},
    {"STANAG 4285 75 BPS LONG INTERLEAVE", "STANAG 4285 150 BPS LONG INTERLEAVE",
     "STANAG 4285 300 BPS LONG INTERLEAVE", "STANAG 4285 600 BPS LONG INTERLEAVE",
     "STANAG 4285 1200 BPS LONG INTERLEAVE", "STANAG 4285 2400 BPS LONG INTERLEAVE",
     "STANAG 4285 4800 BPS LONG INTERLEAVE"},
    {"STANAG 4529 75 BPS SHORT INTERLEAVE", "STANAG 4529 150 BPS SHORT INTERLEAVE",
     "STANAG 4529 300 BPS SHORT INTERLEAVE", "STANAG 4529 600 BPS SHORT INTERLEAVE",
     "STANAG 4529 1200 BPS SHORT INTERLEAVE", "STANAG 4529 2400 BPS SHORT INTERLEAVE",
     "STANAG 4529 4800 BPS SHORT INTERLEAVE"},
    {"STANAG 4529 75 BPS LONG INTERLEAVE", "STANAG 4529 150 BPS LONG INTERLEAVE",
     "STANAG 4529 300 BPS LONG INTERLEAVE", "STANAG 4529 600 BPS LONG INTERLEAVE",
     "STANAG 4529 1200 BPS LONG INTERLEAVE", "STANAG 4529 2400 BPS LONG INTERLEAVE",
     "STANAG 4529 4800 BPS LONG INTERLEAVE"},
};

// Codes 0 to 7 index this table directly.
constexpr const char* kModemNames[8] = {"RESERVED",
                                        "ALE MODEM",
                                        "SERIAL-TONE HF MIL-STD-188-110",
                                        "16-TONE DPSK HF MIL-STD-188-110",
                                        "39-TONE HF MIL-STD-188-110",
                                        "ANDVT",
                                        "FSK 170HZ SHIFT MIL-STD-188-110",
                                        "FSK 850HZ MIL-STD-188-110"};

// Second-character tables of the "m", "t" and "v" commands: state and monitor text.
struct SubCommand {
  // The character the command's second character is compared against.
  char second;
  // The value stored into CmdWordState::state when this entry is found.
  int state;
  // Null when no fixed monitor text exists.
  const char* text;
};

constexpr SubCommand kModeCommands[] = {
    {'a', 8, "ANALOG PORT SELECTION "}, {'c', 9, "CRYPTO NEGOTIATION "}, {'d', 10, "DATA PORT SELECTION "},
    {'n', 11, nullptr},  // modem negotiation: text formed with the modem name
    {'q', 12, "DIGITAL SQUELCH "},      {'z', 13, nullptr},
};

constexpr SubCommand kTimingCommands[] = {
    {'a', 17, "ADJUST SLOT WIDTH "},     {'b', 18, "STATION BUSY "},
    {'c', 19, "CHANNEL BUSY "},          {'d', 20, "SET DWELL TIME "},
    {'h', 21, "HALT AND WAIT "},         {'l', 22, "CONTACT LATER "},
    {'m', 23, "MEET ME "},               {'n', 24, "POLL OPERATOR "},
    {'o', 25, "REQUEST OPERATOR ACK "},  {'p', 26, "SCHEDULE PERIODIC FUNCTION "},
    {'q', 27, "QUIET CONTACT "},         {'r', 28, "RESPOND AND WAIT "},
    {'s', 29, "SET SOUNDING INTERVAL "}, {'t', 30, "TUNE AND WAIT "},
    {'w', 31, "SET SLOT WIDTH "},        {'x', 32, "DO NOT RESPOND "},
    {'y', 33, "YEAR AND DATE "},         {'z', 34, "ZULU TIME "},
};

constexpr SubCommand kVersionCommands[] = {{'c', 35, "CAPABILITIES "}, {'s', 36, "VERSIONS "}};

// A linear search that returns nullptr when the second character is in no entry.
template <std::size_t N>
const SubCommand* find_sub(const SubCommand (&table)[N], int second) {
  for (const SubCommand& s : table)
    if (s.second == second) return &s;
  return nullptr;
}

// The four characters 'x' to '{' open check (CRC) words.
bool is_check_char(int c) { return c >= 'x' && c <= '{'; }

// The index wraps to 0 after kCmdRingSize - 1, so a body longer than the ring overwrites its
// oldest words.
void ring_store(CmdWordState& s, AleWord word) {
  s.ring[s.ring_index] = word;
  s.ring_index = static_cast<uint8_t>(s.ring_index + 1 >= kCmdRingSize ? 0 : s.ring_index + 1);
}

}  // namespace

CmdWordState& cmd_word_state() { return station().state<CmdWordState>(); }

const char* ale_multipath_text(int value) { return kMultipathTexts[value & 7]; }
const char* ale_ber_text(int value) { return kBerTexts[value & 31]; }

// Only the low byte counts. For example, code 45 gives family (45 - 32) >> 3 = 1 and rate 45 & 7 =
// 5, which is "STANAG 4285 2400 BPS LONG INTERLEAVE". Codes 39, 47, 55 and 63 fall through to
// RESERVED.
const char* ale_modem_type_name(int code) {
  const int c = code & 0xFF;
  if (c < 8) return kModemNames[c];
  if (c >= 32 && c < 64 && (c & 7) != 7) return kStanagNames[(c - 32) >> 3][c & 7];
  return "RESERVED";
}

int ale_rx_cmd_word(const RxWordRecord& record) {
  const AleWord word = record.word;
  // A word of another type is taken as a body word of the current command and leaves the state
  // alone.
  if (ale_word_type(word) != ALE_CMD) {
    ale_rx_message_word(record);
    return 0;
  }
  CmdWordState& s = cmd_word_state();
  // Each command word starts a fresh body, so its own word lands at ring index 0.
  s.ring_index = 0;
  s.body_words = 0;
  ring_store(s, word);
  const int c1 = ale_word_char1(word), c2 = ale_word_char2(word), c3 = ale_word_char3(word);

  // A first character from the 64-character text set, or 0, means the word itself starts an AMD
  // text. The value 0 selects the dictionary form.
  if (ale_char_in_64set(c1) || c1 == 0) {
    s.state = CMD_AMD;
    if (c1 == 0) {
      // Dictionary codes go enciphered under linking protection, numbered on from this word.
      ale_rx_qamd_start();
      lp_rx_expect_following();
    } else {
      // A damaged word still opens the AMD, but as damaged text.
      if (record.bad != 0)
        ale_rx_amd_start_damaged();
      else
        ale_rx_amd_start();
      lp_rx_expect_text();
    }
    return PARSER_AMD;
  }
  switch (c1) {
    case 'a':
      s.state = CMD_LQA;
      // The LQA word is also kept at the fixed LQA place, which ale_cmd_last_lqa_word reads after
      // later commands have restarted the ring.
      s.ring[kLqaRingPlace] = word;
      ale_frame_set_lqa_word(word);
      break;
    case 'b':
      s.state = CMD_DBM;
      // A DBM marks a data message and calls the optional header hook, but returns PARSER_COMMAND,
      // so the words after it go to the ring.
      ale_data_message_set();
      if (rx_parser_state().hooks.dbm_header) rx_parser_state().hooks.dbm_header(record);
      break;
    case 'c': s.state = CMD_CHANNELS; break;
    case 'd':
      s.state = CMD_DTM;
      ale_data_message_set();
      if (rx_parser_state().hooks.dtm_header) rx_parser_state().hooks.dtm_header(record);
      // Returning PARSER_DTM makes the parser pass the following words as DTM data, which
      // ale_rx_message_word forwards to the dtm_data_word hook.
      return PARSER_DTM;
    case 'f': s.state = CMD_FREQUENCY; break;
    case 'm':
      // If an m, t or v word's second character is in no table, the state stays as it was.
      if (const SubCommand* sub = find_sub(kModeCommands, c2)) s.state = sub->state;
      break;
    case 'n': s.state = CMD_NOISE; break;
    case 'p': s.state = CMD_POWER; break;
    case 'r': s.state = CMD_LQA_REPORT; break;
    case 't':
      if (const SubCommand* sub = find_sub(kTimingCommands, c2)) {
        s.state = sub->state;
        if (c2 == 'w') {
          // The slot width comes from the third character. The heard flag is set both for the
          // slot-width code and in the frame context.
          ale_tw_decode(c3);
          ale_slot_width_flag_set(1);
          frame_event_state().ctx.slot_width_heard = 1;
        }
      }
      break;
    case 'v':
      if (const SubCommand* sub = find_sub(kVersionCommands, c2)) s.state = sub->state;
      break;
    // 124 is the character '|'.
    case 124: s.state = CMD_USER_UNIQUE; break;
    default:
      if (is_check_char(c1)) {
        // The state is tested before being overwritten below, so a check word that ends a DTM is
        // reported to the DTM side first.
        if (s.state == CMD_DTM) {
          ale_rx_data_check_heard();
          if (rx_parser_state().hooks.dtm_check_word) rx_parser_state().hooks.dtm_check_word(record);
        }
        s.state = CMD_CHECK;
        ale_rx_frame_crc_reset();
        ale_rx_clear_current_word();
      } else if (record.bad != 0) {
        // A damaged word that names no command: an AMD text's first word, when words of
        // text follow it (its end decides). The text is then shown with that word marked
        // lost, never its rest taken for a text of its own.
        s.state = CMD_AMD;
        ale_rx_amd_start_first_lost();
        lp_rx_expect_text();
        return PARSER_AMD;
      }
      break;
  }
  return PARSER_COMMAND;
}

// Returns true for each first character the switch in ale_rx_cmd_word names, and for the check
// characters. An m, t or v word counts whatever its second character is.
bool ale_cmd_word_names_command(AleWord word) {
  const int c1 = ale_word_char1(word);
  if (ale_char_in_64set(c1) || c1 == 0) return false;
  switch (c1) {
    case 'a': case 'b': case 'c': case 'd': case 'f': case 'm': case 'n': case 'p': case 'r': case 't': case 'v':
    case 124:
      return true;
    default:
      return is_check_char(c1);
  }
}

int ale_rx_cmd_word_forced(const RxWordRecord& record) {
  // REP stands for the preamble of the word before it: after the command word it repeats CMD
  // (a second command), after a DATA word it carries the command's body on. Taken as a command
  // there, the tail of a text whose command word was damaged would open an AMD of its own.
  if (cmd_word_state().body_words > 0) {
    ale_rx_message_word(record);
    return 0;
  }
  RxWordRecord forced = record;
  // Replaces the 3-bit preamble field with ALE_CMD, so the word passes the type test and is
  // decoded as a command word.
  forced.word = (record.word & ~(7u << kAlePreambleShift)) | (static_cast<AleWord>(ALE_CMD) << kAlePreambleShift);
  return ale_rx_cmd_word(forced);
}

void ale_rx_message_word(const RxWordRecord& record) {
  CmdWordState& s = cmd_word_state();
  // Every body word is counted, whichever way it is routed.
  ++s.body_words;
  if (s.state == CMD_AMD) {
    ale_rx_amd_add();
  } else if (s.state == CMD_DTM) {
    if (rx_parser_state().hooks.dtm_data_word) rx_parser_state().hooks.dtm_data_word(record);
  } else {
    // In any other state the word is kept in the ring for later reading.
    ring_store(s, record.word);
  }
}

void ale_cmd_amd_finish() {
  if (cmd_word_state().state == CMD_AMD) ale_rx_amd_end();
}

// An open AMD text is ended first, then the state is cleared. ale_cmd_reset clears the state
// without ending it.
void ale_cmd_close() {
  ale_cmd_amd_finish();
  cmd_word_state().state = CMD_NONE;
}

void ale_cmd_reset() {
  cmd_word_state().state = CMD_NONE;
  cmd_word_state().body_words = 0;
}
int ale_cmd_state() { return cmd_word_state().state; }
AleWord ale_cmd_last_lqa_word() { return cmd_word_state().ring[kLqaRingPlace]; }
// Valid indexes run from 0 to kCmdRingSize, the last being the LQA place; any other index gives 0.
AleWord ale_cmd_ring_word(int index) {
  return (index >= 0 && index <= kCmdRingSize) ? cmd_word_state().ring[static_cast<std::size_t>(index)] : 0;
}

// ---- monitor ----

std::string ale_monitor_command_text(const AleWord* words, int count) {
  if (count <= 0) return {};
  const AleWord first = words[0];
  const int c1 = ale_word_char1(first), c2 = ale_word_char2(first), c3 = ale_word_char3(first);
  char buf[160];
  switch (c1) {
    case '`': return "ADVANCED LQA ";
    case 'a': {
      std::string t = "LQA ";
      t += (first >> 13) & 1 ? "KA1 = RESPONSE REQUIRED," : "KA1 = NO RESPONSE REQUIRED,";
      // Bit 13 is KA1, bits 10 to 12 are multipath, bits 5 to 9 are SINAD (31 meaning unknown) and
      // bits 0 to 4 are BER. For example, a SINAD field of 12 prints "SINAD = 12 dB,".
      std::snprintf(buf, sizeof buf, "MULTIPATH = %s,", ale_multipath_text(static_cast<int>((first >> 10) & 7)));
      t += buf;
      const int sinad = static_cast<int>((first >> 5) & 31);
      if (sinad == 31)
        t += "SINAD = UNKNOWN,";
      else {
        std::snprintf(buf, sizeof buf, "SINAD = %d dB,", sinad);
        t += buf;
      }
      std::snprintf(buf, sizeof buf, "BER = %s", ale_ber_text(static_cast<int>(first & 31)));
      return t + buf;
    }
    case 'b': return "DBM ";
    case 'c': return "CHANNELS ";
    case 'd': {
      std::string t = "DTM ";
      // KD1 to KD4 are bits 10 to 13, and the data code is the low 10 bits.
      std::snprintf(buf, sizeof buf, "KD1=%c,KD2=%c,KD3=%c,KD4=%c ", (first >> 10) & 1 ? '1' : '0',
                    (first >> 11) & 1 ? '1' : '0', (first >> 12) & 1 ? '1' : '0', (first >> 13) & 1 ? '1' : '0');
      t += buf;
      const int dc = static_cast<int>(first & 0x3FF);
      if (dc == 0) t += "NULL ";
      if (dc == 352) t += "ARQ ";
      if (dc >= 2 && dc <= 351) t += "EXTENDED ";
      // The labels are appended one after another. For example, data code 353 has 353 >> 5 = 11
      // and a nonzero low part, so it gets "BASIC DC=161".
      if ((dc >> 5) > 10) t += (dc & 31) == 0 ? "RESERVED " : "BASIC ";
      std::snprintf(buf, sizeof buf, "DC=%.3X ", dc);
      t += buf;
      t += '"';
      // The body words follow as three characters each, quoted.
      for (int i = 1; i < count; ++i) {
        t += static_cast<char>(ale_word_char1(words[i]));
        t += static_cast<char>(ale_word_char2(words[i]));
        t += static_cast<char>(ale_word_char3(words[i]));
      }
      t += '"';
      return t;
    }
    case 'f': return "FREQUENCY ";
    case 'm': {
      const SubCommand* sub = find_sub(kModeCommands, c2);
      if (sub == nullptr || c2 == 'z') return {};
      if (c2 == 'n') {
        // This text alone ends in a newline.
        std::snprintf(buf, sizeof buf, "MODEM NEGOTIATION %s\n", ale_modem_type_name(c3));
        return buf;
      }
      return sub->text;
    }
    case 'n': return "NOISE REPORT ";
    case 'p': return "POWER CONTROL ";
    case 'r': return "LQA REPORT ";
    case 't': {
      const SubCommand* sub = find_sub(kTimingCommands, c2);
      return sub ? sub->text : std::string();
    }
    case 'v': {
      const SubCommand* sub = find_sub(kVersionCommands, c2);
      return sub ? sub->text : std::string();
    }
    case 'x':
    case 'y':
    case 'z':
    case '{':
      // The low 16 bits are printed as four hex digits.
      std::snprintf(buf, sizeof buf, "CRC %.4X", static_cast<unsigned>(first & 0xFFFF));
      return buf;
    case 124: return "USER UNIQUE FUNCTION ";
    case '~': return "TIME EXCHANGE ";
    default: return {};
  }
}

void ale_monitor_print() {
  CmdWordState& s = cmd_word_state();
  if (s.monitor_count <= 0) return;
  // A first word that is valid text is printed as AMD characters, and the stored command text is
  // left untouched.
  if (ale_text_word_valid(s.monitor[0])) {
    std::string t;
    for (int i = 0; i < s.monitor_count; ++i) {
      const AleWord w = s.monitor[static_cast<std::size_t>(i)];
      t += static_cast<char>(ale_word_char1(w));
      t += static_cast<char>(ale_word_char2(w));
      t += static_cast<char>(ale_word_char3(w));
    }
    // AMD text is no decoded command: a later undecoded one repeats the last command's text.
    log_printf("[[CMD AMD] %s ]\n", log_field_text(t).c_str());
    return;
  }
  std::string t = ale_monitor_command_text(s.monitor.data(), s.monitor_count);
  if (!t.empty()) s.monitor_text = std::move(t);
  log_printf("[CMD %s]\n", s.monitor_text.c_str());
}

void ale_monitor_cmd_word(AleWord word) {
  // Nothing is collected unless command tracing is on.
  if (db_get_trace_commands() == 0) return;
  CmdWordState& s = cmd_word_state();
  const uint32_t type = ale_word_type(word);
  // A TWAS, TIS or CMD word first prints and closes any open collection, and only a CMD word opens
  // a new one.
  if ((type == ALE_TWAS || type == ALE_TIS || type == ALE_CMD) && s.monitor_open) {
    ale_monitor_print();
    s.monitor_count = 0;
    s.monitor_open = false;
  }
  if (type == ALE_CMD) {
    s.monitor_count = 0;
    s.monitor_open = true;
  }
  if (!s.monitor_open) return;
  s.monitor[static_cast<std::size_t>(s.monitor_count)] = word & kAleWordBits;
  // When the count would reach kMonitorWordsMax it drops back to kMonitorWordsMax - 2. The writes
  // stay in bounds, and further words overwrite the last places.
  if (++s.monitor_count > kMonitorWordsMax - 1) s.monitor_count = kMonitorWordsMax - 2;
}

}  // namespace vesk
