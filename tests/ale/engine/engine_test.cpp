// The engine's worker and its stop, and the command-line parameters it applies: a step runs
// everything queued when it starts, and the worker thread on real time.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "ale/dispatch/api_dispatch.h"
#include "ale/engine/engine_queue.h"
#include "ale/engine/requests.h"
#include "ale/engine/events.h"
#include "ale/engine/timer.h"
#include "db/options.h"
#include "tests/ale/engine_fixture.h"

namespace vesk {
namespace {

using test::EngineFixture;

// The parameters that reach the engine are written to the log, the plain one last; the
// host port's -P is the program's own and changes nothing here.
TEST_F(EngineFixture, CommandLineParametersAreEchoed) {
  const int port = db_get_tcp_port(), autostart = db_get_tcp_autostart();
  for (const char* a : {"-X", "station.qrg", "-Q7"}) EXPECT_EQ(ale_command_line_add(a), 1);
  ale_apply_command_line();
  EXPECT_NE(log_monitor_text().find("station.qrg\r\nQ7\r\nX\r\n"), std::string::npos) << log_monitor_text();
  EXPECT_EQ(db_get_tcp_port(), port);
  EXPECT_EQ(db_get_tcp_autostart(), autostart);
}

TEST_F(EngineFixture, CommandLineKeepsTwentyFlagsAndOnePlainParameter) {
  for (int i = 0; i < kCommandLineMaxFlags; ++i) EXPECT_EQ(ale_command_line_add("-F" + std::to_string(i)), 1);
  EXPECT_EQ(ale_command_line_add("-F20"), 0);
  EXPECT_EQ(ale_command_line_add("first"), 1);
  EXPECT_EQ(ale_command_line_add("second"), 0);
  ale_apply_command_line();
  EXPECT_EQ(count_in_log("F19\r\n"), 1);
  EXPECT_EQ(count_in_log("F20"), 0);
  EXPECT_EQ(count_in_log("first\r\n"), 1);
  EXPECT_EQ(count_in_log("second"), 0);
}

// A step runs what was queued when it began, in the order it was posted, whatever its type;
// what the items post meanwhile waits for the next step.
TEST_F(EngineFixture, EachStepRunsWhatWasQueuedInPostOrder) {
  start_engine();
  EXPECT_EQ(ale_engine_start_worker(EngineRun::Stepped), nullptr);  // stepped: no worker thread
  mark_log();
  // A request that logs its index: a net's deletion out of the table's range.
  auto post_kind = [](int index) { engine_request(DeleteRecord{DbTable::Nets, index}); };
  post_kind(27);
  EngineEvent illegal;
  engine_queue_post(illegal);  // event number 0
  engine_queue_post(HandedWork{0, [&] { post_kind(29); }});
  api_post_timer_expiry(TimerOwner::Radio, 1019, 0);
  post_kind(28);
  ale_engine_step();
  EXPECT_EQ(new_log(),
            "Database request dropped: index 28 out of range\nUNKNOWN TIMER EVENT ID 1019\nILLEGAL EVENT ID 0\n"
            "Database request dropped: index 27 out of range\n");
  mark_log();
  ale_engine_step();
  EXPECT_EQ(new_log(), "Database request dropped: index 29 out of range\n");
  ale_engine_step();  // the queue is empty: nothing
  EXPECT_EQ(count_in_log("Database request dropped"), 3);
}

// The worker thread and the tick on real time: a timer expiry reaches the worker, and the
// stop ends the thread.
TEST(EngineRealTime, WorkerRunsAndStops) {
  test::TempDir d;
  Station s(d.path());
  StationScope scope(s);
  api_queue_create();
  timer_tick_start();
  StationThread* worker = ale_engine_start_worker();
  ASSERT_NE(worker, nullptr);
  EXPECT_TRUE(worker->running());
  timer_start(TimerOwner::Radio, EV_BREAK_TIMER_A, 20);
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (log_monitor_text().find("UNKNOWN TIMER EVENT ID 1019") == std::string::npos &&
         std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(test::EngineFixture::count_in_log("UNKNOWN TIMER EVENT ID 1019\n"), 1);
  EXPECT_EQ(ale_engine_stop(), 1);
  EXPECT_FALSE(worker->running());
  timer_tick_stop();
}

// On real time the tick thread sleeps past ticks at which nothing is due; a timer started
// meanwhile first has those ticks run, so it counts from its own start on the 10 ms grid.
TEST(EngineRealTime, TheTickRunsTheTicksOwedBeforeATimerStarts) {
  test::TempDir d;
  Station s(d.path());
  StationScope scope(s);
  api_queue_create();
  constexpr int kProbe = 1019;
  std::atomic<int64_t> expired_at{-1};
  // Called on each tick after its expiries are posted, before the tick is counted.
  timers().hooks.data_link_tick = [&] {
    if (expired_at.load() < 0 && api_current_expiries(kProbe) > 0) expired_at = timers().tick_count.load();
  };
  timer_tick_start();
  std::this_thread::sleep_for(std::chrono::milliseconds(55));  // at least five ticks owed
  // The ticks owed at the start: a start that a tick boundary passed over is made again.
  Clock& clock = s.clock();
  const auto ticks_due = [&] { return (clock.mono_ns() - timers().tick_origin_ns) / (int64_t{kTickMs} * 1000000); };
  int64_t at_start = -1;
  for (int64_t before = -2; before != at_start;) {
    before = ticks_due();
    timer_start(TimerOwner::Radio, kProbe, 30);
    at_start = ticks_due();
  }
  EXPECT_GE(at_start, 5);
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (expired_at.load() < 0 && std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(expired_at.load(), at_start + 2) << "the third tick after the start";
  timer_tick_stop();
}

// Work that another thread hands to the engine runs on the worker, in order, and its caller
// returns only once it has run; without a worker (not started, or stopped) the engine's owner
// (the thread that made the station, then the one that stopped the worker) runs its own at
// once, and the worker's own hand-over runs at once.
TEST(EngineRealTime, HandedWorkRunsOnTheWorkerAndTheCallerWaitsForIt) {
  test::TempDir d;
  Station s(d.path());
  StationScope scope(s);
  api_queue_create();
  const std::thread::id test_thread = std::this_thread::get_id();
  std::thread::id ran_on;
  engine_call([&] { ran_on = std::this_thread::get_id(); });
  EXPECT_EQ(ran_on, test_thread);  // no worker yet

  ale_engine_start_worker();
  std::mutex m;
  std::vector<int> order;
  std::set<std::thread::id> ran_on_threads;
  std::vector<std::thread> callers;
  for (int i = 0; i < 4; ++i)
    callers.emplace_back([&, i] {
      StationScope caller(s);
      engine_call([&, i] {
        std::lock_guard<std::mutex> hold(m);
        order.push_back(i);
        ran_on_threads.insert(std::this_thread::get_id());
      });
      std::lock_guard<std::mutex> hold(m);
      EXPECT_NE(std::find(order.begin(), order.end(), i), order.end()) << "returned before its work ran";
      EXPECT_EQ(ran_on_threads.count(std::this_thread::get_id()), 0u);
    });
  for (std::thread& t : callers) t.join();
  EXPECT_EQ(order.size(), 4u);
  EXPECT_EQ(ran_on_threads.size(), 1u);  // the worker
  EXPECT_EQ(ran_on_threads.count(test_thread), 0u);
  bool nested = false;
  engine_call([&] { engine_call([&] { nested = true; }); });
  EXPECT_TRUE(nested);

  EXPECT_EQ(ale_engine_stop(), 1);
  engine_call([&] { ran_on = std::this_thread::get_id(); });
  EXPECT_EQ(ran_on, test_thread);
}

// A request whose caller waits for it runs on the worker, the requests of several callers each
// once and in the order they were posted, and each caller returns only once its own has run;
// before the worker starts and after it ends it runs on the caller. The data bar's request is
// taken here for its hook, which tells who ran it.
TEST(EngineRealTime, WaitedRequestsRunOnTheWorkerAndTheirCallersReturnAfterThem) {
  test::TempDir d;
  Station s(d.path());
  StationScope scope(s);
  api_queue_create();
  std::mutex m;
  std::vector<std::string> ran;
  std::set<std::thread::id> ran_on;
  api_state().hooks.data_bar_send = [&](const DataBarSend& r) {
    std::lock_guard<std::mutex> hold(m);
    ran.push_back(r.text);
    ran_on.insert(std::this_thread::get_id());
  };
  const std::thread::id test_thread = std::this_thread::get_id();
  engine_request_wait(DataBarSend{"BRAVO", "before"});
  EXPECT_EQ(ran_on, std::set<std::thread::id>{test_thread});

  ale_engine_start_worker();
  ran_on.clear();
  std::vector<std::thread> callers;
  for (int i = 0; i < 4; ++i)
    callers.emplace_back([&, i] {
      StationScope caller(s);
      for (int k = 0; k < 25; ++k) {
        const std::string text = std::to_string(i) + "." + std::to_string(k);
        engine_request_wait(DataBarSend{"BRAVO", text});
        std::lock_guard<std::mutex> hold(m);
        EXPECT_NE(std::find(ran.begin(), ran.end(), text), ran.end()) << "returned before its request ran";
      }
    });
  for (std::thread& t : callers) t.join();
  EXPECT_EQ(ran.size(), 101u);
  EXPECT_EQ(ran_on.size(), 1u);  // the worker
  EXPECT_EQ(ran_on.count(test_thread), 0u);
  // Each caller's requests in its own order.
  for (int i = 0; i < 4; ++i) {
    int last = -1;
    for (const std::string& t : ran) {
      if (t.rfind(std::to_string(i) + ".", 0) != 0) continue;
      const int k = std::stoi(t.substr(t.find('.') + 1));
      EXPECT_EQ(k, last + 1) << t;
      last = k;
    }
  }

  EXPECT_EQ(ale_engine_stop(), 1);
  ran_on.clear();
  engine_request_wait(DataBarSend{"BRAVO", "after"});
  EXPECT_EQ(ran.back(), "after");
  EXPECT_EQ(ran_on, std::set<std::thread::id>{test_thread});
  api_state().hooks.data_bar_send = nullptr;
}

// While a station starts, its start-up thread stands for the worker: work that a thread started
// meanwhile hands over waits for the worker and never runs beside the start-up. After the
// worker's end, the thread that ended it owns the engine: its own work runs at once, and the
// work another thread hands over is not run (nobody takes it), its caller not kept waiting.
TEST(EngineRealTime, HandedWorkNeverRunsBesideTheStartUpOrAnotherCaller) {
  test::TempDir d;
  Station s(d.path());
  StationScope scope(s);
  api_queue_create();
  engine_calls_worker(true);
  engine_calls_worker_thread();
  std::atomic<bool> early_ran{false};
  std::thread early([&] {
    StationScope caller(s);
    engine_call([&] { early_ran = true; });
  });
  bool own_ran = false;
  engine_call([&] { own_ran = true; });
  EXPECT_TRUE(own_ran);  // the start-up's own work: at once
  while (engine_queue_count() == 0) std::this_thread::yield();
  EXPECT_FALSE(early_ran.load());
  ale_engine_start_worker();
  early.join();
  EXPECT_TRUE(early_ran.load());
  EXPECT_EQ(ale_engine_stop(), 1);

  bool after_ran = false;
  engine_call([&] { after_ran = true; });
  EXPECT_TRUE(after_ran);
  std::atomic<int> late_ran{0};
  std::vector<std::thread> late;
  for (int i = 0; i < 4; ++i)
    late.emplace_back([&] {
      StationScope caller(s);
      engine_call([&] { ++late_ran; });
      engine_call_behind_requests([&] { ++late_ran; });
      engine_request_wait(ResetModem{});
    });
  for (std::thread& t : late) t.join();
  EXPECT_EQ(late_ran.load(), 0);
  EXPECT_EQ(engine_queue_count(), 0);
}

// While a radio set-up runs, its gate holds requests and handed work in their order and lets the
// rest through; work past the gate goes ahead of what it holds, save work that waits for the
// requests posted before it, which goes right behind any the gate holds.
TEST(EngineGate, WorkBehindRequestsNeverPassesARequestTheGateHolds) {
  test::TempDir d;
  Station s(d.path());
  StationScope scope(s);
  api_queue_create();
  auto work = [](int n, bool past_gate, bool behind_requests) {
    return HandedWork{static_cast<uint64_t>(n), [] {}, past_gate, behind_requests};
  };
  // The items taken in turn, through the gate or (the set-up ended) all of them: handed work by
  // its number, any other item as 0.
  auto taken = [](bool gate) {
    std::vector<uint64_t> numbers;
    for (EngineItem item; gate ? engine_queue_take_past_gate(&item) : engine_queue_pop(&item);) {
      const auto* w = std::get_if<HandedWork>(&item);
      numbers.push_back(w != nullptr ? w->ticket : 0);
    }
    return numbers;
  };
  engine_queue_post(work(1, false, false));  // held (radio control's work put off)
  engine_queue_post(work(2, true, true));    // no request held before it
  engine_queue_post(ResetModem{});           // held
  engine_queue_post(work(3, true, true));    // behind the request
  engine_queue_post(work(4, true, false));   // past the gate
  engine_queue_post(TimerExpiry{});          // not held
  EXPECT_EQ(taken(true), (std::vector<uint64_t>{2, 4, 0}));
  EXPECT_EQ(taken(false), (std::vector<uint64_t>{1, 0, 3}));
}

// With no worker (a stepped harness) the thread that made the station owns the engine: work
// that other threads hand over waits for the owner's steps and runs there, one at a time, each
// caller returning once its own has run.
TEST(EngineStepped, HandedWorkWaitsForTheOwnersStepsAndRunsThere) {
  test::TempDir d;
  Station s(d.path());
  StationScope scope(s);
  api_queue_create();
  constexpr int kCallers = 4, kEach = 25;
  std::atomic<int> ran{0};
  std::atomic<int> inside{0};
  std::atomic<int> most{0};
  std::set<std::thread::id> ran_on;  // written on the owner only
  std::vector<std::thread> callers;
  for (int i = 0; i < kCallers; ++i)
    callers.emplace_back([&] {
      StationScope caller(s);
      for (int k = 0; k < kEach; ++k) {
        const int before = ran.load();
        engine_call([&] {
          const int n = ++inside;
          int seen = most.load();
          while (n > seen && !most.compare_exchange_weak(seen, n)) {
          }
          ran_on.insert(std::this_thread::get_id());
          ++ran;
          --inside;
        });
        EXPECT_GT(ran.load(), before) << "returned before its work ran";
      }
    });
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (ran.load() < kCallers * kEach && std::chrono::steady_clock::now() < give_up) ale_engine_step();
  for (std::thread& t : callers) t.join();
  EXPECT_EQ(ran.load(), kCallers * kEach);
  EXPECT_EQ(ran_on, std::set<std::thread::id>{std::this_thread::get_id()});
  EXPECT_EQ(most.load(), 1);
}

// The engine is told of each request asked of it from outside (the simulator's message ledger
// follows every message from there), never of what its own work posts: also where the owner
// runs a waited request or handed work itself, as a stepped harness and the start-up do.
TEST(EngineStepped, OnlyRequestsAskedFromOutsideTheEngineAreTold) {
  test::TempDir d;
  Station s(d.path());
  StationScope scope(s);
  api_queue_create();
  std::vector<std::string> asked;
  api_state().hooks.asked = [&asked](const EngineRequest& r) {
    const auto* bar = std::get_if<DataBarSend>(&r);
    asked.push_back(bar != nullptr ? bar->text : "another request");
  };
  // Each text the engine runs posts a follow-up of its own.
  api_state().hooks.data_bar_send = [](const DataBarSend& r) {
    if (r.text.rfind("own ", 0) != 0) engine_request(DataBarSend{"BRAVO", "own " + r.text});
  };
  engine_request_wait(DataBarSend{"BRAVO", "waited"});  // run here, by the owner
  engine_call([] { engine_request(DataBarSend{"BRAVO", "own handed work"}); });
  engine_request(DataBarSend{"BRAVO", "posted"});
  ale_engine_step();
  ale_engine_step();
  EXPECT_EQ(asked, (std::vector<std::string>{"waited", "posted"}));
  api_state().hooks.asked = nullptr;
  api_state().hooks.data_bar_send = nullptr;
}

}  // namespace
}  // namespace vesk
