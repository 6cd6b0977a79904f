// Data messages between whole stations on the simulated ether: after ALFA links with BRAVO,
// DTMARQ and DBMARQ typed at ALFA arrive whole in BRAVO's data pane (the words and groups
// through the modem and the channel), each acknowledged, at 10 dB AWGN and 5 dB CCIR poor.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "sim/multi_station.h"
#include "tests/sim/sim_run.h"
#include "tests/support/child_process.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;

// The received text in one station's data pane, line by line, without the lines' stamps.
std::string pane(const test::SimRun& r, const std::string& who) {
  std::string out;
  const std::string mark = " " + who + " ";
  for (const std::string& l : r.lines) {
    const auto at = l.find(mark);
    if (at == std::string::npos || at > 10 || std::atof(l.c_str()) < 1.0) continue;
    // A received line stands behind its "[time][channel]<< " stamp.
    const std::size_t rx = l.find("]<< ", at);
    if (rx == std::string::npos || l.find("[AMD]") != std::string::npos) continue;
    out += l.substr(rx + 4) + "\n";
  }
  return out;
}

class DataMessageSimTest : public ::testing::Test {
 protected:
  void station(const std::string& dir, const std::string& own, const std::vector<std::string>& others) {
    fs::create_directories(fs::path(root_.path()) / dir);
    std::ofstream config(fs::path(root_.path()) / dir / "CONFIG.DAT");
    config << "ADD OWN " << own << "\nADD CHANNEL 7000000\n";
    for (const std::string& o : others) config << "ADD OTHER " << o << "\n";
    config << "ENABLE SCANNING\n";
  }
  test::SimRun run(const std::string& channel, double snr_db, int seconds, const std::vector<SimCommand>& commands,
                   std::vector<SimStationSpec> stations = {}, std::map<int64_t, double> snr_from_ms = {}) {
    SimOptions o;
    if (stations.empty())
      stations = {{"ALFA", (fs::path(root_.path()) / "a").string()}, {"BRAVO", (fs::path(root_.path()) / "b").string()}};
    o.stations = stations;
    o.channel = channel;
    o.snr_db = snr_db;
    o.seed = 1;
    o.duration_ms = seconds * 1000LL;
    o.commands = commands;
    o.snr_from_ms = std::move(snr_from_ms);
    return test::sim_collect(o);
  }
  test::TempDir root_;
};

// The DBM text is typed while the DTM text is under way, and BRAVO's acknowledgement of the
// DTM's first block is lost (on the clear channel the fade is made; on the poor one the channel
// loses what it loses): the DBM waits for the DTM text's end, and BRAVO shows each text whole.
// (A repeated DTM block took the DBM's first block into its frame: BRAVO showed the two texts'
// blocks interleaved.)
TEST_F(DataMessageSimTest, DtmAndDbmArriveWholeInsideALink) {
  station("a", "ALFA", {"BRAVO"});
  station("b", "BRAVO", {"ALFA"});
  // Two DTM blocks (the first extended) and two DBM blocks.
  const std::string dtm = "THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG 0123456789 AND THE FIVE BOXING WIZARDS JUMP "
                          "QUICKLY 9876543210";
  const std::string dbm = "PACK MY BOX WITH FIVE DOZEN LIQUOR JUGS AND THEN SOME MORE TEXT SO THAT THE MESSAGE "
                          "NEEDS MORE THAN ONE DBM BLOCK TO GET THERE";
  struct Case {
    const char* channel;
    double snr;
    std::map<int64_t, double> fade;  // while BRAVO acknowledges the first block
  };
  for (const Case& c : {Case{"awgn", 10, {{44000, -30}, {47500, 10}}}, Case{"poor", 5, {}}}) {
    SCOPED_TRACE(c.channel);
    const test::SimRun r = run(c.channel, c.snr, 190,
                               {{10000, "ALFA", "CALL BRAVO"},
                                {30000, "ALFA", "DTMARQ BRAVO \"" + dtm + "\""},
                                {40000, "ALFA", "DBMARQ BRAVO \"" + dbm + "\""}},
                               {}, c.fade);
    ASSERT_TRUE(r.linked("BRAVO", "ALFA")) << r.text;
    if (!c.fade.empty()) {
      ASSERT_GT(r.count_of("ALFA", "HANDSHAKE FAILED"), 0) << "no acknowledgement lost\n" << r.text;
    }
    const std::string text = pane(r, "BRAVO");
    std::string joined;  // each block is a line of its own
    for (char ch : text)
      if (ch != '\n') joined += ch;
    EXPECT_NE(joined.find(dtm + " "), std::string::npos) << text;
    EXPECT_NE(joined.find(dbm + " "), std::string::npos) << text;
    EXPECT_EQ(r.count_of("ALFA", "[MSG SENT][BRAVO          ]"), 2) << r.text;
    EXPECT_EQ(r.count_of("ALFA", "FAIL]"), 0);
    EXPECT_TRUE(r.keyings_released());
  }
}

// ALFA links with BRAVO, then with CHARLIE; two texts typed at the same moment, one for each,
// reach only the station their command names.
TEST_F(DataMessageSimTest, EachTextReachesTheStationItNames) {
  station("a", "ALFA", {"BRAVO", "CHARLIE"});
  station("b", "BRAVO", {"ALFA"});
  station("c", "CHARLIE", {"ALFA"});
  const test::SimRun r = run("awgn", 10, 100,
                             {{10000, "ALFA", "CALL BRAVO"},
                              {30000, "ALFA", "CALL CHARLIE"},
                              {55000, "ALFA", "DTMARQ BRAVO FOR BRAVO ONLY"},
                              {55000, "ALFA", "DBMARQ CHARLIE FOR CHARLIE ONLY"}},
                             {{"ALFA", (fs::path(root_.path()) / "a").string()},
                              {"BRAVO", (fs::path(root_.path()) / "b").string()},
                              {"CHARLIE", (fs::path(root_.path()) / "c").string()}});
  ASSERT_TRUE(r.linked("CHARLIE", "ALFA")) << r.text;
  EXPECT_EQ(pane(r, "BRAVO"), "FOR BRAVO ONLY \n");  // no empty line after the text
  EXPECT_EQ(pane(r, "CHARLIE"), "FOR CHARLIE ONLY \n");
  EXPECT_EQ(r.count_of("ALFA", "[MSG SENT][BRAVO          ]"), 1) << r.text;
  EXPECT_EQ(r.count_of("ALFA", "[MSG SENT][CHARLIE        ]"), 1);
  EXPECT_EQ(r.count("DBM ERROR"), 0);
}

// ALFA and CHARLIE, each linked with BRAVO, send it a text at once (their first blocks carry the
// same toggles); ALFA listens to the others' traffic, so it reads the frames between BRAVO and
// CHARLIE. BRAVO's acknowledgement of CHARLIE's text, heard at ALFA while ALFA's text waits,
// confirms nothing there: ALFA's text ends once, reported sent after BRAVO showed it (or failed
// with its line). The message ledger fails the run for a confirmation that came before the text
// was shown, or that left it unshown.
TEST_F(DataMessageSimTest, AnotherPairsAcknowledgementConfirmsNoWaitingText) {
  station("a", "ALFA", {"BRAVO", "CHARLIE"});
  station("b", "BRAVO", {"ALFA", "CHARLIE"});
  station("c", "CHARLIE", {"ALFA", "BRAVO"});
  for (const std::string verb : {"DTMARQ", "DBMARQ"}) {
    const test::SimRun r = run("awgn", 15, 120,
                               {{1000, "ALFA", "ENABLE LISTEN"},
                                {10000, "ALFA", "CALL BRAVO"},
                                {30000, "CHARLIE", "CALL BRAVO"},
                                {55000, "CHARLIE", verb + " BRAVO FROM CHARLIE"},
                                {55500, "ALFA", verb + " BRAVO FROM ALFA"}},
                               {{"ALFA", (fs::path(root_.path()) / "a").string()},
                                {"BRAVO", (fs::path(root_.path()) / "b").string()},
                                {"CHARLIE", (fs::path(root_.path()) / "c").string()}});
    const std::string sent = "[MSG SENT][BRAVO          ]";
    const double typed = 55.5, ended = std::max(r.at("ALFA", sent), r.at("ALFA", " FAIL]"));
    // The other pair's acknowledgement went out, and ALFA heard it, while ALFA's text waited.
    const double other_ack = r.at("ALFA", "[TO ][CHARLIE        ][TIS][BRAVO          ]", typed);
    ASSERT_GT(r.at("CHARLIE", sent, typed), typed) << verb << "\n" << r.text;
    ASSERT_GT(other_ack, typed) << verb << "\n" << r.text;
    EXPECT_TRUE(ended < 0 || other_ack < ended) << verb << "\n" << r.text;
    EXPECT_EQ(r.count_of("ALFA", sent) + r.count_of("ALFA", " FAIL]"), 1) << verb << "\n" << r.text;
    if (r.at("ALFA", sent) >= 0) {
      const double shown = r.at("BRAVO", "<< FROM ALFA");
      EXPECT_TRUE(shown >= 0 && shown < r.at("ALFA", sent)) << verb << "\n" << r.text;
    }
  }
}

// ALFA's texts to BRAVO, to CHARLIE and to BRAVO again, each in a link of its own: BRAVO's
// second text comes under the block and message toggles of its first (ALFA's toggles moved on
// with CHARLIE's), in a new link, and is a new text all the same, shown once.
TEST_F(DataMessageSimTest, ATextUnderTheTogglesOfTheLastOneShownInAnEarlierLinkIsShown) {
  station("a", "ALFA", {"BRAVO", "CHARLIE"});
  station("b", "BRAVO", {"ALFA"});
  station("c", "CHARLIE", {"ALFA"});
  const test::SimRun r = run("awgn", 15, 260,
                             {{10000, "ALFA", "CALL BRAVO"},
                              {35000, "ALFA", "DTMARQ BRAVO FIRST FOR BRAVO"},
                              {65000, "ALFA", "CLEAR BRAVO"},
                              {85000, "ALFA", "CALL CHARLIE"},
                              {110000, "ALFA", "DTMARQ CHARLIE FOR CHARLIE"},
                              {140000, "ALFA", "CLEAR CHARLIE"},
                              {160000, "ALFA", "CALL BRAVO"},
                              {185000, "ALFA", "DTMARQ BRAVO SECOND FOR BRAVO"}},
                             {{"ALFA", (fs::path(root_.path()) / "a").string()},
                              {"BRAVO", (fs::path(root_.path()) / "b").string()},
                              {"CHARLIE", (fs::path(root_.path()) / "c").string()}});
  EXPECT_EQ(pane(r, "BRAVO"), "FIRST FOR BRAVO \nSECOND FOR BRAVO \n") << r.text;
  EXPECT_EQ(pane(r, "CHARLIE"), "FOR CHARLIE \n");
  EXPECT_EQ(r.count_of("ALFA", "[MSG SENT][BRAVO          ]"), 2) << r.text;
}

// The channel fades while BRAVO acknowledges ALFA's text: ALFA never hears it and sends the
// block again, which BRAVO acknowledges as a repeat without showing the text a second time.
TEST_F(DataMessageSimTest, ABlockSentAgainAfterItsAcknowledgementWasLostIsShownOnce) {
  station("a", "ALFA", {"BRAVO"});
  station("b", "BRAVO", {"ALFA"});
  SimOptions o;
  o.stations = {{"ALFA", (fs::path(root_.path()) / "a").string()}, {"BRAVO", (fs::path(root_.path()) / "b").string()}};
  o.channel = "awgn";
  o.snr_db = 15;
  o.snr_from_ms = {{46000, -30}, {50200, 15}};  // ALFA's block has ended, BRAVO's answer is on the air
  o.duration_ms = 120000;
  o.commands = {{10000, "ALFA", "CALL BRAVO"}, {40000, "ALFA", "DTMARQ BRAVO ONCE ONLY"}};
  const test::SimRun r = test::sim_collect(o);
  ASSERT_GT(r.at("ALFA", "[MSG SENT][BRAVO          ]"), 50.2) << "the acknowledgement was not lost\n" << r.text;
  EXPECT_EQ(pane(r, "BRAVO"), "ONCE ONLY \n") << r.text;
  EXPECT_EQ(r.count_of("ALFA", "[MSG SENT][BRAVO          ]"), 1);
}

// A DBM text queued with a DTM text: the DBM goes out as soon as the DTM is acknowledged, and
// BRAVO, which answered the DTM, takes it as a new frame and acknowledges it at once.
TEST_F(DataMessageSimTest, ADbmRightAfterADtmIsAcknowledgedAtOnce) {
  station("a", "ALFA", {"BRAVO"});
  station("b", "BRAVO", {"ALFA"});
  const test::SimRun r =
      run("awgn", 10, 60, {{1000, "ALFA", "CALL BRAVO"}, {14000, "ALFA", "DBMARQ BRAVO WORLD"}, {15000, "ALFA", "DTMARQ BRAVO HELLO"}});
  EXPECT_EQ(pane(r, "BRAVO"), "HELLO \nWORLD \n") << r.text;
  EXPECT_EQ(r.count_of("ALFA", "[MSG SENT][BRAVO          ]"), 2) << r.text;
  EXPECT_EQ(r.count("HANDSHAKE FAILED"), 0);
}

// BRAVO goes out of hearing once linked: ALFA's DTM and DBM texts spend their retries and fail,
// each with its end at ALFA (the message ledger fails the run for a text dropped with no line).
TEST_F(DataMessageSimTest, TextsWhoseRetriesAreSpentEndWithALine) {
  station("a", "ALFA", {"BRAVO"});
  station("b", "BRAVO", {"ALFA"});
  for (const char* line : {"DTMARQ BRAVO LOST TEXT", "DBMARQ BRAVO LOST TEXT"}) {
    SimOptions o;
    o.stations = {{"ALFA", (fs::path(root_.path()) / "a").string()}, {"BRAVO", (fs::path(root_.path()) / "b").string()}};
    o.channel = "awgn";
    o.snr_db = 15;
    o.snr_from_ms = {{40000, -30}};
    o.duration_ms = 200000;
    o.commands = {{1000, "ALFA", "@OPTIONS \"DTM Retries\" 3"},
                  {1000, "ALFA", "@OPTIONS \"DBM Retries\" 3"},
                  {10000, "ALFA", "CALL BRAVO"},
                  {45000, "ALFA", line}};
    const test::SimRun r = test::sim_collect(o);
    ASSERT_TRUE(r.linked("ALFA", "BRAVO")) << line << "\n" << r.text;
    EXPECT_EQ(r.count_of("ALFA", std::string(line).substr(0, 3) == "DTM" ? "[DTM FAIL]" : "[DBM FAIL]"), 1) << line << "\n" << r.text;
  }
}

}  // namespace
}  // namespace vesk
