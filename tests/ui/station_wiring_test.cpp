// The station's start through its wiring: the start order applies the command-line
// parameters, runs once, and leaves a stepped station with no threads of its own.
#include "ui/station_wiring.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "ale/engine/requests.h"
#include "ale/engine/timer.h"
#include "ale/engine/events.h"
#include "db/log.h"
#include "db/database.h"
#include "db/options.h"
#include "db/scan.h"
#include "db/tables.h"
#include "modem/sound_card.h"
#include "platform/serial_fake.h"
#include "platform/station.h"
#include "radio/keying.h"
#include "radio/keying_wire.h"
#include "tests/support/alsa_config.h"
#include "tests/support/child_process.h"

namespace vesk {
namespace {

class StationStart : public ::testing::Test {
 protected:
  StationStart() {
    // The radio set-up opens its ports on a recording fake, never a real device, and its pauses
    // run on the simulated clock.
    FakeSerialBackend::install();
    station_.sim_clock()->set_auto_advance(true);
    station_wire();
    snd_set_device_specs("null", "null");
  }
  ~StationStart() override {
    station_stop();
    snd_close();
    timer_tick_stop();
  }
  test::TempDir dir_;
  Station station_{dir_.path(), std::make_unique<SimClock>()};
  StationScope scope_{station_};
};

// Runs the start with the clock moving on its own (the set-up's pauses), then holds it.
StationThread* start_stepped(Station& st) {
  StationThread* worker = station_start(EngineRun::Stepped);
  st.sim_clock()->set_auto_advance(false);
  return worker;
}

TEST_F(StationStart, AppliesTheCommandLineParameters) {
  ale_command_line_add("station.qrg");
  start_stepped(station_);
  EXPECT_NE(log_monitor_text().find("station.qrg\r\n"), std::string::npos);
}

TEST_F(StationStart, RunsOnceAndASteppedStationHasNoWorker) {
  EXPECT_EQ(start_stepped(station_), nullptr);
  EXPECT_FALSE(sound_card().threaded);
  const int held = timer_slots_in_use();
  EXPECT_GT(held, 0) << "the LQA ageing timer runs";
  station_start(EngineRun::Stepped);  // a second start does nothing
  EXPECT_EQ(timer_slots_in_use(), held);
  // The worker's queues are up: a request reaches it.
  ASSERT_EQ(engine_request(DeleteRecord{DbTable::Nets, kNetCount}), 1);
  ale_engine_step();
  EXPECT_NE(log_monitor_text().find("Database request dropped: index 20 out of range\n"), std::string::npos);
}

TEST_F(StationStart, TheLinkQualityAgesEveryMinute) {
  start_stepped(station_);
  EXPECT_EQ(timer_is_running(EV_LQA_AGE_TIMER), 1);
  auto ageing_expiries = [] { return api_current_expiries(EV_LQA_AGE_TIMER); };
  SimClock& clock = *station_.sim_clock();
  clock.advance_ms(59990);
  EXPECT_EQ(ageing_expiries(), 0);
  clock.advance_ms(10);
  EXPECT_EQ(ageing_expiries(), 1);
  clock.advance_ms(60000);
  EXPECT_EQ(ageing_expiries(), 2);
}

TEST_F(StationStart, KeyingRestartsTheLinkActivityTimeOut) {
  station_start(EngineRun::Stepped);
  ChannelRecord ch{};
  ch.permission = CHANNEL_TX;
  ch.rx_freq_hz = ch.tx_freq_hz = 7000000;
  db_select_channel(db_add_channel(ch));
  timer_stop(EV_TWA_TIMER);
  ptt_on(key_pass_outside_the_station());
  EXPECT_EQ(timer_is_running(EV_TWA_TIMER), 1);
  ptt_off(key_pass_outside_the_station());
}

TEST_F(StationStart, MixerFailuresReachTheNetworkTrace) {
  // ALSA's default device on the null device: it opens, it has no card and so no mixer.
  test::use_alsa_config(dir_.path());
  snd_set_device_specs("alsa:default", "alsa:default");
  log_set_socket_trace(1);
  station_start(EngineRun::Stepped);
  const std::string text = log_monitor_text();
  EXPECT_NE(text.find("Error getting Input Mixer ID\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Error getting Output Mixer ID\n"), std::string::npos) << text;
}

}  // namespace
}  // namespace vesk
