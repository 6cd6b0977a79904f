/*
 * Opens a pseudo-terminal pair and builds three test helpers on it: Pty owns the two descriptors,
 * PtyPeer runs a reader thread on a nonblocking master, and Relay copies between two masters in a
 * thread of its own. Each PtyPeer read is stamped with when it returned and when the terminal was
 * last seen empty before it, and reads_ grows in byte order so lookups can binary search it. The
 * peer's queries take the same mutex as its reader. When a peer goes, a process-wide observer, if
 * one is set, gets its path and bytes.
 */
#include "tests/support/pty.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>

#include "tests/support/waits.h"

namespace vesk::test {

// When openpty fails, name stays empty, so ok() reports the failure and nothing else is set up.
Pty::Pty(PtyOptions options) {
  char buf[128] = {};
  if (openpty(&master, &slave, buf, nullptr, nullptr) != 0) return;
  name = buf;
  // Close-on-exec keeps started programs from inheriting either end, so only this object holds the
  // pair open.
  for (int fd : {master, slave}) fcntl(fd, F_SETFD, FD_CLOEXEC);
  if (options.nonblocking_master) fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  // The raw mode is set on the slave's termios, so bytes cross the line discipline with no
  // translation or echo.
  if (options.raw) {
    termios t{};
    tcgetattr(slave, &t);
    cfmakeraw(&t);
    tcsetattr(slave, TCSANOW, &t);
  }
}

Pty::~Pty() {
  if (master >= 0) close(master);
  if (slave >= 0) close(slave);
}

// Each poll waits up to limit_ms afresh, so the whole call can take longer than limit_ms; a
// timeout, error or end of file returns what came so far, and one read can overshoot want by up to
// 4096 bytes.
std::string Pty::read_master(std::size_t want, int limit_ms) {
  std::string out;
  while (out.size() < want) {
    pollfd p{master, POLLIN, 0};
    if (::poll(&p, 1, limit_ms) <= 0) break;
    char buf[4096];
    const ssize_t n = ::read(master, buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  return out;
}

// The nonblocking master means a read after poll never blocks, so the reader sees stop_ within one
// 5 ms poll.
PtyPeer::PtyPeer() : pty_({.nonblocking_master = true}) {
  if (!pty_.ok()) return;
  reader_ = std::thread([this] {
    char buf[4096];
    int64_t empty = steady_ms();
    while (!stop_.load()) {
      const int64_t before_poll = steady_ms();
      pollfd p{pty_.master, POLLIN, 0};
      // A poll that timed out saw the terminal empty at before_poll, so every later byte arrived
      // after that moment.
      if (poll(&p, 1, 5) <= 0) {
        empty = before_poll;
        continue;
      }
      const int64_t before_read = steady_ms();
      const ssize_t n = read(pty_.master, buf, sizeof buf);
      if (n <= 0) continue;
      const int64_t at = steady_ms();
      {
        std::lock_guard<std::mutex> hold(mutex_);
        // The record is pushed before the append, so first is the index of this read's first byte:
        // with 10 bytes held and a 5-byte read, it is {10, empty, at} for bytes 10 to 14.
        reads_.push_back({received_.size(), empty, at});
        received_.append(buf, static_cast<std::size_t>(n));
      }
      // A read that did not fill the buffer took all there was.
      if (static_cast<std::size_t>(n) < sizeof buf) empty = before_read;
    }
  });
}

namespace {
// An atomic function pointer, so it can be set while peers on other threads are being destroyed.
std::atomic<PeerClosedObserver> peer_closed_observer{nullptr};
}  // namespace

void set_peer_closed_observer(PeerClosedObserver observer) { peer_closed_observer = observer; }

PtyPeer::~PtyPeer() {
  // The thread is joined before received_ is read without the lock; after the join, no other
  // thread touches it.
  stop_ = true;
  if (reader_.joinable()) reader_.join();
  if (const PeerClosedObserver observer = peer_closed_observer.load(); observer != nullptr && pty_.ok())
    observer(pty_.name, received_);
}

std::string PtyPeer::received() {
  std::lock_guard<std::mutex> hold(mutex_);
  return received_;
}

// Callers check that index is below received_.size(), so reads_ is not empty and its first entry
// starts at 0, which makes prev valid. With reads starting at 0, 5 and 12, index 7 finds the one
// at 5.
const PtyPeer::Read& PtyPeer::read_holding(std::size_t index) {
  // The last read that began at or before the byte.
  const auto after =
      std::upper_bound(reads_.begin(), reads_.end(), index, [](std::size_t i, const Read& r) { return i < r.first; });
  return *std::prev(after);
}

int64_t PtyPeer::arrival(std::size_t index) {
  std::lock_guard<std::mutex> hold(mutex_);
  if (index >= received_.size()) return -1;
  return read_holding(index).at;
}

// The byte at second came after its read's empty time, and the byte at first had come by its
// read's at. For example, at 100 and empty 130 give 30. The result can be negative.
int64_t PtyPeer::gap_at_least(std::size_t first, std::size_t second) {
  std::lock_guard<std::mutex> hold(mutex_);
  if (first >= received_.size() || second >= received_.size()) return -1;
  return read_holding(second).empty - read_holding(first).at;
}

// The byte at second had come by its read's at, and the byte at first came after its read's empty
// time, so their difference bounds the gap from above.
int64_t PtyPeer::gap_at_most(std::size_t first, std::size_t second) {
  std::lock_guard<std::mutex> hold(mutex_);
  if (first >= received_.size() || second >= received_.size()) return -1;
  return read_holding(second).at - read_holding(first).empty;
}

// Every 10 ms, copies the whole received string under the lock and searches it.
bool PtyPeer::wait_for(const std::string& text, int limit_ms) {
  return wait_until([&] { return received().find(text) != std::string::npos; }, limit_ms, 10);
}

// A nonblocking master can take part of the bytes, so the loop resumes at done; a write that takes
// nothing just polls again.
bool PtyPeer::send(const std::string& bytes, int limit_ms) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    pollfd p{pty_.master, POLLOUT, 0};
    if (poll(&p, 1, limit_ms) <= 0) return false;
    const ssize_t n = write(pty_.master, bytes.data() + done, bytes.size() - done);
    if (n > 0) done += static_cast<std::size_t>(n);
  }
  return true;
}

// thread_ is declared last, so the fds, the flag and the mutex exist before run() starts.
Relay::Relay(int station, int program, bool echo)
    : station_(station), program_(program), echo_(echo), thread_([this] { run(); }) {}

Relay::~Relay() {
  stop_ = true;
  thread_.join();
}

std::string Relay::from_program() {
  std::lock_guard<std::mutex> lock(mutex_);
  return from_program_;
}

std::string Relay::from_station() {
  std::lock_guard<std::mutex> lock(mutex_);
  return from_station_;
}

void Relay::run() {
  // The 10 ms poll bounds how long the destructor's join waits after stop_ is set.
  pollfd fds[2] = {{station_, POLLIN, 0}, {program_, POLLIN, 0}};
  uint8_t buf[512];
  while (!stop_) {
    if (poll(fds, 2, 10) <= 0) continue;
    if (fds[0].revents & POLLIN) {
      const ssize_t n = read(station_, buf, sizeof buf);
      if (n > 0) {
        (void)!write(program_, buf, static_cast<std::size_t>(n));
        // The write is made before the lock is taken, so the lock is held only for the append.
        std::lock_guard<std::mutex> lock(mutex_);
        from_station_.append(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(n));
      }
    }
    if (fds[1].revents & POLLIN) {
      const ssize_t n = read(program_, buf, sizeof buf);
      if (n > 0) {
        // With echo, the program's bytes go back to it first, then on to the station.
        if (echo_) (void)!write(program_, buf, static_cast<std::size_t>(n));
        (void)!write(station_, buf, static_cast<std::size_t>(n));
        std::lock_guard<std::mutex> lock(mutex_);
        from_program_.append(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(n));
      }
    }
  }
}

}  // namespace vesk::test
