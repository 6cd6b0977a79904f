// Two whole stations on the simulated ether, ALFA and BRAVO, both scanning the same channels:
// an individual call from ALFA to BRAVO.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "sim/multi_station.h"
#include "tests/sim/sim_run.h"
#include "tests/support/child_process.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;

using test::SimRun;

class LinkSimTest : public ::testing::Test {
 protected:
  void station(const std::string& dir, const std::string& own, const std::string& other,
               const std::vector<int>& channels_hz) {
    fs::create_directories(fs::path(root_.path()) / dir);
    std::ofstream config(fs::path(root_.path()) / dir / "CONFIG.DAT");
    config << "ADD OWN " << own << "\n";
    for (int hz : channels_hz) config << "ADD CHANNEL " << hz << "\n";
    config << "ADD OTHER " << other << "\nENABLE SCANNING\n";
  }
  SimRun run(const std::string& channel, double snr_db, int seconds, const std::string& command) {
    SimOptions o;
    o.stations = {{"ALFA", (fs::path(root_.path()) / "a").string()}, {"BRAVO", (fs::path(root_.path()) / "b").string()}};
    o.channel = channel;
    o.snr_db = snr_db;
    o.seed = 1;
    o.duration_ms = seconds * 1000LL;
    o.commands = {{10000, "ALFA", command}};
    return test::sim_collect(o);
  }
  test::TempDir root_;
};

const std::vector<int> kThreeChannels = {7000000, 10000000, 14000000};

TEST_F(LinkSimTest, IndividualCallLinksBothStations) {
  // Addresses of two words: the scanning call repeats only the first, "BRA".
  station("a", "ALFA", "BRAVO", kThreeChannels);
  station("b", "BRAVO", "ALFA", kThreeChannels);
  const SimRun r = run("awgn", 10, 40, "CALL BRAVO");
  EXPECT_NE(r.at("ALFA", "[LINKED  ][BRAVO          ]"), -1) << r.text;
  EXPECT_NE(r.at("BRAVO", "[LINKED  ][ALFA           ]"), -1);
  EXPECT_EQ(r.states("ALFA"), (std::vector<std::string>{"STOPPED", "LISTEN CHAN", "CALLING", "WAIT RESP", "ACKING", "LINKED"}));
  EXPECT_EQ(r.states("BRAVO"), (std::vector<std::string>{"STOPPED", "RESPONDING", "WAIT ACK", "LINKED"}));
  // The call is keyed 370 ms after the listen ends; every keying is released.
  const double calling = r.at("ALFA", "STATUS 1: CALLING");
  const double keyed = r.at("ALFA", "PTT now ACTIVE", calling - 0.001);
  EXPECT_NEAR(keyed - calling, 0.370, 0.011);
  EXPECT_TRUE(r.keyings_released());
  // The responder keys 370 ms after the call for it ended, and so does the caller's
  // acknowledgement, whose six words are queued at 40 ms and reach the air behind the sound
  // card's two queued blocks (a word each): keyed before its first word, and at most one block
  // and 62 ms ahead of it (keying at 10 ms kept it on the air 360 ms longer).
  const double responding = r.at("BRAVO", "STATUS 1: RESPONDING");
  EXPECT_NEAR(r.at("BRAVO", "PTT now ACTIVE", responding - 0.001) - responding, 0.370, 0.011);
  const double acking = r.at("ALFA", "STATUS 1: ACKING");
  const double ack_keyed = r.at("ALFA", "PTT now ACTIVE", acking - 0.001);
  EXPECT_NEAR(ack_keyed - acking, 0.370, 0.011);
  const double ack_air = r.at("ALFA", "PTT now RELEASED", ack_keyed) - ack_keyed;
  EXPECT_GT(ack_air, 6 * 0.392);
  EXPECT_LT(ack_air, 7 * 0.392 + 0.062 + 0.011);
}

// A two-word address on one channel: the sounding still repeats it often enough for a
// scanning station to take it for a sounding.
TEST_F(LinkSimTest, ASoundingOnOneChannelIsHeardAndPreparesTheTransmitFrequencyOnce) {
  station("a", "ALFA", "BRAVO", {7000000});
  station("b", "BRAVO", "ALFA", {7000000});
  const SimRun r = run("awgn", 10, 130, "ENABLE SOUNDING");
  EXPECT_EQ(r.count_of("ALFA", "[SCANNING: SENDING TIS SOUNDING]"), 1) << r.text;
  EXPECT_EQ(r.count_of("ALFA", "PTT now ACTIVE"), 1);
  EXPECT_TRUE(r.keyings_released());
  const double sent = r.at("ALFA", "[SCANNING: SENDING TIS SOUNDING]");
  EXPECT_GT(r.at("BRAVO", "[SND][               ][TIS][ALFA ", sent), sent) << r.text;
}

TEST_F(LinkSimTest, CallBelowTheModemsThresholdFailsCleanly) {
  station("a", "ALF", "BRV", {7000000});
  station("b", "BRV", "ALF", {7000000});
  const SimRun r = run("awgn", -10, 110, "CALL BRV");  // each next try waits the slots it draws
  EXPECT_NE(r.at("ALFA", "[FAILED  ][BRV "), -1) << r.text;
  EXPECT_EQ(r.count("[LINKED  ]"), 0);
  EXPECT_EQ(r.count("ALFA STATUS 1: CALLING"), 5) << "five attempts on the one channel";
  EXPECT_TRUE(r.keyings_released());
  const std::vector<std::string> s = r.states("ALFA");
  ASSERT_FALSE(s.empty());
  EXPECT_EQ(s.back(), "WAIT RESP");  // then back to scanning, which the scan texts show
  EXPECT_GT(r.at("ALFA", "STATUS 1: SCANNING", r.at("ALFA", "[FAILED  ]") - 0.001), 0);
}

// The LINKED lines of `who` in its monitor's form (the frame's copy has the date first): the
// plain and the AQC-ALE one.
int linked_lines(const SimRun& r, const std::string& who) {
  int n = 0;
  for (const std::string& l : r.lines) {
    char name[32] = {};
    double t = 0;
    if (std::sscanf(l.c_str(), "%lf %31s", &t, name) != 2 || who != name || l.find("/20") != std::string::npos) continue;
    n += l.find("][LINKED  ][") != std::string::npos || l.find("][AQC LINKED  ][") != std::string::npos ? 1 : 0;
  }
  return n;
}

// Each way into a link writes its LINKED line once at each end: a call, an AMD that makes the
// link, a fresh call of the peer by a station that left the link at its end while the peer
// kept it (a new link at both ends), and a call of the linked peer inside the link (no new
// link at either end); with 141A and AQC-ALE signalling.
TEST_F(LinkSimTest, EachLinkIsLoggedOnceAtBothEnds) {
  station("a", "ALFA", "BRAVO", kThreeChannels);
  station("b", "BRAVO", "ALFA", kThreeChannels);
  struct Case {
    const char* what;
    bool aqc;
    std::vector<SimCommand> commands;
    int links;
  };
  const std::vector<SimCommand> relink = {{10000, "ALFA", "CALL BRAVO"}, {45000, "ALFA", "KILL"}, {60000, "ALFA", "CALL BRAVO"}};
  const Case cases[] = {
      {"call", false, {{10000, "ALFA", "CALL BRAVO"}}, 1},
      {"AMD call", false, {{10000, "ALFA", "AMD BRAVO HELLO"}}, 1},
      {"fresh call of the peer that kept the link", false, relink, 2},
      {"call of the linked peer inside the link", false, {{10000, "ALFA", "CALL BRAVO"}, {60000, "ALFA", "CALL BRAVO"}}, 1},
      {"AQC-ALE call", true, {{10000, "ALFA", "CALL BRAVO"}}, 1},
      {"AQC-ALE AMD call", true, {{10000, "ALFA", "AMD BRAVO HELLO"}}, 1},
      {"AQC-ALE call of the linked peer inside the link", true, {{10000, "ALFA", "CALL BRAVO"}, {60000, "ALFA", "CALL BRAVO"}}, 1},
  };
  for (const Case& c : cases) {
    SimOptions o;
    o.stations = {{"ALFA", (fs::path(root_.path()) / "a").string()}, {"BRAVO", (fs::path(root_.path()) / "b").string()}};
    o.channel = "awgn";
    o.snr_db = 15;
    o.seed = 1;
    o.duration_ms = 110000;
    if (c.aqc) o.commands = {{1000, "ALFA", "@AQC 1"}, {1000, "BRAVO", "@AQC 1"}};
    o.commands.insert(o.commands.end(), c.commands.begin(), c.commands.end());
    const SimRun r = test::sim_collect(o);
    EXPECT_EQ(linked_lines(r, "ALFA"), c.links) << c.what << "\n" << r.text;
    EXPECT_EQ(linked_lines(r, "BRAVO"), c.links) << c.what;
    // Each end's last state is the link.
    for (const char* who : {"ALFA", "BRAVO"}) {
      const std::vector<std::string> s = r.states(who);
      ASSERT_FALSE(s.empty()) << c.what;
      EXPECT_EQ(s.back(), "LINKED") << c.what << " " << who;
    }
  }
}

// An AMD to a station not linked goes in a call (the text taken in capitals, as the air carries
// it): its end is said at ALFA once, whatever becomes of the call. Unanswered (BRAVO away), its
// failure follows the call's; killed during the call, it is named with the kill; answered
// (BRAVO there), the link carries it and no failure is said. (The call failed and no line said
// what became of the text.)
TEST_F(LinkSimTest, AnAmdCallsTextHasOneEnd) {
  station("a", "ALFA", "BRAVO", {7000000});
  station("b", "BRAVO", "ALFA", {7000000});
  struct Case {
    const char* what;
    bool bravo_there;
    std::vector<SimCommand> commands;
    const char* end;  // the line that ends the text at ALFA, or "" for none
  };
  const char* kFailed = "[AMD FAILED][BRAVO          ][HELLO THERE] NOT ANSWERED";
  const std::string killed = std::string(kFailed) + " AT KILL";
  const Case cases[] = {
      {"unanswered", false, {{10000, "ALFA", "AMD BRAVO \"hello there\""}}, kFailed},
      {"killed", false, {{10000, "ALFA", "AMD BRAVO \"hello there\""}, {16000, "ALFA", "KILL"}}, killed.c_str()},
      {"answered", true, {{10000, "ALFA", "AMD BRAVO \"hello there\""}}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SimOptions o;
    o.stations = {{"ALFA", (fs::path(root_.path()) / "a").string()}};
    if (c.bravo_there) o.stations.push_back({"BRAVO", (fs::path(root_.path()) / "b").string()});
    o.channel = "awgn";
    o.snr_db = 15;
    o.seed = 1;
    o.duration_ms = 90000;
    o.commands = c.commands;
    const SimRun r = test::sim_collect(o);
    std::vector<std::string> ends;
    for (const std::string& l : r.lines)
      if (l.find(" ALFA ") != std::string::npos && l.find("[AMD FAILED]") != std::string::npos) ends.push_back(l);
    if (c.end[0] == '\0') {
      EXPECT_TRUE(ends.empty()) << r.text;
      EXPECT_TRUE(r.linked("ALFA", "BRAVO")) << r.text;
      EXPECT_NE(r.at("BRAVO", "[AMD][ALFA           ][HELLO THERE"), -1) << r.text;
    } else {
      ASSERT_EQ(ends.size(), 1u) << r.text;
      EXPECT_TRUE(ends[0].ends_with(c.end)) << ends[0];
    }
  }
}

// ALFA, linked with BRAVO, sends CHARLIE a text inside the link, keyed a moment after CHARLIE
// began its scanning call of ALFA: the call outlasts the text, and ALFA hears its end right
// after its own frame. That was no answer (CHARLIE never heard the text); taken for one, the
// text was forgotten as arrived, shown nowhere and never reported failed. It is sent again
// once ALFA has answered the call, and CHARLIE shows it.
TEST_F(LinkSimTest, ACallThatCrossedATextIsNoAnswerToIt) {
  const std::vector<std::string> names = {"ALFA", "BRAVO", "CHARLIE"};
  SimOptions o;
  for (const std::string& own : names) {
    const fs::path dir = fs::path(root_.path()) / own;
    fs::create_directories(dir);
    std::ofstream config(dir / "CONFIG.DAT");
    config << "ADD OWN " << own << "\n";
    for (int hz : kThreeChannels) config << "ADD CHANNEL " << hz << "\n";
    for (const std::string& other : names)
      if (other != own) config << "ADD OTHER " << other << "\n";
    config << "ENABLE SCANNING\n";
    o.stations.push_back({own, dir.string()});
  }
  o.channel = "good";
  o.snr_db = 15;
  o.seed = 1;
  o.duration_ms = 85000;
  o.commands = {{1000, "ALFA", "CALL BRAVO"}, {40000, "CHARLIE", "CALL ALFA"}, {43000, "ALFA", "AMD CHARLIE \"HI\""}};
  const SimRun r = test::sim_collect(o);
  EXPECT_NE(r.at("ALFA", "AMD AUTO RETRY SENDING"), -1) << r.text;
  EXPECT_NE(r.at("CHARLIE", "[AMD][ALFA           ][HI"), -1) << r.text;
}

}  // namespace
}  // namespace vesk
