// Calls and texts on a busy net: ALFA, BRAVO and CHARLIE scanning three channels, where what one
// operator asks for meets another station's exchange.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "sim/multi_station.h"
#include "tests/sim/sim_run.h"
#include "tests/support/child_process.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;

class BusyNetSimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::vector<std::string> names = {"ALFA", "BRAVO", "CHARLIE"};
    for (const std::string& own : names) {
      std::string config = "ADD OWN " + own + "\nADD CHANNEL 7000000\nADD CHANNEL 10145000\nADD CHANNEL 14109000\n";
      for (const std::string& other : names)
        if (other != own) config += "ADD OTHER " + other + "\n";
      test::make_station_folder(fs::path(root_.path()) / own, [] {}, config + "ENABLE SCANNING\n");
    }
  }
  test::SimRun run(int seconds, const std::vector<SimCommand>& commands) {
    SimOptions o;
    for (const std::string name : {"ALFA", "BRAVO", "CHARLIE"})
      o.stations.push_back({name, (fs::path(root_.path()) / name).string()});
    o.duration_ms = seconds * 1000LL;
    o.commands = commands;
    return test::sim_collect(o);
  }
  test::TempDir root_;
};

// ALFA's operator asks for a call or a text to BRAVO while ALFA's scan is paused on CHARLIE's
// call to BRAVO: it is held, and once that handshake is over ALFA links with BRAVO and the text
// is shown there and reported sent; nothing is dropped.
TEST_F(BusyNetSimTest, WhatIsAskedForDuringAnotherHandshakeFollowsIt) {
  struct Case {
    const char* line;
    int at_s;
    const char* shown;  // at BRAVO, or nullptr for a plain call
  };
  const Case cases[] = {{"DTMARQ BRAVO HELLO AT 15", 15, "]<< HELLO AT 15"},
                        {"DBMARQ BRAVO BLOCK AT 15", 15, "]<< BLOCK AT 15"},
                        {"CALL BRAVO", 15, nullptr},
                        {"CALL BRAVO", 20, nullptr}};
  for (const Case& c : cases) {
    const test::SimRun r = run(150, {{10000, "CHARLIE", "CALL BRAVO"}, {c.at_s * 1000, "ALFA", c.line}});
    const std::string what = std::string(c.line) + " at " + std::to_string(c.at_s);
    EXPECT_GT(r.at("ALFA", "[CALL HELD][BRAVO          ]"), c.at_s - 1) << what << "\n" << r.text;
    EXPECT_TRUE(r.linked("CHARLIE", "BRAVO") && r.linked("BRAVO", "CHARLIE")) << what;
    EXPECT_GT(r.at("ALFA", "[LINKED  ][BRAVO          ]"), r.at("BRAVO", "[LINKED  ][CHARLIE        ]")) << what;
    EXPECT_TRUE(r.linked("BRAVO", "ALFA")) << what;
    EXPECT_EQ(r.count("DROPPED"), 0) << what;
    if (c.shown == nullptr) continue;
    EXPECT_EQ(r.count_of("BRAVO", c.shown), 1) << what << "\n" << r.text;
    EXPECT_EQ(r.count_of("ALFA", "[MSG SENT][BRAVO          ]"), 1) << what;
  }
}

}  // namespace
}  // namespace vesk
