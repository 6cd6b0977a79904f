// A running station with a TT-550 that never answers: its watchdog retries once a second and,
// after the fifth silent retry, asks the operator (headless: retry, logged) without holding
// the engine, which answers a call meanwhile.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "db/database.h"
#include "db/options.h"
#include "radio/drivers/radio_types.h"
#include "tests/sim/sim_run.h"
#include "tests/support/child_process.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;

TEST(TenTecSim, Tt550WatchdogAsksWhileTheEngineAnswersACall) {
  test::TempDir root;
  const fs::path alfa = fs::path(root.path()) / "alfa";
  const fs::path bravo = fs::path(root.path()) / "bravo";
  const std::string channels = "ADD CHANNEL 7000000\nADD CHANNEL 10000000\nENABLE SCANNING\n";
  test::make_station_folder(alfa, [] {}, "ADD OWN ALFA\nADD OTHER BRAVO\n" + channels);
  test::make_station_folder(bravo, [] { db_set_radio_type(DB_TT550); }, "ADD OWN BRAVO\nADD OTHER ALFA\n" + channels);
  SimOptions o;
  o.stations = {{"ALFA", alfa.string()}, {"BRAVO", bravo.string()}};
  o.channel = "awgn";
  o.snr_db = 10;
  o.duration_ms = 40000;
  o.commands = {{3000, "ALFA", "CALL BRAVO"}};
  const test::SimRun r = test::sim_collect(o);
  const char* kAsked = "RADIO: Pegasus: Pegasus does not respond. Check connections. Restart Program. - "
                       "no operator to answer: retrying";
  const double asked = r.at("BRAVO", kAsked);
  ASSERT_GE(asked, 0) << r.text;
  // Set-up's "XX", five silent retries a second apart, then the question.
  EXPECT_NEAR(asked, 6.0, 1.0);
  // Asked again after ten more retries while nothing answers.
  EXPECT_GE(r.count_of("BRAVO", kAsked), 2);
  EXPECT_TRUE(r.linked("BRAVO", "ALFA")) << r.text;
  EXPECT_TRUE(r.linked("ALFA", "BRAVO"));
}

// ALFA's TT-585 is tuned by its front-panel keys, about 1.5 s a channel at the radio's pace,
// longer than the scan's dwell of a second, so ALFA's scan of four channels takes about 10 s;
// BRAVO (keyed by a line, tuned by its channel; its scanning calls made that long) calls it, ALFA sends it a text, clears, and calls it again from its
// scan. The simulator tunes ALFA by the keys on its wire: the scan keeps pace with the radio,
// and ALFA keys only once the radio is on the channel, so both calls link, the text arrives and
// the air monitor (the receive frequency while listening, the transmit one at each key) is clean.
TEST(TenTecSim, ATt585KeyedByItsPanelKeepsUpWithTheScanAndKeysOnItsChannel) {
  test::TempDir root;
  const fs::path alfa = fs::path(root.path()) / "alfa";
  const fs::path bravo = fs::path(root.path()) / "bravo";
  const std::string channels =
      "ADD CHANNEL 7000000\nADD CHANNEL 10145000\nADD CHANNEL 14109000\nADD CHANNEL 18106000\nENABLE SCANNING\n";
  test::make_station_folder(alfa, [] { db_set_radio_type(DB_TT585); }, "ADD OWN ALFA\nADD OTHER BRAVO\n" + channels);
  test::make_station_folder(bravo, [] {
    db_enable_limit_calling();
    db_set_min_call_time(12);
    db_set_max_call_time(20);
  }, "ADD OWN BRAVO\nADD OTHER ALFA\n" + channels);
  SimOptions o;
  o.stations = {{"ALFA", alfa.string()}, {"BRAVO", bravo.string()}};
  o.channel = "awgn";
  o.snr_db = 15;
  o.duration_ms = 90000;
  o.commands = {{8000, "BRAVO", "CALL ALFA"},
                {35000, "ALFA", "AMD BRAVO \"TUNED BY ITS KEYS\""},
                {50000, "ALFA", "CLEAR BRAVO"},
                {62000, "ALFA", "CALL BRAVO"}};
  const test::SimRun r = test::sim_collect(o);
  EXPECT_TRUE(r.linked("ALFA", "BRAVO")) << r.text;
  EXPECT_GE(r.at("BRAVO", "[AMD][ALFA", 35), 0) << r.text;
  EXPECT_GE(r.at("ALFA", "[LINKED  ][BRAVO", 62), 0) << r.text;
  EXPECT_EQ(r.count("SIM UNWATCHED"), 0) << r.text;
}

}  // namespace
}  // namespace vesk
