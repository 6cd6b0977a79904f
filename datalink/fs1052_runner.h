// Fs1052Runner: the one thread that runs a FED-STD-1052 link, fed by an event queue.
//
// Received bytes (audio thread), the 10 ms ticks (tick thread), transmission complete and the
// operations (engine and command threads) are posted as events and run in order on the
// runner's thread, so the link object is never touched by two threads at once. A stepped
// harness (simulated time) calls run_pending() instead of starting the thread.
//
// Ticks are counted, not queued: each event remembers how many ticks were posted before it,
// and the runner plays those ticks on the link just before the event, so the order of ticks
// and events is kept. While nothing is posted the thread sleeps until the tick at which the
// link has something to do (a timer runs out, its poll falls due), not on every tick. A tick
// that itself runs only when something is due learns that tick from ticks_until_wake, and is
// told by the tick hooks when it may have moved and before each event is counted.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <utility>

#include "datalink/fs1052_link.h"
#include "platform/thread.h"

namespace vesk {

class Station;

class Fs1052Runner {
 public:
  using Op = std::function<void(Fs1052Link&)>;
  explicit Fs1052Runner(Fs1052Link& link) : link_(link) {}
  ~Fs1052Runner() { stop(); }
  Fs1052Runner(const Fs1052Runner&) = delete;
  Fs1052Runner& operator=(const Fs1052Runner&) = delete;

  void post(Op op);
  void post_bytes(const uint8_t* bytes, std::size_t count);
  void post_tick();
  void post_tx_complete();

  struct TickHooks {
    std::function<void()> before_post;  // brings the ticks posted up to now
    std::function<void()> waits;        // the thread now waits for another tick
  };
  // Set before start().
  void set_tick_hooks(TickHooks hooks) { tick_hooks_ = std::move(hooks); }
  // Ticks to post before the thread acts (0: the next one), or -1 when no thread waits for one.
  int64_t ticks_until_wake();
  // Runs every queued event on the calling thread; returns how many ran.
  int run_pending();
  std::size_t pending();
  // Starts the thread (it runs with `s` as its station); events then run there.
  void start(Station& s);
  void stop();
  bool running() const { return thread_.running(); }

 private:
  Fs1052Link& link_;
  struct Entry {
    uint64_t ticks_before;  // ticks posted before this event
    Op op;
  };
  // Plays the ticks posted up to `target` that the link has not had yet.
  int play_ticks(uint64_t target);

  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<Entry> queue_;
  uint64_t ticks_posted_ = 0;
  uint64_t ticks_played_ = 0;  // runner's side
  uint64_t wake_at_tick_ = 0;  // the thread sleeps until this many ticks were posted
  bool waiting_ = false;       // the thread sleeps for wake_at_tick_
  TickHooks tick_hooks_;
  StationThread thread_;
};

}  // namespace vesk
