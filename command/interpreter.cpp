#include "command/interpreter.h"

#include <cctype>
#include <chrono>
#include <cstring>
#include <vector>

#include "ale/dispatch/api_dispatch.h"
#include "ale/engine/requests.h"
#include "ale/frames/frame_sections.h"
#include "ale/frames/pid_dispatch.h"
#include "ale/link/link_state.h"
#include "command/cmd_call.h"
#include "command/cmd_db.h"
#include "command/cmd_radio.h"
#include "command/cmd_tnc.h"
#include "command/cmd_set.h"
#include "command/enable.h"
#include "command/keyword_codes.h"
#include "command/keywords.h"
#include "command/listings.h"
#include "command/scripts.h"
#include "datalink/fs1052_binding.h"
#include "datalink/xfer_queue.h"
#include "db/log.h"
#include "db/database.h"
#include "db/log_lines.h"
#include "db/options.h"
#include "platform/number_text.h"
#include "platform/station.h"

namespace vesk {

CommandState& command_state() { return station().state<CommandState>(); }

InterpreterHooks& interpreter_hooks() { return station().state<InterpreterHooks>(); }

bool mmi_word_number(const MmiLine& line, int i, const char* what, long long min, long long max, long long* out) {
  const char* word = line.word(i);
  if (read_whole_number(word, min, max, out)) return true;
  const char* digits = word + (word[0] == '-' || word[0] == '+' ? 1 : 0);
  mmi_number_refused(what, word, digits[0] != '\0' && std::strspn(digits, "0123456789") == std::strlen(digits));
  return false;
}

void mmi_number_refused(const char* what, const std::string& word, bool a_number) {
  log_stamped_printf("[MMI ERROR: %s OF %s IS %s]\n", what, word.empty() ? "\"\"" : log_field_text(word).c_str(),
                     a_number ? "OUT OF RANGE" : "NOT A NUMBER");
}

int mmi_tokenize(char* line, char** words, int max_words, bool* overflow) {
  enum { kBetween, kPlain, kQuoted } state = kBetween;
  int count = 0;
  *overflow = false;
  for (char* p = line; *p != '\0'; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    switch (state) {
      case kBetween:
        if (std::isspace(c)) break;
        if (count == max_words) {
          *overflow = true;
          return count;
        }
        if (c == '"') {
          // The character after an opening quote starts the word unseen, even a quote.
          *p = '\0';
          words[count++] = p + 1;
          if (p[1] == '\0') return count;
          ++p;
          state = kQuoted;
        } else {
          *p = static_cast<char>(std::toupper(c));
          words[count++] = p;
          state = kPlain;
        }
        break;
      case kPlain:
        if (std::isspace(c)) {
          *p = '\0';
          state = kBetween;
        } else {
          *p = static_cast<char>(std::toupper(c));
        }
        break;
      case kQuoted:
        if (c == '"') {
          // Characters after the closing quote, up to white space, belong to no word.
          *p = '\0';
          state = kPlain;
        }
        break;
    }
  }
  // A quote never closed runs to the end of the line, but not over the line's end: the CR and
  // LF that end it are no part of the word (they would be stored, sent on the air).
  if (state == kQuoted) {
    char* end = words[count - 1] + std::strlen(words[count - 1]);
    while (end > words[count - 1] && (end[-1] == '\r' || end[-1] == '\n')) *--end = '\0';
  }
  return count;
}

namespace {

// 1052ARQ address words...: the words, each followed by a blank, and two line feeds, over the
// serial-tone modem path to the address (without an address nothing happens). The message goes
// with acknowledgement, not as a broadcast. While the station is idle on the FED-STD-1052 link
// it calls the address first, as the MIL-STD 188-110 dialog does: the text is queued and goes
// once linked. A text with a byte outside 7-bit ASCII is refused with its line.
void mmi_cmd_1052arq(MmiLine& line) {
  if (line.count < 2) return;
  std::string text;
  for (int i = 2; i < line.count; ++i) {
    text += line.words[i];
    text += ' ';
  }
  text += "\n\n";
  const std::string to = line.words[1];
  const bool async = db_get_data_link_mode() == kDataLinkAsync;
  if (!xfer_text_check(text, async ? "MODEM" : "FS-1052")) return;
  // The destination and the data path are the worker's transfer state: they are set there.
  engine_request_wait(SendModemText{to, text});
}

void mmi_cmd_self(MmiLine&) {}

void mmi_cmd_quit(MmiLine&) { display_exit_program(); }

// A failed save ends the program with a failure status, so a service manager notices.
void mmi_cmd_exit(MmiLine&) {
  const bool saved = db_save() == 1;
  display_exit_program(saved ? 0 : 1);
}

void mmi_cmd_timeout(MmiLine&) { log_print_time(); }

void mmi_cmd_linked(MmiLine&) { ale_print_linked(); }

struct MmiVerb {
  int code;
  MmiHandler handler;
};

// Dispatch on the code of word 0. Codes not listed (TWX, ALECHAN, LISTEN, AQCBURST and every
// sub-keyword) are reported as no such command.
constexpr MmiVerb kVerbs[] = {
    {KW_QUIT, mmi_cmd_quit},       {KW_EXIT, mmi_cmd_exit},     {KW_TIMEOUT, mmi_cmd_timeout},  {KW_SELF, mmi_cmd_self},
    {KW_HELP, mmi_cmd_help},      {KW_MACRO, mmi_cmd_macro},    {KW_DELAY, mmi_cmd_delay},    {KW_LOAD, mmi_cmd_load},
    {KW_MYADDRESS, mmi_cmd_myaddress},
    // Listings and status.
    {KW_OWN, mmi_cmd_own},        {KW_OTHER, mmi_cmd_other},      {KW_CHANNELS, mmi_cmd_channels},   {KW_NET, mmi_cmd_net},
    {KW_KEYS, mmi_cmd_keys},     {KW_OPTIONS, mmi_cmd_options},  {KW_STATUS, mmi_cmd_status},   {KW_LINKED, mmi_cmd_linked},
    {KW_MANUAL, mmi_cmd_manual},   {KW_UPLOAD, mmi_cmd_upload},
    // Calls and messages.
    {KW_AMD, mmi_cmd_amd},      {KW_CALL, mmi_cmd_call},      {KW_CLEAR, mmi_cmd_clear},     {KW_GLOBAL, mmi_cmd_global},
    {KW_SELECTIVE, mmi_cmd_selective}, {KW_DBMARQ, mmi_cmd_dbmarq},  {KW_DTMARQ, mmi_cmd_dtmarq},   {KW_1052ARQ, mmi_cmd_1052arq},
    {KW_DBMFTP, process_msgdbmftp_command}, {KW_KILL, mmi_cmd_kill}, {KW_STOP, mmi_cmd_stop}, {KW_START, mmi_cmd_start},
    // Database, settings, radio and tuner, TNC.
    {KW_ADD, mmi_cmd_add},        {KW_DELETE, mmi_cmd_delete},    {KW_RESET, mmi_cmd_reset},    {KW_SAVE, mmi_cmd_save},
    {KW_SCANGROUP, mmi_cmd_scangroup}, {KW_SET, mmi_cmd_set}, {KW_ENABLE, mmi_cmd_enable}, {KW_DISABLE, mmi_cmd_disable},
    {KW_RADCMD, mmi_cmd_radcmd}, {KW_HEXRADCMD, mmi_cmd_hexradcmd}, {KW_ATU, mmi_cmd_atu},
    {KW_LDG, mmi_cmd_ldg}, {KW_TNC, mmi_cmd_tnc},
};

MmiHandler mmi_find_handler(int code) {
  for (const MmiVerb& v : kVerbs)
    if (v.code == code) return v.handler;
  return nullptr;
}

void mmi_report(const MmiLine& line) {
  switch (line.error_kind) {
    case MMI_ERROR_NO_COMMAND: log_mmi_no_command(line.error_word); break;
    case MMI_ERROR_NOT_ENOUGH_PARAMETERS: log_mmi_not_enough_params(); break;
    case MMI_ERROR_AMBIGUOUS: log_mmi_ambiguous(); break;
    case MMI_ERROR_TOO_MANY_PARAMETERS: log_mmi_too_many_params(); break;
    default: break;
  }
}

}  // namespace

int mmi_run_line(char* text) { return mmi_run_line(SerialLane::here(), text); }

int mmi_run_line(SerialLane lane, char* text) {
  CommandState& cs = command_state();
  std::lock_guard<std::recursive_mutex> guard(cs.lock);
  log_enable_tcp_echo();
  MmiLine line;
  line.lane = lane;
  if (text == nullptr || text[0] == '#') return 0;
  const char* first = text;
  while (std::isspace(static_cast<unsigned char>(*first))) ++first;
  if (*first == '@') {
    const InterpreterHooks& hooks = interpreter_hooks();
    if (hooks.dialog_line && hooks.dialog_line(first)) return 0;
  }
  bool overflow = false;
  line.typed = text;
  line.base = text;
  line.count = mmi_tokenize(text, line.words, kMmiMaxWords, &overflow);
  if (overflow) {
    // The words beyond the list's size have no place: run nothing rather than part of it.
    line.fail(MMI_ERROR_TOO_MANY_PARAMETERS);
  } else if (line.count > 0) {
    const int code = mmi_lookup_keyword(line.words[0]);
    if (code == MMI_AMBIGUOUS) {
      line.fail(MMI_ERROR_AMBIGUOUS, line.words[0]);
    } else if (MmiHandler handler = mmi_find_handler(code)) {
      handler(line);
    } else {
      line.fail(MMI_ERROR_NO_COMMAND, line.words[0]);
    }
  }
  mmi_report(line);
  return line.refused ? -1 : 0;
}

int mmi_run_line(const std::string& text) {
  std::vector<char> buf(text.begin(), text.end());
  buf.push_back('\0');
  return mmi_run_line(buf.data());
}

void mmi_request_stop(bool here) {
  CommandState& cs = command_state();
  std::lock_guard<std::mutex> guard(cs.ending_mutex);
  if (here) cs.shutdown_thread = std::this_thread::get_id();
  cs.ending.store(true);
  cs.ending_cv.notify_all();
  mmi_executor_wake_waiters();
}

bool mmi_stop_requested() {
  CommandState& cs = command_state();
  if (!cs.ending.load()) return false;
  std::lock_guard<std::mutex> guard(cs.ending_mutex);
  return cs.shutdown_thread != std::this_thread::get_id();
}

void mmi_clear_text_entry() {
  CommandState& cs = command_state();
  std::lock_guard<std::recursive_mutex> guard(cs.lock);
  cs.text_entry = false;
  cs.text_buffer.clear();
}

namespace {

void post_to_executor(CommandState::ExecutorItem item) {
  CommandState& cs = command_state();
  std::lock_guard<std::mutex> guard(cs.executor_mutex);
  cs.executor_queue.push_back(std::move(item));
  cs.executor_queued.store(cs.executor_queue.size(), std::memory_order_release);
  ++cs.executor_posted;
  cs.executor_cv.notify_one();
}

}  // namespace

void mmi_post_line(const std::string& line) { post_to_executor({false, line, {}}); }

void mmi_post_script(const std::string& file_name) { post_to_executor({true, file_name, {}}); }

void mmi_post_window_task(std::shared_ptr<const WindowTask> task) {
  post_to_executor({false, std::string(), std::move(task)});
}

void mmi_post_engine_request(EngineRequest request) {
  post_to_executor({false, std::string(), nullptr, std::move(request)});
}

bool mmi_executor_step() {
  CommandState& cs = command_state();
  CommandState::ExecutorItem item;
  if (cs.executor_queued.load(std::memory_order_acquire) == 0) return false;
  {
    std::lock_guard<std::mutex> guard(cs.executor_mutex);
    if (cs.executor_queue.empty()) return false;
    item = std::move(cs.executor_queue.front());
    cs.executor_queue.pop_front();
    cs.executor_queued.store(cs.executor_queue.size(), std::memory_order_release);
  }
  if (item.request)
    engine_request_wait(std::move(*item.request));
  else if (item.window_task) {
    const InterpreterHooks& hooks = interpreter_hooks();
    if (hooks.window_task) hooks.window_task(*item.window_task);
  }
  else if (item.script)
    script_run_file(item.text);
  else
    mmi_run_line(item.text);
  {
    std::lock_guard<std::mutex> guard(cs.executor_mutex);
    ++cs.executor_done;
  }
  cs.executor_done_cv.notify_all();
  return true;
}

void mmi_executor_start() {
  Station& s = station();
  CommandState& state = s.state<CommandState>();
  {
    std::lock_guard<std::mutex> guard(state.executor_mutex);
    state.executor_live = true;
  }
  state.executor.start(
      s, "commands",
      [] {
        if (mmi_executor_step()) return;
        // Waiting for work is no pause of the station's: it does not go through the clock,
        // so the executor also stops at once on simulated time.
        CommandState& cs = command_state();
        std::unique_lock<std::mutex> lock(cs.executor_mutex);
        cs.executor_cv.wait(lock, [&] { return !cs.executor_queue.empty() || cs.executor.stop_requested(); });
      },
      [&state] {
        std::lock_guard<std::mutex> guard(state.executor_mutex);
        state.executor_cv.notify_all();
      });
}

bool mmi_executor_running() { return command_state().executor.running(); }

void mmi_executor_stop() {
  CommandState& cs = command_state();
  cs.executor.request_stop();
  {
    std::lock_guard<std::mutex> guard(cs.executor_mutex);
    cs.executor_cv.notify_all();
  }
  cs.executor.stop();
  {
    std::lock_guard<std::mutex> guard(cs.executor_mutex);
    cs.executor_live = false;
  }
  cs.executor_done_cv.notify_all();
}

void mmi_executor_drain(const std::function<bool()>& give_up) {
  CommandState& cs = command_state();
  std::unique_lock<std::mutex> lock(cs.executor_mutex);
  const uint64_t target = cs.executor_posted;
  cs.executor_done_cv.wait(lock, [&] {
    return cs.executor_done >= target || !cs.executor_live || cs.ending.load() || give_up();
  });
}

void mmi_executor_wake_waiters() {
  CommandState& cs = command_state();
  { std::lock_guard<std::mutex> guard(cs.executor_mutex); }
  cs.executor_done_cv.notify_all();
}

}  // namespace vesk
