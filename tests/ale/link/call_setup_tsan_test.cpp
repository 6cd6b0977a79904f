// The call entry points used from several threads at once (the window, the host port): each
// caller hands its call to the engine's worker, so each call's set-up is whole, never a mix of
// two callers' calls, and the call state is only ever touched on the worker.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "ale/engine/requests.h"
#include "ale/link/call_setup.h"
#include "ale/frames/frame_sections.h"
#include "ale/link/link_state.h"
#include "tests/ale/state_machine_fixture.h"
#include "tests/ale/test_worker.h"

namespace vesk::test {
namespace {

class CallSetupTsanTest : public StateMachineFixture {};

TEST_F(CallSetupTsanTest, ConcurrentCallersHandTheirCallsToTheWorker) {
  db_add_other_address("XYZ", 0, 0, 0);
  start_scanning();
  const TestEngineWorker worker(station_);
  constexpr int kCalls = 200;
  std::vector<std::string> mixed;  // written on the worker only
  int off_worker = 0;
  auto caller = [&](const char* address, const char* text) {
    StationScope scope(station_);
    for (int i = 0; i < kCalls; ++i)
      engine_call([&] {
        if (std::this_thread::get_id() != worker.id()) ++off_worker;
        ale_call_address(address, text);
        if (std::string(ale_first_called_address()) != address || ale_called_list() != std::vector<std::string>{address})
          mixed.push_back(address);
      });
  };
  std::thread a(caller, "ABC", "FROM A");
  std::thread b(caller, "XYZ", "FROM B");
  a.join();
  b.join();
  EXPECT_EQ(off_worker, 0);
  EXPECT_TRUE(mixed.empty()) << mixed.size();
}

}  // namespace
}  // namespace vesk::test
