// Keying on a running station whose radio port stays closed (a radio type with no port
// set-up, keyed by the RTS line): a sounding keys nothing and plays nothing (a transmitter keyed
// by its own VOX would send it), and the log says so instead of going on silently. The air
// monitor fails the run on any sound while the radio is not keyed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "db/database.h"
#include "db/options.h"
#include "platform/station.h"
#include "tests/sim/sim_run.h"
#include "tests/support/child_process.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;

TEST(KeyingSim, AClosedRadioPortKeysNothingAndSaysSo) {
  test::TempDir root;
  const fs::path alfa = fs::path(root.path()) / "alfa";
  test::make_station_folder(alfa, [] { db_set_radio_type(0); }, "ADD OWN ALFA\nADD CHANNEL 7100000\nENABLE SCANNING\n");
  SimOptions o;
  o.stations = {{"ALFA", alfa.string()}};
  o.duration_ms = 90000;
  o.commands = {{5000, "ALFA", "ENABLE SOUNDING"}};
  const test::SimRun r = test::sim_collect(o);
  EXPECT_GE(r.at("ALFA", "[PTT ERROR: No PTT. Radio port closed.]", 5), 0) << r.text;
  EXPECT_EQ(r.count("PTT now ACTIVE"), 0);
  EXPECT_EQ(r.count("SENDING TIS SOUNDING"), 0) << "nothing of the sounding goes out: " << r.text;
}

// BRAVO on a channel that may not transmit: not scanning with no channel selected, asked for a
// call; scanning a receive-only channel, called by ALFA (its answer). Nothing is keyed and none
// of the frame's sound plays (the air monitor fails the run on sound unkeyed), and the log says
// why the frame did not go.
TEST(KeyingSim, AFrameOnAChannelThatMayNotTransmitPlaysNothingAndSaysWhy) {
  struct Case {
    const char* bravo;  // BRAVO's channel and scanning lines
    SimCommand call;
    const char* why;
    const char* failed;  // BRAVO's line for its own call given up, or ""
  };
  const std::vector<Case> cases = {
      {"ADD CHANNEL 7000000\n", {10000, "BRAVO", "CALL ALFA"}, "[PTT ERROR: No PTT. No channel selected.]",
       "[FAILED  ][ALFA"},
      {"ADD CHANNEL 7000000 USB 7000000 USB 1 0\nENABLE SCANNING\n", {10000, "ALFA", "CALL BRAVO"},
       "[PTT ERROR: No PTT. Receive-only channel.]", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bravo);
    test::TempDir root;
    const fs::path alfa = fs::path(root.path()) / "alfa", bravo = fs::path(root.path()) / "bravo";
    test::make_station_folder(alfa, [] {}, "ADD OWN ALFA\nADD CHANNEL 7000000\nADD OTHER BRAVO\nENABLE SCANNING\n");
    test::make_station_folder(bravo, [] {}, std::string("ADD OWN BRAVO\nADD OTHER ALFA\n") + c.bravo);
    SimOptions o;
    o.stations = {{"ALFA", alfa.string()}, {"BRAVO", bravo.string()}};
    o.duration_ms = 60000;
    o.commands = {c.call};
    const test::SimRun r = test::sim_collect(o);
    EXPECT_GE(r.at("BRAVO", c.why, 10), 0) << r.text;
    if (*c.failed != '\0') {
      EXPECT_GE(r.at("BRAVO", c.failed, 10), 0) << r.text;
    }
    EXPECT_EQ(r.count_of("BRAVO", "PTT now ACTIVE"), 0) << r.text;
    EXPECT_FALSE(r.linked("ALFA", "BRAVO") || r.linked("BRAVO", "ALFA")) << r.text;
  }
}

}  // namespace
}  // namespace vesk
