// Daily log files: the monitor text and the frame text kept on disk.
//
// At engine start the files "owlog/MMDDYYYY.ow" (monitor text) and "dalog/MMDDYYYY.da" (frame
// text) in the station folder are opened for appending, named by the UTC date of the start
// and kept for the whole run, and each gets a start banner. The folders are made when missing.
// The log layer hands every line over as it is written, in the order written, and each line
// is on disk (in the system's cache) at once, so a crash loses no line already shown. Lines
// written before the files open wait and follow the banner. A file is never opened through a
// symbolic link. While the disk holds less than the station's reserve (what "ALE.DAT" needs)
// the files take no lines; a note in each file tells where lines are missing and how many
// bytes of them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>

namespace vesk {

// Lines written before the files open are kept up to this many bytes each.
inline constexpr std::size_t kDailyLogPendingMax = 4u << 20;
// The disk's free space is looked at again after this many bytes of lines.
inline constexpr std::size_t kDailyLogRoomCheckBytes = 64 * 1024;

struct DailyLogState {
  struct Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  // Keeps apart the thread starting the station, which opens the files, and the threads that
  // write log lines (any of the station's; their writes come one at a time under the log's lock).
  std::mutex mutex;
  bool opened = false;
  std::unique_ptr<std::FILE, Closer> monitor;
  std::unique_ptr<std::FILE, Closer> frame;
  std::string monitor_pending, frame_pending;  // before the open
  // Bytes of lines since the free space was last looked at; whether the files wait for room,
  // and the bytes of lines each did not take meanwhile.
  std::size_t since_room_check = 0;
  bool paused = false;
  std::uint64_t monitor_skipped = 0, frame_skipped = 0;
};

DailyLogState& daily_log_state();

// Opens both files (making the folders) and writes the banner (when log to disk is on), then
// the lines that waited. Later calls do nothing. A file that cannot be opened is reported.
void log_open_daily_files();
// Appends a text unchanged to the monitor or frame file, when `to_disk` (the log-to-disk
// option, read by the caller before any lock of the log is held) is on; before the open the
// text waits (the option at the open decides).
void log_write_monitor_file(const std::string& text, bool to_disk);
void log_write_frame_file(const std::string& text, bool to_disk);

// The file names for the UTC time `t`, relative to the station folder.
std::string log_monitor_file_name(std::time_t t);
std::string log_frame_file_name(std::time_t t);

}  // namespace vesk
