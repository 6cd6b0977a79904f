// Whole stations on the simulated ether: net, group, allcall and anycall calls, and the ends
// of a link (time-out, a clear from either side).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "ale/frames/slot_width.h"
#include "db/database.h"
#include "db/options.h"
#include "platform/station.h"
#include "sim/multi_station.h"
#include "tests/sim/sim_run.h"
#include "tests/support/child_process.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;

using test::SimRun;

const char* const kStations[] = {"ALF", "BRV", "CHL", "DLT"};

class NetSimTest : public ::testing::Test {
 protected:
  // Every station knows the others, scans one channel and is a member of the net TEAM in the
  // order of kStations (ALF's slot first).
  void SetUp() override { configure(); }

  void configure() {
    for (const std::string& own : names_) {
      const fs::path dir = fs::path(root_.path()) / own;
      fs::create_directories(dir);
      std::ofstream config(dir / "CONFIG.DAT");
      config << "ADD OWN " << own << "\nADD CHANNEL 7000000\n";
      for (const std::string& other : names_)
        if (other != own) config << "ADD OTHER " << other << "\n";
      config << "ADD NET TEAM";
      for (const std::string& n : names_) config << " " << n;
      config << "\n";
      config << "ENABLE ALLCALL\nENABLE ANYCALL\nDISABLE LQA\n" << extra_config_ << "ENABLE SCANNING\n";
    }
  }

  SimRun run(int stations, int seconds, const std::vector<SimCommand>& commands) {
    SimOptions o;
    for (int i = 0; i < stations; ++i) {
      const std::string& n = names_[static_cast<std::size_t>(i)];
      o.stations.push_back({n, (fs::path(root_.path()) / n).string()});
    }
    o.channel = "awgn";
    o.snr_db = 15;
    o.seed = 1;
    o.duration_ms = seconds * 1000LL;
    o.commands = commands;
    o.spectrum = spectrum_;
    o.snr_from_ms = snr_from_ms_;
    return test::sim_collect(o);
  }

  // Saves the station's "ALE.DAT" with an activity time-out of `secs`, before the run.
  void save_twa(const char* own, int secs) {
    Station st(fs::path(root_.path()) / own);
    StationScope scope(st);
    db_open();
    sim_station_keying();
    db_set_twa_secs(secs);
    ASSERT_EQ(db_save(), 1);
  }

  // Every member linked on the one exchange: it answered once, heard the single
  // acknowledgement (the last to answer included: it keys just before the acknowledgement)
  // and never took the acknowledgement for a new call.
  static void expect_one_exchange(const SimRun& r, const std::vector<const char*>& members) {
    EXPECT_EQ(r.count_of("ALF", "STATUS 1: ACKING"), 1) << r.text;
    EXPECT_EQ(r.count_of("ALF", "STATUS 1: HANDSHAKING"), 0);
    for (const char* member : members) {
      SCOPED_TRACE(member);
      EXPECT_EQ(r.count_of(member, "PTT now ACTIVE"), 1);
      EXPECT_EQ(r.count_of(member, "STATUS 1: WAIT RESP"), 1);
      EXPECT_NE(r.at(member, "STATUS 1: LINKED"), -1);
      EXPECT_LT(r.at(member, "STATUS 1: LINKED"), r.at("ALF", "STATUS 1: LINKED") + 1);
    }
  }

  // The stations, in the net's slot order.
  std::vector<std::string> names_ = {kStations, kStations + 4};
  // The first transmission of `who` that ends after `after` lies in the slot from `slot_from` to
  // `slot_to` (s): it begins no earlier than the slot, and ends with time to spare before the
  // next slot begins.
  static void expect_answer_in_slot(const SimRun& r, const std::string& who, double after, double slot_from,
                                    double slot_to) {
    double end = -1, length = 0;
    for (const std::string& l : r.lines) {
      double t = 0, s = 0;
      char name[32] = {};
      if (std::sscanf(l.c_str(), "%lf %31s SIM: TRANSMISSION %lf S", &t, name, &s) == 3 && who == name && t > after) {
        end = t;
        length = s;
        break;
      }
    }
    ASSERT_GT(end, 0) << r.text;
    // The length is printed to a tenth of a second.
    EXPECT_GE(end - length, slot_from - 0.06) << r.text;
    EXPECT_LE(end, slot_to - 0.2) << r.text;
  }

  std::string extra_config_;
  bool spectrum_ = false;
  std::map<int64_t, double> snr_from_ms_;
  test::TempDir root_;
};

TEST_F(NetSimTest, NetCallLinksAllMembersInSlotOrder) {
  const SimRun r = run(4, 45, {{10000, "ALF", "CALL TEAM"}});
  double previous = 0;
  for (const char* member : {"BRV", "CHL", "DLT"}) {
    SCOPED_TRACE(member);
    const double heard = r.at("ALF", std::string("[LINKED  ][") + member);
    EXPECT_GT(heard, previous) << r.text;
    previous = heard;
    EXPECT_TRUE(r.linked(member, "ALF"));
  }
  EXPECT_EQ(r.count_of("ALF", "STATUS 1: LINKED"), 1);
  expect_one_exchange(r, {"BRV", "CHL", "DLT"});
}

TEST_F(NetSimTest, GroupCallLinksEveryCalledStation) {
  const SimRun r = run(4, 45, {{10000, "ALF", "CALL BRV DLT"}});
  for (const char* member : {"BRV", "DLT"}) {
    SCOPED_TRACE(member);
    EXPECT_TRUE(r.linked("ALF", member)) << r.text;
    EXPECT_TRUE(r.linked(member, "ALF"));
  }
  EXPECT_FALSE(r.linked("CHL", "ALF")) << "not called";
  expect_one_exchange(r, {"BRV", "DLT"});
}

// With LQA exchange on every answer carries an LQA word: each still fits its slot, so the
// caller hears every member answer, in slot order, before it acknowledges once.
TEST_F(NetSimTest, WithLqaTheCallerHearsEveryAnswerInItsSlot) {
  extra_config_ = "ENABLE LQA\n";
  configure();
  const struct {
    const char* command;
    std::vector<const char*> members;
  } calls[] = {{"CALL TEAM", {"BRV", "CHL", "DLT"}}, {"CALL BRV DLT", {"DLT", "BRV"}}};
  for (const auto& c : calls) {
    SCOPED_TRACE(c.command);
    const SimRun r = run(4, 45, {{10000, "ALF", c.command}});
    double previous = 0;
    for (const char* member : c.members) {
      SCOPED_TRACE(member);
      const double heard = r.at("ALF", std::string("[LINKED  ][") + member);
      EXPECT_GT(heard, previous) << r.text;
      previous = heard;
    }
    EXPECT_EQ(r.count_of("ALF", "STATUS 1: ACKING"), 1) << r.text;
  }
}

// Every member's answer lies in its slot as the caller counts the slots, from the end of its
// call (when its wait for the answers begins): it begins no earlier than the slot and ends
// with time to spare before the next. Keyed when its slot began, an answer went on the air the
// key-down's lead late and ran to the slot's end or past it.
TEST_F(NetSimTest, EveryAnswerLiesInItsSlotAsTheCallerCountsThem) {
  spectrum_ = true;
  const double tw = kAleTwMs / 1000;
  const struct {
    const char* mode;
    bool aqc;
    double first_slot_tw;  // where the first member's (BRV's) slot begins
    double slot_tw;        // each slot's width: every address is one word
  } cases[] = {{"141A", false, 28, 14}, {"AQC-ALE", true, 17, 11}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    std::vector<SimCommand> commands = {{10000, "ALF", "CALL TEAM"}};
    if (c.aqc)
      for (const char* n : kStations) commands.push_back({1000, n, "@AQC 1"});
    const SimRun r = run(4, 45, commands);
    const double waits_from = r.at("ALF", "STATUS 1: WAIT RESP");
    ASSERT_GT(waits_from, 0) << r.text;
    const char* const members[] = {"BRV", "CHL", "DLT"};
    for (int k = 0; k < 3; ++k) {
      SCOPED_TRACE(members[k]);
      const double slot_from = waits_from + (c.first_slot_tw + k * c.slot_tw) * tw;
      expect_answer_in_slot(r, members[k], waits_from, slot_from, slot_from + c.slot_tw * tw);
      EXPECT_NE(r.at("ALF", std::string("LINKED  ][") + members[k]), -1);
    }
  }
}

// A group call with longer addresses announces the width of its slots in a tw word. A net
// frame that announces none (here a net call inside the link that group call made) has the
// slots of its net's addresses, for the members linked by the group call and for the one
// still scanning, which heard the group call, as for the caller: none answers by the old width.
TEST_F(NetSimTest, ANetFrameAfterAGroupCallHasTheSlotsOfItsOwnAddresses) {
  names_ = {"ALFA", "BRAVO", "CHARLIE", "DELTA"};
  configure();
  spectrum_ = true;
  const SimRun r = run(4, 80, {{10000, "ALFA", "CALL BRAVO CHARLIE"}, {45000, "ALFA", "CALL TEAM"}});
  ASSERT_TRUE(r.linked("BRAVO", "ALFA")) << r.text;
  ASSERT_TRUE(r.linked("CHARLIE", "ALFA"));
  // The caller's wait for the answers begins as its net call's transmission ends.
  const double waits_from = r.at("ALFA", "PTT now RELEASED", 45);
  ASSERT_GT(waits_from, 0) << r.text;
  // Each slot is as long as its answer to ALFA (a word of three characters more for CHARLIE's
  // third word): rw = 3 x (2 x 2 + words) + 5; ALFA's own position in the net is a slot too,
  // after the first.
  const double tw = kAleTwMs / 1000;
  const struct {
    const char* who;
    double from_tw, to_tw;
  } slots[] = {{"BRAVO", 46, 69}, {"CHARLIE", 69, 95}, {"DELTA", 95, 118}};
  for (const auto& slot : slots) {
    SCOPED_TRACE(slot.who);
    expect_answer_in_slot(r, slot.who, waits_from, waits_from + slot.from_tw * tw, waits_from + slot.to_tw * tw);
  }
  EXPECT_TRUE(r.linked("DELTA", "ALFA"));
}

// An AMD text to the net, or to several stations, from scanning (the call's acknowledgement
// carries it) and inside the link (the members respond to the frame that carries it): every
// member shows each text, and the sender, which heard them all answer, reports none failed
// (the text sent inside the link stayed in hand, and was reported not answered at the
// shut-down). The message ledger fails the run for a member whose answer the sender logged and
// that never showed the text.
TEST_F(NetSimTest, AnAmdToTheNetOrToSeveralStationsReachesEveryMemberThatAnswered) {
  for (const char* to : {"TEAM", "BRV CHL"}) {
    SCOPED_TRACE(to);
    const SimRun r = run(3, 100, {{10000, "ALF", std::string("AMD ") + to + " \"CALLED WITH IT\""},
                                  {50000, "ALF", std::string("AMD ") + to + " \"SENT IN THE LINK\""}});
    for (const char* text : {"CALLED WITH IT", "SENT IN THE LINK"})
      for (const char* member : {"BRV", "CHL"})
        EXPECT_NE(r.at(member, std::string("[AMD][ALF            ][") + text), -1) << member << " " << text << "\n" << r.text;
    for (const char* member : {"BRV", "CHL"}) EXPECT_NE(r.at("ALF", std::string("[RESPOND ][") + member, 50), -1) << r.text;
    EXPECT_EQ(r.count_of("ALF", "[AMD FAILED]"), 0) << r.text;
  }
}

// A net text inside the link that no member heard (the channel faded under it): CHL's own call
// to ALF, keyed as the text ended and heard by ALF from then on, ends as CHL's reply would, but
// began before CHL's answer slot. It is no reply: ALF reports the text not answered, and the
// message ledger finds no member that answered it unshown.
TEST_F(NetSimTest, AMembersCallBeforeItsSlotIsNoAnswerToTheNetText) {
  snr_from_ms_ = {{40000, -30}, {44400, 15}};  // ALF's text from 40.5 s to 44.3 s
  const SimRun r = run(3, 60,
                       {{10000, "ALF", "CALL TEAM"}, {40000, "ALF", "AMD TEAM \"HELLO NET\""}, {44400, "CHL", "CALL ALF"}});
  ASSERT_GT(r.at("CHL", "PTT now ACTIVE", 44), 44) << r.text;
  EXPECT_EQ(r.count_of("ALF", "[RESPOND ]"), 0) << r.text;
  EXPECT_EQ(r.count_of("ALF", "[AMD FAILED][TEAM           ][HELLO NET] NOT ANSWERED"), 1) << r.text;
  EXPECT_EQ(r.count("[AMD][ALF            ][HELLO NET]"), 0) << "faded out, the text reached no one";
}

// A member asks for an AMD to the net's caller while the caller's net frame is on the air: the
// send, put off for the frame, comes due while the member waits for its answer slot. It goes
// once the exchange is over, to its addressee alone; the member's later text to the net
// carries only itself. (Dropped at its due time, the first text stayed queued and went out
// with the later one, shown at every member.)
TEST_F(NetSimTest, AnAmdAskedDuringAnotherNetExchangeGoesAfterItToItsAddresseeOnly) {
  const SimRun r = run(4, 125,
                       {{10000, "ALF", "CALL TEAM"},
                        {50000, "ALF", "AMD TEAM \"FOR THE NET\""},
                        {52000, "CHL", "AMD ALF \"FOR ALF ONLY\""},
                        {90000, "CHL", "AMD TEAM \"LATER FOR THE NET\""}});
  const double own_frame_ends = r.at("ALF", "PTT now RELEASED", 50);
  ASSERT_GT(r.at("CHL", "[AMD][ALF            ][FOR THE NET"), own_frame_ends) << r.text;
  const double shown = r.at("ALF", "[AMD][CHL            ][FOR ALF ONLY");
  EXPECT_GT(shown, 0) << r.text;
  EXPECT_LT(shown, 90);
  EXPECT_EQ(r.count_of("ALF", "]<<[CHL]FOR ALF ONLY"), 1);
  for (const char* other : {"BRV", "DLT"}) {
    EXPECT_EQ(r.count_of(other, "[AMD][CHL            ][FOR ALF ONLY"), 0) << other;
    EXPECT_NE(r.at(other, "[AMD][CHL            ][LATER FOR THE NET"), -1) << other;
  }
  EXPECT_EQ(r.count_of("CHL", "[AMD FAILED]"), 0);
}

TEST_F(NetSimTest, AllcallLinksEveryStationWithoutResponses) {
  const SimRun r = run(3, 30, {{10000, "ALF", "CALL @?@"}});
  EXPECT_NE(r.at("ALF", "STATUS 1: LINKED"), -1) << r.text;
  for (const char* other : {"BRV", "CHL"}) {
    SCOPED_TRACE(other);
    EXPECT_TRUE(r.linked(other, "ALF"));
    EXPECT_EQ(r.count_of(other, "PTT now ACTIVE"), 0) << "nobody answers an allcall";
  }
}

TEST_F(NetSimTest, UnansweredAnycallGivesUpWithoutAChannelRetry) {
  const SimRun r = run(1, 75, {{10000, "ALF", "CALL @@?"}});
  EXPECT_NE(r.at("ALF", "[FAILED  ]"), -1) << r.text;
  EXPECT_EQ(r.count_of("ALF", "STATUS 1: CALLING"), 1);
}

TEST_F(NetSimTest, ActivityTimeOutEndsTheLinkOnBothSides) {
  constexpr int kTwaSecs = 20;
  save_twa("ALF", kTwaSecs);
  save_twa("BRV", kTwaSecs);
  const SimRun r = run(2, 60, {{10000, "ALF", "CALL BRV"}});
  ASSERT_TRUE(r.linked("ALF", "BRV")) << r.text;
  ASSERT_TRUE(r.linked("BRV", "ALF"));
  for (const char* who : {"ALF", "BRV"}) {
    SCOPED_TRACE(who);
    // The last exchange of the call (the acknowledgement) starts the time-out on both sides.
    const double linked = r.at(who, "STATUS 1: LINKED");
    const double timed_out = r.at(who, "[TIME OUT]");
    EXPECT_NEAR(timed_out - linked, kTwaSecs, 0.05) << r.text;
    EXPECT_EQ(r.count_of(who, "[TIME OUT]"), 1);
    EXPECT_NE(r.at(who, "STATUS 1: SCANNING", timed_out - 0.001), -1);
  }
}

TEST_F(NetSimTest, ClearFromEitherSideEndsTheLinkOnBoth) {
  for (const char* clearing : {"ALF", "BRV"}) {
    SCOPED_TRACE(clearing);
    const std::string peer = std::string(clearing) == "ALF" ? "BRV" : "ALF";
    const SimRun r = run(2, 50, {{10000, "ALF", "CALL BRV"}, {35000, clearing, "CLEAR " + peer}});
    ASSERT_TRUE(r.linked("ALF", "BRV")) << r.text;
    ASSERT_TRUE(r.linked("BRV", "ALF"));
    for (const char* who : {"ALF", "BRV"}) {
      SCOPED_TRACE(who);
      EXPECT_NE(r.at(who, "[CLEARED ]", 35), -1);
      EXPECT_NE(r.at(who, "STATUS 1: SCANNING", 35), -1);
    }
  }
}

// ALFA calls net TEAM, whose members answer on a frequency apart (ALFA hears it): DELTA and
// ECHO, linked with each other there, hear the answers but not the call, nor the
// acknowledgement. ECHO, in a net of its own with ALFA, BRAVO and CHARLIE, knows BRAVO's answer
// may be a slotted one: its text to DELTA, typed once that answer has been heard, waits past the
// empty slots of FOXTROT and GOLF for CHARLIE's answer, which ALFA hears whole, then goes.
TEST_F(NetSimTest, AStationThatHeardOnlyAnAnswerKeepsItsTextOutOfTheSlots) {
  const char* const net = "ADD NET TEAM ALFA BRAVO FOXTROT GOLF CHARLIE\n";
  struct Folder {
    const char* own;
    const char* channel;
    const char* net;
  };
  const char* const crew = "ADD NET CREW ECHO ALFA BRAVO CHARLIE\n";
  const Folder folders[] = {{"ALFA", "7050000 USB 7000000 USB", net},
                            {"BRAVO", "7000000 USB 7050000 USB", net},
                            {"CHARLIE", "7000000 USB 7050000 USB", net},
                            {"DELTA", "7050000 USB 7050000 USB", ""},
                            {"ECHO", "7050000 USB 7050000 USB", crew}};
  SimOptions o;
  for (const Folder& f : folders) {
    const fs::path dir = fs::path(root_.path()) / "apart" / f.own;
    fs::create_directories(dir);
    std::ofstream config(dir / "CONFIG.DAT");
    config << "ADD OWN " << f.own << "\nADD CHANNEL " << f.channel << "\n";
    for (const char* other : {"ALFA", "BRAVO", "CHARLIE", "DELTA", "ECHO", "FOXTROT", "GOLF"})
      if (std::string(other) != f.own) config << "ADD OTHER " << other << "\n";
    config << f.net << "ENABLE SCANNING\n";
    o.stations.push_back({f.own, dir.string()});
  }
  o.channel = "good";
  o.snr_db = 20;
  o.duration_ms = 85000;
  o.spectrum = true;
  o.commands = {{5000, "DELTA", "CALL ECHO"}, {20000, "ALFA", "CALL TEAM"}, {48500, "ECHO", "AMD DELTA HELLO"}};
  const SimRun r = test::sim_collect(o);
  const double bravo = r.at("ECHO", "[TO ][ALFA           ][TIS][BRAVO");
  ASSERT_GT(bravo, 0) << r.text;
  ASSERT_LT(bravo, 48.5) << "the text is typed after the answer is heard\n" << r.text;
  const double charlie_ended = r.at("CHARLIE", "SIM: TRANSMISSION", bravo);
  ASSERT_GT(charlie_ended, 0) << r.text;
  EXPECT_GT(r.at("ECHO", "PTT now ACTIVE", 48.5), charlie_ended) << r.text;
  EXPECT_NE(r.at("ALFA", "[LINKED  ][CHARLIE"), -1) << r.text;
  EXPECT_NE(r.at("DELTA", "<<[ECHO]HELLO"), -1) << r.text;
}

}  // namespace
}  // namespace vesk
