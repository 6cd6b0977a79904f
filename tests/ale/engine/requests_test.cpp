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

class RequestTest : public test::EngineFixture {
 protected:
  void SetUp() override { start_engine(); }
  void post(EngineRequest r) { ASSERT_EQ(engine_request(std::move(r)), 1); }
};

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
    if (*c.line == '\0') {
      EXPECT_EQ(after, before);
    } else {
      EXPECT_EQ(after, c.line + before);
    }
  }
}

TEST_F(RequestTest, RequestsAndTimerNumbers) {
  struct Case {
    std::string what;
    EngineRequest request;  // posted when `timer` is 0
    int timer;
    const char* line;
  } cases[] = {
      {"call with no address", PlaceCall{}, 0, "[00:00:00][FRQ 00000000][FAILED  ] - UNKNOWN ADDRESS \n"},
      {"toggle", ToggleScanning{}, 0, ""},
      {"link down", TransferNotice{LinkNotice::LinkDown}, 0, ""},
      {"voice", VoiceDetected{}, 0, ""},
      {"timer", {}, 1019, "UNKNOWN TIMER EVENT ID 1019\n"},
      {"timer", {}, EV_INITIATE_KILL, "UNKNOWN TIMER EVENT ID 547\n"},
      {"timer", {}, EV_TOGGLE_SCANNING, "UNKNOWN TIMER EVENT ID 554\n"},
      {"timer", {}, 1092, "UNKNOWN TIMER EVENT ID 1092\n"},
      {"timer", {}, -5, "UNKNOWN TIMER EVENT ID -5\n"},
      {"timer", {}, 1, ""},
      {"timer", {}, EV_SCAN_TIMER, ""},
      {"timer", {}, EV_LQA_AGE_TIMER, ""},
      {"timer", {}, 1045, ""},
      {"timer", {}, 1089, ""},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.what << " " << c.timer);
    const std::string before = log_monitor_text();
    if (c.timer == 0) post(std::move(c.request));
    else ASSERT_EQ(api_post_timer_expiry(c.timer, 0), 1);
    ale_engine_step();
    EXPECT_EQ(api_queue_count(), 0);
    const std::string after = log_monitor_text();
    EXPECT_EQ(after, std::string(c.line) + before);
  }
}

TEST_F(RequestTest, TimerRoutes) {
  struct Case {
    int number;
    TimerRoute route;
  } cases[] = {
      {1, TimerRoute::Nothing},
      {EV_INITIATE_FRAME, TimerRoute::LinkStateMachine},
      {EV_INITIATE_GROUP_CALL, TimerRoute::LinkStateMachine},
      {EV_INITIATE_KILL, TimerRoute::Unknown},
      {EV_INITIATE_ALLCALL, TimerRoute::LinkStateMachine},
      {EV_START_SCAN, TimerRoute::LinkStateMachine},
      {EV_TOGGLE_SCANNING, TimerRoute::Unknown},
      {EV_PARSER_ERROR, TimerRoute::Unknown},
      {EV_TRANSMISSION_COMPLETE, TimerRoute::Unknown},
      {EV_SCAN_TIMER, TimerRoute::LinkStateMachine},
      {EV_KEYUP_TIMER, TimerRoute::LinkStateMachine},
      {EV_VOICE_ID_TIMER, TimerRoute::VoiceId},
      {EV_TWACK_RESP_TIMER, TimerRoute::LinkStateMachine},
      {EV_RADIO_TIMEOUT, TimerRoute::RadioPort},
      {EV_RADIO_SCAN_COMMAND_SENT, TimerRoute::LinkStateMachine},
      {EV_INACTIVITY_TIMEOUT, TimerRoute::LinkStateMachine},
      {EV_LQA_AGE_TIMER, TimerRoute::LqaAgeing},
      {EV_BREAK_TIMER_A, TimerRoute::Unknown},
      {EV_TRANSPARENT_ESCAPE_TIMER, TimerRoute::Unknown},
      {EV_RADIO_CONFIG_TIMER, TimerRoute::RadioPort},
      {EV_SKANTI_TX_POLL_TIMER, TimerRoute::RadioPort},
      {EV_RADIO_TX_POLL_TIMER, TimerRoute::RadioKeepAlive},
      {EV_API_EVENT, TimerRoute::Unknown},
      {EV_MAX_EVENT, TimerRoute::Unknown},
      {EV_ATU_CONFIG_TIMER, TimerRoute::TunerPort},
      {1045, TimerRoute::AntennaSwitchPort},
      {1047, TimerRoute::TncPort},
      {1048, TimerRoute::RemoteCommandReply},
      {1074, TimerRoute::RemoteCommandReply},
      {1075, TimerRoute::SgcSetupStep},
      {1083, TimerRoute::SgcSetupStep},
      {1084, TimerRoute::AmdRetry},
      {1085, TimerRoute::KeyTransmitter},
      {1086, TimerRoute::DelayedFrequencyLoad},
      {1087, TimerRoute::MemoriesPrompt},
      {1089, TimerRoute::EmulationPort},
      {1090, TimerRoute::FileTransferReport},
      {1091, TimerRoute::RadioPort},  // the command sequences' port actions
      {1092, TimerRoute::Unknown},
  };
  for (const Case& c : cases) EXPECT_EQ(api_timer_route(c.number), c.route) << c.number;
}

TEST_F(RequestTest, The257thPostOverflows) {
  for (int i = 0; i < kApiQueueSize; ++i) post(ToggleScanning{});
  EXPECT_EQ(count_in_log("ERROR API Queue Overflowed\n"), 0);
  EXPECT_EQ(engine_request(SendAmd{{"A"}, std::string(100, 'x')}), 0);
  EXPECT_EQ(count_in_log("ERROR API Queue Overflowed\n"), 1);
  EXPECT_EQ(api_post_timer_expiry(EV_LQA_AGE_TIMER, 0), 0) << "expiries share the bound";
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
    post(DeleteRecord{c.table, c.index});
    ale_engine_step();
    EXPECT_EQ(log_monitor_text(), std::string(c.line) + before);
  }
}

TEST_F(RequestTest, DatabaseRequestsReachTheDatabase) {
  post(AddOwnAddress{std::string(20, 'Q')});  // cut to 15 characters
  ale_engine_step();
  const int index = db_find_own_address_index("QQQQQQQQQQQQQQQ");
  ASSERT_GE(index, 0);
  post(DeleteRecord{DbTable::OwnAddresses, index});
  ale_engine_step();
  EXPECT_EQ(db_find_own_address_index("QQQQQQQQQQQQQQQ"), -1);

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
  for (Case& c : cases) {
    SCOPED_TRACE(engine_request_text(c.request));
    post(std::move(c.request));
    ale_engine_step();
    EXPECT_EQ(ale_link_state(), c.state);
    EXPECT_EQ(timer_is_running(EV_START_SCAN) + timer_is_running(EV_STOP_SCAN), 0);
  }
}

}  // namespace
}  // namespace vesk
