#include "ale/engine/timer.h"

#include <algorithm>

#include "platform/hook.h"

#include "ale/engine/requests.h"
#include "ale/engine/events.h"
#include "db/log.h"
#include "db/options.h"
#include "platform/station.h"
#include "radio/serial_output.h"

namespace vesk {

TimerState& timers() { return station().state<TimerState>(); }

namespace {

// Frees every slot of the number and renews its generation (its expiries still queued become
// stale); the caller holds the lock.
void kill_locked(TimerState& s, int id) {
  for (TimerSlot& slot : s.slots)
    if (slot.kind != TIMER_FREE && slot.id == id) slot.kind = TIMER_FREE;
  s.current_generation[id] = ++s.last_generation;
}

int alloc_locked(TimerState& s, TimerOwner owner, int id, int ticks, int kind) {
  for (TimerSlot& slot : s.slots) {
    if (slot.kind != TIMER_FREE) continue;
    uint64_t& gen = s.current_generation[id];
    if (gen == 0) gen = ++s.last_generation;
    slot = TimerSlot{id, owner, ticks, ticks, kind, gen};
    return 1;
  }
  log_printf("No Timers left\n");
  return 0;
}

// Whether a slot of `ticks` runs out before the tick the tick thread waits for; the caller
// holds the slots' lock.
bool sooner_than_the_tick_waits_for(TimerState& s, int ticks) {
  return s.on_demand.load(std::memory_order_acquire) && s.ticks_run.load() + ticks < s.tick_waits_for;
}

void start_locked(TimerOwner owner, int id, int ticks, int kind) {
  TimerState& s = timers();
  timer_catch_up();
  bool sooner;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    kill_locked(s, id);
    alloc_locked(s, owner, id, ticks, kind);
    sooner = sooner_than_the_tick_waits_for(s, ticks);
  }
  if (sooner) timer_wake_tick();
}

constexpr int64_t kTickNs = int64_t{kTickMs} * 1000000;

// The tick at which something is next due (the first slot to run out, or the data link's
// next act), or INT64_MAX for none. The caller holds the catch-up lock.
int64_t next_due_tick(TimerState& s) {
  int64_t ahead = INT64_MAX;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    for (const TimerSlot& slot : s.slots)
      if (slot.kind != TIMER_FREE) ahead = std::min<int64_t>(ahead, std::max(slot.remaining, 1));
    s.tick_waits_for = ahead == INT64_MAX ? INT64_MAX : s.ticks_run.load() + ahead;
  }
  if (s.hooks.data_link_ticks_until_due) {
    const int64_t link = s.hooks.data_link_ticks_until_due();
    if (link >= 0) ahead = std::min<int64_t>(ahead, std::max<int64_t>(link, 1));
  }
  return ahead == INT64_MAX ? INT64_MAX : s.ticks_run.load() + ahead;
}

// The tick thread: runs the ticks due, then sleeps until the next tick at which something is
// due; with nothing due, until a timer starts or the data link waits for a tick.
void tick_thread_step() {
  TimerState& s = timers();
  timer_catch_up();
  s.tick_wake.wait_until(station().clock(), timer_next_due_ns());
}

}  // namespace

void timer_start(TimerOwner owner, int id, int ms) {
  int ticks = ms / kTickMs;
  if (ticks < 1) ticks = 1;
  start_locked(owner, id, ticks, TIMER_ONE_SHOT);
}

void timer_start_periodic(TimerOwner owner, int id, int ms) {
  const int ticks = ms / kTickMs;
  if (ticks < 1) {
    timer_kill_id(id);
    return;
  }
  start_locked(owner, id, ticks, TIMER_PERIODIC);
}

void timer_stop(int id) { timer_kill_id(id); }

void timer_kill_id(int id) {
  TimerState& s = timers();
  timer_catch_up();
  std::lock_guard<std::mutex> lock(s.mutex);
  kill_locked(s, id);
}

int timer_is_running(int id) {
  TimerState& s = timers();
  timer_catch_up();
  std::lock_guard<std::mutex> lock(s.mutex);
  for (const TimerSlot& slot : s.slots)
    if (slot.kind != TIMER_FREE && slot.id == id) return 1;
  return 0;
}

void timer_extend(int id, int ms) {
  TimerState& s = timers();
  timer_catch_up();
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    for (TimerSlot& slot : s.slots)
      if (slot.kind != TIMER_FREE && slot.id == id) slot.remaining += ms / kTickMs;
  }
  timer_wake_tick();
}

int timer_slots_in_use() {
  TimerState& s = timers();
  timer_catch_up();
  std::lock_guard<std::mutex> lock(s.mutex);
  int n = 0;
  for (const TimerSlot& slot : s.slots)
    if (slot.kind != TIMER_FREE) ++n;
  return n;
}

void timer_tick() {
  TimerState& s = timers();
  TimerExpiry due[kTimerSlots];
  int n = 0;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    for (TimerSlot& slot : s.slots) {
      if (slot.kind == TIMER_FREE) continue;
      // "At or below zero": a slot shortened below zero by an extension still expires.
      if (--slot.remaining > 0) continue;
      due[n++] = TimerExpiry{slot.owner, slot.id, slot.generation};
      if (slot.kind == TIMER_PERIODIC)
        slot.remaining = slot.reload;
      else
        slot.kind = TIMER_FREE;
    }
  }
  // Posted outside the table's lock: a stop that comes in between renews the generation,
  // and the worker then drops the expiry.
  for (int i = 0; i < n; ++i) api_post_timer_expiry(due[i].owner, due[i].number, due[i].generation);
  call_hook(s.hooks.data_link_tick);
  s.tick_count.fetch_add(1, std::memory_order_relaxed);
}

void timer_catch_up() {
  TimerState& s = timers();
  if (!s.on_demand.load(std::memory_order_acquire)) return;
  std::lock_guard<std::mutex> g(s.catch_up_mutex);
  const int64_t due = (station().clock().mono_ns() - s.tick_origin_ns) / kTickNs;
  while (s.ticks_run < due) {
    ++s.ticks_run;
    timer_tick();
  }
}

void timer_wake_tick() {
  TimerState& s = timers();
  if (!s.on_demand.load(std::memory_order_acquire)) return;
  Wakeup* worker = s.worker_wake.load();
  (worker != nullptr ? *worker : s.tick_wake).notify();
}

namespace {
void start_tick_thread(TimerState& s) {
  if (!s.tick_thread.start(station(), "tick", tick_thread_step, [&s] { s.tick_wake.notify(); }))
    log_printf("Tick failed to start\n");
}
}  // namespace

void timer_ticks_on_worker(Wakeup* worker_wake) {
  TimerState& s = timers();
  s.worker_wake = worker_wake;
  if (worker_wake != nullptr) s.tick_thread.stop();
  else if (s.on_demand.load(std::memory_order_acquire)) start_tick_thread(s);
}

int64_t timer_next_due_ns() {
  TimerState& s = timers();
  if (!s.on_demand.load(std::memory_order_acquire)) return kWakeNever;
  std::lock_guard<std::mutex> g(s.catch_up_mutex);
  const int64_t tick = next_due_tick(s);
  return tick == INT64_MAX ? kWakeNever : s.tick_origin_ns + tick * kTickNs;
}

bool timer_expiry_is_current(int id, uint64_t generation) {
  if (generation == 0) return true;
  TimerState& s = timers();
  std::lock_guard<std::mutex> lock(s.mutex);
  auto it = s.current_generation.find(id);
  return it != s.current_generation.end() && it->second == generation;
}

uint64_t timer_generation(int id) {
  TimerState& s = timers();
  std::lock_guard<std::mutex> lock(s.mutex);
  auto it = s.current_generation.find(id);
  return it == s.current_generation.end() ? 0 : it->second;
}

void timer_tick_start() {
  TimerState& s = timers();
  timer_tick_stop();
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    for (TimerSlot& slot : s.slots) slot.kind = TIMER_FREE;
    s.tick_waits_for = INT64_MAX;
  }
  Clock& clock = station().clock();
  if (clock.real_time()) {
    {
      std::lock_guard<std::mutex> g(s.catch_up_mutex);
      s.tick_origin_ns = clock.mono_ns();
      s.ticks_run = 0;
    }
    s.on_demand.store(true, std::memory_order_release);
    if (s.worker_wake.load() == nullptr) start_tick_thread(s);
    return;
  }
  s.tick = clock.make_tick_source();
  Station* st = &station();
  const bool started = s.tick && s.tick->start(int64_t{kTickMs} * 1000000, [st] {
    StationScope scope(*st);
    timer_tick();
  });
  if (!started) log_printf("Tick failed to start\n");
}

void timer_tick_stop() {
  TimerState& s = timers();
  if (s.tick) s.tick->stop();
  s.on_demand.store(false, std::memory_order_release);
  s.tick_thread.stop();
}

int ale_dwell_blocks(int dwell_ms) {
  if (dwell_ms <= 0) return 0;
  return static_cast<int>(static_cast<int64_t>(dwell_ms) * 4 / kAudioBlockQuarterMs);
}

void ale_dwell_start() { timers().dwell_blocks.store(ale_dwell_blocks(db_get_scan_dwell_ms())); }

void ale_dwell_stop() { timers().dwell_blocks.store(0); }

void ale_dwell_tick() {
  std::atomic<int>& blocks = timers().dwell_blocks;
  int left = blocks.load();
  // A channel's dwell counts from its tune leaving the port: the blocks heard before that were
  // heard on the channel before it. The scan asks for the next channel only once the radio is
  // on this one, so a tune is never dropped for the next while its messages still wait.
  if (left > 0 && radio_tune_waiting()) return;
  // Decrement and test in one step: a stop or start on the worker may come in between.
  while (left > 0 && !blocks.compare_exchange_weak(left, left - 1)) {
  }
  if (left == 1) api_post_timer_expiry(TimerOwner::Link, EV_SCAN_TIMER, 0);
}

}  // namespace vesk
