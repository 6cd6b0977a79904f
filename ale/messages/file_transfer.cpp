#include "ale/messages/file_transfer.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "ale/engine/requests.h"
#include "ale/engine/timer.h"
#include "ale/frames/frame_events.h"
#include "ale/frames/frame_sections.h"
#include "ale/frames/pid_dispatch.h"
#include "ale/words/aqc_word.h"
#include "ale/engine/host_reports.h"
#include "ale/messages/send_queue.h"
#include "ale/messages/transfer_cipher.h"
#include "db/crc16.h"
#include "ale/engine/events.h"
#include "db/log.h"
#include "db/log_lines.h"
#include "db/options.h"
#include "db/tables.h"
#include "platform/station.h"
#include "platform/station_files.h"

namespace vesk {

namespace fs = std::filesystem;

namespace {

constexpr uint8_t kTypeFile = 0;
constexpr std::size_t kFileNameMax = 255;  // bytes of one name in a folder
constexpr uint8_t kTypeReport = 1;
constexpr std::size_t kXferAwaitedMax = 100;  // files remembered while their reports are awaited

int32_t frame_crc(const uint8_t* bytes, std::size_t length) {
  int32_t crc;
  crc16_init(&crc);
  for (std::size_t i = 0; i < length; ++i) crc16_update_byte(bytes[i], &crc);
  return crc & 0xFFFF;
}

void log_local(const char* text, const std::string& path = {}) {
  log_printf("[%s][LOCAL]%s%s\n", log_time_stamp().c_str(), text, path.c_str());
}

// A station-relative path becomes a path in the station's folder.
fs::path station_path(const std::string& path) {
  fs::path p(path);
  if (p.is_relative()) p = fs::path(station().dir()) / p;
  return p;
}

// The file a path names: the name as given when such a file exists; otherwise the one file of
// its folder whose name differs from it only in case (a name typed in a command line may have
// been upper-cased on its way).
fs::path find_file(const fs::path& file) {
  std::error_code ec;
  if (fs::exists(file, ec)) return file;
  const auto lower = [](std::string t) {
    for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return t;
  };
  const std::string wanted = lower(file.filename().string());
  fs::path found;
  int matches = 0;
  for (fs::directory_iterator it(file.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
    if (lower(it->path().filename().string()) != wanted) continue;
    found = it->path();
    ++matches;
  }
  return matches == 1 ? found : file;
}

// The largest file that one file frame carries beside the name `name`: the frame's type byte,
// the name and its end, and the CRC.
std::size_t largest_file_beside(const std::string& name) { return kXferFrameMax - (1 + name.size() + 1 + 2); }

// `known`: the address is the sender's for sure (the data link's peer), and no later frame
// ending replaces it.
void queue_report(const std::string& address, bool known, const std::string& text) {
  XferFileState& s = xfer_file_state();
  XferReport r;
  r.address = address;
  r.address_pending = !known;
  r.path = xfer_path();
  r.frame.push_back(kTypeReport);
  r.frame.insert(r.frame.end(), text.begin(), text.end());
  r.frame.push_back(0);
  r.due_ms = station().clock().mono_ms() + kXferReportDelayMs;
  s.reports.push_back(std::move(r));
  if (s.reports.size() == 1) timer_start(TimerOwner::FileTransferReport, EV_XFER_REPORT_TIMER, kXferReportDelayMs);
}

// `name` with a number of its own before its extension: "dup.bin" gives "dup(1).bin". The
// stem is cut (at a character's start) when the name would pass the folder's 255 bytes.
std::string numbered_name(const std::string& name, int number) {
  const std::string mark = "(" + std::to_string(number) + ")";
  const auto dot = name.find_last_of('.');
  std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
  const std::string ext = name.substr(stem.size());
  std::size_t keep = std::min(stem.size(), kFileNameMax - std::min(kFileNameMax, mark.size() + ext.size()));
  while (keep > 0 && keep < stem.size() && (static_cast<unsigned char>(stem[keep]) & 0xC0) == 0x80) --keep;
  return stem.substr(0, keep) + mark + ext;
}

// Renames the part file to `wanted` in the download folder, or to the first numbered name not
// taken; `*saved` gets the name used. False, with errno set, when the rename fails otherwise.
bool save_under_own_name(const std::string& part, const std::string& wanted, std::string* saved) {
  for (int number = 0; number < 1000; ++number) {
    const std::string name = number == 0 ? wanted : numbered_name(wanted, number);
    if (station_rename_no_replace(part, std::string(kDownloadFolder) + "/" + name) == 0) {
      *saved = name;
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

void receive_file(std::vector<uint8_t> frame, const char* sender) {
  xfer_decrypt(frame.data() + 1, frame.size() - 1);
  // The report goes back to the station whose frame brought the file, whatever happens after:
  // the data link's peer for a file that came over it; otherwise the caller named by that
  // frame's ending (`xfer_frame_ended`), or the caller heard last when the frame is cut off
  // before its ending.
  const bool known = sender != nullptr && sender[0] != '\0';
  const char* caller = known ? sender : ale_frame_caller();
  const std::string from = caller == nullptr ? std::string() : std::string(caller);
  if (frame.size() < 3 || frame_crc(frame.data(), frame.size()) != 0) {
    log_local("FTP CRC failure");
    queue_report(from, known, "FAIL : CRC FAILURE");
    return;
  }
  const XferFrame f = xfer_parse_frame(frame.data(), frame.size());
  if (!f.ok) {
    log_local("FTP frame malformed");
    queue_report(from, known, "FAIL : FRAME MALFORMED");
    return;
  }
  // A refused name is named, with the reason, here and in the report to the sender.
  if (const std::string why = xfer_name_refusal(f.name); !why.empty()) {
    log_local("FTP file name refused: ", log_field_text(f.name) + " (" + why + ")");
    queue_report(from, known, "FAIL " + f.name + ": FILE NAME REFUSED (" + why + ")");
    return;
  }
  // Written to a part file made anew and renamed: no link planted in the folder is followed.
  // The part file's name keeps within the file system's 255 bytes for any accepted name.
  const std::string temp_name = std::string(kDownloadFolder) + "/." +
                                f.name.substr(0, std::min(f.name.size(), kFileNameMax - 6)) + ".part";
  // Each step that fails is named in the line, with the file and the system's reason, and the
  // report to the sender gives the reason too.
  const char* failed = nullptr;
  int error = 0;
  const int fd = station_create_fresh(temp_name);
  if (fd < 0) failed = "FTP File open failure", error = errno;
  for (std::size_t done = 0; !failed && done < f.data_length;) {
    const ssize_t n = ::write(fd, frame.data() + f.data_at + done, f.data_length - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) failed = "FTP File write failure", error = n < 0 ? errno : EIO;
    else done += static_cast<std::size_t>(n);
  }
  if (fd >= 0 && !failed && ::fsync(fd) != 0) failed = "FTP File write failure", error = errno;
  if (fd >= 0 && ::close(fd) != 0 && !failed) failed = "FTP File write failure", error = errno;
  // A file already there (another sender's of the same name, an earlier one) is never
  // replaced: this one is saved under a name of its own.
  std::string name = f.name;
  if (!failed && !save_under_own_name(temp_name, f.name, &name)) failed = "FTP File save failure", error = errno;
  // The report to the sender names the file as it came; the station's own line escapes the
  // name, which may hold brackets and other bytes a reader would take for the line's own.
  const std::string reported = std::string(kDownloadFolder) + "/" + name;
  const std::string shown = std::string(kDownloadFolder) + "/" + log_field_text(name);
  if (failed) {
    if (fd >= 0) ::unlink(station().path(temp_name).c_str());
    const std::string why = std::strerror(error);
    log_local(failed, " " + shown + ": " + why);
    queue_report(from, known, "FAIL " + reported + ": " + failed + " (" + why + ")");
    return;
  }
  if (name != f.name)
    log_printf("[%s][LOCAL]FTP file %s/%s already there: saved as %s\n", log_time_stamp().c_str(), kDownloadFolder,
               log_field_text(f.name).c_str(), shown.c_str());
  log_printf("[%s][LOCAL][SAVED] %s\n", log_time_stamp().c_str(), shown.c_str());
  queue_report(from, known, "OK " + reported);
  ale_host_report_progress("DBM FTP MESSAGE COMPLETE");
}

}  // namespace

XferFileState& xfer_file_state() { return station().state<XferFileState>(); }

std::vector<uint8_t> xfer_build_frame(const std::string& name, const uint8_t* data, std::size_t length) {
  std::vector<uint8_t> frame;
  frame.reserve(name.size() + length + 4);
  frame.push_back(kTypeFile);
  frame.insert(frame.end(), name.begin(), name.end());
  frame.push_back(0);
  if (length > 0) frame.insert(frame.end(), data, data + length);
  const int32_t crc = frame_crc(frame.data(), frame.size());
  frame.push_back(static_cast<uint8_t>(crc >> 8));
  frame.push_back(static_cast<uint8_t>(crc));
  return frame;
}

XferFrame xfer_parse_frame(const uint8_t* frame, std::size_t length) {
  XferFrame f;
  if (frame == nullptr || length < 4 || frame[0] != kTypeFile) return f;
  // The name's NUL must come before the two CRC bytes.
  const uint8_t* end = frame + length - 2;
  const auto* nul = static_cast<const uint8_t*>(std::memchr(frame + 1, 0, static_cast<std::size_t>(end - (frame + 1))));
  if (nul == nullptr) return f;
  f.name.assign(reinterpret_cast<const char*>(frame + 1), static_cast<std::size_t>(nul - (frame + 1)));
  f.data_at = static_cast<std::size_t>(nul - frame) + 1;
  f.data_length = length - 2 - f.data_at;
  f.ok = true;
  return f;
}

namespace {

// The character at `at` of a name and its length in bytes: a whole UTF-8 sequence as its code
// point, any other byte as itself (a lone 0x80-0x9F byte is then a C1 code).
char32_t name_char(const std::string& name, std::size_t at, std::size_t& length) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(name[i]); };
  const unsigned char lead = byte(at);
  length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 && lead < 0xE0 ? 2 : 1;
  if (lead < 0xC2 || lead > 0xF4 || at + length > name.size()) {
    length = 1;
    return lead;
  }
  char32_t c = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) {
      length = 1;
      return lead;
    }
    c = (c << 6) | (byte(at + i) & 0x3F);
  }
  return c;
}

// Control characters (C0, DEL, C1) and the marks and overrides that turn the direction of
// text, which would make the name show as another.
bool hidden_or_control(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
         (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

}  // namespace

std::string xfer_name_refusal(const std::string& name) {
  if (name.empty()) return "EMPTY NAME";
  if (name == "." || name.find("..") != std::string::npos) return "NAME HOLDS \"..\" OR IS \".\"";
  // One name in the download folder: the file system takes at most 255 bytes.
  if (name.size() > kFileNameMax) return "NAME OVER " + std::to_string(kFileNameMax) + " BYTES";
  for (std::size_t at = 0, length = 1; at < name.size(); at += length) {
    const char32_t c = name_char(name, at, length);
    if (c == '/' || c == '\\') return "NAME HOLDS A PATH SEPARATOR";
    if (hidden_or_control(c)) return "NAME HOLDS A CONTROL CHARACTER OR DIRECTION MARK";
  }
  return {};
}

bool xfer_name_acceptable(const std::string& name) { return xfer_name_refusal(name).empty(); }

std::string xfer_base_name(const std::string& path) {
  const auto at = path.find_last_of("/\\");
  return at == std::string::npos ? path : path.substr(at + 1);
}

std::string xfer_file_refusal(const std::string& path) {
  if (xfer_base_name(path).empty()) return "no file name";
  const fs::path file = find_file(station_path(path));
  // As the send reads it: what it would refuse is refused now, with the same reason.
  std::string bytes;
  const NamedFileRead read = read_named_file(file, largest_file_beside(file.filename().string()), bytes);
  return read.read || read.missing ? std::string() : read.reason;
}

void xfer_set_file_path(const char* path) { xfer_file_state().file_path = path == nullptr ? "" : path; }
const std::string& xfer_file_path() { return xfer_file_state().file_path; }
void xfer_set_dest_cstring(const char* address) { xfer_set_dest_address(address); }

int xfer_request_send() {
  const std::string dest = xfer_dest_address();
  if (dest.empty() || db_find_other_address_index(dest.c_str()) < 0) return 0;
  // The AQC-ALE address words of the transfer's frames ask for an acknowledgement.
  aqc_set_first_word_flag(1);
  aqc_set_second_word_flag(1);
  const std::string& path = xfer_file_path();
  return engine_request(SendFile{dest, path});
}

void xfer_use_dbm_for_ftp() {
  if (db_get_linked_twx() == 0) {
    db_set_linked_twx(1);
    log_printf("[%s][%s][OPTIONS: LINKED TWX AUTOMATICALLY ENABLED FOR DBM FTP]\n", log_time_stamp().c_str(),
               log_current_channel_stamp().c_str());
  }
  xfer_file_state().modem_transfer = 0;
  xfer_select_dbm_path();
}

void xfer_use_modem_for_ftp() {
  xfer_file_state().modem_transfer = 1;
  xfer_select_modem_path();
}

void xfer_send_file(const std::string& destination, const std::string& path) {
  const char* dest = destination.c_str();
  if (xfer_base_name(path).empty()) {
    log_local("Unable to open File", path);
    return;
  }
  const fs::path file = find_file(station_path(path));
  // The name sent is the file's own, case kept.
  const std::string name = file.filename().string();
  // Sized before it is read: a file that cannot fit a frame is never read.
  const std::size_t largest = largest_file_beside(name);
  std::string bytes;
  const NamedFileRead read = read_named_file(file, largest, bytes);
  if (read.too_large) {
    // The line gives the limit: the largest file that fits a frame beside this name.
    log_printf("[%s][LOCAL][ERROR] FTP File too large > %ju Transfer failed\n", log_time_stamp().c_str(),
               static_cast<uintmax_t>(largest));
    return;
  }
  if (!read.read) {
    log_local("Unable to open File", path);
    return;
  }
  const std::vector<uint8_t> data(bytes.begin(), bytes.end());
  // A file that cannot go out on the modem path fails now, before any call is placed: it
  // would otherwise hold a link while the data link retried for half an hour.
  if (xfer_path() == XFER_PATH_MODEM) {
    if (const std::string why = xfer_modem_path_refusal(); !why.empty()) {
      log_printf("[%s][LOCAL][ERROR] FTP file not sent: %s %s\n", log_time_stamp().c_str(), why.c_str(), path.c_str());
      return;
    }
  }
  ale_end_calls_with_tis();
  db_set_dbm_arq();
  std::vector<uint8_t> frame = xfer_build_frame(name, data.data(), data.size());
  // A file that the send queue cannot take whole is refused before anything is sent.
  if (xfer_path() == XFER_PATH_DBM && dbm_binary_ended_fits(static_cast<int>(frame.size())) == 0) return;
  if (xfer_file_state().hooks.call_unless_linked) xfer_file_state().hooks.call_unless_linked(dest);
  xfer_encrypt(frame.data() + 1, frame.size() - 1);
  if (xfer_send_payload_to(dest, frame.data(), frame.size(), 0) == 0) {
    log_printf("[%s][LOCAL][ERROR] FTP file not sent: no file transfer on this data path %s\n",
               log_time_stamp().c_str(), path.c_str());
    return;
  }
  log_printf("[%s][LOCAL][SENDING] %s\n", log_time_stamp().c_str(), path.c_str());
  std::deque<XferAwaitedReport>& awaited = xfer_file_state().awaited;
  awaited.push_back({destination, name});
  if (awaited.size() > kXferAwaitedMax) awaited.pop_front();
}

void xfer_receive(const uint8_t* payload, std::size_t length, const char* from) {
  if (payload == nullptr || length == 0) return;
  if (payload[0] == kTypeFile) {
    receive_file(std::vector<uint8_t>(payload, payload + length), from);
  } else if (payload[0] == kTypeReport) {
    const auto* text = reinterpret_cast<const char*>(payload + 1);
    const std::string report(text, strnlen(text, length - 1));
    // The file this report answers: the oldest sent to its station. A report without a path
    // ("FAIL " or "FAIL : CRC FAILURE") is shown with that file's name.
    const char* sender = from != nullptr && from[0] != '\0' ? from : ale_frame_caller();
    std::deque<XferAwaitedReport>& awaited = xfer_file_state().awaited;
    std::string file;
    const auto it = std::find_if(awaited.begin(), awaited.end(), [&](const XferAwaitedReport& a) {
      return sender != nullptr && a.address == sender;
    });
    if (it != awaited.end()) {
      file = it->name;
      awaited.erase(it);
    }
    const bool nameless = report.rfind("FAIL ", 0) == 0 && (report.size() == 5 || report[5] == ':');
    const std::string shown = nameless && !file.empty() ? report + " (file " + file + ")" : report;
    log_printf("[%s][REMOTE][TRANSFER] %s\n", log_time_stamp().c_str(), log_visible_text(shown).c_str());
  }
}

void xfer_frame_ended() {
  const char* caller = ale_frame_caller();
  for (XferReport& r : xfer_file_state().reports) {
    if (!r.address_pending) continue;
    if (caller != nullptr && caller[0] != '\0') r.address = caller;
    r.address_pending = false;
  }
}

void xfer_report_timer() {
  XferFileState& s = xfer_file_state();
  const int64_t now = station().clock().mono_ms();
  while (!s.reports.empty() && s.reports.front().due_ms <= now) {
    const XferReport r = std::move(s.reports.front());
    s.reports.pop_front();
    aqc_set_first_word_flag(1);
    aqc_set_second_word_flag(1);
    xfer_send_payload_on(r.path, r.address.c_str(), r.frame.data(), r.frame.size(), 0);
  }
  if (!s.reports.empty())
    timer_start(TimerOwner::FileTransferReport, EV_XFER_REPORT_TIMER, static_cast<int>(std::max<int64_t>(s.reports.front().due_ms - now, 10)));
}

}  // namespace vesk
