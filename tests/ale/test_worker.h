// A worker of a test's own for a station whose engine is stepped: a thread that runs the work
// other threads hand to the engine (engine_call), from its construction to its destruction,
// and leaves the other queued items to the test.
#pragma once

#include <atomic>
#include <thread>
#include <variant>

#include "ale/engine/requests.h"
#include "ale/engine/engine_queue.h"
#include "platform/station.h"

namespace vesk::test {

class TestEngineWorker {
 public:
  explicit TestEngineWorker(Station& station) {
    engine_calls_worker(true);
    thread_ = std::thread([this, &station] {
      StationScope scope(station);
      engine_calls_worker_thread();
      EngineItem item;
      const auto handed = [](const EngineItem& i) { return std::holds_alternative<HandedWork>(i); };
      while (!done_.load()) {
        if (engine_queue_take_first(handed, &item))
          engine_run_work(std::get<HandedWork>(std::move(item)));
        else
          std::this_thread::yield();
      }
    });
  }
  ~TestEngineWorker() {
    done_ = true;
    thread_.join();
    engine_calls_worker(false);
  }
  std::thread::id id() const { return thread_.get_id(); }

 private:
  std::atomic<bool> done_{false};
  std::thread thread_;
};

}  // namespace vesk::test
