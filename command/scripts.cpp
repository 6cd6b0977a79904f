#include "command/scripts.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "command/cmd_db.h"
#include "command/keyword_codes.h"
#include "command/keywords.h"
#include "db/log.h"
#include "db/database.h"
#include "db/log_lines.h"
#include "db/scan.h"
#include "db/tables.h"
#include "platform/station.h"
#include "platform/station_files.h"

namespace vesk {

namespace {

// A file name from a command line must stay inside its folder.
bool safe_file_name(const char* name) {
  return name[0] != '\0' && std::strchr(name, '/') == nullptr && std::strchr(name, '\\') == nullptr &&
         std::strstr(name, "..") == nullptr;
}

void log_invalid_file_name(const char* name) {
  log_printf("[%s][%s][MMI ERROR: INVALID FILE NAME => %s]\n", log_time_stamp().c_str(),
             log_channel_stamp(db_current_channel_number()).c_str(), log_field_text(name).c_str());
}

// Opens a file of the station folder for reading as text. Only a regular file is opened (a
// FIFO in its place would block); null with `reason` empty when there is no such file.
std::FILE* open_text_file(const std::string& file_name, std::string& reason) {
  bool missing = false;
  const int fd = open_regular_file(station().path(file_name), missing, reason);
  if (fd < 0) return nullptr;
  std::FILE* f = ::fdopen(fd, "r");
  if (f == nullptr) {
    reason = std::strerror(errno);
    ::close(fd);
  }
  return f;
}

// Runs every line of an open file; lines longer than the line buffer are reported and
// skipped whole rather than run in pieces. True when the send of any line was refused.
bool run_lines(SerialLane lane, std::FILE* f, const std::string& file_name) {
  CommandState& cs = command_state();
  char buf[kMmiScriptLineBuffer];
  bool refused = false;
  while (!cs.script_stopped && std::fgets(buf, sizeof buf, f) != nullptr) {
    if (mmi_stop_requested()) {
      log_printf("[%s][%s][MMI: SCRIPT STOPPED, THE STATION IS ENDING => %s]\n", log_time_stamp().c_str(),
                 log_channel_stamp(db_current_channel_number()).c_str(), log_field_text(file_name).c_str());
      cs.script_stopped = true;
      break;
    }
    const std::size_t len = std::strlen(buf);
    if (len == sizeof buf - 1 && buf[len - 1] != '\n' && !std::feof(f)) {
      int c;
      while ((c = std::fgetc(f)) != EOF && c != '\n') {
      }
      log_printf("[%s][%s][MMI ERROR: SCRIPT LINE TOO LONG => %s]\n", log_time_stamp().c_str(),
                 log_channel_stamp(db_current_channel_number()).c_str(), log_field_text(file_name).c_str());
      continue;
    }
    if (++cs.script_lines > kMmiMaxScriptLines) {
      cs.script_stopped = true;
      log_printf("[%s][%s][MMI ERROR: TOO MANY SCRIPT LINES => %s]\n", log_time_stamp().c_str(),
                 log_channel_stamp(db_current_channel_number()).c_str(), log_field_text(file_name).c_str());
      break;
    }
    if (mmi_run_line(lane, buf) != 0) refused = true;
  }
  return refused;
}

// Runs a file of the station folder as a script, within the nesting bound. `refused` (when
// given) is set when the send of any of its lines was refused.
int run_script(SerialLane lane, const std::string& file_name, bool* refused = nullptr) {
  CommandState& cs = command_state();
  std::lock_guard<std::recursive_mutex> guard(cs.lock);
  if (cs.script_depth >= kMmiMaxScriptDepth) {
    log_printf("[%s][%s][MMI ERROR: SCRIPTS NESTED TOO DEEP => %s]\n", log_time_stamp().c_str(),
               log_channel_stamp(db_current_channel_number()).c_str(), log_field_text(file_name).c_str());
    return 0;
  }
  std::string reason;
  std::FILE* f = open_text_file(file_name, reason);
  if (f == nullptr) {
    if (reason.empty()) {
      log_file_not_found(file_name.c_str());
    } else {
      log_printf("[%s][%s][FILE ERROR: %s CANNOT BE READ (%s)]\n", log_time_stamp().c_str(),
                 log_channel_stamp(db_current_channel_number()).c_str(), log_field_text(file_name).c_str(), reason.c_str());
    }
    return 0;
  }
  if (cs.script_depth == 0) {
    cs.script_lines = 0;
    cs.script_runs = 0;
    cs.script_stopped = false;
  }
  if (cs.script_stopped) {
    std::fclose(f);
    return 0;
  }
  if (++cs.script_runs > kMmiMaxScriptRuns) {
    cs.script_stopped = true;
    log_printf("[%s][%s][MMI ERROR: TOO MANY SCRIPTS RUN => %s]\n", log_time_stamp().c_str(),
               log_channel_stamp(db_current_channel_number()).c_str(), log_field_text(file_name).c_str());
    std::fclose(f);
    return 0;
  }
  ++cs.script_depth;
  const bool any_refused = run_lines(lane, f, file_name);
  if (refused != nullptr) *refused = any_refused;
  --cs.script_depth;
  std::fclose(f);
  return 1;
}

// The file a command names, as `prefix` + name + `suffix`: the name as written when the folder
// holds that file, else its upper-case form, which older station folders hold (names were
// upper-cased once). When neither is there, the name as written, for the FILE NOT FOUND line.
std::string named_file(const MmiLine& line, int word, const std::string& prefix, const std::string& suffix) {
  const std::string written = prefix + line.word_as_typed(word) + suffix;
  const std::string upper = prefix + line.word(word) + suffix;
  std::error_code error;
  if (written == upper || std::filesystem::exists(station().path(written), error)) return written;
  return std::filesystem::exists(station().path(upper), error) ? upper : written;
}

}  // namespace

int script_run_file(const std::string& file_name) { return run_script(SerialLane::here(), file_name); }
int script_run_file(SerialLane lane, const std::string& file_name) { return run_script(lane, file_name); }

void mmi_cmd_macro(MmiLine& line) {
  if (line.count < 2) return line.fail(MMI_ERROR_NOT_ENOUGH_PARAMETERS);
  if (line.count > 2) return line.fail(MMI_ERROR_TOO_MANY_PARAMETERS);
  if (!safe_file_name(line.words[1])) return log_invalid_file_name(line.words[1]);
  // A macro whose commands could not all be queued is an error to whoever ran it.
  run_script(line.lane, named_file(line, 1, "MACRO/", ".MAC"), &line.refused);
}

void mmi_cmd_delay(MmiLine& line) {
  if (line.count < 2) return line.fail(MMI_ERROR_NOT_ENOUGH_PARAMETERS);
  if (line.count > 2) return line.fail(MMI_ERROR_TOO_MANY_PARAMETERS);
  // Any whole number, held from 10 to 1000 ms and said so; a word that is none is refused and
  // waits not.
  long long ms = 0;
  if (!mmi_word_number(line, 1, "DELAY", LLONG_MIN, LLONG_MAX, &ms)) return;
  if (const long long held = std::clamp<long long>(ms, 10, 1000); held != ms) {
    log_stamped_printf("[MMI ERROR: DELAY OF %s IS OUT OF RANGE 10..1000 MS: WAITS %lld MS]\n", line.word(1), held);
    ms = held;
  }
  Clock& clock = station().clock();
  if (!clock.real_time()) {
    // Simulated time moves only as its harness (or, alone, the sleeper) moves it: one sleep.
    clock.sleep_until_ns(clock.mono_ns() + ms * 1000000);
    return;
  }
  // A station that begins to end wakes the wait, so it is not held (its own shut-down thread's
  // DELAYs run whole).
  CommandState& cs = command_state();
  std::unique_lock<std::mutex> lock(cs.ending_mutex);
  cs.ending_cv.wait_until(lock, std::chrono::steady_clock::now() + std::chrono::milliseconds(ms), [&] {
    return cs.ending.load() && cs.shutdown_thread != std::this_thread::get_id();
  });
}

void mmi_cmd_load(MmiLine& line) {
  if (line.count < 2) return line.fail(MMI_ERROR_NOT_ENOUGH_PARAMETERS);
  switch (mmi_lookup_keyword(line.words[1])) {
    case KW_DATABASE:  // the database commands re-read "ALE.DAT"
      mmi_load_database();
      break;
    case KW_CONFIG:
      if (line.count < 3) return line.fail(MMI_ERROR_NOT_ENOUGH_PARAMETERS);
      if (!safe_file_name(line.words[2])) return log_invalid_file_name(line.words[2]);
      run_script(line.lane, named_file(line, 2, "", ""), &line.refused);
      break;
    case MMI_AMBIGUOUS: line.fail(MMI_ERROR_AMBIGUOUS, line.words[1]); break;
    default: line.fail(MMI_ERROR_NO_COMMAND, line.words[1]); break;
  }
}

void mmi_cmd_help(MmiLine& line) {
  if (line.count == 1)
    mmi_help_menu();
  else
    mmi_help_topic(line.word_as_typed(1), named_file(line, 1, "", ".txt"));
}

void mmi_help_menu() {
  if (display_listing_style() == 2) return;
  static constexpr const char* kMenu[] = {
      "\n",
      "VESK-ALE Man Machine Interface(MMI) HELP Menu\n",
      "\n",
      "Most used remote commands; every command: docs/commands.md (share/vesk-ale/ installed).\n",
      "\n",
      "HELP    {}\n",
      "\n",
      "STOP    {},\n",
      "START   {},\n",
      "\n",
      "CHANNELS       {}\n",
      "NET            {}\n",
      "OWN            {}\n",
      "OTHER          {}\n",
      "OPTIONS        {}\n",
      "KILL           {}\n",
      "LINKED         {}\n",
      "\n",
      "ADD            {OWN name},{OTHER name},{CHANNEL freq ...},{NET name members ...}\n",
      "DELETE         {OWN name},{OTHER name},{CHANNEL n},{NET name}\n",
      "RESET          {OWN},{CHANNELS},{NET},{OTHER},{LQA},{AMD},{OPTIONS}\n",
      "STATUS         {}\n",
      "\n",
      "AMD            {Address, message }\n",
      "CLEAR          {Address ... }\n",
      "CALL           {Address ... , message }\n",
      "GLOBAL ANYCALL {Address, Channel, message }\n",
      "GLOBAL ALLCALL {Address, Channel, message }\n",
      "\n",
      "DISABLE {MOTD},{SCANNING},{SOUNDING},{VOICE},{GPS},{ALLCALL},{ANYCALL},\n",
      "DISABLE {AQCBURST},{TWX},{POLL(ing)},{TCPECHO}\n",
      "ENABLE  {MOTD},{SCANNING},{SOUNDING},{VOICE},{GPS},{ALLCALL},{ANYCALL},\n",
      "ENABLE  {AQCBURST},{TWX},{POLL(ing)},{TCPECHO}\n",
      "\n",
      "SET     {GROUP, n},{Fvotes,n},{Ferrors,n},{Svotes,n},{Serrors,n},\n",
      "SET     {ANT, n},{Fvotes,n},{Ferrors,n},{Svotes,n},{Serrors,n},\n",
      "SET     {TXAL,n},{RXAL,n},{MXAL,n},{DCD,n},{CHAN,n}\n",
      "\n",
      "LDG     {FREQ, n},{AUTO},{MANUAL},{ACTIVE},{BYPASS},{MEMTUNE},{FULLTUNE},\n",
      "LDG     {VSWR11},{VSWR13},{VSWR15},{VSWR17},{VSWR20},{VSWR25},{VSWR30},\n",
      "LDG     {LOZ},{HIZ},{INDUP},{INDDN},{CAPUP},{CAPDN},{INDSET},{CAPSET},\n",
      "LDG     {STORE},{RESET},{},{},{},{},{},{},\n",
  };
  LogListing listing;
  for (const char* text : kMenu) log_printf("%s", text);
}

void mmi_help_topic(const std::string& topic, const std::string& file_name) {
  // Read whole, and only a regular file of a help topic's size: a FIFO would hold the command,
  // a device or a huge file would flood the log and the host client.
  std::string bytes;
  NamedFileRead file;
  if (safe_file_name(topic.c_str())) file = read_named_file(station().path(file_name), kMmiHelpFileMax, bytes);
  if (!file.read && !file.missing && !file.reason.empty()) {
    log_printf("* Help on %s cannot be shown: %s\n", log_field_text(topic).c_str(), file.reason.c_str());
    return;
  }
  if (!file.read) {
    log_printf("* Help on %s not found\n", log_field_text(topic).c_str());
    return;
  }
  LogListing listing;
  // Lines as a 256-byte line buffer takes them: a longer line shows as several.
  constexpr std::size_t kPiece = 255;
  long shown_lines = 0;
  for (std::size_t at = 0; at < bytes.size();) {
    if (shown_lines == kMmiHelpLinesMax) {
      log_printf("* Help on %s cut at %ld lines\n", log_field_text(topic).c_str(), kMmiHelpLinesMax);
      break;
    }
    const std::size_t newline = bytes.find('\n', at);
    const std::size_t end = std::min({newline == std::string::npos ? bytes.size() : newline + 1, at + kPiece, bytes.size()});
    const std::string piece = bytes.substr(at, end - at);
    at = end;
    // A one-letter mark in braces such as {B} disappears; any other closing brace that the
    // walk reaches is dropped. The walk stops at the end of the line whatever the marks.
    std::string shown;
    for (const char* p = piece.c_str(); *p != '\0';) {
      if (*p == '{') {
        if (p[1] == '\0') break;
        p += 2;
        if (*p == '\0') break;
      }
      if (*p == '}') {
        ++p;
        if (*p == '\0') break;
      }
      shown += *p++;
    }
    while (!shown.empty() && (shown.back() == '\n' || shown.back() == '\r')) shown.pop_back();
    log_printf("%s\n", shown.c_str());
    ++shown_lines;
  }
}

void mmi_cmd_myaddress(MmiLine&) {
  std::string address;
  {
    DbLock lock;
    if (const OwnAddressRecord* own = db_my_address_record(lock)) address = own->address;
  }
  if (address.empty())
    log_my_address_not_set();
  else
    log_my_address(address.c_str());
}

}  // namespace vesk
