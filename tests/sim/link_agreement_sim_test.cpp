// Links both ends agree on, between whole stations on the simulated ether: a text repeated to
// a station that went back to scan is shown once, a text typed while scanning waits for the
// call it places, each dropped message is named, and calls between scanning stations link.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "sim/multi_station.h"
#include "tests/sim/sim_run.h"
#include "tests/support/child_process.h"
#include "tests/support/link_scripts.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;

class LinkAgreementSimTest : public ::testing::Test {
 protected:
  // A station scanning the three channels of the example stations.
  void station(const std::string& own, const std::vector<std::string>& others, const std::string& extra = "") {
    const fs::path dir = fs::path(root_.path()) / own;
    fs::create_directories(dir);
    std::ofstream config(dir / "CONFIG.DAT");
    config << "ADD OWN " << own << "\nADD CHANNEL 7000000\nADD CHANNEL 10145000\nADD CHANNEL 14109000\n";
    for (const std::string& o : others) config << "ADD OTHER " << o << "\n";
    config << extra << "ENABLE SCANNING\n";
    names_.push_back(own);
  }
  test::SimRun run(const std::string& channel, double snr_db, uint64_t seed, int seconds,
                   const std::vector<SimCommand>& commands, const std::map<int64_t, double>& snr_from = {}) {
    SimOptions o;
    o.snr_from_ms = snr_from;
    for (const std::string& n : names_) o.stations.push_back({n, (fs::path(root_.path()) / n).string()});
    o.channel = channel;
    o.snr_db = snr_db;
    o.seed = seed;
    o.duration_ms = seconds * 1000LL;
    o.commands = commands;
    o.spectrum = spectrum_;
    if (start_utc_ms_ > 0) o.start_utc_ms = start_utc_ms_;
    return test::sim_collect(o);
  }
  // ALFA, BRAVO and CHARLIE, each knowing the others and the net TEAM of all three; their
  // transmissions are reported.
  void net_of_three() {
    const std::string net = "ADD NET TEAM ALFA BRAVO CHARLIE\n";
    station("ALFA", {"BRAVO", "CHARLIE"}, net);
    station("BRAVO", {"ALFA", "CHARLIE"}, net);
    station("CHARLIE", {"ALFA", "BRAVO"}, net);
    spectrum_ = true;
  }
  test::TempDir root_;
  std::vector<std::string> names_;
  bool spectrum_ = false;
  int64_t start_utc_ms_ = 0;  // the stations' clocks at the start; 0 the simulator's own
};

TEST_F(LinkAgreementSimTest, RepeatedTextToAScanningStationIsShownOnce) {
  station("ALFA", {"BRAVO"});
  station("BRAVO", {"ALFA"});
  // BRAVO misses ALFA's final acknowledgement and scans again while ALFA thinks itself linked:
  // ALFA's texts reach BRAVO in frames it hears while scanning, again and again.
  const std::string dbm(200, 'X');
  const test::SimRun r = run("poor", 15, 1, 150,
                             {{10000, "ALFA", "CALL BRAVO"},
                              {40000, "ALFA", "DTMARQ BRAVO ALFA DTM 1"},
                              {42000, "ALFA", "DBMARQ BRAVO " + dbm}});
  EXPECT_EQ(r.count_of("BRAVO", "ALFA DTM 1"), 1) << r.text;
  EXPECT_EQ(r.count_of("BRAVO", std::string(165, 'X')), 1);
  EXPECT_EQ(r.count_of("BRAVO", " " + std::string(35, 'X') + " "), 1);
  EXPECT_EQ(r.count_of("ALFA", "[MSG SENT][BRAVO"), 2);
  EXPECT_EQ(r.count("DROPPED"), 0);
  EXPECT_TRUE(r.keyings_released());
}

TEST_F(LinkAgreementSimTest, TextTypedWhileScanningCallsFirst) {
  station("ALFA", {"BRAVO"});
  station("BRAVO", {"ALFA"});
  const test::SimRun r = run("good", 20, 1, 90,
                             {{10000, "ALFA", "DTMARQ BRAVO HELLO THERE"},
                              {11000, "ALFA", "DBMARQ BRAVO " + std::string(100, 'Y')}});
  EXPECT_GE(r.at("ALFA", "[DTM IMMEDIATE MODE INDIVIDUAL CALL LINK]"), 10) << r.text;
  EXPECT_TRUE(r.linked("BRAVO", "ALFA"));
  EXPECT_EQ(r.count_of("BRAVO", "HELLO THERE"), 1);
  EXPECT_EQ(r.count_of("ALFA", "[MSG SENT][BRAVO"), 2);
  EXPECT_EQ(r.count("DROPPED"), 0);
}

// Two stations linked with ALFA each send it a text: each sender's first block carries the same
// toggles, and each text is shown once (the toggles are told apart by sender).
TEST_F(LinkAgreementSimTest, TextsOfTwoSendersAreEachShownOnce) {
  station("ALFA", {"BRAVO", "CHARLIE"});
  station("BRAVO", {"ALFA", "CHARLIE"});
  station("CHARLIE", {"ALFA", "BRAVO"});
  const test::SimRun r = run("awgn", 15, 1, 200,
                             {{10000, "BRAVO", "CALL ALFA"},
                              {40000, "BRAVO", "DTMARQ ALFA FIRST FROM BRAVO"},
                              {80000, "CHARLIE", "CALL ALFA"},
                              {110000, "CHARLIE", "DTMARQ ALFA SECOND FROM CHARLIE"},
                              {150000, "CHARLIE", "CLEAR ALFA"},
                              {160000, "BRAVO", "CLEAR ALFA"}});
  ASSERT_EQ(r.count_of("CHARLIE", "[MSG SENT][ALFA"), 1) << r.text;
  EXPECT_EQ(r.count_of("ALFA", "]<< FIRST FROM BRAVO"), 1);
  EXPECT_EQ(r.count_of("ALFA", "]<< SECOND FROM CHARLIE"), 1) << r.text;
}

// A text typed inside a link goes to its addressee even when the operator calls another station
// before it is on the air: the call's frame does not carry it, and it is not reported sent on
// the other station's acknowledgement.
TEST_F(LinkAgreementSimTest, TextGoesToItsAddresseeWhenAnotherStationIsCalledBeforeIt) {
  station("ALFA", {"BRAVO", "CHARLIE"});
  station("BRAVO", {"ALFA", "CHARLIE"});
  station("CHARLIE", {"ALFA", "BRAVO"});
  // ALFA types its text while it receives BRAVO's, and calls CHARLIE as its answer ends.
  const test::SimRun r = run("awgn", 15, 1, 90,
                             {{10000, "ALFA", "CALL BRAVO"},
                              {40000, "BRAVO", "DTMARQ ALFA FROM BRAVO"},
                              {44000, "ALFA", "DTMARQ BRAVO FROM ALFA"},
                              {53000, "ALFA", "CALL CHARLIE"}});
  ASSERT_EQ(r.count_of("ALFA", "]<< FROM BRAVO"), 1) << r.text;
  EXPECT_EQ(r.count_of("CHARLIE", "FROM ALFA"), 0) << r.text;
  EXPECT_EQ(r.count_of("BRAVO", "]<< FROM ALFA"), 1) << r.text;
  EXPECT_EQ(r.count_of("ALFA", "[MSG SENT][BRAVO"), 1);
}

// A text that reaches its addressee while it calls another station (its call held for the
// handshake that brought the text's link up) is acknowledged to its sender, never inside the
// frames of that other exchange: the frame that carries the acknowledgement (the text is shown
// as it goes out) is addressed to the sender. BRAVO hears every frame.
TEST_F(LinkAgreementSimTest, AcknowledgementGoesToTheTextsSenderNotToAnotherStationCalled) {
  const std::vector<std::string> all = {"ALFA", "BRAVO", "CHARLIE", "DELTA"};
  for (const std::string& n : all) station(n, all);
  const test::SimRun r = run("awgn", 15, 1, 100,
                             {{10000, "ALFA", "DTMARQ DELTA HELLO DELTA"}, {20000, "DELTA", "CALL CHARLIE"}});
  ASSERT_GT(r.at("DELTA", "[CALL HELD][CHARLIE        ] GOES NOW"), 0) << r.text;
  const double shown = r.at("DELTA", "]<< HELLO DELTA");
  ASSERT_GT(shown, 0) << r.text;
  EXPECT_EQ(r.count_of("DELTA", "]<< HELLO DELTA"), 1);
  const double to_alfa = r.at("BRAVO", "[TO ][ALFA           ][TIS][DELTA", shown);
  const double to_charlie = r.at("BRAVO", "[TO ][CHARLIE        ][TIS][DELTA", shown);
  ASSERT_GT(to_alfa, 0) << r.text;
  EXPECT_TRUE(to_charlie < 0 || to_alfa < to_charlie) << "shown at " << shown << "\n" << r.text;
  EXPECT_EQ(r.count_of("ALFA", "[MSG SENT][DELTA"), 1) << r.text;
  EXPECT_EQ(r.count("DTM FAIL") + r.count("NOT CONFIRMED"), 0);
}

// An AMD that arrived is not sent again when a later handshake of the link fails: the call of
// a station that is not on the air arms no retry of the text already delivered.
TEST_F(LinkAgreementSimTest, AnAmdThatArrivedIsNotRetriedAfterAnotherHandshakeFails) {
  for (const char* n : {"ALFA", "BRAVO"}) station(n, {"ALFA", "BRAVO", "DELTA"});
  const test::SimRun r = run("awgn", 15, 1, 120,
                             {{10000, "ALFA", "CALL BRAVO"},
                              {40000, "ALFA", "AMD BRAVO HELLO"},
                              {70000, "ALFA", "CALL DELTA"}});
  ASSERT_GE(r.at("BRAVO", "<<[ALFA]HELLO"), 40) << r.text;
  EXPECT_GE(r.at("ALFA", "STATUS 1: HANDSHAKING", 70), 70) << "the call to DELTA went out";
  EXPECT_EQ(r.count_of("BRAVO", "<<[ALFA]HELLO"), 1) << r.text;
  EXPECT_EQ(r.count_of("ALFA", "AMD AUTO RETRY SENDING"), 0);
}

// A station stopped while its call is still out names each message it had not delivered yet:
// the texts and a message queued for the data link.
TEST_F(LinkAgreementSimTest, MessagesStillQueuedAtShutDownAreNamed) {
  station("ALFA", {"BRAVO"});
  std::ofstream(fs::path(root_.path()) / "ALFA" / "MSG.TXT") << "QUEUED FOR THE DATA LINK";
  const test::SimRun r = run("awgn", 10, 1, 30,
                             {{1000, "ALFA", "@MIL110OPTIONS 1 1"},
                              {10000, "ALFA", "@MIL110 BRAVO MSG.TXT"},
                              {11000, "ALFA", "DTMARQ BRAVO HELLO"},
                              {12000, "ALFA", "DBMARQ BRAVO " + std::string(200, 'Y')},
                              {13000, "ALFA", "DTMARQ BRAVO THIRD"}});
  EXPECT_EQ(r.count_of("ALFA", "[DATA: UNSENT DTM MESSAGE TO BRAVO DROPPED AT SHUT-DOWN]"), 2) << r.text;
  EXPECT_EQ(r.count_of("ALFA", "[DATA: UNSENT DBM MESSAGE TO BRAVO DROPPED AT SHUT-DOWN]"), 1);
  EXPECT_EQ(r.count_of("ALFA", "[TRANSFER FAILED: MESSAGE 0 FOR BRAVO DROPPED AT SHUT-DOWN]"), 1);
  EXPECT_EQ(r.count("DROPPED"), 4);
}

// Two stations that call each other a tenth of a second apart collide once; at the retry the
// one still listening hears the other's call out and answers it, and they link (whatever the
// seed, which draws each station's retry spread).
TEST_F(LinkAgreementSimTest, MutualCallsATenthApartLink) {
  station("ALFA", {"BRAVO"});
  station("BRAVO", {"ALFA"});
  for (uint64_t seed : {1, 2, 3}) {
    const test::SimRun r =
        run("good", 20, seed, 90, {{10000, "ALFA", "CALL BRAVO"}, {10100, "BRAVO", "CALL ALFA"}});
    EXPECT_TRUE(r.linked("ALFA", "BRAVO") && r.linked("BRAVO", "ALFA")) << "seed " << seed << "\n" << r.text;
    EXPECT_EQ(r.count_of("ALFA", "STATUS 1: CALLING") + r.count_of("BRAVO", "STATUS 1: CALLING"), 3)
        << "one collision, then one call that is answered; seed " << seed;
    EXPECT_EQ(r.count("[FAILED  ]"), 0);
  }
}

// An AQC-ALE call between scanning stations links on its first try: the called-address words
// last the called station's whole scan cycle, and it does not lose dwells pausing on noise.
TEST_F(LinkAgreementSimTest, AqcFirstCallBetweenScanningStationsLinksAtOnce) {
  station("ALFA", {"BRAVO"});
  station("BRAVO", {"ALFA"});
  for (uint64_t seed : {3, 4, 6}) {
    const test::SimRun r = run("awgn", 20, seed, 30,
                               {{1000, "ALFA", "@AQC 1"}, {1000, "BRAVO", "@AQC 1"}, {10000, "ALFA", "CALL BRAVO"}});
    EXPECT_GE(r.at("ALFA", "[AQC LINKED  ][BRAVO ]"), 0) << "seed " << seed << "\n" << r.text;
    EXPECT_GE(r.at("BRAVO", "[AQC LINKED  ][ALFA  ]"), 0) << "seed " << seed;
    EXPECT_EQ(r.count_of("ALFA", "STATUS 1: CALLING"), 1) << "seed " << seed;
  }
  // Plain noise: the scan steps on from most channels.
  const test::SimRun r = run("awgn", 20, 1, 60, {{1000, "ALFA", "@AQC 1"}, {1000, "BRAVO", "@AQC 1"}});
  EXPECT_LT(r.count_of("BRAVO", "STATUS 1: PAUSING"), r.count_of("BRAVO", "STATUS 0: FRQ") / 4) << r.text;
}

// A scanning station pauses for a call under way on its channel and for nothing on a channel
// of plain noise: a pause there would hold it for a second away from a call on another
// channel. The noise of seeds 27 and 29 holds chance repetitions that a shorter pattern took
// for a word.
TEST_F(LinkAgreementSimTest, ScanPausesForACallUnderWayNotForNoise) {
  station("ALFA", {"BRAVO", "CHARLIE"});
  station("BRAVO", {"ALFA"});
  const struct {
    const char* name;
    uint64_t seed;
    std::vector<SimCommand> commands;
    bool pauses;
  } cases[] = {
      {"noise", 27, {}, false},
      {"noise", 29, {}, false},
      {"a call to a third station", 27, {{10000, "ALFA", "CALL CHARLIE"}}, true},
  };
  for (const auto& c : cases) {
    std::vector<SimCommand> commands = {{1000, "ALFA", "@AQC 1"}, {1000, "BRAVO", "@AQC 1"}};
    commands.insert(commands.end(), c.commands.begin(), c.commands.end());
    const test::SimRun r = run("awgn", 20, c.seed, 40, commands);
    EXPECT_GT(r.count_of("BRAVO", "STATUS 0: FRQ"), 40) << c.name << ", seed " << c.seed;
    EXPECT_EQ(r.count_of("BRAVO", "STATUS 1: PAUSING") > 0, c.pauses) << c.name << ", seed " << c.seed << "\n" << r.text;
    if (!c.pauses) {
      EXPECT_EQ(r.count_of("ALFA", "STATUS 1: PAUSING"), 0) << c.name << ", seed " << c.seed;
    }
  }
}

// An AQC-ALE called station whose acknowledgement arrives garbled stops its reply timer at
// the frame's first word; the frame's end starts it again, so the wait ends within the reply
// time, and the caller's later CLEAR (an in-link termination) makes no link.
TEST_F(LinkAgreementSimTest, AqcWaitForTheAcknowledgementEndsAndAClearLinksNothing) {
  station("ALFA", {"BRAVO"});
  station("BRAVO", {"ALFA"});
  const test::SimRun r = run("good", 6, 2, 200,
                             {{1000, "ALFA", "@AQC 1"},
                              {1000, "BRAVO", "@AQC 1"},
                              {10860, "ALFA", "CALL BRAVO"},
                              {130000, "ALFA", "CLEAR BRAVO"}});
  const double waits = r.at("BRAVO", "STATUS 1: WAIT ACK");
  ASSERT_GE(waits, 0) << r.text;
  if (r.at("BRAVO", "[AQC LINKED  ][ALFA") < 0) {
    // The acknowledgement was lost (this seed): back to scanning within the reply time.
    const double scans = r.at("BRAVO", "STATUS 1: SCANNING", waits);
    EXPECT_GT(scans, waits) << r.text;
    EXPECT_LT(scans, waits + 10) << r.text;
  }
  EXPECT_LT(r.at("BRAVO", "[AQC LINKED  ][ALFA", 100), 0) << r.text;
  EXPECT_EQ(r.count_of("BRAVO", "[TIME OUT]"), 0);
}

// An AQC-ALE called station that hears only the first word of the caller's acknowledgement (a
// fade over its FROM word) links on it, as the caller has. One that hears nothing of it (a fade
// over all of it) listens on the channel for the caller's next frame: the caller's text, sent in
// the link half a minute later, links it and is shown once, and the caller's CLEAR then ends the
// link at both ends. With no next frame it listens as long as the caller's link can stand idle,
// and then scans again, as the caller's link times out.
TEST_F(LinkAgreementSimTest, AqcCalleeThatMissesTheAcknowledgementLinksAtTheCallersNextFrame) {
  const struct {
    const char* what;
    std::map<int64_t, double> fade;
    bool first_word_read;
  } fades[] = {{"first word read", {{20800, -20}, {21400, 20}}, true},
               {"lost whole", {{19300, -20}, {21500, 20}}, false}};
  for (const auto& f : fades) {
    SCOPED_TRACE(f.what);
    {
      names_.clear();
      station("ALFA", {"BRAVO"});
      station("BRAVO", {"ALFA"});
      const test::SimRun r = run("awgn", 20, 1, 70,
                                 {{1000, "ALFA", "@AQC 1"},
                                  {1000, "BRAVO", "@AQC 1"},
                                  {10000, "ALFA", "CALL BRAVO"},
                                  {40000, "ALFA", "AMD BRAVO HELLO"},
                                  {55000, "ALFA", "CLEAR BRAVO"}},
                                 f.fade);
      const double waits = r.at("BRAVO", "STATUS 1: WAIT ACK");
      ASSERT_GE(waits, 0) << r.text;
      ASSERT_GE(r.at("ALFA", "[AQC LINKED  ][BRAVO"), 0) << r.text;
      const double linked = r.at("BRAVO", "[AQC LINKED  ][ALFA");
      if (f.first_word_read) {
        EXPECT_GT(linked, waits) << r.text;
        EXPECT_LT(linked, waits + 5) << "linked on the acknowledgement\n" << r.text;
      } else {
        EXPECT_GT(linked, 40) << "linked at the caller's text, not before\n" << r.text;
      }
      EXPECT_GT(r.at("BRAVO", "STATUS 1: SCANNING", waits), linked) << "listened on the channel until the text came";
      EXPECT_EQ(r.count_of("BRAVO", "<<[ALFA]HELLO"), 1);
      EXPECT_GT(r.at("BRAVO", "[CLEARED ][ALFA", 55), 55) << r.text;
      EXPECT_EQ(r.count("[TIME OUT]"), 0);
    }
    names_.clear();
    station("ALFA", {"BRAVO"}, "SET INACTIVITY 60\n");
    station("BRAVO", {"ALFA"}, "SET INACTIVITY 60\n");
    const test::SimRun r = run("awgn", 20, 1, 130,
                               {{1000, "ALFA", "@AQC 1"}, {1000, "BRAVO", "@AQC 1"}, {10000, "ALFA", "CALL BRAVO"}},
                               f.fade);
    const double waits = r.at("BRAVO", "STATUS 1: WAIT ACK");
    ASSERT_GE(waits, 0) << r.text;
    ASSERT_GE(r.at("ALFA", "[AQC LINKED  ][BRAVO"), 0) << r.text;
    const double linked = r.at("BRAVO", "[AQC LINKED  ][ALFA");
    if (f.first_word_read) {
      // Linked at both ends, each link stands idle until it times out.
      EXPECT_GT(linked, waits) << r.text;
      EXPECT_LT(linked, waits + 5) << r.text;
      EXPECT_GT(r.at("BRAVO", "[TIME OUT]"), 0) << r.text;
    } else {
      EXPECT_LT(linked, 0) << r.text;
      const double scans = r.at("BRAVO", "STATUS 1: SCANNING", waits);
      EXPECT_GT(scans, waits + 55) << r.text;
      EXPECT_LT(scans, waits + 75) << r.text;
    }
    EXPECT_GT(r.at("ALFA", "[TIME OUT]"), 0) << r.text;
  }
}

// A called station that gave up waiting for the acknowledgement and only listens for its
// caller's next frame takes other calls: DELTA's call is answered, and BRAVO's own call
// typed then goes out at once (not held until the listen ends, minutes later).
TEST_F(LinkAgreementSimTest, AqcCalleeListeningForTheCallersNextFrameTakesOtherCalls) {
  const struct {
    const char* who;
    const char* call;
  } cases[] = {{"DELTA", "CALL BRAVO"}, {"BRAVO", "CALL DELTA"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.who);
    names_.clear();
    station("ALFA", {"BRAVO", "DELTA"});
    station("BRAVO", {"ALFA", "DELTA"});
    station("DELTA", {"ALFA", "BRAVO"});
    const test::SimRun r = run("awgn", 20, 1, 120,
                               {{1000, "ALFA", "@AQC 1"},
                                {1000, "BRAVO", "@AQC 1"},
                                {1000, "DELTA", "@AQC 1"},
                                {10000, "ALFA", "CALL BRAVO"},
                                {40000, c.who, c.call}},
                               {{19300, -20}, {21500, 20}});
    const double waits = r.at("BRAVO", "STATUS 1: WAIT ACK");
    ASSERT_GE(waits, 0) << r.text;
    ASSERT_GE(r.at("ALFA", "[AQC LINKED  ][BRAVO"), 0) << r.text;
    ASSERT_LT(r.at("BRAVO", "[AQC LINKED  ][ALFA"), 0) << "this seed: the acknowledgement is lost\n" << r.text;
    EXPECT_LT(r.at("BRAVO", "STATUS 1: SCANNING", waits), 0) << "listening when the call comes\n" << r.text;
    const double linked = r.at("BRAVO", "[AQC LINKED  ][DELTA", 40);
    EXPECT_GT(linked, 40) << r.text;
    EXPECT_LT(linked, 100) << r.text;
    EXPECT_GT(r.at("DELTA", "[AQC LINKED  ][BRAVO", 40), 40) << r.text;
    EXPECT_EQ(r.count("HELD]"), 0) << r.text;
  }
}

// An AQC-ALE caller that missed the response calls again on its other channels and comes back
// to the first, where the called station still listens for its acknowledgement: the repeated
// call is answered (it names the station called, which the acknowledgement does not), and the
// two link at both ends.
TEST_F(LinkAgreementSimTest, AqcRepeatedCallIsAnsweredNotTakenForTheAcknowledgement) {
  station("ALFA", {"BRAVO"});
  station("BRAVO", {"ALFA"});
  const test::SimRun r = run("poor", 3, 5, 90,
                             {{2000, "ALFA", "@AQC 1"}, {2000, "BRAVO", "@AQC 1"}, {5000, "ALFA", "CALL BRAVO"}});
  const double waits = r.at("BRAVO", "STATUS 1: WAIT ACK");
  ASSERT_GE(waits, 0) << r.text;
  const double again = r.at("BRAVO", "STATUS 1: RESPONDING", waits);
  ASSERT_GT(again, waits) << "the repeated call is answered\n" << r.text;
  const double caller_linked = r.at("ALFA", "[AQC LINKED  ][BRAVO");
  EXPECT_GT(caller_linked, again) << "this seed: the first response is missed\n" << r.text;
  EXPECT_GT(r.at("BRAVO", "[AQC LINKED  ][ALFA"), caller_linked) << r.text;
  EXPECT_EQ(r.count("FAILED"), 0) << r.text;
}

// A CLEAR typed while the other station's text is on the air goes in this station's turn at the
// text's end, in place of its acknowledgement: the text is not shown, and its sender says it went
// out unconfirmed. Typed while this station answers it, the clear follows the answer: the text is
// shown and confirmed. Either way the link ends at both ends.
TEST_F(LinkAgreementSimTest, ClearTypedDuringTheOthersTextEndsTheLinkAtBothEnds) {
  station("ALFA", {"BRAVO"});
  station("BRAVO", {"ALFA"});
  struct Case {
    int typed_ms;
    int shown;
    const char* sender_says;
  } cases[] = {{44000, 0, "[DATA: DTM MESSAGE TO ALFA SENT, NOT CONFIRMED"}, {55000, 1, "[MSG SENT][ALFA"}};
  for (const Case& c : cases) {
    const test::SimRun r =
        run("awgn", 15, 1, 120,
            {{10000, "ALFA", "CALL BRAVO"},
             {40000, "BRAVO", "DTMARQ ALFA ONE TWO THREE FOUR FIVE SIX SEVEN EIGHT NINE TEN ELEVEN TWELVE"},
             {c.typed_ms, "ALFA", "CLEAR BRAVO"}});
    ASSERT_TRUE(r.linked("ALFA", "BRAVO")) << r.text;
    EXPECT_EQ(r.count_of("ALFA", "]<< ONE TWO THREE"), c.shown) << c.typed_ms << "\n" << r.text;
    EXPECT_EQ(r.count_of("BRAVO", c.sender_says), 1) << c.typed_ms << "\n" << r.text;
    EXPECT_GT(r.at("ALFA", "[CLEARED ][BRAVO", c.typed_ms / 1000.0), 0) << c.typed_ms << "\n" << r.text;
    EXPECT_GT(r.at("BRAVO", "[CLEARED ][ALFA", c.typed_ms / 1000.0), 0) << c.typed_ms;
    EXPECT_EQ(r.count("[TIME OUT]"), 0) << c.typed_ms;
  }
}

// A linked station keys its CLEAR only once another station's scanning call on its channel is
// over (the call names others from its second word on, and lasts its whole calling cycle), and
// the clear reaches the peer.
TEST_F(LinkAgreementSimTest, ClearWaitsForAScanningCallOnTheChannel) {
  for (const char* n : {"ALFA", "BRAVO", "CHARLIE"}) station(n, {"ALFA", "BRAVO", "CHARLIE", "DELTA"});
  spectrum_ = true;
  for (int typed_ms : {46000, 49000}) {
    // CHARLIE's call to DELTA, who is not on the air, goes out first on ALFA's channel.
    const test::SimRun r = run("awgn", 15, 1, 75,
                               {{10000, "ALFA", "CALL BRAVO"},
                                {40000, "CHARLIE", "CALL DELTA"},
                                {typed_ms, "ALFA", "CLEAR BRAVO"}});
    ASSERT_TRUE(r.linked("BRAVO", "ALFA")) << r.text;
    const std::vector<test::OnAir> air = test::on_air(r.lines, 40);
    const auto call = std::find_if(air.begin(), air.end(), [](const test::OnAir& a) { return a.who == "CHARLIE"; });
    ASSERT_NE(call, air.end()) << r.text;
    for (const test::OnAir& a : air) {
      if (a.who == "ALFA") {
        EXPECT_TRUE(a.from >= call->to || a.to <= call->from) << typed_ms << "\n" << r.text;
      }
    }
    EXPECT_GT(r.at("BRAVO", "[CLEARED ][ALFA", typed_ms / 1000.0), 0) << typed_ms << "\n" << r.text;
  }
}

// A linked station that heard a clear between two other stations on its channel keys its own
// CLEAR: the clear's frame end leaves the channel free (no link waits for its time-out).
TEST_F(LinkAgreementSimTest, ClearGoesOutAfterAClearBetweenOthersWasHeard) {
  for (const char* n : {"ALFA", "BRAVO", "CHARLIE"}) station(n, {"ALFA", "BRAVO", "CHARLIE"});
  const test::SimRun r = run("awgn", 15, 1, 150,
                             {{10000, "CHARLIE", "CALL ALFA"},
                              {40000, "BRAVO", "CALL ALFA"},
                              {70000, "BRAVO", "CLEAR ALFA"},
                              {90000, "CHARLIE", "CLEAR ALFA"}});
  ASSERT_TRUE(r.linked("ALFA", "BRAVO")) << r.text;
  ASSERT_GT(r.at("ALFA", "[CLEARED ][BRAVO", 70), 0) << r.text;
  const double cleared = r.at("ALFA", "[CLEARED ][CHARLIE", 90);
  EXPECT_GT(cleared, 0) << r.text;
  EXPECT_LT(cleared, 110) << r.text;
  EXPECT_EQ(r.count("[TIME OUT]"), 0);
}

// A station called inside a link is linked at both ends: the caller that acknowledged its
// answer keeps it when it clears its first peer, and its later CLEAR reaches it.
TEST_F(LinkAgreementSimTest, AStationCalledInsideALinkIsLinkedAtBothEnds) {
  for (const char* n : {"ALFA", "BRAVO", "CHARLIE"}) station(n, {"ALFA", "BRAVO", "CHARLIE"});
  const test::SimRun r = run("good", 15, 1, 150,
                             {{10000, "CHARLIE", "CALL ALFA"},
                              {40000, "CHARLIE", "CALL BRAVO"},
                              {70000, "CHARLIE", "CLEAR ALFA"},
                              {100000, "CHARLIE", "CLEAR BRAVO"}});
  ASSERT_TRUE(r.linked("BRAVO", "CHARLIE")) << r.text;
  EXPECT_TRUE(r.linked("CHARLIE", "BRAVO")) << r.text;
  EXPECT_GT(r.at("ALFA", "[CLEARED ][CHARLIE", 70), 0) << r.text;
  EXPECT_GT(r.at("CHARLIE", "[CLEARED ][ALFA", 70), 0) << "the first clear is reported while BRAVO stays";
  EXPECT_GT(r.at("BRAVO", "[CLEARED ][CHARLIE", 100), 0) << r.text;
  EXPECT_EQ(r.count("[TIME OUT]"), 0);
}

// A net called from inside a link: the caller's in-link call carries no LQA word, and it keys
// its acknowledgement while BRAVO, a member that answered from scanning, still waits for it,
// so both ends are linked (BRAVO went back to scanning, the caller counted it linked).
TEST_F(LinkAgreementSimTest, NetCalledInsideALinkIsAcknowledgedWhileTheMembersWait) {
  net_of_three();
  const test::SimRun r = run("good", 15, 1, 100, {{10000, "CHARLIE", "CALL ALFA"}, {50000, "CHARLIE", "CALL TEAM"}});
  ASSERT_TRUE(r.linked("CHARLIE", "BRAVO")) << r.text;
  const double waits = r.at("BRAVO", "WAIT ACK", 50);
  ASSERT_GT(waits, 0) << r.text;
  const double linked = r.at("BRAVO", "[LINKED  ][CHARLIE", waits);
  EXPECT_GT(linked, 0) << r.text;
  const double scans = r.at("BRAVO", "STATUS 1: SCANNING", waits);
  EXPECT_TRUE(scans < 0 || scans > linked) << "BRAVO gave up the acknowledgement at " << scans;
  EXPECT_LT(r.at("ALFA", "STATUS 1: SCANNING", 50), 0) << "ALFA stays linked";
  EXPECT_EQ(r.count("HANDSHAKE FAILED"), 0);
}

// A call or a clear the operator types while a handshake is under way waits for its end: it
// neither changes the stations the handshake answers nor is dropped by the state it comes in.
// BRAVO's CLEAR of a station it is not linked with comes while it waits for CHARLIE's
// acknowledgement; ALFA's call to CHARLIE comes as its text to BRAVO is handed over, or while
// that text is on the air.
TEST_F(LinkAgreementSimTest, CallOrClearTypedDuringAHandshakeWaitsForItsEnd) {
  for (const char* n : {"ALFA", "BRAVO", "CHARLIE"}) station(n, {"ALFA", "BRAVO", "CHARLIE"});
  {
    const test::SimRun r = run("good", 15, 1, 90,
                               {{10000, "CHARLIE", "CALL ALFA"},
                                {40000, "CHARLIE", "CALL BRAVO"},
                                {50000, "BRAVO", "CLEAR ALFA"}});
    ASSERT_GT(r.at("BRAVO", "STATUS 1: WAIT ACK", 40), 0) << r.text;
    ASSERT_LT(r.at("BRAVO", "STATUS 1: WAIT ACK", 40), 50) << r.text;
    EXPECT_TRUE(r.linked("BRAVO", "CHARLIE")) << r.text;
  }
  for (int typed_ms : {40000, 40050, 46000}) {
    const test::SimRun r = run("good", 15, 1, 90,
                               {{10000, "ALFA", "CALL BRAVO"},
                                {40000, "ALFA", "DTMARQ BRAVO HELLO"},
                                {typed_ms, "ALFA", "CALL CHARLIE"}});
    ASSERT_EQ(r.count_of("BRAVO", "]<< HELLO"), 1) << typed_ms << "\n" << r.text;
    EXPECT_EQ(r.count_of("ALFA", "[MSG SENT][BRAVO"), 1) << typed_ms;
    // The call went out: BRAVO, on the link's channel, hears it.
    EXPECT_GT(r.at("BRAVO", "[TO ][CHARLIE        ][TIS][ALFA", typed_ms / 1000.0), 0) << typed_ms << "\n" << r.text;
  }
}

// A linked station leaves the channel to the answer of a frame between other stations: its
// CLEAR, typed as DELTA's response to CHARLIE's call ends, waits for CHARLIE's acknowledgement
// instead of keying over it, and both the new link and the clear reach their stations.
TEST_F(LinkAgreementSimTest, ClearWaitsForTheAcknowledgementOfAResponseBetweenOthers) {
  const std::vector<std::string> all = {"ALFA", "BRAVO", "CHARLIE", "DELTA"};
  for (const std::string& n : all) station(n, all);
  spectrum_ = true;
  for (int typed_ms : {55980, 56050}) {
    const test::SimRun r = run("awgn", 15, 1, 90,
                               {{10000, "ALFA", "CALL BRAVO"},
                                {40000, "CHARLIE", "CALL DELTA"},
                                {typed_ms, "ALFA", "CLEAR BRAVO"}});
    ASSERT_TRUE(r.linked("BRAVO", "ALFA")) << r.text;
    ASSERT_GT(r.at("CHARLIE", "[LINKED  ][DELTA", 50), 0) << typed_ms << "\n" << r.text;
    EXPECT_GT(r.at("DELTA", "[LINKED  ][CHARLIE", 50), 0) << typed_ms << "\n" << r.text;
    EXPECT_GT(r.at("BRAVO", "[CLEARED ][ALFA", typed_ms / 1000.0), 0) << typed_ms;
    const std::vector<test::OnAir> air = test::on_air(r.lines, 40);
    for (std::size_t i = 0; i < air.size(); ++i)
      for (std::size_t j = i + 1; j < air.size(); ++j)
        EXPECT_FALSE(air[i].from < air[j].to && air[j].from < air[i].to)
            << typed_ms << ": " << air[i].who << " and " << air[j].who << " at once\n" << r.text;
  }
}

// A called station waiting for its caller's acknowledgement hears CHARLIE, linked with DELTA on
// the same channel, send a clear (to DELTA, or naming it): another station's clear ends nothing,
// and the acknowledgement that follows links it. ALFA keys slowly (8 s), so its acknowledgement
// comes after CHARLIE's turn; BRAVO knows ALFA's reply time.
TEST_F(LinkAgreementSimTest, AClearOfAnotherStationDoesNotEndTheWaitForTheAcknowledgement) {
  station("ALFA", {"BRAVO", "CHARLIE", "DELTA"}, "SET PTTD 8000\n");
  station("BRAVO", {"CHARLIE", "DELTA"}, "ADD OTHER ALFA 14000 0\n");
  station("CHARLIE", {"ALFA", "BRAVO", "DELTA"});
  station("DELTA", {"ALFA", "BRAVO", "CHARLIE"});
  for (const char* clear : {"CLEAR DELTA", "CLEAR BRAVO"}) {
    const test::SimRun r = run("awgn", 15, 1, 100,
                               {{10000, "CHARLIE", "CALL DELTA"},
                                {40000, "ALFA", "CALL BRAVO"},
                                {63000, "CHARLIE", clear}});
    ASSERT_TRUE(r.linked("DELTA", "CHARLIE")) << r.text;
    const double waits = r.at("BRAVO", "STATUS 1: WAIT ACK", 40);
    ASSERT_GT(waits, 0) << r.text;
    // CHARLIE's clear was on the air while BRAVO waited (ALFA, keyed slowly, may not hear it).
    const double clearing = r.at("CHARLIE", "STATUS 1: CLEARING", waits - 5);
    ASSERT_GT(clearing, 0) << clear << "\n" << r.text;
    const double cleared = r.at("CHARLIE", "PTT now RELEASED", clearing);
    ASSERT_GT(cleared, waits) << clear << "\n" << r.text;
    const double linked = r.at("BRAVO", "[LINKED  ][ALFA", waits);
    EXPECT_GT(linked, cleared) << clear << "\n" << r.text;
    const double scans = r.at("BRAVO", "STATUS 1: SCANNING", waits);
    EXPECT_TRUE(scans < 0 || scans > linked) << clear << "\n" << r.text;
    EXPECT_EQ(r.count_of("BRAVO", "[CLEARED ]"), 0) << clear;
  }
}

// An answer inside the link whose first word comes after the reply time, its tones heard
// already, is waited for: the exchange is not taken for unanswered, nor the answer, heard
// later, for a new call answered in turn.
TEST_F(LinkAgreementSimTest, AnswerBegunAsTheReplyTimeRunsOutIsHeard) {
  station("ALFA", {}, "ADD OTHER BRAVO 1800 3000\n");
  station("BRAVO", {"ALFA"});
  const test::SimRun r = run("good", 15, 1, 120,
                             {{10000, "ALFA", "CALL BRAVO"},
                              {40000, "ALFA", "CALL BRAVO"},
                              {60000, "ALFA", "CALL BRAVO"},
                              {80000, "ALFA", "DTMARQ BRAVO HELLO"}});
  ASSERT_TRUE(r.linked("ALFA", "BRAVO")) << r.text;
  EXPECT_EQ(r.count("HANDSHAKE FAILED"), 0) << r.text;
  EXPECT_EQ(r.count_of("BRAVO", "<< HELLO"), 1);
  EXPECT_EQ(r.count_of("ALFA", "[MSG SENT][BRAVO"), 1);
}

// In AQC-ALE a text addressed to a station outside the link is not shown at the linked
// station that hears it.
TEST_F(LinkAgreementSimTest, AqcTextToAnotherStationIsNotShownAtTheLinkedOne) {
  station("ALFA", {"BRAVO", "CHARLIE"});
  station("BRAVO", {"ALFA", "CHARLIE"});
  station("CHARLIE", {"ALFA", "BRAVO"});
  const test::SimRun r = run("awgn", 15, 1, 60,
                             {{1000, "ALFA", "@AQC 1"},
                              {1000, "BRAVO", "@AQC 1"},
                              {1000, "CHARLIE", "@AQC 1"},
                              {10000, "ALFA", "CALL BRAVO"},
                              {40000, "ALFA", "DTMARQ CHARLIE FOR CHARLIE ONLY"}});
  ASSERT_GE(r.at("BRAVO", "[AQC LINKED  ][ALFA"), 0) << r.text;
  EXPECT_GE(r.at("ALFA", "STATUS 1: HANDSHAKING", 40), 0) << "the text went out";
  EXPECT_EQ(r.count_of("BRAVO", "FOR CHARLIE ONLY"), 0) << r.text;
}

// A text with ARQ to a net of three: each member answers in its own slot with its
// acknowledgement, the slots leave room for that word, the members wait for the caller's
// acknowledgement, the caller keys it only once the last answer is over, and counts the text
// sent once both members have acknowledged it: no member is named as not acknowledging it.
TEST_F(LinkAgreementSimTest, NetArqRepliesKeepToTheirSlots) {
  net_of_three();
  const test::SimRun r = run("awgn", 10, 1, 90, test::net_text_script(false));
  ASSERT_TRUE(r.linked("ALFA", "BRAVO") && r.linked("ALFA", "CHARLIE")) << r.text;
  for (const char* member : {"BRAVO", "CHARLIE"}) EXPECT_EQ(r.count_of(member, "]<< HELLO NET"), 1) << member;
  EXPECT_EQ(r.count_of("ALFA", "[MSG SENT][TEAM"), 1) << r.text;
  EXPECT_EQ(r.count("NOT ACKNOWLEDGED BY"), 0) << r.text;
  EXPECT_EQ(r.count("HANDSHAKE FAILED"), 0);
  const std::vector<test::OnAir> air = test::on_air(r.lines, 40);
  int replies = 0;
  for (const test::OnAir& a : air) {
    if (a.who == "ALFA") continue;
    ++replies;
    for (const test::OnAir& b : air) {
      if (&a != &b) {
        EXPECT_TRUE(b.to <= a.from || b.from >= a.to) << a.who << " and " << b.who << " at " << a.from;
      }
    }
  }
  EXPECT_EQ(replies, 2) << "one answer from each member, none again";
  // Nor is the caller's transmitter keyed while a member's is.
  const double acked = r.at("ALFA", "PTT now ACTIVE", r.at("ALFA", "[MSG SENT][TEAM") - 0.001);
  ASSERT_GT(acked, 40);
  for (const char* member : {"BRAVO", "CHARLIE"}) {
    const double on = r.at(member, "PTT now ACTIVE", 40);
    EXPECT_LT(r.at(member, "PTT now RELEASED", on), acked) << member;
  }
}

// The same in AQC-ALE: the caller hears the answer out, which the first member after it sends
// for the net; the text is sent once and nothing is on the air twice at a time. The answer
// does not stand for the member that kept silent: the caller names it as not acknowledging it.
TEST_F(LinkAgreementSimTest, AqcNetArqIsAnsweredByOneMember) {
  net_of_three();
  const test::SimRun r = run("awgn", 10, 1, 70, test::net_text_script(true));
  ASSERT_GE(r.at("ALFA", "[AQC LINKED  ][CHARLI"), 0) << r.text;
  for (const char* member : {"BRAVO", "CHARLIE"}) EXPECT_EQ(r.count_of(member, "]<< HELLO NET"), 1) << member;
  EXPECT_EQ(r.count_of("ALFA", "[MSG SENT][TEAM"), 1) << r.text;
  EXPECT_EQ(r.count_of("ALFA", "[DATA: DTM MESSAGE TO TEAM NOT ACKNOWLEDGED BY CHARLIE]"), 1) << r.text;
  EXPECT_GE(r.at("ALFA", "NOT ACKNOWLEDGED BY"), r.at("ALFA", "[MSG SENT][TEAM"));
  EXPECT_EQ(r.count("DTM FAIL"), 0);
  const std::vector<test::OnAir> air = test::on_air(r.lines, 40);
  ASSERT_EQ(air.size(), 2u) << "the text and one answer";
  EXPECT_EQ(air[1].who, "BRAVO");
  EXPECT_LE(air[0].to, air[1].from);
}

// Linking protection set by the keys dialog's line, at both levels: a text goes through the
// link as sent (the Quick AMD dialog's line with AQC-ALE) and the end of the link reaches the
// far end.
TEST_F(LinkAgreementSimTest, ProtectedLinksCarryTheirTextAndEndAtBothEnds) {
  station("ALFA", {"BRAVO"});
  station("BRAVO", {"ALFA"});
  const struct {
    const char* level;
    bool aqc;
  } cases[] = {{"AL1", true}, {"AL1", false}, {"AL2", false}};
  for (const auto& c : cases) {
    const std::vector<SimCommand> commands = test::protected_link_script(c.level, c.aqc);
    const test::SimRun r = run("awgn", 20, 2, 70, commands);
    const std::string what = std::string(c.level) + (c.aqc ? " AQC-ALE" : " 141A");
    EXPECT_EQ(r.count_of("BRAVO", "[AMD]"), 1) << what << "\n" << r.text;
    EXPECT_EQ(r.count_of("BRAVO", "[HELLO ]"), 1) << what;
    for (const char* who : {"ALFA", "BRAVO"}) EXPECT_GT(r.at(who, "UNLINKED.DAT", 50), 50) << what << " " << who;
  }
}

// The same at times of day and on noise seeds where a chance reading under a wrong seed once
// broke the link: a frame begun in a minute's last second read in the next (AL-1 seeds last a
// minute); a Quick AMD's enciphered words taken for text in clear; an acknowledgement's first
// word read as a 141A word or as a FROM word, so that its pair, read right once its FROM word
// came, was lost; a pair under the next minute's seed read as an ending under the last one's;
// an AMD's enciphered ending taken for more text; an AMD frame's first word read under a wrong
// seed as a TO word of an address nobody has, which made the frame a call of two addresses
// answered in a net's slot, after the sender had given up and sent the text again; an AQC-ALE
// call's first word heard (a FROM word) read so as a 141A word, and the call answered in 141A.
TEST_F(LinkAgreementSimTest, ProtectedLinksHoldAtTimesOfDayWhereAWrongSeedOnceReadAWord) {
  station("ALFA", {"BRAVO"});
  station("BRAVO", {"ALFA"});
  const struct {
    const char* start;
    uint64_t seed;
    const char* level;
    bool aqc;
  } cases[] = {{"2026-06-09T06:51:09", 3, "AL1", false},  // the clear at 06:51:59.5 under minute 06:51
               {"2026-06-09T06:51:09", 3, "AL1", true},
               {"2026-08-01T17:08:40", 4, "AL1", true},    // a Quick AMD word read as REP "AZ3"
               {"2026-09-23T03:25:55", 5, "AL1", true},    // the acknowledgement's TIS read as TO "EMJ"
               {"2026-03-07T10:15:45", 15, "AL1", true},
               {"2026-10-29T03:19:01", 47, "AL1", true},   // ... read as a FROM word
               {"2026-03-31T10:11:29", 43, "AL1", true},   // a THRU pair of the next minute read as TWAS
               {"2026-05-17T20:29:11", 37, "AL2", false},  // the AMD's TIS ALF read as REP "?]E"
               {"2026-02-12T23:53:47", 49, "AL1", false},  // the AMD's TO BRA read as TO "WAI"
               {"2026-08-02T06:42:18", 66, "AL1", false},
               {"2026-04-07T23:59:40", 112, "AL1", false},
               {"2026-03-02T23:50:50", 70, "AL2", false},  // ... as TO "LYS"
               {"2026-10-24T16:54:06", 102, "AL2", false},
               {"2026-01-02T13:34:46", 62, "AL1", true}};  // a call's FROM word read as TO "UM7"
  for (const auto& c : cases) {
    ASSERT_TRUE(sim_parse_utc(c.start, &start_utc_ms_));
    const test::SimRun r = run("awgn", 20, c.seed, 80, test::protected_link_script(c.level, c.aqc));
    const std::string what = std::string(c.start) + " " + c.level + (c.aqc ? " AQC-ALE" : " 141A");
    EXPECT_EQ(r.count_of("BRAVO", "[AMD]"), 1) << what << "\n" << r.text;
    EXPECT_EQ(r.count_of("BRAVO", "[HELLO ]"), 1) << what;
    for (const char* who : {"ALFA", "BRAVO"}) EXPECT_GT(r.at(who, "UNLINKED.DAT", 50), 50) << what << " " << who;
  }
}

// AQC-ALE set by the options dialog's line: texts typed at both ends half a second apart, of
// different lengths, each arrive once and are acknowledged (the frame that answers a crossed
// block carries its acknowledgement).
TEST_F(LinkAgreementSimTest, AqcTextsBothWaysAreBothAcknowledged) {
  station("ALFA", {"BRAVO"});
  station("BRAVO", {"ALFA"});
  const test::SimRun r = run("good", 20, 1, 120,
                             {{1000, "ALFA", "@AQC 1"},
                              {1000, "BRAVO", "@AQC 1"},
                              {10000, "ALFA", "CALL BRAVO"},
                              {40000, "ALFA", "DTMARQ BRAVO HELLO"},
                              {40500, "BRAVO", "DTMARQ ALFA HELLO FROM BRAVO"}});
  ASSERT_GE(r.at("ALFA", "[AQC LINKED  ][BRAVO ]"), 0) << r.text;
  EXPECT_EQ(r.count_of("ALFA", "HELLO FROM BRAVO"), 1) << r.text;
  EXPECT_EQ(r.count_of("BRAVO", " HELLO "), 1);
  EXPECT_EQ(r.count_of("ALFA", "[MSG SENT][BRAVO"), 1);
  EXPECT_EQ(r.count_of("BRAVO", "[MSG SENT][ALFA"), 1);
  EXPECT_EQ(r.count("DTM FAIL"), 0);
  EXPECT_LT(r.count("PTT now ACTIVE", 40), 14) << "the stations stop trading frames";
}

// A station silent in a link that goes on between two others on its channel: the station
// that times it out of the link (TIME OUT naming it) and the station itself both end it, the
// other's frames (one on the air whenever its time-out runs out) holding its link no longer.
TEST_F(LinkAgreementSimTest, AStationTimedOutOfALinkThatGoesOnEndsItsOwnSideToo) {
  const std::string inactivity = "SET INACTIVITY 60\n";
  station("ALFA", {"BRAVO", "CHARLIE"}, inactivity);
  station("BRAVO", {"ALFA", "CHARLIE"}, inactivity);
  station("CHARLIE", {"ALFA", "BRAVO"}, inactivity);
  std::vector<SimCommand> commands = {{5000, "ALFA", "CALL BRAVO"}, {40000, "CHARLIE", "CALL ALFA"}};
  for (int64_t t = 70000; t <= 400000; t += 8000) commands.push_back({t, "ALFA", "AMD BRAVO M" + std::to_string(t / 1000)});
  const test::SimRun r = run("awgn", 15, 1, 450, commands);
  const double joined = r.at("CHARLIE", "[LINKED  ][ALFA");
  ASSERT_GT(joined, 0) << r.text;
  const double dropped = r.at("ALFA", "[TIME OUT][CHARLIE");
  ASSERT_GT(dropped, joined) << r.text;
  const double ended = r.at("CHARLIE", "[TIME OUT][               ]", joined);
  ASSERT_GT(ended, joined) << r.text;
  EXPECT_LT(ended, dropped + 30) << r.text;
  // ALFA and BRAVO's link goes on.
  EXPECT_EQ(r.count_of("BRAVO", "[TIME OUT]"), 0);
}

}  // namespace
}  // namespace vesk
