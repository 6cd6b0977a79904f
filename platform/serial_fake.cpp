/*
 * Stands in for serial hardware in tests. FakeSerialBackend hands out FakeSerialDevice objects
 * that forward every call back to it. Under one mutex it keeps the open ports, the failure
 * switches a test flips, each port's time-ordered queue of injected input, and the event log.
 * Times are milliseconds of the station clock since the backend was made, so input injected for a
 * later time becomes readable only once the clock reaches it. An open device also gets an atomic
 * count of unread input, refreshed whenever its queue changes.
 */
#include "platform/serial_fake.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "platform/clock.h"
#include "platform/station.h"

namespace vesk {

// One open port: it keeps the backend alive through its shared pointer and reports the close from
// its destructor, so destroying the device is the close.
class FakeSerialDevice : public SerialDevice {
 public:
  FakeSerialDevice(std::shared_ptr<FakeSerialBackend> fake, int port) : fake_(std::move(fake)), port_(port) {}
  ~FakeSerialDevice() override { fake_->closed(port_); }

  int configure(const SerialSettings& s, int handshaking) override {
    fake_->record(port_, FakeSerialBackend::Kind::Settings, serial_settings_text(s), handshaking);
    return 0;
  }
  int write_some(const uint8_t* bytes, int count) override {
    // A gone device fails with errno EIO, as an unplugged one does, so the port reading or writing
    // it marks itself lost.
    if (fake_->gone(port_)) return errno = EIO, -1;
    fake_->record(port_, FakeSerialBackend::Kind::Write,
                  std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(count)));
    // Every write is taken whole; the fake never returns a short count.
    return count;
  }
  int read(uint8_t* bytes, int max) override {
    if (fake_->gone(port_)) return errno = EIO, -1;
    return fake_->read(port_, bytes, max);
  }
  int waiting() override {
    if (fake_->gone(port_)) return errno = EIO, -1;
    return fake_->waiting(port_);
  }
  bool count_unread(std::atomic<int>* unread) override {
    // The counter is registered and filled at once, so it is right before any further input
    // arrives.
    std::lock_guard<std::mutex> lock(fake_->mutex_);
    fake_->unread_counts_[port_] = unread;
    fake_->count_unread_locked(port_);
    return true;
  }
  int set_line(SerialLine line, bool on) override {
    {
      std::lock_guard<std::mutex> lock(fake_->mutex_);
      if (fake_->lines_fail_.count(port_)) return -1;
    }
    const auto kind = line == SerialLine::Rts   ? FakeSerialBackend::Kind::Rts
                      : line == SerialLine::Dtr ? FakeSerialBackend::Kind::Dtr
                                                : FakeSerialBackend::Kind::Break;
    fake_->record(port_, kind, {}, on ? 1 : 0);
    return 0;
  }
  int clear(bool input, bool output) override {
    if (input) {
      std::lock_guard<std::mutex> lock(fake_->mutex_);
      auto& q = fake_->input_[port_];
      const int64_t now = fake_->now_ms();
      // Only input already due is dropped; bytes injected for a later time still arrive after the
      // clear.
      q.erase(std::remove_if(q.begin(), q.end(), [&](const auto& p) { return p.t_ms <= now; }), q.end());
      fake_->count_unread_locked(port_);
    }
    if (input) fake_->record(port_, FakeSerialBackend::Kind::ClearInput);
    if (output) fake_->record(port_, FakeSerialBackend::Kind::ClearOutput);
    return 0;
  }

 private:
  std::shared_ptr<FakeSerialBackend> fake_;
  int port_;
};

FakeSerialBackend::FakeSerialBackend(Clock& clock) : clock_(clock), origin_ns_(clock.mono_ns()) {}

std::shared_ptr<FakeSerialBackend> FakeSerialBackend::install() {
  // The backend lives in a shared_ptr because open() hands each device shared_from_this().
  auto fake = std::make_shared<FakeSerialBackend>(station().clock());
  serial_set_backend(fake);
  return fake;
}

int64_t FakeSerialBackend::now_ms() { return (clock_.mono_ns() - origin_ns_) / 1000000; }

std::unique_ptr<SerialDevice> FakeSerialBackend::open(int port, std::string* error) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // A gone port is refused like an unavailable one, so a lost port cannot be reopened until the
    // test sets it back.
    if (unavailable_.count(port) || gone_.count(port)) {
      *error = "COM" + std::to_string(port) + ": not available";
      return nullptr;
    }
    if (open_ports_.count(port)) {
      *error = "COM" + std::to_string(port) + ": in use";
      return nullptr;
    }
    // The port counts as open from here until the device's destructor calls closed().
    open_ports_.insert(port);
  }
  record(port, Kind::Open);
  return std::make_unique<FakeSerialDevice>(shared_from_this(), port);
}

void FakeSerialBackend::closed(int port) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ports_.erase(port);
    unread_counts_.erase(port);
  }
  record(port, Kind::Close);
}

void FakeSerialBackend::set_unavailable(int port, bool unavailable) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (unavailable) unavailable_.insert(port);
  else unavailable_.erase(port);
}

void FakeSerialBackend::set_gone(int port, bool gone) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (gone) gone_.insert(port);
  else gone_.erase(port);
  // A gone device has no input to count: the port's poll must look at it to find it gone.
  count_unread_locked(port);
}

bool FakeSerialBackend::gone(int port) {
  std::lock_guard<std::mutex> lock(mutex_);
  return gone_.count(port) != 0;
}

void FakeSerialBackend::set_lines_fail(int port, bool fail) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (fail) lines_fail_.insert(port);
  else lines_fail_.erase(port);
}

void FakeSerialBackend::inject(int port, const std::string& bytes) { inject_at(port, now_ms(), bytes); }

void FakeSerialBackend::inject_at(int port, int64_t t_ms, const std::string& bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto& q = input_[port];
  // Kept in time order; equal times keep their injection order.
  auto at = std::upper_bound(q.begin(), q.end(), t_ms, [](int64_t t, const Pending& p) { return t < p.t_ms; });
  // With entries at 10, 10 and 20 ms, upper_bound for 10 lands before the 20, so a new 10 ms entry
  // follows both older ones.
  q.insert(at, Pending{t_ms, bytes});
  count_unread_locked(port);
}

void FakeSerialBackend::count_unread_locked(int port) {
  const auto counter = unread_counts_.find(port);
  if (counter == unread_counts_.end()) return;
  const auto q = input_.find(port);
  // This counts entries, not bytes, and includes ones not yet due.
  const int unread = q == input_.end() ? 0 : static_cast<int>(q->second.size());
  // A gone port shows at least 1, so a poller that trusts a zero count still asks the device and
  // meets the EIO.
  counter->second->store(gone_.count(port) != 0 ? std::max(unread, 1) : unread);
}

int FakeSerialBackend::waiting(int port) {
  std::lock_guard<std::mutex> lock(mutex_);
  const int64_t now = now_ms();
  int n = 0;
  for (const Pending& p : input_[port]) {
    // The queue is in time order, so the first entry not yet due ends the sum.
    if (p.t_ms > now) break;
    n += static_cast<int>(p.bytes.size());
  }
  return n;
}

int FakeSerialBackend::read(int port, uint8_t* out, int max) {
  std::lock_guard<std::mutex> lock(mutex_);
  const int64_t now = now_ms();
  auto& q = input_[port];
  int n = 0;
  while (!q.empty() && q.front().t_ms <= now && n < max) {
    std::string& b = q.front().bytes;
    // An entry larger than the room left is split; its rest stays at the front for the next read.
    const int take = std::min(max - n, static_cast<int>(b.size()));
    std::copy(b.begin(), b.begin() + take, out + n);
    n += take;
    b.erase(0, static_cast<std::size_t>(take));
    if (b.empty()) q.erase(q.begin());
  }
  count_unread_locked(port);
  return n;
}

void FakeSerialBackend::record(int port, Kind kind, std::string bytes, int value) {
  const int64_t t = now_ms();
  std::lock_guard<std::mutex> lock(mutex_);
  events_.push_back(Event{t, port, kind, std::move(bytes), value});
}

bool FakeSerialBackend::is_open(int port) {
  std::lock_guard<std::mutex> lock(mutex_);
  return open_ports_.count(port) != 0;
}

std::vector<FakeSerialBackend::Event> FakeSerialBackend::events() {
  std::lock_guard<std::mutex> lock(mutex_);
  return events_;
}

std::vector<FakeSerialBackend::Event> FakeSerialBackend::events_after(uint64_t* cursor) {
  std::lock_guard<std::mutex> lock(mutex_);
  // The cursor counts from the first event ever recorded, and subtracting cleared_ turns it into
  // an index into events_. Example: 5 cleared, 3 kept, cursor 6 gives from 1, returns the last
  // two, and sets the cursor to 8. A cursor below cleared_ starts at events_[0].
  const uint64_t from = std::max(*cursor, cleared_) - cleared_;
  *cursor = cleared_ + events_.size();
  if (from >= events_.size()) return {};
  return {events_.begin() + static_cast<std::ptrdiff_t>(from), events_.end()};
}

std::vector<FakeSerialBackend::Event> FakeSerialBackend::events(int port, Kind kind) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<Event> out;
  for (const Event& e : events_)
    if (e.port == port && e.kind == kind) out.push_back(e);
  return out;
}

std::string FakeSerialBackend::written(int port) {
  std::string out;
  for (const Event& e : events(port, Kind::Write)) out += e.bytes;
  return out;
}

std::vector<std::pair<int64_t, std::string>> FakeSerialBackend::writes(int port) {
  std::vector<std::pair<int64_t, std::string>> out;
  for (const Event& e : events(port, Kind::Write)) out.emplace_back(e.t_ms, e.bytes);
  return out;
}

std::string FakeSerialBackend::hex(const std::string& bytes) {
  std::string out;
  // Four bytes hold a blank, two hex digits and the terminator.
  char buf[4];
  for (unsigned char c : bytes) {
    std::snprintf(buf, sizeof buf, out.empty() ? "%02X" : " %02X", c);
    out += buf;
  }
  return out;
}

std::string FakeSerialBackend::trace() {
  std::string out;
  char head[64];
  for (const Event& e : events()) {
    // Each line reads like "10 ms COM1 RTS on".
    std::snprintf(head, sizeof head, "%lld ms COM%d ", static_cast<long long>(e.t_ms), e.port);
    out += head;
    switch (e.kind) {
      case Kind::Open: out += "open"; break;
      case Kind::Close: out += "close"; break;
      case Kind::Settings: out += "settings " + e.bytes + " handshaking " + std::to_string(e.value); break;
      case Kind::Write: out += "write " + hex(e.bytes); break;
      case Kind::Rts: out += e.value ? "RTS on" : "RTS off"; break;
      case Kind::Dtr: out += e.value ? "DTR on" : "DTR off"; break;
      case Kind::Break: out += e.value ? "break on" : "break off"; break;
      case Kind::ClearInput: out += "clear input"; break;
      case Kind::ClearOutput: out += "clear output"; break;
    }
    out += '\n';
  }
  return out;
}

void FakeSerialBackend::clear_events() {
  std::lock_guard<std::mutex> lock(mutex_);
  // cleared_ grows by what is dropped, so cursors held by events_after readers stay valid.
  cleared_ += events_.size();
  events_.clear();
}

}  // namespace vesk
