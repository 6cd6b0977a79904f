// Test support, preloaded into a station under test (LD_PRELOAD): a pseudo-terminal carries no
// modem lines, so a station keying a radio on one by RTS or DTR is refused. This stand-in lets the
// modem-line ioctls (TIOCMSET, TIOCMBIS, TIOCMBIC, TIOCMGET) succeed on a terminal that refuses
// them, as a real port does, keeps each descriptor's lines (raised when a terminal is opened, as
// a real UART raises both, dropped when closed) and records every change, with the station's key
// lines, in the file named by VESK_MODEM_LINES_FILE (none: nothing is recorded). A record is one
// line, in the order it came:
//   <CLOCK_MONOTONIC ns> start                              (the program began)
//   <CLOCK_MONOTONIC ns> open <path opened>                 (a terminal opened: both lines up)
//   <CLOCK_MONOTONIC ns> line <path opened> <RTS|DTR> <0|1>
//   <CLOCK_MONOTONIC ns> log <a line the station wrote to its standard output about its key>
// The keying writes its line before its key's log line and its release's log line before the
// line, all from one thread: the order of the records is the order of the events.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>

namespace {

constexpr int kFds = 4096;

struct Lines {
  std::mutex lock;
  int record_fd = -2;  // -2: not opened yet, -1: not recording
  std::string paths[kFds];
  int bits[kFds] = {};
};
Lines& lines() {
  static Lines* l = new Lines;  // never destroyed: the station's exit may still close ports
  return *l;
}

template <typename F>
F real(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

using OpenAt = int (*)(int, const char*, int, ...);
using Close = int (*)(int);
using Ioctl = int (*)(int, unsigned long, ...);
using Fwrite = size_t (*)(const void*, size_t, size_t, FILE*);

// With the lock held.
void record(Lines& l, const std::string& what) {
  if (l.record_fd == -2) {
    const char* file = std::getenv("VESK_MODEM_LINES_FILE");
    static const OpenAt open_at = real<OpenAt>("openat");
    l.record_fd = file != nullptr && *file != '\0'
                      ? open_at(AT_FDCWD, file, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644)
                      : -1;
  }
  if (l.record_fd < 0) return;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const std::string text =
      std::to_string(static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec) + " " + what + "\n";
  const ssize_t n = ::write(l.record_fd, text.data(), text.size());
  (void)n;
}

void set_bits(Lines& l, int fd, int now) {
  for (const auto& [bit, name] : {std::pair{TIOCM_RTS, "RTS"}, std::pair{TIOCM_DTR, "DTR"}})
    if ((l.bits[fd] & bit) != (now & bit))
      record(l, "line " + l.paths[fd] + " " + name + ((now & bit) != 0 ? " 1" : " 0"));
  l.bits[fd] = now;
}

void opened(int fd, const char* path) {
  if (fd < 0 || fd >= kFds || path == nullptr) return;
  const bool terminal = isatty(fd) != 0;
  Lines& l = lines();
  std::lock_guard<std::mutex> hold(l.lock);
  l.paths[fd] = path;
  l.bits[fd] = terminal ? TIOCM_RTS | TIOCM_DTR : 0;
  if (terminal) record(l, std::string("open ") + path);
}

int open_mode(int flags, va_list args) {
  return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(args, int) : 0;
}

// Each run of the station begins its records.
__attribute__((constructor)) void started() {
  Lines& l = lines();
  std::lock_guard<std::mutex> hold(l.lock);
  record(l, "start");
}

}  // namespace

extern "C" {

int openat(int dir, const char* path, int flags, ...) {
  static const OpenAt next = real<OpenAt>("openat");
  va_list args;
  va_start(args, flags);
  const int mode = open_mode(flags, args);
  va_end(args);
  const int fd = next(dir, path, flags, mode);
  opened(fd, path);
  return fd;
}

int openat64(int dir, const char* path, int flags, ...) {
  static const OpenAt next = real<OpenAt>("openat64");
  va_list args;
  va_start(args, flags);
  const int mode = open_mode(flags, args);
  va_end(args);
  const int fd = next(dir, path, flags, mode);
  opened(fd, path);
  return fd;
}

int open(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const int mode = open_mode(flags, args);
  va_end(args);
  return openat(AT_FDCWD, path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const int mode = open_mode(flags, args);
  va_end(args);
  return openat64(AT_FDCWD, path, flags, mode);
}

// The checked forms a fortified build calls.
int __open_2(const char* path, int flags) { return openat(AT_FDCWD, path, flags, 0); }
int __open64_2(const char* path, int flags) { return openat64(AT_FDCWD, path, flags, 0); }
int __openat_2(int dir, const char* path, int flags) { return openat(dir, path, flags, 0); }
int __openat64_2(int dir, const char* path, int flags) { return openat64(dir, path, flags, 0); }

// A closed port drops its lines, as a real one does on its last close.
int close(int fd) {
  static const Close next = real<Close>("close");
  if (fd >= 0 && fd < kFds) {
    Lines& l = lines();
    std::lock_guard<std::mutex> hold(l.lock);
    if (fd != l.record_fd) set_bits(l, fd, 0);
  }
  return next(fd);
}

int ioctl(int fd, unsigned long request, ...) {
  static const Ioctl next = real<Ioctl>("ioctl");
  va_list args;
  va_start(args, request);
  void* arg = va_arg(args, void*);
  va_end(args);
  const int result = next(fd, request, arg);
  const bool line_request =
      request == TIOCMGET || request == TIOCMSET || request == TIOCMBIS || request == TIOCMBIC;
  if (result == 0 || !line_request || (errno != ENOTTY && errno != EINVAL) || fd < 0 || fd >= kFds ||
      arg == nullptr || !isatty(fd))
    return result;
  Lines& l = lines();
  std::lock_guard<std::mutex> hold(l.lock);
  int* value = static_cast<int*>(arg);
  switch (request) {
    case TIOCMGET: *value = l.bits[fd]; break;
    case TIOCMSET: set_bits(l, fd, *value); break;
    case TIOCMBIS: set_bits(l, fd, l.bits[fd] | *value); break;
    default: set_bits(l, fd, l.bits[fd] & ~*value); break;
  }
  errno = 0;
  return 0;
}

// The station's key lines on its standard output.
size_t fwrite(const void* data, size_t size, size_t count, FILE* stream) {
  static const Fwrite next = real<Fwrite>("fwrite");
  if (stream == stdout && size * count > 0) {
    std::string text(static_cast<const char*>(data), size * count);
    if (text.find("PTT") != std::string::npos) {
      while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
      for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
      Lines& l = lines();
      std::lock_guard<std::mutex> hold(l.lock);
      record(l, "log " + text);
    }
  }
  return next(data, size, count, stream);
}

}  // extern "C"
