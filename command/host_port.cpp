#include "command/host_port.h"

#include <arpa/inet.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <initializer_list>
#include <string_view>
#include <utility>

#include "ale/dispatch/api_dispatch.h"
#include "ale/engine/requests.h"
#include "ale/frames/frame_sections.h"
#include "ale/link/call_setup.h"
#include "ale/link/link_state.h"
#include "command/interpreter.h"
#include "db/log.h"
#include "db/options.h"
#include "db/tables.h"
#include "platform/number_text.h"
#include "platform/station.h"
#include "radio/port_reopen.h"
#include "radio/radio_setup.h"

namespace vesk {

HostPortState& host_port() { return station().state<HostPortState>(); }

namespace {

// The listener's retry keeps the steady clock: the client is a real peer on the wall's time.
int64_t steady_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
std::chrono::steady_clock::time_point steady_at(int64_t ns) {
  const int64_t bounded = std::min(ns, steady_ns() + int64_t{3600} * 1000000000);
  return std::chrono::steady_clock::time_point(
      std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::nanoseconds(bounded)));
}

bool trace_on() { return log_state().socket_trace.load(std::memory_order_relaxed) != 0; }

// A client is there and takes texts.
bool client_live(const HostPortState& s) { return s.running && s.client_fd >= 0 && !s.closing && !s.broken; }

void push_locked(HostPortState& s, HostOutText text) {
  if (s.out.size() >= kHostQueueMax) {
    s.out.pop_front();
    ++s.dropped;
  }
  s.out.push_back(std::move(text));
  s.send_wake.notify();
}

// Moves the log's echo lines into the queue, in their order, ahead of what is queued next
// (they were written first); with no client they are dropped.
void pull_echo_locked(HostPortState& s) {
  LogEchoItem item;
  while (log_echo_pop(item)) {
    if (!client_live(s)) continue;
    HostOutText t;
    t.connection = s.connection;
    t.bytes = item.text + (item.as_line ? "\n" : "\r");
    if (!item.as_line) t.trace = std::move(item.text);
    push_locked(s, std::move(t));
  }
}

// Queues texts for the client one right behind the other, so that no echoed log line comes
// between them: each followed by CR, or by LF when `as_line`.
void enqueue(std::initializer_list<std::string> texts, bool as_line) {
  HostPortState& s = host_port();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (!client_live(s)) return;
  pull_echo_locked(s);
  for (const std::string& text : texts) {
    HostOutText t;
    t.connection = s.connection;
    t.bytes = text + (as_line ? "\n" : "\r");
    if (!as_line) t.trace = text;
    push_locked(s, std::move(t));
  }
  s.cv.notify_all();
}

// The listener's rest: kHostPaceMs of the station's time or of the wall clock, whichever
// passes first, cut short when the port stops. It waits for the time to pass and never moves
// it, so in a simulation the rest cannot push its station ahead of the others, and a station
// whose time stands still (nothing steps it) still serves its client. On the real clock the
// two are one; on a simulated one a tick at the rest's end, run when the harness moves the
// time past it, wakes the wait.
void rest(HostPortState& s) {
  Clock& clock = station().clock();
  const auto wall_until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kHostPaceMs);
  if (clock.real_time()) {
    std::unique_lock<std::mutex> lock(s.mutex);
    s.cv.wait_until(lock, wall_until, [&] { return !s.running; });
    return;
  }
  bool due = false;
  const std::unique_ptr<TickSource> tick = clock.make_tick_source();
  tick->start(int64_t{kHostPaceMs} * 1000000, [&s, &due] {
    {
      std::lock_guard<std::mutex> lock(s.mutex);
      due = true;
    }
    s.cv.notify_all();
  });
  {
    std::unique_lock<std::mutex> lock(s.mutex);
    s.cv.wait_until(lock, wall_until, [&] { return due || !s.running; });
  }
  tick->stop();
}

bool queued_for(const HostPortState& s, uint64_t connection) {
  return std::any_of(s.out.begin(), s.out.end(), [&](const HostOutText& t) { return t.connection == connection; });
}

// One pass of the sender thread: the next text to the client, as fast as the client takes
// them (the pacing is the listener's rest after each reply).
void sender_step() {
  HostPortState& s = host_port();
  if (!s.echo_attached) {
    // This thread's own lines (the send traces) are never echoed; every other line queued
    // for the client wakes it.
    log_echo_attach([&s] { s.send_wake.notify(); });
    {
      std::lock_guard<std::mutex> lock(s.mutex);
      s.echo_attached = true;
    }
    s.cv.notify_all();
  }
  std::unique_lock<std::mutex> lock(s.mutex);
  pull_echo_locked(s);
  if (s.out.empty()) {
    lock.unlock();
    // The client is a real peer: the wait is on the wall clock, even for a station on
    // simulated time, whose time this thread must not move.
    static RealClock wall;
    s.send_wake.wait_until(wall, kWakeNever);
    return;
  }
  HostOutText t = std::move(s.out.front());
  s.out.pop_front();
  if (!s.running || s.broken || s.client_fd < 0 || t.connection != s.connection) {
    s.cv.notify_all();
    return;
  }
  const int fd = s.client_fd;
  s.sending = true;
  lock.unlock();
  const bool sent = net_send_all(fd, t.bytes.data(), t.bytes.size());
  lock.lock();
  s.sending = false;
  if (!sent) {
    // The client has gone: what was queued for it is dropped.
    s.broken = true;
    std::erase_if(s.out, [&](const HostOutText& x) { return x.connection == t.connection; });
  }
  s.cv.notify_all();
  lock.unlock();
  if (!sent) return;
  if (!t.trace.empty() && trace_on()) log_printf("<<FROM ZIRVO->%s\r\n", t.trace.c_str());
}

// The client has closed its side or the connection broke: the replies already queued for it
// leave first, then the socket is closed.
void end_connection(HostPortState& s) {
  std::unique_lock<std::mutex> lock(s.mutex);
  s.closing = true;
  const uint64_t connection = s.connection;
  s.cv.wait(lock, [&] { return !s.running || s.broken || (!s.sending && !queued_for(s, connection)); });
  const int fd = s.client_fd;
  net_shutdown(fd);
  s.cv.wait(lock, [&] { return !s.sending; });
  net_close(fd);
  s.client_fd = -1;
}

int send_timeout_ms(const HostPortState& s) { return std::min(kNetSendTimeoutMs, s.idle_timeout_ms); }

// Makes `client` the served connection; a new client starts with an empty line, so no client
// completes another's command. False (and the socket closed) when the port has stopped.
bool take_client(HostPortState& s, int client) {
  std::lock_guard<std::mutex> lock(s.mutex);
  if (!s.running) {
    net_close(client);
    return false;
  }
  s.client_fd = client;
  ++s.connection;
  s.closing = false;
  s.broken = false;
  s.line.clear();
  s.after_cr = false;
  s.active_ms = station().clock().mono_ms();
  return true;
}

// A new connection while a client is served: it waits its turn when no other waits, and is
// told the port is busy and closed otherwise.
void admit_or_refuse(HostPortState& s) {
  const int fd = net_accept_now(s.listen_fd);
  if (fd < 0) return;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    net_set_send_timeout(fd, send_timeout_ms(s));
    if (s.running && s.waiting_fd < 0) {
      s.waiting_fd = fd;
      return;
    }
  }
  log_net_trace_printf("TCP/IP BUSY: CLIENT REFUSED\n");
  static constexpr char kBusy[] = "VESK-ALE: ERROR Port busy, one client at a time\n\r";
  net_send_all(fd, kBusy, sizeof kBusy - 1);
  net_close(fd);
}

void retry_listen(HostPortState& s);

// One pass of the listener thread: accept a client (or take the one waiting), or take the
// bytes the served one sent; a served client that has sent no whole line for the idle time
// while another waits is dropped.
void listener_step() {
  HostPortState& s = host_port();
  int fd = -1, waiting = -1, idle_ms = 0;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    // A moved port: the new socket listens, the old one closes (a client keeps its connection).
    if (s.next_listen_fd >= 0) {
      net_close(s.listen_fd);
      s.listen_fd = s.next_listen_fd;
      s.next_listen_fd = -1;
      // The wake that told of it is used up (a stop's wake is kept).
      if (s.running) s.waker->clear();
    }
  }
  if (s.listen_fd < 0) return retry_listen(s);
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    fd = s.client_fd;
    waiting = s.waiting_fd;
    idle_ms = s.idle_timeout_ms;
    if (fd < 0) s.waiting_fd = -1;
  }
  int error = 0;
  if (fd < 0) {
    int client = waiting;
    if (client < 0) {
      const NetWait w = net_accept(s.listen_fd, *s.waker, &client, &error);
      if (w == NetWait::Woken) return;
      if (w == NetWait::Failed) {
        log_net_trace_printf("TCP/IP ACCEPT ERROR %d\n", error);
        rest(s);
        return;
      }
      std::lock_guard<std::mutex> lock(s.mutex);
      net_set_send_timeout(client, send_timeout_ms(s));
    }
    take_client(s, client);
    return;
  }
  int timeout_ms = -1;
  if (waiting >= 0) {
    const int64_t idle_left = s.active_ms + idle_ms - station().clock().mono_ms();
    if (idle_left <= 0) {
      log_stamped_printf("[TCP/IP HOST CLIENT SENT NO WHOLE LINE FOR %d S WHILE ANOTHER WAITED: CONNECTION CLOSED]\n",
                         idle_ms / 1000);
      end_connection(s);
      return;
    }
    timeout_ms = static_cast<int>(idle_left);
  }
  const NetWait w = net_wait_client(fd, s.listen_fd, *s.waker, timeout_ms, &error);
  if (w == NetWait::Woken || w == NetWait::TimedOut) return;
  if (w == NetWait::Listener) {
    admit_or_refuse(s);
    return;
  }
  char block[kHostReceiveBlock];
  std::size_t got = 0;
  if (w == NetWait::Ready && net_receive(fd, *s.waker, block, sizeof block, &got, &error) == NetWait::Ready &&
      got > 0) {
    // Idle time counts from the last whole line: a client that trickles bytes without ever
    // ending a line does not keep its turn.
    if (std::memchr(block, '\n', got) != nullptr) s.active_ms = station().clock().mono_ms();
    host_collect_bytes(block, got, true);
    return;
  }
  end_connection(s);
}

// A number of a short command, read as its clients write it: as atoi would (blanks before it,
// a sign, the digits; "42x" is 42), but a text without digits or a number out of `min` to `max`
// is refused with a line naming `what`, and false.
bool short_number(const std::string& text, const char* what, long long min, long long max, int* out) {
  long long n = 0;
  if (read_leading_number(text, min, max, &n)) {
    *out = static_cast<int>(n);
    return true;
  }
  const std::size_t first = text.find_first_not_of(" \t");
  const std::size_t digit = first == std::string::npos ? first : first + (text[first] == '-' || text[first] == '+');
  mmi_number_refused(what, text, digit < text.size() && text[digit] >= '0' && text[digit] <= '9');
  return false;
}

// A port number for COM: digits only (blanks around them allowed), 1 to 255; -1 otherwise.
int port_number(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return -1;
  const std::size_t last = text.find_last_not_of(' ');
  long long n = 0;
  const std::string_view digits = std::string_view(text).substr(first, last - first + 1);
  if (digits.front() == '+' || !read_whole_number(digits, 1, 255, &n)) return -1;
  return static_cast<int>(n);
}

char at(const std::string& line, std::size_t position) { return position < line.size() ? line[position] : '\0'; }

void send_pending_amd() {
  HostPortState& s = host_port();
  std::string address, text;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.pending_amd.empty()) return;
    text.swap(s.pending_amd);
    address = s.current_address;
  }
  engine_request_wait(SendAmd{{address}, text});
}

// CALLTI: and CALLTW:; false when the address does not fit.
bool call_line(const std::string& argument, bool tis) {
  HostPortState& s = host_port();
  const std::string address = !argument.empty() && argument[0] == '*' ? std::string("@?@") : argument;
  if (address.size() > kHostAddressMax) return false;
  std::string message;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    s.current_address = address;
    message.swap(s.pending_amd);
  }
  PlaceCall call{{address}, message};
  call.ending = tis ? CallEnding::Tis : CallEnding::Twas;
  engine_request_wait(std::move(call));
  return true;
}

bool running() {
  HostPortState& s = host_port();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.running;
}

void handle_line(std::string line, bool from_client);

// Waits until the radio set-up running now has opened its port or refused it (not for its
// pauses: commands are answered while those run); a port that stops waits no more.
void wait_for_radio_port(HostPortState& s) {
  auto ended = std::make_shared<bool>(false);
  radio_setup_port_tried_then([&s, ended] {
    {
      std::lock_guard<std::mutex> lock(s.mutex);
      *ended = true;
    }
    s.cv.notify_all();
  });
  std::unique_lock<std::mutex> lock(s.mutex);
  s.cv.wait(lock, [&] { return *ended || !s.running; });
}

// What a client's command handed on writes its lines before the command's reply: a call's
// failure on the engine's worker, the script a link's end runs on the command executor, a
// device reopened there, the radio port that a set-up for a new radio or port opens. The
// worker, the executor and the set-up each finish what was handed to them, twice over, as each
// may hand work to the others; a request that a radio set-up running now holds back on the
// worker is waited for. A port that stops, or a station that ends, waits no more.
void settle_command() {
  HostPortState& s = host_port();
  for (int round = 0; round < 2; ++round) {
    if (!running() || mmi_stop_requested()) return;
    engine_call_behind_requests([] {});
    mmi_executor_drain([] { return !running(); });
    wait_for_radio_port(s);
  }
}

const char* step_name(NetStep step) {
  switch (step) {
    case NetStep::Socket: return "SOCKET";
    case NetStep::Bind: return "BIND";
    case NetStep::Listen: return "LISTEN";
    default: return "";
  }
}

// The listening socket's line, and the warning for a port open beyond this machine.
void log_listening(const NetListenResult& r) {
  log_stamped_printf("[TCP/IP HOST PORT LISTENING ON %s:%u]\n", net_address_text(r.ip).c_str(),
                     static_cast<unsigned>(r.port));
  if (!net_is_loopback(r.ip))
    log_stamped_printf("[TCP/IP WARNING: HOST PORT %u IS OPEN BEYOND THIS MACHINE ON %s WITHOUT AUTHENTICATION; "
                       "BIND IT TO 127.0.0.1 OR KEEP IT BEHIND A FIREWALL]\n",
                       static_cast<unsigned>(r.port), net_address_text(r.ip).c_str());
}

// Opens a listening socket on `ip` and `port`, and says how it went: the address used in place
// of one this machine does not have, the failed step with the address, port and the system's
// reason, or where it listens.
NetListenResult open_listener(uint32_t ip, uint16_t port) {
  const NetListenResult r = net_listen(ip, port, kNetListenBacklog);
  if (r.fell_back)
    log_stamped_printf("[TCP/IP HOST ADDRESS %s IS NOT AN ADDRESS OF THIS MACHINE: 127.0.0.1 USED]\n",
                       net_address_text(ip).c_str());
  if (r.fd < 0)
    log_printf("TCP/IP %s ERROR %d ON %s:%u: %s\n", step_name(r.failed), r.error,
               net_address_text(r.fell_back ? htonl(INADDR_LOOPBACK) : ip).c_str(), static_cast<unsigned>(port),
               std::strerror(r.error));
  else
    log_listening(r);
  return r;
}

// The listener while the port cannot listen yet: the next try at its time (a stop, or a new
// address or port, ends the wait), quietly, as the first failure has been told; the wait backs
// off as every resource's does.
void retry_listen(HostPortState& s) {
  uint32_t ip = 0;
  uint16_t port = 0;
  {
    std::unique_lock<std::mutex> lock(s.mutex);
    s.cv.wait_until(lock, steady_at(s.listening.retry_due_ns()),
                    [&] { return !s.running || s.listening.retry_due(steady_ns()); });
    if (!s.running) return;
    ip = s.wanted_ip;
    port = s.wanted_port;
    s.listening.opening();
  }
  const NetListenResult r = net_listen(ip, port, kNetListenBacklog);
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    if (r.fd < 0) {
      s.listening.retry_failed(steady_ns());
      return;
    }
    if (!s.running || s.wanted_ip != ip || s.wanted_port != port) {
      net_close(r.fd);  // stopped, or moved meanwhile: the next pass tries the new one
      s.listening.retry_failed(steady_ns());
      s.listening.retry_now(steady_ns());
      return;
    }
    s.listen_fd = r.fd;
    s.bound_port = r.port;
    s.listening.ready(steady_ns());
  }
  log_listening(r);
}

}  // namespace

void host_init() {
  HostPortState& s = host_port();
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.running) return;
    s.line.clear();
    s.after_cr = false;
  }
  const int choice = host_port_choice();
  if (choice == 0) {
    log_stamped_printf("[TCP/IP HOST PORT OFF FOR THIS RUN (-P0)]\n");
    return;
  }
  if (choice > 0 || db_get_tcp_autostart() == 1) host_start();
}

void host_set_port_choice(int port) {
  HostPortState& s = host_port();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.port_choice = port;
}

int host_port_choice() {
  HostPortState& s = host_port();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.port_choice;
}

void host_start() {
  HostPortState& s = host_port();
  if (running()) return;
  const uint32_t ip = db_get_host_ip();
  const int choice = host_port_choice();
  const uint16_t port = choice > 0 ? static_cast<uint16_t>(choice) : ntohs(db_get_tcp_port());
  // A port that cannot listen yet (another program holds it) is tried again, whether the
  // command line or the options asked for it: the station runs meanwhile.
  const NetListenResult r = open_listener(ip, port);
  if (r.fd < 0)
    log_stamped_printf("[TCP/IP HOST PORT %s:%u TRIED AGAIN, EVERY 1 S TO 30 S, UNTIL IT LISTENS]\n",
                       net_address_text(ip).c_str(), static_cast<unsigned>(port));
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.waker) s.waker = std::make_unique<NetWaker>();
    s.waker->clear();
    s.running = true;
    s.listen_fd = r.fd;
    s.next_listen_fd = -1;
    s.bound_port = r.fd >= 0 ? r.port : 0;
    s.wanted_ip = ip;
    s.wanted_port = port;
    s.listening.restart();
    if (r.fd >= 0)
      s.listening.ready(steady_ns());
    else
      s.listening.went_out(ResourceState::Missing, steady_ns());
    s.client_fd = s.waiting_fd = -1;
    s.closing = s.broken = s.sending = false;
    s.out.clear();
    s.line.clear();
    s.after_cr = false;
  }
  // Clients are taken only once the sender takes the log's echo: the lines a client's command
  // writes reach it however late the sender thread first runs on a busy machine.
  if (s.sender.start(station(), "host-send", sender_step, [&s] { s.send_wake.notify(); })) {
    std::unique_lock<std::mutex> lock(s.mutex);
    s.cv.wait(lock, [&s] { return s.echo_attached; });
  }
  s.listener.start(station(), "host-listen", listener_step);
}

void host_apply_choice(bool enabled, bool from_client) {
  HostPortState& s = host_port();
  const uint32_t ip = db_get_host_ip();
  const uint16_t port = ntohs(db_get_tcp_port());
  // The program's -P holds for the whole run, whichever source (a dialog, a client, a script,
  // CONFIG.DAT) changes the stored choice: that takes effect from the next start.
  if (const int choice = host_port_choice(); choice >= 0) {
    const std::string stored = enabled ? "ON " + net_address_text(ip) + ":" + std::to_string(port) : std::string("OFF");
    if (choice == 0)
      log_stamped_printf("[TCP/IP HOST PORT STAYS OFF FOR THIS RUN (-P0); %s FROM THE NEXT START]\n", stored.c_str());
    else
      log_stamped_printf("[TCP/IP HOST PORT STAYS ON PORT %d FOR THIS RUN (-P%d); %s FROM THE NEXT START]\n", choice, choice,
                         stored.c_str());
    return;
  }
  uint32_t old_ip = 0;
  uint16_t old_port = 0;
  bool listening = false, was_running = false;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    was_running = s.running;
    if (s.running) {
      old_ip = s.wanted_ip;
      old_port = s.wanted_port;
      listening = s.listen_fd >= 0 || s.next_listen_fd >= 0;
      if (enabled && !listening) {
        // Not listening yet: the new address and port are tried at once.
        s.wanted_ip = ip;
        s.wanted_port = port;
        s.listening.restart();
        s.listening.retry_now(steady_ns());
        s.cv.notify_all();
        return;
      }
    }
  }
  if (!was_running) {
    if (enabled) host_start();
    return;
  }
  const std::string old_text = net_address_text(old_ip) + ":" + std::to_string(old_port);
  const std::string new_text = net_address_text(ip) + ":" + std::to_string(port);
  if (!enabled) {
    if (!from_client) return host_stop();
    // Its client's only way into the station stays open; the stored choice holds from the next start.
    log_stamped_printf("[TCP/IP HOST PORT KEPT OPEN ON %s FOR THIS RUN: THE COMMAND TO TURN IT OFF CAME IN ON IT; "
                       "OFF FROM THE NEXT START]\n",
                       old_text.c_str());
    return;
  }
  if (ip == old_ip && port == old_port) {
    log_stamped_printf("[TCP/IP HOST PORT STAYS ON %s]\n", old_text.c_str());
    return;
  }
  // The new listener first; the old one closes only once the new one listens.
  const NetListenResult r = open_listener(ip, port);
  if (r.fd < 0) {
    log_stamped_printf("[TCP/IP HOST PORT STAYS ON %s: %s CANNOT LISTEN]\n", old_text.c_str(), new_text.c_str());
    return;
  }
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    net_close(s.next_listen_fd);
    s.next_listen_fd = r.fd;
    s.bound_port = r.port;
    s.wanted_ip = ip;
    s.wanted_port = port;
    s.waker->wake();
  }
  log_stamped_printf("[TCP/IP HOST PORT MOVED FROM %s TO %s; A CONNECTED CLIENT STAYS CONNECTED]\n", old_text.c_str(),
                     new_text.c_str());
}

bool host_on_client_line() {
  HostPortState& s = host_port();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.client_line_thread == std::this_thread::get_id();
}

void host_stop() {
  HostPortState& s = host_port();
  if (!running()) return;
  host_report_exit();
  // "EXIT" leaves before the connection closes (at most a second's wait, on the wall clock: the
  // client is a real peer). The sender tells of each text sent or dropped.
  {
    std::unique_lock<std::mutex> lock(s.mutex);
    s.cv.wait_until(lock, std::chrono::steady_clock::now() + std::chrono::milliseconds(kHostStopWaitMs),
                    [&] { return (s.out.empty() && !s.sending) || s.client_fd < 0 || s.broken; });
  }
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    s.running = false;
    s.listener.request_stop();
    s.sender.request_stop();
    s.waker->wake();
    net_shutdown(s.client_fd);  // ends a send blocked on a client that does not read
    s.cv.notify_all();
  }
  mmi_executor_wake_waiters();  // a client's command waiting for the executor waits no more
  s.listener.stop();
  s.sender.stop();
  log_echo_detach();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.echo_attached = false;
  net_close(s.client_fd);
  net_close(s.waiting_fd);
  net_close(s.listen_fd);
  net_close(s.next_listen_fd);
  s.client_fd = s.waiting_fd = s.listen_fd = s.next_listen_fd = -1;
  s.bound_port = 0;
  s.out.clear();
}

int host_running() { return running() ? 1 : 0; }

void host_set_idle_timeout_ms(int ms) {
  HostPortState& s = host_port();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.idle_timeout_ms = std::max(ms, 1);
}

uint16_t host_bound_port() {
  HostPortState& s = host_port();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.bound_port;
}

bool host_client_connected() {
  HostPortState& s = host_port();
  std::lock_guard<std::mutex> lock(s.mutex);
  return client_live(s);
}

void host_collect_bytes(const char* bytes, std::size_t count, bool paced) {
  HostPortState& s = host_port();
  for (std::size_t i = 0; i < count; ++i) {
    const char c = bytes[i];
    // A line ends with LF, CR LF (telnet, "nc -C"), CR NUL (telnet's bare CR) or CR alone: the
    // LF or NUL after a CR ends nothing more.
    const bool after_cr = std::exchange(s.after_cr, c == '\r');
    if ((c == '\n' || c == '\0') && after_cr) continue;
    if (c == '\n' || c == '\r') {
      std::string line;
      line.swap(s.line);
      // A station that is ending runs no more of a client's lines (a flood of DELAYs would
      // hold its shut-down).
      if (mmi_stop_requested()) continue;
      handle_line(line, paced);
      // A client that has gone gets no reply, and its leftover lines no pause.
      if (paced && host_client_connected()) rest(s);
    } else if (s.line.size() < kHostLineMax) {
      s.line.push_back(c);
    }
  }
}

void host_handle_line(const char* text, std::size_t length) {
  std::string line(text, std::min(length, kHostHandleMax));
  handle_line(line, false);
}

namespace {

// `from_client`: the listener runs a client's line, and a command's reply waits for the lines of
// what it handed on (other callers, the window's DO CMD and the remote replies, never wait there).
void handle_line(std::string line, bool from_client) {
  line.resize(std::strlen(line.c_str()));  // the line ends at a NUL, as the C text it was
  if (from_client) {
    HostPortState& s = host_port();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.client_line_thread = std::this_thread::get_id();
  }
  struct ClientLineEnd {
    bool from_client;
    ~ClientLineEnd() {
      if (!from_client) return;
      HostPortState& s = host_port();
      std::lock_guard<std::mutex> lock(s.mutex);
      s.client_line_thread = std::thread::id();
    }
  } client_line_end{from_client};
  if (trace_on()) log_printf(">>TO ZIRVO->%s\r\n", line.c_str());
  auto starts = [&](const char* verb) { return line.compare(0, std::strlen(verb), verb) == 0; };
  auto rest = [&](std::size_t from) { return from <= line.size() ? line.substr(from) : std::string(); };
  const char* reply = "OK\n";

  if (starts("AMD:")) {
    const std::string amd = rest(4);
    if (amd.size() > kHostAmdTextMax) {
      reply = "ERROR\n";
    } else {
      // On the worker, so the link cannot come up or end between the look and the send.
      engine_request_wait(HostAmd{amd});
    }
  } else if (starts("CALLTI:")) {
    if (!call_line(rest(7), true)) reply = "ERROR\n";
  } else if (starts("CALLTW:")) {
    if (!call_line(rest(7), false)) reply = "ERROR\n";
  } else if (starts("COM")) {
    // The number is checked before the working radio port is closed.
    const int port = port_number(rest(3));
    if (port < 0 || radio_port_reopen(port) == -1) reply = "ERROR\n";
  } else if (starts("DISCONNECT")) {
    engine_request_wait(ClearLink{{"@?@"}, ""});
  } else if (starts("LINKTIMEOUT:")) {
    // 0, or no number at all, is the long time-out; otherwise the options' range, which holds it.
    const std::string seconds = rest(12);
    int n = 0;
    if (seconds.find_first_not_of(" \t") == std::string::npos) {
      db_set_twa_secs(kTwaLongSecs);
    } else if (short_number(seconds, "LINKTIMEOUT", 0, option_entry_range(opt::TWA_SECS)->max, &n)) {
      db_set_twa_secs(n == 0 ? kTwaLongSecs : n);
    } else {
      reply = "ERROR\n";
    }
  } else if (starts("RXAUTOFILL:")) {
    if (at(line, 11) == '1') db_set_rx_autofill(1);
    if (at(line, 11) == '0') db_set_rx_autofill(0);
  } else if (starts("SELF")) {
    if (line.size() >= 8) {
      const std::string address = rest(7);
      int slot = 0;
      if (!short_number(line.substr(4, 2), "SELF SLOT", 0, kOwnAddressCount - 1, &slot)) {
        reply = "ERROR\n";
      } else if (!db_address_valid(address.c_str()) || address.size() > kHostAddressMax) {
        // The slot would not take it: refused here, not answered OK.
        log_stamped_printf("[MMI ERROR: SELF ADDRESS %s IS NO ALE ADDRESS (1 TO 15 OF A-Z 0-9 @ ?)]\n",
                           address.empty() ? "\"\"" : log_field_text(address).c_str());
        reply = "ERROR\n";
      } else {
        db_set_own_address_at(address.c_str(), slot);
        db_select_my_address(address.c_str());
      }
    }
  } else if (starts("TXSILENT:")) {
    if (at(line, 9) == '1') db_set_all_channel_permission(0);
    if (at(line, 9) == '0') db_set_all_channel_permission(3);
  } else if (starts("WAITRX:")) {
    // Seconds, within the reply wait an other address may have.
    int seconds = 0;
    if (short_number(rest(7), "WAITRX", 0, kOtherReplyTimeMaxMs / 1000, &seconds)) db_set_all_twr_ms(seconds * 1000);
    else reply = "ERROR\n";
  } else if (starts("CH") || starts("ERASE:") || starts("FI") || starts("FR") || starts("GR") || starts("LQA")) {
    // Accepted and ignored.
  } else if (starts("CONNECTXOLVEN:DSAPI")) {
    reply = "READY\n";
  } else if (starts("CMD")) {
    // A command that could not be queued is an error to the client.
    if (mmi_run_line(rest(3)) != 0) reply = "ERROR\n";
    if (from_client) settle_command();
  } else {
    reply = kHostNotSupported;
  }
  host_send_text(reply);
}

}  // namespace

void host_send_text(const std::string& text) { enqueue({text}, false); }
void host_send_line(const std::string& text) { enqueue({text}, true); }
void host_send_joined(const std::string& first, const std::string& second) {
  host_send_text((first + second).substr(0, 103));
}

void host_set_amd_sent_pending() {
  HostPortState& s = host_port();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.amd_sent_pending = true;
}

void host_clear_amd_sent() {
  HostPortState& s = host_port();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.amd_sent_pending = false;
}

void host_amd_on_worker(const std::string& text) {
  HostPortState& s = host_port();
  std::unique_lock<std::mutex> lock(s.mutex);
  if (!ale_link_ready()) {
    s.pending_amd = text;
    return;
  }
  const std::string address = s.current_address;
  lock.unlock();
  ale_send_amd_address(address.c_str(), text.c_str());
}

void host_report_linked(const std::string& suffix) {
  if (!running()) return;
  enqueue({"LINKED" + suffix, "\n"}, false);
  send_pending_amd();
}

void host_report_linked_to(const std::string& address) {
  if (!running()) return;
  {
    HostPortState& s = host_port();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.current_address = address.substr(0, kHostAddressMax);
  }
  enqueue({"LINKED:" + address, "\n"}, false);
}

void host_report_amd_sent() {
  if (!running()) return;
  bool sent = false;
  {
    HostPortState& s = host_port();
    std::lock_guard<std::mutex> lock(s.mutex);
    sent = s.amd_sent_pending;
    s.amd_sent_pending = false;
  }
  if (sent) host_send_text("SENT AMD\n");
  send_pending_amd();
}

void host_report_resumed_scanning() {
  if (!running()) return;
  host_send_text("[" + log_time_stamp() + "][RESUMED SCANNING]\n");
}

void host_report_exit() {
  if (!running()) return;
  host_send_text("EXIT\n");
}

void host_report_amd_received(const std::string& to, const std::string& text, const std::string& from) {
  if (!running()) return;
  host_send_text("[AMD][" + log_time_stamp() + "][" + log_field_text(to) + "][" + log_field_text(text) + "][" +
                 log_field_text(from) + "]\r\n");
}

}  // namespace vesk
