#include "command/cmd_tnc.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ale/link/ale_timing.h"
#include "command/keyword_codes.h"
#include "command/keywords.h"
#include "db/log.h"
#include "db/options.h"
#include "platform/number_text.h"
#include "radio/serial_output.h"
#include "radio/serial_queue.h"
#include "radio/tnc_retune.h"

namespace vesk {

namespace {

// A/ .. Z/ (no B/ and no H/) are 242 .. 267 in letter order.
constexpr int kCtrlFirst = KW_A_SLASH, kCtrlLast = KW_Z_SLASH;

using namespace std::string_view_literals;

// One TNC model, or a family of models that differ only in name: the bytes each model-specific
// sub-keyword sends and the lines it writes. An empty byte string or a null line means the
// model has no such command; an unknown type reads an empty row.
struct TncRow {
  int first = 0, last = 0;                // the TncType range of the row
  const char* names[6] = {};              // the name in its lines, per type from `first`, or one for all
  bool hal = false;                       // the HAL modem: byte commands and the Pmode calls
  bool gtor = false;                      // GTOR, GMON and TRACE
  bool mark_space = false;                // MARK and SPACE
  std::string_view exit = {};             // EXIT to command mode
  std::string_view host_exit = {};        // HOSTEXIT
  const char* host_exit_line = nullptr;   //   its line, "%s" the model's name
  std::string_view kiss_exit = {};        // KISSEXIT
  const char* kiss_exit_line = nullptr;   //   its line, "%s" the model's name
  const char* pactor_standby = nullptr;   // PACTOR without a call sign; null: no PACTOR
  const char* pactor_call_first = nullptr;  // PACTOR with a call sign: a message before the call, or null
  const char* pactor_call = nullptr;      //   the call message's text before the call sign
  const char* listen = nullptr;           // PLISTEN and its line
  const char* listen_line = nullptr;
  std::string_view disconnect = {};       // DISCONN
  std::string_view force = {};            // FORCE
};

constexpr TncRow kTncRows[] = {
    {.first = TNC_KAME, .last = TNC_KAM98, .names = {"KAM"}, .gtor = true, .mark_space = true,
     .host_exit = "\xC0\x51\xC0\r"sv, .host_exit_line = "EXIT %s HOST MODE",
     .kiss_exit = "\xC0\x46\x46\xC0\r"sv, .kiss_exit_line = "EXIT %s KISS MODE",
     .pactor_standby = "PACTOR\r", .pactor_call = "PACTOR ", .listen = "PLISTEN\r", .listen_line = "Set TNC to PLISTEN",
     .disconnect = "\x04\r"sv, .force = "\x18\r"sv},
    {.first = TNC_PK232, .last = TNC_HK232, .names = {"PK232", "PK900", "DSP232", "DSP1232", "DSP2232", "HK232"},
     .host_exit = "\x03\x03\x03"sv, .host_exit_line = "EXIT %s HOST MODE",
     .kiss_exit = "\x4B\x49\x00"sv, .kiss_exit_line = "EXIT %s KISS MODE",
     .pactor_standby = "PACTOR\r", .pactor_call = "PTC ", .listen = "PTLIST\r", .listen_line = "Set TNC to PLISTEN",
     .disconnect = "\x04\r"sv, .force = "R\r"sv},
    {.first = TNC_SCSPTCI, .last = TNC_SCSPTCI, .names = {"SCSPTCI"},
     .pactor_standby = "PT\r", .pactor_call = "C ", .listen = "Listen\r", .listen_line = "Set TNC to Listen",
     .disconnect = "Disconnect\r"sv, .force = "DD\r"sv},
    {.first = TNC_SCSPTCII, .last = TNC_SCSPTCII, .names = {"SCSPTCII"}, .mark_space = true,
     .pactor_standby = "PT\r", .pactor_call = "C ", .listen = "Listen\r", .listen_line = "Set TNC to LISTEN",
     .disconnect = "Disconnect\r"sv, .force = "DD\r"sv},
    {.first = TNC_MFJ1276, .last = TNC_MFJ1278B, .names = {"MFJ-1276", "MFJ-1278B"}, .exit = "EXIT\r"sv,
     .host_exit_line = "%s has no HOST MODE", .kiss_exit_line = "%s has no  ? KISS MODE",
     .pactor_standby = "PACTOR\r", .pactor_call_first = "PACTOR\r", .pactor_call = "C ",
     .disconnect = "D\r"sv, .force = "DD\r"sv},
    {.first = TNC_DSP4100, .last = TNC_DXP38, .names = {"DSP4100", "DXP38"}, .hal = true,
     .disconnect = "\x80\x07"sv, .force = "\x80\x88"sv},
    {.first = TNC_GENERIC, .last = TNC_GENERIC, .names = {"GENERIC"}},
};

const TncRow* tnc_row(int t) {
  for (const TncRow& r : kTncRows)
    if (t >= r.first && t <= r.last) return &r;
  return nullptr;
}

const char* tnc_name(const TncRow& r, int t) { return r.names[t - r.first] ? r.names[t - r.first] : r.names[0]; }

// /0 .. /Z and ECHO: control-C, the character, CR.
char slash_char(int code) {
  struct Row {
    int code;
    char c;
  };
  static constexpr Row kRows[] = {{268, '0'}, {269, '1'}, {270, '2'}, {271, '3'}, {233, 'A'}, {234, 'B'}, {235, 'C'},
                                  {236, 'D'}, {KW_E_SLASH_FIRST, 'E'}, {237, 'O'}, {238, 'R'}, {239, 'T'}, {240, 'X'}, {241, 'Z'}};
  for (const Row& r : kRows)
    if (r.code == code) return r.c;
  return 0;
}

// The HAL modem's byte commands without a call sign.
struct HalBytes {
  int code;
  std::string bytes;
};
const HalBytes kHalBytes[] = {
    {312, std::string("\x80\x6F\x80\x01", 4)}, {311, "AT$Z\r"},
    {310, std::string("\x80\x87", 2)},         {309, std::string("\x80\x88", 2)},
    {308, std::string("\x80\x07", 2)},         {307, std::string("\x80\x0C", 2)},
    {306, std::string("\x80\x58", 2)},         {305, std::string("\x80\x48", 2)},
    {304, std::string("\x80\xC9", 2)},         {303, std::string("\x80\xD9", 2)},
    {302, std::string("\x80\xF0\x80\x02", 4)}, {301, std::string("\x80\xF0\x80\x00", 4)},
    {300, std::string("\x80\xF0\x80\x01", 4)},
};

// The HAL modem's call commands: the call code with a call sign, the standby bytes without,
// and their lines.
struct HalCall {
  int code;
  char call_code;
  std::string standby;
  const char* call_line;
  const char* standby_line;
};
const HalCall kHalCalls[] = {
    {299, 0x11, std::string("\x80\x80", 2), "CLOVER call to %s", "Set Modem to CLOVER STANDBY"},
    {298, 0x10, std::string("\x80\x81", 2), "Robust CLOVER call to %s", "Set Modem to CLOVER STANDBY"},
    {297, 0x1A, std::string("\x80\x83", 2), "Long Path Pmode call to %s", "Set Modem to Pmode STANDBY"},
    {296, 0x19, std::string("\x80\x83", 2), "Pmode call to %s", "Set Modem to Pmode STANDBY"},
};
const HalCall& hal_pmode() { return kHalCalls[3]; }

std::string hal_call_bytes(char code, const std::string& call) {
  return std::string("\x80", 1) + code + call + std::string("\x80\x80", 2);
}

// What one command does: the messages for the TNC (each its own queued message, 500 ms
// apart), the line it writes, and the radio step before it.
struct TncAction {
  std::vector<std::string> parts;
  std::string line;  // after "MMI CHANGE: "; empty for none
  enum { None, Retune, Restore } radio = None;
  bool restart_twa = false;
};

std::string format(const char* f, const std::string& a) {
  char text[1024];
  std::snprintf(text, sizeof text, f, a.c_str());
  return text;
}

// A text message and its pieces: the text itself is cut into pieces that each fit one
// message, so a long text goes out whole.
void add_text_pieces(TncAction& a, const std::string& text) {
  for (std::size_t at = 0; at < text.size(); at += kTncMessageBytes) a.parts.push_back(text.substr(at, kTncMessageBytes));
}

// MARK and SPACE: without a number the display request, with one in range the setting.
void mark_or_space(TncAction& a, const MmiLine& line, const char* name) {
  const char* what = name;
  if (line.count < 3) {
    a.parts = {std::string(what) + "\r"};
    a.line = std::string("Request ") + name + " frequency display";
    return;
  }
  long long value = 0;
  if (!read_whole_number(line.words[2], 50, 5000, &value)) {
    // The line shows the rejected word's first character, readably (a quoted empty word as "").
    const std::string word = line.words[2];
    a.line = std::string(name) + " frequency out of range at " + (word.empty() ? "\"\"" : log_field_text(word.substr(0, 1)));
    return;
  }
  a.parts = {std::string(what) + " " + std::to_string(value) + "\r"};
  a.line = std::string("Set ") + name + " to " + std::to_string(value);
}

// The sub-keywords that send a HAL modem's bytes: false when `code` is none of them.
bool build_hal(int code, const TncRow& r, bool known, bool with, const std::string& w2, TncAction& a) {
  const char* no_hal =
      known ? "No action as the command requires a HAL modem" : "No action as TNC/Modem type is unknown";
  for (const HalBytes& h : kHalBytes) {
    if (h.code != code) continue;
    if (r.hal) a.parts = {h.bytes};
    else a.line = no_hal;
    return true;
  }
  for (const HalCall& h : kHalCalls) {
    if (h.code != code) continue;
    if (!r.hal) {
      a.line = no_hal;
    } else if (with) {
      a.parts = {hal_call_bytes(h.call_code, w2)};
      a.line = format(h.call_line, w2);
    } else {
      a.parts = {h.standby};
      a.line = h.standby_line;
    }
    return true;
  }
  return false;
}

// The sub-keywords whose bytes are the same for every model: nothing when `code` is none of
// them, else false when the line is short of a word.
std::optional<bool> build_common(int code, const MmiLine& line, TncAction& a) {
  const bool with = line.count >= 3;
  const std::string w2 = line.word(2);
  switch (code) {
    case KW_HELP:
      a.parts = {with ? "HELP " + w2 + "\r" : "HELP\r"};
      a.line = with ? format("TNC HELP on %s", w2) : "Set TNC HELP Listing Request";
      return true;
    case KW_CMD: {
      // A command of up to three words; CMD alone has nothing to send.
      if (!with) return false;
      std::string text = w2;
      for (int i = 3; i < line.count && i <= 4; ++i) text += " " + std::string(line.words[i]);
      a.parts = {text + "\r"};
      a.line = "TNC sent command " + text;
      return true;
    }
    case KW_ENTER: a.parts = {"\r"}; return true;
    case KW_ESC: a.parts = {"\x1B\r"}; return true;
    case KW_MSG:
    case KW_HALMSG: {
      if (!with) return false;
      const bool pactor = code == KW_MSG;
      a.parts = {pactor ? "\x03T" : std::string("\x80\x31", 2)};
      add_text_pieces(a, line.words[line.count - 1]);
      a.parts.push_back("\r");
      a.parts.push_back(pactor ? "\x03" "E" : std::string("\x80\x30", 2));
      a.restart_twa = true;
      return true;
    }
    default: return std::nullopt;
  }
}

// The sub-keywords whose bytes or lines are the model's own (none where it has none).
void build_model(int code, int t, const TncRow& r, const MmiLine& line, TncAction& a) {
  const bool with = line.count >= 3;
  const std::string w2 = line.word(2);
  // A line with the model's name in it.
  auto named = [&](const char* f) { return format(f, tnc_name(r, t)); };
  switch (code) {
    case KW_EXIT:
      if (!r.exit.empty()) a.parts = {std::string(r.exit)}, a.line = named("EXIT %s to Command Mode");
      return;
    case KW_HOSTEXIT:
    case KW_KISSEXIT: {
      const bool host = code == KW_HOSTEXIT;
      const std::string_view bytes = host ? r.host_exit : r.kiss_exit;
      if (!bytes.empty()) a.parts = {std::string(bytes)};
      if (const char* f = host ? r.host_exit_line : r.kiss_exit_line) a.line = named(f);
      return;
    }
    case KW_GTOR:
      if (!r.gtor) a.line = "NOTE - GTOR is KAM TNC specific";
      else if (with) a.parts = {"GTOR " + w2 + "\r"}, a.line = format("GTOR call to %s", w2);
      else a.parts = {"GTOR\r"}, a.line = "Set TNC to GTOR STANDBY";
      return;
    case KW_GMON:
      if (r.gtor) a.parts = {"GMON\r"}, a.line = "Set TNC to GMON";
      else a.line = "NOTE - Set TNC to GMON is KAM TNC specific";
      return;
    case KW_MARK:
    case KW_SPACE:
      if (r.mark_space) mark_or_space(a, line, code == KW_MARK ? "MARK" : "SPACE");
      return;
    case KW_TRACE:
      if (r.gtor) a.parts = {"\x03\x14\r"}, a.line = "Set TNC to toggle TRACE";
      return;
    case KW_PACTOR:
    case KW_PLISTEN:
      if (code == KW_PACTOR) a.radio = TncAction::Retune;
      if (r.hal) {
        a.parts = {with ? hal_call_bytes(hal_pmode().call_code, w2) : hal_pmode().standby};
        a.line = with ? format("Pmode call to %s", w2) : "Set Modem to Pmode STANDBY";
      } else if (code == KW_PLISTEN) {
        if (r.listen) a.parts = {r.listen}, a.line = r.listen_line;
      } else if (r.pactor_standby) {
        a.line = with ? format("PACTOR call to %s", w2) : "Set TNC to PACTOR STANDBY";
        if (!with) a.parts = {r.pactor_standby};
        else if (r.pactor_call_first) a.parts = {r.pactor_call_first, r.pactor_call + w2 + "\r"};
        else a.parts = {r.pactor_call + w2 + "\r"};
      }
      return;
    case KW_DISCONN:
    case KW_FORCE: {
      a.radio = TncAction::Restore;
      const bool force = code == KW_FORCE;
      if (r.disconnect.empty()) return;
      a.parts = {std::string(force ? r.force : r.disconnect)};
      a.line = force ? "FORCE PACTOR link DISCONNECT" : "PACTOR link DISCONNECTED";
      return;
    }
    default: return;  // no sub-keyword of this verb, or an ambiguous or unknown word
  }
}

// Fills `a` for the sub-keyword `code` and the type `t`; false when the line is short of a
// word (MmiErrorKind 2).
bool build(int code, int t, const MmiLine& line, TncAction& a) {
  static constexpr TncRow kUnknown{};
  const TncRow* found = tnc_row(t);
  const TncRow& r = found ? *found : kUnknown;
  if (code >= kCtrlFirst && code <= kCtrlLast) {
    a.parts = {std::string{static_cast<char>(code - kCtrlFirst + 1), '\r'}};
    return true;
  }
  if (const char c = slash_char(code)) {
    a.parts = {std::string{'\x03', c, '\r'}};
    return true;
  }
  if (build_hal(code, r, found != nullptr, line.count >= 3, line.word(2), a)) return true;
  if (const std::optional<bool> done = build_common(code, line, a)) return *done;
  build_model(code, t, r, line, a);
  return true;
}

}  // namespace

void mmi_cmd_tnc(MmiLine& line) {
  if (!serial_control(SERIAL_ROLE_TNC).is_open()) {
    log_stamped_printf("[MMI CHANGE ERROR: TNC port has not been defined]\n");
    return;
  }
  if (line.count < 2) return line.fail(MMI_ERROR_NOT_ENOUGH_PARAMETERS);
  TncAction a;
  if (!build(mmi_lookup_keyword(line.words[1]), db_get_tnc_type(), line, a)) {
    return line.fail(MMI_ERROR_NOT_ENOUGH_PARAMETERS);
  }
  // A text longer than one message is refused whole: nothing goes to the TNC or the radio.
  for (const std::string& part : a.parts) {
    if (part.size() > static_cast<std::size_t>(kTncMessageBytes)) {
      log_stamped_printf("[MMI ERROR: TNC command not sent. Longer than %d bytes.]\n", kTncMessageBytes);
      return;
    }
  }
  if (a.radio == TncAction::Retune) radio_tnc_retune(line.lane);
  if (a.radio == TncAction::Restore) radio_tnc_restore(line.lane);
  // A message the full queue refuses is reported, never logged as sent; the messages after it
  // are not sent either (they would arrive without it).
  int sent = 0;
  for (const std::string& part : a.parts) {
    if (tnc_send(line.lane, reinterpret_cast<const uint8_t*>(part.data()), static_cast<int>(part.size())) != 0) break;
    ++sent;
  }
  if (sent < static_cast<int>(a.parts.size())) {
    line.refused = true;
    if (sent == 0)
      log_stamped_printf("[MMI ERROR: TNC command not sent. TNC output queue full.]\n");
    else
      log_stamped_printf("[MMI ERROR: TNC command sent in part (%d of %zu messages). TNC output queue full.]\n", sent,
                         a.parts.size());
    return;
  }
  if (!a.line.empty()) log_stamped_printf("[MMI CHANGE: %s]\n", a.line.c_str());
  if (a.restart_twa) timer_start_twa();
}

}  // namespace vesk
