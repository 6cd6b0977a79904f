// A station listens before it keys, inside a link as outside, and the ends of a transfer agree
// on its timers: whole stations on the simulated ether, ALFA sending BRAVO a file over the
// FED-STD-1052 data link (the serial-tone modem in the sound path while linked).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "ale/frames/pid_dispatch.h"
#include "ale/link/state_machine.h"
#include "db/options.h"
#include "platform/station.h"
#include "sim/multi_station.h"
#include "tests/sim/data_link_trio.h"
#include "tests/sim/sim_run.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;

class ListenBeforeKeySimTest : public test::DataLinkTrio {
 protected:
  std::string put_file(const std::string& name, std::size_t size, unsigned seed, const std::string& at = "ALFA") const {
    std::mt19937 rng(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(rng());
    std::ofstream(dir(at) / name, std::ios::binary) << bytes;
    return bytes;
  }
  // A step at `ms` that reads `who`'s download folder into `received`, by name.
  static test::TimedStep collect(int64_t ms, const std::string& who, std::map<std::string, std::string>* received) {
    return {ms, who, "", [received] {
              for (const auto& e : fs::directory_iterator(station().dir() / "download")) {
                std::ifstream in(e.path(), std::ios::binary);
                (*received)[e.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
              }
            }};
  }
  // ALFA links with BRAVO and CHARLIE with DELTA; then each sender sends its file (ONE.BIN,
  // TWO.BIN) over the modem, one right after the other. What BRAVO and DELTA downloaded is kept.
  test::SimRun two_pairs_send_files(int seconds, std::map<std::string, std::string>* bravo,
                                    std::map<std::string, std::string>* delta) {
    const int64_t end = seconds * 1000LL - 200;
    return run({"ALFA", "BRAVO", "CHARLIE", "DELTA"}, seconds,
               {{10000, "ALFA", "CALL BRAVO"},
                {25000, "CHARLIE", "CALL DELTA"},
                {45000, "ALFA", "DBMFTP BRAVO ONE.BIN"},
                {46000, "ALFA", "@SENDFILE MODEM"},
                {47000, "CHARLIE", "DBMFTP DELTA TWO.BIN"},
                {48000, "CHARLIE", "@SENDFILE MODEM"},
                collect(end, "BRAVO", bravo),
                collect(end, "DELTA", delta)});
  }
  // Runs the stations named; `received` gets BRAVO's download folder at the end, by name.
  test::SimRun run(const std::vector<std::string>& names, int seconds, std::vector<test::TimedStep> steps,
                   std::map<std::string, std::string>* received = nullptr, double snr_db = 20,
                   const std::map<int64_t, double>& snr_from = {}) {
    SimOptions o;
    for (const std::string& n : names) o.stations.push_back({n, dir(n).string()});
    o.channel = "awgn";
    o.snr_db = snr_db;
    o.snr_from_ms = snr_from;
    o.seed = 1;
    o.duration_ms = seconds * 1000LL;
    if (received != nullptr)
      steps.push_back({seconds * 1000LL - 100, "BRAVO", "", [received] {
                         for (const auto& e : fs::directory_iterator(station().dir() / "download")) {
                           std::ifstream in(e.path(), std::ios::binary);
                           (*received)[e.path().filename().string()] =
                               std::string(std::istreambuf_iterator<char>(in), {});
                         }
                       }});
    return test::sim_collect_steps(o, steps);
  }
};

// A keying: its station and span in simulated seconds, on the channel of the line.
struct Keying {
  std::string who;
  double from, to;
  bool on_the_channel;  // 7 MHz, the channel the transfer goes on
};

std::vector<Keying> keyings(const test::SimRun& r) {
  std::vector<Keying> spans;
  std::map<std::string, std::size_t> open;
  for (const std::string& l : r.lines) {
    double t = 0;
    char name[32] = {};
    if (std::sscanf(l.c_str(), "%lf %31s", &t, name) != 2 || t < 1) continue;
    if (l.find("PTT now ACTIVE") != std::string::npos) {
      open[name] = spans.size();
      spans.push_back({name, t, 1e9, l.find("[FRQ 07000000]") != std::string::npos});
    } else if (l.find("PTT now RELEASED") != std::string::npos && open.count(name)) {
      spans[open[name]].to = t;
      open.erase(name);
    }
  }
  return spans;
}

// Keyings of two stations on the channel that overlap: one keyed over the other's transmission.
std::string keyed_over(const test::SimRun& r) {
  std::string over;
  const std::vector<Keying> k = keyings(r);
  for (std::size_t i = 0; i < k.size(); ++i)
    for (std::size_t j = i + 1; j < k.size(); ++j)
      if (k[i].who != k[j].who && k[i].on_the_channel && k[j].on_the_channel && k[j].from < k[i].to &&
          k[i].from < k[j].to)
        over += k[j].who + " keyed at " + std::to_string(k[j].from) + " over " + k[i].who + " keyed " +
                std::to_string(k[i].from) + "-" + std::to_string(k[i].to) + "\n";
  return over;
}

// Keyings begun into another station's on the channel, which the station could hear: more than
// 2 s into it (time enough to detect it), or less than 2 s after its end (the answer to it is
// due then), but for a station's answer to its partner's frame just ended. Stations of a pair
// in `partners` answer each other.
std::string begun_into(const test::SimRun& r, const std::vector<std::pair<std::string, std::string>>& partners) {
  const auto paired = [&partners](const std::string& a, const std::string& b) {
    return std::find(partners.begin(), partners.end(), std::make_pair(a, b)) != partners.end() ||
           std::find(partners.begin(), partners.end(), std::make_pair(b, a)) != partners.end();
  };
  constexpr double kDetect = 2.0, kTurnaround = 2.0;
  std::string found;
  const std::vector<Keying> k = keyings(r);
  // Whether `key` answers its partner's keying just ended.
  const auto answers = [&](const Keying& key) {
    for (const Keying& o : k)
      if (o.on_the_channel && paired(key.who, o.who) && key.from >= o.to && key.from < o.to + kTurnaround) return true;
    return false;
  };
  for (const Keying& key : k)
    for (const Keying& other : k) {
      if (key.who == other.who || !key.on_the_channel || !other.on_the_channel) continue;
      const bool into = key.from > other.from + kDetect && key.from < other.to;
      const bool after = key.from >= other.to && key.from < other.to + kTurnaround && !answers(key);
      if (into || after)
        found += key.who + " keyed at " + std::to_string(key.from) + (into ? " into " : " just after ") + other.who +
                 "'s keying " + std::to_string(other.from) + "-" + std::to_string(other.to) + "\n";
    }
  return found;
}

// Two pairs share the channel: ALFA sends BRAVO a file and CHARLIE sends DELTA one, over the
// data link, at the same time. Each transmission that opens an exchange waits until the
// channel is free; answers go in their slots. Nobody keys into another's transmission or into
// the answer due after it, and both files arrive exact. (CHARLIE's data link keyed into
// ALFA's transmissions of a minute and a half, and its file moved a fifth of its bytes in
// 500 s.)
TEST_F(ListenBeforeKeySimTest, TwoPairsSendingFilesOnOneChannelTakeTurns) {
  stations({"ALFA", "BRAVO", "CHARLIE", "DELTA"});
  const std::string one = put_file("ONE.BIN", 8000, 11), two = put_file("TWO.BIN", 8000, 12, "CHARLIE");
  std::map<std::string, std::string> bravo, delta;
  const test::SimRun r = two_pairs_send_files(900, &bravo, &delta);
  ASSERT_TRUE(r.linked("ALFA", "BRAVO") && r.linked("CHARLIE", "DELTA")) << r.text;
  EXPECT_EQ(begun_into(r, {{"ALFA", "BRAVO"}, {"CHARLIE", "DELTA"}}), "") << r.text;
  EXPECT_TRUE(bravo["ONE.BIN"] == one) << "the file BRAVO received differs\n" << r.text;
  EXPECT_TRUE(delta["TWO.BIN"] == two) << "the file DELTA received differs\n" << r.text;
}

// Two pairs whose senders cannot hear each other: ALFA and CHARLIE transmit on the frequency
// BRAVO and DELTA receive, and hear only them, so ALFA's and CHARLIE's files of the same size go
// on the air at once. The data frames name no station: BRAVO, hearing CHARLIE's control frame
// for DELTA and its series after it, takes none of them. Each file is saved only at the station
// it was for, whole, or reported failed (BRAVO saved CHARLIE's file as the one ALFA was
// sending it).
TEST_F(ListenBeforeKeySimTest, HiddenSendersFilesAreSavedOnlyWhereTheyWereFor) {
  const std::map<std::string, std::string> channel = {{"ALFA", "ADD CHANNEL 7050000 USB 7000000 USB\n"},
                                                      {"BRAVO", "ADD CHANNEL 7000000 USB 7050000 USB\n"},
                                                      {"CHARLIE", "ADD CHANNEL 7050000 USB 7000000 USB\n"},
                                                      {"DELTA", "ADD CHANNEL 7000000 USB 7050000 USB\n"}};
  for (const auto& [own, line] : channel) {
    std::string config = "ADD OWN " + own + "\n" + line;
    for (const auto& [other, unused] : channel)
      if (other != own) config += "ADD OTHER " + other + "\n";
    test::make_station_folder(dir(own), [] {
      db_set_data_link_mode(kDataLinkFs1052);
      db_set_twx_mode(1);
    }, config + "ENABLE SCANNING\n");
    fs::create_directories(dir(own) / "download");
  }
  const std::string two = put_file("TWO.BIN", 8000, 12, "CHARLIE");
  const std::string one = put_file("ONE.BIN", 8000, 11);
  std::map<std::string, std::string> bravo, delta;
  const test::SimRun r = two_pairs_send_files(420, &bravo, &delta);
  ASSERT_TRUE(r.linked("ALFA", "BRAVO") && r.linked("CHARLIE", "DELTA")) << r.text;
  EXPECT_EQ(bravo.count("TWO.BIN"), 0u) << r.text;
  EXPECT_EQ(delta.count("ONE.BIN"), 0u) << r.text;
  // Which pair's transmissions the other's bury is chance: each file saved is whole, and at
  // least one gets through.
  EXPECT_TRUE(bravo.count("ONE.BIN") == 0 || bravo["ONE.BIN"] == one) << "the file BRAVO received differs\n" << r.text;
  EXPECT_TRUE(delta.count("TWO.BIN") == 0 || delta["TWO.BIN"] == two) << "the file DELTA received differs\n" << r.text;
  EXPECT_GE(bravo.count("ONE.BIN") + delta.count("TWO.BIN"), 1u) << "neither file arrived\n" << r.text;
}

// CHARLIE sounds while ALFA sends BRAVO a file: the sounding waits until the channel has been
// quiet for longer than BRAVO's answer takes to come, and ALFA's file arrives exact. (CHARLIE's
// sounding, held back while it heard ALFA's transmission, went out as it ended, over BRAVO's
// acknowledgement; ALFA heard none and sent again.)
TEST_F(ListenBeforeKeySimTest, ASoundingWaitsForTheAnswerToATransmissionHeard) {
  stations();
  const std::string sent = put_file("BIG.BIN", 20000, 13);
  std::map<std::string, std::string> got;
  const test::SimRun r = run({"ALFA", "BRAVO", "CHARLIE"}, 500,
                             {{5000, "CHARLIE", "ENABLE SOUNDING"},
                              {10000, "ALFA", "CALL BRAVO"},
                              {30000, "ALFA", "DBMFTP BRAVO BIG.BIN"},
                              {31000, "ALFA", "@SENDFILE MODEM"}},
                             &got);
  ASSERT_GE(r.count_of("CHARLIE", "SOUNDING]"), 1) << r.text;
  EXPECT_EQ(begun_into(r, {{"ALFA", "BRAVO"}}), "") << r.text;
  EXPECT_TRUE(got["BIG.BIN"] == sent) << "the file BRAVO received differs\n" << r.text;
}

// ALFA's operator clears the link while ALFA's own transmission of a file is on the air: the
// transmission is cut, and the clear waits for the turn in which BRAVO's answer to the cut
// transmission is due, then goes; BRAVO hears it and leaves the link, and nobody keys over
// another.
TEST_F(ListenBeforeKeySimTest, AClearDuringOnesOwnTransmissionIsHeardByThePeer) {
  stations();
  put_file("BIG.BIN", 20000, 14);
  const test::SimRun r = run({"ALFA", "BRAVO"}, 300,
                             {{10000, "ALFA", "CALL BRAVO"},
                              {30000, "ALFA", "DBMFTP BRAVO BIG.BIN"},
                              {31000, "ALFA", "@SENDFILE MODEM"},
                              {60000, "ALFA", "CLEAR BRAVO"}});
  EXPECT_EQ(keyed_over(r), "") << r.text;
  const double cleared = r.at("BRAVO", "[CLEARED ][ALFA", 60);
  ASSERT_NE(cleared, -1) << r.text;
  EXPECT_LT(cleared, 75) << r.text;
  EXPECT_TRUE(r.keyings_released()) << r.text;
}

// BRAVO's operator clears the link, or turns the modem out of the sound path, while ALFA's
// file is on the air (ALFA keyed 43.6 s to 140.7 s without a break): BRAVO's clear waits for
// the end of ALFA's transmission and ALFA hears it, so ALFA ends the transfer at once. (BRAVO
// keyed its clear over ALFA's transmission: ALFA never heard it, sent 11 times more and failed
// the file only after 14 minutes.)
TEST_F(ListenBeforeKeySimTest, TheReceiversClearDuringTheSendersTransmissionIsHeard) {
  struct Case {
    const char* what;
    const char* line;
  };
  const Case cases[] = {{"CLEAR", "CLEAR ALFA"}, {"TWX off", "@MIL110OPTIONS 1 0"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(root_.path());
    stations();
    put_file("BIG.BIN", 20000, 3);
    const test::SimRun r = run({"ALFA", "BRAVO"}, 300,
                               {{10000, "ALFA", "CALL BRAVO"},
                                {30000, "ALFA", "DBMFTP BRAVO BIG.BIN"},
                                {31000, "ALFA", "@SENDFILE MODEM"},
                                {60000, "BRAVO", c.line}});
    EXPECT_EQ(keyed_over(r), "") << r.text;
    const double ended = r.at("ALFA", "[FS-1052 Message ID 0 failed BRAVO]");
    ASSERT_NE(ended, -1) << r.text;
    EXPECT_LT(ended, 60 + 120) << r.text;
    EXPECT_NE(r.at("ALFA", "[CLEARED ][BRAVO"), -1) << r.text;
    EXPECT_TRUE(r.keyings_released()) << r.text;
    EXPECT_EQ(r.count("PTT now ACTIVE", ended + 10), 0) << r.text;
  }
}

// CHARLIE, scanning two channels, calls BRAVO while ALFA's file goes to BRAVO on one of them:
// CHARLIE comes back to that channel in the middle of ALFA's transmission, after its
// preamble, and still hears it; nobody keys over the transmission, and the file arrives whole.
// (CHARLIE called on its second visit, BRAVO answered it in the middle of ALFA's
// transmission and lost the rest of it, and its link moved to CHARLIE.)
TEST_F(ListenBeforeKeySimTest, AThirdStationsCallDuringATransferKeysOverNothing) {
  stations();
  // CHARLIE scans a second channel too.
  std::ofstream(dir("CHARLIE") / "CONFIG.DAT", std::ios::app) << "ADD CHANNEL 7100000\n";
  const std::string sent = put_file("BIG.BIN", 20000, 9);
  std::map<std::string, std::string> got;
  const test::SimRun r = run({"ALFA", "BRAVO", "CHARLIE"}, 400,
                             {{10000, "ALFA", "CALL BRAVO"},
                              {30000, "ALFA", "DBMFTP BRAVO BIG.BIN"},
                              {31000, "ALFA", "@SENDFILE MODEM"},
                              {60000, "CHARLIE", "CALL BRAVO"}},
                             &got);
  EXPECT_EQ(keyed_over(r), "") << r.text;
  EXPECT_NE(r.at("CHARLIE", "[CHANNEL BUSY: SERIAL-TONE TRANSMISSION HEARD]", 60), -1) << r.text;
  EXPECT_EQ(r.count("RECEPTION LOST"), 0) << r.text;
  ASSERT_NE(r.at("BRAVO", "[LOCAL][SAVED] download/BIG.BIN"), -1) << r.text;
  EXPECT_TRUE(got["BIG.BIN"] == sent) << "the file BRAVO received differs";
}

// BRAVO is linked with ALFA and with CHARLIE; CHARLIE sends BRAVO a text while ALFA's file is
// on the air to BRAVO: CHARLIE's frame, and BRAVO's answer to it, wait for the end of ALFA's
// transmission. Nobody keys over it, the file arrives whole and the text is shown once.
// (CHARLIE keyed its text over ALFA's transmission and BRAVO answered it there, losing the
// rest of the file's transmission.)
TEST_F(ListenBeforeKeySimTest, AFrameAndItsAnswerInsideALinkWaitForATransmissionHeard) {
  stations();
  const std::string sent = put_file("BIG.BIN", 20000, 4);
  std::map<std::string, std::string> got;
  const test::SimRun r = run({"ALFA", "BRAVO", "CHARLIE"}, 400,
                             {{5000, "CHARLIE", "CALL BRAVO"},
                              {30000, "ALFA", "CALL BRAVO"},
                              {50000, "ALFA", "DBMFTP BRAVO BIG.BIN"},
                              {51000, "ALFA", "@SENDFILE MODEM"},
                              {100000, "CHARLIE", "DTMARQ BRAVO HELLO"}},
                             &got);
  ASSERT_TRUE(r.linked("BRAVO", "ALFA") && r.linked("BRAVO", "CHARLIE")) << r.text;
  // Nothing begun into a transmission the station could hear (two held requests may still draw
  // the same slot after it, keyed within the time it takes to hear the first).
  EXPECT_EQ(begun_into(r, {{"ALFA", "BRAVO"}, {"CHARLIE", "BRAVO"}}), "") << r.text;
  const double saved = r.at("BRAVO", "[LOCAL][SAVED] download/BIG.BIN");
  ASSERT_NE(saved, -1) << r.text;
  // None of the file's transmissions lost (a report after it that meets such a slot goes again).
  EXPECT_EQ(r.count("RECEPTION LOST") - r.count("RECEPTION LOST", saved), 0) << r.text;
  EXPECT_TRUE(got["BIG.BIN"] == sent) << "the file BRAVO received differs";
  EXPECT_EQ(r.count_of("BRAVO", "<< HELLO"), 1) << r.text;
}

// CHARLIE, outside the link, keeps the channel busy with a serial-tone text of over a minute
// while ALFA, linked with BRAVO, has a text for BRAVO: ALFA's frame waits for the channel no
// longer than its longest and is given up, ALFA saying the channel is busy, and nobody keys
// over another; the text then goes on its retry, once the channel is free, and is shown once (or
// fails with its line). (The frame waited for as long as the channel was busy.)
TEST_F(ListenBeforeKeySimTest, AFrameInsideALinkWaitsForABusyChannelNoLongerThanItsLongest) {
  stations();
  std::string text;
  for (int i = 0; text.size() < 3500; ++i) text += "LINE " + std::to_string(i) + " OF A TEXT THAT HOLDS THE CHANNEL\r\n";
  std::ofstream(dir("CHARLIE") / "LONG.TXT") << text;
  const test::SimRun r = run({"ALFA", "BRAVO", "CHARLIE"}, 120,
                             {{2000, "CHARLIE", "@MIL110OPTIONS 0 2"},
                              {10000, "ALFA", "CALL BRAVO"},
                              {30000, "CHARLIE", "@MIL110 DELTA LONG.TXT"},
                              {35000, "ALFA", "AMD BRAVO HELLO"}});
  ASSERT_TRUE(r.linked("ALFA", "BRAVO")) << r.text;
  std::vector<Keying> charlie;
  for (const Keying& k : keyings(r))
    if (k.who == "CHARLIE") charlie.push_back(k);
  ASSERT_EQ(charlie.size(), 1u) << r.text;
  ASSERT_GT(charlie[0].to, 35 + kChannelWaitLongestMs / 1000.0) << "the channel is busy past the frame's longest\n" << r.text;
  const double busy = r.at("ALFA", "[CHANNEL BUSY: NOT FREE WITHIN 30 S]", 35);
  ASSERT_NE(busy, -1) << r.text;
  EXPECT_LE(busy, 35 + kChannelWaitLongestMs / 1000.0 + 2) << r.text;
  EXPECT_EQ(begun_into(r, {{"ALFA", "BRAVO"}}), "") << r.text;
  const bool shown = r.at("BRAVO", "[AMD][ALFA           ][HELLO", charlie[0].to) != -1;
  const bool failed = r.at("ALFA", "[AMD FAILED][BRAVO", busy - 1) != -1;
  EXPECT_TRUE(shown != failed) << r.text;
  EXPECT_TRUE(r.keyings_released()) << r.text;
}

// ALFA calls BRAVO, and clears, again and again on a fading channel while CHARLIE calls BRAVO
// too, a little after ALFA each time: what CHARLIE hears before its calls is ALE, never a
// serial-tone transmission. (ALE words passed for serial tone, CHARLIE logged CHANNEL BUSY:
// SERIAL-TONE TRANSMISSION HEARD with no serial tone on the air.)
TEST_F(ListenBeforeKeySimTest, AleTrafficIsNoSerialToneTransmission) {
  stations();
  std::vector<test::TimedStep> steps;
  const double afters[] = {0.3, 1, 2, 3, 4.5, 6};
  for (int i = 0; i < 6; ++i) {
    const int64_t at = 10000 + 40000LL * i;
    steps.push_back({at, "ALFA", "CALL BRAVO"});
    steps.push_back({at + static_cast<int64_t>(afters[i] * 1000), "CHARLIE", "CALL BRAVO"});
    steps.push_back({at + 30000, "ALFA", "CLEAR BRAVO"});
    steps.push_back({at + 30000, "CHARLIE", "CLEAR BRAVO"});
  }
  SimOptions o;
  for (const char* n : {"ALFA", "BRAVO", "CHARLIE"}) o.stations.push_back({n, dir(n).string()});
  o.channel = "moderate";
  o.snr_db = 15;
  o.seed = 2;
  o.duration_ms = 260000;
  const test::SimRun r = test::sim_collect_steps(o, steps);
  EXPECT_GE(r.count("[LINKED  ]"), 4) << r.text;
  EXPECT_EQ(r.count("SERIAL-TONE TRANSMISSION HEARD"), 0) << r.text;
}

// With the link's inactivity time-out at 60 s, ALFA sends BRAVO a file in transmissions of
// about a minute and a half: neither end's link times out while it sends or receives one.
// (ALFA's link timed out 60 s after the key, in the middle of its transmission, and the file
// failed.)
TEST_F(ListenBeforeKeySimTest, ALinkIsNotInactiveWhileItSendsOrReceivesAFrame) {
  stations();
  const std::string sent = put_file("BIG.BIN", 12000, 5);
  std::map<std::string, std::string> got;
  const test::SimRun r = run({"ALFA", "BRAVO"}, 300,
                             {{1000, "ALFA", "SET INACTIVITY 60"},
                              {1000, "BRAVO", "SET INACTIVITY 60"},
                              {10000, "ALFA", "CALL BRAVO"},
                              {30000, "ALFA", "DBMFTP BRAVO BIG.BIN"},
                              {31000, "ALFA", "@SENDFILE MODEM"}},
                             &got);
  const double saved = r.at("BRAVO", "[LOCAL][SAVED] download/BIG.BIN");
  ASSERT_NE(saved, -1) << r.text;
  EXPECT_TRUE(got["BIG.BIN"] == sent) << "the file BRAVO received differs";
  // The time-out still ends the link once it is idle: 60 s after the last transmission.
  const double last = keyings(r).back().to;
  EXPECT_GT(last, saved);
  EXPECT_EQ(r.count("TIME OUT") - r.count("TIME OUT", last), 0) << r.text;
  const double timed_out = r.at("ALFA", "[TIME OUT]", last);
  EXPECT_GT(timed_out, last + 55) << r.text;
  EXPECT_LT(timed_out, last + 65) << r.text;
}

// The channel fades away in the middle of ALFA's file, from 60 s: a fade of four minutes is
// ridden out and the file arrives; a longer one ends the transfer at both ends alike, at the
// link time-out ALFA gives BRAVO (6 minutes after they last heard each other). (BRAVO dropped
// the file at its link's 300 s time-out while ALFA went on sending for 14 minutes, then
// failed.)
TEST_F(ListenBeforeKeySimTest, BothEndsOfATransferWaitAsLongThroughAFade) {
  struct Case {
    const char* what;
    int64_t back_ms;  // the channel is good again
    bool arrives;
  };
  for (const Case& c : {Case{"four minutes", 300000, true}, Case{"seven minutes", 500000, false}}) {
    SCOPED_TRACE(c.what);
    fs::remove_all(root_.path());
    stations();
    const std::string sent = put_file("BIG.BIN", 20000, 6);
    std::map<std::string, std::string> got;
    const test::SimRun r = run({"ALFA", "BRAVO"}, 900,
                               {{10000, "ALFA", "CALL BRAVO"},
                                {30000, "ALFA", "DBMFTP BRAVO BIG.BIN"},
                                {31000, "ALFA", "@SENDFILE MODEM"}},
                               &got, 20, {{60000, -30}, {c.back_ms, 20}});
    if (c.arrives) {
      ASSERT_NE(r.at("BRAVO", "[LOCAL][SAVED] download/BIG.BIN"), -1) << r.text;
      EXPECT_TRUE(got["BIG.BIN"] == sent) << "the file BRAVO received differs";
      EXPECT_EQ(r.count("failed"), 0) << r.text;
      continue;
    }
    const double sender = r.at("ALFA", "[FS-1052 Message ID 0 failed BRAVO]");
    const double receiver = r.at("BRAVO", "[FS-1052 Message ID 0 failed ALFA]");
    ASSERT_NE(sender, -1) << r.text;
    ASSERT_NE(receiver, -1) << r.text;
    EXPECT_LT(std::abs(sender - receiver), 30) << r.text;
    EXPECT_LT(sender, 600) << r.text;
    // Nothing more of the transfer after its end: only ALFA's word that it drops the link.
    EXPECT_LE(r.count("PTT now ACTIVE", std::max(sender, receiver)), 1) << r.text;
  }
}

// ALFA with BRAVO and DELTA with CHARLIE are linked; ECHO, outside both links, sends a
// serial-tone text of over half a minute, and both ALFA and DELTA are asked to clear meanwhile:
// each clear waits for the text's end, then for the slots its station draws, so that the two
// are keyed one after the other; each peer hears its clear, and nobody keys over another.
// (Both clears were keyed at the text's end 0.4 s apart; neither peer heard its clear, and the
// peers stayed linked for minutes.)
TEST_F(ListenBeforeKeySimTest, TwoClearsHeldForAThirdStationsTextAreKeyedApart) {
  stations({"ALFA", "BRAVO", "CHARLIE", "DELTA", "ECHO"});
  std::string text;
  for (int i = 0; text.size() < 2000; ++i) text += "LINE " + std::to_string(i) + " OF A TEXT THAT HOLDS THE CHANNEL\r\n";
  std::ofstream(dir("ECHO") / "MID.TXT") << text;
  const test::SimRun r = run({"ALFA", "BRAVO", "CHARLIE", "DELTA", "ECHO"}, 125,
                             {{2000, "ECHO", "@MIL110OPTIONS 0 2"},
                              {5000, "ALFA", "CALL BRAVO"},
                              {20000, "DELTA", "CALL CHARLIE"},
                              {40000, "ECHO", "@MIL110 BRAVO MID.TXT"},
                              {60000, "ALFA", "CLEAR BRAVO"},
                              {61000, "DELTA", "CLEAR CHARLIE"}});
  ASSERT_TRUE(r.linked("ALFA", "BRAVO") && r.linked("DELTA", "CHARLIE")) << r.text;
  double echo_end = -1;
  for (const Keying& k : keyings(r))
    if (k.who == "ECHO") echo_end = k.to;
  ASSERT_GT(echo_end, 62) << "the clears are asked while ECHO's text is on the air\n" << r.text;
  EXPECT_EQ(keyed_over(r), "") << r.text;
  EXPECT_GT(r.at("BRAVO", "[CLEARED ][ALFA", echo_end), 0) << r.text;
  EXPECT_GT(r.at("CHARLIE", "[CLEARED ][DELTA", echo_end), 0) << r.text;
  EXPECT_TRUE(r.keyings_released()) << r.text;
}

// A station folder scanning `channels`, knowing `others`, with the defaults.
void scanning_station(const fs::path& dir, const std::string& own, const std::vector<int>& channels,
                      const std::vector<std::string>& others) {
  std::string config = "ADD OWN " + own + "\n";
  for (int hz : channels) config += "ADD CHANNEL " + std::to_string(hz) + "\n";
  for (const std::string& o : others) config += "ADD OTHER " + o + "\n";
  test::make_station_folder(dir, [] {}, config + "ENABLE SCANNING\n");
}

// CHARLIE and DELTA send serial-tone texts on 14.109 and 10.145 MHz, and nothing is on 7 MHz,
// while ALFA, scanning all three, calls BRAVO: ALFA hears the serial tone on the two busy
// channels only, and links with BRAVO on 7 MHz. What the receiver held of the channel it left
// is never charged to the one it tuned to. (Each listen on 7 MHz right after one on a busy
// channel logged SERIAL-TONE TRANSMISSION HEARD there, and the call failed.)
TEST_F(ListenBeforeKeySimTest, WhatIsHeardIsChargedToTheChannelItWasHeardOn) {
  scanning_station(dir("ALFA"), "ALFA", {7000000, 10145000, 14109000}, {"BRAVO"});
  scanning_station(dir("BRAVO"), "BRAVO", {7000000, 10145000, 14109000}, {"ALFA"});
  scanning_station(dir("CHARLIE"), "CHARLIE", {14109000}, {"ECHO"});
  scanning_station(dir("DELTA"), "DELTA", {10145000}, {"ECHO"});
  std::string text;
  for (int i = 0; text.size() < 3000; ++i) text += "LINE " + std::to_string(i) + " OF A TEXT THAT HOLDS THE CHANNEL\r\n";
  for (const char* who : {"CHARLIE", "DELTA"}) std::ofstream(dir(who) / "LONG.TXT") << text;
  const test::SimRun r = run({"ALFA", "BRAVO", "CHARLIE", "DELTA"}, 70,
                             {{2000, "CHARLIE", "@MIL110OPTIONS 0 2"},
                              {2000, "DELTA", "@MIL110OPTIONS 0 2"},
                              {10000, "CHARLIE", "@MIL110 ECHO LONG.TXT"},
                              {11000, "DELTA", "@MIL110 ECHO LONG.TXT"},
                              {30000, "ALFA", "CALL BRAVO"}});
  const std::string heard = "[CHANNEL BUSY: SERIAL-TONE TRANSMISSION HEARD]";
  EXPECT_GT(r.count_of("ALFA", heard), 0) << "the busy channels are heard busy\n" << r.text;
  EXPECT_EQ(r.count_of("ALFA", "[FRQ 07000000]" + heard), 0) << r.text;
  EXPECT_GT(r.at("ALFA", "[FRQ 07000000][LINKED  ][BRAVO"), 30) << r.text;
  EXPECT_EQ(r.count_of("ALFA", "[FAILED]"), 0) << r.text;
}

// CHARLIE and DELTA, scanning the same channels in step, call each other on a free channel,
// DELTA's longer call 0.4 s first: the two calls meet and end together, each deaf to the
// other's, and both go unanswered, their timers in step. Each next call
// waits the slots it draws, so the two do not call again in step on the same timers: they link.
// (They called each other in step on channel after channel, each keyed while the other was.)
TEST_F(ListenBeforeKeySimTest, TwoStationsWhoseCallsMetDoNotCallAgainInStep) {
  scanning_station(dir("CHARLIE"), "CHARLIE", {7000000, 10145000, 14109000}, {"DELTA"});
  scanning_station(dir("DELTA"), "DELTA", {7000000, 10145000, 14109000}, {"CHARLIE"});
  const test::SimRun r = run({"CHARLIE", "DELTA"}, 90, {{10000, "DELTA", "CALL CHARLIE"}, {10400, "CHARLIE", "CALL DELTA"}});
  int met = 0;
  std::string again;
  const std::vector<Keying> k = keyings(r);
  for (const Keying& c : k)
    for (const Keying& d : k)
      if (c.who == "CHARLIE" && d.who == "DELTA" && c.from < d.to && d.from < c.to && met++ > 0)
        again += "CHARLIE " + std::to_string(c.from) + "-" + std::to_string(c.to) + " with DELTA " +
                 std::to_string(d.from) + "-" + std::to_string(d.to) + "\n";
  ASSERT_GT(met, 0) << "the first calls meet\n" << r.text;
  EXPECT_EQ(again, "") << r.text;
  EXPECT_TRUE(r.linked("CHARLIE", "DELTA") || r.linked("DELTA", "CHARLIE")) << r.text;
}

// ALFA's operator clears the link while BRAVO sends ALFA a DTM text of several frames, each
// acknowledged in ALFA's turn: the clear goes in ALFA's next turn, in place of the
// acknowledgement, never held for the channel its own peer keeps busy. BRAVO hears it, and its
// text is reported unsent; ALFA shows no more of it. (The clear waited for the channel BRAVO kept
// busy, was given up after 30 s and never sent; ALFA went on showing and acknowledging the
// text, and BRAVO reported it sent.)
TEST_F(ListenBeforeKeySimTest, AClearInsideTheLinkGoesInTheStationsOwnTurn) {
  stations({"ALFA", "BRAVO"});
  std::string words;
  for (int i = 0; i < 10; ++i) words += " ABCDEFGHIJKLMNOPQRST" + std::to_string(10 + i);
  const test::SimRun r = run({"ALFA", "BRAVO"}, 90,
                             {{5000, "ALFA", "CALL BRAVO"}, {25000, "BRAVO", "DTMARQ ALFA" + words}, {40000, "ALFA", "CLEAR BRAVO"}});
  ASSERT_TRUE(r.linked("ALFA", "BRAVO")) << r.text;
  const double cleared = r.at("BRAVO", "[CLEARED ][ALFA", 40);
  ASSERT_GT(cleared, 40) << r.text;
  EXPECT_LT(cleared, 40 + 25) << "the clear goes after the frame on the air when it was asked\n" << r.text;
  EXPECT_EQ(r.count("[CHANNEL BUSY: NOT FREE WITHIN"), 0) << r.text;
  EXPECT_EQ(r.count_of("BRAVO", "[MSG SENT]"), 0) << r.text;
  EXPECT_GT(r.at("BRAVO", "DTM MESSAGE TO ALFA", cleared - 1), 0) << "the text's end is told\n" << r.text;
  EXPECT_EQ(r.count("<< ", cleared), 0) << r.text;
  EXPECT_EQ(keyed_over(r), "") << r.text;
}

}  // namespace
}  // namespace vesk
