// Radio control from several threads at once, as on a running station: channel settings
// from the window and the worker, the audio thread's unkey, the operator's muting and keying,
// while the worker polls the ports. Radio control belongs to the worker: the other threads'
// actions are handed to it and run there one at a time; nothing is lost or torn.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "db/options.h"
#include "db/scan.h"
#include "db/tables.h"
#include "platform/serial_fake.h"
#include "platform/station.h"
#include "radio/channel.h"
#include "radio/drivers/radio_types.h"
#include "radio/keying.h"
#include "radio/keying_wire.h"
#include "radio/dispatch.h"
#include "radio/muting.h"
#include "radio/radio_hooks.h"
#include "radio/serial_output.h"
#include "radio/serial_poll.h"
#include "radio/serial_queue.h"
#include "tests/support/child_process.h"

namespace vesk {
namespace {

// The worker of the test: runs the actions handed to it between its polls of the ports, and
// tells each caller when its action has run.
struct Owner {
  std::mutex mutex;
  std::condition_variable cv;
  std::deque<std::function<void()>*> actions;
  std::thread::id id;
  std::atomic<int> ran{0};

  void hand(const std::function<void()>& action) {
    if (std::this_thread::get_id() == id) {
      action();
      return;
    }
    std::function<void()> mine = [&] {
      action();
      ++ran;
    };
    std::unique_lock<std::mutex> lock(mutex);
    actions.push_back(&mine);
    cv.wait(lock, [&] { return std::find(actions.begin(), actions.end(), &mine) == actions.end(); });
  }
  // On the owner: runs what waits.
  void run_waiting() {
    std::unique_lock<std::mutex> lock(mutex);
    while (!actions.empty()) {
      std::function<void()>* a = actions.front();
      lock.unlock();
      (*a)();
      lock.lock();
      actions.pop_front();
      cv.notify_all();
    }
  }
};

TEST(RadioControlThreads, ChannelSettingsKeyingAndMutingAtOnce) {
  test::TempDir dir;
  Station st(dir.path());
  StationScope scope(st);
  auto fake = FakeSerialBackend::install();
  Owner owner;
  std::atomic<bool> owner_ready{false};
  radio_hooks().on_owner = [&owner](const std::function<void()>& action) { owner.hand(action); };
  serial_timer_hooks().start = [](int, int) {};
  serial_timer_hooks().stop = [](int) {};
  db_set_radio_type(DB_IC7000);
  db_set_cat_mute(1);
  SerialPort& radio = serial_control(SERIAL_ROLE_RADIO);
  radio.set_port_number(1);
  ASSERT_EQ(radio.open(), 0);
  for (int n = 1; n <= 4; ++n) {
    ChannelRecord ch{};
    ch.in_use = 1;
    ch.permission = CHANNEL_BX;
    ch.rx_freq_hz = ch.tx_freq_hz = 7000000 + n * 100000;
    ch.rx_mode = ch.tx_mode = n % 2 == 0 ? MODE_USB : MODE_LSB;
    ch.attenuator = n % 2;
    db_store_channel(n, ch);
  }
  constexpr int kRounds = 200;
  std::atomic<bool> stop{false};
  std::vector<std::thread> threads;
  auto on_station = [&](auto body) {
    return std::thread([&st, body] {
      StationScope s(st);
      body();
    });
  };
  std::thread worker([&] {
    StationScope s(st);
    owner.id = std::this_thread::get_id();
    owner_ready = true;
    int i = 0;
    while (!stop) {
      owner.run_waiting();
      // The worker's own channel settings (the scan's), between the others' actions.
      ChannelRecord ch{};
      const int n = 1 + i++ % 4;
      db_copy_channel(n, &ch);
      radio_set_channel(n, ch);
      serial_queue_ack(SQ_RADIO);  // a radio that answers everything at once
      port_poll_input();
    }
    owner.run_waiting();
  });
  while (!owner_ready) std::this_thread::yield();
  // The window's and the commands' tunes, levels and keying by hand.
  for (int t = 0; t < 2; ++t)
    threads.push_back(on_station([t] {
      for (int i = 0; i < kRounds; ++i) {
        ChannelRecord ch{};
        const int n = 1 + (i + t) % 4;
        db_copy_channel(n, &ch);
        if (t == 0) radio_set_channel(n, ch);
        else radio_tune_channel(n, ch);
        radio_set_af_level(i % 256);
      }
    }));
  // The audio thread keys and releases each transmission itself.
  threads.push_back(on_station([] {
    for (int i = 0; i < kRounds; ++i) ptt_on(key_pass_outside_the_station()), ptt_off(key_pass_outside_the_station());
  }));
  threads.push_back(on_station([] {
    for (int i = 0; i < kRounds; ++i) radio_mute_toggle(), ptt_toggle(key_pass_outside_the_station());
  }));
  for (auto& t : threads) t.join();
  stop = true;
  worker.join();
  radio_hooks().on_owner = nullptr;
  // Every action of the other threads was handed to the owner and ran there.
  EXPECT_EQ(owner.ran.load(), 2 * kRounds * 2 + 2 * kRounds);
  if (ptt_is_active() != 0) ptt_off_manual(key_pass_outside_the_station());
  EXPECT_EQ(ptt_is_active(), 0);
  EXPECT_FALSE(fake->written(1).empty());
}

}  // namespace
}  // namespace vesk
