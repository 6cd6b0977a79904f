// The transmitter's queue, its consumer and its requests: see transmitter.h. The wire itself is
// keying.cpp's.
#include "radio/transmitter.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "db/options.h"
#include "modem/channel_access.h"
#include "modem/sound_card.h"
#include "modem/wav_player.h"
#include "platform/serial_port.h"
#include "platform/station.h"
#include "platform/thread.h"
#include "radio/drivers/driver_steps.h"
#include "radio/radio_hooks.h"
#include "radio/serial_output.h"
#include "radio/serial_queue.h"
#define VESK_TRANSMITTER_WIRE
#include "radio/keying_wire.h"

namespace vesk {

// The issuer of the pass that keys: defined here alone (not inline: a second definition is a
// duplicate symbol at the link), so only the transmitter's consumer makes one.
KeyPass key_pass_issued_by_transmitter() { return KeyPass(); }

namespace {

KeyPass pass() { return key_pass_issued_by_transmitter(); }

// The one transmit queue, and who consumes it.
struct TransmitterState {
  std::mutex mutex;
  std::condition_variable work;  // the consumer's thread waits for a request
  std::condition_variable done;  // a requester waits for its request's turn to end
  std::deque<std::function<void()>> queue;
  uint64_t queued = 0;  // requests put on the queue so far
  uint64_t ran = 0;     // requests run so far (in the queue's order)
  bool threaded = false;  // the consumer's thread takes the requests
  bool draining = false;  // a thread runs the queue now
  bool wake = false;      // the consumer's thread is asked to return from its wait
  std::thread::id consumer;  // the thread running the queue now
  // The requests held for the channel (the consumer's alone), and when one was last let go.
  struct Held {
    uint64_t ticket = 0;
    ChannelAsk ask;
    ChannelHold hold;
    std::function<void(bool go)> decided;
  };
  std::vector<Held> held;
  int64_t last_go_ms = INT64_MIN;
  StationThread thread;  // last: it ends before the rest goes
};
TransmitterState& transmitter() { return station().state<TransmitterState>(); }

// After a request was let go, the others wait this long at least: by then the station's own key
// is heard on the channel as its transmission, which holds them for its answer.
constexpr int64_t kAfterGoMs = 1000;
// The shortest wait between two looks at a held request (the station's tick).
constexpr int64_t kLookMs = 10;

// A request that may not key at all: given up at once.
constexpr int64_t kGivenUp = -1;

// How long a held request waits still at `now` (0: it may key now; kGivenUp: never).
int64_t channel_wait_ms(TransmitterState& t, TransmitterState::Held& h, int64_t now) {
  const ChannelAsk& a = h.ask;
  // Nothing is keyed over a serial-tone transmission being received on the channel: its sender
  // would not hear it, and the station would lose the rest of it.
  const bool burst = m110_receiving(a.channel);
  if (a.turn == ChannelTurn::Answer) {
    // An answer in a slot still to come waits for it.
    if (a.not_before_ms != INT64_MIN && a.not_before_ms > now) return std::max(a.not_before_ms - now, burst ? kLookMs : 0);
    if (a.slots.known() && channel_access_slot_taken(a.channel, now, a.key_lead_ms, a.slots))
      return a.quiet_when_taken ? kLookMs : kGivenUp;
    return burst ? kLookMs : 0;
  }
  int64_t wait = channel_access_hold_ms(h.hold, a.channel, now, a.after_tune);
  if (a.not_before_ms != INT64_MIN) wait = std::max(wait, a.not_before_ms - now);
  if (burst) wait = std::max<int64_t>(wait, kLookMs);
  if (wait == 0 && t.last_go_ms != INT64_MIN && now - t.last_go_ms < kAfterGoMs) wait = t.last_go_ms + kAfterGoMs - now;
  return wait;
}

// Looks again at the requests held: each that may key now is let go, each held its longest is
// given up with the busy line. The consumer's; returns the shortest wait still (INT64_MAX: none).
int64_t recheck_held(TransmitterState& t) {
  const int64_t now = station().clock().mono_ms();
  int64_t shortest = INT64_MAX;
  for (std::size_t i = 0; i < t.held.size();) {
    TransmitterState::Held& h = t.held[i];
    const int64_t wait = channel_wait_ms(t, h, now);
    // An answer's longest wait counts from its slot.
    const int64_t since = h.ask.turn == ChannelTurn::Answer ? std::max(h.ask.since_ms, h.ask.not_before_ms) : h.ask.since_ms;
    const bool spent = !h.ask.never_given_up && now - since >= kChannelWaitLongestMs;
    if (wait > 0 && !spent) {
      shortest = std::min(shortest, wait);
      ++i;
      continue;
    }
    if (wait > 0) channel_access_log_busy();
    else if (wait == 0) t.last_go_ms = now;
    std::function<void(bool)> decided = std::move(h.decided);
    t.held.erase(t.held.begin() + static_cast<std::ptrdiff_t>(i));
    if (decided) decided(wait == 0);
  }
  return shortest;
}

// Runs what waits on the queue, in order, on the calling thread, until it is empty. Under
// `lock`, released around each request.
void drain(TransmitterState& t, std::unique_lock<std::mutex>& lock) {
  t.draining = true;
  t.consumer = std::this_thread::get_id();
  while (!t.queue.empty()) {
    std::function<void()> request = std::move(t.queue.front());
    t.queue.pop_front();
    lock.unlock();
    try {
      request();
    } catch (const std::exception& e) {
      thread_report_fault("transmitter", e.what());
    } catch (...) {
      thread_report_fault("transmitter", "unknown exception");
    }
    lock.lock();
    ++t.ran;
    t.done.notify_all();
  }
  t.draining = false;
  t.consumer = std::thread::id();
}

// Puts a request on the queue. `wait`: the caller returns once it has run. A request made by
// the consumer itself, inside one of its steps, runs at once. With no consumer thread, the
// caller runs the queue unless another thread runs it now.
void request(std::function<void()> work, bool wait) {
  TransmitterState& t = transmitter();
  std::unique_lock<std::mutex> lock(t.mutex);
  if (t.draining && t.consumer == std::this_thread::get_id()) {
    lock.unlock();
    work();
    return;
  }
  t.queue.push_back(std::move(work));
  const uint64_t ticket = ++t.queued;
  if (t.threaded) {
    t.work.notify_one();
  } else if (!t.draining) {
    drain(t, lock);
    return;
  }
  if (wait) t.done.wait(lock, [&] { return t.ran >= ticket; });
}

void request_and_wait(std::function<void()> work) { request(std::move(work), true); }

// Looks again at the requests held, as a step of the consumer. Under `lock`, released around
// it; the shortest wait still.
int64_t recheck(TransmitterState& t, std::unique_lock<std::mutex>& lock) {
  if (t.held.empty()) return INT64_MAX;
  t.draining = true;
  t.consumer = std::this_thread::get_id();
  lock.unlock();
  int64_t shortest = INT64_MAX;
  try {
    shortest = recheck_held(t);
  } catch (const std::exception& e) {
    thread_report_fault("transmitter", e.what());
  }
  lock.lock();
  t.draining = false;
  t.consumer = std::thread::id();
  return shortest;
}

// The consumer thread's step: waits for a request, or for the next look at those held for the
// channel, then runs the queue and looks again.
void consumer_step() {
  TransmitterState& t = transmitter();
  std::unique_lock<std::mutex> lock(t.mutex);
  const int64_t wait = recheck(t, lock);
  const auto ready = [&] { return !t.queue.empty() || t.wake; };
  if (wait == INT64_MAX) t.work.wait(lock, ready);
  else t.work.wait_for(lock, std::chrono::milliseconds(std::clamp<int64_t>(wait, kLookMs, 200)), ready);
  t.wake = false;
  drain(t, lock);
}

}  // namespace

int transmitter_step() {
  TransmitterState& t = transmitter();
  std::unique_lock<std::mutex> lock(t.mutex);
  if (t.draining) return 0;
  const uint64_t before = t.ran;
  drain(t, lock);
  if (!t.threaded) {
    recheck(t, lock);
    drain(t, lock);  // what came meanwhile
  }
  return static_cast<int>(t.ran - before);
}

bool transmitter_run_thread() {
  TransmitterState& t = transmitter();
  {
    std::lock_guard<std::mutex> lock(t.mutex);
    if (t.threaded) return false;
    t.threaded = true;
  }
  return t.thread.start(station(), "transmitter", consumer_step, [&t] {
    std::lock_guard<std::mutex> lock(t.mutex);
    t.wake = true;
    t.work.notify_all();
  });
}

void transmitter_stop_thread() {
  TransmitterState& t = transmitter();
  {
    std::lock_guard<std::mutex> lock(t.mutex);
    if (!t.threaded) return;
    t.threaded = false;
  }
  t.thread.stop();
  // What came after its last step is run here; from now on the requesters' threads run it.
  transmitter_step();
}

bool transmitter_thread_running() {
  TransmitterState& t = transmitter();
  std::lock_guard<std::mutex> lock(t.mutex);
  return t.threaded;
}

// ---- channel access ----

namespace {

// The consumer takes the ask `h`: true when it may key now; else it is held.
bool take_ask(TransmitterState::Held h) {
  TransmitterState& t = transmitter();
  const int64_t now = station().clock().mono_ms();
  if (h.ask.since_ms == INT64_MIN || h.ask.since_ms > now) h.ask.since_ms = now;
  // Another request held for the same channel goes first: this one waits its turn behind it.
  const bool behind = h.ask.turn == ChannelTurn::Opens &&
                      std::any_of(t.held.begin(), t.held.end(), [&](const TransmitterState::Held& o) {
                        return o.ask.channel == h.ask.channel && o.ask.turn == ChannelTurn::Opens;
                      });
  // A call's next try waits a draw of none to five slots.
  if (h.ask.turn == ChannelTurn::Opens && h.ask.next_try)
    h.ask.not_before_ms = std::max(h.ask.not_before_ms, now + channel_access_draw_spread_ms() - kChannelSpreadStepMs);
  if (!behind && channel_wait_ms(t, h, now) == 0) {
    if (h.ask.turn == ChannelTurn::Opens) t.last_go_ms = now;
    return true;
  }
  if (behind) h.hold.contended = true;
  t.held.push_back(std::move(h));
  t.work.notify_one();
  return false;
}

uint64_t next_ticket() {
  static std::atomic<uint64_t> tickets{0};
  return ++tickets;
}

}  // namespace

uint64_t transmitter_ask_channel(const ChannelAsk& ask, std::function<void(bool go)> decided) {
  const uint64_t ticket = next_ticket();
  bool now = false;
  request_and_wait([&] { now = take_ask(TransmitterState::Held{ticket, ask, ChannelHold{}, std::move(decided)}); });
  return now ? 0 : ticket;
}

uint64_t transmitter_ask_channel_async(const ChannelAsk& ask, std::function<void(bool go)> decided) {
  const uint64_t ticket = next_ticket();
  request(
      [ticket, ask, decided = std::move(decided)]() mutable {
        std::function<void(bool)> told = decided;
        if (take_ask(TransmitterState::Held{ticket, ask, ChannelHold{}, std::move(decided)})) told(true);
      },
      false);
  return ticket;
}

void transmitter_withdraw_channel(uint64_t ticket) {
  if (ticket == 0) return;
  request(
      [ticket] {
        std::vector<TransmitterState::Held>& held = transmitter().held;
        held.erase(std::remove_if(held.begin(), held.end(),
                                  [ticket](const TransmitterState::Held& h) { return h.ticket == ticket; }),
                   held.end());
      },
      false);
}

int transmitter_channel_requests_held() {
  int n = 0;
  request_and_wait([&] { n = static_cast<int>(transmitter().held.size()); });
  return n;
}

// ---- the requests ----

int transmitter_key_frame() {
  const SerialLane lane = SerialLane::here();
  int keyed = 0;
  request_and_wait([&] { keyed = ptt_on(pass(), lane); });
  return keyed;
}

void transmitter_key_burst(std::function<void(int lead_ms)> keyed) {
  const SerialLane lane = SerialLane::here();
  request(
      [lane, keyed = std::move(keyed)] {
        int lead_ms = -1;
        if (ptt_can_key_or_tell() && ptt_channel_allows_key_or_tell()) {
          // The transmit frequency goes on the radio first, as before an ALE frame: a radio that
          // transmits on its second VFO while scanning would send the burst on whatever that held.
          radio_prepare_tx_freq(lane.urgent());
          // A transmitter keyed by its own VOX has no wire to key: the burst's sound keys it.
          const int key = ptt_on(pass(), lane);
          if (key == kKeyedBySound) lead_ms = 0;
          else if (key != 0) lead_ms = radio_sequence_lead_ms(lane);
        }
        keyed(lead_ms);
      },
      false);
}

int transmitter_key_by_hand(SerialLane lane) {
  int keyed = 0;
  radio_on_owner(lane, [&](SerialLane lane) { request_and_wait([&] { keyed = wire_key_by_hand(pass(), lane); }); });
  return keyed;
}

int transmitter_unkey_by_hand(SerialLane lane) {
  int released = 0;
  radio_on_owner(lane,
                 [&](SerialLane lane) { request_and_wait([&] { released = wire_unkey_by_operator(pass(), lane); }); });
  return released;
}

void transmitter_toggle_by_hand() {
  radio_on_owner(SerialLane::here(),
                 [](SerialLane lane) { request_and_wait([lane] { wire_toggle_by_hand(pass(), lane); }); });
}

int transmitter_raw_command(SerialLane lane, const uint8_t* bytes, int length) {
  int key = driver_step_raw_key(bytes, length);
  if (key == kRawKeyToggles) key = ptt_is_active() != 0 ? -1 : 1;
  // A radio whose hand key sends no key command is keyed as the station keys it, by its command,
  // which every end then unkeys: the operator asked for the command.
  if (key > 0 && !driver_step_hand_key_by_command()) {
    int keyed = 0;
    request_and_wait([&] { keyed = ptt_on(pass(), lane); });
    return keyed == 1 ? 1 : -1;
  }
  if (key > 0) return transmitter_key_by_hand(lane) != 0 ? 1 : -1;
  if (key < 0) transmitter_unkey_by_hand(lane);  // a closed port still drops the lines
  return key != 0 ? 1 : 0;
}

int transmitter_send_sound_file(const std::string& file, std::string* error) {
  int lead_ms = 0;
  int keyed = 0;
  radio_on_owner(SerialLane::here(), [&](SerialLane lane) {
    request_and_wait([&] {
      keyed = wire_key_by_hand(pass(), lane);
      lead_ms = keyed != 0 ? radio_sequence_lead_ms(lane) : 0;
    });
  });
  if (keyed == 0) return -1;
  // The sound follows the keying (the player holds it while a radio's keying sequence runs its
  // pauses); the key is released however the sound ends.
  int result = WAV_PLAY_NO_FILE;
  try {
    result = wav_play_file(file, {}, lead_ms);
    *error = wav_player_last_error();
  } catch (const std::exception& e) {
    *error = e.what();
  }
  // Released here unless the transmission was ended meanwhile: its end released it, and the
  // station may have keyed for its own since.
  radio_on_owner(SerialLane::here(), [](SerialLane lane) {
    request_and_wait([lane] {
      if (ptt_is_active() != 0 && ptt_keyed_wire().by_hand) wire_unkey_by_operator(pass(), lane);
    });
  });
  return result;
}

int transmitter_play_frame_sound(const std::string& file, std::function<void()> on_handed) {
  return wav_play_file(file, std::move(on_handed));
}

void transmitter_key_state_again(SerialLane lane) {
  if (ptt_is_active() != 0)
    radio_on_owner(lane, [](SerialLane lane) { request_and_wait([lane] { wire_key_by_hand(pass(), lane); }); });
  else
    request_and_wait([lane] { ptt_off(pass(), lane); });
}

void transmitter_sound_drained() {
  const SerialLane lane = SerialLane::here();
  request(
      [lane] {
        if (ptt_is_active() != 0) ptt_off(pass(), lane);
      },
      false);
}

void transmitter_end(SerialLane lane) {
  request_and_wait([lane] { transmission_end(pass(), lane); });
}

void transmitter_cut(SerialLane lane) {
  request_and_wait([lane] { wire_cut(pass(), lane); });
}

void transmitter_close(SerialLane lane) {
  request_and_wait([lane] {
    wire_close();
    transmission_end(pass(), lane);
  });
}

void transmitter_release(SerialLane lane) {
  request_and_wait([lane] {
    if (ptt_is_active() != 0) transmission_end(pass(), lane);
    else ptt_off(pass(), lane);
  });
}

void transmitter_unkey_returned(SerialLane lane) {
  request_and_wait([lane] {
    const KeyPass p = pass();
    driver_step_ptt_off(p, lane);
    SerialPort& lines = radio_line_port();
    if (db_get_rts_ptt() == 1) lines.set_rts(false, p);
    if (db_get_dtr_ptt() == 1) lines.set_dtr(false, p);
  });
}

void transmitter_port_lost(SerialPortRole role) {
  request_and_wait([role] { ptt_port_lost(pass(), role); });
}

void transmitter_lines_low(SerialPort& port) {
  request_and_wait([&port] {
    port.set_rts(false, pass());
    port.set_dtr(false, pass());
  });
}

namespace {

// The keying line chosen, on the port whose lines key.
bool is_keying_line(SerialPort& port, SerialLine line) {
  if (&port != &radio_line_port()) return false;
  return line == SerialLine::Rts ? db_get_rts_ptt() == 1 : db_get_dtr_ptt() == 1;
}

// Whether `line` of `port` may key the transmitter: the keying line chosen on the port whose lines
// key; with no keying line chosen (keyed by CAT, or by the transmitter's VOX) the station does not
// know which line an interface keys by, so either line of the radio's ports may.
bool may_key_transmitter(SerialPort& port, SerialLine line) {
  if (db_get_rts_ptt() != 1 && db_get_dtr_ptt() != 1)
    return &port == &serial_control(SERIAL_ROLE_RADIO) || &port == &serial_control(SERIAL_ROLE_PTT);
  return is_keying_line(port, line);
}

int set_line(KeyPass pass, SerialPort& port, SerialLine line, bool on) {
  return line == SerialLine::Rts ? port.set_rts(on, pass) : port.set_dtr(on, pass);
}

}  // namespace

int transmitter_setup_line(SerialPort& port, SerialLine line, bool on) {
  int result = 0;
  request_and_wait([&] { result = set_line(pass(), port, line, on && !may_key_transmitter(port, line)); });
  return result;
}

void transmitter_consumer_runs(const std::function<void()>& step) { request_and_wait(step); }

int transmitter_other_line(SerialPort& port, SerialLine line, bool on) {
  int result = 0;
  request_and_wait([&] {
    if (!is_keying_line(port, line)) result = set_line(pass(), port, line, on);
    // The keying line (an older file may give it a second use) is never raised for another
    // use, nor dropped under a key: that key ends as every key does, its sound first.
    else if (ptt_is_active() == 0) result = set_line(pass(), port, line, false);
  });
  return result;
}

}  // namespace vesk
