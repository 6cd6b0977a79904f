// Push/pop throughput of one LockedQueue between one producer and one consumer thread.
#include <chrono>
#include <cstdio>
#include <thread>

#include "bench/bench_args.h"
#include "db/locked_queue.h"

int main(int argc, char** argv) {
  vesk::bench_args(argc, argv,
                   "Push/pop throughput of one LockedQueue between one producer and one consumer thread.",
                   "", 0);
  using namespace vesk;
  // The items are the values 1 to kItems. None is zero, so no pushed item is the null pointer that
  // queue_pop returns when the queue is empty.
  constexpr int kItems = 2000000;
  for (int capacity : {20, 256, 2000}) {
    LockedQueue* q = queue_create(capacity);
    const auto t0 = std::chrono::steady_clock::now();
    // A null return from queue_push is taken to mean the queue is full: the producer yields and
    // retries the same item.
    std::thread producer([&] {
      for (intptr_t i = 1; i <= kItems; ++i)
        while (queue_push(q, reinterpret_cast<void*>(i)) == nullptr) std::this_thread::yield();
    });
    // With every item delivered once, the checksum is kItems(kItems+1)/2 = 2,000,001,000,000,
    // which fits in a long long.
    long long sum = 0;
    for (int got = 0; got < kItems;) {
      void* p = queue_pop(q);
      if (p == nullptr) {
        std::this_thread::yield();
        continue;
      }
      sum += reinterpret_cast<intptr_t>(p);
      ++got;
    }
    // The timing starts before the thread is created and stops after the join, so both count.
    producer.join();
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("capacity %5d: %d items in %.3f s = %.2f M items/s (checksum %lld)\n", capacity, kItems, s,
                kItems / s / 1e6, sum);
    queue_destroy(q);
  }
  return 0;
}
