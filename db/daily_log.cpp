#include "db/daily_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "db/log.h"
#include "db/options.h"
#include "platform/station.h"
#include "platform/station_files.h"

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

// Opens `name` in the station folder for appending, making its folder, through no symbolic
// link; on failure `errors` says why.
std::FILE* open_for_append(const std::string& name, std::vector<std::string>& errors) {
  std::string reason;
  const int fd = station_open_for_write(name, O_WRONLY | O_CREAT | O_APPEND, &reason);
  std::FILE* f = fd < 0 ? nullptr : ::fdopen(fd, "a");
  if (f == nullptr) {
    errors.push_back("CANNOT OPEN " + name + ": " + (fd < 0 ? reason : std::string(std::strerror(errno))));
    if (fd >= 0) ::close(fd);
  }
  return f;
}

std::string skipped_note(std::uint64_t bytes) {
  return "\n[" + utc_format(station().clock().utc_seconds(), "%H:%M:%S") + "][LOG FILE: " + std::to_string(bytes) +
         " BYTES OF LINES NOT WRITTEN: LESS THAN " + std::to_string(kStationDiskReserve >> 20) +
         " MB WERE FREE ON THE DISK]\n\n";
}

// Whether the files take lines now: the free space is looked at once per kDailyLogRoomCheckBytes
// of lines, and the reserve is kept for "ALE.DAT". When room comes back each file first gets
// a note of what it missed.
bool files_have_room(DailyLogState& s, std::size_t more) {
  s.since_room_check += more;
  if (s.since_room_check < kDailyLogRoomCheckBytes) return !s.paused;
  s.since_room_check = 0;
  const bool room = station_disk_has_room(kDailyLogRoomCheckBytes);
  if (room && s.paused) {
    if (s.monitor_skipped > 0) write_text(s.monitor.get(), skipped_note(s.monitor_skipped));
    if (s.frame_skipped > 0) write_text(s.frame.get(), skipped_note(s.frame_skipped));
    s.monitor_skipped = s.frame_skipped = 0;
  }
  s.paused = !room;
  return room;
}

// Before the open a line waits whatever the option (the database may not be loaded yet); the
// option at the open decides.
void write_or_keep(DailyLogState& s, std::FILE* f, bool to_disk, std::string& pending, std::uint64_t& skipped,
                   const std::string& text) {
  if (s.opened) {
    if (!to_disk || f == nullptr) return;
    if (files_have_room(s, text.size())) write_text(f, text);
    else skipped += text.size();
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
      s.since_room_check = kDailyLogRoomCheckBytes;  // the first lines look at the free space
      write_or_keep(s, s.monitor.get(), to_disk, s.monitor_pending, s.monitor_skipped, banner + s.monitor_pending);
      write_or_keep(s, s.frame.get(), to_disk, s.frame_pending, s.frame_skipped, banner + s.frame_pending);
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
  write_or_keep(s, s.monitor.get(), to_disk, s.monitor_pending, s.monitor_skipped, text);
}

void log_write_frame_file(const std::string& text, bool to_disk) {
  DailyLogState& s = daily_log_state();
  std::lock_guard<std::mutex> lock(s.mutex);
  write_or_keep(s, s.frame.get(), to_disk, s.frame_pending, s.frame_skipped, text);
}

}  // namespace vesk
