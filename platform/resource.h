// A resource of the station that can go away, stall, come late or come back while it runs (a
// serial device, a sound device, the host port's listening socket), as its owner sees it: the
// state it is in, when it is tried again while it is out, and what the operator was last told
// about it. What is wanted is kept apart from what is open (Resource<What>). It knows nothing
// of the kind of resource: its owner opens, closes and says what happened, on its own thread,
// with the time on its own monotonic clock.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace vesk {

enum class ResourceState : uint8_t {
  Missing,    // wanted, and it has not opened since it was asked for
  Opening,    // an open under way
  SettingUp,  // open, its set-up under way
  Ready,      // open and set up
  Lost,       // it was open and went away
  Stalled,    // open, but it stopped doing its work: treated as lost
  Closed,     // not wanted now (released to another program, or nothing to open): not tried again
};

const char* resource_state_name(ResourceState state);

// The one back-off: a resource that is out is tried again 1 s after it went out, then at twice
// the wait each time it is still out, up to 30 s (the station never gives up while it runs).
// The wait starts again from 1 s only once the resource has done its work for a while after it
// was opened (ResourceLife::carried), never merely because it opened: one that opens and fails
// at once (a suspended sound device, a flapping cable) backs off as one that does not open.
inline constexpr int kResourceRetryFirstMs = 1000;
inline constexpr int kResourceRetryLongestMs = 30000;
// How long a resource must have been ready when it is seen doing its work for that to count.
inline constexpr int kResourceSteadyMs = 2000;
inline constexpr int64_t kResourceNever = INT64_MAX;

class ResourceLife {
 public:
  // Any thread.
  ResourceState state() const { return state_.load(std::memory_order_acquire); }
  bool ready() const { return state() == ResourceState::Ready; }
  // Wanted and not open: tried again at retry_due_ns().
  bool out() const;

  // The owner's, each with the time now.
  void opening() { set(ResourceState::Opening); }
  void setting_up() { set(ResourceState::SettingUp); }
  // Closed on purpose: not wanted until the owner opens it again.
  void closed() { set(ResourceState::Closed); }
  void ready(int64_t now_ns);
  // It went out (Missing, Lost or Stalled): tried again after the wait, which then doubles.
  void went_out(ResourceState why, int64_t now_ns);
  // A try failed: it stays out and is tried again after the wait, which then doubles.
  void retry_failed(int64_t now_ns);
  // The resource did its work at `at_ns`: when it has been ready for kResourceSteadyMs by then,
  // it counts as working: its next loss is tried again after the first wait, and told.
  void carried(int64_t at_ns);
  // The owner's own judgement that it has done its work for a while since it opened (a sound
  // device that handed back seconds' worth of samples): the same as carried, at once.
  void worked();
  // The next try now (the device is announced back, or something else is wanted), the wait
  // kept.
  void retry_now(int64_t now_ns) { due_ns_ = now_ns; }
  // Something else is wanted: a fresh start, the next loss tried after the first wait, told anew.
  void restart();
  bool retry_due(int64_t now_ns) const { return out() && now_ns >= due_ns_; }
  // When the next try falls due; kResourceNever while it is not out.
  int64_t retry_due_ns() const { return out() ? due_ns_ : kResourceNever; }
  // The wait the next try after this one would follow (for tests and log lines).
  int wait_ms() const { return wait_ms_; }

  // The operator is told once for each reason: true (and the reason kept) when `reason` is not
  // the one told last; forgotten once the resource works (carried), so its next failure is told.
  bool tell(const std::string& reason);
  void forget_told() { told_.clear(); }
  const std::string& told() const { return told_; }

 private:
  void set(ResourceState s) { state_.store(s, std::memory_order_release); }
  void schedule(int64_t now_ns);

  std::atomic<ResourceState> state_{ResourceState::Missing};
  int wait_ms_ = kResourceRetryFirstMs;
  int64_t due_ns_ = 0;
  int64_t ready_since_ns_ = 0;
  ResourceState why_out_ = ResourceState::Missing;  // how it went out last
  std::string told_;
};

// What the owner wants (a device name, a port number) and what it has open now, with its life.
template <class What>
struct Resource {
  What wanted{};
  What open{};
  ResourceLife life;
};

}  // namespace vesk
