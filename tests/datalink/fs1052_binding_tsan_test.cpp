// The station's data link under threads, on real time: operations from several threads, ticks,
// received bytes and transmission ends reach the link only through the engine's worker, and
// the link's own timers wake the worker when nothing else is posted.
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ale/dispatch/engine.h"
#include "ale/engine/requests.h"
#include "ale/engine/data_link_items.h"
#include "ale/engine/timer.h"
#include "datalink/fs1052_binding.h"
#include "datalink/fs1052_link.h"
#include "db/database.h"
#include "platform/station.h"
#include "tests/support/child_process.h"

namespace vesk {
namespace {

// A station's engine worker and tick on real time, with the link's items bound as the wiring
// binds them.
struct RealTimeLink {
  test::TempDir dir;
  Station st{dir.path()};
  std::atomic<int> sent{0};
  explicit RealTimeLink(bool report_ends) {
    StationScope scope(st);
    db_open();
    fs1052_modem_hooks().transmit = [this, report_ends](std::vector<uint8_t>, const std::string&, bool) {
      ++sent;
      if (report_ends) fs1052_modem_tx_end();  // sent at once
      return true;
    };
    data_link_queue_hooks().work = fs1052_run_work;
    data_link_queue_hooks().indication = fs1052_report_indication;
    timers().hooks.data_link_tick = fs1052_tick;
    timers().hooks.data_link_ticks_until_due = fs1052_ticks_until_due;
    api_queue_create();
    engine_calls_worker(true);
    engine_calls_worker_thread();
    fs1052_open();
    timer_tick_start();
    fs1052_set_own_address("ALFA");
    fs1052_set_remote_address("BRAVO");
    fs1052_enable();
    ale_engine_start_worker(EngineRun::Thread);
  }
  ~RealTimeLink() {
    StationScope scope(st);
    ale_engine_stop();
    timer_tick_stop();
    fs1052_close();
    fs1052_modem_hooks().transmit = nullptr;
  }
  // Waits (at most a minute, for a loaded machine) until `done`.
  template <class F>
  static bool wait_for(F done) {
    for (int i = 0; i < 60000 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return done();
  }
};

TEST(Fs1052BindingThreads, OperationsFromManyThreadsGoThroughTheEnginesWorker) {
  RealTimeLink r(false);
  std::atomic<bool> stop{false};
  std::vector<std::thread> threads;
  threads.emplace_back([&] {
    StationScope s(r.st);
    while (!stop) {
      fs1052_tick();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  threads.emplace_back([&] {
    StationScope s(r.st);
    for (int i = 0; i < 200 && !stop; ++i) {
      fs1052_modem_rx_start();
      for (uint8_t b : {0x5C, 0x5C, 0x5C, 0x03, 0x41}) fs1052_modem_rx_byte(b);
      fs1052_modem_tx_end();
    }
  });
  threads.emplace_back([&] {
    StationScope s(r.st);
    const uint8_t msg[] = {4, 'X'};
    for (int i = 0; i < 30; ++i) fs1052_send_message(msg, 2, 0, i, 0);
  });
  // The threads run for at least 1.5 s, and until the link has sent something.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  RealTimeLink::wait_for([&] { return r.sent.load() > 0; });
  stop = true;
  for (auto& t : threads) t.join();
  EXPECT_GT(r.sent.load(), 0);
}

// A message handed over waits for the link's poll, which comes from the link's own ticks alone:
// nothing else is posted meanwhile, so the worker must wake for the tick at which the link acts.
TEST(Fs1052BindingThreads, TheLinksPollWakesTheWorkerByItself) {
  RealTimeLink r(true);
  {
    StationScope scope(r.st);
    const uint8_t msg[] = {4, 'X'};
    fs1052_send_message(msg, 2, 0, 1, 0);
  }
  EXPECT_TRUE(RealTimeLink::wait_for([&] { return r.sent.load() >= 1; })) << "the link never called";
}

}  // namespace
}  // namespace vesk
