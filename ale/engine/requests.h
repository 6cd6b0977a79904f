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

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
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
  // Each request asked from outside the engine (whoever typed it: a command line, a script, the
  // host port, the window), as it is posted, on the poster's thread; not the engine's own posts
  // (a held call or text given again, a remote command's reply). The simulator's message ledger
  // follows every message from here.
  std::function<void(const EngineRequest& request)> asked;
};

// Work that another thread hands to the engine's worker and waits for: the link state, radio
// control and what changes them belong to one thread, the owner, so work asked from any other
// thread runs there. The work itself waits in the engine's queue.
//
// The owner: the worker while it runs; before it starts, the thread named to stand for it (a
// station's start-up) or, with none named, the thread that made the station (a stepped harness
// steps the queue on it); after the worker's end, the thread that ended it. Another thread's
// work waits in the queue for the owner to take it; once the worker has ended, nobody takes
// it, and it is not run.
struct EngineCalls {
  // Keeps apart the engine's worker, which marks the work it has run, and the threads that
  // hand it work: those that wait for it (the command executor, the host port's listener, the
  // thread starting or stopping the station) and those that do not (the audio and device
  // threads' radio actions, the data link's posts).
  std::mutex mutex;
  std::condition_variable done_cv;
  uint64_t posted = 0;
  std::set<uint64_t> waiting;  // tickets posted whose work has not run
  bool worker_running = false;
  bool worker_ended = false;
  std::thread::id owner;  // named; none: see above
};

struct ApiState {
  ApiHooks hooks;
  EngineCalls calls;
  // The thread running an engine item now (none between items): what it posts is the engine's own.
  std::atomic<std::thread::id> item_thread{};
};

// Tells the `asked` hook of a request posted from outside the engine.
void api_note_asked(const EngineRequest& request);
// Marks the calling thread as running an engine item for the scope's life.
class EngineItemScope {
 public:
  EngineItemScope();
  ~EngineItemScope();
  EngineItemScope(const EngineItemScope&) = delete;
  EngineItemScope& operator=(const EngineItemScope&) = delete;

 private:
  std::thread::id outer_;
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
// Whether the calling thread is the engine's owner (EngineCalls), which runs handed work at once.
bool engine_on_owner();
// Runs `work` on the engine's owner and returns once it has run (radio control's own actions,
// and tests; an operation of the engine is a request, engine_request_wait): at once on the
// owner, else queued for it. While no worker runs, the owner's step is waited for at most
// kHandOverWaitLimitMs; work the owner has not taken by then, or that is handed over after the
// worker's end, is taken back and not run. The caller must hold no lock that the owner takes.
void engine_call(std::function<void()> work);
// Runs `work` on the owner ahead of what a radio set-up's gate holds there, but never ahead of a
// request queued before it that the gate holds: it runs right behind those. A caller that waits
// for the lines of the requests it has posted, not for a set-up's pauses nor for the work radio
// control puts off until the set-up's end.
void engine_call_behind_requests(std::function<void()> work);
// The worker's side: runs handed work taken from the queue and tells its caller.
void engine_run_work(HandedWork work);

// The steps of a hand-over that its caller waits for (engine_call, engine_request_wait): the
// item (HandedWork or WaitedRequest) posted with a new ticket (Queued); or nothing posted, the
// caller being the owner, which runs the work itself at once (Here), or the worker having ended
// (Refused). Then the wait for the ticket's item to have run (false: it did not run, and was
// taken back from the queue); and the owner's mark that the ticket's item has run (ticket 0:
// nobody waits).
enum class HandOver { Here, Queued, Refused };
HandOver engine_hand_over_post(EngineItem item, uint64_t* ticket);
bool engine_hand_over_wait(uint64_t ticket);
void engine_hand_over_done(uint64_t ticket);
// How long a hand-over waits for an owner that steps the queue itself (no worker runs).
inline constexpr int64_t kHandOverWaitLimitMs = 10000;
// The worker's start (running: handed work waits for it, and no thread is the owner until one
// says so with engine_calls_worker_thread) and end (the calling thread is the owner from then
// on, and work handed over by others is not run).
void engine_calls_worker(bool running);
// Names the calling thread the owner: the worker before its first step; a station's start-up
// thread, which stands for the worker until the worker starts, so work handed over meanwhile by
// threads already started waits for the worker.
void engine_calls_worker_thread();

void api_post_link_up();
void api_post_link_down();
void api_post_call_failed();

}  // namespace vesk
