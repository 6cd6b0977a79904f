// "ALE.DAT": the station database image as a file of 563,872 little-endian bytes with a
// CRC-16, read at start-up and written whole at every save.
//
// The image is encoded field by field at its stated offsets. A save encodes a copy taken
// under the database lock, puts the CRC of exactly those bytes into them, writes them to a
// temporary file in the station folder, flushes it to disk and renames it over "ALE.DAT", so a
// crash or a full disk never loses the previous file. A file that fails the length or CRC test
// is kept as "ALE.DAT.bad" (a later one as "ALE.DAT.bad.1", ...) for the operator, and the
// station starts from the defaults. A number field of a valid file that the station computes
// with is range-checked as it is read.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "db/crc16.h"
#include "db/database.h"
#include "db/log.h"
#include "db/options.h"
#include "db/scan.h"
#include "platform/station.h"
#include "platform/station_files.h"

namespace vesk {

namespace {

constexpr const char* kFileName = "ALE.DAT";
constexpr const char* kBadFileName = "ALE.DAT.bad";
constexpr const char* kTempFileName = "ALE.DAT.tmp";
constexpr int kMaxBadFiles = 999;  // numbered rejected files kept; the last name is reused beyond

// Field walkers: the same walk encodes (Writer) and decodes (Reader) the image.
struct Writer {
  uint8_t* p;
  std::size_t pos = 0;
  void put32(uint32_t v) {
    for (int i = 0; i < 4; ++i) p[pos++] = static_cast<uint8_t>(v >> (8 * i));
  }
  void operator()(uint8_t& v) { p[pos++] = v; }
  void operator()(int32_t& v) { put32(static_cast<uint32_t>(v)); }
  void operator()(uint32_t& v) { put32(v); }
  template <std::size_t N>
  void operator()(uint8_t (&a)[N]) {
    std::memcpy(p + pos, a, N);
    pos += N;
  }
  template <std::size_t N>
  void operator()(char (&a)[N]) {
    std::memcpy(p + pos, a, N);
    pos += N;
  }
  template <std::size_t N>
  void operator()(int32_t (&a)[N]) {
    for (auto& v : a) (*this)(v);
  }
};

struct Reader {
  const uint8_t* p;
  std::size_t pos = 0;
  uint32_t get32() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(p[pos++]) << (8 * i);
    return v;
  }
  void operator()(uint8_t& v) { v = p[pos++]; }
  void operator()(int32_t& v) { v = static_cast<int32_t>(get32()); }
  void operator()(uint32_t& v) { v = get32(); }
  template <std::size_t N>
  void operator()(uint8_t (&a)[N]) {
    std::memcpy(a, p + pos, N);
    pos += N;
  }
  template <std::size_t N>
  void operator()(char (&a)[N]) {
    std::memcpy(a, p + pos, N);
    pos += N;
  }
  template <std::size_t N>
  void operator()(int32_t (&a)[N]) {
    for (auto& v : a) (*this)(v);
  }
};

template <class Io>
void walk(Io& io, ChannelRecord& r) {
  io(r.number), io(r.reserved1), io(r.in_use), io(r.update_pending), io(r.attenuator), io(r.permission);
  io(r.own_index), io(r.antenna_port), io(r.tx_level), io(r.scan_groups), io(r.rx_mode), io(r.tx_mode);
  io(r.usage), io(r.lp_key), io(r.tx_freq_hz), io(r.rx_freq_hz), io(r.sound_countdown_min), io(r.reserved64);
  io(r.tuner_enable);
}

template <class Io>
void walk(Io& io, OwnAddressRecord& r) {
  io(r.index), io(r.reserved1), io(r.in_use), io(r.address);
}

template <class Io>
void walk(Io& io, LqaRecord& r) {
  io(r.measured), io(r.measured_age), io(r.reported), io(r.reported_age), io(r.noise), io(r.reserved17);
}

template <class Io>
void walk(Io& io, OtherAddressRecord& r) {
  io(r.index), io(r.reserved1), io(r.in_use), io(r.learned), io(r.address), io(r.twr_ms), io(r.tt_ms);
  io(r.minutes_heard), io(r.last_channel);
  for (auto& q : r.lqa) walk(io, q);
}

template <class Io>
void walk(Io& io, NetRecord& r) {
  io(r.index), io(r.reserved1), io(r.in_use), io(r.address), io(r.own_index), io(r.member_count);
  io(r.reserved26), io(r.members), io(r.own_position), io(r.own_slot);
}

template <class Io>
void walk(Io& io, LpKeyRecord& r) {
  io(r.key_high), io(r.key_low), io(r.levels), io(r.valid);
}

template <class Io>
void walk(Io& io, AmdStoreEntry& r) {
  io(r.valid), io(r.time_received), io(r.sender), io(r.text), io(r.reserved115), io(r.channel);
}

template <class Io>
void walk_image(Io& io, StationDatabase& db) {
  for (auto& r : db.channels) walk(io, r);
  for (auto& r : db.own) walk(io, r);
  for (auto& r : db.other) walk(io, r);
  for (auto& r : db.nets) walk(io, r);
  for (auto& r : db.lp_keys) walk(io, r);
  io(db.options.bytes);
  io(db.amd_index);
  for (auto& r : db.amd) walk(io, r);
  io(db.age_stamp), io(db.crc), io(db.reserved_tail);
}

int32_t crc_of_bytes(const uint8_t* bytes) {
  int32_t crc;
  crc16_init(&crc);
  for (std::size_t i = 0; i < kImageSize; ++i) {
    const bool in_crc_field = i >= kCrcOffset && i < kCrcOffset + 4;
    crc16_update_byte(in_crc_field ? 0 : bytes[i], &crc);
  }
  return crc;
}

int32_t stored_crc(const uint8_t* bytes) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(bytes[kCrcOffset + i]) << (8 * i);
  return static_cast<int32_t>(v);
}

void log_file_error(const std::string& text) {
  log_printf("[%s][%s][FILE ERROR: %s]\n", log_time_stamp().c_str(), log_current_channel_stamp().c_str(), text.c_str());
}

// Writes `bytes` to a temporary file in the station folder, flushes it to disk and renames it
// over "ALE.DAT". Returns an empty string, or what failed.
// The temporary file is made anew (a link planted at its name is removed, never followed).
std::string write_file_safely(const std::vector<uint8_t>& bytes) {
  const std::filesystem::path temp = station().path(kTempFileName);
  const int fd = station_create_fresh(kTempFileName);
  if (fd < 0) return std::string("CANNOT CREATE ") + kTempFileName + ": " + std::strerror(errno);
  std::size_t done = 0;
  std::string failure;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failure = std::string("CANNOT WRITE ") + kTempFileName + ": " + std::strerror(n < 0 ? errno : ENOSPC);
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  if (failure.empty() && ::fsync(fd) != 0) failure = std::string("CANNOT FLUSH ") + kTempFileName + ": " + std::strerror(errno);
  if (::close(fd) != 0 && failure.empty()) failure = std::string("CANNOT CLOSE ") + kTempFileName + ": " + std::strerror(errno);
  if (failure.empty() && station_rename(kTempFileName, kFileName) != 0)
    failure = std::string("CANNOT RENAME ") + kTempFileName + " TO " + kFileName + ": " + std::strerror(errno);
  if (!failure.empty()) {
    ::unlink(temp.c_str());
    return failure;
  }
  // Make the rename itself durable.
  const int dfd = ::open(station().dir().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return std::string();
}

// Option fields used as port numbers (device names are built from them) or scaled to
// milliseconds. A value outside its range, from a file whose CRC is good, is replaced by the
// option's default and reported.
struct LoadedRange {
  std::size_t offset;
  const char* name;
  int32_t low, high;
};
constexpr LoadedRange kLoadedRanges[] = {
    {opt::RADIO_PORT, "RADIO PORT", 1, 255},
    {opt::REOPENED_RADIO_PORT, "REOPENED RADIO PORT", 0, 255},
    {opt::ALT_PTT_PORT, "ALT PTT PORT", 0, 255},
    {opt::ATU_PORT, "ATU PORT", 0, 255},
    {opt::ANT_SWITCH_PORT, "ANT SWITCH PORT", 0, 255},
    {opt::TNC_PORT, "TNC PORT", 0, 255},
    {opt::EMULATION_PORT, "EMULATION PORT", 0, 255},
    {opt::LISTEN_TIME, "LISTEN TIME", 0, 3600},
    // The key-down time adds it to others: far beyond the options dialog's limit it overflows.
    {opt::PTT_DELAY, "PTT DELAY", 0, 100000},
};

// Older builds gave a new station the host address 192.168.0.2, a LAN address: a file that
// still holds it is taken as this build's default, this machine alone. Said in a line.
std::string loaded_old_host_default(StationOptions& o) {
  static constexpr uint8_t kOldDefault[4] = {192, 168, 0, 2};
  static constexpr uint8_t kDefault[4] = {127, 0, 0, 1};
  if (std::memcmp(o.bytes + opt::HOST_IP, kOldDefault, 4) != 0) return std::string();
  std::memcpy(o.bytes + opt::HOST_IP, kDefault, 4);
  return "OPTIONS: HOST ADDRESS 192.168.0.2 (AN OLDER BUILD'S DEFAULT) TAKEN AS 127.0.0.1, THIS MACHINE ALONE; "
         "@OPTIONS HOSTADDRESS SETS ANOTHER";
}

// Puts the fields of kLoadedRanges in range; returns one report per field replaced.
std::vector<std::string> range_check_loaded(StationOptions& o) {
  std::vector<std::string> reports;
  for (const LoadedRange& r : kLoadedRanges) {
    const int32_t v = o.i32(r.offset);
    if (v >= r.low && v <= r.high) continue;
    const OptionSpec* spec = option_spec(r.offset);
    const int32_t fallback = spec != nullptr && spec->has_default ? spec->default_value : r.low;
    o.set_i32(r.offset, fallback);
    reports.push_back(std::string(kFileName) + " " + r.name + " " + std::to_string(v) + " OUT OF RANGE, " +
                      std::to_string(fallback) + " USED");
  }
  return reports;
}

// The name a rejected file is kept under: "ALE.DAT.bad", or when an earlier rejected file holds
// that name, the first free "ALE.DAT.bad.N", so no rejected file replaces another.
std::string free_bad_file_name() {
  std::string name = kBadFileName;
  std::error_code ec;
  for (int n = 1; std::filesystem::exists(station().path(name), ec) && n <= kMaxBadFiles; ++n)
    name = std::string(kBadFileName) + "." + std::to_string(n);
  return name;
}

enum class FileRead { Missing, Valid, Rejected, Unreadable };

// Reads "ALE.DAT" into `bytes`. A file of the wrong length or with a wrong CRC is renamed to
// the first free rejected-file name and reported. A file that exists but cannot be read is left
// as it is, its reason in `unreadable`.
FileRead read_file(std::vector<uint8_t>& bytes, std::string& unreadable) {
  const std::filesystem::path path = station().path(kFileName);
  bool missing = false;
  // A link in its place is refused, as a folder is: a save would replace the link, not
  // update what it names.
  const int fd = open_regular_file(path, missing, unreadable, false);
  if (fd < 0) return missing ? FileRead::Missing : FileRead::Unreadable;
  bytes.assign(kImageSize + 1, 0);
  std::size_t got = 0;
  bool read_error = false;
  while (got < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      read_error = true;
      unreadable = std::strerror(errno);
    }
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  // A read that fails part-way is a file the station cannot read, not a damaged one.
  if (read_error) return FileRead::Unreadable;
  std::string reason;
  if (got != kImageSize) {
    reason = "WRONG LENGTH " + std::to_string(got) + (got > kImageSize ? " OR MORE" : "");
  } else if (stored_crc(bytes.data()) != crc_of_bytes(bytes.data())) {
    reason = "BAD CRC";
  }
  bytes.resize(kImageSize);
  if (reason.empty()) return FileRead::Valid;
  const std::string kept_as = free_bad_file_name();
  std::error_code ec;
  std::filesystem::rename(path, station().path(kept_as), ec);
  log_file_error(std::string(kFileName) + " REJECTED (" + reason + "), " +
                 (ec ? "COULD NOT BE KEPT AS " + kept_as : "KEPT AS " + kept_as));
  return FileRead::Rejected;
}

}  // namespace

void db_encode_image(const StationDatabase& db, uint8_t* out) {
  Writer w{out};
  walk_image(w, const_cast<StationDatabase&>(db));  // the writer only reads the fields
}

void db_decode_image(const uint8_t* in, StationDatabase& db) {
  Reader r{in};
  walk_image(r, db);
}

int32_t db_compute_crc(const StationDatabase& db) {
  std::vector<uint8_t> bytes(kImageSize);
  db_encode_image(db, bytes.data());
  return crc_of_bytes(bytes.data());
}

int db_check_crc() {
  DbLock lock(DbLock::kReading);
  return lock.db().crc == db_compute_crc(lock.db()) ? 1 : 0;
}

void db_update_crc() {
  DbLock lock;
  lock.db().crc = db_compute_crc(lock.db());
}

int db_load_file() {
  std::vector<uint8_t> bytes;
  std::string unreadable;
  const FileRead r = read_file(bytes, unreadable);
  if (r == FileRead::Unreadable) {
    // The file is the operator's: it is neither replaced nor saved over while it cannot be read.
    log_file_error(std::string(kFileName) + " CANNOT BE READ (" + unreadable + "), LEFT AS IT IS");
    DbLock lock;
    if (db_state().loaded != 1) {
      std::memset(static_cast<void*>(&lock.db()), 0, sizeof(StationDatabase));
      db_set_default_tables();
      db_state().unreadable = unreadable;
    }
    return -1;
  }
  if (r == FileRead::Valid) {
    std::vector<std::string> reports;
    std::string host_line;
    {
      DbLock lock;
      db_decode_image(bytes.data(), lock.db());
      reports = range_check_loaded(lock.options());
      host_line = loaded_old_host_default(lock.options());
    }
    for (const std::string& text : reports) log_file_error(text);
    if (!host_line.empty()) log_stamped_line(host_line);
    return 1;
  }
  bool starting;
  {
    DbLock lock;
    starting = db_state().loaded != 1;
    // At start-up the defaults begin from a zeroed image, so no byte of a rejected file
    // survives. A rejected file while running leaves the image in memory as it is.
    if (starting || r == FileRead::Missing) {
      std::memset(static_cast<void*>(&lock.db()), 0, sizeof(StationDatabase));
      db_set_default_tables();
    }
  }
  if (r == FileRead::Missing) db_save();
  return 0;
}

int db_open() {
  {
    DbLock lock;
    db_state().loaded = 0;
    db_state().unreadable.clear();
    std::memset(static_cast<void*>(&lock.db()), 0, sizeof(StationDatabase));
  }
  const int loaded = db_load_file();
  if (loaded == 1) {
    bool sgc2000;
    {
      DbLock lock;
      sgc2000 = lock.options().i32(opt::RADIO_TYPE) == 60;
      if (sgc2000) {
        lock.db().channels[0].in_use = 1;
        lock.db().channels[0].scan_groups = 0x80;
      }
    }
    if (!sgc2000) db_age_elapsed();
  }
  {
    DbLock lock;
    for (int n = 1; n < kChannelCount; ++n) {
      lock.db().channels[n].sound_countdown_min = 0;
      lock.db().channels[n].update_pending = 1;
    }
    db_select_channel(0);
    db_state().loaded = 1;
  }
  return loaded < 0 ? 0 : 1;
}

namespace {

// The image as it is written, but for its CRC field: the trace switches off and the held TWA
// value in place.
void encode_without_crc(DbState& s, StationDatabase& db, std::vector<uint8_t>& bytes) {
  db_encode_image(db, bytes.data());
  for (std::size_t off = opt::TRACE_COMMANDS; off <= opt::TRACE_TIMERS + 3; ++off) bytes[kOptionsOffset + off] = 0;
  bytes[kOptionsOffset + opt::DATA_LINK_TRACE] = 0;
  if (s.twa_saved_secs >= 0)
    for (int i = 0; i < 4; ++i)
      bytes[kOptionsOffset + opt::TWA_SECS + i] = static_cast<uint8_t>(static_cast<uint32_t>(s.twa_saved_secs) >> (8 * i));
}

void set_crc(StationDatabase& db, std::vector<uint8_t>& bytes) {
  const int32_t crc = crc_of_bytes(bytes.data());
  db.crc = crc;
  for (int i = 0; i < 4; ++i) bytes[kCrcOffset + i] = static_cast<uint8_t>(static_cast<uint32_t>(crc) >> (8 * i));
}

// The image as the file holds it, under the database lock, with the CRC of exactly these bytes
// (also kept as the image's CRC).
void encode_for_file(DbState& s, StationDatabase& db, std::vector<uint8_t>& bytes) {
  encode_without_crc(s, db, bytes);
  set_crc(db, bytes);
}

// Whether the image equals the one last saved outside the CRC field (which follows from the rest).
bool same_as_saved(const DbState& s, const std::vector<uint8_t>& bytes) {
  const std::vector<uint8_t>& saved = s.saved_image;
  if (saved.size() != bytes.size()) return false;
  return std::equal(bytes.begin(), bytes.begin() + kCrcOffset, saved.begin()) &&
         std::equal(bytes.begin() + kCrcOffset + 4, bytes.end(), saved.begin() + kCrcOffset + 4);
}

// Writes the encoded image; on success it becomes the image last saved. Under the save lock.
std::string write_image(DbState& s, std::vector<uint8_t>& bytes) {
  std::string failure = write_file_safely(bytes);
  if (failure.empty()) s.saved_image.swap(bytes);
  return failure;
}

std::string unreadable_failure(const DbState& s) {
  return std::string(kFileName) + " NOT SAVED: IT COULD NOT BE READ (" + s.unreadable + ")";
}

}  // namespace

int db_save() {
  DbState& s = db_state();
  std::lock_guard<std::mutex> one_save_at_a_time(s.save_mutex);
  std::vector<uint8_t>& bytes = s.image_buffer;  // zeroed again each time
  bytes.assign(kImageSize, 0);
  std::string failure;
  {
    DbLock lock;
    StationOptions& o = lock.options();
    for (std::size_t off = opt::TRACE_COMMANDS; off <= opt::TRACE_TIMERS; off += 4) o.set_i32(off, 0);
    o.set_u8(opt::DATA_LINK_TRACE, 0);
    if (s.loaded != 1) return 1;
    if (!s.unreadable.empty()) failure = unreadable_failure(s);
    else encode_for_file(s, lock.db(), bytes);
  }
  if (failure.empty()) failure = write_image(s, bytes);
  if (!failure.empty()) {
    log_file_error(failure);
    return 0;
  }
  s.autosave_failure.clear();
  return 1;
}

int db_save_if_changed() {
  DbState& s = db_state();
  std::lock_guard<std::mutex> one_save_at_a_time(s.save_mutex);
  std::vector<uint8_t>& bytes = s.image_buffer;
  bytes.resize(kImageSize);
  {
    // The keeper's check follows every change, also one that leaves the image as it was: the
    // CRC is worked out only for an image that differs. The CRC field is not compared, so
    // writing it makes no save due.
    DbLock lock(DbLock::kReading);
    if (s.loaded != 1 || !s.unreadable.empty()) return 1;
    encode_without_crc(s, lock.db(), bytes);
    if (same_as_saved(s, bytes)) return 1;
    set_crc(lock.db(), bytes);
  }
  const std::string failure = write_image(s, bytes);
  // A failure that lasts is reported once, not at every attempt.
  if (!failure.empty() && failure != s.autosave_failure) log_file_error(failure);
  s.autosave_failure = failure;
  return failure.empty() ? 1 : 0;
}

DbKeeperState::~DbKeeperState() {
  if (db != nullptr) {
    std::lock_guard<std::recursive_mutex> lock(db->mutex);
    if (db->keeper == this) db->keeper = nullptr;
  }
  {
    std::lock_guard<std::mutex> lock(mutex);
    stop = true;
  }
  cv.notify_all();
  thread.stop();
}

void db_keeper_wake(DbKeeperState& keeper) {
  { std::lock_guard<std::mutex> lock(keeper.mutex); }  // a keeper about to wait sees the change
  keeper.cv.notify_all();
}

void db_keeper_start() {
  DbKeeperState& k = station().state<DbKeeperState>();
  DbState& s = db_state();
  {
    std::lock_guard<std::mutex> lock(k.mutex);
    k.stop = false;
  }
  k.db = &s;
  {
    DbLock lock(DbLock::kReading);
    s.keeper = &k;
  }
  k.thread.start(station(), "db-keeper", [&k, &s] {
    {
      // The waits are on real time: the keeper guards against a crash of the real process.
      std::unique_lock<std::mutex> lock(k.mutex);
      k.cv.wait(lock, [&] { return k.stop || s.changed.load(); });
      if (k.stop) return;
      // The changes of the next kDbSaveCheckMs go into the same write.
      k.cv.wait_for(lock, std::chrono::milliseconds(kDbSaveCheckMs), [&k] { return k.stop; });
      if (k.stop) return;
    }
    // Cleared before the check: a change from here on is saved by the next one.
    s.changed = false;
    db_save_if_changed();
  });
}

void db_keeper_stop() {
  DbKeeperState& k = station().state<DbKeeperState>();
  {
    DbLock lock(DbLock::kReading);
    db_state().keeper = nullptr;
  }
  {
    std::lock_guard<std::mutex> lock(k.mutex);
    k.stop = true;
  }
  k.cv.notify_all();
  k.thread.stop();
}

void db_hold_saved_twa(int32_t secs) {
  DbLock lock;
  db_state().twa_saved_secs = secs < 0 ? -1 : secs;
}

}  // namespace vesk
