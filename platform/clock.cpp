/*
 * Gives the program two clocks behind one interface. The real one reads CLOCK_REALTIME and
 * CLOCK_MONOTONIC and drives periodic ticks from a timerfd thread. The simulated one's time moves
 * only when advanced: sleepers' deadlines sit in a multiset, periodic ticks in a list, and
 * advance_to_ns runs due ticks one at a time, in due order, on the advancing thread with the mutex
 * released. An atomic gate lets an advance that passes nothing due move the time without the
 * mutex. wake_at_ns_ holds the earliest point that forces the locked path, and rearm recomputes it
 * after each change to sleepers, ticks or the advancer.
 */
#include "platform/clock.h"

#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <exception>
#include <iterator>
#include <limits>
#include <thread>

#include "platform/station.h"
#include "platform/thread.h"

namespace vesk {

std::tm Clock::utc_tm() {
  std::time_t t = utc_seconds();
  std::tm tm{};
  gmtime_r(&t, &tm);
  return tm;
}

// ---- real clock ----

int64_t RealClock::utc_ms() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  // Truncates to whole milliseconds: 999 900 000 ns gives 999 ms.
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

int64_t RealClock::mono_ns() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

void RealClock::sleep_until_ns(int64_t deadline_ns) {
  timespec ts{};
  ts.tv_sec = deadline_ns / 1000000000LL;
  ts.tv_nsec = deadline_ns % 1000000000LL;
  if (deadline_ns <= 0) return;
  // The deadline is absolute, so a sleep cut short by a signal resumes toward the same instant
  // instead of growing longer.
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
  }
}

namespace {

// The real tick: a thread reading a timerfd on CLOCK_MONOTONIC with absolute expiries. The
// timerfd counts expiries that passed while the thread was late; each one is delivered.
class RealTickSource : public TickSource {
 public:
  ~RealTickSource() override { stop(); }

  bool start(int64_t period_ns, std::function<void()> on_tick) override {
    if (running_ || period_ns <= 0) return false;
    fd_ = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC);
    if (fd_ < 0) return false;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // The first expiry is one period after now, so no tick fires at start.
    const int64_t first = static_cast<int64_t>(now.tv_sec) * 1000000000LL + now.tv_nsec + period_ns;
    itimerspec spec{};
    spec.it_value.tv_sec = first / 1000000000LL;
    spec.it_value.tv_nsec = first % 1000000000LL;
    spec.it_interval.tv_sec = period_ns / 1000000000LL;
    spec.it_interval.tv_nsec = period_ns % 1000000000LL;
    if (timerfd_settime(fd_, TFD_TIMER_ABSTIME, &spec, nullptr) != 0) {
      close(fd_);
      fd_ = -1;
      return false;
    }
    on_tick_ = std::move(on_tick);
    stop_.store(false);
    running_ = true;
    // The starting thread's station is captured, and a StationScope on it is held for the tick
    // thread's whole life.
    Station* owner = current_station();
    thread_ = std::thread([this, owner] {
      std::unique_ptr<StationScope> scope;
      if (owner != nullptr) scope = std::make_unique<StationScope>(*owner);
      set_thread_name("tick");
      while (!stop_.load(std::memory_order_acquire)) {
        uint64_t expiries = 0;
        // Blocks until an expiry; the eight bytes read count the expiries since the last read.
        ssize_t n = read(fd_, &expiries, sizeof expiries);
        if (n != static_cast<ssize_t>(sizeof expiries)) {
          if (n < 0 && errno == EINTR) continue;
          break;
        }
        // Each missed expiry is its own tick: a thread three periods late calls on_tick_ three
        // times in a row, and a stop between them ends the run.
        for (uint64_t i = 0; i < expiries && !stop_.load(std::memory_order_acquire); ++i) {
          try {
            on_tick_();
          } catch (const std::exception& e) {
            thread_report_fault("tick", e.what());
          }
        }
      }
    });
    return true;
  }

  void stop() override {
    if (!running_) return;
    stop_.store(true, std::memory_order_release);
    // A thread cannot join itself.
    if (thread_.get_id() == std::this_thread::get_id()) {
      thread_.detach();  // stopped from inside a tick: the thread ends after this tick
    } else if (thread_.joinable()) {
      thread_.join();  // the next expiry (at most one period away) wakes the reader
    }
    close(fd_);
    fd_ = -1;
    running_ = false;
  }

  bool running() const override { return running_; }

 private:
  int fd_ = -1;
  bool running_ = false;
  std::atomic<bool> stop_{false};
  std::function<void()> on_tick_;
  std::thread thread_;
};

}  // namespace

std::unique_ptr<TickSource> RealClock::make_tick_source() { return std::make_unique<RealTickSource>(); }

// ---- simulated clock ----

class SimTickSource : public TickSource {
 public:
  explicit SimTickSource(SimClock& clock) : clock_(clock) {}
  ~SimTickSource() override { stop(); }
  bool start(int64_t period_ns, std::function<void()> on_tick) override {
    if (id_ != 0 || period_ns <= 0) return false;
    id_ = clock_.add_tick(period_ns, std::move(on_tick));
    return true;
  }
  void stop() override {
    if (id_ == 0) return;
    clock_.remove_tick(id_);
    id_ = 0;
  }
  bool running() const override { return id_ != 0; }

 private:
  SimClock& clock_;
  int id_ = 0;
};

namespace {
// Nothing pending: every advance may take the fast path.
constexpr int64_t kNothingDue = std::numeric_limits<int64_t>::max();
// No target is below this, so while ticks run every advance takes the locked path.
constexpr int64_t kTicksRunning = std::numeric_limits<int64_t>::min();
}  // namespace

SimClock::SimClock(int64_t utc_start_ms) : wake_at_ns_(kNothingDue), utc_offset_ms_(utc_start_ms) {}
SimClock::~SimClock() = default;

void SimClock::close_gate() {
  // A fast advance holds the gate for a few instructions only.
  bool open = false;
  // gate_ true means closed; the exchange succeeds only from open (false).
  while (!gate_.compare_exchange_weak(open, true, std::memory_order_acquire)) {
    open = false;
    std::this_thread::yield();
  }
}

void SimClock::rearm() {
  if (advancer_ != std::thread::id()) {
    wake_at_ns_.store(kTicksRunning, std::memory_order_relaxed);
    return;
  }
  // The multiset is ordered, so its first element is the earliest sleeper.
  int64_t at = sleeping_.empty() ? kNothingDue : *sleeping_.begin();
  for (const Tick& t : ticks_) at = std::min(at, t.due_ns);
  wake_at_ns_.store(at, std::memory_order_relaxed);
}

int64_t SimClock::utc_ms() {
  return utc_offset_ms_.load(std::memory_order_acquire) + now_ns_.load(std::memory_order_acquire) / 1000000;
}

int64_t SimClock::mono_ns() { return now_ns_.load(std::memory_order_acquire); }

void SimClock::set_utc_ms(int64_t utc) {
  std::lock_guard<std::mutex> lock(mutex_);
  close_gate();
  // Chosen so that utc_ms() returns utc now: utc 10000 ms at 3e9 ns gives an offset of 7000.
  utc_offset_ms_.store(utc - now_ns_.load(std::memory_order_relaxed) / 1000000, std::memory_order_release);
  open_gate();
}

void SimClock::set_auto_advance(bool on) { auto_advance_.store(on, std::memory_order_release); }

int SimClock::sleepers() {
  // A fast advance never passes a sleeper's deadline, so the count holds without the gate.
  std::lock_guard<std::mutex> lock(mutex_);
  // Counts only deadlines after now; sleepers already reached but not yet erased are left out.
  return static_cast<int>(std::distance(sleeping_.upper_bound(now_ns_.load()), sleeping_.end()));
}

void SimClock::sleep_until_ns(int64_t deadline_ns) {
  if (now_ns_.load(std::memory_order_acquire) >= deadline_ns) return;
  std::unique_lock<std::mutex> lock(mutex_);
  close_gate();
  // Checked again under the gate, since the time may have moved after the unlocked check.
  if (now_ns_.load(std::memory_order_relaxed) >= deadline_ns) {
    open_gate();
    return;
  }
  if (auto_advance_.load(std::memory_order_acquire)) {
    open_gate();
    lock.unlock();
    advance_to_ns(deadline_ns);
    return;
  }
  // The iterator erases exactly this entry, as equal deadlines may sit in the multiset together.
  const auto sleeping = sleeping_.insert(deadline_ns);
  // Lowers wake_at_ns_ to at most this deadline, so no fast advance can pass it without the mutex
  // and the notify.
  rearm();
  open_gate();
  cv_.wait(lock, [&] { return now_ns_.load(std::memory_order_relaxed) >= deadline_ns; });
  close_gate();
  sleeping_.erase(sleeping);
  rearm();
  open_gate();
}

std::unique_ptr<TickSource> SimClock::make_tick_source() { return std::make_unique<SimTickSource>(*this); }

int SimClock::add_tick(int64_t period_ns, std::function<void()> on_tick) {
  std::lock_guard<std::mutex> lock(mutex_);
  close_gate();
  const int id = next_tick_id_++;
  Tick tick;
  tick.id = id;
  tick.due_ns = now_ns_.load(std::memory_order_relaxed) + period_ns;
  tick.period_ns = period_ns;
  tick.on_tick = std::move(on_tick);
  ticks_.push_back(std::move(tick));
  rearm();
  open_gate();
  return id;
}

void SimClock::remove_tick(int id) {
  std::unique_lock<std::mutex> lock(mutex_);
  close_gate();
  ticks_.erase(std::remove_if(ticks_.begin(), ticks_.end(), [id](const Tick& t) { return t.id == id; }),
               ticks_.end());
  rearm();
  open_gate();
  // A callback of this tick may be running on the advancing thread: wait for it to end,
  // unless that thread is us (a tick that stops itself).
  if (advancer_ != std::this_thread::get_id())
    tick_done_cv_.wait(lock, [&] { return running_tick_ != id; });
}

void SimClock::advance_ns(int64_t delta_ns) { advance_to_ns(now_ns_.load(std::memory_order_acquire) + delta_ns); }

void SimClock::advance_to_ns(int64_t target) {
  // Nothing due on the way: the time moves under the gate alone.
  if (target < wake_at_ns_.load(std::memory_order_relaxed)) {
    bool open = false;
    // If the gate is taken, or something fell due meanwhile, the advance goes on to the locked
    // path.
    if (gate_.compare_exchange_strong(open, true, std::memory_order_acquire)) {
      const bool quiet = target < wake_at_ns_.load(std::memory_order_relaxed);
      // Never moves the time backward.
      if (quiet && target > now_ns_.load(std::memory_order_relaxed))
        now_ns_.store(target, std::memory_order_release);
      open_gate();
      if (quiet) return;
    }
  }
  std::unique_lock<std::mutex> lock(mutex_);
  if (advancer_ == std::this_thread::get_id()) {
    // Re-entered from a tick callback that sleeps in auto-advance mode: move the time only;
    // the outer advance runs the ticks that fell due meanwhile, late but in order. (No fast
    // advance moves the time while ticks run.)
    if (target > now_ns_) now_ns_ = target;
    cv_.notify_all();
    return;
  }
  // One advancer at a time; the others wait here.
  advance_cv_.wait(lock, [&] { return advancer_ == std::thread::id(); });
  close_gate();
  advancer_ = std::this_thread::get_id();
  rearm();
  open_gate();
  for (;;) {
    auto next = std::min_element(ticks_.begin(), ticks_.end(),
                                 [](const Tick& a, const Tick& b) { return a.due_ns < b.due_ns; });
    // Comparing with now as well lets ticks run that fell due through a re-entrant advance past
    // target: target 100, a callback advancing to 150 runs the ticks due up to 150.
    if (next == ticks_.end() || next->due_ns > std::max(target, now_ns_.load())) break;
    // A late tick runs at the current time; the time never goes back.
    now_ns_ = std::max(now_ns_.load(), next->due_ns);
    next->due_ns += next->period_ns;
    running_tick_ = next->id;
    // A copy, since with the mutex released the callback or another thread may erase or add ticks
    // and invalidate next.
    std::function<void()> fn = next->on_tick;
    // Sleepers whose deadline this tick's time reached wake before the tick runs.
    cv_.notify_all();
    lock.unlock();
    fn();
    lock.lock();
    running_tick_ = 0;
    tick_done_cv_.notify_all();
  }
  close_gate();
  if (target > now_ns_) now_ns_ = target;
  advancer_ = std::thread::id();
  rearm();
  open_gate();
  advance_cv_.notify_all();
  cv_.notify_all();
}

}  // namespace vesk
