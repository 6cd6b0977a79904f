/*
 * Turns requests and handed work into items on the engine's queue, and tracks which thread (the
 * owner) may run engine work directly. Requests and timer expiries are posted by value, and the
 * worker or a harness takes them back off the queue. engine_request_text renders each request type
 * on one line. Work handed to the owner gets a ticket from a counter under EngineCalls' mutex and
 * is recorded as waiting; the runner marks it done and wakes waiters through done_cv. The owner is
 * worked out under that mutex from the named thread, the worker's running and ended flags and the
 * station's creator, so engine_calls_worker and engine_calls_worker_thread must bracket the
 * worker's life for waits to end.
 */
#include "ale/engine/requests.h"

#include "ale/engine/engine_queue.h"
#include "ale/engine/overloaded.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <string>
#include <utility>
#include <variant>

#include "ale/engine/timer.h"
#include "db/log.h"
#include "platform/station.h"

namespace vesk {

namespace {

// Under the calls' lock.
bool is_owner(const EngineCalls& c) {
  const std::thread::id me = std::this_thread::get_id();
  // A named owner decides alone. With none named, only the station's creator counts, and only
  // before a worker has started or ended; so while a worker runs unnamed, nobody is the owner and
  // all work queues.
  if (c.owner != std::thread::id()) return c.owner == me;
  return !c.worker_running && !c.worker_ended && station().creator() == me;
}

std::string joined(const AddressList& addresses) {
  std::string out;
  // Puts a comma before every address after the first, so {"A","B"} gives "A,B" and an empty list
  // gives an empty string.
  for (const std::string& a : addresses) out += (out.empty() ? "" : ",") + a;
  return out;
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

std::string engine_request_text(const EngineRequest& request) {
  // Each alternative of the request variant has its own lambda and none takes auto, so a new
  // request type needs a case here or the visit does not compile.
  return std::visit(
      Overloaded{
          [](const PlaceCall& r) { return "call addresses=" + joined(r.addresses) + " text=" + quoted(r.message); },
          [](const ClearLink& r) { return "clear addresses=" + joined(r.addresses) + " text=" + quoted(r.message); },
          [](const Allcall& r) {
            return "allcall channel=" + std::to_string(r.channel) + " selector=" + r.selector + " text=" + quoted(r.text);
          },
          [](const Anycall& r) { return "anycall channel=" + std::to_string(r.channel) + " selector=" + r.selector; },
          [](const SendAmd& r) { return "amd addresses=" + joined(r.addresses) + " text=" + quoted(r.text); },
          [](const QueueData& r) {
            // Any form other than Text and Binary prints as "binary ended".
            const char* form = r.form == DataForm::Text ? "text" : r.form == DataForm::Binary ? "binary" : "binary ended";
            // Only text data is printed in full; binary data shows its byte count alone.
            const std::string what = r.form == DataForm::Text ? "text=" + quoted(std::string(r.data.begin(), r.data.end()))
                                                              : "bytes=" + std::to_string(r.data.size());
            return std::string(r.blocks == DataBlocks::Dtm ? "dtm " : "dbm ") + form + " to=" + r.destination + " " + what;
          },
          [](const QueueTransfer& r) {
            return "transfer to=" + r.destination + " priority=" + std::to_string(r.priority) +
                   " bytes=" + std::to_string(r.data.size());
          },
          [](const SendFile& r) { return "file to=" + r.destination + " path=" + quoted(r.path); },
          [](const StoreChannel& r) { return "store channel rx=" + std::to_string(r.record.rx_freq_hz); },
          [](const AddOwnAddress& r) { return "add own address " + r.address; },
          [](const AddOtherAddress& r) { return "add other address " + r.address; },
          [](const StoreNet&) { return std::string("store net"); },
          [](const DeleteRecord& r) { return "delete record index=" + std::to_string(r.index); },
          [](const StartScanning&) { return std::string("start scanning"); },
          [](const StopScanning&) { return std::string("stop scanning"); },
          [](const ToggleScanning&) { return std::string("toggle scanning"); },
          [](const AbortLink&) { return std::string("abort"); },
          [](const TransferNotice& r) {
            return std::string(r.notice == LinkNotice::LinkUp     ? "link up"
                               : r.notice == LinkNotice::LinkDown ? "link down"
                                                                  : "call failed");
          },
          [](const VoiceDetected&) { return std::string("voice detected"); },
          [](const ClearIndividual& r) { return "clear individual address=" + r.address + " text=" + quoted(r.amd); },
          [](const SendAmdMessage& r) { return "amd message address=" + r.address + " text=" + quoted(r.text); },
          [](const HostAmd& r) { return "host amd text=" + quoted(r.text); },
          [](const SetCalledList& r) { return "called list addresses=" + joined(r.addresses); },
          [](const SendArqText& r) {
            return std::string(r.blocks == DataBlocks::Dtm ? "dtm" : "dbm") + " arq to=" + r.destination +
                   " text=" + quoted(r.text);
          },
          [](const PrepareFileTransfer& r) {
            const char* route = r.route == FileRoute::Dbm ? "dbm" : r.route == FileRoute::Modem ? "modem" : "kept";
            return "file transfer to=" + r.destination + " path=" + quoted(r.path) + " route=" + route +
                   (r.send ? " send" : "");
          },
          [](const AqcOrder& r) {
            // The kind prints as its underlying number, not as a name.
            return "aqc order " + std::to_string(static_cast<int>(r.kind)) + " addresses=" + joined(r.fields.addresses);
          },
          [](const ResetModem&) { return std::string("reset modem"); },
          [](const SendDataMessage& r) {
            return std::string(r.blocks == DataBlocks::Dtm ? "dtm" : "dbm") + " message to=" + r.address +
                   " text=" + quoted(r.text) + (r.broadcast ? " broadcast" : "");
          },
          [](const SendModemText& r) {
            return "modem text to=" + r.destination + " text=" + quoted(r.text) + (r.broadcast ? " broadcast" : "");
          },
          [](const EnterLinked& r) { return "enter linked remote=" + r.remote; },
          [](const DataBarSend& r) {
            return "data bar to=" + r.address + " mode=" + std::to_string(static_cast<int>(r.mode)) +
                   " text=" + quoted(r.text);
          },
          [](const SoundOutputLost&) { return std::string("sound output lost"); },
          [](const TransmissionCut&) { return std::string("transmission cut"); },
          [](const SoundDeviceChanged& r) {
            return std::string("sound device changed") + (r.lost ? " device lost" : "");
          },
      },
      request);
}

ApiState& api_state() { return station().state<ApiState>(); }

int api_queue_create() {
  engine_queue_set_api_capacity(kApiQueueSize);
  // Returns 1 whatever happens; the capacity set here is shared by requests and timer expiries
  // alike.
  return 1;
}

void api_note_asked(const EngineRequest& request) {
  ApiState& s = api_state();
  // Nothing is reported when no hook is set or when the caller is running an engine item
  // (EngineItemScope), so posts made from inside the engine's own work are not counted as asked.
  if (!s.hooks.asked || s.item_thread.load() == std::this_thread::get_id()) return;
  s.hooks.asked(request);
}

// The exchange keeps the thread marked before, so a nested scope restores it on exit instead of
// clearing the mark.
EngineItemScope::EngineItemScope() : outer_(api_state().item_thread.exchange(std::this_thread::get_id())) {}
EngineItemScope::~EngineItemScope() { api_state().item_thread.store(outer_); }

int engine_request(EngineRequest request) {
  // The hook hears the request before the post, so it also sees a request that a full queue then
  // drops.
  api_note_asked(request);
  if (!engine_queue_post(std::move(request))) {
    log_printf("ERROR API Queue Overflowed\n");
    return 0;
  }
  return 1;
}

int api_post_timer_expiry(TimerOwner owner, int event_number, uint64_t generation) {
  if (!engine_queue_post(TimerExpiry{owner, event_number, generation})) {
    log_printf("ERROR API Queue Overflowed\n");
    return 0;
  }
  return 1;
}

bool api_take_request(EngineRequest* out) {
  EngineItem item;
  // Only EngineRequest items are taken; timer expiries and handed work ahead of it stay queued in
  // their order.
  const bool found = engine_queue_take_first(
      [](const EngineItem& i) { return std::holds_alternative<EngineRequest>(i); }, &item);
  if (found) *out = std::get<EngineRequest>(std::move(item));
  return found;
}

int api_queue_count() { return engine_queue_api_count(); }

int api_current_expiries(int event_number) {
  // An expiry queued before a stop or restart carries an old generation and is left out of the
  // count.
  return engine_queue_expiries_of(
      event_number, [](const TimerExpiry& t) { return timer_expiry_is_current(t.number, t.generation); });
}

bool engine_on_owner() {
  EngineCalls& c = api_state().calls;
  std::lock_guard<std::mutex> lock(c.mutex);
  return is_owner(c);
}

HandOver engine_hand_over_post(EngineItem item, uint64_t* ticket) {
  EngineCalls& c = api_state().calls;
  std::lock_guard<std::mutex> lock(c.mutex);
  *ticket = 0;
  // The ticket stays 0 for Here and Refused, which engine_hand_over_done treats as nobody waiting.
  if (is_owner(c)) return HandOver::Here;
  if (c.worker_ended) return HandOver::Refused;
  *ticket = ++c.posted;
  // Entered before the item reaches the queue, so the wait can tell run from not run by the
  // ticket's absence.
  c.waiting.insert(*ticket);
  // The ticket rides inside the item so that whoever runs it can mark it done.
  if (auto* w = std::get_if<HandedWork>(&item)) w->ticket = *ticket;
  if (auto* r = std::get_if<WaitedRequest>(&item)) r->ticket = *ticket;
  engine_queue_post(std::move(item));
  return HandOver::Queued;
}

bool engine_hand_over_wait(uint64_t ticket) {
  EngineCalls& c = api_state().calls;
  // The deadline is fixed once before the loop, so a worker that starts and stops again does not
  // renew it.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(kHandOverWaitLimitMs);
  std::unique_lock<std::mutex> lock(c.mutex);
  for (;;) {
    const auto ran = [&] { return c.waiting.count(ticket) == 0; };
    // A worker takes it in its turn; an owner that steps the queue itself, within the limit.
    c.done_cv.wait(lock, [&] { return ran() || !c.worker_running; });
    // Only a stepping owner, with no worker running and none ended, gets this grace period; it
    // ends early if a worker starts.
    if (!c.worker_running && !c.worker_ended) c.done_cv.wait_until(lock, limit, [&] { return ran() || c.worker_running; });
    if (ran()) return true;
    // A worker started meanwhile takes the item in its turn, so the wait starts over.
    if (c.worker_running) continue;
    // Nobody took it: taken back, unless the owner is running it now.
    EngineItem left;
    lock.unlock();
    const bool taken = engine_queue_take_work(ticket, &left);
    lock.lock();
    // Still queued means it never ran and now never will: it leaves the waiting set and the caller
    // gets false. For example, after the worker's end the first wait returns at once, the grace
    // period is skipped, and the item is taken back here.
    if (taken) {
      c.waiting.erase(ticket);
      return false;
    }
    // Not found means the owner already dequeued it and is running it, so this waits without limit
    // for its mark.
    c.done_cv.wait(lock, ran);
    return true;
  }
}

void engine_hand_over_done(uint64_t ticket) {
  // Ticket 0 was never entered in the waiting set, so there is nothing to mark.
  if (ticket == 0) return;
  EngineCalls& c = api_state().calls;
  {
    std::lock_guard<std::mutex> lock(c.mutex);
    c.waiting.erase(ticket);
  }
  // Notified after the lock is dropped; every waiter rechecks its own ticket.
  c.done_cv.notify_all();
}

namespace {

// Runs the handed work on the owner (at once when the caller is the owner) and returns once it has run.
void call_on_owner(HandedWork handed) {
  uint64_t ticket = 0;
  const HandOver how = engine_hand_over_post(handed, &ticket);
  if (how == HandOver::Here) {
    // Marks the inline run as an engine item, so what the work posts is not reported as asked.
    const EngineItemScope scope;
    handed.work();
  } else if (how == HandOver::Queued) {
    // The result is dropped: work taken back unrun returns the same way as work that ran.
    engine_hand_over_wait(ticket);
  }
}

}  // namespace

// The ticket field starts at 0 and engine_hand_over_post fills it in when the work is queued.
void engine_call(std::function<void()> work) { call_on_owner(HandedWork{0, std::move(work)}); }

void engine_call_behind_requests(std::function<void()> work) {
  // Differs from engine_call only in the two trailing fields set to true.
  call_on_owner(HandedWork{0, std::move(work), true, true});
}

void engine_run_work(HandedWork work) {
  // Counted as run however the work ends, so its caller never waits on.
  struct Done {
    uint64_t ticket;
    ~Done() { engine_hand_over_done(ticket); }
  } done{work.ticket};
  work.work();
}

void engine_calls_worker(bool running) {
  EngineCalls& c = api_state().calls;
  {
    std::lock_guard<std::mutex> lock(c.mutex);
    c.worker_running = running;
    c.worker_ended = !running;
    // Starting clears the owner until engine_calls_worker_thread names one, so in between every
    // caller queues; ending names the caller, which then runs handed work itself.
    c.owner = running ? std::thread::id() : std::this_thread::get_id();
  }
  // Waiters wake to recheck: after the worker's end, their take-back finds the items left unrun.
  c.done_cv.notify_all();
}

void engine_calls_worker_thread() {
  EngineCalls& c = api_state().calls;
  std::lock_guard<std::mutex> lock(c.mutex);
  // No notify here: naming an owner changes who runs work inline, not whether a queued item has
  // run.
  c.owner = std::this_thread::get_id();
}

// These go through engine_request, so the asked hook sees them unless they are posted inside an
// engine item.
void api_post_link_up() { engine_request(TransferNotice{LinkNotice::LinkUp}); }
void api_post_link_down() { engine_request(TransferNotice{LinkNotice::LinkDown}); }
void api_post_call_failed() { engine_request(TransferNotice{LinkNotice::CallFailed}); }

}  // namespace vesk
