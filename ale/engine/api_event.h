// API events: the requests that threads put to the engine.
//
// Any thread that wants the engine to act (window, command interpreter, host port, the voice
// detector, the transfer queue) allocates an ApiEvent, fills it and posts it; from then on the
// engine's queue (ale/engine/engine_queue.h) owns it, and the worker runs it by kind in its
// turn among everything else posted, then frees it (ale/dispatch/api_dispatch.h).
#pragma once

#include <atomic>
#include <cstdint>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "ale/engine/engine_queue.h"
#include "db/database.h"

namespace vesk {

inline constexpr int kApiMaxAddresses = 20;

enum ApiEventKind : int {
  API_CANCELLED = 1,
  API_TIMER_EXPIRY = 2,
  API_CALL = 3,
  API_CLEAR = 4,
  API_GLOBAL_ALLCALL = 5,
  API_SELECTIVE_ALLCALL = 6,
  API_GLOBAL_ANYCALL = 7,
  API_SELECTIVE_ANYCALL = 8,
  API_DBM_DATA = 9,
  API_DTM_DATA = 10,
  API_AMD = 11,
  API_QUEUED_TRANSFER = 12,
  API_FILE_SEND = 13,
  API_CHANNEL = 14,
  API_OWN_ADDRESS = 15,
  API_OTHER_ADDRESS = 16,
  API_NET = 17,
  API_START_SCANNING = 20,
  API_STOP_SCANNING = 21,
  API_TOGGLE_SCANNING = 22,
  API_LINK_DOWN = 23,
  API_LINK_UP = 24,
  API_CALL_FAILED = 25,
  API_VOICE_DETECTED = 26,
};

// sub_op of kinds 9 and 10, and of kinds 14 to 17.
inline constexpr int API_DATA_TEXT = 0;
inline constexpr int API_DATA_BINARY = 1;
// Binary data followed by a null block of its own, both queued or neither.
inline constexpr int API_DATA_BINARY_ENDED = 2;
inline constexpr int API_RECORD_ADD = 3;
inline constexpr int API_RECORD_DELETE = 4;

// The head of an event; payload_length bytes of payload follow it in the same block, and one
// more byte that is always 0, so a text payload is terminated inside the record.
struct ApiEvent {
  int kind;
  int source;
  int form;
  char addresses[kApiMaxAddresses][kAddressFieldSize];
  int address_count;
  int param;
  int sub_op;
  int payload_length;
  // Timer expiries only: the generation of the timer that posted it (0: not from a timer
  // slot). An expiry whose timer was stopped or restarted since is stale and ignored.
  uint64_t generation;
  // The payload room that api_alloc gave; payload_length is bounded by it at dispatch.
  int payload_capacity;

  char* payload() { return reinterpret_cast<char*>(this + 1); }
  const char* payload() const { return reinterpret_cast<const char*>(this + 1); }
};

// What the dispatcher hands to the queued-transfer layer above the engine.
struct ApiHooks {
  // Kind 12: a message to queue for delivery over the data link.
  std::function<void(const ApiEvent& event)> queued_transfer;
  // Kinds 24, 23 and 25 as the transfer queue's events 0 link up, 1 link down, 2 call failed.
  std::function<void(int event)> transfer_event;
};

// Work that another thread hands to the engine's worker and waits for: the link state and
// what changes it belong to the worker, so a command that acts on them runs there. The work
// itself waits in the engine's queue.
struct EngineCalls {
  std::mutex mutex;
  std::condition_variable done_cv;
  uint64_t posted = 0;
  uint64_t done = 0;  // the last ticket run (in order)
  bool worker_running = false;
  std::thread::id worker;
  // While no worker runs, handed work runs on its callers' threads one at a time (work handed
  // over from inside such work runs at once).
  std::recursive_mutex alone;
};

struct ApiState {
  ApiHooks hooks;
  EngineCalls calls;
};

ApiState& api_state();

// A cleared event with room for payload_length bytes of payload; null when the length is
// negative or the memory is not there (the producer then posts nothing).
ApiEvent* api_alloc(int payload_length);
void api_free(ApiEvent* event);
// Lets the engine's queue take up to 256 API events (requests and timer expiries).
int api_queue_create();
// Queues the event; a full queue frees it and logs the overflow. The producer never touches
// a posted event again. A timer expiry (kind 2) is queued as the typed expiry. Returns 1 when
// queued.
int api_post(ApiEvent* event);
// Queues a timer expiry without allocating; a full queue logs the overflow. Returns 1 when
// queued.
int api_post_timer_expiry(int event_number, uint64_t generation);
// Takes the oldest queued request, leaving the other items (for harnesses without the worker).
ApiEventPtr api_pop();
// The requests and timer expiries queued.
int api_queue_count();
// The queued expiries of this number that are still current (no stop or restart since).
int api_current_expiries(int event_number);
// Runs `work` on the engine's worker and returns once it has run. On the worker itself, and
// while no worker thread runs (a stepped harness, after the worker's end), it runs at once on
// the calling thread, one such caller at a time. The caller must hold no lock that the worker
// takes.
void engine_call(std::function<void()> work);
// The worker's side: runs handed work taken from the queue and tells its caller.
void engine_run_work(HandedWork work);
// The worker's start (running: handed work waits for it) and end (not running: waiting
// callers then run their work themselves). Either way no thread is the worker until one
// says so with engine_calls_worker_thread.
void engine_calls_worker(bool running);
// Called on the worker thread before its first step: its own hand-overs run at once. A
// station's start-up thread calls it too: it stands for the worker until the worker starts,
// so work handed over meanwhile by threads already started waits for the worker.
void engine_calls_worker_thread();

void api_post_link_up();
void api_post_link_down();
void api_post_call_failed();

}  // namespace vesk
