/*
 * Keeps the working channel and the scan cursor in the station's ScanState, and answers channel
 * questions against the database. db_select_channel copies a record out under a read DbLock,
 * releases that lock, then stores the copy under current_mutex. Every accessor of the copy goes
 * through with_current, which holds current_mutex for the length of one callback. The scan walk
 * and the channel tests read the table under a read lock and filter by in_use and
 * dbi::in_current_group. The sounding schedule ages the countdowns under a write lock and calls a
 * start hook only after that lock is released.
 */
#include "db/scan.h"

#include "db/db_internal.h"
#include "db/options.h"
#include "db/tables.h"
#include "platform/station.h"

namespace vesk {

// The ScanState is the one instance held in the station's state, so every caller shares the same
// current channel and cursor.
ScanState& scan_state() { return station().state<ScanState>(); }

// The database lock is released before current_mutex is taken, so the two locks never nest here.
// For example, n = 256 stores number 0 and current_index 256, and returns 0; n = 257 returns -1
// and leaves the copy untouched.
int db_select_channel(int n) {
  if (n < 0 || n >= kChannelCount) return -1;
  ChannelRecord copy;
  {
    DbLock lock(DbLock::kReading);
    copy = lock.db().channels[n];
  }
  copy.number = static_cast<uint8_t>(n % 256);
  ScanState& s = scan_state();
  std::lock_guard<std::mutex> g(s.current_mutex);
  s.current = copy;
  s.current_index = n;
  return copy.number;
}

namespace {

// Runs f on the copy while current_mutex is held and returns f's result; f must not call another
// function here that takes current_mutex, since std::mutex is not recursive.
template <class F>
auto with_current(F f) {
  ScanState& s = scan_state();
  std::lock_guard<std::mutex> g(s.current_mutex);
  return f(s.current);
}

bool walkable(const StationDatabase& db, int n) {
  const ChannelRecord& ch = db.channels[n];
  return ch.in_use != 0 && dbi::in_current_group(db, ch);
}

// One walk of at most 257 steps in the direction `step` (+1 or -1).
int walk(int step) {
  // The cursor is read at the start and written back before this read lock is released.
  DbLock lock(DbLock::kReading);
  ScanState& s = scan_state();
  const int start = s.cursor;
  int cursor = start;
  for (int i = 0; i < kChannelCount; ++i) {
    cursor += step;
    // Wraps both ways: stepping +1 from 256 gives 1, and stepping -1 from the starting 0 gives
    // 256.
    if (cursor > 256) cursor = 1;
    if (cursor < 1) cursor = 256;  // also any cursor below 1 when stepping back
    if (walkable(lock.db(), cursor)) {
      s.cursor = cursor;
      return cursor;
    }
  }
  // No walkable channel was found: the cursor goes back to where it started and the caller gets
  // -1.
  s.cursor = start;
  return -1;
}

}  // namespace

int db_current_channel_number() { return with_current([](ChannelRecord& c) { return static_cast<int>(c.number); }); }
ChannelRecord db_current_channel() { return with_current([](ChannelRecord& c) { return c; }); }
int db_get_current_rx_freq() { return with_current([](ChannelRecord& c) { return c.rx_freq_hz; }); }
int db_get_current_tx_freq() { return with_current([](ChannelRecord& c) { return c.tx_freq_hz; }); }
// The setters change only the working copy; the channel's record in the table keeps its
// frequencies.
void db_set_current_rx_freq(int hz) {
  with_current([hz](ChannelRecord& c) { return c.rx_freq_hz = hz; });
}
void db_set_current_tx_freq(int hz) {
  with_current([hz](ChannelRecord& c) { return c.tx_freq_hz = hz; });
}
int db_get_current_rx_mode() { return with_current([](ChannelRecord& c) { return c.rx_mode; }); }
int db_get_current_tx_mode() { return with_current([](ChannelRecord& c) { return c.tx_mode; }); }
int db_current_channel_tx_allowed() {
  return with_current([](ChannelRecord& c) { return c.permission != CHANNEL_RX ? 1 : 0; });
}
int db_current_channel_index() {
  ScanState& s = scan_state();
  std::lock_guard<std::mutex> g(s.current_mutex);
  return s.current_index;
}

int db_next_scan_channel() { return walk(+1); }
int db_prev_scan_channel() { return walk(-1); }

// A cursor outside the table range reads as 0.
int db_current_scan_channel() {
  DbLock lock(DbLock::kReading);
  const int c = scan_state().cursor;
  return (c >= 0 && c < kChannelCount) ? c : 0;
}

int db_count_group_channels() {
  DbLock lock(DbLock::kReading);
  int count = 0;
  // Starts at 1, so channel 0 is never counted even though it belongs to every group.
  for (int n = 1; n < kChannelCount; ++n) {
    const ChannelRecord& ch = lock.db().channels[n];
    if (ch.in_use == 1 && dbi::in_current_group(lock.db(), ch)) ++count;
  }
  return count;
}

int db_channel_in_use(int n) {
  if (n < 0 || n >= kChannelCount) return 0;
  DbLock lock(DbLock::kReading);
  return lock.db().channels[n].in_use == 1 ? 1 : 0;
}

int db_channel_in_group(int n) {
  if (n < 0 || n >= kChannelCount) return 0;
  DbLock lock(DbLock::kReading);
  const ChannelRecord& ch = lock.db().channels[n];
  return (ch.in_use == 1 && dbi::in_current_group(lock.db(), ch)) ? 1 : 0;
}

int db_channel_has_groups(int n) {
  if (n < 0 || n >= kChannelCount) return 0;
  DbLock lock(DbLock::kReading);
  const ChannelRecord& ch = lock.db().channels[n];
  return (ch.in_use == 1 && ch.scan_groups != 0) ? 1 : 0;
}

void db_run_sounding_schedule() {
  int due = -1;
  bool tis = true;
  {
    // A write lock is needed because every countdown is decremented on each run, whether or not
    // sounding is enabled.
    DbLock lock;
    StationDatabase& db = lock.db();
    for (int n = 1; n < kChannelCount; ++n)
      if (db.channels[n].sound_countdown_min > 0) --db.channels[n].sound_countdown_min;
    if (db.options.i32(opt::SOUNDING) == 1) {
      // Stops at the first match, so only the lowest due channel that may transmit is chosen.
      for (int n = 1; n < kChannelCount && due < 0; ++n) {
        const ChannelRecord& ch = db.channels[n];
        if (ch.in_use == 1 && dbi::in_current_group(db, ch) && ch.sound_countdown_min == 0 &&
            ch.permission != CHANNEL_RX)
          due = n;
      }
      tis = db.options.i32(opt::TIS) == 1;
    }
  }
  // With sounding off, due stays -1 and no hook is called; the hook is picked from the TIS option
  // only once a channel is due.
  if (due < 0) return;
  const DbHooks& h = db_hooks();
  if (tis && h.start_tis_sounding) h.start_tis_sounding(due);
  if (!tis && h.start_twas_sounding) h.start_twas_sounding(due);
}

void db_restart_sounding_countdown() {
  // The working channel is picked by its table index, so channel 256 is never taken for 0.
  const int n = db_current_channel_index();
  DbLock lock;
  // Interval - 1 because the schedule decrements before it tests for 0: with an interval of 60,
  // the countdown starts at 59 and the channel is due on the 59th run.
  lock.db().channels[n].sound_countdown_min = lock.options().i32(opt::SOUNDING_INTERVAL) - 1;
}

}  // namespace vesk
