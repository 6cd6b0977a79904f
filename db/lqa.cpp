/*
 * Keeps link-quality records for each known other address and channel: packed words of measured
 * and reported BER, SINAD and multipath scores, the noise byte, and their ages in minutes.
 * db_lqa_heard and db_lqa_update_reported fold new scores into the stored ones through lqa_merge
 * while holding a DbLock. db_age_minute ages every in-use address and its records by one minute
 * per call, forgets learned addresses and resets records once they pass the LQA TIMEOUT option,
 * and steps the minute counter. Readers either hold a lock and take a pointer, or copy a record
 * out.
 */
#include "db/lqa.h"

#include <vector>

#include "db/ale_chars.h"
#include "db/db_internal.h"
#include "db/log_lines.h"
#include "db/options.h"
#include "platform/station.h"

namespace vesk {

namespace {

// Sets the BER and SINAD fields to the no-value code and the multipath field to no-multipath; bits
// outside those three fields keep their values.
uint32_t reset_word(uint32_t w) {
  return lqa_with_multipath(lqa_with_sinad(lqa_with_ber(w, kLqaNoValue), kLqaNoValue), kLqaNoMultipath);
}

// Callers treat any score outside 0 to 30 as carrying no measurement.
bool score_valid(int v) { return v >= 0 && v <= 30; }

// Link quality is kept for channels 0 to 255 (channel 256 is never written).
bool lqa_channel_valid(int ch) { return ch >= 0 && ch < 256; }

}  // namespace

// A higher new score replaces the old one, and a lower one is averaged with integer division: old
// 10, new 20 gives 20; old 20, new 11 gives (20 + 11) / 2 = 15. An old no-value field always takes
// the new score. An old marked field is replaced outright only when a measured BER is merged.
int lqa_merge(int old, int v, bool measured_ber) {
  if (old == kLqaNoValue || (measured_ber && old == kLqaMarked) || v > old) return v;
  return (old + v) / 2;
}

// A null record is ignored. The noise byte is not touched, and both ages become never.
void db_reset_lqa_record(LqaRecord* rec) {
  if (rec == nullptr) return;
  rec->measured = reset_word(rec->measured);
  rec->reported = reset_word(rec->reported);
  rec->measured_age = kAgeNever;
  rec->reported_age = kAgeNever;
}

// Resets kChannelCount consecutive records starting at `first`, so the pointer must be the start
// of a full channel column.
void db_reset_lqa_column(LqaRecord* first) {
  if (first == nullptr) return;
  for (int ch = 0; ch < kChannelCount; ++ch) db_reset_lqa_record(first + ch);
}

// Takes only a valid ALE address that does not begin with '@' and a channel from 0 to 255. An
// unknown address is added only while RX AUTOFILL is on; if the table cannot take it, nothing is
// recorded.
void db_lqa_heard(const char* address, int channel, int sinad, int ber, int noise) {
  const std::string_view a = dbi::bounded(address);
  if (!ale_address_valid(a) || a[0] == '@' || !lqa_channel_valid(channel)) return;
  DbLock lock;
  StationDatabase& db = lock.db();
  int i = dbi::find_other(db, a);
  if (i < 0) {
    if (db.options.i32(opt::RX_AUTOFILL) == 0) return;
    i = dbi::add_other(db, a, 1, 2000, 3000);
    if (i < 0) return;
  }
  OtherAddressRecord& rec = db.other[i];
  rec.minutes_heard = 0;
  rec.last_channel = channel;
  LqaRecord& q = rec.lqa[channel];
  // The noise byte and the ages are updated even when neither score is valid.
  q.noise = static_cast<uint8_t>(noise);
  // A score outside 0 to 30 carries no measurement and leaves the stored one alone.
  if (score_valid(ber)) q.measured = lqa_with_ber(q.measured, lqa_merge(lqa_ber(q.measured), ber, true));
  if (score_valid(sinad)) q.measured = lqa_with_sinad(q.measured, lqa_merge(lqa_sinad(q.measured), sinad, false));
  q.measured_age = 0;
}

void db_lqa_update_reported(const char* address, int channel, int sinad, int ber) {
  const std::string_view a = dbi::bounded(address);
  if (!ale_address_valid(a) || !lqa_channel_valid(channel)) return;
  // 31 (and anything else outside 0 to 30) is a field that reported no value.
  if (!score_valid(sinad)) sinad = kLqaNoValue;
  if (!score_valid(ber)) ber = kLqaNoValue;
  // Copies of each updated record are gathered so that the trace lines can be written after the
  // lock's scope ends. That way log_lqa_line never runs while the database is locked.
  struct Traced {
    int index;
    LqaRecord rec;
  };
  std::vector<Traced> traced;
  {
    DbLock lock;
    StationDatabase& db = lock.db();
    // Every in-use record whose address matches is updated, not only the first one found.
    for (int i = 0; i < kOtherAddressCount; ++i) {
      OtherAddressRecord& rec = db.other[i];
      if (rec.in_use != 1 || dbi::field_text(rec.address) != a) continue;
      LqaRecord& q = rec.lqa[channel];
      if (sinad != kLqaNoValue) q.reported = lqa_with_sinad(q.reported, lqa_merge(lqa_sinad(q.reported), sinad, false));
      if (ber != kLqaNoValue) q.reported = lqa_with_ber(q.reported, lqa_merge(lqa_ber(q.reported), ber, false));
      q.reported_age = 0;
      traced.push_back({i, q});
    }
  }
  for (const auto& t : traced) log_lqa_line(t.index, channel, t.rec);
}

// The measured BER becomes the marked code, and SINAD and multipath are cleared. The ages are left
// as they were, and an unknown address does nothing.
void db_lqa_mark_channel(const char* address, int channel) {
  const std::string_view a = dbi::bounded(address);
  if (!lqa_channel_valid(channel)) return;
  DbLock lock;
  const int i = dbi::find_other(lock.db(), a);
  if (i < 0) return;
  LqaRecord& q = lock.db().other[i].lqa[channel];
  q.measured = lqa_with_multipath(lqa_with_sinad(lqa_with_ber(q.measured, kLqaMarked), kLqaNoValue), kLqaNoMultipath);
}

// Resets all channels of every other-address record, whether it is in use or not.
void db_reset_all_lqa() {
  DbLock lock;
  for (auto& a : lock.db().other) db_reset_lqa_column(a.lqa);
}

// The caller must already hold `lock`, and the pointer is only good while that lock is held. Gives
// null for a channel outside 0 to kChannelCount - 1 or an unknown address.
LqaRecord* db_get_lqa_record(DbLock& lock, const char* address, int channel) {
  if (channel < 0 || channel >= kChannelCount) return nullptr;
  const int i = dbi::find_other(lock.db(), dbi::bounded(address));
  return i >= 0 ? &lock.db().other[i].lqa[channel] : nullptr;
}

// Copies the record under a reading lock. Gives -1 for a null `out`, a bad channel or an unknown
// address, and 0 on success.
int db_copy_lqa_record(const char* address, int channel, LqaRecord* out) {
  if (out == nullptr) return -1;
  DbLock lock(DbLock::kReading);
  const LqaRecord* q = db_get_lqa_record(lock, address, channel);
  if (q == nullptr) return -1;
  *out = *q;
  return 0;
}

void db_age_minute() {
  DbLock lock;
  StationDatabase& db = lock.db();
  StationOptions& o = lock.options();
  const int32_t timeout = o.i32(opt::LQA_TIMEOUT);
  for (auto& a : db.other) {
    // Addresses that have never been heard keep the never value and are not aged. Counters stop at
    // kAgeNever - 1, so counting alone never turns them into never.
    if (a.in_use != 1 || a.minutes_heard == kAgeNever) continue;
    if (a.minutes_heard < kAgeNever - 1) ++a.minutes_heard;
    // A learned address not heard for the timeout is forgotten; its records still age.
    if (a.minutes_heard >= timeout && a.learned == 1) a.in_use = 0;
    // Channel 0's record is neither aged nor expired here.
    for (int ch = 1; ch < kChannelCount; ++ch) {
      LqaRecord& q = a.lqa[ch];
      if (q.reported_age != kAgeNever && q.reported_age < kAgeNever - 1) ++q.reported_age;
      if (q.measured_age != kAgeNever && q.measured_age < kAgeNever - 1) ++q.measured_age;
      // Expiry follows the measured age alone (no measurement counts as expired).
      if (q.measured_age >= timeout) db_reset_lqa_record(&q);
    }
  }
  // The counter is stepped inline under the lock already held, rather than by calling
  // db_step_minute_counter, which takes its own DbLock. It stops at INT32_MAX.
  const int32_t counter = o.i32(opt::MINUTE_COUNTER);
  if (counter < INT32_MAX) o.set_i32(opt::MINUTE_COUNTER, counter + 1);
  db.age_stamp = static_cast<uint32_t>(station().clock().utc_ms() / 1000);
}

}  // namespace vesk
