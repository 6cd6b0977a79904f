// Two stations, each with its own data-link binding, joined by a byte pipe standing in for
// the serial-tone modem: transmissions take their mode's air time and arrive whole.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ale/dispatch/engine.h"
#include "ale/engine/requests.h"
#include "ale/engine/data_link_items.h"
#include "ale/engine/engine_queue.h"
#include "ale/engine/timer.h"
#include "datalink/fs1052_binding.h"
#include "datalink/fs1052_link.h"
#include "db/database.h"
#include "db/log.h"
#include "db/options.h"
#include "platform/station.h"
#include "tests/support/fs1052_air.h"
#include "tests/support/child_process.h"
#include "tests/support/received_text.h"

namespace vesk {
namespace {

struct PipeStation;

struct PipeModem {
  struct Flight {
    int64_t end_ms;
    std::vector<uint8_t> bytes;
  };
  std::vector<Flight> flights;
  int64_t* now_ms = nullptr;
  int64_t busy_until = 0;
  int resets = 0;
  bool transmit(std::vector<uint8_t> bytes, const std::string& mode) {
    const int64_t start = std::max(*now_ms, busy_until);
    busy_until = start + static_cast<int64_t>(air_seconds(bytes.size(), mode) * 1000);
    flights.push_back({busy_until, std::move(bytes)});
    return true;
  }
  void rx_reset() { ++resets; }
};

struct PipeStation {
  test::TempDir dir;
  std::unique_ptr<Station> st;
  PipeModem modem;
  PipeStation(const char* own, const char* remote, int64_t* now, bool open = true) {
    auto c = std::make_unique<SimClock>();
    st = std::make_unique<Station>(dir.path(), std::move(c));
    StationScope scope(*st);
    db_open();
    const int32_t values[10] = {0, 0, 0, 6, 100, 5, 0, 4, 0, 150};
    db_set_m110_params(values);
    db_set_data_link_mode(1);
    modem.now_ms = now;
    fs1052_modem_hooks().transmit = [this](std::vector<uint8_t> bytes, const std::string& mode, bool) {
      return modem.transmit(std::move(bytes), mode);
    };
    fs1052_modem_hooks().rx_reset = [this] { modem.rx_reset(); };
    // The wiring's binding of the link's items on the engine's queue.
    data_link_queue_hooks().work = fs1052_run_work;
    data_link_queue_hooks().indication = fs1052_report_indication;
    if (open) fs1052_open();
    fs1052_set_own_address(own);
    fs1052_set_remote_address(remote);
    fs1052_enable();
  }
  ~PipeStation() {
    StationScope scope(*st);
    fs1052_close();
    st.reset();
  }
  std::vector<std::string> monitor() {
    StationScope scope(*st);
    auto& s = log_state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return std::vector<std::string>(s.monitor.rbegin(), s.monitor.rend());
  }
  std::string frame_text() {
    StationScope scope(*st);
    auto& s = log_state();
    std::lock_guard<std::mutex> lock(s.mutex);
    std::string all;
    for (const auto& l : s.frame) all += l;
    all = test::received_text(all);  // without the lines' stamps
    return all;
  }
};

struct Pair {
  int64_t now_ms = 0;
  PipeStation a{"ALFA", "BRAVO", &now_ms}, b{"BRAVO", "ALFA", &now_ms};
  // The steps at which a transmission arrived, at each station.
  std::vector<int64_t> arrivals[2];
  // One 10 ms step: arrivals, then each station's tick, then its engine step (no worker thread
  // runs: the link runs at once, what it reports waits on the engine's queue).
  void step() {
    now_ms += 10;
    PipeStation* s[2] = {&a, &b};
    for (int i = 0; i < 2; ++i) {
      auto& fl = s[i]->modem.flights;
      while (!fl.empty() && fl.front().end_ms <= now_ms) {
        auto bytes = std::move(fl.front().bytes);
        fl.erase(fl.begin());
        arrivals[1 - i].push_back(now_ms);
        {
          StationScope scope(*s[1 - i]->st);
          fs1052_modem_rx_start();
          for (uint8_t byte : bytes) fs1052_modem_rx_byte(byte);
          fs1052_modem_rx_end();
        }
        StationScope scope(*s[i]->st);
        fs1052_modem_tx_end();
      }
    }
    for (PipeStation* p : s) {
      StationScope scope(*p->st);
      p->st->sim_clock()->advance_ms(10);
      timer_tick();  // the station's tick drives the link through the wiring's hook ...
      fs1052_tick();  // ... which this test, without the wiring, calls itself
      ale_engine_step();
    }
  }
  bool run_until(const std::function<bool()>& done, double seconds) {
    for (int64_t end = now_ms + static_cast<int64_t>(seconds * 1000); now_ms < end;) {
      step();
      if (done()) return true;
    }
    return false;
  }
  static int count(const std::vector<std::string>& lines, const std::string& what) {
    int n = 0;
    for (const auto& l : lines) n += l.find(what) != std::string::npos ? 1 : 0;
    return n;
  }
};

TEST(Fs1052Binding, MessagesGoOverTheModemAndEachIndicationIsLoggedInTheTickItHappens) {
  Pair p;
  for (int i = 0; i < 3; ++i) {
    StationScope scope(*p.a.st);
    const std::string text = "\x04" "MESSAGE " + std::to_string(i) + "\n";
    fs1052_send_message(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int>(text.size()), 0, 10 + i, 0);
  }
  // Each confirmation is logged in the step in which the peer's acknowledgement arrived.
  std::vector<int64_t> confirmed_at;
  ASSERT_TRUE(p.run_until(
      [&] {
        const int n = Pair::count(p.a.monitor(), "][FS-1052 Message Confirm ID ");
        while (static_cast<int>(confirmed_at.size()) < n) confirmed_at.push_back(p.now_ms);
        return n == 3;
      },
      400));
  for (int64_t t : confirmed_at) {
    SCOPED_TRACE("confirmed at " + std::to_string(t) + " ms");
    ASSERT_FALSE(p.arrivals[0].empty());
    EXPECT_NE(std::find(p.arrivals[0].begin(), p.arrivals[0].end(), t), p.arrivals[0].end())
        << "no transmission from BRAVO arrived in that 10 ms step";
  }
  const auto lines = p.a.monitor();
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(Pair::count(lines, "][FS-1052 Message Confirm ID " + std::to_string(10 + i) + " BRAVO]"), 1);
  EXPECT_EQ(p.b.frame_text(), "MESSAGE 0\nMESSAGE 1\nMESSAGE 2\n");
  // Indications raised together (three messages given up at once) are logged together, in the
  // step that raised them.
  {
    StationScope scope(*p.a.st);
    for (int i = 0; i < 3; ++i) fs1052_send_message(reinterpret_cast<const uint8_t*>("\x04Z"), 2, 0, 20 + i, 0);
    fs1052_disable();
  }
  p.step();
  EXPECT_EQ(Pair::count(p.a.monitor(), "][FS-1052 Message ID 2"), 3);
  EXPECT_EQ(Pair::count(p.a.monitor(), "][FS-1052 Message ID 21 failed BRAVO]"), 1);
}

TEST(Fs1052Binding, AFailedCallFailsTheMessagesWaitingForItsLinkOnly) {
  // A message handed over before a link waits for it; when the call fails it is reported
  // failed (it must not go over the next link, perhaps with another station). A link that
  // stands keeps its message.
  for (const bool link_up : {false, true}) {
    SCOPED_TRACE(link_up ? "link up" : "no link");
    Pair p;
    {
      StationScope scope(*p.a.st);
      if (!link_up) fs1052_disable();
      fs1052_send_message(reinterpret_cast<const uint8_t*>("\x04WAITING\n"), 9, 0, 7, 0);
      fs1052_call_failed();
    }
    p.run_until([&] { return Pair::count(p.a.monitor(), "][FS-1052 Message") == 1; }, 60);
    EXPECT_EQ(Pair::count(p.a.monitor(), "][FS-1052 Message ID 7 failed BRAVO]"), link_up ? 0 : 1);
    EXPECT_EQ(Pair::count(p.a.monitor(), "][FS-1052 Message Confirm ID 7 BRAVO]"), link_up ? 1 : 0);
    if (!link_up) {
      StationScope scope(*p.a.st);
      fs1052_enable();  // the next link sends nothing
    }
    p.run_until([] { return false; }, 5);
    EXPECT_EQ(p.b.frame_text(), link_up ? "WAITING\n" : "");
  }
}

// A transmission the modem cannot make (the TWX mode off) ends the messages under way at
// once, with the reason: nothing goes to the modem and no retry follows (they went on for half
// an hour). With nothing under way, the modem's withdrawal says nothing.
TEST(Fs1052Binding, AMessageTheModemCannotSendFailsAtOnce) {
  Pair p;
  {
    StationScope scope(*p.a.st);
    fs1052_modem_withdrawn("MODEM GONE");
    fs1052_modem_hooks().refusal = [] { return std::string("MODEM GONE"); };
    fs1052_send_message(reinterpret_cast<const uint8_t*>("\x04STUCK\n"), 7, 0, 5, 0);
  }
  ASSERT_TRUE(p.run_until([&] { return Pair::count(p.a.monitor(), "][FS-1052 Message ID 5 failed BRAVO]") == 1; }, 10))
      << ::testing::PrintToString(p.a.monitor());
  EXPECT_EQ(Pair::count(p.a.monitor(), "[FS-1052 ERROR: MODEM GONE: TRANSFER WITH BRAVO ENDED, LINK CLEARED]"), 1);
  p.run_until([] { return false; }, 200);
  EXPECT_TRUE(p.a.modem.flights.empty());
  EXPECT_EQ(Pair::count(p.a.monitor(), "MODEM GONE"), 1);
  EXPECT_EQ(Pair::count(p.a.monitor(), "][FS-1052 Message"), 1);
  EXPECT_EQ(p.b.frame_text(), "");
}

TEST(Fs1052Binding, AsynchronousMessagesReachTheOtherStationsDataPane) {
  Pair p;
  for (PipeStation* s : {&p.a, &p.b}) {
    StationScope scope(*s->st);
    db_set_data_link_mode(0);
    db_set_data_rate("1200S");
  }
  {
    StationScope scope(*p.a.st);
    xfer_send_modem_text("ASYNC HELLO\n", 0);
    // Over the framed buffer: refused with a line, nothing sent.
    std::string big(8000, 'X');
    EXPECT_EQ(m110_send_async(reinterpret_cast<const uint8_t*>(big.data()), big.size()), -1);
  }
  EXPECT_EQ(p.a.modem.flights.size(), 1u);
  EXPECT_EQ(Pair::count(p.a.monitor(), "[MODEM ERROR: ASYNC MESSAGE OF 8000 BYTES REFUSED, AT MOST 7995 FIT]"), 1);
  p.run_until([&] { return p.a.modem.flights.empty(); }, 30);
  EXPECT_EQ(p.b.frame_text().substr(0, 12), "ASYNC HELLO\n");  // the text alone, no data-type byte
  // The asynchronous transmission's end is not the link's.
  StationScope scope(*p.a.st);
  EXPECT_EQ(fs1052_station_link().transmissions_outstanding(), 0);
}

// While the engine's worker runs, the link's work waits for it on the engine's queue, and the
// tick posts one item for the link only on the tick at which the link acts: the worker does not
// wake on the ticks between, nor at all for an idle link.
TEST(Fs1052Binding, WithAWorkerTheLinkRunsOnlyFromTheEnginesQueue) {
  test::TempDir dir;
  Station st(dir.path(), std::make_unique<SimClock>());
  StationScope scope(st);
  db_open();
  int sent = 0;
  fs1052_modem_hooks().transmit = [&sent](std::vector<uint8_t>, const std::string&, bool) { return ++sent > 0; };
  data_link_queue_hooks().work = fs1052_run_work;
  data_link_queue_hooks().indication = fs1052_report_indication;
  engine_calls_worker(true);  // this thread stands for the worker, as the start-up does
  fs1052_open();
  fs1052_set_own_address("ALFA");
  fs1052_set_remote_address("BRAVO");
  EXPECT_EQ(fs1052_station_link().own_address(), "") << "the link ran beside the worker";
  EXPECT_EQ(engine_queue_count(), 3);
  ale_engine_step();
  EXPECT_EQ(fs1052_station_link().own_address(), "ALFA");
  EXPECT_EQ(engine_queue_count(), 0);

  // An idle link (inactive, nothing to send) waits for no tick at all: its ticks are counted
  // and played late, with its next work.
  EXPECT_EQ(fs1052_ticks_until_due(), -1);
  for (int i = 0; i < 700; ++i) fs1052_tick();
  EXPECT_EQ(engine_queue_count(), 0) << "an idle link woke the worker";

  // Active, with a message: the message waits for the link's poll, the first tick that acts.
  const uint8_t m[] = {4, 'X'};
  fs1052_enable();
  fs1052_send_message(m, 2, 0, 1, 0);
  ale_engine_step();
  const int64_t due = fs1052_ticks_until_due();
  ASSERT_GT(due, 10);
  for (int64_t i = 1; i < due; ++i) fs1052_tick();
  EXPECT_EQ(engine_queue_count(), 0) << "a tick at which the link does nothing posted an item";
  EXPECT_EQ(fs1052_ticks_until_due(), 1);
  fs1052_tick();
  EXPECT_EQ(engine_queue_count(), 1);
  EXPECT_EQ(fs1052_ticks_until_due(), -1) << "the worker has its item already";
  fs1052_tick();  // counted, and played with the others
  EXPECT_EQ(engine_queue_count(), 1);
  EXPECT_EQ(sent, 0);
  for (int i = 0; i < 1000 && sent == 0; ++i) {
    ale_engine_step();
    fs1052_tick();
  }
  EXPECT_EQ(sent, 1) << "the poll did not start the message";

  // The disable fails the message under way; the failure is reported by the worker's next step.
  fs1052_disable();
  ale_engine_step();
  EXPECT_EQ(fs1052_station_link().tx_slots_in_use(), 0);
  ASSERT_EQ(engine_queue_count(), 1);  // the failure
  ale_engine_step();
  int failed = 0;
  {
    auto& s = log_state();
    std::lock_guard<std::mutex> lock(s.mutex);
    for (const auto& l : s.monitor) failed += l.find("][FS-1052 Message ID 1 failed BRAVO]") != std::string::npos;
  }
  EXPECT_EQ(failed, 1);

  // After the worker's end this thread, which ended it, owns the engine: the work runs at once.
  engine_calls_worker(false);
  fs1052_close();
  fs1052_enable();
  EXPECT_TRUE(fs1052_station_link().active());
  EXPECT_EQ(engine_queue_count(), 0);
  fs1052_modem_hooks().transmit = nullptr;
}

}  // namespace
}  // namespace vesk
