// Two whole stations, ALFA and BRAVO, on the simulated ether: after an ALE link, messages go
// over the serial-tone modem path (the station's own serial-tone modem, its audio on the
// simulated channel like the ALE words), and the stations return to scanning afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <cstdio>
#include <cstring>

#include "ale/engine/requests.h"
#include "ale/frames/frame_sections.h"
#include "ale/frames/pid_dispatch.h"
#include "datalink/fs1052_binding.h"
#include "db/log.h"
#include "db/options.h"
#include "sim/multi_station.h"
#include "tests/sim/sim_run.h"
#include "tests/support/child_process.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;

using test::SimRun;

class Fs1052SimTest : public ::testing::Test {
 protected:
  void stations(int data_link_mode) {
    const char* names[2][2] = {{"a", "ALFA"}, {"b", "BRAVO"}};
    for (int i = 0; i < 2; ++i)
      test::make_station_folder(
          fs::path(root_.path()) / names[i][0], [&] {
            db_set_data_link_mode(data_link_mode);
            db_set_twx_mode(1);  // the serial-tone modem in the sound path while linked
            db_set_ptt_status_display(1);
          },
          std::string("ADD OWN ") + names[i][1] + "\nADD CHANNEL 7000000\nADD CHANNEL 10000000\nADD OTHER " +
              names[1 - i][1] + "\nENABLE SCANNING\n");
  }
  SimRun run(const std::string& channel, double snr_db, int seconds, const std::vector<test::TimedStep>& steps,
             bool spectrum = false) {
    SimOptions o;
    o.spectrum = spectrum;
    o.stations = {{"ALFA", (fs::path(root_.path()) / "a").string()}, {"BRAVO", (fs::path(root_.path()) / "b").string()}};
    o.channel = channel;
    o.snr_db = snr_db;
    o.seed = 1;
    o.duration_ms = seconds * 1000LL;
    return test::sim_collect_steps(o, steps);
  }
  // Both stations scan again after the end of the ALE link.
  static void back_to_scanning(const SimRun& r) {
    for (const char* who : {"ALFA", "BRAVO"}) {
      const double unlinked = r.at(who, "UNLINKED.DAT");
      ASSERT_NE(unlinked, -1) << who;
      EXPECT_NE(r.at(who, "STATUS 1: SCANNING", unlinked - 0.001), -1) << who;
    }
  }
  // The transmitter is never keyed twice without a release between, and is released at the
  // end; `keyed_after`:
  // the number of keyings after that time.
  static void keyed_in_turn(const SimRun& r, const char* who, double after, int* keyed_after) {
    bool keyed = false;
    *keyed_after = 0;
    for (const std::string& l : r.lines) {
      double t = 0;
      char name[32] = {};
      if (std::sscanf(l.c_str(), "%lf %31s", &t, name) != 2 || std::string(name) != who) continue;
      if (l.find("PTT now ACTIVE") != std::string::npos) {
        EXPECT_FALSE(keyed) << l;
        keyed = true;
        *keyed_after += t > after;
      } else if (l.find("PTT now RELEASED") != std::string::npos) {
        keyed = false;  // (the radio's set-up releases it once at start)
      }
    }
    EXPECT_FALSE(keyed) << who;
  }
  test::TempDir root_;
};

TEST_F(Fs1052SimTest, Fs1052ArqAfterAnAleLinkIsConfirmed) {
  struct Case {
    const char* channel;
    double snr_db;
  };
  for (const Case& c : {Case{"awgn", 15}, Case{"poor", 15}}) {
    SCOPED_TRACE(c.channel);
    stations(kDataLinkFs1052);
    const SimRun r = run(c.channel, c.snr_db, 420,
                         {{10000, "ALFA", "CALL BRAVO"}, {40000, "ALFA", "1052ARQ BRAVO HELLO OVER THE DATA LINK"}});
    ASSERT_TRUE(r.linked("ALFA", "BRAVO")) << r.text;
    const double confirmed = r.at("ALFA", "[FS-1052 Message Confirm ID 0 BRAVO]");
    EXPECT_NE(confirmed, -1) << r.text;
    EXPECT_NE(r.at("BRAVO", "]<< HELLO OVER THE DATA LINK "), -1);
    EXPECT_EQ(r.count("FS-1052 Message ID"), 0);  // nothing failed
    EXPECT_EQ(r.count("TRANSMISSION NOT SENT"), 0);  // the modem stayed in the sound path
    // The data link's transmissions (after the command at 40 s) are keyed and released.
    for (const char* who : {"ALFA", "BRAVO"}) {
      int keyed = 0;
      keyed_in_turn(r, who, 40, &keyed);
      EXPECT_GE(keyed, 1) << who;
    }
    back_to_scanning(r);
  }
}

TEST_F(Fs1052SimTest, ALongMessageGoesTheSameWay) {
  // 2,000 characters do not fit a command line (999): the simulator hands them to the same
  // steps 1052ARQ takes.
  stations(kDataLinkFs1052);
  std::string text;
  for (int i = 0; text.size() < 2000; ++i) text += "LINE " + std::to_string(i) + " OF A LONG MESSAGE\n";
  text.resize(2000);
  const SimRun r = run("awgn", 15, 420,
                       {{10000, "ALFA", "CALL BRAVO"},
                        {40000, "ALFA", "", [text] {
                           xfer_set_dest_address("BRAVO");
                           fs1052_set_remote_address("BRAVO");
                           xfer_select_modem_path();
                           xfer_send_modem_text(text, 0);
                         }}});
  EXPECT_NE(r.at("ALFA", "[FS-1052 Message Confirm ID 0 BRAVO]"), -1) << r.text;
  std::string got;
  for (const std::string& l : r.lines) {
    const auto pos = l.find("]<< LINE ");
    if (pos != std::string::npos && l.find(" BRAVO ") != std::string::npos) got += l.substr(pos + 4) + "\n";
  }
  EXPECT_NE(got.find("LINE 0 OF A LONG MESSAGE"), std::string::npos);
  EXPECT_NE(got.find(text.substr(text.rfind("LINE "), 12)), std::string::npos);
  back_to_scanning(r);
}

// Typed texts: 1052ARQ while ALFA is idle calls BRAVO first (the line says so) and the text
// goes once linked; a DTM text goes in the link; neither shows an empty received line after
// it. A text holding a character outside 7-bit ASCII is refused with its line, never changed
// on the way (it was: an e acute arrived as "C)").
TEST_F(Fs1052SimTest, TypedTextsCallWhenIdleAndRefuseWhatTheyWouldChange) {
  stations(kDataLinkFs1052);
  const SimRun r = run("awgn", 20, 200,
                       {{10000, "ALFA", "1052ARQ BRAVO HELLO WHILE IDLE"},
                        {11000, "ALFA", "DTMARQ BRAVO CAF\xC3\xA9 TWO"},
                        {12000, "ALFA", "1052ARQ BRAVO CAF\xC3\xA9 THREE"},
                        {13000, "ALFA", "DBMARQ BRAVO CAF\xC3\xA9 FOUR"},
                        {100000, "ALFA", "CALL BRAVO"},
                        {130000, "ALFA", "DTMARQ BRAVO PLAIN TEXT"}});
  EXPECT_NE(r.at("ALFA", "[FS-1052 IMMEDIATE MODE INDIVIDUAL CALL LINK]"), -1) << r.text;
  EXPECT_NE(r.at("BRAVO", "]<< HELLO WHILE IDLE "), -1) << r.text;
  EXPECT_NE(r.at("ALFA", "[FS-1052 Message Confirm ID"), -1) << r.text;
  EXPECT_NE(r.at("BRAVO", "]<< PLAIN TEXT "), -1) << r.text;
  EXPECT_EQ(r.count_of("ALFA", "[DTM ERROR: CHARACTER 0xC3 NOT ALLOWED]"), 1) << r.text;
  EXPECT_EQ(r.count_of("ALFA", "[FS-1052 ERROR: CHARACTER 0xC3 NOT ALLOWED]"), 1) << r.text;
  EXPECT_EQ(r.count_of("ALFA", "[DBM ERROR: CHARACTER 0xC3 NOT ALLOWED]"), 1) << r.text;
  EXPECT_EQ(r.count_of("BRAVO", "CAF"), 0) << r.text;
  // No received line is empty.
  for (const std::string& l : r.lines) EXPECT_FALSE(l.ends_with("]<< ")) << l;
}

TEST_F(Fs1052SimTest, AsynchronousMessageReachesTheOtherStation) {
  stations(kDataLinkAsync);
  const SimRun r = run("awgn", 15, 120, {{10000, "ALFA", "CALL BRAVO"}, {40000, "ALFA", "1052ARQ BRAVO ASYNC HELLO"}});
  ASSERT_TRUE(r.linked("ALFA", "BRAVO")) << r.text;
  EXPECT_NE(r.at("BRAVO", "ASYNC HELLO"), -1) << r.text;
  // A control byte received is shown as \xNN: the text alone goes out, no data-type byte.
  EXPECT_EQ(r.text.find("\\x04"), std::string::npos) << r.text;
  EXPECT_EQ(r.text.find('\x04'), std::string::npos) << r.text;
  // The text ends with the last character sent (a blank and two line feeds): no empty received
  // line after it, and no received line made of the end-of-message pattern.
  const std::size_t at = r.text.find("ASYNC HELLO \n");
  ASSERT_NE(at, std::string::npos) << r.text;
  const std::size_t next = r.text.find('\n', at) + 1;
  EXPECT_EQ(r.text.substr(next, r.text.find('\n', next) - next).find("]<< "), std::string::npos) << r.text.substr(at, 200);
}

// A message sent at 4800 bit/s (the modem's fastest mode, uncoded) is received: the receiver,
// always listening, takes every mode its preamble names.
TEST_F(Fs1052SimTest, AMessageSentAt4800BitsASecondIsReceived) {
  stations(kDataLinkAsync);
  SimOptions o;
  o.stations = {{"ALFA", (fs::path(root_.path()) / "a").string()}, {"BRAVO", (fs::path(root_.path()) / "b").string()}};
  o.channel = "awgn";
  o.snr_db = 25;
  o.seed = 1;
  o.duration_ms = 60000;
  o.commands = {{10000, "ALFA", "CALL BRAVO"}, {40000, "ALFA", "1052ARQ BRAVO SENT AT FORTY-EIGHT HUNDRED"}};
  // ALFA's data rate, and the modes BRAVO's receiver shows.
  auto modes = std::make_shared<std::set<std::string>>();
  const SimRun r = test::sim_collect(o, {}, [modes](int64_t, const std::string& who) {
    if (who == "ALFA") db_set_data_rate("4800S");
    if (who == "BRAVO") modes->insert(display_status_texts().modem_rx);
  });
  ASSERT_TRUE(r.linked("ALFA", "BRAVO")) << r.text;
  EXPECT_EQ(r.count_of("BRAVO", "]<< SENT AT FORTY-EIGHT HUNDRED"), 1) << r.text;
  EXPECT_EQ(*modes, (std::set<std::string>{"", "RX 4800 BPS UNCODED"}));
}

// The modem options' carrier moves the signal: with 1,500 Hz at the 9,600 setting on both
// stations the message's spectrum is centred on 1,500 Hz and the peer reads it; a peer left on
// the default carrier (1,800 Hz on the air) hears nothing of it.
TEST_F(Fs1052SimTest, TheModemOptionsCarrierMovesTheSignal) {
  for (bool peer_same : {true, false}) {
    SCOPED_TRACE(peer_same ? "peer on 1500 Hz" : "peer on the default carrier");
    stations(kDataLinkAsync);
    std::vector<test::TimedStep> steps = {{1000, "ALFA", "@MIL110OPTIONS 0 1 1500 9600"},
                                          {10000, "ALFA", "CALL BRAVO"},
                                          {40000, "ALFA", "1052ARQ BRAVO ASYNC HELLO"}};
    if (peer_same) steps.push_back({1000, "BRAVO", "@MIL110OPTIONS 0 1 1500 9600"});
    const SimRun r = run("awgn", 15, 60, steps, true);
    ASSERT_TRUE(r.linked("ALFA", "BRAVO")) << r.text;
    int centre = 0;
    for (const std::string& l : r.lines) {
      double t = 0;
      if (l.find(" ALFA SIM: TRANSMISSION ") != std::string::npos && std::sscanf(l.c_str(), "%lf", &t) == 1 && t > 40)
        std::sscanf(l.c_str() + l.find("CENTRE ") + 7, "%d", &centre);
    }
    EXPECT_NEAR(centre, 1500, 75) << r.text;
    EXPECT_EQ(r.at("BRAVO", "ASYNC HELLO") != -1, peer_same) << r.text;
  }
}

}  // namespace
}  // namespace vesk

namespace vesk {
namespace {

// Queued transfers: ALFA queues messages (kind 12 events, as the data-link dialog posts them)
// for stations it is not linked with, and calls, sends and clears by itself.
class XferSimTest : public ::testing::Test {
 protected:
  void station(const std::string& dir, const std::string& own, const std::vector<std::string>& others) {
    std::string config = "ADD OWN " + own + "\nADD CHANNEL 7000000\nADD CHANNEL 10000000\n";
    for (const auto& o : others) config += "ADD OTHER " + o + "\n";
    config += "ENABLE SCANNING\n";
    test::make_station_folder(fs::path(root_.path()) / dir, [] {
      db_set_data_link_mode(kDataLinkFs1052);
      db_set_twx_mode(1);
    }, config);
  }
  static test::TimedStep queue(int64_t at_ms, const std::string& to, const std::string& text) {
    return {at_ms, "ALFA", "", [to, text] {
              const std::string payload = "\x04" + text;
              engine_request(QueueTransfer{to, std::vector<uint8_t>(payload.begin(), payload.end()), 0});
            }};
  }
  SimRun run(const std::vector<std::string>& names, int seconds, const std::vector<test::TimedStep>& steps) {
    SimOptions o;
    for (const auto& n : names) o.stations.push_back({n, (fs::path(root_.path()) / n).string()});
    o.channel = "awgn";
    o.snr_db = 15;
    o.seed = 1;
    o.duration_ms = seconds * 1000LL;
    return test::sim_collect_steps(o, steps);
  }
  test::TempDir root_;
};

TEST_F(XferSimTest, QueuedMessagesReachEachStationInTurn) {
  station("ALFA", "ALFA", {"BRAVO", "CHARLIE"});
  station("BRAVO", "BRAVO", {"ALFA"});
  station("CHARLIE", "CHARLIE", {"ALFA"});
  const SimRun r = run({"ALFA", "BRAVO", "CHARLIE"}, 180,
                       {queue(10000, "BRAVO", "ONE FOR BRAVO\n"), queue(10000, "BRAVO", "TWO FOR BRAVO\n"),
                        queue(10000, "CHARLIE", "ONE FOR CHARLIE\n"), queue(10000, "BRAVO", "THREE FOR BRAVO\n")});
  EXPECT_EQ(r.count_of("ALFA", "[FS-1052 Message Confirm ID "), 4) << r.text;
  for (const char* t : {"ONE FOR BRAVO", "TWO FOR BRAVO", "THREE FOR BRAVO"}) EXPECT_EQ(r.count_of("BRAVO", t), 1) << t;
  EXPECT_EQ(r.count_of("CHARLIE", "ONE FOR CHARLIE"), 1);
  // BRAVO is called once and its three go over one link, then CHARLIE.
  EXPECT_EQ(r.count_of("ALFA", "[LINKED  ][BRAVO"), 2);  // the LINKED line is written twice
  const double bravo_cleared = r.at("BRAVO", "UNLINKED.DAT");
  const double charlie_linked = r.at("ALFA", "[LINKED  ][CHARLIE");
  ASSERT_NE(bravo_cleared, -1);
  EXPECT_GT(charlie_linked, bravo_cleared - 5);
  EXPECT_EQ(r.count("FS-1052 Message ID"), 0);
}

TEST_F(XferSimTest, AStationOffTheAirFailsItsMessagesAndTheOthersStillGo) {
  station("ALFA", "ALFA", {"BRAVO", "CHARLIE"});
  station("BRAVO", "BRAVO", {"ALFA"});
  // CHARLIE is switched off: not in the run.
  const SimRun r = run({"ALFA", "BRAVO"}, 260,
                       {queue(10000, "CHARLIE", "LOST ONE\n"), queue(10000, "BRAVO", "FOR BRAVO\n"),
                        queue(10000, "CHARLIE", "LOST TWO\n")});
  EXPECT_NE(r.at("ALFA", "[FAILED  ][CHARLIE"), -1) << r.text;
  EXPECT_EQ(r.count_of("ALFA", "[TRANSFER FAILED: MESSAGE "), 2);
  EXPECT_EQ(r.count_of("BRAVO", "FOR BRAVO"), 1);
  EXPECT_EQ(r.count_of("ALFA", "[FS-1052 Message Confirm ID "), 1);
  // CHARLIE is called once: its second message goes with the first failure.
  EXPECT_EQ(r.count_of("ALFA", "[FAILED  ][CHARLIE"), 1);
}

TEST_F(XferSimTest, AMessageQueuedWhileLinkedWithAnotherStationWaitsForThatLinksEnd) {
  station("ALFA", "ALFA", {"BRAVO", "CHARLIE"});
  station("BRAVO", "BRAVO", {"ALFA"});
  station("CHARLIE", "CHARLIE", {"ALFA"});
  const SimRun r = run({"ALFA", "BRAVO", "CHARLIE"}, 150,
                       {{5000, "ALFA", "CALL CHARLIE"}, queue(40000, "BRAVO", "AFTER CHARLIE\n"),
                        {60000, "ALFA", "CLEAR CHARLIE"}});
  const double cleared = r.at("ALFA", "[CLEARED ][CHARLIE");
  ASSERT_NE(cleared, -1) << r.text;
  // No call for BRAVO while the link with CHARLIE stands.
  EXPECT_GT(r.at("ALFA", "[LINKED  ][BRAVO"), cleared);
  EXPECT_EQ(r.count_of("BRAVO", "AFTER CHARLIE"), 1);
  EXPECT_EQ(r.count_of("ALFA", "[FS-1052 Message Confirm ID "), 1);
}

TEST_F(XferSimTest, ALinkClearedWithMessagesLeftReportsThemAndGoesOn) {
  station("ALFA", "ALFA", {"BRAVO", "CHARLIE"});
  station("BRAVO", "BRAVO", {"ALFA"});
  station("CHARLIE", "CHARLIE", {"ALFA"});
  // The operator clears the link with BRAVO before its messages are through.
  const SimRun r = run({"ALFA", "BRAVO", "CHARLIE"}, 150,
                       {queue(5000, "BRAVO", "B ONE\n"), queue(5000, "BRAVO", "B TWO\n"),
                        queue(5000, "CHARLIE", "FOR CHARLIE\n"), {30000, "ALFA", "CLEAR BRAVO"}});
  ASSERT_NE(r.at("ALFA", "[CLEARED ][BRAVO"), -1) << r.text;
  // Each of BRAVO's messages arrives at most once and is confirmed or reported failed (one
  // that arrived whose confirmation the clear cut off is reported failed).
  for (int id : {0, 1}) {
    const std::string text = id == 0 ? "B ONE" : "B TWO";
    EXPECT_LE(r.count_of("BRAVO", text), 1);
    EXPECT_EQ(r.count_of("ALFA", "[FS-1052 Message Confirm ID " + std::to_string(id) + " BRAVO]") +
                  r.count_of("ALFA", "[TRANSFER FAILED: MESSAGE " + std::to_string(id) + " FOR BRAVO DROPPED]"),
              1)
        << text;
  }
  EXPECT_EQ(r.count_of("CHARLIE", "FOR CHARLIE"), 1);
}

// A station linked with two, sending a file to one of them that takes longer than the link's
// time-out (300 s), hears that one only on the serial-tone modem meanwhile: those frames keep it
// in the link. The silent one times out alone. (ALFA timed BRAVO out mid-transfer, 300 s after
// its last ALE word.)
TEST_F(XferSimTest, APeerHeardOnlyOnTheModemStaysLinkedThroughALongTransfer) {
  station("ALFA", "ALFA", {"BRAVO", "CHARLIE"});
  station("BRAVO", "BRAVO", {"ALFA"});
  station("CHARLIE", "CHARLIE", {"ALFA"});
  fs::create_directories(fs::path(root_.path()) / "BRAVO" / "download");
  {
    std::string bytes(60000, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 131 + i / 97) & 0xFF);
    std::ofstream(fs::path(root_.path()) / "ALFA" / "BIG.BIN", std::ios::binary) << bytes;
  }
  const SimRun r = run({"ALFA", "BRAVO", "CHARLIE"}, 900,
                       {{10000, "ALFA", "CALL BRAVO"},
                        {40000, "ALFA", "CALL CHARLIE"},
                        {70000, "ALFA", "DBMFTP BRAVO BIG.BIN"},
                        {71000, "ALFA", kSimSendFileModem}});
  const double linked = r.at("ALFA", "[LINKED  ][BRAVO");
  ASSERT_TRUE(linked >= 0 && r.linked("ALFA", "CHARLIE")) << r.text;
  const double confirmed = r.at("ALFA", "[FS-1052 Message Confirm ID 0 BRAVO]");
  ASSERT_NE(confirmed, -1) << r.text;
  EXPECT_GT(confirmed - linked, 330) << "the transfer outlasts the link's time-out";
  EXPECT_EQ(r.count_of("BRAVO", "[LOCAL][SAVED] download/BIG.BIN"), 1) << r.text;
  EXPECT_EQ(r.count_of("ALFA", "[TIME OUT][BRAVO"), 0) << r.text;
  EXPECT_EQ(r.count_of("BRAVO", "[TIME OUT][ALFA"), 0) << r.text;
  // CHARLIE, silent since it linked, is dropped alone; the transfer goes on.
  EXPECT_NE(r.at("ALFA", "[TIME OUT][CHARLIE"), -1) << r.text;
}

}  // namespace
}  // namespace vesk
