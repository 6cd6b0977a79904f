// Files and texts over the data link when the link changes under them, between whole stations
// on the simulated ether (the serial-tone modem in the sound path while linked): a message cut
// short by a KILL is never continued by the next one; a message for a third station waits for
// the transfer under way; the clear after the modem is taken out of the sound path is keyed
// whole; two senders' files of one name are both kept.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ale/engine/requests.h"
#include "ale/frames/pid_dispatch.h"
#include "datalink/fs1052_binding.h"
#include "db/database.h"
#include "db/options.h"
#include "platform/station.h"
#include "radio/drivers/radio_types.h"
#include "sim/multi_station.h"
#include "tests/sim/data_link_trio.h"
#include "tests/sim/sim_run.h"
#include "tests/support/child_process.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;

class DataLinkChangesSimTest : public test::DataLinkTrio {
 protected:
  // ALFA's two texts: msgA.txt of 80 lines "A-LINE i ...", msgB.txt of 5 lines "B-LINE i OF THE SECOND".
  void put_texts() const {
    std::string a_text, b_text;
    for (int i = 0; i < 80; ++i) a_text += "A-LINE " + std::to_string(i) + " OF THE FIRST MESSAGE, CUT SHORT\n";
    for (int i = 0; i < 5; ++i) b_text += "B-LINE " + std::to_string(i) + " OF THE SECOND\n";
    std::ofstream(dir("ALFA") / "msgA.txt") << a_text;
    std::ofstream(dir("ALFA") / "msgB.txt") << b_text;
  }
  std::string put_file(const std::string& who, const std::string& name, std::size_t size, unsigned seed) const {
    std::mt19937 rng(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(rng());
    std::ofstream(dir(who) / name, std::ios::binary) << bytes;
    return bytes;
  }
  // Runs the stations named; `received` gets BRAVO's download folder at the end, by name.
  test::SimRun run(const std::vector<std::string>& names, int seconds, const std::vector<test::TimedStep>& steps,
                   std::map<std::string, std::string>* received = nullptr, double snr_db = 20) {
    SimOptions o;
    for (const std::string& n : names) o.stations.push_back({n, dir(n).string()});
    o.channel = "awgn";
    o.snr_db = snr_db;
    o.seed = 1;
    o.duration_ms = seconds * 1000LL;
    std::vector<test::TimedStep> all = steps;
    if (received != nullptr)
      all.push_back({seconds * 1000LL - 100, "BRAVO", "", [received] {
                       for (const auto& e : fs::directory_iterator(station().dir() / "download")) {
                         std::ifstream in(e.path(), std::ios::binary);
                         (*received)[e.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
                       }
                     }});
    return test::sim_collect_steps(o, all);
  }
};

// ALFA's message to BRAVO is cut short by a KILL; ALFA calls again at once (BRAVO still holds
// the link and the part it received) and sends another of the same kind. BRAVO gets the second
// exactly, never a line or a byte of the first, which it drops and reports; ALFA reports the
// first failed and never sent. (The second went on where the first had stopped: BRAVO showed
// lines of the first and NULs, or a file that failed its CRC, and ALFA reported both sent.)
TEST_F(DataLinkChangesSimTest, AMessageCutShortIsNeverContinuedByTheNext) {
  struct Case {
    const char* what;
    std::vector<std::string> first, second;  // ALFA's command lines for each message
  };
  const Case cases[] = {
      {"texts", {"@MIL110 BRAVO msgA.txt"}, {"@MIL110 BRAVO msgB.txt"}},
      {"files of one size", {"DBMFTP BRAVO A.BIN", "@SENDFILE MODEM"}, {"DBMFTP BRAVO B.BIN", "@SENDFILE MODEM"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(root_.path());
    stations();
    put_texts();
    put_file("ALFA", "A.BIN", 4000, 1);
    const std::string b_file = put_file("ALFA", "B.BIN", 4000, 2);
    std::vector<test::TimedStep> steps;
    for (const std::string& line : c.first) steps.push_back({10000, "ALFA", line});
    steps.push_back({70000, "ALFA", "KILL"});
    for (const std::string& line : c.second) steps.push_back({80000, "ALFA", line});
    std::map<std::string, std::string> got;
    const test::SimRun r = run({"ALFA", "BRAVO"}, 300, steps, &got);
    const double killed = r.at("ALFA", "[FS-1052 Message ID 0 failed BRAVO]");
    ASSERT_NE(killed, -1) << r.text;
    const double first_sent = r.at("ALFA", "[MSG SENT]");
    EXPECT_TRUE(first_sent == -1 || first_sent > killed) << "no MSG SENT for the failed one\n" << r.text;
    EXPECT_NE(r.at("BRAVO", "[FS-1052 Message ID 0 failed ALFA]"), -1) << "BRAVO drops what it held, aloud";
    EXPECT_NE(r.at("ALFA", "[FS-1052 Message Confirm ID 1 BRAVO]", killed), -1) << r.text;
    EXPECT_EQ(r.count_of("BRAVO", "A-LINE"), 0) << r.text;
    EXPECT_EQ(r.count("FTP CRC failure"), 0) << r.text;
    EXPECT_EQ(r.count_of("BRAVO", "\\x00"), 0) << r.text;
    if (c.first.size() == 1) {
      for (int i = 0; i < 5; ++i) EXPECT_EQ(r.count_of("BRAVO", "]<< B-LINE " + std::to_string(i) + " OF THE SECOND"), 1) << i;
    } else {
      EXPECT_EQ(got.count("A.BIN"), 0u);
      ASSERT_EQ(got.count("B.BIN"), 1u) << r.text;
      EXPECT_TRUE(got["B.BIN"] == b_file) << "the second file differs";
    }
  }
}

// ALFA's 80-line text to BRAVO is stopped by a KILL at the moment of the case, and ALFA sends
// a 5-line text ten seconds later: BRAVO shows the second whole, ALFA reports it sent, and the
// first is never reported sent. (KILL during the call: the transfer queue called BRAVO again
// for the first text at once, the calls crossed, and the second text, handed to the data link
// while ALFA answered, waited for a link that never came. KILL inside a series: BRAVO's count
// of the rest of the cut-off series ran on and answered the second text's announcement with a
// data acknowledgement, which ALFA ignored and stopped waiting: both ends sat at 0 bytes.)
TEST_F(DataLinkChangesSimTest, TheNextTextArrivesWholeWhateverTheMomentOfTheKill) {
  struct Case {
    const char* what;
    int kill_s;
  };
  // In its last part: 1.5 s before that series' end, its last frames not yet played, which
  // BRAVO never gets whole (ALFA reported the text not confirmed, on the air, instead of failed).
  for (const Case& c : {Case{"during the call", 20}, Case{"inside the series", 60}, Case{"in its last part", 95}}) {
    SCOPED_TRACE(c.what);
    fs::remove_all(root_.path());
    stations();
    put_texts();
    const test::SimRun r = run({"ALFA", "BRAVO"}, 200,
                               {{10000, "ALFA", "@MIL110 BRAVO msgA.txt"},
                                {c.kill_s * 1000LL, "ALFA", "KILL"},
                                {(c.kill_s + 10) * 1000LL, "ALFA", "@MIL110 BRAVO msgB.txt"}});
    EXPECT_NE(r.at("ALFA", "[TRANSFER FAILED: MESSAGE 0 FOR BRAVO DROPPED]", c.kill_s - 1), -1) << r.text;
    EXPECT_EQ(r.count_of("ALFA", "not confirmed"), 0) << r.text;
    for (int i = 0; i < 5; ++i) EXPECT_EQ(r.count_of("BRAVO", "]<< B-LINE " + std::to_string(i) + " OF THE SECOND"), 1) << i;
    EXPECT_EQ(r.count_of("BRAVO", "A-LINE"), 0) << r.text;
    EXPECT_EQ(r.count_of("ALFA", "[FS-1052 Message Confirm ID 1 BRAVO] message of 116 bytes"), 1) << r.text;
    EXPECT_EQ(r.count_of("ALFA", "[MSG SENT]"), 1) << r.text;
    EXPECT_EQ(r.count("dropped at shut-down"), 0) << r.text;
  }
}

// A KILL after the last part of ALFA's text went on the air, before BRAVO's confirmation came:
// BRAVO keeps the whole text, and ALFA says it was not confirmed (BRAVO may hold it) instead of
// failed, and never sent. The next text arrives whole, also one of the first one's size (ALFA
// numbers it as the first: BRAVO took it for the first sent again and answered it as received,
// and ALFA reported sent a text BRAVO never showed). (ALFA reported failed a text that arrived.)
TEST_F(DataLinkChangesSimTest, AKillBeforeTheConfirmationOfATextSentWholeIsNoFailure) {
  struct Case {
    const char* what;
    const char* second;  // its lines begin so, 0 to `lines` - 1
    int lines;
  };
  for (const Case& c : {Case{"the next text shorter", "B-LINE ", 5}, Case{"the next text of the same size", "C-LINE ", 80}}) {
    SCOPED_TRACE(c.what);
    fs::remove_all(root_.path());
    stations();
    put_texts();
    std::string same_size;
    for (int i = 0; i < 80; ++i) same_size += "C-LINE " + std::to_string(i) + " OF THE OTHER MESSAGE, CUT SHORT\n";
    std::ofstream(dir("ALFA") / "msgC.txt") << same_size;
    const test::SimRun r = run({"ALFA", "BRAVO"}, 250,
                               {{10000, "ALFA", "@MIL110 BRAVO msgA.txt"},
                                {97000, "ALFA", "KILL"},
                                {107000, "ALFA", c.lines == 5 ? "@MIL110 BRAVO msgB.txt" : "@MIL110 BRAVO msgC.txt"}});
    for (int i = 0; i < 80; ++i) EXPECT_EQ(r.count_of("BRAVO", "]<< A-LINE " + std::to_string(i) + " OF"), 1) << i;
    const double killed =
        r.at("ALFA", "[FS-1052 Message ID 0 not confirmed BRAVO] the link ended after its last part went on the air");
    ASSERT_NE(killed, -1) << r.text;
    EXPECT_LT(killed, 98) << r.text;
    EXPECT_NE(r.at("ALFA", "[TRANSFER NOT CONFIRMED: MESSAGE 0 FOR BRAVO]"), -1) << r.text;
    EXPECT_EQ(r.count_of("ALFA", "failed"), 0) << r.text;
    EXPECT_EQ(r.count_of("ALFA", "TRANSFER FAILED"), 0) << r.text;
    for (int i = 0; i < c.lines; ++i)
      EXPECT_EQ(r.count_of("BRAVO", "]<< " + std::string(c.second) + std::to_string(i) + " OF THE"), 1) << i;
    // The one MSG SENT is the second text's, after its confirmation.
    EXPECT_EQ(r.count_of("ALFA", "[MSG SENT]"), 1) << r.text;
    EXPECT_GE(r.at("ALFA", "[MSG SENT]"), r.at("ALFA", "[FS-1052 Message Confirm ID 0 BRAVO]", killed)) << r.text;
  }
}

// A station stopped during a transfer names the message it drops, how far it had got, at either
// end: BRAVO is stopped (QUIT) while ALFA's file arrives; ALFA, still sending, at the run's end.
TEST_F(DataLinkChangesSimTest, AStationStoppedMidTransferNamesTheMessageItDrops) {
  stations();
  put_file("ALFA", "BIG.BIN", 20000, 7);
  const test::SimRun r = run({"ALFA", "BRAVO"}, 100,
                             {{10000, "ALFA", "CALL BRAVO"},
                              {30000, "ALFA", "DBMFTP BRAVO BIG.BIN"},
                              {31000, "ALFA", "@SENDFILE MODEM"},
                              {75000, "BRAVO", "QUIT"}});
  EXPECT_NE(r.at("BRAVO", "[FS-1052 Message ID 0 from ALFA dropped at shut-down: "), -1) << r.text;
  EXPECT_NE(r.at("ALFA", "[FS-1052 Message ID 0 for BRAVO dropped at shut-down: "), -1) << r.text;
  EXPECT_NE(r.at("ALFA", " of 20011 bytes acknowledged]"), -1) << r.text;
}

// ALFA sends 20 kB to BRAVO; while it arrives BRAVO's operator sends CHARLIE a text (by 1052ARQ,
// the MIL-STD 188-110 dialog or the data bar) or a file. It waits (BRAVO says so) until the link
// with ALFA has ended, then goes to CHARLIE; ALFA's file arrives exact. The dialog's text is
// reported sent once CHARLIE has confirmed it, not at BRAVO's own file report to ALFA; the
// file's link stands for CHARLIE's report on it. (BRAVO turned the transfer under way to
// CHARLIE: both messages failed. The link with CHARLIE was cleared at the file's confirmation,
// and CHARLIE's report failed.)
TEST_F(DataLinkChangesSimTest, AMessageForAThirdStationWaitsForTheTransferUnderWay) {
  struct Case {
    const char* what;
    std::vector<test::TimedStep> send;  // BRAVO's, 90 s in
    const char* arrived;                // CHARLIE's line
    const char* told;                   // BRAVO's line once CHARLIE has confirmed, or none
  };
  const Case cases[] = {
      {"1052ARQ", {{90000, "BRAVO", "1052ARQ CHARLIE HELLO CHARLIE"}}, "]<< HELLO CHARLIE", nullptr},
      {"the dialog", {{90000, "BRAVO", "@MIL110 CHARLIE hello.txt"}}, "]<< HELLO CHARLIE", "[MSG SENT][CHARLIE"},
      {"the data bar",
       {{90000, "BRAVO", "", [] { engine_request(DataBarSend{"CHARLIE", "HELLO CHARLIE", DataBarMode::Fs1052, false}); }}},
       "]<< HELLO CHARLIE",
       nullptr},
      {"a file",
       {{90000, "BRAVO", "DBMFTP CHARLIE SMALL.BIN"}, {91000, "BRAVO", "@SENDFILE MODEM"}},
       "[LOCAL][SAVED] download/SMALL.BIN",
       "[REMOTE][TRANSFER] OK download/SMALL.BIN"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(root_.path());
    stations();
    const std::string sent = put_file("ALFA", "BIG.BIN", 20000, 3);
    put_file("BRAVO", "SMALL.BIN", 3000, 8);
    std::ofstream(dir("BRAVO") / "hello.txt") << "HELLO CHARLIE\n";
    std::map<std::string, std::string> got;
    std::vector<test::TimedStep> steps = {{10000, "ALFA", "CALL BRAVO"},
                                          {30000, "ALFA", "DBMFTP BRAVO BIG.BIN"},
                                          {31000, "ALFA", "@SENDFILE MODEM"}};
    steps.insert(steps.end(), c.send.begin(), c.send.end());
    const test::SimRun r = run({"ALFA", "BRAVO", "CHARLIE"}, 900, steps, &got);
    EXPECT_NE(r.at("BRAVO", "[FS-1052: MESSAGE FOR CHARLIE WAITS FOR THE END OF THE LINK WITH ALFA]"), -1) << r.text;
    const double saved = r.at("BRAVO", "[LOCAL][SAVED] download/BIG.BIN");
    ASSERT_NE(saved, -1) << r.text;
    EXPECT_TRUE(got["BIG.BIN"] == sent) << "the file BRAVO received differs";
    EXPECT_GT(r.at("CHARLIE", c.arrived), saved) << r.text;
    const double confirmed = r.at("BRAVO", " CHARLIE] message of", saved);  // its confirmation
    EXPECT_NE(confirmed, -1) << r.text;
    if (c.told != nullptr) {
      EXPECT_GE(r.at("BRAVO", c.told), confirmed) << r.text;
    }
    const bool reported = c.told != nullptr && std::string(c.told) == "[MSG SENT][CHARLIE";
    EXPECT_EQ(r.count_of("BRAVO", "[MSG SENT]"), reported ? 1 : 0) << r.text;
    EXPECT_EQ(r.count("failed"), 0) << r.text;
  }
}

// A message queued at BRAVO for ALFA, whose call BRAVO answered, goes over that link at once:
// it neither waits for the link's end nor calls ALFA again.
TEST_F(DataLinkChangesSimTest, AMessageForTheStationWhoseCallWasAnsweredGoesOverThatLink) {
  stations();
  const test::SimRun r = run({"ALFA", "BRAVO"}, 150,
                             {{10000, "ALFA", "CALL BRAVO"}, {40000, "BRAVO", "", [] {
                                const std::string payload = "\x04HELLO FROM BRAVO\n";
                                engine_request(QueueTransfer{"ALFA", std::vector<uint8_t>(payload.begin(), payload.end()), 0});
                              }}});
  ASSERT_TRUE(r.linked("BRAVO", "ALFA")) << r.text;
  const double shown = r.at("ALFA", "]<< HELLO FROM BRAVO");
  ASSERT_NE(shown, -1) << r.text;
  EXPECT_LT(shown, 100) << r.text;
  EXPECT_EQ(r.count_of("BRAVO", "STATUS 1: CALLING"), 0) << r.text;
  EXPECT_NE(r.at("BRAVO", "[FS-1052 Message Confirm ID"), -1) << r.text;
}

// BRAVO, linked with ALFA, answers CHARLIE's call: CHARLIE's data-link text reaches BRAVO over
// that link, and ALFA's link stays. (BRAVO answered CHARLIE but addressed its data-link
// answers to ALFA: CHARLIE's text never arrived and failed.)
TEST_F(DataLinkChangesSimTest, AStationLinkedWithAnotherCarriesTheMessageOfAStationItAnswers) {
  stations();
  const test::SimRun r = run({"ALFA", "BRAVO", "CHARLIE"}, 300,
                             {{10000, "ALFA", "CALL BRAVO"}, {40000, "CHARLIE", "1052ARQ BRAVO HELLO FROM CHARLIE"}});
  ASSERT_TRUE(r.linked("BRAVO", "ALFA")) << r.text;
  EXPECT_NE(r.at("BRAVO", "]<< HELLO FROM CHARLIE"), -1) << r.text;
  EXPECT_NE(r.at("CHARLIE", "[FS-1052 Message Confirm ID"), -1) << r.text;
  EXPECT_EQ(r.count("failed"), 0) << r.text;
  EXPECT_EQ(r.count("TRANSMISSION NOT SENT"), 0) << r.text;
}

// ALFA and BRAVO call each other inside their link while ALFA's file comes in: the data link's
// transmissions wait for the end of each handshake, and none of them is dropped for it. (A
// modem transmission due while the handshake was on was dropped, "TRANSMISSION NOT SENT", and
// the link waited out its time-out.)
TEST_F(DataLinkChangesSimTest, AHandshakeInsideTheLinkDropsNoTransmission) {
  stations();
  const std::string sent = put_file("ALFA", "BIG.BIN", 8000, 8);
  std::map<std::string, std::string> got;
  std::vector<test::TimedStep> steps = {
      {10000, "ALFA", "CALL BRAVO"}, {30000, "ALFA", "DBMFTP BRAVO BIG.BIN"}, {31000, "ALFA", "@SENDFILE MODEM"}};
  for (int at = 50; at <= 140; at += 30) {
    steps.push_back({at * 1000LL, "ALFA", "CALL BRAVO"});
    steps.push_back({(at + 15) * 1000LL, "BRAVO", "CALL ALFA"});
  }
  const test::SimRun r = run({"ALFA", "BRAVO"}, 400, steps, &got);
  EXPECT_EQ(r.count("TRANSMISSION NOT SENT"), 0) << r.text;
  ASSERT_NE(r.at("BRAVO", "[LOCAL][SAVED] download/BIG.BIN"), -1) << r.text;
  EXPECT_TRUE(got["BIG.BIN"] == sent) << "the file BRAVO received differs";
}

// CHARLIE's operator calls BRAVO while ALFA's file goes to BRAVO on the same channel: CHARLIE
// hears the serial-tone transmissions and keeps off the channel, as it would for ALE words.
// (Its call went out over the transfer, and the transfer took three times as long.)
TEST_F(DataLinkChangesSimTest, ASerialToneTransmissionHeardKeepsACallOffTheChannel) {
  stations();
  const std::string sent = put_file("ALFA", "BIG.BIN", 8000, 9);
  std::map<std::string, std::string> got;
  const test::SimRun r = run({"ALFA", "BRAVO", "CHARLIE"}, 300,
                             {{10000, "ALFA", "CALL BRAVO"},
                              {30000, "ALFA", "DBMFTP BRAVO BIG.BIN"},
                              {31000, "ALFA", "@SENDFILE MODEM"},
                              {60000, "CHARLIE", "CALL BRAVO"}},
                             &got);
  EXPECT_NE(r.at("CHARLIE", "[CHANNEL BUSY: SERIAL-TONE TRANSMISSION HEARD]", 60), -1) << r.text;
  EXPECT_EQ(r.count_of("CHARLIE", "PTT now ACTIVE"), 0) << r.text;
  ASSERT_NE(r.at("BRAVO", "[LOCAL][SAVED] download/BIG.BIN"), -1) << r.text;
  EXPECT_TRUE(got["BIG.BIN"] == sent) << "the file BRAVO received differs";
}

// BRAVO has room for 5,000 bytes when ALFA announces a file of 20,011: BRAVO refuses it at the
// announcement, and ALFA fails it at once instead of after sending it whole.
TEST_F(DataLinkChangesSimTest, AMessageTooLargeToKeepIsRefusedAtItsAnnouncement) {
  stations();
  put_file("ALFA", "BIG.BIN", 20000, 10);
  const test::SimRun r = run({"ALFA", "BRAVO"}, 200,
                             {{1000, "BRAVO", "", [] { fs1052_download_space() = [] { return int64_t{5000}; }; }},
                              {10000, "ALFA", "CALL BRAVO"},
                              {30000, "ALFA", "DBMFTP BRAVO BIG.BIN"},
                              {31000, "ALFA", "@SENDFILE MODEM"}});
  const double refused = r.at("BRAVO", "[FS-1052: MESSAGE OF 20011 BYTES FROM ALFA REFUSED: 5000 BYTES FREE IN download]");
  ASSERT_NE(refused, -1) << r.text;
  const double failed = r.at("ALFA", "[FS-1052 Message ID 0 failed BRAVO]");
  ASSERT_NE(failed, -1) << r.text;
  EXPECT_LT(failed, refused + 30) << r.text;
  EXPECT_EQ(r.count("FS-1052 Receiving"), 0) << r.text;
  EXPECT_EQ(r.count_of("ALFA", "[MSG SENT]"), 0) << r.text;
}

// The TWX mode turned off while ALFA's modem transmits a series: the transfer ends and the ALE
// clear goes out keyed from its first word to its last, after the modem's transmission has
// ended; BRAVO hears it. (The clear went out while the modem's end released the transmitter,
// keyed for 0.4 s of its 2.4.)
TEST_F(DataLinkChangesSimTest, TheClearAfterTheModemIsTakenOutIsKeyedWhole) {
  stations();
  put_file("ALFA", "BIG.BIN", 20000, 4);
  const test::SimRun r = run({"ALFA", "BRAVO"}, 200,
                             {{1000, "ALFA", "@MIL110OPTIONS 1 1"},
                              {10000, "ALFA", "CALL BRAVO"},
                              {30000, "ALFA", "DBMFTP BRAVO BIG.BIN"},
                              {31000, "ALFA", "@SENDFILE MODEM"},
                              {70000, "ALFA", "@MIL110OPTIONS 1 0"}},
                             nullptr, 25);
  const double off = r.at("ALFA", "TRANSFER WITH BRAVO ENDED, LINK CLEARED");
  ASSERT_NE(off, -1) << r.text;
  const double cleared = r.at("ALFA", "[CLEARED ][BRAVO");
  ASSERT_NE(cleared, -1) << r.text;
  EXPECT_NE(r.at("BRAVO", "[CLEARED ][ALFA"), -1) << r.text;
  EXPECT_LT(r.at("BRAVO", "[CLEARED ][ALFA"), off + 30);
  // The last keying before ALFA's clear line lasts the clear's whole length (at least 2 s).
  double keyed = -1, released = -1;
  for (const std::string& l : r.lines) {
    double t = 0;
    if (std::sscanf(l.c_str(), "%lf", &t) != 1 || t > cleared || l.find(" ALFA ") == std::string::npos) continue;
    if (l.find("PTT now ACTIVE") != std::string::npos) keyed = t;
    if (l.find("PTT now RELEASED") != std::string::npos) released = t;
  }
  EXPECT_GT(keyed, off) << r.text;
  EXPECT_GT(released - keyed, 2.0) << r.text;
  EXPECT_TRUE(r.keyings_released());
}

// ALFA and then CHARLIE (once ALFA has cleared its link with BRAVO) each send BRAVO a file
// named dup.bin: BRAVO keeps both, the second under a name of its own, says so, and each
// sender's report names the file it became.
TEST_F(DataLinkChangesSimTest, TwoSendersFilesOfOneNameAreBothKept) {
  stations();
  const std::string from_alfa = put_file("ALFA", "dup.bin", 3000, 5);
  const std::string from_charlie = put_file("CHARLIE", "dup.bin", 3500, 6);
  std::map<std::string, std::string> got;
  const test::SimRun r = run({"ALFA", "BRAVO", "CHARLIE"}, 500,
                             {{10000, "ALFA", "DBMFTP BRAVO dup.bin"},
                              {11000, "ALFA", "@SENDFILE MODEM"},
                              {200000, "ALFA", "CLEAR BRAVO"},
                              {240000, "CHARLIE", "DBMFTP BRAVO dup.bin"},
                              {241000, "CHARLIE", "@SENDFILE MODEM"}},
                             &got);
  EXPECT_EQ(r.count_of("ALFA", "[REMOTE][TRANSFER] OK download/dup.bin"), 1) << r.text;
  EXPECT_EQ(r.count_of("CHARLIE", "[REMOTE][TRANSFER] OK download/dup(1).bin"), 1) << r.text;
  EXPECT_EQ(r.count_of("BRAVO", "[LOCAL]FTP file download/dup.bin already there: saved as download/dup(1).bin"), 1);
  EXPECT_TRUE(got["dup.bin"] == from_alfa) << "ALFA's file differs";
  EXPECT_TRUE(got["dup(1).bin"] == from_charlie) << "CHARLIE's file differs";
}

// ALFA and BRAVO keyed by their transmitters' own VOX (no radio type, no keying line): the file
// goes over the serial-tone modem and arrives exact, confirmed. (Each burst asked a key of a wire
// there is none of: refused unsaid, nothing went out, and ALFA showed only that it was sending.)
TEST_F(DataLinkChangesSimTest, AStationKeyedByVoxSendsAFileOverTheModem) {
  stations({"ALFA", "BRAVO"});
  for (const char* who : {"ALFA", "BRAVO"}) {
    Station st(dir(who).string());
    StationScope scope(st);
    ASSERT_EQ(db_open(), 1);
    db_set_radio_type(DB_NONE);
    db_set_rts_ptt(0);
    db_set_dtr_ptt(0);
    ASSERT_EQ(db_save(), 1);
  }
  const std::string file = put_file("ALFA", "F300.BIN", 300, 3);
  std::map<std::string, std::string> received;
  const test::SimRun r = run({"ALFA", "BRAVO"}, 80,
                             {{10000, "ALFA", "CALL BRAVO"},
                              {30000, "ALFA", "DBMFTP BRAVO F300.BIN"},
                              {31000, "ALFA", "@SENDFILE MODEM"}},
                             &received);
  ASSERT_TRUE(r.linked("ALFA", "BRAVO")) << r.text;
  EXPECT_NE(r.at("BRAVO", "[SAVED]"), -1) << r.text;
  EXPECT_NE(r.at("ALFA", "[REMOTE][TRANSFER] OK"), -1) << r.text;
  EXPECT_TRUE(received["F300.BIN"] == file) << "the file BRAVO received differs";
}

}  // namespace
}  // namespace vesk
