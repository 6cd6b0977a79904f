#include "db/log.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "db/daily_log.h"
#include "db/database.h"
#include "db/options.h"
#include "db/scan.h"
#include "platform/station.h"

namespace vesk {

LogState& log_state() { return station().state<LogState>(); }

namespace {

// Lookups into the station options, the channel table and the working channel.
int opt_date() { return db_get_show_date(); }
int opt_frequency_display() { return db_get_freq_display(); }
int channel_rx_freq_hz(int channel) {
  if (channel < 0 || channel >= kChannelCount) return 0;
  DbLock lock(DbLock::kReading);
  return lock.db().channels[channel].rx_freq_hz;
}
int channel_tx_freq_hz(int channel) {
  if (channel < 0 || channel >= kChannelCount) return 0;
  DbLock lock(DbLock::kReading);
  return lock.db().channels[channel].tx_freq_hz;
}
int current_channel_number() { return db_current_channel_number(); }

constexpr const char* kPactorPrompt = "cmd:cmd:PACTOR <PACTOR STANDBY>";

// One byte as a log line shows it: printable ASCII as itself; a backslash, every control and
// non-ASCII byte (and, when `brackets`, a bracket) as an escape, so that it can neither break
// the line, nor drive a terminal, nor end a bracketed field.
void append_visible(std::string& out, unsigned char c, bool brackets, bool backslash = true) {
  char piece[8];
  if (c == '\\' && backslash) out += "\\\\";
  else if (c == '\r') out += "\\r";
  else if (c == '\n') out += "\\n";
  else if (c == '\t') out += "\\t";
  else if (c < 0x20 || c >= 0x7F || (brackets && (c == '[' || c == ']'))) {
    std::snprintf(piece, sizeof piece, "\\x%02X", c);
    out += piece;
  } else {
    out += static_cast<char>(c);
  }
}

// The one rule every line obeys, whatever its fields: no byte of it can drive a terminal. Its
// line ends (LF, and a CR beside one), tabs and a line of bells stay; every other control
// byte, DEL and every non-ASCII byte (a C1 code, a UTF-8 one or a direction override) is
// written as \xNN. The fields that came from outside are escaped further where the line is
// made (log_field_text), so they cannot start a line or end a field either.
std::string visible_line(std::string line) {
  const auto kept = [&](std::size_t i) {
    const unsigned char c = static_cast<unsigned char>(line[i]);
    if (c >= 0x20 && c < 0x7F) return true;
    if (c == '\n' || c == '\t') return true;
    if (c == '\r') return (i > 0 && line[i - 1] == '\n') || (i + 1 < line.size() && line[i + 1] == '\n');
    return c == '\a' && line.find_first_not_of('\a') == std::string::npos;
  };
  std::size_t i = 0;
  while (i < line.size() && kept(i)) ++i;
  if (i == line.size()) return line;
  std::string out = line.substr(0, i);
  for (; i < line.size(); ++i) {
    if (kept(i)) out += line[i];
    else append_visible(out, static_cast<unsigned char>(line[i]), false, false);
  }
  return out;
}

std::string format_line(const char* format, va_list args) {
  char buf[kLogLineMax + 1];
  int n = std::vsnprintf(buf, sizeof buf, format, args);
  if (n < 0) return std::string();
  return visible_line(std::string(buf, static_cast<std::size_t>(n) < kLogLineMax ? static_cast<std::size_t>(n) : kLogLineMax));
}

std::string format_line(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string format_line(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string line = format_line(format, args);
  va_end(args);
  return line;
}

enum class Where { MonitorFront, MonitorBack, FrameBack };

// Keeps each text within its bound by dropping its oldest lines from the view (every line is
// already in the daily files).
void trim(LogState& s) {
  while (s.monitor.size() > kLogTextMaxLines) {
    ++s.monitor_dropped;
    s.monitor.pop_back();
  }
  while (s.frame.size() > kLogTextMaxLines) {
    ++s.frame_dropped;
    s.frame.pop_front();
  }
}

// Puts a line into its text, hands it to its daily file and shows it. Returns whether the text
// changed.
bool put(LogState& s, Where where, const std::string& line) {
  if (line.empty()) return false;
  // Read before the layer's lock: the database's lock is never awaited under the log's.
  const bool to_disk = db_get_log_to_disk() == 1;
  std::lock_guard<std::mutex> lock(s.mutex);
  switch (where) {
    case Where::MonitorFront:
      s.monitor.push_front(line);
      break;
    case Where::MonitorBack:
      s.monitor.push_back(line);
      break;
    case Where::FrameBack:
      s.frame.push_back(line);
      break;
  }
  // Under the layer's lock, so the files receive the lines in the order they were written.
  if (where == Where::FrameBack) log_write_frame_file(line, to_disk);
  else log_write_monitor_file(line, to_disk);
  trim(s);
  if (s.sink)
    s.sink(where == Where::FrameBack     ? LogText::Frame
           : where == Where::MonitorBack ? LogText::MonitorEnd
                                         : LogText::Monitor,
           line);
  return true;
}

// Empties the texts asked for (their lines are in the daily files already).
void clear_texts(LogState& s, bool clear_monitor, bool clear_frame) {
  std::lock_guard<std::mutex> lock(s.mutex);
  if (clear_monitor) s.monitor.clear();
  if (clear_frame) s.frame.clear();
  if (clear_monitor || clear_frame) ++s.text_resets;
}

void repaint(LogState& s) {
  if (s.hooks.repaint) s.hooks.repaint();
}

// Whether a copy of a line written now goes to the host port.
bool echo_wanted(LogState& s) {
  if (s.tcp_echo.load(std::memory_order_relaxed) == 0) return false;
  std::lock_guard<std::mutex> lock(s.echo_mutex);
  return s.echo_attached && s.echo_thread != std::this_thread::get_id();
}

template <typename Items>
void echo_push(LogState& s, const Items& items) {
  std::lock_guard<std::mutex> lock(s.echo_mutex);
  if (!s.echo_attached || s.echo_thread == std::this_thread::get_id()) return;
  for (const LogEchoItem& item : items) {
    if (s.echo.size() >= kLogEchoQueueMax) {
      s.echo.pop_front();
      ++s.echo_dropped;
    }
    s.echo.push_back(item);
  }
  if (s.echo_queued) s.echo_queued();
}

// The monitor lines of the listing open on this thread, and how deeply listings are nested.
struct ListingBuffer {
  int depth = 0;
  std::string text;
};
thread_local ListingBuffer t_listing;

int write_monitor(Where where, const std::string& line) {
  if (where == Where::MonitorFront && t_listing.depth > 0) {
    t_listing.text += line;
    return static_cast<int>(line.size());
  }
  LogState& s = log_state();
  if (put(s, where, line)) repaint(s);
  if (echo_wanted(s)) echo_push(s, std::initializer_list<LogEchoItem>{LogEchoItem{line, false}});
  return static_cast<int>(line.size());
}

// How frame lines written together reach the host client: between a header and an end line
// (a message frame's, or a TNC message's).
struct FrameEcho {
  const char* start;
  const char* end;
};
constexpr FrameEcho kMessageFrameEcho = {"DISPLAY MESSAGE FRAME:", "MESSAGE FRAME END:"};
constexpr FrameEcho kTncEcho = {"TNC MESSAGE START:", "TNC MESSAGE END:"};

// Frame lines written together; echoed as one block unless `echo` is false.
int write_frame_lines(const std::vector<std::string>& lines, const FrameEcho& how = kMessageFrameEcho,
                      bool echo = true) {
  LogState& s = log_state();
  bool changed = false;
  int length = 0;
  for (const std::string& line : lines) {
    changed = put(s, Where::FrameBack, line) || changed;
    length += static_cast<int>(line.size());
  }
  if (changed) repaint(s);
  if (echo && echo_wanted(s)) {
    const std::string ts = log_time_stamp(), cs = log_current_channel_stamp();
    std::vector<LogEchoItem> items;
    items.push_back({format_line("[%s][%s][%s]\n", ts.c_str(), cs.c_str(), how.start), false});
    for (const std::string& line : lines) items.push_back({line, false});
    items.push_back({format_line("[%s][%s][%s]\n", ts.c_str(), cs.c_str(), how.end), false});
    echo_push(s, items);
  }
  return length;
}

int write_frame(const std::string& line) { return write_frame_lines({line}); }

// TNC text: frame lines, echoed as a TNC message unless it is the PACTOR prompt.
int write_tnc_lines(const std::vector<std::string>& lines, bool prompt) {
  return write_frame_lines(lines, kTncEcho, !prompt && !lines.empty());
}

int write_tnc(const std::string& line) { return write_tnc_lines({line}, line == kPactorPrompt); }

// Received bytes (from the air or a TNC) as frame lines: one for each received line (ended by
// LF or CR LF), each "[time][working channel]<< " and the line with every control and
// non-ASCII byte escaped (a NUL too, so nothing after it is lost); a line too long for one log
// line goes on in the next, stamped again.
std::vector<std::string> received_lines(const char* bytes, std::size_t count) {
  const std::string prefix = "[" + log_time_stamp() + "][" + log_current_channel_stamp() + "]<< ";
  std::vector<std::string> lines;
  std::string line = prefix;
  auto end_line = [&] {
    line += '\n';
    lines.push_back(std::move(line));
    line = prefix;
  };
  for (std::size_t i = 0; i < count; ++i) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c == '\n') {
      end_line();
      continue;
    }
    if (c == '\r' && i + 1 < count && bytes[i + 1] == '\n') continue;  // CR LF ends a line as LF does
    if (line.size() + 4 >= kLogLineMax) end_line();
    append_visible(line, c, false);
  }
  if (line.size() > prefix.size()) end_line();
  // A text closed by an empty line (the two line feeds a typed message ends with) shows no
  // empty received line after it; a text that is only a line feed still shows as one.
  if (lines.size() > 1 && lines.back().size() == prefix.size() + 1) lines.pop_back();
  return lines;
}

std::string frequency_stamp(int channel, int freq_hz) {
  if (opt_frequency_display() == 1) return format_line("FRQ %-.8d", freq_hz);
  return format_line("CHN %.2d", channel);
}

void post(LogState& s, int message) {
  if (s.hooks.post_message) s.hooks.post_message(message);
}

void set_status(std::string LogStatusTexts::*member, const std::string& text, int message) {
  LogState& s = log_state();
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    s.status.*member = text;
  }
  post(s, message);
}

}  // namespace

// ---- line writers ----

int log_vprintf(const char* format, va_list args) { return write_monitor(Where::MonitorFront, format_line(format, args)); }

int log_printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string line = format_line(format, args);
  va_end(args);
  return write_monitor(Where::MonitorFront, line);
}

int log_printf_append(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string line = format_line(format, args);
  va_end(args);
  return write_monitor(Where::MonitorBack, line);
}

int log_net_trace_printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string line = format_line(format, args);
  va_end(args);
  LogState& s = log_state();
  if (s.socket_trace.load(std::memory_order_relaxed) != 0 && put(s, Where::MonitorBack, line)) repaint(s);
  return static_cast<int>(line.size());
}

int log_frame_printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string line = format_line(format, args);
  va_end(args);
  return write_frame(line);
}

int log_tnc_printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string line = format_line(format, args);
  va_end(args);
  return write_tnc(line);
}

void log_frame_write(const char* bytes, std::size_t count) {
  if (bytes == nullptr || count == 0) return;
  write_frame_lines(received_lines(bytes, count));
}

void log_tnc_write(const char* bytes, std::size_t count) {
  if (bytes == nullptr || count == 0) return;
  write_tnc_lines(received_lines(bytes, count), std::string_view(bytes, count) == kPactorPrompt);
}

std::string log_monitor_text() {
  LogState& s = log_state();
  std::lock_guard<std::mutex> lock(s.mutex);
  std::string out;
  for (const auto& l : s.monitor) out += l;
  return out;
}

std::string log_frame_text() {
  LogState& s = log_state();
  std::lock_guard<std::mutex> lock(s.mutex);
  std::string out;
  for (const auto& l : s.frame) out += l;
  return out;
}

void log_set_sink(std::function<void(LogText, const std::string&)> sink) {
  LogState& s = log_state();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.sink = std::move(sink);
}

LogHooks& log_hooks() { return log_state().hooks; }

// ---- switches and the echo queue ----

void log_enable_tcp_echo() { log_state().tcp_echo = 1; }
void log_disable_tcp_echo() { log_state().tcp_echo = 0; }
void log_reset_tcp_echo() { log_state().tcp_echo = 0; }
int log_tcp_echo() { return log_state().tcp_echo.load(); }
void log_set_socket_trace(int on) { log_state().socket_trace = on != 0; }

void log_echo_attach(std::function<void()> queued) {
  LogState& s = log_state();
  std::lock_guard<std::mutex> lock(s.echo_mutex);
  s.echo_attached = true;
  s.echo_thread = std::this_thread::get_id();
  s.echo_queued = std::move(queued);
}

void log_echo_detach() {
  LogState& s = log_state();
  std::lock_guard<std::mutex> lock(s.echo_mutex);
  s.echo_attached = false;
  s.echo_thread = std::thread::id();
  s.echo_queued = nullptr;
  s.echo.clear();
}

bool log_echo_pop(LogEchoItem& item) {
  LogState& s = log_state();
  std::lock_guard<std::mutex> lock(s.echo_mutex);
  if (s.echo.empty()) return false;
  item = std::move(s.echo.front());
  s.echo.pop_front();
  return true;
}

std::size_t log_echo_pending() {
  LogState& s = log_state();
  std::lock_guard<std::mutex> lock(s.echo_mutex);
  return s.echo.size();
}

std::uint64_t log_echo_dropped() {
  LogState& s = log_state();
  std::lock_guard<std::mutex> lock(s.echo_mutex);
  return s.echo_dropped;
}

// ---- stamps ----

std::string log_time_stamp() {
  std::tm tm = station().clock().utc_tm();
  char buf[40];
  std::strftime(buf, sizeof buf, opt_date() == 1 ? "%m/%d/%Y][%H:%M:%S" : "%H:%M:%S", &tm);
  return buf;
}

std::string log_date_stamp() {
  std::tm tm = station().clock().utc_tm();
  char buf[32];
  std::strftime(buf, sizeof buf, "%m/%d/%Y", &tm);
  return buf;
}

std::string log_channel_stamp(int channel) { return frequency_stamp(channel, channel_rx_freq_hz(channel)); }
std::string log_channel_tx_stamp(int channel) { return frequency_stamp(channel, channel_tx_freq_hz(channel)); }

std::string log_tuned_freq_stamp(int channel) {
  const LogHooks& hooks = log_hooks();
  return frequency_stamp(channel, hooks.tuned_tx_freq_hz ? hooks.tuned_tx_freq_hz() : 0);
}

std::string log_current_channel_stamp() {
  return frequency_stamp(current_channel_number(), channel_rx_freq_hz(db_current_channel_index()));
}
std::string log_current_channel_tx_stamp() {
  return frequency_stamp(current_channel_number(), channel_tx_freq_hz(db_current_channel_index()));
}

void log_stamped_line(const std::string& text) {
  log_printf("[%s][%s][%s]\n", log_time_stamp().c_str(), log_current_channel_stamp().c_str(), text.c_str());
}

void log_stamped_printf(const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  log_printf("[%s][%s]%s", log_time_stamp().c_str(), log_current_channel_stamp().c_str(), text);
}

std::string log_format_date_time(std::time_t t) {
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%m-%d-%y %H:%M", &tm);
  return buf;
}

std::string log_escape_text(const std::string& text, std::size_t max_chars) {
  std::string out;
  for (const char ch : text) {
    const std::size_t before = out.size();
    append_visible(out, static_cast<unsigned char>(ch), false);
    if (out.size() > max_chars) {
      out.resize(before);
      return out + "...";
    }
  }
  return out;
}

std::string log_field_text(const std::string& text) {
  std::string out;
  for (const char ch : text) append_visible(out, static_cast<unsigned char>(ch), true);
  return out;
}

std::string log_visible_text(const std::string& text) {
  std::string out;
  for (const char ch : text) append_visible(out, static_cast<unsigned char>(ch), false, false);
  return out;
}

LogListing::LogListing() { ++t_listing.depth; }

LogListing::~LogListing() {
  if (--t_listing.depth > 0) return;
  std::string text;
  text.swap(t_listing.text);
  LogState& s = log_state();
  if (put(s, Where::MonitorFront, text)) repaint(s);
  if (text.empty() || !echo_wanted(s)) return;
  // The host client receives the listing line by line, each as an echoed line of its own.
  std::vector<LogEchoItem> items;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find('\n', at), text.size() - 1) + 1;
    items.push_back({text.substr(at, end - at), false});
    at = end;
  }
  echo_push(s, items);
}

void log_print_time() { log_printf("%s\n", log_format_date_time(station().clock().utc_seconds()).c_str()); }

// ---- display names ----

namespace {
struct CodeName {
  int code;
  const char* name;
};
constexpr CodeName kModeNames[] = {{0, "LSB"},  {1, "USB"},   {2, "CW "},  {3, "FM "},   {4, "FMW"},
                                   {5, "AM "},  {6, "FSK"},   {7, "RTTY"}, {8, "CWR"},   {9, "TUNE"},
                                   {10, "FSKR"}, {21, "LSB-D"}, {22, "USB-D"}};
constexpr CodeName kPermissionNames[] = {{0, "RX "}, {1, "TX "}, {3, "BX "}};
constexpr CodeName kUsageLetters[] = {{0, "B"}, {1, "V"}, {2, "D"}};
constexpr CodeName kLpLevelNames[] = {{0, "AL0"}, {1, "AL1"}, {2, "AL2"}, {3, "AL3"}, {4, "AL4"}};

template <std::size_t N>
const char* name_of(const CodeName (&table)[N], int code, const char* other) {
  for (const CodeName& row : table)
    if (row.code == code) return row.name;
  return other;
}
}  // namespace

const char* display_mode_name(int mode) { return name_of(kModeNames, mode, "???"); }
const char* display_permission_name(int permission) { return name_of(kPermissionNames, permission, "???"); }
const char* display_usage_letter(int usage) { return name_of(kUsageLetters, usage, "U"); }
const char* display_lp_level_name(int level) { return name_of(kLpLevelNames, level, "???"); }

std::string display_format_ber(int count) { return count < 0 ? std::string() : format_line("BER %d", count); }

std::string display_format_sinad(float value) {
  if (!(value > 0.0f)) return std::string();
  return format_line("SINAD %.1f", 60.0 * std::log10(static_cast<double>(value)));
}

// ---- listings ----

void display_listing_begin() {}
void display_amd_listing_begin() {}

namespace {
void set_listing_style(int style) {
  LogState& s = log_state();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.listing_style = style;
}
}  // namespace

void display_set_listing_full() { set_listing_style(0); }
void display_set_listing_plain() { set_listing_style(1); }
void display_set_listing_compact() { set_listing_style(2); }

int display_listing_style() {
  LogState& s = log_state();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.listing_style;
}

void display_full_listing() {
  const LogHooks& hooks = log_hooks();
  if (hooks.full_listing) hooks.full_listing();
}

// ---- clearing the panes ----

void display_clear_monitor() {
  LogState& s = log_state();
  clear_texts(s, true, true);
  repaint(s);
}

void display_clear_frame_pane() {
  LogState& s = log_state();
  clear_texts(s, false, true);
  repaint(s);
}

void log_close_document() { clear_texts(log_state(), true, true); }

void log_open_document(const std::string& text) {
  LogState& s = log_state();
  clear_texts(s, true, true);
  // The document's text goes under the new lines, and into the daily file.
  const bool to_disk = db_get_log_to_disk() == 1;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!text.empty()) {
      s.monitor.push_back(visible_line(text));
      log_write_monitor_file(s.monitor.back(), to_disk);
    }
  }
  repaint(s);
}

std::size_t log_line_count(LogText which) {
  LogState& s = log_state();
  std::lock_guard<std::mutex> lock(s.mutex);
  return which == LogText::Frame ? s.frame.size() : s.monitor.size();
}

// ---- status texts ----

void display_post_recorder_status(const std::string& text) { set_status(&LogStatusTexts::recorder, text, WM_RECORDER_STATUS); }

void display_post_modem_text(const std::string& rx_text, const std::string& tx_text) {
  LogState& s = log_state();
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    s.status.modem_rx = rx_text;
    s.status.modem_tx = tx_text;
  }
  post(s, WM_MODEM_STATUS);
}

void display_post_freq_offset(float offset_hz) {
  // A fixed six-decimal conversion: the integer digits (none below 1 Hz) and six decimals.
  const double magnitude = std::fabs(static_cast<double>(offset_hz));
  const long long micro = std::llround(magnitude * 1e6);
  const long long whole = micro / 1000000;
  const std::string integer = whole == 0 ? std::string() : std::to_string(whole);
  const std::string decimals = format_line("%06lld", micro % 1000000);
  const std::string text =
      format_line(offset_hz < 0.0f ? "-%s.%s hz" : "%s.%s hz", integer.c_str(), decimals.c_str());
  set_status(&LogStatusTexts::freq_offset, text, WM_MODEM_STATUS);
}

void display_post_transfer_progress(const std::string& text) {
  set_status(&LogStatusTexts::transfer, text, WM_MODEM_STATUS);
}

void display_clear_freq_offset() { set_status(&LogStatusTexts::freq_offset, std::string(10, ' '), WM_MODEM_STATUS); }
void display_post_ale_mode(const std::string& text) { set_status(&LogStatusTexts::ale_mode, text, WM_LINKED_STATION); }
void display_set_tx() { set_status(&LogStatusTexts::tx_rx, "TX", WM_REFRESH_STATUS); }
void display_set_rx() { set_status(&LogStatusTexts::tx_rx, "RX", WM_REFRESH_STATUS); }

void display_post_linked_station(const std::string& address) {
  set_status(&LogStatusTexts::linked_station, address, WM_LINKED_STATION);
}

void display_post_word_figures(int ber_count, float sinad) {
  std::string ber = display_format_ber(ber_count), sinad_text = display_format_sinad(sinad);
  LogState& s = log_state();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.status.ber = std::move(ber);
  s.status.sinad = std::move(sinad_text);
}

void display_post_audio_update() { post(log_state(), WM_REFRESH_AUDIO); }

LogStatusTexts display_status_texts() {
  LogState& s = log_state();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.status;
}

// ---- message boxes and the end ----

void display_message_box(const std::string& text) {
  const LogHooks& hooks = log_hooks();
  if (hooks.message_box && hooks.message_box(text)) return;
  log_printf("[%s][%s][MESSAGE BOX: %s]\n", log_time_stamp().c_str(), log_current_channel_stamp().c_str(),
             text.c_str());
}

void display_exit_program(int status) {
  log_printf("Goodbye......");
  LogState& s = log_state();
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    s.exit_requested = true;
    s.exit_status = status;
  }
  if (s.hooks.request_exit) s.hooks.request_exit();
}

int display_exit_status() {
  LogState& s = log_state();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.exit_status;
}

bool display_exit_requested() {
  LogState& s = log_state();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.exit_requested;
}

}  // namespace vesk
