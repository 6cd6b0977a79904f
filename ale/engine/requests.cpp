#include "ale/engine/requests.h"

#include "ale/engine/engine_queue.h"
#include "ale/engine/overloaded.h"

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <variant>

#include "ale/engine/timer.h"
#include "db/log.h"
#include "platform/station.h"

namespace vesk {

namespace {

// Work handed over while no worker runs: on the caller's thread, one caller at a time, and at
// once when it comes from work already running so.
void run_alone(EngineCalls& c, const std::function<void()>& work) {
  std::lock_guard<std::recursive_mutex> alone(c.alone);
  work();
}

std::string joined(const AddressList& addresses) {
  std::string out;
  for (const std::string& a : addresses) out += (out.empty() ? "" : ",") + a;
  return out;
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

std::string engine_request_text(const EngineRequest& request) {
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
            const char* form = r.form == DataForm::Text ? "text" : r.form == DataForm::Binary ? "binary" : "binary ended";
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
          [](const SoundDeviceChanged& r) {
            return std::string("sound device changed") + (r.output_lost ? " output lost" : "");
          },
      },
      request);
}

ApiState& api_state() { return station().state<ApiState>(); }

int api_queue_create() {
  engine_queue_set_api_capacity(kApiQueueSize);
  return 1;
}

int engine_request(EngineRequest request) {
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
  const bool found = engine_queue_take_first(
      [](const EngineItem& i) { return std::holds_alternative<EngineRequest>(i); }, &item);
  if (found) *out = std::get<EngineRequest>(std::move(item));
  return found;
}

int api_queue_count() { return engine_queue_api_count(); }

int api_current_expiries(int event_number) {
  return engine_queue_expiries_of(
      event_number, [](const TimerExpiry& t) { return timer_expiry_is_current(t.number, t.generation); });
}

uint64_t engine_hand_over_post(EngineItem item, bool* alone) {
  EngineCalls& c = api_state().calls;
  std::lock_guard<std::mutex> lock(c.mutex);
  *alone = false;
  if (c.worker == std::this_thread::get_id()) return 0;
  if (!c.worker_running) {
    *alone = true;
    return 0;
  }
  // Posted under the lock, so tickets reach the queue in their order: the worker's last ticket
  // run tells every caller before it that its item has run.
  const uint64_t ticket = ++c.posted;
  if (auto* w = std::get_if<HandedWork>(&item)) w->ticket = ticket;
  if (auto* r = std::get_if<WaitedRequest>(&item)) r->ticket = ticket;
  engine_queue_post(std::move(item));
  return ticket;
}

bool engine_hand_over_wait(uint64_t ticket, EngineItem* left) {
  EngineCalls& c = api_state().calls;
  {
    std::unique_lock<std::mutex> lock(c.mutex);
    const auto run = [&] { return c.done >= ticket; };
    c.done_cv.wait(lock, [&] { return run() || !c.worker_running; });
    if (run()) return true;
  }
  // The worker ended first: the item may still be queued, for the caller to run.
  return !engine_queue_take_work(ticket, left);
}

void engine_hand_over_done(uint64_t ticket) {
  if (ticket == 0) return;
  EngineCalls& c = api_state().calls;
  {
    std::lock_guard<std::mutex> lock(c.mutex);
    if (ticket > c.done) c.done = ticket;
  }
  c.done_cv.notify_all();
}

void engine_call(std::function<void()> work) {
  bool alone = false;
  const uint64_t ticket = engine_hand_over_post(HandedWork{0, work}, &alone);
  if (ticket == 0) {
    if (alone) run_alone(api_state().calls, work);
    else work();
    return;
  }
  EngineItem left;
  if (!engine_hand_over_wait(ticket, &left)) run_alone(api_state().calls, std::get<HandedWork>(left).work);
}

void engine_call_past_gate(std::function<void()> work) {
  EngineCalls& c = api_state().calls;
  std::unique_lock<std::mutex> lock(c.mutex);
  if (!c.worker_running || c.worker == std::this_thread::get_id()) {
    lock.unlock();
    engine_call(std::move(work));  // at once, or alone while no worker runs
    return;
  }
  auto ran = std::make_shared<bool>(false);
  engine_queue_post(HandedWork{0,
                               [work = std::move(work), ran] {
                                 work();
                                 EngineCalls& calls = api_state().calls;
                                 {
                                   std::lock_guard<std::mutex> done(calls.mutex);
                                   *ran = true;
                                 }
                                 calls.done_cv.notify_all();
                               },
                               true});
  c.done_cv.wait(lock, [&] { return *ran || !c.worker_running; });
}

void engine_hand_over_work(std::function<void()> work) {
  bool alone = false;
  {
    EngineCalls& c = api_state().calls;
    std::lock_guard<std::mutex> lock(c.mutex);
    alone = !c.worker_running;
    if (!alone && c.worker != std::this_thread::get_id()) {
      engine_queue_post(HandedWork{0, std::move(work)});
      return;
    }
  }
  if (alone) run_alone(api_state().calls, work);
  else work();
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
    c.worker = std::thread::id();
  }
  c.done_cv.notify_all();
}

void engine_calls_worker_thread() {
  EngineCalls& c = api_state().calls;
  std::lock_guard<std::mutex> lock(c.mutex);
  c.worker = std::this_thread::get_id();
}

void api_post_link_up() { engine_request(TransferNotice{LinkNotice::LinkUp}); }
void api_post_link_down() { engine_request(TransferNotice{LinkNotice::LinkDown}); }
void api_post_call_failed() { engine_request(TransferNotice{LinkNotice::CallFailed}); }

}  // namespace vesk
