/*
 * Drives serial ports through a per-station backend: termios devices at /dev/ttyS or PORTS.MAP
 * paths, or one a test sets with serial_set_backend. SerialPort keeps the wanted settings,
 * handshaking and RTS/DTR states under its mutex and applies them to each device it opens. Output
 * the device cannot take yet waits in a queue that later writes and polls push out. A failed read
 * or write, or a gone-device count, marks the port lost: the device is dropped, the device_lost
 * hook called, and the loss text kept for take_loss_report. is_open and an unread counter let
 * polls skip the lock.
 */
#include "platform/serial_port.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "platform/hook.h"
#include "platform/station.h"
#include "platform/station_files.h"

namespace vesk {

namespace {

struct BaudRow {
  int baud;
  speed_t speed;
};

// Speed 0 is absent on purpose: it hangs the line up.
constexpr BaudRow kBaudRows[] = {
    {50, B50},         {75, B75},         {110, B110},       {134, B134},       {150, B150},
    {200, B200},       {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
    {2400, B2400},     {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
    {57600, B57600},   {115200, B115200}, {230400, B230400}, {460800, B460800}, {500000, B500000},
    {576000, B576000}, {921600, B921600}, {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000},
};

// A baud not listed, such as 14400, is refused.
bool baud_speed(int baud, speed_t* out) {
  for (const BaudRow& r : kBaudRows)
    if (r.baud == baud) {
      *out = r.speed;
      return true;
    }
  return false;
}

std::string trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return "";
  const auto e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

bool parse_int(const std::string& s, int* out) {
  // At most nine digits, so atoi cannot overflow int; no sign is allowed.
  if (s.empty() || s.size() > 9) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  *out = std::atoi(s.c_str());
  return true;
}

// The errors of a device that is no longer there.
bool device_gone(int err) { return err == EIO || err == ENXIO || err == ENODEV; }

// A line change the device cannot carry is no port failure.
bool unsupported(int err) { return err == ENOTTY || err == EINVAL || err == ENOSYS || err == EIO; }

// Owns an open, flock-locked descriptor; the destructor unlocks and closes it, so the object's
// lifetime is the open.
class TermiosDevice : public SerialDevice {
 public:
  TermiosDevice(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~TermiosDevice() override {
    flock(fd_, LOCK_UN);
    ::close(fd_);
  }

  int configure(const SerialSettings& s, int handshaking) override {
    termios t{};
    // The current attributes are read first, so fields serial_make_termios leaves alone keep the
    // device's values.
    if (tcgetattr(fd_, &t) != 0) return -1;
    if (serial_make_termios(s, handshaking, &t) != 0) return -1;
    return tcsetattr(fd_, TCSANOW, &t) == 0 ? 0 : -1;
  }

  int write_some(const uint8_t* bytes, int count) override {
    for (;;) {
      const ssize_t n = ::write(fd_, bytes, static_cast<size_t>(count));
      if (n >= 0) return static_cast<int>(n);
      if (errno == EINTR) continue;
      // The descriptor is non-blocking: a full output buffer gives 0, and the caller keeps the
      // rest queued.
      if (errno == EAGAIN) return 0;
      return -1;
    }
  }

  int read(uint8_t* bytes, int max) override {
    for (;;) {
      const ssize_t n = ::read(fd_, bytes, static_cast<size_t>(max));
      if (n >= 0) return static_cast<int>(n);
      if (errno == EINTR) continue;
      if (errno == EAGAIN) return 0;
      return -1;
    }
  }

  int waiting() override {
    int n = 0;
    return ioctl(fd_, FIONREAD, &n) == 0 ? n : -1;
  }

  int set_line(SerialLine line, bool on) override {
    int r;
    if (line == SerialLine::Break) {
      r = ioctl(fd_, on ? TIOCSBRK : TIOCCBRK);
    } else {
      int bits = line == SerialLine::Rts ? TIOCM_RTS : TIOCM_DTR;
      r = ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &bits);
    }
    // The errno of a refused change is kept for line_refused even when it is reported as success
    // below, so set_line_carried can tell an absent line from a working one.
    refused_ = r == 0 ? 0 : errno;
    if (r == 0 || unsupported(errno)) return 0;
    return -1;
  }
  int line_refused() const override { return refused_; }

  int clear(bool input, bool output) override {
    const int what = input && output ? TCIOFLUSH : input ? TCIFLUSH : TCOFLUSH;
    return tcflush(fd_, what) == 0 || unsupported(errno) ? 0 : -1;
  }

  int wait_fd() const override { return fd_; }
  std::string path() const override { return path_; }

 private:
  int fd_;
  std::string path_;
  int refused_ = 0;
};

class TermiosBackend : public SerialBackend {
 public:
  std::unique_ptr<SerialDevice> open(int port_number, std::string* error) override {
    std::string map_error;
    // A map error of any kind refuses the open instead of falling back to the default path.
    const std::string path = serial_device_path(port_number, &map_error);
    if (!map_error.empty()) {
      *error = map_error;
      return nullptr;
    }
    // O_NONBLOCK keeps the open, reads and writes from waiting on the line; O_NOCTTY keeps it from
    // becoming the controlling terminal; O_CLOEXEC keeps it out of child programs.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      *error = path + ": " + std::strerror(errno);
      return nullptr;
    }
    // One opener per device in the process: flock conflicts between two open files even
    // within one process.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      *error = path + ": in use";
      ::close(fd);
      return nullptr;
    }
    termios t{};
    // tcgetattr fails on anything that is not a terminal, so a mapped regular file or pipe is
    // refused here.
    if (tcgetattr(fd, &t) != 0) {
      *error = path + ": not a terminal";
      flock(fd, LOCK_UN);
      ::close(fd);
      return nullptr;
    }
    return std::make_unique<TermiosDevice>(fd, path);
  }
};

struct SerialPlatformState {
  std::mutex mutex;
  std::shared_ptr<SerialBackend> backend;
  SerialPortHooks hooks;  // bound before the station starts, read by any thread after
};

}  // namespace

int serial_make_termios(const SerialSettings& s, int handshaking, termios* out) {
  speed_t speed;
  // data_bits indexes kSizes below, so only 5 to 8 may pass; 8 picks CS8.
  if (!baud_speed(s.baud, &speed) || s.data_bits < 5 || s.data_bits > 8) return -1;
  termios& t = *out;
  cfmakeraw(&t);
  t.c_cflag |= CLOCAL | CREAD;
  // Every framing and flow bit is cleared first, so bits left set on the device cannot mix with
  // the new ones.
  t.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS | CMSPAR);
  static constexpr tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
  t.c_cflag |= kSizes[s.data_bits - 5];
  switch (s.parity) {
    case 'O': t.c_cflag |= PARENB | PARODD; break;
    case 'E': t.c_cflag |= PARENB; break;
    case 'M': t.c_cflag |= PARENB | PARODD | CMSPAR; break;
    case 'S': t.c_cflag |= PARENB | CMSPAR; break;
    default: break;
  }
  if (s.stop_halves > 2) t.c_cflag |= CSTOPB;  // 1.5 stop bits has no termios form
  t.c_iflag &= ~(IXON | IXOFF | IXANY);
  if (handshaking == SERIAL_HANDSHAKE_XON_XOFF || handshaking == SERIAL_HANDSHAKE_RTS_XON_XOFF)
    t.c_iflag |= IXON | IXOFF;
  if (handshaking == SERIAL_HANDSHAKE_RTS || handshaking == SERIAL_HANDSHAKE_RTS_XON_XOFF) t.c_cflag |= CRTSCTS;
  // VMIN and VTIME of 0 make a read return at once with whatever is there.
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  if (cfsetispeed(&t, speed) != 0 || cfsetospeed(&t, speed) != 0) return -1;
  return 0;
}

int serial_parse_settings(const std::string& text, SerialSettings* out) {
  std::vector<std::string> f;
  std::stringstream in(text);
  // Example: " 9600, n ,8,1" gives "9600", "n", "8" and "1" after trimming; "n" is uppercased
  // below.
  for (std::string item; std::getline(in, item, ',');) f.push_back(trim(item));
  if (f.size() != 4) return -1;
  SerialSettings s;
  speed_t speed;
  if (!parse_int(f[0], &s.baud) || !baud_speed(s.baud, &speed)) return -1;
  if (f[1].size() != 1) return -1;
  s.parity = static_cast<char>(std::toupper(static_cast<unsigned char>(f[1][0])));
  // strchr also matches the string's terminating NUL, hence the separate test refusing a NUL
  // parity.
  if (std::strchr("NOEMS", s.parity) == nullptr || s.parity == 0) return -1;
  if (!parse_int(f[2], &s.data_bits) || s.data_bits < 5 || s.data_bits > 8) return -1;
  if (f[3] == "1") s.stop_halves = 2;
  else if (f[3] == "1.5") s.stop_halves = 3;
  else if (f[3] == "2") s.stop_halves = 4;
  else return -1;
  *out = s;
  return 0;
}

std::string serial_settings_text(const SerialSettings& s) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%d,%c,%d,%s", s.baud, s.parity, s.data_bits,
                s.stop_halves == 2 ? "1" : s.stop_halves == 3 ? "1.5" : "2");
  return buf;
}

std::string serial_device_path(int port_number, std::string* map_error) {
  // Port numbers count from 1, so port 1 is /dev/ttyS0; the subtraction is done in long long so
  // INT_MIN cannot overflow.
  std::string found = "/dev/ttyS" + std::to_string(static_cast<long long>(port_number) - 1);
  // Only a regular file is read (a FIFO in its place would hold the open, a device the read).
  std::string bytes;
  const NamedFileRead map = read_named_file(station().path("PORTS.MAP"), kPortsMapMax, bytes);
  if (!map.read) {
    // No map is the usual case; one that exists but cannot be read is an error.
    if (!map.missing && map_error != nullptr) *map_error = "PORTS.MAP cannot be read (" + map.reason + ")";
    return found;
  }
  bool mapped = false;
  int number = 0;
  std::istringstream lines(bytes);
  for (std::string line; std::getline(lines, line);) {
    ++number;
    // A trailing CR is stripped so a map with CRLF line ends reads the same.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    // "N PATH": a port number 1 to 255, blanks, the path (the rest of the line, trimmed).
    char* end = nullptr;
    // Example: "3 /dev/ttyUSB0" gives n = 3 with end at the blank; path_at and path_end then cut
    // out "/dev/ttyUSB0", trailing blanks left off.
    const long n = std::strtol(line.c_str() + start, &end, 10);
    const std::size_t path_at = line.find_first_not_of(" \t", static_cast<std::size_t>(end - line.c_str()));
    const std::size_t path_end = line.find_last_not_of(" \t");
    if (end == line.c_str() + start || n < 1 || n > 255 || (*end != ' ' && *end != '\t') || path_at == std::string::npos) {
      // Only the first bad line is reported, but reading goes on, so a good line after it still
      // maps its port.
      if (map_error != nullptr && map_error->empty())
        *map_error = "PORTS.MAP line " + std::to_string(number) + " cannot be read (\"N PATH\" wanted): " + line;
      continue;
    }
    // When a port is listed twice, the first line wins.
    if (n == port_number && !mapped) {
      found = line.substr(path_at, path_end - path_at + 1);
      mapped = true;
    }
  }
  return found;
}

std::string serial_port_failure_reason(const SerialPort& port, int port_number) {
  const std::string error = port.last_error();
  // A closed port with a kept error returns that error; otherwise the text names the open path or
  // the one mapped now.
  if (!port.is_open() && !error.empty()) return error;
  return (port.is_open() ? port.device_path() : serial_device_path(port_number)) + ": the device refused a set-up step";
}

std::shared_ptr<SerialBackend> serial_termios_backend() { return std::make_shared<TermiosBackend>(); }

std::shared_ptr<SerialBackend> serial_backend() {
  auto& s = station().state<SerialPlatformState>();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (!s.backend) s.backend = serial_termios_backend();
  // The termios backend is made on first use; the caller gets its own shared pointer, so its
  // backend stays alive even if replaced.
  return s.backend;
}

void serial_set_backend(std::shared_ptr<SerialBackend> backend) {
  auto& s = station().state<SerialPlatformState>();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.backend = std::move(backend);
}

SerialPortHooks& serial_port_hooks() { return station().state<SerialPlatformState>().hooks; }

SerialPort::~SerialPort() = default;

void SerialPort::set_port_number(int n) {
  std::lock_guard<std::mutex> lock(mutex_);
  port_number_ = n;
}

int SerialPort::port_number() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return port_number_;
}

int SerialPort::set_settings(const std::string& text) {
  SerialSettings s;
  // An open device must accept the parsed settings before they are stored; a refusal keeps the old
  // ones.
  if (serial_parse_settings(text, &s) != 0) return -1;
  std::lock_guard<std::mutex> lock(mutex_);
  if (device_ && device_->configure(s, handshaking_) != 0) return -1;
  settings_ = s;
  return 0;
}

std::string SerialPort::settings() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return serial_settings_text(settings_);
}

int SerialPort::set_handshaking(int handshaking) {
  if (handshaking < SERIAL_HANDSHAKE_NONE || handshaking > SERIAL_HANDSHAKE_RTS_XON_XOFF) return -1;
  std::lock_guard<std::mutex> lock(mutex_);
  if (device_ && device_->configure(settings_, handshaking) != 0) return -1;
  handshaking_ = handshaking;
  return 0;
}

int SerialPort::handshaking() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return handshaking_;
}

int SerialPort::open() {
  // The backend is fetched before this port's mutex is taken, so the station state's mutex is
  // never taken while this one is held.
  std::shared_ptr<SerialBackend> backend = serial_backend();
  std::lock_guard<std::mutex> lock(mutex_);
  if (device_) {
    last_error_ = "port already open";
    return -1;
  }
  const int r = open_locked(*backend);
  if (r == 0) lost_ = false;
  return r;
}

int SerialPort::open_locked(SerialBackend& backend) {
  std::string error;
  std::unique_ptr<SerialDevice> device = backend.open(port_number_, &error);
  if (!device) {
    last_error_ = error;
    return -1;
  }
  // The device raises RTS and DTR as it opens: put them back to the stored states at once,
  // since either may key a transmitter.
  if (device->set_line(SerialLine::Rts, rts_) != 0 || device->set_line(SerialLine::Dtr, dtr_) != 0 ||
      device->configure(settings_, handshaking_) != 0) {
    // Returning here destroys the new device, which closes it; the port stays closed.
    last_error_ = "settings refused by the device";
    return -1;
  }
  // The device stays the port's until it is closed or reopened, whatever "PORTS.MAP" says by then.
  opened_path_ = device->path();
  // A device that reports no path gets the path mapped for its number now.
  if (opened_path_.empty()) opened_path_ = serial_device_path(port_number_);
  set_device_locked(std::move(device));
  last_error_.clear();
  return 0;
}

std::string SerialPort::path_locked() const {
  // While open or lost, the path the device came from is named, not whatever the map says by now.
  return device_ || lost_ ? opened_path_ : serial_device_path(port_number_);
}

std::string SerialPort::device_path() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return path_locked();
}

// Output kept for the device before goes with it.
void SerialPort::set_device_locked(std::unique_ptr<SerialDevice> device) {
  // counted_ drops first so a lock-free counted_and_idle stops trusting unread_ while the device
  // changes.
  counted_ = false;
  device_ = std::move(device);
  open_ = device_ != nullptr;
  pending_.clear();
  output_waits_ = false;
  // A device that declines to count leaves counted_ false, so every poll asks the device.
  counted_ = device_ != nullptr && device_->count_unread(&unread_);
}

void SerialPort::mark_lost_locked(int err) {
  lost_ = true;
  // A loss ends whatever the lines held: the device comes back with both down.
  rts_ = false;
  dtr_ = false;
  loss_reported_ = false;
  // The text is the path with strerror's text, or "device failed" when errno was 0; loss_reported_
  // was cleared just above so take_loss_report hands it out.
  loss_reason_ = path_locked() + ": " + (err != 0 ? std::strerror(err) : "device failed");
  set_device_locked(nullptr);
  // A thread without a station (none of the station's own) has no one to tell.
  if (Station* st = current_station()) call_hook(st->state<SerialPlatformState>().hooks.device_lost);
}

bool SerialPort::lost() const { return lost_; }

bool SerialPort::take_loss_report(std::string* text) {
  // The unlocked check lets pollers skip the lock when nothing is lost; it is repeated under the
  // lock.
  if (!lost_) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  if (!lost_ || loss_reported_) return false;
  loss_reported_ = true;
  *text = loss_reason_;
  return true;
}

bool SerialPort::reopen_lost() {
  std::shared_ptr<SerialBackend> backend = serial_backend();
  std::lock_guard<std::mutex> lock(mutex_);
  // Only a lost port with no device is reopened; a failed try leaves it lost with its path and
  // report.
  if (!lost_ || device_) return false;
  if (open_locked(*backend) != 0) return false;
  lost_ = false;
  return true;
}

int SerialPort::close() {
  std::lock_guard<std::mutex> lock(mutex_);
  lost_ = false;  // closed on purpose: no longer waited for
  // Closing a port that is not open still ends a loss, then returns -1.
  if (!device_) return -1;
  set_device_locked(nullptr);
  return 0;
}

bool SerialPort::is_open() const { return open_; }

std::string SerialPort::last_error() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return last_error_;
}

int SerialPort::flush_pending_locked() {
  std::size_t done = 0;
  // Writes until the queue empties or the device takes nothing; an error marks the port lost, and
  // the queue goes with the device.
  while (done < pending_.size()) {
    errno = 0;
    const int n = device_->write_some(pending_.data() + done, static_cast<int>(pending_.size() - done));
    if (n < 0) {
      mark_lost_locked(errno);
      return -1;
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  // Only written bytes go: 10 queued and 6 taken leave 4, and output_waits_ is set.
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(done));
  output_waits_ = !pending_.empty();
  return 0;
}

int SerialPort::output(const uint8_t* bytes, int count) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!device_ || count < 0) return -1;
  if (count == 0) return 0;
  // A write that would push the queue past kMaxPendingOutput is refused whole, nothing queued.
  if (pending_.size() + static_cast<std::size_t>(count) > kMaxPendingOutput) return -1;
  pending_.insert(pending_.end(), bytes, bytes + count);
  return flush_pending_locked();
}

// True only for a counting device with nothing unread and no output waiting, so a poller can
// answer 0 without the lock.
bool SerialPort::counted_and_idle() const { return counted_ && unread_.load() == 0 && !output_waits_; }

bool SerialPort::nothing_to_read() const { return !open_ || counted_and_idle(); }

int SerialPort::in_buffer_count() {
  if (!open_) return -1;
  if (counted_and_idle()) return 0;
  std::lock_guard<std::mutex> lock(mutex_);
  if (!device_) return -1;
  // Queued output is pushed on each poll, so it goes out even when the owner writes nothing more.
  if (!pending_.empty() && flush_pending_locked() != 0) return -1;
  errno = 0;
  const int n = device_->waiting();
  // A device that is gone (its far end closed, unplugged) fails the count while its descriptor
  // stays ready: it is lost here, not at the next write, which may never come.
  if (n < 0 && device_gone(errno)) mark_lost_locked(errno);
  // Any other failure is returned as is, without marking the port lost.
  return n;
}

int SerialPort::wait_fd(int* fd, bool* output_pending) {
  // 0 means nothing to wait on. 1 means fd is set, and output_pending tells the caller whether to
  // wait for writing too. -1 means the device has no descriptor.
  if (!open_) return 0;
  std::lock_guard<std::mutex> lock(mutex_);
  if (!device_) return 0;
  *fd = device_->wait_fd();
  *output_pending = !pending_.empty();
  return *fd >= 0 ? 1 : -1;
}

int SerialPort::input(uint8_t* bytes, int max) {
  if (!open_) return -1;
  std::lock_guard<std::mutex> lock(mutex_);
  if (!device_) return -1;
  errno = 0;
  const int n = device_->read(bytes, max);
  // Any read error marks the port lost, unlike in_buffer_count, which does so only for the gone
  // errnos.
  if (n < 0) mark_lost_locked(errno);
  return n;
}

int SerialPort::set_rts(bool on, KeyPass) {
  std::lock_guard<std::mutex> lock(mutex_);
  // A lost port stores the line as down, so a reopen does not raise it; with no device the state
  // is only stored for the next open.
  rts_ = on && !lost_;
  return device_ ? device_->set_line(SerialLine::Rts, on) : 0;
}

int SerialPort::set_dtr(bool on, KeyPass) {
  std::lock_guard<std::mutex> lock(mutex_);
  dtr_ = on && !lost_;
  return device_ ? device_->set_line(SerialLine::Dtr, on) : 0;
}

SerialPort::LineChange SerialPort::set_line_carried(SerialLine line, bool on, std::string* why, KeyPass) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (line == SerialLine::Rts) rts_ = on && !lost_;
  if (line == SerialLine::Dtr) dtr_ = on && !lost_;
  // NoLine means no device, or a line the device lacks (its refused errno). Failed means the
  // change failed outright. Carried means it took effect.
  if (!device_) {
    *why = path_locked() + ": port not open";
    return LineChange::NoLine;
  }
  errno = 0;
  if (device_->set_line(line, on) != 0) {
    *why = path_locked() + ": " + std::strerror(errno != 0 ? errno : EIO);
    return LineChange::Failed;
  }
  if (const int refused = device_->line_refused(); refused != 0) {
    *why = path_locked() + ": " + std::strerror(refused);
    return LineChange::NoLine;
  }
  return LineChange::Carried;
}

bool SerialPort::rts() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return rts_;
}

bool SerialPort::dtr() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return dtr_;
}

int SerialPort::set_break(bool on) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Unlike RTS and DTR, break is not stored: with no device it fails.
  return device_ ? device_->set_line(SerialLine::Break, on) : -1;
}

int SerialPort::clear_input() {
  std::lock_guard<std::mutex> lock(mutex_);
  return device_ ? device_->clear(true, false) : -1;
}

int SerialPort::clear_output() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!device_) return -1;
  // Queued output is dropped with the device's buffer, so nothing sent before the clear goes out
  // after it.
  pending_.clear();
  output_waits_ = false;
  return device_->clear(false, true);
}

}  // namespace vesk
