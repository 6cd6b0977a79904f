// Requests and engine events as the worker runs them: the log lines of unknown and illegal
// numbers, the silent requests, the queue's bound, and the checks on database requests.
#include <cstring>

#include "ale/engine/events.h"
#include "ale/link/link_state.h"
#include "ale/words/word_queue.h"
#include "db/database.h"
#include "db/tables.h"
#include "tests/ale/engine_fixture.h"

namespace vesk {
namespace {

// Each test starts the engine modules with the worker in stepped mode, so nothing runs until a
// test calls ale_engine_step, run_worker or tick_and_run.
class RequestTest : public test::EngineFixture {
 protected:
  void SetUp() override { start_engine(); }
  // engine_request returns 1 when the API queue takes the request and 0 when its bound is reached,
  // as The257thPostOverflows shows.
  void post(EngineRequest r) { ASSERT_EQ(engine_request(std::move(r)), 1); }
};

// Events go straight into ale_engine_dispatch_event without passing through the queue. 0, -7, 500
// and 1041 are ILLEGAL and printed in decimal. 504 and 1040 are accepted numbers with no handler,
// printed as eight hex digits: 504 is 0x1F8 and 1040 is 0x410.
TEST_F(RequestTest, EngineEventNumbers) {
  struct Case {
    int number;
    const char* line;  // "" when nothing may be logged
  } cases[] = {
      {500, "ILLEGAL EVENT ID 500\n"},
      {0, "ILLEGAL EVENT ID 0\n"},
      {-7, "ILLEGAL EVENT ID -7\n"},
      {1041, "ILLEGAL EVENT ID 1041\n"},
      {504, "UNKNOWN EVENT ID 000001F8\n"},
      {1040, "UNKNOWN EVENT ID 00000410\n"},
      {EV_ALE_WORD, ""},
      {EV_ALE_TX_UNDERUN, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    const std::string before = log_monitor_text();
    EngineEvent e;
    e.event = c.number;
    ale_engine_dispatch_event(e);
    const std::string after = log_monitor_text();
    // An empty expected line means the log must be unchanged; the first character is enough to
    // tell.
    if (*c.line == '\0') {
      EXPECT_EQ(after, before);
    } else {
      // The monitor log is newest first, so the new line must appear in front of the old text;
      // const char* plus std::string yields a std::string.
      EXPECT_EQ(after, c.line + before);
    }
  }
}

TEST_F(RequestTest, RequestsAreRunByType) {
  struct Case {
    std::string what;
    EngineRequest request;
    const char* line;
  } cases[] = {
      {"call with no address", PlaceCall{}, "[00:00:00][FRQ 00000000][FAILED  ] - UNKNOWN ADDRESS \n"},
      {"toggle", ToggleScanning{}, ""},
      {"link down", TransferNotice{LinkNotice::LinkDown}, ""},
      {"voice", VoiceDetected{}, ""},
  };
  // The loop takes each case by non-const reference because its request is moved out when posted.
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string before = log_monitor_text();
    post(std::move(c.request));
    ale_engine_step();
    // A single step must take the one posted request, leaving the queue empty.
    EXPECT_EQ(api_queue_count(), 0);
    EXPECT_EQ(log_monitor_text(), std::string(c.line) + before);
  }
}

// A timer's expiry goes to the owner that started it, whatever its number: radio control
// logs a number it has no timer for, the link state machine acts on the scanning events.
TEST_F(RequestTest, TimerExpiriesGoToTheirOwner) {
  struct Case {
    TimerOwner owner;
    int number;
    const char* line;
    // The link state is not reset between cases: Link/1019 expects SCANNING only because the
    // Link/EV_START_SCAN case before it left that state.
    int state;  // the link state after it
  } cases[] = {
      {TimerOwner::Radio, 1019, "UNKNOWN TIMER EVENT ID 1019\n", ALE_STATE_SCANNING_STOPPED},
      {TimerOwner::Radio, EV_START_SCAN, "UNKNOWN TIMER EVENT ID 553\n", ALE_STATE_SCANNING_STOPPED},
      {TimerOwner::Radio, -5, "UNKNOWN TIMER EVENT ID -5\n", ALE_STATE_SCANNING_STOPPED},
      {TimerOwner::Radio, 1045, "", ALE_STATE_SCANNING_STOPPED},  // the antenna port's spare timer
      {TimerOwner::Radio, 1089, "", ALE_STATE_SCANNING_STOPPED},  // the emulation port's echo timer, nothing held
      {TimerOwner::LqaAgeing, EV_LQA_AGE_TIMER, "", ALE_STATE_SCANNING_STOPPED},
      {TimerOwner::Link, EV_START_SCAN, "", ALE_STATE_SCANNING},
      {TimerOwner::Link, 1019, "", ALE_STATE_SCANNING},
      {TimerOwner::Link, EV_STOP_SCAN, "", ALE_STATE_SCANNING_STOPPED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "owner " << static_cast<int>(c.owner) << " number " << c.number);
    const std::string before = log_monitor_text();
    // 10 ms is one tick, so the single tick_and_run reaches the expiry and the worker runs it.
    timer_start(c.owner, c.number, 10);
    tick_and_run();
    EXPECT_EQ(api_queue_count(), 0);
    EXPECT_EQ(log_monitor_text(), std::string(c.line) + before);
    EXPECT_EQ(ale_link_state(), c.state);
  }
}

// After kApiQueueSize posts the queue is full. The next post is refused with 0 and logs one
// overflow line, and a timer expiry posted while full is refused the same way. The count stays at
// the bound until run_worker drains it.
TEST_F(RequestTest, The257thPostOverflows) {
  for (int i = 0; i < kApiQueueSize; ++i) post(ToggleScanning{});
  EXPECT_EQ(count_in_log("ERROR API Queue Overflowed\n"), 0);
  EXPECT_EQ(engine_request(SendAmd{{"A"}, std::string(100, 'x')}), 0);
  EXPECT_EQ(count_in_log("ERROR API Queue Overflowed\n"), 1);
  EXPECT_EQ(api_post_timer_expiry(TimerOwner::LqaAgeing, EV_LQA_AGE_TIMER, 0), 0) << "expiries share the bound";
  EXPECT_EQ(count_in_log("ERROR API Queue Overflowed\n"), 2);
  EXPECT_EQ(api_queue_count(), kApiQueueSize);
  run_worker();
  EXPECT_EQ(api_queue_count(), 0);
}

TEST_F(RequestTest, DatabaseRequestsCheckTheIndex) {
  struct Case {
    DbTable table;
    int index;
    const char* line;
  } cases[] = {
      {DbTable::Channels, 256, ""},
      {DbTable::Channels, 257, "Database request dropped: index 257 out of range\n"},
      {DbTable::OtherAddresses, 99, ""},
      {DbTable::OtherAddresses, 100, "Database request dropped: index 100 out of range\n"},
      {DbTable::OwnAddresses, 20, "Database request dropped: index 20 out of range\n"},
      {DbTable::Nets, 19, ""},
      {DbTable::Nets, 20, "Database request dropped: index 20 out of range\n"},
      {DbTable::Nets, -1, "Database request dropped: index -1 out of range\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "table " << static_cast<int>(c.table) << " index " << c.index);
    const std::string before = log_monitor_text();
    // The index is checked against the named table's range before anything else; from the cases,
    // Channels allows 256, OtherAddresses 99, Nets 19, and OwnAddresses refuses 20. An
    // out-of-range index, including -1, is dropped with a log line, and an in-range delete is
    // silent.
    post(DeleteRecord{c.table, c.index});
    ale_engine_step();
    EXPECT_EQ(log_monitor_text(), std::string(c.line) + before);
  }
}

TEST_F(RequestTest, DatabaseRequestsReachTheDatabase) {
  // The twenty Q's are stored as fifteen, so only the fifteen-character string finds the record;
  // after the delete by that index the lookup returns -1.
  post(AddOwnAddress{std::string(20, 'Q')});  // cut to 15 characters
  ale_engine_step();
  const int index = db_find_own_address_index("QQQQQQQQQQQQQQQ");
  ASSERT_GE(index, 0);
  post(DeleteRecord{DbTable::OwnAddresses, index});
  ale_engine_step();
  EXPECT_EQ(db_find_own_address_index("QQQQQQQQQQQQQQQ"), -1);

  // The slot that StoreChannel picks is not fixed by the request, so the loop searches slots 1 to
  // kChannelCount - 1 for an in-use record with the stored frequency.
  ChannelRecord ch{};
  ch.in_use = 1;
  ch.rx_freq_hz = 7102000;
  ch.tx_freq_hz = 7102000;
  post(StoreChannel{ch});
  ale_engine_step();
  bool found = false;
  for (int n = 1; n < kChannelCount; ++n) {
    ChannelRecord got{};
    if (db_copy_channel(n, &got) == 0 && got.in_use && got.rx_freq_hz == 7102000) found = true;
  }
  EXPECT_TRUE(found);
}

// Start and stop scanning act in the link state machine when the worker takes them, whoever
// posted them (menu, panel or command), with no timer in between.
TEST_F(RequestTest, ScanningRequestsActWhenTaken) {
  struct Case {
    EngineRequest request;
    int state;
  } cases[] = {
      {StartScanning{}, ALE_STATE_SCANNING},
      {StopScanning{}, ALE_STATE_SCANNING_STOPPED},
      {ToggleScanning{}, ALE_STATE_SCANNING},
      {StopScanning{}, ALE_STATE_SCANNING_STOPPED},
  };
  // The cases run in order and each expected state follows from the one before: ToggleScanning
  // after a stop gives SCANNING.
  for (Case& c : cases) {
    // The trace text is taken before the move empties the request.
    SCOPED_TRACE(engine_request_text(c.request));
    post(std::move(c.request));
    ale_engine_step();
    EXPECT_EQ(ale_link_state(), c.state);
    // Scanning changes must come from the request itself, not from a scan timer started for later,
    // so neither EV_START_SCAN nor EV_STOP_SCAN may be left running.
    EXPECT_EQ(timer_is_running(EV_START_SCAN) + timer_is_running(EV_STOP_SCAN), 0);
  }
}

}  // namespace
}  // namespace vesk
