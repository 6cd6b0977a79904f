// Calls and texts on a busy net: ALFA, BRAVO and CHARLIE scanning three channels, where what one
// operator asks for meets another station's exchange.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "sim/multi_station.h"
#include "tests/sim/sim_run.h"
#include "tests/support/link_scripts.h"
#include "tests/support/child_process.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;

class BusyNetSimTest : public ::testing::Test {
 protected:
  // The stations, each scanning three channels and knowing the others; with `nets`, ALFA,
  // BRAVO and CHARLIE are the net TEAM and CHARLIE, DELTA and ECHO the net CREW. Each knows the
  // `absent` stations too, which are not on the air.
  void stations(const std::vector<std::string>& names, bool nets = false, const std::vector<std::string>& absent = {}) {
    names_ = names;
    for (const std::string& own : names) {
      std::string config = "ADD OWN " + own + "\n" + channels_;
      for (const std::string& other : names)
        if (other != own) config += "ADD OTHER " + other + "\n";
      for (const std::string& other : absent) config += "ADD OTHER " + other + "\n";
      if (nets && (own == "ALFA" || own == "BRAVO" || own == "CHARLIE")) config += "ADD NET TEAM ALFA BRAVO CHARLIE\n";
      if (nets && (own == "CHARLIE" || own == "DELTA" || own == "ECHO")) config += "ADD NET CREW CHARLIE DELTA ECHO\n";
      test::make_station_folder(fs::path(root_.path()) / own, [] {}, config + "ENABLE SCANNING\n");
    }
  }
  test::SimRun run(int seconds, const std::vector<SimCommand>& commands) {
    SimOptions o;
    for (const std::string& name : names_) o.stations.push_back({name, (fs::path(root_.path()) / name).string()});
    o.duration_ms = seconds * 1000LL;
    o.commands = commands;
    o.spectrum = spectrum_;
    return test::sim_collect(o);
  }
  test::TempDir root_;
  std::vector<std::string> names_;
  std::string channels_ = "ADD CHANNEL 7000000\nADD CHANNEL 10145000\nADD CHANNEL 14109000\n";
  bool spectrum_ = false;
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
    stations({"ALFA", "BRAVO", "CHARLIE"});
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

// The DTM and DBM message dialogs (their OK as the headless station's dialog lines give it): a
// broadcast text, and texts that clear the link once sent, typed while ALFA's scan is paused on
// CHARLIE's call to DELTA, are held with their call. DELTA is not on the air, so the pause ends
// with ALFA's return to scan, which dropped the blocks queued before the call went out. Held,
// each is shown at BRAVO once the call has linked; nothing is dropped, and a text that clears
// the link clears it after it went.
TEST_F(BusyNetSimTest, TheMessageDialogsTextsDuringAnotherHandshakeFollowIt) {
  struct Case {
    const char* line;
    const char* shown;
    bool clears;
  };
  const Case cases[] = {{"@DTM BRAVO BRD HELLO BRD", "]<< HELLO BRD", false},
                        {"@DTM BRAVO ARQ CLEAR HELLO CLR", "]<< HELLO CLR", true},
                        {"@DBM BRAVO BRD CLEAR BLOCK BC", "]<< BLOCK BC", true}};
  for (const Case& c : cases) {
    stations({"ALFA", "BRAVO", "CHARLIE"}, false, {"DELTA"});
    const test::SimRun r = run(150, {{10000, "CHARLIE", "CALL DELTA"}, {15000, "ALFA", c.line}});
    EXPECT_GT(r.at("ALFA", "[CALL HELD][BRAVO          ]"), 14) << c.line << "\n" << r.text;
    EXPECT_TRUE(r.linked("BRAVO", "ALFA")) << c.line;
    EXPECT_EQ(r.count_of("BRAVO", c.shown), 1) << c.line << "\n" << r.text;
    EXPECT_EQ(r.count_of("ALFA", "[MSG SENT][BRAVO          ]"), 1) << c.line;
    EXPECT_EQ(r.count("DROPPED"), 0) << c.line;
    if (c.clears) {
      EXPECT_GT(r.at("ALFA", "[CLEARED ][BRAVO          ]"), r.at("ALFA", "[MSG SENT][BRAVO          ]")) << c.line;
    }
  }
}

// CHARLIE links with its net TEAM, then calls its other net CREW inside the link, and sends
// TEAM a text: the members of TEAM acknowledge it and it is reported sent; the members of CREW,
// linked too, are not sent it and are not waited for.
TEST_F(BusyNetSimTest, ANetTextWaitsForTheAnswersOfItsOwnMembersOnly) {
  stations({"ALFA", "BRAVO", "CHARLIE", "DELTA", "ECHO"}, true);
  const test::SimRun r = run(150, {{10000, "CHARLIE", "CALL TEAM"},
                                   {45000, "CHARLIE", "CALL CREW"},
                                   {75000, "CHARLIE", "DTMARQ TEAM HELLO TEAM"}});
  for (const char* member : {"ALFA", "BRAVO", "DELTA", "ECHO"})
    ASSERT_TRUE(r.linked("CHARLIE", member)) << member << "\n" << r.text;
  EXPECT_EQ(r.count_of("ALFA", "]<< HELLO TEAM"), 1) << r.text;
  EXPECT_EQ(r.count_of("BRAVO", "]<< HELLO TEAM"), 1);
  EXPECT_EQ(r.count("]<< HELLO TEAM") , 2);
  EXPECT_EQ(r.count_of("CHARLIE", "[MSG SENT][TEAM           ]"), 1);
  EXPECT_EQ(r.count("DROPPED"), 0);
}

// ALFA links with its net TEAM; CHARLIE then leaves the air while ALFA still counts it linked.
// ALFA's text to TEAM is shown at BRAVO, which acknowledges it; CHARLIE's acknowledgement never
// comes, and once the retries are spent ALFA says that CHARLIE did not acknowledge it.
TEST_F(BusyNetSimTest, ANetTextAMemberNeverAcknowledgesIsGivenUpNamingThatMember) {
  stations({"ALFA", "BRAVO", "CHARLIE"}, true);
  const test::SimRun r = run(180, {{1000, "ALFA", "@OPTIONS \"DTM Retries\" 3"},
                                   {10000, "ALFA", "CALL TEAM"},
                                   {40000, "CHARLIE", "QUIT"},
                                   {45000, "ALFA", "DTMARQ TEAM HELLO TEAM"}});
  ASSERT_TRUE(r.linked("ALFA", "BRAVO") && r.linked("ALFA", "CHARLIE")) << r.text;
  EXPECT_EQ(r.count_of("BRAVO", "]<< HELLO TEAM"), 1) << r.text;
  EXPECT_EQ(r.count_of("ALFA", "[MSG SENT][TEAM"), 0);
  EXPECT_EQ(r.count_of("ALFA", "[DATA: DTM MESSAGE TO TEAM SENT, NOT CONFIRMED]"), 1);
  EXPECT_EQ(r.count_of("ALFA", "[DATA: DTM MESSAGE TO TEAM NOT ACKNOWLEDGED BY CHARLIE]"), 1);
}

// ALFA, linked with BRAVO, sends CHARLIE (outside the link, scanning) a message inside the link:
// CHARLIE answers as a called station and waits for the acknowledgement. An AMD's answer is
// acknowledged and both ends link; a text's answer acknowledges the text, and neither end
// links. No station is linked at one end only.
TEST_F(BusyNetSimTest, AMessageToAStationOutsideTheLinkLinksBothEndsOrNeither) {
  struct Case {
    const char* line;
    const char* shown;
    bool links;
  };
  const Case cases[] = {{"AMD CHARLIE HELLO", "[AMD][ALFA           ][HELLO", true}, {"DTMARQ CHARLIE TEXT C", "]<< TEXT C", false}};
  for (const Case& c : cases) {
    stations({"ALFA", "BRAVO", "CHARLIE"});
    const test::SimRun r = run(110, {{10000, "ALFA", "CALL BRAVO"}, {40000, "ALFA", c.line}});
    ASSERT_TRUE(r.linked("ALFA", "BRAVO") && r.linked("BRAVO", "ALFA")) << c.line << "\n" << r.text;
    EXPECT_EQ(r.count_of("CHARLIE", c.shown), 1) << c.line << "\n" << r.text;
    EXPECT_EQ(r.linked("ALFA", "CHARLIE"), c.links) << c.line << "\n" << r.text;
    EXPECT_EQ(r.linked("CHARLIE", "ALFA"), c.links) << c.line;
  }
}

// ECHO, linked with CHARLIE, sends an AMD to DELTA, which is not on the air: its automatic retry
// goes to DELTA again, not to the station linked, so the text is shown nowhere, and ECHO's
// operator is told, by a line naming it, that it did not reach DELTA.
TEST_F(BusyNetSimTest, AnAmdRetryGoesToItsAddresseeOnlyAndItsFailureIsNamed) {
  stations({"CHARLIE", "ECHO"}, false, {"DELTA"});
  const test::SimRun r = run(150, {{10000, "ECHO", "CALL CHARLIE"}, {40000, "ECHO", "AMD DELTA FORDELTAONLY"}});
  ASSERT_TRUE(r.linked("ECHO", "CHARLIE") && r.linked("CHARLIE", "ECHO")) << r.text;
  EXPECT_EQ(r.count_of("ECHO", "AMD AUTO RETRY SENDING"), 1) << r.text;
  EXPECT_EQ(r.count("][FORDELTAONLY]"), 1) << r.text;  // ECHO's failure line alone
  EXPECT_EQ(r.count("<<[ECHO]FORDELTAONLY"), 0);
  EXPECT_GT(r.at("ECHO", "[AMD FAILED][DELTA          ][FORDELTAONLY] NOT ANSWERED"), r.at("ECHO", "AMD AUTO RETRY SENDING"))
      << r.text;
}

// ALFA's operator gives an AMD for BRAVO, a call of ZULU (not on the air) and a text for BRAVO
// while ALFA's scan is paused on CHARLIE's call to BRAVO: each is held. A KILL then drops each
// with a line naming it; without the KILL each says when it goes, and the AMD reaches BRAVO. A
// call of an address ALFA does not know (NOSUCH) is not held: it fails at once, saying so.
TEST_F(BusyNetSimTest, WhatIsHeldEndsWithALineAtAKillOrSaysWhenItGoes) {
  for (const bool kill : {true, false}) {
    stations({"ALFA", "BRAVO", "CHARLIE"}, false, {"ZULU"});
    std::vector<SimCommand> commands = {{10000, "CHARLIE", "CALL BRAVO"},
                                        {15000, "ALFA", "AMD BRAVO HELLO"},
                                        {15500, "ALFA", "CALL ZULU"},
                                        {15700, "ALFA", "CALL NOSUCH"},
                                        {16000, "ALFA", "DTMARQ BRAVO TEXT B"}};
    if (kill) commands.push_back({17000, "ALFA", "KILL"});
    const test::SimRun r = run(kill ? 60 : 240, commands);
    const std::string what = kill ? "KILL" : "no KILL";
    ASSERT_GT(r.at("ALFA", "[AMD HELD][BRAVO          ][HELLO]"), 14) << what << "\n" << r.text;
    ASSERT_GT(r.at("ALFA", "[CALL HELD][ZULU           ]"), 15) << what;
    EXPECT_GT(r.at("ALFA", "[FAILED  ] - UNKNOWN ADDRESS NOSUCH"), 15.6) << what << "\n" << r.text;
    EXPECT_LT(r.at("ALFA", "[FAILED  ] - UNKNOWN ADDRESS NOSUCH"), 16) << what;
    EXPECT_EQ(r.count("][NOSUCH"), 0) << what << "\n" << r.text;  // neither held nor dropped
    if (kill) {
      EXPECT_EQ(r.count_of("ALFA", "[HELD AMD DROPPED AT KILL][BRAVO          ][HELLO]"), 1) << r.text;
      EXPECT_EQ(r.count_of("ALFA", "[HELD CALL DROPPED AT KILL][ZULU           ]"), 1);
      EXPECT_EQ(r.count_of("ALFA", "[DATA: UNSENT DTM MESSAGE TO BRAVO DROPPED AT KILL]"), 1);
      EXPECT_EQ(r.count_of("BRAVO", "[AMD][ALFA"), 0);
      EXPECT_EQ(r.count_of("BRAVO", "]<< TEXT B"), 0);
    } else {
      EXPECT_GT(r.at("ALFA", "[AMD HELD][BRAVO          ] GOES NOW"), 15) << r.text;
      EXPECT_GT(r.at("ALFA", "[CALL HELD][ZULU           ] GOES NOW"), 15) << r.text;
      EXPECT_EQ(r.count_of("BRAVO", "[AMD][ALFA           ][HELLO"), 1) << r.text;
      EXPECT_EQ(r.count("DROPPED AT KILL"), 0);
    }
  }
}

// ALFA, linked with BRAVO, sends CHARLIE (scanning) a text inside the link and calls it just
// after. CHARLIE's answer acknowledged the text, so no acknowledgement follows and it waits for
// none: ALFA's call is answered as a call, and both ends link (taken for the acknowledgement, it
// linked CHARLIE alone, ALFA's call going unanswered).
TEST_F(BusyNetSimTest, ACallJustAfterATextToAStationOutsideTheLinkLinksBothEnds) {
  stations({"ALFA", "BRAVO", "CHARLIE"});
  const test::SimRun r =
      run(110, {{10000, "ALFA", "CALL BRAVO"}, {40000, "ALFA", "DTMARQ CHARLIE TEXT C"}, {52000, "ALFA", "CALL CHARLIE"}});
  ASSERT_TRUE(r.linked("ALFA", "BRAVO") && r.linked("BRAVO", "ALFA")) << r.text;
  EXPECT_EQ(r.count_of("CHARLIE", "]<< TEXT C"), 1) << r.text;
  const double sent = r.at("ALFA", "[MSG SENT][CHARLIE        ]");
  EXPECT_TRUE(sent > 40 && sent < 52) << "the call follows the text's exchange\n" << r.text;
  EXPECT_TRUE(r.linked("ALFA", "CHARLIE")) << r.text;
  EXPECT_TRUE(r.linked("CHARLIE", "ALFA")) << r.text;
  EXPECT_GT(r.at("CHARLIE", "[LINKED  ][ALFA           ]"), r.at("ALFA", "[LINKED  ][CHARLIE        ]")) << r.text;
}

// On one channel DELTA and ECHO are linked when ALFA calls its net TEAM, of which they are not
// members, and DELTA's operator sends ECHO a text or clears the link at moments of that call's
// handshake. The channel falls quiet between the members' answer slots and before the caller's
// acknowledgement, yet DELTA keeps off it until both can have ended: no transmission overlaps
// another, every member links with ALFA at both ends, and DELTA's text or clear still goes.
TEST_F(BusyNetSimTest, AStationOutsideANetCallKeepsOffItsAnswerSlotsAndAcknowledgement) {
  channels_ = "ADD CHANNEL 7000000\n";
  spectrum_ = true;
  struct Case {
    const char* caller;
    const char* line;
    int at_ms;
  };
  // ALFA's call ends at 47.8 s; BRAVO answers from 54.6 s, CHARLIE from 58.0 s; ALFA acknowledges
  // at 62.3 s. BRAVO's call ends at 47.8 s; ALFA answers from 51.2 s (heard at 54.9 s) and,
  // after BRAVO's own slot, CHARLIE from 57.9 s.
  const Case cases[] = {{"ALFA", "DTMARQ ECHO HELLO ECHO", 49000},
                        {"ALFA", "DTMARQ ECHO HELLO ECHO", 55000},
                        {"ALFA", "CLEAR ECHO", 52000},
                        {"ALFA", "CLEAR ECHO", 62200},
                        {"BRAVO", "DTMARQ ECHO HELLO ECHO", 55500}};
  for (const Case& c : cases) {
    const std::string what = std::string(c.caller) + ", " + c.line + " at " + std::to_string(c.at_ms);
    stations({"ALFA", "BRAVO", "CHARLIE", "DELTA", "ECHO"}, true);
    const test::SimRun r =
        run(130, {{10000, "DELTA", "CALL ECHO"}, {40000, c.caller, "CALL TEAM"}, {c.at_ms, "DELTA", c.line}});
    ASSERT_TRUE(r.linked("ECHO", "DELTA")) << what << "\n" << r.text;
    const std::vector<test::OnAir> air = test::on_air(r.lines, 30);
    for (std::size_t i = 0; i < air.size(); ++i)
      for (std::size_t j = i + 1; j < air.size(); ++j)
        EXPECT_FALSE(air[i].from < air[j].to && air[j].from < air[i].to)
            << what << ": " << air[i].who << " " << air[i].from << "-" << air[i].to << " and " << air[j].who << " "
            << air[j].from << "-" << air[j].to << "\n"
            << r.text;
    for (const char* member : {"ALFA", "BRAVO", "CHARLIE"}) {
      if (std::string(member) == c.caller) continue;
      EXPECT_TRUE(r.linked(c.caller, member)) << what << ": " << member;
      EXPECT_TRUE(r.linked(member, c.caller)) << what << ": " << member;
    }
    if (std::string(c.line).rfind("CLEAR", 0) == 0) {
      EXPECT_GT(r.at("ECHO", "[CLEARED ][DELTA          ]"), c.at_ms / 1000.0) << what;
    } else {
      EXPECT_EQ(r.count_of("ECHO", "]<< HELLO ECHO"), 1) << what;
      EXPECT_EQ(r.count_of("DELTA", "[MSG SENT][ECHO           ]"), 1) << what;
    }
  }
}

// The busy network of the link-agreement sweep, seeds 18 and 25 up to just past where two
// stations' frames on the air at once made a station hear one's text with the other's ending:
// every text is shown at most once, at its addressees only, and a sender reports a text to a
// station sent no more often than its texts were shown there (the acknowledgement went to the
// station that sent the text, never to a station guessed).
TEST_F(BusyNetSimTest, TheTextsOfABusyNetAreShownOnceAndConfirmedOnlyWhenShown) {
  const std::vector<std::string> names = {"ALFA", "BRAVO", "CHARLIE", "DELTA", "ECHO"};
  const std::vector<std::vector<std::string>> nets = {{"TEAM", "ALFA", "BRAVO", "CHARLIE"},
                                                      {"CREW", "CHARLIE", "DELTA", "ECHO"}};
  for (const auto& [seed, seconds] : {std::pair{18, 260}, std::pair{25, 740}}) {
    stations(names, true);
    std::vector<test::BusyText> sends;
    SimOptions o;
    test::busy_net_script(names, nets, seed, 1800000, &sends, &o.commands);
    for (const std::string& name : names) o.stations.push_back({name, (fs::path(root_.path()) / name).string()});
    o.channel = "good";
    o.snr_db = 15;
    o.seed = static_cast<uint64_t>(seed);
    o.duration_ms = seconds * 1000LL;
    o.spectrum = true;
    const test::SimRun r = test::sim_collect(o);
    const std::string what = "seed " + std::to_string(seed);
    for (const test::BusyText& t : sends)
      for (const std::string& at : names) {
        const bool addressee = std::find(t.addressees.begin(), t.addressees.end(), at) != t.addressees.end();
        EXPECT_LE(r.count_of(at, "]<< " + t.text), addressee ? 1 : 0) << what << ": " << t.text << " at " << at;
      }
    for (const std::string& from : names)
      for (const std::string& to : names) {
        if (from == to) continue;
        int shown = 0;
        for (const test::BusyText& t : sends)
          if (t.from == from && t.to == to) shown += r.count_of(to, "]<< " + t.text);
        std::string field = to;
        field.resize(15, ' ');
        EXPECT_LE(r.count_of(from, "[MSG SENT][" + field + "]"), shown) << what << ": " << from << " to " << to;
      }
  }
}

}  // namespace
}  // namespace vesk
