// The engine's queue with a producer of each item type and the worker's side on threads of
// their own: every item arrives whole, once, and in the order its producer posted it.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <variant>
#include <vector>

#include "ale/engine/requests.h"
#include "platform/station.h"
#include "tests/support/child_process.h"

namespace vesk {
namespace {

// Four producer threads each post kEach numbered items of one item type, from 1 upward. Whenever
// engine_queue_post refuses because that kind is at capacity, the producer yields and tries the
// same item again. The main thread pops concurrently and, for each variant index, checks that
// numbers come 1, 2, 3 with none lost, repeated or reordered. It also checks that every item's
// other fields agree with its number, so a torn copy shows. ThreadSanitizer builds use fewer items
// to keep the run short.
TEST(EngineQueueConcurrency, EachProducersItemsArriveInTheirOrder) {
#ifdef __SANITIZE_THREAD__
  constexpr int kEach = 2000;
#else
  constexpr int kEach = 20000;
#endif
  test::TempDir dir;
  Station st(dir.path(), std::make_unique<SimClock>());
  StationScope scope(st);
  api_queue_create();
  // Posts until the kind's capacity lets the item in.
  auto post = [&](auto make) {
    // Each producer thread enters the station's scope itself; the scope on the main thread does
    // not carry over.
    StationScope s(st);
    for (int i = 1; i <= kEach; ++i)
      while (!engine_queue_post(make(i))) std::this_thread::yield();
  };
  std::vector<std::thread> producers;
  producers.emplace_back(post, [](int i) {
    EngineEvent e;
    e.event = i;
    // The bytes hold the number's low byte, so item 300 fills them all with 44; any other byte
    // means the item arrived torn.
    e.record.raw_bits.fill(static_cast<uint8_t>(i));
    return EngineItem(std::move(e));
  });
  producers.emplace_back(post, [](int i) {
    return EngineItem(EngineRequest(SendAmd{{"A"}, std::to_string(i)}));
  });
  producers.emplace_back(post, [](int i) { return EngineItem(TimerExpiry{TimerOwner::Link, i, static_cast<uint64_t>(i)}); });
  producers.emplace_back(post, [](int i) { return EngineItem(HandedWork{static_cast<uint64_t>(i), [] {}}); });

  int last[4] = {0, 0, 0, 0};
  int taken = 0;
  EngineItem item;
  while (taken < 4 * kEach) {
    if (!engine_queue_pop(&item)) {
      std::this_thread::yield();
      continue;
    }
    ++taken;
    // The variant index picks the slot in last[], which has four entries, one per item type the
    // producers post.
    int kind = static_cast<int>(item.index());
    int seq = 0;
    if (const auto* e = std::get_if<EngineEvent>(&item)) {
      seq = e->event;
      for (uint8_t b : e->record.raw_bits) ASSERT_EQ(b, static_cast<uint8_t>(seq));
    } else if (const auto* r = std::get_if<EngineRequest>(&item)) {
      seq = std::stoi(std::get<SendAmd>(*r).text);
    } else if (const auto* t = std::get_if<TimerExpiry>(&item)) {
      seq = t->number;
      ASSERT_EQ(t->generation, static_cast<uint64_t>(seq));
    } else {
      seq = static_cast<int>(std::get<HandedWork>(item).ticket);
    }
    ASSERT_EQ(seq, last[kind] + 1) << "item type " << kind;
    last[kind] = seq;
  }
  // All 4*kEach items were popped before the join, so both queues must be empty.
  for (auto& p : producers) p.join();
  EXPECT_EQ(engine_queue_count(), 0);
  EXPECT_EQ(api_queue_count(), 0);
}

}  // namespace
}  // namespace vesk
