// Concurrent senders on one paced queue while the worker moves it on; concurrent sequences
// handing over port actions while the worker runs them on its timer.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "db/options.h"
#include "platform/serial_fake.h"
#include "platform/station.h"
#include "radio/radio_hooks.h"
#include "radio/serial_output.h"
#include "radio/serial_poll.h"
#include "radio/serial_queue.h"
#include "tests/support/child_process.h"
#include "tests/support/serial_harness.h"

namespace vesk {
namespace {

TEST(SerialQueueConcurrency, EveryAcceptedMessageIsWrittenOnceInEachSendersOrder) {
  constexpr int kThreads = 4, kPerThread = 10000;
  test::TempDir dir;
  Station station(dir.path());
  StationScope scope(station);
  auto fake = FakeSerialBackend::install();
  serial_control(SERIAL_ROLE_RADIO).set_port_number(1);
  ASSERT_EQ(serial_control(SERIAL_ROLE_RADIO).open(), 0);

  std::atomic<int> senders_left{kThreads};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      StationScope s(station);
      for (int i = 0; i < kPerThread; ++i) {
        char m[32];
        const int n = std::snprintf(m, sizeof m, "%d:%05d;", t, i);
        // A refused send (queue full) is retried until it is taken.
        while (radio_send(SerialLane::here(), reinterpret_cast<const uint8_t*>(m), n) != 0) std::this_thread::yield();
      }
      --senders_left;
    });
  // The worker: answers move the queue on, and the input poll runs meanwhile.
  std::thread worker([&] {
    StationScope s(station);
    while (senders_left.load() > 0 || serial_queue_count(SQ_RADIO) > 0) {
      if (serial_queue_count(SQ_RADIO) > 0) radio_send_ack();
      else std::this_thread::yield();
      port_poll_input();
    }
  });
  for (auto& th : threads) th.join();
  worker.join();

  std::vector<int> next(kThreads, 0);
  int total = 0;
  for (const auto& [t_ms, bytes] : fake->writes(1)) {
    int t = -1, i = -1;
    ASSERT_EQ(std::sscanf(bytes.c_str(), "%d:%d;", &t, &i), 2) << bytes;
    ASSERT_TRUE(t >= 0 && t < kThreads) << bytes;
    ASSERT_EQ(i, next[static_cast<std::size_t>(t)]) << "thread " << t << " out of order or repeated";
    ++next[static_cast<std::size_t>(t)];
    ++total;
  }
  EXPECT_EQ(total, kThreads * kPerThread);
}

// Each thread's actions (some after pauses, some due at once) run once each, in its order, and
// never two at a time, while the worker runs those whose time has come.
TEST(SerialSequenceConcurrency, EachThreadsActionsRunOnceInItsOrder) {
  constexpr int kThreads = 4, kPerThread = 300;
  test::TempDir dir;
  Station station(dir.path());
  StationScope scope(station);
  std::atomic<bool> timer_armed{false};
  serial_timer_hooks().start = [&](int, int) { timer_armed = true; };
  serial_timer_hooks().stop = [](int) {};
  std::vector<std::vector<int>> ran(kThreads);  // written by the action running
  std::atomic<int> running{0}, overlaps{0}, senders_left{kThreads};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      StationScope s(station);
      for (int i = 0; i < kPerThread; ++i) {
        if (i % 3 == 0) serial_sequence_pause(SerialLane::here(), 1);
        serial_sequence_then(SerialLane::here(), [&, t, i](SerialLane) {
          if (running.fetch_add(1) != 0) ++overlaps;
          ran[static_cast<std::size_t>(t)].push_back(i);
          running.fetch_sub(1);
        });
      }
      --senders_left;
    });
  std::thread worker([&] {
    StationScope s(station);
    while (senders_left.load() > 0 || timer_armed.exchange(false)) {
      serial_sequence_timer();
      std::this_thread::yield();
    }
  });
  for (auto& th : threads) th.join();
  worker.join();
  serial_sequence_run_waiting();
  EXPECT_EQ(overlaps.load(), 0);
  for (int t = 0; t < kThreads; ++t) {
    const std::vector<int>& got = ran[static_cast<std::size_t>(t)];
    ASSERT_EQ(got.size(), static_cast<std::size_t>(kPerThread)) << "thread " << t;
    for (int i = 0; i < kPerThread; ++i) ASSERT_EQ(got[static_cast<std::size_t>(i)], i) << "thread " << t;
  }
}

// Work handed on is sent as the one handing it over sends: the shut-down (its urgent lane) hands
// a raw command to the owner of radio control, which runs it on its own thread, then sends the
// release itself; a step it leaves to its sequence runs later on the engine's timer. Both go
// ahead of the backlog, in the shut-down's order, and the owner's pause holds the shut-down's
// sequence (the shut-down waits for it) and what follows it on the wire.
TEST(SerialLane, WorkHandedOnIsSentInItsCallersLane) {
  test::SerialHarness h;
  db_set_option_int(opt::RADIO_TYPE, 133);  // NONE
  ASSERT_TRUE(h.open(SERIAL_ROLE_RADIO, 1));
  Station& station = h.station();
  radio_hooks().on_owner = [&station](const std::function<void()>& action) {
    std::thread owner([&] {
      StationScope s(station);
      action();
    });
    owner.join();
  };
  const auto send = [](SerialLane lane, const std::string& text) {
    return radio_send(lane, reinterpret_cast<const uint8_t*>(text.data()), static_cast<int>(text.size()));
  };
  for (const char* backlog : {"B1;", "B2;"}) ASSERT_EQ(send(SerialLane::here(), backlog), 0);  // B1 in flight
  {
    const SerialLane shut_down = SerialLane::here().urgent();
    radio_on_owner(shut_down, [&](SerialLane lane) {
      EXPECT_EQ(send(lane, "RAW;"), 0);
      radio_pause_ms(lane, 300);
    });
    EXPECT_EQ(radio_sequence_lead_ms(shut_down), 300);
    ASSERT_EQ(send(shut_down, "REL;"), 0);
    serial_sequence_then(shut_down, [&](SerialLane lane) { EXPECT_EQ(send(lane, "LATE;"), 0); });
  }
  h.run_ms(600);
  EXPECT_EQ(h.fake().writes(1), (std::vector<std::pair<int64_t, std::string>>{
                                    {0, "B1;"}, {50, "RAW;"}, {350, "REL;"}, {400, "LATE;"}, {450, "B2;"}}));
}

}  // namespace
}  // namespace vesk
