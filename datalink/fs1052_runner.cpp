/*
 * Runs link events on one thread in posting order, with ticks counted rather than queued. Each
 * event records the tick count at posting, and run_pending plays the ticks the link has not had
 * before running it. The thread sleeps until the link's next due tick; post_tick wakes it only
 * once that tick is reached.
 */
#include "datalink/fs1052_runner.h"

#include <utility>
#include <vector>

namespace vesk {

void Fs1052Runner::post(Op op) {
  // Runs before the lock is taken, so the ticks it brings are counted before this event records
  // ticks_before.
  if (tick_hooks_.before_post) tick_hooks_.before_post();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(Entry{ticks_posted_, std::move(op)});
  }
  cv_.notify_one();
}

void Fs1052Runner::post_bytes(const uint8_t* bytes, std::size_t count) {
  // The bytes are copied so the queued event does not depend on the caller's buffer.
  std::vector<uint8_t> copy(bytes, bytes + count);
  post([copy = std::move(copy)](Fs1052Link& link) {
    for (uint8_t b : copy) link.rx_byte(b);
  });
}

void Fs1052Runner::post_tick() {
  bool due;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // For example, with wake_at_tick_ at 50, ticks 1 to 49 are only counted and tick 50 wakes the
    // thread.
    due = ++ticks_posted_ >= wake_at_tick_;
  }
  if (due) cv_.notify_one();
}

void Fs1052Runner::post_tx_complete() {
  post([](Fs1052Link& link) { link.tx_complete(); });
}

int Fs1052Runner::play_ticks(uint64_t target) {
  int played = 0;
  for (; ticks_played_ < target; ++ticks_played_, ++played) link_.timer_tick();
  return played;
}

int Fs1052Runner::run_pending() {
  int ran = 0;
  for (;;) {
    Op op;
    uint64_t ticks;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (queue_.empty()) {
        // With the queue empty, every posted tick is played and the loop ends.
        ticks = ticks_posted_;
      } else {
        ticks = queue_.front().ticks_before;
        op = std::move(queue_.front().op);
        queue_.pop_front();
      }
    }
    ran += play_ticks(ticks);
    if (!op) return ran;
    op(link_);
    ++ran;
  }
}

int64_t Fs1052Runner::ticks_until_wake() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!waiting_) return -1;
  return wake_at_tick_ > ticks_posted_ ? static_cast<int64_t>(wake_at_tick_ - ticks_posted_) : 0;
}

std::size_t Fs1052Runner::pending() {
  std::lock_guard<std::mutex> lock(mutex_);
  return queue_.size() + static_cast<std::size_t>(ticks_posted_ - ticks_played_);
}

void Fs1052Runner::start(Station& s) {
  thread_.start(
      s, "fs1052-link",
      [this] {
        // The ticks the link can pass without acting are played late, in one go, just before
        // the next event or the tick at which it acts.
        {
          std::unique_lock<std::mutex> lock(mutex_);
          // For example, with 100 played and the link due in 5, the thread sleeps until 105 ticks
          // are posted.
          wake_at_tick_ = ticks_played_ + static_cast<uint64_t>(link_.ticks_until_due());
          waiting_ = true;
          if (tick_hooks_.waits) tick_hooks_.waits();
          cv_.wait(lock, [this] {
            return !queue_.empty() || ticks_posted_ >= wake_at_tick_ || thread_.stop_requested();
          });
          waiting_ = false;
        }
        run_pending();
      },
      [this] {
        // Notifying under the lock makes the waiting thread recheck stop_requested.
        std::lock_guard<std::mutex> lock(mutex_);
        cv_.notify_all();
      });
}

void Fs1052Runner::stop() {
  if (!thread_.running()) return;
  thread_.stop();
}

}  // namespace vesk
