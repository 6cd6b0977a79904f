// Engine timers: 25 software timer slots counted down by the station's 10 ms tick.
//
// A timer is known by its event number and started by its owner (TimerOwner). When it runs
// out, the tick posts a TimerExpiry carrying the owner, the number and the timer's generation
// to the engine's queue, and the worker hands it to the owner's handler; no timer action runs on the tick itself. On simulated time the tick comes from
// the clock's tick source, every 10 ms. On real time the engine's worker, waiting for its
// queue, wakes also for the tick at which something is due (a slot runs out, the data link
// acts); before the worker starts and after it ends a tick thread does so. The ticks in
// between are run late, in order and in one go, by whichever needs them first: the worker (or
// that thread), a timer operation, or a post to the data link. So every tick still falls on
// the same 10 ms grid. The scan dwell is not a timer: it counts received audio blocks.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "ale/engine/engine_queue.h"
#include "platform/clock.h"
#include "platform/thread.h"
#include "platform/wake.h"

namespace vesk {

inline constexpr int kTimerSlots = 25;
inline constexpr int kTickMs = 10;
// One received audio block of 26.25 ms, as the fraction 105/4 ms.
inline constexpr int kAudioBlockQuarterMs = 105;

enum TimerKind : int { TIMER_FREE = 0, TIMER_ONE_SHOT = 1, TIMER_PERIODIC = 2 };

struct TimerSlot {
  int id;
  TimerOwner owner;
  int reload;     // period in ticks (periodic timers)
  int remaining;  // ticks left
  int kind;       // TimerKind
  uint64_t generation;
};

// What the tick drives above the engine.
struct TimerHooks {
  // One 10 ms step of the FED-STD-1052 link's protocol timers.
  std::function<void()> data_link_tick;
  // Ticks until the data link next needs one (0: the next tick), or -1 when it needs none.
  std::function<int64_t()> data_link_ticks_until_due;
};

struct TimerState {
  TimerHooks hooks;
  // Guards the slots and the generations. Keeps apart the thread that runs the ticks (the tick
  // thread during the start, then the engine's worker; the simulated clock's harness) and the
  // threads that start, stop and ask about timers: the worker, the thread starting the station,
  // and those that catch the ticks up before posting the data link's work (the audio thread, the
  // command executor).
  std::mutex mutex;
  TimerSlot slots[kTimerSlots]{};
  // Per event number: the generation of its latest start, renewed by every stop, so that an
  // expiry posted before a stop or restart is recognised as stale when it is dispatched.
  std::unordered_map<int, uint64_t> current_generation;
  uint64_t last_generation = 0;
  // Received audio blocks left in the current channel's dwell; 0: not counting.
  std::atomic<int> dwell_blocks{0};
  std::atomic<int64_t> tick_count{0};
  // The tick on real time: tick k falls at origin + k * 10 ms; `ticks_run` of them have run.
  std::atomic<bool> on_demand{false};
  // Taken before `mutex`; guards ticks_run and orders the ticks. Keeps apart the same threads:
  // on real time each of them runs the ticks that have come due before it looks at the slots.
  std::mutex catch_up_mutex;
  int64_t tick_origin_ns = 0;
  std::atomic<int64_t> ticks_run{0};  // written under catch_up_mutex
  // The tick at which the tick thread wakes for a slot (none: INT64_MAX), set with the slots'
  // lock when it looks at them: a slot started to run out sooner wakes it.
  int64_t tick_waits_for = INT64_MAX;
  Wakeup tick_wake;
  // The engine worker's wake-up while the worker runs the ticks (null: the tick thread does).
  std::atomic<Wakeup*> worker_wake{nullptr};
  // Last members: destroyed first, so no tick runs on a half-destroyed state.
  std::unique_ptr<TickSource> tick;
  StationThread tick_thread;
};

TimerState& timers();

// A one-shot of ms/10 ticks (at least one) for this event number, after stopping it; its
// expiry goes to `owner`.
void timer_start(TimerOwner owner, int id, int ms);
// A periodic timer of ms/10 ticks, after stopping the number; below one tick nothing starts.
void timer_start_periodic(TimerOwner owner, int id, int ms);
void timer_stop(int id);
// Frees every slot of this number; its expiries still queued become stale.
void timer_kill_id(int id);
int timer_is_running(int id);
// Adds ms/10 ticks to every running slot of this number.
void timer_extend(int id, int ms);
// The number of slots running now.
int timer_slots_in_use();
// Frees all slots and starts the 10 ms tick on the station's clock.
void timer_tick_start();
void timer_tick_stop();
// One 10 ms tick: counts every running slot down and posts the expiries.
void timer_tick();
// On real time, runs the ticks whose time has come and that have not run yet; otherwise
// nothing. Whatever counts ticks calls this before it looks at them or adds to them.
void timer_catch_up();
// Tells whoever runs the ticks that what it waits for may have changed (the data link's next act).
void timer_wake_tick();
// On real time: the engine's worker runs the ticks from now on, waking by `worker_wake` (the
// tick thread ends); null hands them back to the tick thread.
void timer_ticks_on_worker(Wakeup* worker_wake);
// On real time, when the next tick at which something is due falls (station clock, ns), or
// kWakeNever when nothing is due; kWakeNever also on simulated time.
int64_t timer_next_due_ns();
// True unless a timer expiry with this generation was overtaken by a stop or restart of its
// number (generation 0: not from a timer slot, always current).
bool timer_expiry_is_current(int id, uint64_t generation);
// The generation of the number's latest start or stop (0 before any): an expiry being handled
// came from the start made with it.
uint64_t timer_generation(int id);

// The scan dwell in received audio blocks: the dwell time of the scan rate divided by
// 26.25 ms, truncated (1000 ms: 38 blocks).
int ale_dwell_blocks(int dwell_ms);
void ale_dwell_start();
void ale_dwell_stop();
// Called once per received audio block; the block that ends the dwell posts EV_SCAN_TIMER. No
// block counts while a channel tune waits to be written.
void ale_dwell_tick();

}  // namespace vesk
