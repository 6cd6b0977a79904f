#include "db/daily_log.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "db/log.h"
#include "db/options.h"
#include "platform/station.h"

namespace vesk {

DailyLogState& daily_log_state() { return station().state<DailyLogState>(); }

namespace {

std::string utc_format(std::time_t t, const char* format) {
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[64];
  std::strftime(buf, sizeof buf, format, &tm);
  return buf;
}

void write_text(std::FILE* f, const std::string& text) {
  if (f == nullptr || text.empty()) return;
  std::fwrite(text.data(), 1, text.size(), f);
  std::fflush(f);  // a crash loses no line already written
}

// Opens `name` in the station folder for appending, making its folder; on failure `error`
// says why.
std::FILE* open_for_append(const std::string& name, std::vector<std::string>& errors) {
  const std::filesystem::path path = station().path(name);
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  std::FILE* f = std::fopen(path.c_str(), "a");
  if (f == nullptr) errors.push_back("CANNOT OPEN " + name + ": " + std::strerror(errno));
  return f;
}

// Before the open a line waits whatever the option (the database may not be loaded yet); the
// option at the open decides.
void write_or_keep(std::FILE* f, bool opened, bool to_disk, std::string& pending, const std::string& text) {
  if (opened) {
    if (to_disk) write_text(f, text);
  } else if (pending.size() + text.size() <= kDailyLogPendingMax) {
    pending += text;
  }
}

}  // namespace

std::string log_monitor_file_name(std::time_t t) { return "owlog/" + utc_format(t, "%m%d%Y") + ".ow"; }
std::string log_frame_file_name(std::time_t t) { return "dalog/" + utc_format(t, "%m%d%Y") + ".da"; }

void log_open_daily_files() {
  const bool to_disk = db_get_log_to_disk() == 1;
  DailyLogState& s = daily_log_state();
  std::vector<std::string> errors;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.opened) return;
    s.opened = true;
    const std::time_t now = station().clock().utc_seconds();
    s.monitor.reset(open_for_append(log_monitor_file_name(now), errors));
    s.frame.reset(open_for_append(log_frame_file_name(now), errors));
    if (to_disk) {
      const std::string banner = "\nSTARTED " + utc_format(now, "%b-%d-%Y %H:%M") + " Greenich Mean Time\n\n";
      write_text(s.monitor.get(), banner + s.monitor_pending);
      write_text(s.frame.get(), banner + s.frame_pending);
    }
    std::string().swap(s.monitor_pending);
    std::string().swap(s.frame_pending);
  }
  // Written after the files' lock is let go: the line itself goes to the files.
  for (const std::string& e : errors)
    log_printf("[%s][%s][FILE ERROR: %s]\n", log_time_stamp().c_str(), log_current_channel_stamp().c_str(), e.c_str());
}

void log_write_monitor_file(const std::string& text, bool to_disk) {
  DailyLogState& s = daily_log_state();
  std::lock_guard<std::mutex> lock(s.mutex);
  write_or_keep(s.monitor.get(), s.opened, to_disk, s.monitor_pending, text);
}

void log_write_frame_file(const std::string& text, bool to_disk) {
  DailyLogState& s = daily_log_state();
  std::lock_guard<std::mutex> lock(s.mutex);
  write_or_keep(s.frame.get(), s.opened, to_disk, s.frame_pending, text);
}

}  // namespace vesk
