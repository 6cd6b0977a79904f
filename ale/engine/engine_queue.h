// The engine's event queue: the one ordered stream of work into the engine's worker.
//
// Every thread that wants the engine to act posts a typed item here: the word receiver and
// the transmit side (a received word, a frame's begin or end, the end of a transmission), the
// tick (a timer expiry), any thread with an API request (window, command interpreter, host
// port, transfer queue), a thread that waits for its request to have run (engine_request_wait)
// or hands the worker radio control's work (engine_call),
// and the data link (its work, ticks and indications: ale/engine/data_link_items.h). The one
// worker takes the items in the order they were posted and waits on the queue's wake-up while
// it is empty. Items are held by value or owned by the queue, so no
// producer touches an item once posted.
//
// The word layer below posts its events through its hook (WordQueueHooks::post_event), bound to
// engine_queue_post_word; a request is only carried here (ale/engine/requests.h defines the
// request types).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <variant>
#include <vector>

#include "ale/engine/data_link_items.h"
#include "ale/engine/request_types.h"
#include "ale/words/word_events.h"
#include "platform/wake.h"

namespace vesk {

inline constexpr int kApiQueueSize = 256;         // requests and timer expiries queued at most

// Who a timer's expiry goes to: the module that started it, whose handler the worker calls
// with the timer's number.
enum class TimerOwner : uint8_t {
  Link,                // the link state machine: its protocol timers and delayed initiations
  VoiceId,             // the voice identification's period
  Radio,               // radio control: serial ports' time-outs and pacing, set-up steps, keep-alive
  LqaAgeing,           // the one-minute ageing and the sounding schedule
  RemoteReply,         // a remote command's reply, told by its number
  AmdRetry,            // the AMD automatic retry
  KeyTransmitter,      // keying the transmitter for the frame about to go
  FileTransferReport,  // a received file's report, due 5 s after it
};

// A timer that ran out: its owner, its event number and the generation of the start that
// armed it (0: not from a timer slot). A stop or restart of the number renews its generation,
// so an expiry still queued from before is known as stale when the worker takes it.
struct TimerExpiry {
  TimerOwner owner = TimerOwner::Link;
  int number = 0;
  uint64_t generation = 0;
};

// Work handed to the worker by engine_call; the ticket tells its caller when it has run.
struct HandedWork {
  uint64_t ticket = 0;
  std::function<void()> work;
  // Runs ahead of what the gate of a radio set-up holds (a caller that waits for the worker's
  // current work only).
  bool past_gate = false;
  // Past the gate too, but never ahead of a request queued before it that the gate holds: it
  // runs right behind those (a caller that waits for the requests it has posted, not for a
  // set-up's pauses).
  bool behind_requests = false;
};

// A request whose caller waits for it to have run (engine_request_wait), or one that must not
// be dropped on a full queue (ticket 0: nobody waits). Its ticket is its reply: the worker
// marks it done once the request has run.
struct WaitedRequest {
  uint64_t ticket = 0;
  EngineRequest request;
};

using EngineItem =
    std::variant<EngineEvent, EngineRequest, TimerExpiry, HandedWork, WaitedRequest, DataLinkWork, DataLinkIndication>;

struct EngineQueue {
  EngineQueue() = default;
  EngineQueue(const EngineQueue&) = delete;
  EngineQueue& operator=(const EngineQueue&) = delete;

  // Keeps apart the engine's worker, which takes the items, and every thread that posts them:
  // the audio thread (word events, the data link's bytes), the tick thread (timer expiries), the
  // command executor, the host port's listener and the sound card's device thread.
  std::mutex lock;
  // A ring of items, oldest at `head`; it grows only when handed work fills it.
  std::vector<EngineItem> ring;
  std::size_t head = 0;
  // Changed under the lock, read without it by engine_queue_count: the stepped engine asks
  // every millisecond whether anything waits.
  std::atomic<std::size_t> count{0};
  // Word events and API requests (with timer expiries) are bounded each by their own capacity.
  int word_events = 0;
  int word_capacity = ALE_EVENT_QUEUE_SIZE;
  int api_items = 0;
  int api_capacity = 0;  // no requests until api_queue_create
  // The worker waits on this while the queue is empty; every post notifies it.
  Wakeup wake;
};

EngineQueue& engine_queue();

// Queues the item behind every item posted before it and wakes the worker. Returns false when
// its kind's capacity is full: the item is dropped, nothing else moves.
bool engine_queue_post(EngineItem item);
// Posts a word event (the word layer's hook): false when the word events' capacity is full.
bool engine_queue_post_word(const EngineEvent& event);
// Takes the oldest item; false when none is queued.
bool engine_queue_pop(EngineItem* out);
int engine_queue_count();
// Sets the word events' capacity (clamped to 1..20) and drops the word events queued.
void engine_queue_reset_word_events(int capacity);
// Sets the capacity of API requests and timer expiries together.
void engine_queue_set_api_capacity(int capacity);
int engine_queue_word_event_count();
int engine_queue_api_count();
// The queued expiries of this number that `counts` picks.
int engine_queue_expiries_of(int number, const std::function<bool(const TimerExpiry&)>& counts);
// Whether an item that `match` picks is queued.
bool engine_queue_any(const std::function<bool(const EngineItem&)>& match);
// The gate of a radio set-up, while one runs: requests and handed work wait in the queue in
// their order, save work past the gate; events, timer expiries (the set-up's own pauses among
// them) and the data link's items go on. Takes the oldest item the gate lets through.
bool engine_queue_take_past_gate(EngineItem* out);
// Whether the gate lets a queued item through.
bool engine_queue_any_past_gate();
// Takes the oldest item that `match` picks, leaving the others in their order.
bool engine_queue_take_first(const std::function<bool(const EngineItem&)>& match, EngineItem* out);
// Removes the handed work or waited request of this ticket, if still queued, into `out`.
bool engine_queue_take_work(uint64_t ticket, EngineItem* out);
// Takes the oldest word event, or the oldest API request or timer expiry: for harnesses that
// run one layer without the worker.
bool engine_queue_take_event(EngineEvent* out);
bool engine_queue_take_api(EngineItem* out);

}  // namespace vesk
