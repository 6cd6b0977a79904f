// Paced serial output queues: the mechanics shared by the five ports that send bytes.
//
// Each `SerialOutputQueue` lets one message at a time leave its port. A message handed to an
// idle port is written at once on the sender's thread; otherwise it waits, and the next one
// leaves when the head is acknowledged (radio and emulation ports) or when the port's pacing
// timer runs out. Messages live in the slots of the port's `CatCommandRing`; the queue holds
// pointers to them.
//
// Soundness rules kept here:
// - one lock per port around every send and every move-on (never held while waiting: port
//   writes do not block), so concurrent senders never share a slot or put two messages in
//   flight;
// - a slot whose message still waits is never handed out again; a send that finds no free
//   slot or a full queue is refused with a failure result and a rate-limited log line;
// - a message longer than a slot is kept whole beside its slot and written in one call;
// - a pacing-timer expiry that comes before the timer's deadline (an expiry of an earlier
//   start, already on its way when an answer moved the queue on, or one that a late tick
//   replayed in a burst) arms the timer again for what is left: the queue always moves on,
//   and never sooner than the timer's period;
// - a pause that a command sequence keeps after a message (`serial_queue_hold`) holds the
//   next message back until the pause has run from the moment that message was written;
// - a sender does not sleep its pauses: it goes on at once, and each message it hands over
//   after a pause carries its sender's sequence time (`serial_sequence_pause`), before which
//   it is not written, so the wire sees what a sleeping sender gave it;
// - what a sequence does that is no message (a port line, a write outside the queue) runs at
//   the sequence time at which it was handed over (`serial_sequence_then`), in the order handed
//   over; a message handed over after such an action is not written before it has run, and when
//   the action ran late the message keeps its pause after it;
// - keying, unkeying, channel tuning and the shut-down's release go in an urgent lane that
//   leaves ahead of every ordinary message still waiting (a backlog of raw commands never
//   holds the transmitter keyed), in their own order and with their pauses; a tune drops the
//   urgent messages of earlier tunes that still wait, so the radio ends on the last channel
//   asked and is on it before the next key.
//
// The engine's timers are reached through `SerialTimerHooks` (installed by the engine, or by a
// test harness); the engine routes expiries to the `*_queue_timer` handlers of
// radio/serial_output.h (see `serial_queue_route_timer`).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "db/locked_queue.h"
#include "platform/resource.h"
#include "platform/serial_port.h"
#include "radio/serial_lane.h"

namespace vesk {

// The six serial ports of the station.
enum SerialPortRole : int {
  SERIAL_ROLE_RADIO = 0,       // radio CAT
  SERIAL_ROLE_PTT = 1,         // PTT lines only (RTS, DTR): no queue
  SERIAL_ROLE_ATU = 2,         // antenna tuner
  SERIAL_ROLE_ANT_SWITCH = 3,  // antenna switch
  SERIAL_ROLE_TNC = 4,
  SERIAL_ROLE_RADIO_EMUL = 5,  // radio emulation port
  SERIAL_ROLE_COUNT = 6,
};

// The serial control of each port: created with the station, opened and closed by the set-up
// and reopen operations.
struct SerialControlsState {
  SerialControlsState() {
    for (Resource<int>& r : resources) r.life.closed();  // nothing wanted before a set-up
  }
  SerialPort ports[SERIAL_ROLE_COUNT];
  // Each port as a resource of the station (platform/resource.h): the number wanted and the one
  // open, and its life, on the one back-off of every resource when its device is lost or missing.
  // The owner of radio control's (the engine's worker); the state may be read anywhere.
  Resource<int> resources[SERIAL_ROLE_COUNT];
};
SerialPort& serial_control(SerialPortRole role);
Resource<int>& serial_resource(SerialPortRole role);
// The port of `role` opened by a set-up on its number: ready, its next loss tried again after the
// first wait once it has worked a while.
void serial_resource_opened(SerialPortRole role);

// The five output queues.
enum SerialQueueId : int { SQ_RADIO = 0, SQ_EMUL, SQ_ATU, SQ_ANT, SQ_TNC, SQ_COUNT };

struct SerialQueueSpec {
  SerialPortRole role;
  const char* name;  // in log lines
  int slots;         // also the queue's capacity
  int slot_bytes;    // length byte + message
  int timer_id;
  int period_ms;
};

// radio 150 x 50, emulation 150 x 50, tuner and antenna switch 110 x 100, TNC 110 x 300.
extern const SerialQueueSpec kSerialQueueSpecs[SQ_COUNT];

// The longest message any port accepts (the TNC message dialog sends up to 64,000 bytes).
inline constexpr int kSerialMaxMessageBytes = 65536;
// Engine timers run in 10 ms ticks: an expiry may come up to one tick early.
inline constexpr int kSerialTimerTickMs = 10;
// A refusal this long after its message was written, past the port's answer period, still
// answers that message (a radio busy with its own work answers late).
inline constexpr int kSerialLateRefusalMs = 1000;

// A tune: drops the waiting messages of earlier tunes on every port (and, when it dropped any,
// starts afresh the sequence of `lane` and those the dropped messages were in). Returns the
// lane its messages go in, marked as this tune's, and how many messages of earlier tunes it
// dropped from the radio queue (their settings never reached the radio) in `superseded`.
SerialLane serial_tune_begin(SerialLane lane, int* superseded = nullptr);

// What runs when a queued message leaves the queue: answered, expired (false) or refused (true);
// after an expiry, once more on a late refusal (true).
using AnswerThen = std::function<void(bool refused)>;

struct CatCommandRing {
  int slots = 0;
  int slot_bytes = 0;
  // 2 x slots + 1 slots: a lane's worth for ordinary messages, one for urgent ones, and a
  // spare scratch slot handed out by `*_slot_next` when every other slot waits (never queued).
  std::vector<uint8_t> block;
  int position = 0;                   // byte offset of the next slot to hand out
  std::vector<uint8_t> queued;        // per slot: 1 from push to drop
  std::vector<std::string> long_messages;  // per slot: a message too long for the slot
  std::vector<uint8_t> is_long;
  std::vector<int> hold_ms;           // per slot: the pause kept after the message (ms)
  std::vector<int64_t> not_before_ns;  // per slot: its sender's sequence time (0: none)
  std::vector<uint64_t> handed;       // per slot: its place in the order of hand-overs
  std::vector<uint8_t> urgent;        // per slot: queued in the urgent lane
  std::vector<uint8_t> tune;          // per slot: a tune's message (a later tune drops it)
  std::vector<std::thread::id> sequence;  // per slot: the sequence its sender was in
  // per slot: what runs when the message leaves the queue, set by `serial_queue_after_answer`
  // (the keying's wait for its key command's answer)
  std::vector<AnswerThen> after_answer;
};

struct SerialOutputQueue {
  std::mutex mutex;
  const SerialQueueSpec* spec = nullptr;
  LockedQueue* queue = nullptr;   // the ordinary lane
  std::deque<uint8_t*> urgent;    // the urgent lane: leaves before anything in `queue`
  CatCommandRing ring;
  bool timer_running = false;
  int64_t timer_due_ns = 0;    // when the running timer's period ends
  // The message written and waiting for its answer or expiry (the front of its lane), or null.
  uint8_t* in_flight = nullptr;
  int64_t last_write_ns = 0;   // when the last queued message was written (0: never)
  int64_t hold_until_ns = 0;   // no message is written before this (a kept pause)
  int64_t waited_ns = 0;       // the moment the timer last waited for (its expiry counts as it)
  // What waited for the answer of the message written last, when that message expired
  // unanswered, and when it was written: a refusal that comes late, before any other message
  // is written, is still its answer.
  AnswerThen expired_then;
  int64_t expired_write_ns = 0;
  // Refusals not yet reported and when the last report was written.
  int unsent_while_lost = 0;  // messages whose turn came while the port's device was lost
  int refused_unreported = 0;
  const char* refusal_why = "";
  int64_t last_refusal_log_ms = -1000000;
};

// The engine's one-shot timers: start (id, ms) replaces a running one of the id, its expiry
// coming back to radio control; start_link the same for a timer whose expiry goes to the link
// state machine (the settle time after a scan step); stop (id).
struct SerialTimerHooks {
  std::function<void(int, int)> start;
  std::function<void(int, int)> start_link;
  std::function<void(int)> stop;
};

struct SerialQueuesState {
  SerialQueuesState();
  ~SerialQueuesState();
  SerialOutputQueue queues[SQ_COUNT];
  SerialTimerHooks timers;
  // Each sequence's time (ns on the station clock), see `serial_sequence_pause`; keyed by the
  // thread it began on (`SerialLane::sequence`).
  std::mutex sequence_lock;
  std::map<std::thread::id, int64_t> sequence_ns;
  // The sequences' actions still to run, by the time they are due at (never before one handed
  // over earlier), and the last one run: its sequence time and how late it ran. The lock is
  // taken after a queue's lock, never held while an action runs.
  struct SequenceAction {
    int64_t stamp_ns;  // its sequence time when handed over
    uint64_t handed;   // its place in the order of hand-overs (messages and actions)
    std::function<void()> run;
  };
  std::mutex actions_lock;
  std::multimap<int64_t, SequenceAction> actions;
  int64_t action_ran_stamp_ns = 0;
  int64_t action_ran_late_ns = 0;
  bool actions_running = false;  // a thread runs actions now: this one
  std::thread::id actions_runner;
  std::condition_variable actions_idle;
  std::atomic<uint64_t> hand_overs{0};
};
SerialQueuesState& serial_queues();
SerialTimerHooks& serial_timer_hooks();  // `serial_queues().timers`

// The mechanics, per queue.
// Empties the queue and its ring and stops its timer.
void serial_queue_reset(SerialQueueId id);
// The next free slot's message area (one byte past its length byte).
uint8_t* serial_queue_slot_next(SerialQueueId id);
// Queues a copy of the message in `lane`, writing it at once when the port is idle. 0, or -1
// when refused (queue full, no free slot, longer than kSerialMaxMessageBytes, negative count).
int serial_queue_send(SerialQueueId id, SerialLane lane, const uint8_t* bytes, int count);
// Writes a copy at once, outside the queue and its timer.
int serial_queue_send_now(SerialQueueId id, const uint8_t* bytes, int count);
// Drops the head, stops the timer, writes the next waiting message.
void serial_queue_ack(SerialQueueId id);
// The same for an answer that refused the head.
void serial_queue_nak(SerialQueueId id);
// Runs `then` when the message handed over last in `lane`'s lane leaves the queue: refused
// (`serial_queue_nak`, `refused` true), answered, or not answered within the port's period
// (false); on the thread that moved the queue on, outside the queue's lock. A message that
// expired unanswered may still be refused late: `then` runs once more (true) on a refusal
// within kSerialLateRefusalMs of its write, when no other message was written since. False, and
// `then` is dropped, when that message was handed over no later than `since` (a `hand_overs`
// count read before it was sent) or has already left. A queue reset drops it unrun.
bool serial_queue_after_answer(SerialQueueId id, SerialLane lane, uint64_t since,
                               std::function<void(bool refused)> then);
// An expiry of the queue's own timer: drops the head and writes the next (a stale expiry
// does nothing).
void serial_queue_timer(SerialQueueId id, int timer_id);
// Writes the head when one waits and starts the timer.
void serial_queue_send_next(SerialQueueId id);
// Keeps a pause of `ms` after the message queued last in `lane`'s lane (or, with none waiting,
// after the message written last): the next message is not written before the pause has run
// from the moment that message was written.
void serial_queue_hold(SerialQueueId id, SerialLane lane, int ms);
// The command sequence of `lane`: a pause of `ms` moves its sequence time on from where it
// stands (the clock, or later while earlier pauses run); messages handed over in it on any
// port are not written before that time. The caller goes on at once.
void serial_sequence_pause(SerialLane lane, int ms);
// The sequence time of `lane`: the clock, or later while its pauses still run.
int64_t serial_sequence_ns(SerialLane lane);
// Something the sequence of `lane` does that is no message (a port line, a write outside the
// queue): run at once when its pauses have run and no action waits, else at its sequence time
// by the engine's timer (on the worker), after every action handed over before it. The caller
// goes on at once; what it hands over next follows the action. The action is given the lane.
void serial_sequence_then(SerialLane lane, std::function<void(SerialLane)> action);
// A line of a port's, set as such an action.
void serial_line_then(SerialLane lane, SerialPortRole role, SerialLine line, bool on);
// The expiry of the actions' timer: runs the actions that are due.
void serial_sequence_timer();
// When the next action that waits is due (0: none waits).
int64_t serial_sequence_next_due_ns();
// Runs at once, in order, the actions that still wait (the station shuts down).
void serial_sequence_run_waiting();
// Writes the message of one slot of the queue's ring (its length byte first) to the port
// when the port is open; nothing when it is closed.
void serial_queue_write_slot(SerialQueueId id, const uint8_t* slot);
// Messages waiting, the one in flight included.
int serial_queue_count(SerialQueueId id);
// True while a message of a tune waits to be written (the one in flight has left).
bool serial_queue_tune_waiting(SerialQueueId id);
// Drops the ordinary messages that wait (not the one in flight); returns how many.
int serial_queue_drop_waiting(SerialQueueId id);
// Logs how many messages of the port's queue could not be written while its device was lost
// ("<PORT> PORT: n message(s) not sent while the device was lost"), when any.
void serial_queue_report_unsent_while_lost(SerialPortRole role);
// The station ends: logs the refusals not yet reported and, for every port, the messages
// that never left ("<PORT> PORT: n message(s) not sent at shut-down"). Called once the
// queues no longer send, so the count stays true.
void serial_queues_report_at_shutdown();
// Routes a timer expiry to the queue handlers (1015, 1025 to 1027, 1042 to 1047, 1088,
// 1089) and the sequences' actions (1091). False for an id that is not theirs.
bool serial_queue_route_timer(int timer_id);

inline constexpr int kTxFreqUnknown = -1;

// Radio control flags read across threads (also by the keying and link code).
struct RadioControlFlags {
  std::atomic<int> ptt_active_flag{0};
  std::atomic<int> radio_linked_flag{0};
  // The transmit frequency last put on the radio; kTxFreqUnknown after a set-up, which tells the
  // radio nothing of it.
  std::atomic<int> radio_last_tx_freq{0};
};
RadioControlFlags& radio_flags();

// Options that the serial layer reads from the station database.
int serial_opt_radio_type();
int serial_opt_emulation_enabled();
int serial_opt_current_tx_freq();

}  // namespace vesk
