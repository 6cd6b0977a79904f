#include "ale/dispatch/engine.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <utility>
#include <variant>

#include "ale/dispatch/api_dispatch.h"
#include "ale/engine/requests.h"
#include "ale/engine/events.h"
#include "ale/engine/timer.h"
#include "ale/frames/frame_events.h"
#include "ale/frames/rx_parser.h"
#include "ale/link/call_setup.h"
#include "ale/link/link_state.h"
#include "ale/link/state_machine.h"
#include "ale/words/word_queue.h"
#include "db/log.h"
#include "db/options.h"
#include "platform/hook.h"
#include "platform/station.h"
#include "radio/radio_setup.h"
#include "radio/serial_poll.h"

namespace vesk {

EngineState& engine() { return station().state<EngineState>(); }

EngineWorker::~EngineWorker() {
  thread.stop();
  if (calls == nullptr) return;
  {
    std::lock_guard<std::mutex> lock(calls->mutex);
    calls->worker_running = false;
    calls->worker_ended = true;
  }
  calls->done_cv.notify_all();
}

StationThread* ale_engine_start_worker(EngineRun run) {
  // The worker's wake-up lives in the engine queue's state: made before the worker's, it is
  // destroyed after it (a station destroys its states newest first), so the worker's stop never
  // wakes a freed queue.
  Wakeup& engine_wake = engine_queue().wake;
  EngineState& s = engine();
  if (!s.started) {
    s.started = true;
    s.stepped = run == EngineRun::Stepped;
    if (run == EngineRun::Thread) {
      station().state<EngineWorker>().calls = &api_state().calls;
      engine_calls_worker(true);
    }
    if (run == EngineRun::Thread) {
      // On real time the worker also runs the timers' ticks, waking for the next one due.
      if (station().clock().real_time()) timer_ticks_on_worker(&engine_wake);
      station().state<EngineWorker>().thread.start(
          station(), "ale-engine", [] { ale_engine_pass(); }, [&engine_wake] { engine_wake.notify(); });
    }
  }
  StationThread& worker = station().state<EngineWorker>().thread;
  return worker.running() ? &worker : nullptr;
}

namespace {

// The gate: while the radio's set-up runs, the requests and the work other threads hand over
// wait in the queue in their order (what they ask of the radio follows the set-up's last
// command); the other items go on (engine_queue_take_past_gate).
// The items the worker may take now: all of them, or those the gate lets through.
bool take_next(EngineItem* item) {
  if (!radio_setup_running()) return engine_queue_pop(item);
  return engine_queue_take_past_gate(item);
}

// Something the worker can take at once.
bool item_ready() {
  if (!radio_setup_running()) return engine_queue_count() > 0;
  return engine_queue_any_past_gate();
}

}  // namespace

void ale_engine_run(EngineItem item) {
  const EngineItemScope scope;
  if (auto* e = std::get_if<EngineEvent>(&item)) {
    ale_engine_dispatch_event(*e);
  } else if (auto* r = std::get_if<EngineRequest>(&item)) {
    api_dispatch(*r);
  } else if (auto* t = std::get_if<TimerExpiry>(&item)) {
    if (timer_expiry_is_current(t->number, t->generation)) api_dispatch_timer(t->owner, t->number);
  } else if (auto* w = std::get_if<HandedWork>(&item)) {
    engine_run_work(std::move(*w));
  } else if (auto* q = std::get_if<WaitedRequest>(&item)) {
    api_run_waited(*q);
  } else if (auto* d = std::get_if<DataLinkWork>(&item)) {
    call_hook(data_link_queue_hooks().work, *d);
  } else if (auto* i = std::get_if<DataLinkIndication>(&item)) {
    call_hook(data_link_queue_hooks().indication, *i);
  }
}

void ale_engine_step() {
  EngineItem item;
  for (int n = engine_queue_count(); n > 0 && take_next(&item); --n) ale_engine_run(std::move(item));
  port_poll_input();
}

void ale_engine_pass() {
  EngineState& s = engine();
  if (!s.worker_announced) {
    s.worker_announced = true;
    engine_calls_worker_thread();
  }
  Clock& clock = station().clock();
  // What the ports brought while this thread was away is read first: an answer that came within
  // its wait (a radio refusing its key) is never taken for silence because the worker ran late
  // and found the wait's expiry due as well.
  port_poll_input();
  // The ticks whose time has come, before what is queued: their expiries are taken with it.
  timer_catch_up();
  ale_engine_step();
  // More to take at once; items the gate holds wait for the set-up's end, which a timer or a
  // port's input brings.
  if (clock.real_time() && item_ready()) return;
  // Nothing queued: wait for a post, for input on a serial port, for the next tick at which a
  // timer or the data link is due, or, while a port is lost, for the next attempt to reopen it
  // (a port's loss wakes the worker through the ports' hook). Ports whose device reports a
  // hang-up are looked at on a short period instead (their descriptor stays ready); a test's
  // fake ports on every millisecond.
  const int64_t now = clock.mono_ns();
  int64_t deadline = std::min(timer_next_due_ns(), port_reopen_due_ns());
  if (!port_input_wait_fds(&s.wait_fds)) deadline = now + kEngineFakePortPollMs * 1000000;
  std::vector<WakeFd> fds;
  fds.reserve(s.wait_fds.size());
  for (const WakeFd& w : s.wait_fds) {
    const bool hung = std::find(s.hung_fds.begin(), s.hung_fds.end(), w.fd) != s.hung_fds.end();
    if (hung) deadline = std::min(deadline, now + kEngineHungPortPollMs * 1000000);
    else fds.push_back(w);
  }
  engine_queue().wake.wait_until(clock, deadline, &fds);
  // A descriptor once hung stays so while the ports' descriptors stay as they are.
  std::vector<int> hung;
  for (const WakeFd& w : s.wait_fds)
    if (std::find(s.hung_fds.begin(), s.hung_fds.end(), w.fd) != s.hung_fds.end()) hung.push_back(w.fd);
  for (const WakeFd& w : fds)
    if (w.hung) hung.push_back(w.fd);
  s.hung_fds = std::move(hung);
}

void ale_engine_dispatch_event(const EngineEvent& event) {
  const int number = event.event;
  if (number <= EV_MIN_EVENT || number >= EV_MAX_EVENT) {
    log_printf("ILLEGAL EVENT ID %d\n", number);
  } else if (number == EV_ALE_WORD) {
    if (event.record.bad == 0) ale_sm_word_heard();
    ale_rx_word(event.record);
  } else if (number == EV_RX_FRAME_BEGIN || number == EV_AQC_FRAME_BEGIN) {
    ale_frame_event(number);
  } else if (number == EV_RX_FRAME_END) {
    // The word receiver's linking protection read the word under no seed: the frame is over.
    ale_parser_step(PARSER_END_OF_FRAME);
  } else if (number == EV_ALE_TX_UNDERUN) {
    ale_link_event(EV_TRANSMISSION_COMPLETE);
    ale_reset_modem();
  } else {
    log_printf("UNKNOWN EVENT ID %.8X\n", static_cast<unsigned>(number));
  }
}

int ale_engine_stop() {
  // The worker ends before anything it uses (sound card, tick, database) is taken down.
  const bool ended = station().state<EngineWorker>().thread.stop(kEngineStopLimitMs);
  // This thread owns what is handed to the engine from now on (others' work is not run), and the
  // tick thread runs the ticks again.
  if (ended) engine_calls_worker(false);
  if (ended) timer_ticks_on_worker(nullptr);
  if (!ended) log_printf("Engine worker did not stop within %d ms\n", static_cast<int>(kEngineStopLimitMs));
  return ended ? 1 : 0;
}

int ale_command_line_add(const std::string& arg) {
  EngineState& s = engine();
  if (arg.size() > 1 && arg[0] == '-') {
    if (static_cast<int>(s.command_line_flags.size()) >= kCommandLineMaxFlags) return 0;
    s.command_line_flags.push_back(arg.substr(1));
    return 1;
  }
  if (s.command_line_plain_kept) return 0;
  s.command_line_plain = arg;
  s.command_line_plain_kept = true;
  return 1;
}

void ale_apply_command_line() {
  EngineState& s = engine();
  // The programs take the host port's -P themselves; every parameter that reaches here is echoed.
  for (const std::string& flag : s.command_line_flags) log_printf("%s\r\n", flag.c_str());
  if (s.command_line_plain_kept) log_printf("%s\r\n", s.command_line_plain.c_str());
}

}  // namespace vesk
