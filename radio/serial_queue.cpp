#include "radio/serial_queue.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "db/log.h"
#include "db/options.h"
#include "db/scan.h"
#include "platform/station.h"
#include "radio/drivers/cat_contract.h"
#include "radio/radio_events.h"
#include "radio/transmitter.h"

namespace vesk {

const SerialQueueSpec kSerialQueueSpecs[SQ_COUNT] = {
    {SERIAL_ROLE_RADIO, "RADIO", 150, 50, EV_RADIO_TIMEOUT, 50},
    {SERIAL_ROLE_RADIO_EMUL, "RADIO EMULATION", 150, 50, EV_RADIO_EMULATION_TIMEOUT, 50},
    {SERIAL_ROLE_ATU, "ATU", 110, 100, EV_ATU_TIMEOUT, 50},
    {SERIAL_ROLE_ANT_SWITCH, "ANT SWITCH", 110, 100, EV_ANT_TIMEOUT, 50},
    {SERIAL_ROLE_TNC, "TNC", 110, 300, EV_TNC_TIMEOUT, 500},
};

namespace {

// The sequence time of `sequence` on this station's clock (0: none yet).
int64_t sequence_ns(std::thread::id sequence) {
  SerialQueuesState& s = serial_queues();
  std::lock_guard<std::mutex> lock(s.sequence_lock);
  const auto it = s.sequence_ns.find(sequence);
  return it == s.sequence_ns.end() ? 0 : it->second;
}

// The largest message a slot holds: its payload, and no more than the length byte counts.
int slot_capacity(const CatCommandRing& r) { return r.slot_bytes - 1 < 255 ? r.slot_bytes - 1 : 255; }

uint8_t* slot_at(CatCommandRing& r, int index) { return r.block.data() + index * r.slot_bytes; }

int slot_index(CatCommandRing& r, const uint8_t* slot) {
  return static_cast<int>((slot - r.block.data()) / r.slot_bytes);
}

// `lane_slots` per lane: the ring holds both lanes and the scratch slot.
void ring_init(CatCommandRing& r, int lane_slots, int slot_bytes) {
  const int slots = 2 * lane_slots;
  r.slots = slots;
  r.slot_bytes = slot_bytes;
  r.block.assign(static_cast<std::size_t>((slots + 1) * slot_bytes), 0);
  r.position = 0;
  r.queued.assign(static_cast<std::size_t>(slots), 0);
  r.is_long.assign(static_cast<std::size_t>(slots), 0);
  r.long_messages.assign(static_cast<std::size_t>(slots), std::string());
  r.hold_ms.assign(static_cast<std::size_t>(slots), 0);
  r.not_before_ns.assign(static_cast<std::size_t>(slots), 0);
  r.handed.assign(static_cast<std::size_t>(slots), 0);
  r.urgent.assign(static_cast<std::size_t>(slots), 0);
  r.tune.assign(static_cast<std::size_t>(slots), 0);
  r.sequence.assign(static_cast<std::size_t>(slots), std::thread::id());
  r.after_answer.assign(static_cast<std::size_t>(slots), nullptr);
}

// Hands out the next slot in turn, passing over slots whose messages still wait; -1 when
// every slot waits.
int ring_take(CatCommandRing& r) {
  for (int tries = 0; tries < r.slots; ++tries) {
    if (r.position >= r.slots * r.slot_bytes) r.position = 0;
    const int index = r.position / r.slot_bytes;
    r.position += r.slot_bytes;
    if (!r.queued[static_cast<std::size_t>(index)]) return index;
  }
  return -1;
}

void write_slot(SerialOutputQueue& q, const uint8_t* slot) {
  SerialPort& port = serial_control(q.spec->role);
  if (!port.is_open()) {
    if (port.lost()) ++q.unsent_while_lost;  // told when the device is back, or at the end
    return;
  }
  const int index = slot_index(q.ring, slot);
  if (index < q.ring.slots && q.ring.is_long[static_cast<std::size_t>(index)]) {
    const std::string& m = q.ring.long_messages[static_cast<std::size_t>(index)];
    port.output(reinterpret_cast<const uint8_t*>(m.data()), static_cast<int>(m.size()));
  } else {
    port.output(slot + 1, slot[0]);
  }
}

int64_t now_ns() { return station().clock().mono_ns(); }
constexpr int64_t kWriteLatenessNs = 1000000;

// Starts the engine timer for `ms`; ms is rounded up to whole ticks, so that the tick's
// truncation never makes the wait shorter than asked by more than one tick.
void arm_timer(SerialOutputQueue& q, int64_t ms) {
  if (ms < kSerialTimerTickMs) ms = kSerialTimerTickMs;
  ms = (ms + kSerialTimerTickMs - 1) / kSerialTimerTickMs * kSerialTimerTickMs;
  q.timer_running = true;
  auto& hooks = serial_queues().timers;
  if (hooks.start) hooks.start(q.spec->timer_id, static_cast<int>(ms));
}

void start_timer(SerialOutputQueue& q, int64_t ms) {
  q.timer_due_ns = now_ns() + ms * 1000000;
  q.timer_running = true;
  auto& hooks = serial_queues().timers;
  if (hooks.start) hooks.start(q.spec->timer_id, static_cast<int>(ms));
}

void stop_timer(SerialOutputQueue& q) {
  q.timer_running = false;
  auto& hooks = serial_queues().timers;
  if (hooks.stop) hooks.stop(q.spec->timer_id);
}

// Frees a slot that left its lane.
void free_slot(CatCommandRing& r, std::size_t index) {
  r.queued[index] = 0;
  r.hold_ms[index] = 0;
  r.not_before_ns[index] = 0;
  r.urgent[index] = 0;
  r.tune[index] = 0;
  r.sequence[index] = std::thread::id();
  r.after_answer[index] = nullptr;
  if (r.is_long[index]) {
    r.is_long[index] = 0;
    r.long_messages[index].clear();
    r.long_messages[index].shrink_to_fit();
  }
}

// Drops the message in flight from the front of its lane; returns what waits for its answer.
std::function<void(bool)> drop_head(SerialOutputQueue& q) {
  uint8_t* slot = q.in_flight;
  if (slot == nullptr) return nullptr;
  const auto index = static_cast<std::size_t>(slot_index(q.ring, slot));
  std::function<void(bool)> after = std::move(q.ring.after_answer[index]);
  if (q.ring.urgent[index]) q.urgent.pop_front();
  else queue_pop(q.queue);
  // A pause kept after this message runs from the moment it was written.
  if (q.ring.hold_ms[index] > 0) {
    const int64_t until = q.last_write_ns + int64_t{q.ring.hold_ms[index]} * 1000000;
    if (until > q.hold_until_ns) q.hold_until_ns = until;
  }
  q.in_flight = nullptr;
  free_slot(q.ring, index);
  return after;
}

int waiting_count(SerialOutputQueue& q) { return queue_count(q.queue) + static_cast<int>(q.urgent.size()); }

// Writes the next message (the urgent lane's first), unless a kept pause or its sender's
// pauses still run: then the timer waits them out first.
void send_next_locked(SerialOutputQueue& q) {
  if (q.in_flight != nullptr) return;
  auto* head = !q.urgent.empty() ? q.urgent.front() : static_cast<uint8_t*>(queue_peek(q.queue));
  if (head == nullptr) return;
  const int64_t now = now_ns();
  const auto head_index = static_cast<std::size_t>(slot_index(q.ring, head));
  int64_t not_before = q.ring.not_before_ns[head_index];
  bool behind_action = false;
  if (not_before != 0) {
    SerialQueuesState& s = serial_queues();
    std::lock_guard<std::mutex> lock(s.actions_lock);
    // An action its sequence handed over before it still waits: the message follows it (the
    // action's run moves the queue on). After an action that ran late, the message keeps its
    // pause after it.
    for (const auto& [due_ns, a] : s.actions)
      if (a.handed < q.ring.handed[head_index] && a.stamp_ns <= not_before) behind_action = true;
    if (!behind_action && not_before >= s.action_ran_stamp_ns) not_before += s.action_ran_late_ns;
  }
  const int64_t due = not_before > q.hold_until_ns ? not_before : q.hold_until_ns;
  if (now < due && due > q.waited_ns) {
    if (q.timer_running && q.timer_due_ns == due) return;  // already waiting for it
    q.timer_due_ns = due;
    // A pause kept after a write made just after a tick ends just after a tick too: that
    // lateness (well under a millisecond) is not rounded up to one more tick.
    arm_timer(q, (due - now - kWriteLatenessNs + 999999) / 1000000);
    return;
  }
  if (behind_action) return;
  write_slot(q, head);
  q.in_flight = head;
  q.last_write_ns = now;
  q.expired_then = nullptr;  // an answer from now on is this message's
  start_timer(q, q.spec->period_ms);
}

// Drops the waiting messages of earlier tunes (never the one in flight); returns how many, and
// adds the sequences they were in to `sequences`.
int drop_tunes_locked(SerialOutputQueue& q, std::vector<std::thread::id>& sequences) {
  int dropped = 0;
  for (auto it = q.urgent.begin(); it != q.urgent.end();) {
    const auto index = static_cast<std::size_t>(slot_index(q.ring, *it));
    if (*it == q.in_flight || !q.ring.tune[index]) {
      ++it;
      continue;
    }
    sequences.push_back(q.ring.sequence[index]);
    free_slot(q.ring, index);
    it = q.urgent.erase(it);
    ++dropped;
  }
  return dropped;
}

// The line for the refusals counted and not yet reported, when one is due (at most one a
// second unless `force`); empty otherwise.
std::string refusal_line_locked(SerialOutputQueue& q, bool force) {
  if (q.refused_unreported == 0) return {};
  const int64_t now = station().clock().mono_ms();
  if (!force && now - q.last_refusal_log_ms < 1000) return {};
  char line[160];
  std::snprintf(line, sizeof line, "%s PORT %s: %d message(s) dropped", q.spec->name, q.refusal_why,
                q.refused_unreported);
  q.refused_unreported = 0;
  q.last_refusal_log_ms = now;
  return line;
}

// Counts a refusal; returns the line to log now (empty while rate-limited to one a second;
// the count is written when the second has passed, by the next refusal or the queue's timer).
std::string note_refusal(SerialOutputQueue& q, const char* why) {
  if (q.refused_unreported > 0 && std::strcmp(why, q.refusal_why) != 0) {
    std::string earlier = refusal_line_locked(q, true);
    q.refusal_why = why;
    ++q.refused_unreported;
    return earlier;
  }
  q.refusal_why = why;
  ++q.refused_unreported;
  return refusal_line_locked(q, false);
}

void log_refusal(const std::string& text) {
  if (text.empty()) return;
  log_printf("[%s][%s][%s]\n", log_time_stamp().c_str(), log_current_channel_stamp().c_str(), text.c_str());
}

}  // namespace

SerialPort& serial_control(SerialPortRole role) { return station().state<SerialControlsState>().ports[role]; }
Resource<int>& serial_resource(SerialPortRole role) { return station().state<SerialControlsState>().resources[role]; }

void serial_resource_opened(SerialPortRole role) {
  Resource<int>& r = serial_resource(role);
  r.wanted = r.open = serial_control(role).port_number();
  r.life.ready(station().clock().mono_ns());
}

SerialQueuesState::SerialQueuesState() {
  for (int i = 0; i < SQ_COUNT; ++i) {
    SerialOutputQueue& q = queues[i];
    q.spec = &kSerialQueueSpecs[i];
    q.queue = queue_create(q.spec->slots);
    ring_init(q.ring, q.spec->slots, q.spec->slot_bytes);
  }
}

SerialQueuesState::~SerialQueuesState() {
  for (SerialOutputQueue& q : queues) queue_destroy(q.queue);
}

SerialQueuesState& serial_queues() { return station().state<SerialQueuesState>(); }

SerialLane serial_tune_begin(SerialLane lane, int* superseded) {
  std::vector<std::thread::id> dropped_sequences;
  for (int id = 0; id < SQ_COUNT; ++id) {
    SerialOutputQueue& q = serial_queues().queues[id];
    std::lock_guard<std::mutex> lock(q.mutex);
    const int dropped = drop_tunes_locked(q, dropped_sequences);
    if (id == SQ_RADIO && superseded != nullptr) *superseded = dropped;
  }
  // The pauses of the earlier tunes it dropped no longer hold this one back, nor what their
  // senders send next: the tune's sequence and theirs start afresh (what still waits
  // keeps its own times and pauses).
  if (!dropped_sequences.empty()) {
    SerialQueuesState& s = serial_queues();
    std::lock_guard<std::mutex> lock(s.sequence_lock);
    s.sequence_ns.erase(lane.sequence);
    for (const std::thread::id& sequence : dropped_sequences) s.sequence_ns.erase(sequence);
  }
  return {SerialSendClass::Tune, lane.sequence};
}

SerialTimerHooks& serial_timer_hooks() { return serial_queues().timers; }

void serial_queue_reset(SerialQueueId id) {
  SerialOutputQueue& q = serial_queues().queues[id];
  std::lock_guard<std::mutex> lock(q.mutex);
  stop_timer(q);
  while (queue_pop(q.queue) != nullptr) {
  }
  q.urgent.clear();
  ring_init(q.ring, q.spec->slots, q.spec->slot_bytes);
  q.in_flight = nullptr;
  q.hold_until_ns = 0;
  q.waited_ns = 0;
  q.expired_then = nullptr;
}

uint8_t* serial_queue_slot_next(SerialQueueId id) {
  SerialOutputQueue& q = serial_queues().queues[id];
  std::lock_guard<std::mutex> lock(q.mutex);
  int index = ring_take(q.ring);
  if (index < 0) index = q.ring.slots;  // the spare scratch slot
  return slot_at(q.ring, index) + 1;
}

int serial_queue_send(SerialQueueId id, SerialLane lane, const uint8_t* bytes, int count) {
  SerialOutputQueue& q = serial_queues().queues[id];
  std::string refusal;
  {
    std::lock_guard<std::mutex> lock(q.mutex);
    if (count < 0 || (count > 0 && bytes == nullptr)) return -1;
    if (count > kSerialMaxMessageBytes) {
      refusal = note_refusal(q, "MESSAGE TOO LONG");
    } else {
      const bool urgent = lane.is_urgent();
      const int lane_count = urgent ? static_cast<int>(q.urgent.size()) : queue_count(q.queue);
      const int index = lane_count < q.spec->slots ? ring_take(q.ring) : -1;
      if (index < 0) {
        refusal = note_refusal(q, "OUTPUT QUEUE FULL");
      } else {
        uint8_t* slot = slot_at(q.ring, index);
        const auto i = static_cast<std::size_t>(index);
        if (count <= slot_capacity(q.ring)) {
          // The message may lie in a scratch slot of this ring, even in this one.
          std::memmove(slot + 1, bytes, static_cast<std::size_t>(count));
          slot[0] = static_cast<uint8_t>(count);
          q.ring.is_long[i] = 0;
        } else {
          q.ring.long_messages[i].assign(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(count));
          q.ring.is_long[i] = 1;
          slot[0] = 0;
        }
        q.ring.queued[i] = 1;
        q.ring.hold_ms[i] = 0;
        const int64_t sequence = sequence_ns(lane.sequence);
        q.ring.not_before_ns[i] = sequence > now_ns() ? sequence : 0;
        q.ring.handed[i] = ++serial_queues().hand_overs;
        q.ring.urgent[i] = urgent ? 1 : 0;
        q.ring.tune[i] = lane.send_class == SerialSendClass::Tune ? 1 : 0;
        q.ring.sequence[i] = lane.sequence;
        if (urgent) q.urgent.push_back(slot);
        else queue_push(q.queue, slot);
        send_next_locked(q);
        return 0;
      }
    }
  }
  log_refusal(refusal);
  return -1;
}

int serial_queue_send_now(SerialQueueId id, const uint8_t* bytes, int count) {
  if (count < 0 || (count > 0 && bytes == nullptr)) return -1;
  SerialOutputQueue& q = serial_queues().queues[id];
  std::lock_guard<std::mutex> lock(q.mutex);
  SerialPort& port = serial_control(q.spec->role);
  if (!port.is_open()) return 0;
  return port.output(bytes, count) == 0 ? 0 : -1;
}

namespace {
void answer(SerialQueueId id, bool refused) {
  SerialOutputQueue& q = serial_queues().queues[id];
  std::function<void(bool)> after;
  {
    std::lock_guard<std::mutex> lock(q.mutex);
    // An answer moves on only the message written to the port, never one that waits out a pause.
    // With none in flight, a refusal may be the late answer of the message written last.
    if (q.in_flight == nullptr) {
      if (!refused || !q.expired_then || now_ns() - q.expired_write_ns > int64_t{kSerialLateRefusalMs} * 1000000)
        return;
      after = std::move(q.expired_then);
      q.expired_then = nullptr;
    } else {
      after = drop_head(q);
      stop_timer(q);
      send_next_locked(q);
    }
  }
  if (after) after(refused);
}
}  // namespace

void serial_queue_ack(SerialQueueId id) { answer(id, false); }
void serial_queue_nak(SerialQueueId id) { answer(id, true); }

bool serial_queue_after_answer(SerialQueueId id, SerialLane lane, uint64_t since, std::function<void(bool)> then) {
  SerialOutputQueue& q = serial_queues().queues[id];
  std::lock_guard<std::mutex> lock(q.mutex);
  uint8_t* tail = nullptr;
  if (lane.is_urgent()) {
    if (!q.urgent.empty()) tail = q.urgent.back();
  } else if (const int waiting = queue_count(q.queue); waiting > 0) {
    tail = static_cast<uint8_t*>(queue_peek_at(q.queue, waiting - 1));
  }
  if (tail == nullptr) return false;
  const auto index = static_cast<std::size_t>(slot_index(q.ring, tail));
  if (q.ring.handed[index] <= since) return false;
  q.ring.after_answer[index] = std::move(then);
  return true;
}

void serial_queue_timer(SerialQueueId id, int timer_id) {
  SerialOutputQueue& q = serial_queues().queues[id];
  std::string refusal;
  std::function<void(bool)> after;
  {
    std::lock_guard<std::mutex> lock(q.mutex);
    if (timer_id != q.spec->timer_id || !q.timer_running) return;
    // Before the deadline (an expiry of an earlier start, or ticks replayed in a burst after
    // the tick fell behind): wait out the rest; the timer stays the one running.
    const int64_t left_ns = q.timer_due_ns - now_ns();
    if (left_ns > int64_t{kSerialTimerTickMs} * 1000000) {
      arm_timer(q, (left_ns + 999999) / 1000000);
      return;
    }
    q.timer_running = false;
    if (q.in_flight != nullptr) {
      after = drop_head(q);
      q.expired_then = after;  // a late refusal is still its answer
      q.expired_write_ns = q.last_write_ns;
    } else {
      // The pause the timer waited out is over (its expiry may come up to a tick early).
      q.hold_until_ns = 0;
      q.waited_ns = q.timer_due_ns;
    }
    send_next_locked(q);
    // Refusals of a burst that the one-a-second limit held back are written once it passed.
    refusal = refusal_line_locked(q, false);
  }
  log_refusal(refusal);
  if (after) after(false);
}

void serial_queue_send_next(SerialQueueId id) {
  SerialOutputQueue& q = serial_queues().queues[id];
  std::lock_guard<std::mutex> lock(q.mutex);
  send_next_locked(q);
}

void serial_queue_hold(SerialQueueId id, SerialLane lane, int ms) {
  if (ms <= 0) return;
  SerialOutputQueue& q = serial_queues().queues[id];
  std::lock_guard<std::mutex> lock(q.mutex);
  // The pause follows the message its sender queued last: the tail of its lane.
  uint8_t* tail = nullptr;
  if (lane.is_urgent()) {
    if (!q.urgent.empty()) tail = q.urgent.back();
  } else if (const int waiting = queue_count(q.queue); waiting > 0) {
    tail = static_cast<uint8_t*>(queue_peek_at(q.queue, waiting - 1));
  }
  if (tail != nullptr) {
    int& hold = q.ring.hold_ms[static_cast<std::size_t>(slot_index(q.ring, tail))];
    if (ms > hold) hold = ms;
    return;
  }
  if (q.last_write_ns == 0) return;
  const int64_t until = q.last_write_ns + int64_t{ms} * 1000000;
  if (until > q.hold_until_ns) q.hold_until_ns = until;
}

void serial_sequence_pause(SerialLane lane, int ms) {
  if (ms <= 0) return;
  const int64_t now = now_ns();
  SerialQueuesState& s = serial_queues();
  std::lock_guard<std::mutex> lock(s.sequence_lock);
  // Sequences whose pauses have all run are forgotten (threads come and go).
  const std::thread::id key = lane.sequence;
  for (auto it = s.sequence_ns.begin(); it != s.sequence_ns.end();)
    it = it->second <= now && it->first != key ? s.sequence_ns.erase(it) : std::next(it);
  int64_t& at = s.sequence_ns[key];
  if (at <= now) {
    // A sequence starts afresh: no lateness of an earlier action reaches its messages.
    std::lock_guard<std::mutex> actions(s.actions_lock);
    s.action_ran_late_ns = 0;
  }
  at = (at > now ? at : now) + int64_t{ms} * 1000000;
}

int64_t serial_sequence_ns(SerialLane lane) {
  const int64_t now = now_ns();
  const int64_t sequence = sequence_ns(lane.sequence);
  return sequence > now ? sequence : now;
}

namespace {

// How much later than its time an action of sequence time `stamp` runs: as late as the last
// action before it ran.
int64_t action_delay_locked(const SerialQueuesState& s, int64_t stamp) {
  return stamp >= s.action_ran_stamp_ns ? s.action_ran_late_ns : 0;
}

// Runs the due actions in order (all of them with `all`), then moves the queues on: a message
// may have waited for one of them. The next one not yet due arms the timer; with no engine
// timer (a harness without one) the calling thread waits for it. One thread runs them at a
// time: a caller that finds another running leaves the actions to it (with `all`, it waits
// for it to finish first); an action that hands over more runs the due ones at once.
void run_actions(bool all) {
  SerialQueuesState& s = serial_queues();
  // Asked for by an action that runs now (a set-up's step that hands over a line, or releases
  // a radio): the due ones run here at once, as for a caller outside an action, and the run
  // around this one goes on after them.
  bool nested = false;
  {
    std::unique_lock<std::mutex> lock(s.actions_lock);
    nested = s.actions_running && s.actions_runner == std::this_thread::get_id();
    if (!nested) {
      if (all) s.actions_idle.wait(lock, [&s] { return !s.actions_running; });
      if (s.actions_running) return;
      s.actions_running = true;
      s.actions_runner = std::this_thread::get_id();
    }
  }
  bool ran = false;
  for (;;) {
    std::function<void()> run;
    int64_t wait_ms = 0;
    bool later = false;  // the next is not due yet: the run around this one sees to it
    {
      std::lock_guard<std::mutex> lock(s.actions_lock);
      if (s.actions.empty()) {
        if (!nested) s.actions_running = false;
        break;
      }
      auto it = s.actions.begin();
      const int64_t now = now_ns();
      const int64_t stamp = it->second.stamp_ns;
      const int64_t delayed = stamp + action_delay_locked(s, stamp);
      const int64_t due = delayed > it->first ? delayed : it->first;
      if (due > now && !all && nested) {
        later = true;
      } else if (due > now && !all) {
        wait_ms = (due - now + 999999) / 1000000;
        if (s.timers.start) s.actions_running = false;
      } else {
        // Lateness within a tick is the timers' own grain, as for the queues' pauses.
        const int64_t late = now - stamp - int64_t{kSerialTimerTickMs} * 1000000;
        s.action_ran_stamp_ns = stamp;
        s.action_ran_late_ns = late > 0 ? late : 0;
        run = std::move(it->second.run);
        s.actions.erase(it);
      }
    }
    if (run) {
      run();
      ran = true;
      continue;
    }
    if (later) break;
    if (auto& start = s.timers.start) {
      start(EV_SERIAL_SEQUENCE_TIMER, static_cast<int>(wait_ms));
      break;
    }
    station().clock().sleep_ms(wait_ms);
  }
  s.actions_idle.notify_all();
  if (ran)
    for (int id = 0; id < SQ_COUNT; ++id) serial_queue_send_next(static_cast<SerialQueueId>(id));
}

}  // namespace

void serial_sequence_then(SerialLane lane, std::function<void(SerialLane)> action) {
  if (!action) return;
  SerialQueuesState& s = serial_queues();
  const int64_t now = now_ns();
  const int64_t at = sequence_ns(lane.sequence);
  // Whichever thread runs it, it sends in the lane of the one handing it over.
  auto as_caller = [lane, action = std::move(action)] { action(lane); };
  {
    std::lock_guard<std::mutex> lock(s.actions_lock);
    // Never ahead of an action handed over before it (a line it sets must not be undone by
    // one set earlier). One that is due runs at once, on this thread or the one running them.
    const int64_t stamp = at > now ? at : now;
    int64_t key = stamp;
    if (!s.actions.empty() && s.actions.rbegin()->first > key) key = s.actions.rbegin()->first;
    s.actions.emplace_hint(s.actions.end(), key,
                           SerialQueuesState::SequenceAction{stamp, ++s.hand_overs, std::move(as_caller)});
  }
  run_actions(false);
}

void serial_line_then(SerialLane lane, SerialPortRole role, SerialLine line, bool on) {
  serial_sequence_then(lane, [role, line, on](SerialLane) {
    SerialPort& port = serial_control(role);
    // RTS and DTR may key a transmitter: the transmitter sets them, as lines of another use.
    if (line == SerialLine::Break) port.set_break(on);
    else transmitter_other_line(port, line, on);
  });
}

void serial_sequence_timer() { run_actions(false); }

int64_t serial_sequence_next_due_ns() {
  SerialQueuesState& s = serial_queues();
  std::lock_guard<std::mutex> lock(s.actions_lock);
  if (s.actions.empty()) return 0;
  const auto it = s.actions.begin();
  const int64_t stamp = it->second.stamp_ns;
  const int64_t delayed = stamp + action_delay_locked(s, stamp);
  return delayed > it->first ? delayed : it->first;
}

void serial_sequence_run_waiting() { run_actions(true); }

void serial_queue_write_slot(SerialQueueId id, const uint8_t* slot) {
  SerialOutputQueue& q = serial_queues().queues[id];
  std::lock_guard<std::mutex> lock(q.mutex);
  const uint8_t* block = q.ring.block.data();
  if (slot < block || slot >= block + q.ring.block.size()) return;  // not a slot of this ring
  write_slot(q, slot);
}

int serial_queue_count(SerialQueueId id) {
  SerialOutputQueue& q = serial_queues().queues[id];
  std::lock_guard<std::mutex> lock(q.mutex);
  return waiting_count(q);
}

bool serial_queue_tune_waiting(SerialQueueId id) {
  SerialOutputQueue& q = serial_queues().queues[id];
  std::lock_guard<std::mutex> lock(q.mutex);
  for (uint8_t* slot : q.urgent)
    if (slot != q.in_flight && q.ring.tune[static_cast<std::size_t>(slot_index(q.ring, slot))]) return true;
  return false;
}

int serial_queue_drop_waiting(SerialQueueId id) {
  SerialOutputQueue& q = serial_queues().queues[id];
  std::lock_guard<std::mutex> lock(q.mutex);
  const int total = queue_count(q.queue);
  // The ordinary lane's front stays when it is the message in flight.
  const bool keep_front = q.in_flight != nullptr && !q.ring.urgent[static_cast<std::size_t>(slot_index(q.ring, q.in_flight))];
  std::vector<uint8_t*> kept;
  int dropped = 0;
  for (int k = 0; k < total; ++k) {
    auto* slot = static_cast<uint8_t*>(queue_pop(q.queue));
    if (k == 0 && keep_front) {
      kept.push_back(slot);
      continue;
    }
    free_slot(q.ring, static_cast<std::size_t>(slot_index(q.ring, slot)));
    ++dropped;
  }
  for (uint8_t* slot : kept) queue_push(q.queue, slot);
  return dropped;
}

namespace {
void report_unsent_while_lost(SerialOutputQueue& q) {
  int unsent = 0;
  {
    std::lock_guard<std::mutex> lock(q.mutex);
    std::swap(unsent, q.unsent_while_lost);
  }
  if (unsent == 0) return;
  char line[128];
  std::snprintf(line, sizeof line, "%s PORT: %d message(s) not sent while the device was lost", q.spec->name, unsent);
  log_refusal(line);
}
}  // namespace

void serial_queue_report_unsent_while_lost(SerialPortRole role) {
  for (SerialOutputQueue& q : serial_queues().queues)
    if (q.spec->role == role) report_unsent_while_lost(q);
}

void serial_queues_report_at_shutdown() {
  for (int id = 0; id < SQ_COUNT; ++id) {
    SerialOutputQueue& q = serial_queues().queues[id];
    report_unsent_while_lost(q);
    std::string refusal;
    int waiting = 0;
    {
      std::lock_guard<std::mutex> lock(q.mutex);
      refusal = refusal_line_locked(q, true);
      // The message in flight has been written already.
      waiting = waiting_count(q) - (q.in_flight != nullptr ? 1 : 0);
    }
    log_refusal(refusal);
    if (waiting == 0) continue;
    char line[128];
    std::snprintf(line, sizeof line, "%s PORT: %d message(s) not sent at shut-down", q.spec->name, waiting);
    log_refusal(line);
  }
}

RadioControlFlags& radio_flags() { return station().state<RadioControlFlags>(); }

// The radio being released while another is set up answers to its own parser and timers.
int serial_opt_radio_type() { return driver_radio_type(); }
int serial_opt_emulation_enabled() { return db_get_emulation_enabled(); }
int serial_opt_current_tx_freq() { return db_get_current_tx_freq(); }

}  // namespace vesk
