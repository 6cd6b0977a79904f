#include "modem/channel_access.h"

#include <algorithm>

#include "db/database.h"
#include "db/log.h"
#include "db/tables.h"
#include "platform/station.h"

namespace vesk {

namespace {

// Signal heard with breaks no longer than this is one transmission.
constexpr int64_t kHeardRunGapMs = 250;
// A transmission's start is heard up to this long after its sound began.
constexpr int64_t kHeardLateMs = 250;
// An answer in its slot is heard from a little after its slot's start (its sound's start and the
// time to hear it: 0.3-0.9 s in a simulated net), give or take a station's own PTT delay.
constexpr int64_t kSlotHeardEarlyMs = 300;
constexpr int64_t kSlotHeardLateMs = 1200;
// An answer is heard up to this much longer than its words last (its key's lead, the tail of its
// sound, the detector's hold).
constexpr int64_t kSlotOverrunMs = 500;

}  // namespace

ChannelAccessState& channel_access() { return station().state<ChannelAccessState>(); }

void channel_access_block(int channel, int64_t now_ms, bool transmitting, bool heard) {
  ChannelAccessState& a = channel_access();
  std::lock_guard<std::mutex> g(a.lock);
  if (a.channel != channel) {
    // A channel just tuned: nothing has been listened to on it yet.
    a.channel = channel;
    a.listening_since_ms = now_ms;
    a.heard_ms = INT64_MIN;
    a.others_heard_ms = INT64_MIN;
    a.others_from_ms = INT64_MIN;
    a.others_frame_ended = false;
    a.others_to.clear();
    a.others_to_after_end = false;
  }
  if (a.tuning) {
    // What it hears is still the frequency before: the listen begins once the radio is there.
    a.listening_since_ms = now_ms;
    return;
  }
  if (transmitting) {
    // Deaf while it sends; the answer to it is due at its end.
    a.listening_since_ms = now_ms;
    a.heard_ms = now_ms;
    return;
  }
  if (!heard) return;
  if (a.others_heard_ms == INT64_MIN || now_ms - a.others_heard_ms > kHeardRunGapMs || a.others_frame_ended) {
    a.others_from_ms = now_ms;
    a.others_frame_ended = false;
    // An address decoded since the last frame's end is this transmission's own.
    if (!a.others_to_after_end) a.others_to.clear();
    a.others_to_after_end = false;
  }
  a.heard_ms = a.others_heard_ms = now_ms;
}

void channel_access_tuning(bool tuning) {
  ChannelAccessState& a = channel_access();
  const int64_t now_ms = station().clock().mono_ms();
  std::lock_guard<std::mutex> g(a.lock);
  a.tuning = tuning;
  a.listening_since_ms = std::max(a.listening_since_ms, now_ms);
}

void channel_access_reserve(int channel, int64_t until_ms) {
  ChannelAccessState& a = channel_access();
  std::lock_guard<std::mutex> g(a.lock);
  a.reserved_channel = channel;
  a.reserved_until_ms = until_ms;
}

namespace {

// Until when `channel` is held for a heard call's answers (INT64_MIN: not); under the lock.
int64_t reserved_locked(const ChannelAccessState& a, int channel) {
  return a.reserved_channel == channel ? a.reserved_until_ms : INT64_MIN;
}

// How long the channel is still busy with what others sent, or held for the answers to a call
// heard: 0 when it is free of them.
int64_t others_busy_ms(int channel, int64_t now_ms) {
  ChannelAccessState& a = channel_access();
  std::lock_guard<std::mutex> g(a.lock);
  int64_t busy = 0;
  if (a.channel == channel && a.others_heard_ms != INT64_MIN) busy = a.others_heard_ms + kChannelQuietMs - now_ms;
  if (const int64_t reserved = reserved_locked(a, channel); reserved != INT64_MIN)
    busy = std::max(busy, reserved - now_ms);
  return std::max<int64_t>(busy, 0);
}

}  // namespace

int64_t channel_access_wait_ms(int channel, int64_t now_ms, bool after_tune, int64_t more_quiet_ms) {
  ChannelAccessState& a = channel_access();
  int listened;
  int64_t listening_since, heard, reserved;
  {
    std::lock_guard<std::mutex> g(a.lock);
    // Not on the channel yet: what stops there to open an exchange waits for the radio.
    if (a.tuning && after_tune) return kChannelListenMs;
    listened = a.channel;
    listening_since = a.listening_since_ms;
    heard = a.heard_ms;
    reserved = reserved_locked(a, channel);
  }
  int64_t wait = reserved != INT64_MIN ? reserved + more_quiet_ms - now_ms : 0;
  // Before the first block received the station has no ears at all: that is the input's
  // readiness to refuse. A channel tuned since is listened to from its first block.
  if (listened == -1) return std::max<int64_t>(wait, 0);
  if (listened != channel) return std::max<int64_t>(wait, after_tune ? kChannelListenMs : 0);
  if (after_tune) wait = std::max(wait, listening_since + kChannelListenMs - now_ms);
  if (heard != INT64_MIN) wait = std::max(wait, heard + kChannelQuietMs + more_quiet_ms - now_ms);
  return std::max<int64_t>(wait, 0);
}

void channel_access_frame_end(int channel) {
  ChannelAccessState& a = channel_access();
  std::lock_guard<std::mutex> g(a.lock);
  if (a.channel == channel && a.others_heard_ms != INT64_MIN) {
    a.others_frame_ended = true;
    a.others_to_after_end = false;
  }
}

void channel_access_frame_to(int channel, const char* address) {
  ChannelAccessState& a = channel_access();
  std::lock_guard<std::mutex> g(a.lock);
  if (a.channel != channel) return;
  a.others_to = address;
  a.others_to_after_end = a.others_frame_ended;
}

bool channel_access_slot_taken(int channel, int64_t now_ms, int64_t key_lead_ms, const SlotSchedule& schedule) {
  ChannelAccessState& a = channel_access();
  int64_t from, to;
  bool frame_ended;
  std::string addressed_to;
  {
    std::lock_guard<std::mutex> g(a.lock);
    if (a.channel != channel || a.others_heard_ms == INT64_MIN || !schedule.known()) return false;
    from = a.others_from_ms;
    to = a.others_heard_ms;
    frame_ended = a.others_frame_ended;
    addressed_to = a.others_to;
  }
  const int64_t call_end_ms = schedule.call_end_ms;
  // The call itself, or what ended with it.
  if (to <= call_end_ms + kHeardRunGapMs) return false;
  // A transmission still on is judged as it will be at the key, from its start as it began (its
  // start is heard a little late).
  const bool on = !frame_ended && now_ms - to <= kHeardRunGapMs;
  if (on ? now_ms + key_lead_ms - from <= kChannelHearMs - kHeardLateMs : now_ms - to >= kChannelQuietMs) return false;
  // A frame for another station is none of the call's answers, wherever it began. (An address
  // with more around the caller's is taken as the caller's: another transmission's characters
  // fall into a field heard over it.)
  if (!addressed_to.empty() && !schedule.answers_to.empty() && addressed_to.find(schedule.answers_to) == std::string::npos)
    return true;
  // Another answer of the call, begun in its own slot, unless it ran on past that answer's end.
  for (const AnswerSlot& slot : schedule.earlier)
    if (from >= call_end_ms + slot.start_ms - kSlotHeardEarlyMs && from <= call_end_ms + slot.start_ms + kSlotHeardLateMs)
      return (on ? now_ms + key_lead_ms : to) - from > slot.length_ms + kSlotHeardLateMs + kSlotOverrunMs;
  return true;
}

int64_t channel_access_heard_ms(int channel) {
  ChannelAccessState& a = channel_access();
  std::lock_guard<std::mutex> g(a.lock);
  return a.channel == channel ? a.heard_ms : INT64_MIN;
}

int64_t channel_access_draw_spread_ms() {
  ChannelAccessState& a = channel_access();
  if (!a.random_seeded) {
    a.random_seeded = true;
    uint64_t r = 0x9E3779B97F4A7C15ull;
    {
      DbLock lock(DbLock::kReading);
      if (const OwnAddressRecord* own = db_get_own_address(lock, 0))
        for (std::size_t i = 0; i < sizeof own->address && own->address[i] != '\0'; ++i)
          r = r * 31u + static_cast<unsigned char>(own->address[i]);
    }
    Clock& clock = station().clock();
    if (clock.real_time()) r ^= static_cast<uint64_t>(clock.mono_ns());
    a.random_state = r;
  }
  // xorshift64*
  uint64_t x = a.random_state;
  x ^= x >> 12;
  x ^= x << 25;
  x ^= x >> 27;
  a.random_state = x;
  return kChannelSpreadStepMs * (1 + static_cast<int64_t>((x * 0x2545F4914F6CDD1Dull >> 33) % kChannelSpreadSteps));
}

namespace {

// Whether `now_ms` falls in the slots drawn after what others last sent on `channel`.
bool in_others_slots(int channel, int64_t now_ms) {
  ChannelAccessState& a = channel_access();
  std::lock_guard<std::mutex> g(a.lock);
  return a.channel == channel && a.others_heard_ms != INT64_MIN &&
         now_ms < a.others_heard_ms + kChannelQuietMs + kChannelSpreadStepMs * kChannelSpreadSteps;
}

}  // namespace

int64_t channel_access_hold_ms(ChannelHold& hold, int channel, int64_t now_ms, bool after_tune) {
  const int64_t wait = channel_access_wait_ms(channel, now_ms, after_tune);
  if (wait > 0 && !hold.held()) hold.since_ms = now_ms;
  if (!hold.looked) {
    hold.looked = true;
    if (in_others_slots(channel, now_ms)) hold.contended = true;
  }
  if (others_busy_ms(channel, now_ms) > 0) {
    // Busy with what others sent (again, when another held station keyed first): the slots
    // are drawn anew once it frees.
    hold.contended = true;
    hold.spread_ms = -1;
    return std::max<int64_t>(wait, 1);
  }
  if (!hold.contended) return wait;
  if (hold.spread_ms < 0) hold.spread_ms = channel_access_draw_spread_ms();
  return channel_access_wait_ms(channel, now_ms, after_tune, hold.spread_ms);
}

void channel_access_log_busy() {
  log_printf("[%s][%s][CHANNEL BUSY: NOT FREE WITHIN %d S]\n", log_time_stamp().c_str(),
             log_current_channel_stamp().c_str(), static_cast<int>(kChannelWaitLongestMs / 1000));
}

}  // namespace vesk
