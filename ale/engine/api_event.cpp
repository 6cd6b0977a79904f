#include "ale/engine/api_event.h"

#include <cstdlib>
#include <mutex>
#include <new>
#include <utility>
#include <variant>

#include "ale/engine/timer.h"
#include "db/log.h"
#include "platform/station.h"

namespace vesk {

namespace {

void post_empty(int kind) {
  ApiEvent* e = api_alloc(0);
  if (e == nullptr) return;
  e->kind = kind;
  api_post(e);
}

// Work handed over while no worker runs: on the caller's thread, one caller at a time, and at
// once when it comes from work already running so.
void run_alone(EngineCalls& c, const std::function<void()>& work) {
  std::lock_guard<std::recursive_mutex> alone(c.alone);
  work();
}

}  // namespace

void ApiEventFree::operator()(ApiEvent* event) const { api_free(event); }

ApiState& api_state() { return station().state<ApiState>(); }

ApiEvent* api_alloc(int payload_length) {
  if (payload_length < 0) return nullptr;
  // The head, the payload and one byte that stays 0, all cleared.
  void* block = std::calloc(1, sizeof(ApiEvent) + static_cast<std::size_t>(payload_length) + 1);
  if (block == nullptr) return nullptr;
  auto* e = new (block) ApiEvent{};
  e->payload_length = payload_length;
  e->payload_capacity = payload_length;
  return e;
}

void api_free(ApiEvent* event) { std::free(event); }

int api_queue_create() {
  engine_queue_set_api_capacity(kApiQueueSize);
  return 1;
}

int api_post(ApiEvent* event) {
  if (event == nullptr) return 0;
  if (event->kind == API_TIMER_EXPIRY) {
    const TimerExpiry expiry{event->param, event->generation};
    api_free(event);
    return api_post_timer_expiry(expiry.number, expiry.generation);
  }
  // A request that does not fit is freed with the item.
  if (!engine_queue_post(ApiEventPtr(event))) {
    log_printf("ERROR API Queue Overflowed\n");
    return 0;
  }
  return 1;
}

int api_post_timer_expiry(int event_number, uint64_t generation) {
  if (!engine_queue_post(TimerExpiry{event_number, generation})) {
    log_printf("ERROR API Queue Overflowed\n");
    return 0;
  }
  return 1;
}

ApiEventPtr api_pop() {
  EngineItem item;
  const bool found = engine_queue_take_first(
      [](const EngineItem& i) { return std::holds_alternative<ApiEventPtr>(i); }, &item);
  return found ? std::get<ApiEventPtr>(std::move(item)) : nullptr;
}

int api_queue_count() { return engine_queue_api_count(); }

int api_current_expiries(int event_number) {
  return engine_queue_expiries_of(
      event_number, [](const TimerExpiry& t) { return timer_expiry_is_current(t.number, t.generation); });
}

void engine_call(std::function<void()> work) {
  EngineCalls& c = api_state().calls;
  std::unique_lock<std::mutex> lock(c.mutex);
  if (c.worker == std::this_thread::get_id()) {
    lock.unlock();
    work();
    return;
  }
  if (!c.worker_running) {
    lock.unlock();
    run_alone(c, work);
    return;
  }
  const uint64_t ticket = ++c.posted;
  engine_queue_post(HandedWork{ticket, std::move(work)});
  c.done_cv.wait(lock, [&] { return c.done >= ticket || !c.worker_running; });
  if (c.done >= ticket) return;
  // The worker ended first: the work is still queued, and runs here.
  lock.unlock();
  HandedWork mine;
  if (engine_queue_take_work(ticket, &mine)) run_alone(c, mine.work);
}

void engine_run_work(HandedWork work) {
  EngineCalls& c = api_state().calls;
  const uint64_t ticket = work.ticket;
  // Counted as run however the work ends, so its caller never waits on.
  struct Done {
    EngineCalls& c;
    uint64_t ticket;
    ~Done() {
      {
        std::lock_guard<std::mutex> lock(c.mutex);
        c.done = ticket;
      }
      c.done_cv.notify_all();
    }
  } done{c, ticket};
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

void api_post_link_up() { post_empty(API_LINK_UP); }
void api_post_link_down() { post_empty(API_LINK_DOWN); }
void api_post_call_failed() { post_empty(API_CALL_FAILED); }

}  // namespace vesk
