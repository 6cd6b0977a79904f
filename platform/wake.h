// Wakeup: how a station thread waits for its next piece of work instead of polling.
//
// A thread that has nothing to do waits on its Wakeup until another thread notifies it (a
// record was handed over, a stop was asked for) or until a deadline of its own (the next
// audio block falling due, the next reopen attempt of a lost port). It can also wait for
// file descriptors to become ready (the serial ports' input). A notify that comes while the
// thread is busy is kept, so the next wait returns at once and nothing is missed.
//
// On the real clock the wait blocks in the kernel (ppoll on an eventfd and the descriptors);
// on a simulated clock, where time moves only when a harness advances it, the wait sleeps
// one millisecond of simulated time, as the threads always have there, so simulated runs
// repeat exactly.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

namespace vesk {

class Clock;

// No deadline.
inline constexpr int64_t kWakeNever = INT64_MAX;

struct WakeFd {
  int fd;
  bool want_output;  // also wake when the descriptor can take output
  // Set by the wait: the descriptor reported a hang-up or an error and no input. Such a
  // descriptor stays ready, so a waiter leaves it out of its next waits.
  bool hung = false;
};

class Wakeup {
 public:
  Wakeup();
  ~Wakeup();
  Wakeup(const Wakeup&) = delete;
  Wakeup& operator=(const Wakeup&) = delete;

  // Makes the next (or the current) wait return. Any thread; never blocks.
  void notify();
  // Waits until notified, until `deadline_ns` on `clock`'s monotonic time, or until one of
  // `fds` is ready. Returns true when it was notified (the notice is then used up).
  bool wait_until(Clock& clock, int64_t deadline_ns, std::vector<WakeFd>* fds = nullptr);

 private:
  // Takes the notice pending, if any (true), and empties the eventfd's count with it.
  bool take_notice();

  int fd_ = -1;  // eventfd
  // A notice given and not yet taken: the eventfd has been written for it (or is being).
  std::atomic<bool> pending_{false};
};

}  // namespace vesk
