#include "platform/wake.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/clock.h"

namespace vesk {

namespace {

constexpr int64_t kSimStepNs = 1000000;  // the simulated clock's wait: one millisecond
constexpr std::size_t kMaxWakeFds = 8;

// Empties the eventfd's count; true when it held one.
bool drain(int fd) {
  uint64_t n = 0;
  return fd >= 0 && ::read(fd, &n, sizeof n) == static_cast<ssize_t>(sizeof n) && n > 0;
}

}  // namespace

Wakeup::Wakeup() : fd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

Wakeup::~Wakeup() {
  if (fd_ >= 0) ::close(fd_);
}

void Wakeup::notify() {
  if (fd_ < 0) return;
  // A notice not yet taken is enough: no second write (a system call) for it.
  if (pending_.exchange(true, std::memory_order_acq_rel)) return;
  const uint64_t one = 1;
  // A full counter (never in practice) already means "notified".
  [[maybe_unused]] const ssize_t n = ::write(fd_, &one, sizeof one);
}

// The flag goes before the count is emptied: a notify between the two writes again, and the
// next wait returns at once (at worst once more than needed, never once too few).
bool Wakeup::take_notice() {
  if (!pending_.exchange(false, std::memory_order_acq_rel)) return false;
  drain(fd_);
  return true;
}

bool Wakeup::wait_until(Clock& clock, int64_t deadline_ns, std::vector<WakeFd>* fds) {
  const int64_t now = clock.mono_ns();
  if (!clock.real_time() || fd_ < 0) {
    // Simulated time (or no eventfd): the one-millisecond step of the clock that the
    // simulated threads have always taken, then whatever notice came.
    clock.sleep_until_ns(now + kSimStepNs);
    return take_notice();
  }
  // A notice pending, whose write the last wait may have emptied with the one before: no
  // blocking (the descriptors are still looked at).
  const bool pending = pending_.load(std::memory_order_acquire);
  pollfd p[kMaxWakeFds + 1];
  WakeFd* of[kMaxWakeFds + 1] = {};
  nfds_t n = 0;
  p[n++] = pollfd{fd_, POLLIN, 0};
  if (fds != nullptr) {
    for (WakeFd& w : *fds) {
      w.hung = false;
      if (n > kMaxWakeFds || w.fd < 0) continue;
      of[n] = &w;
      p[n++] = pollfd{w.fd, static_cast<short>(POLLIN | (w.want_output ? POLLOUT : 0)), 0};
    }
  }
  timespec ts{};
  timespec* timeout = nullptr;
  if (deadline_ns != kWakeNever || pending) {
    const int64_t left = pending ? 0 : std::max<int64_t>(0, deadline_ns - now);
    ts.tv_sec = left / 1000000000LL;
    ts.tv_nsec = left % 1000000000LL;
    timeout = &ts;
  }
  while (ppoll(p, n, timeout, nullptr) < 0 && errno == EINTR) {
    if (timeout == nullptr) continue;
    const int64_t left = pending ? 0 : std::max<int64_t>(0, deadline_ns - clock.mono_ns());
    ts.tv_sec = left / 1000000000LL;
    ts.tv_nsec = left % 1000000000LL;
  }
  for (nfds_t i = 1; i < n; ++i)
    of[i]->hung = (p[i].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0 && (p[i].revents & POLLIN) == 0;
  const bool noticed = take_notice();
  // A count written for a notice already taken would keep the descriptor ready.
  if (!noticed && (p[0].revents & POLLIN) != 0) drain(fd_);
  return noticed;
}

}  // namespace vesk
