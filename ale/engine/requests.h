// Requests: what other threads ask the engine to do.
//
// Any thread that wants the engine to act (window, command interpreter, host port, the voice
// detector, the transfer queue, the link itself) builds one of the request structs
// (ale/engine/request_types.h) and posts it; the engine's queue (ale/engine/engine_queue.h) holds it by value, and the worker
// runs it by its type in its turn among everything else posted (ale/dispatch/api_dispatch.h).
// Each operation has one request: the menu, the panel and the command interpreter post the
// same one, and a caller that must see the action done before it goes on (a command's reply
// follows its action) waits for it with engine_request_wait (ale/dispatch/api_dispatch.h).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "ale/engine/engine_queue.h"
#include "ale/engine/request_types.h"

namespace vesk {

// What the dispatcher hands to the queued-transfer layer above the engine.
struct ApiHooks {
  // A message to queue for delivery over the data link.
  std::function<void(const QueueTransfer& message)> queued_transfer;
  // The link's notices as the transfer queue's events 0 link up, 1 link down, 2 call failed.
  std::function<void(int event)> transfer_event;
  // The host port's AMD (HostAmd), on the worker: sent or kept by the host port.
  std::function<void(const std::string& text)> host_amd;
  // The serial-tone modem's text (SendModemText), on the worker: the data link's layer sends it.
  std::function<void(const SendModemText& request)> modem_text;
  // The data link's remote address set (EnterLinked).
  std::function<void(const std::string& address)> data_link_remote;
  // Whether the link is cleared once the window's message is sent (SendDataMessage).
  std::function<void(bool clear)> clear_when_sent;
  // The data bar's text (DataBarSend), on the worker: the window's layer sends it.
  std::function<void(const DataBarSend& request)> data_bar_send;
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

// Lets the engine's queue take up to 256 requests and timer expiries.
int api_queue_create();
// Queues the request behind everything posted before it; a full queue drops it and logs the
// overflow. Returns 1 when queued.
int engine_request(EngineRequest request);
// Queues a timer expiry for its owner; a full queue logs the overflow. Returns 1 when queued.
int api_post_timer_expiry(TimerOwner owner, int event_number, uint64_t generation);
// Takes the oldest queued request, leaving the other items (for harnesses without the worker);
// false when none is queued.
bool api_take_request(EngineRequest* out);
// The request in one line: its name and the fields it carries (mmi-run --api prints it).
std::string engine_request_text(const EngineRequest& request);
// The requests and timer expiries queued.
int api_queue_count();
// The queued expiries of this number that are still current (no stop or restart since).
int api_current_expiries(int event_number);
// Runs `work` on the engine's worker and returns once it has run (radio control's own actions,
// and tests; an operation of the engine is a request, engine_request_wait). On the worker itself, and
// while no worker thread runs (a stepped harness, after the worker's end), it runs at once on
// the calling thread, one such caller at a time. The caller must hold no lock that the worker
// takes.
void engine_call(std::function<void()> work);
// Runs `work` on the worker ahead of what a radio set-up's gate holds there, and returns once it
// has run (at once on the worker, and while no worker thread runs; not at all when the worker
// ends first): a caller that waits for the worker's current work, not for a set-up's pauses.
void engine_call_past_gate(std::function<void()> work);
// Hands work to the worker without waiting for it: on the worker itself, and while no worker
// thread runs, it runs at once as engine_call's does; else it is queued behind what waits.
void engine_hand_over_work(std::function<void()> work);
// The worker's side: runs handed work taken from the queue and tells its caller.
void engine_run_work(HandedWork work);

// The steps of a hand-over that its caller waits for (engine_call, engine_request_wait):
// the item (HandedWork or WaitedRequest) posted with a new ticket, which is returned; or 0,
// nothing posted, when the caller is to run the work itself at once (on the worker; `*alone`
// set: no worker runs, and the work runs holding EngineCalls::alone). Then the wait for the
// ticket's item to have run (false: the worker ended first and the item, still queued, is
// handed back in `left` for the caller to run); and the worker's mark that the ticket's item
// has run (ticket 0: nobody waits).
uint64_t engine_hand_over_post(EngineItem item, bool* alone);
bool engine_hand_over_wait(uint64_t ticket, EngineItem* left);
void engine_hand_over_done(uint64_t ticket);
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
