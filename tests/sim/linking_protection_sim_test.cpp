// Linking protection between whole stations on the simulated ether: stations holding the same
// key link at AL-1 and AL-2 with their clocks apart; a station with another key does not link
// and says why; an unprotected caller gets no answer it can read.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "db/options.h"
#include "db/tables.h"
#include "sim/multi_station.h"
#include "tests/sim/sim_run.h"
#include "tests/support/child_process.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;

constexpr int32_t kKey[2] = {0xC2284A, static_cast<int32_t>(0x1CE7BE2Fu)};
constexpr int32_t kOtherKey[2] = {0x123456, 0x789ABCDE};

class LinkingProtectionSimTest : public ::testing::Test {
 protected:
  // levels 0: no linking protection.
  void station(const std::string& dir, const std::string& own, const std::string& other, int levels,
               const int32_t* key = kKey) {
    test::make_station_folder(
        fs::path(root_.path()) / dir,
        [levels, key] {
          if (levels == 0) return;
          db_set_lp_key(0, key, levels);
          db_enable_lp();
        },
        "ADD OWN " + own + "\nADD CHANNEL 7000000\nADD OTHER " + other + "\nENABLE SCANNING\n");
  }
  test::SimRun run(double bravo_offset_s, int seconds, const std::string& channel = "awgn", double snr = 10) {
    SimOptions o;
    o.stations = {{"ALFA", (fs::path(root_.path()) / "a").string()},
                  {"BRAVO", (fs::path(root_.path()) / "b").string(), static_cast<int64_t>(bravo_offset_s * 1000)}};
    o.channel = channel;
    o.snr_db = snr;
    o.seed = 1;
    o.duration_ms = seconds * 1000LL;
    o.commands = {{10000, "ALFA", "CALL BRAVO"}};
    return test::sim_collect(o);
  }
  test::TempDir root_;
};

TEST_F(LinkingProtectionSimTest, SameKeyLinks) {
  for (int levels : {1 << 2, 1 << 1}) {
    for (double offset : {-1.9, 0.0, 1.9}) {
      station("a", "ALFA", "BRAVO", levels);
      station("b", "BRAVO", "ALFA", levels);
      const test::SimRun r = run(offset, 60);
      EXPECT_TRUE(r.linked("ALFA", "BRAVO") && r.linked("BRAVO", "ALFA"))
          << "levels " << levels << " offset " << offset << "\n" << r.text;
    }
  }
}

// AL-2 calls over three scanned channels at times of day whose seeds once let a wrong reading
// pass: a response or an acknowledgement numbers its words on under one seed, which the called
// station must follow instead of taking a fresh seed's chance reading, also while several seeds
// still read the frame's first words; and at 20:03, where the clear reading also read an
// acknowledgement's first two words, and a fresh seed's chance reading of its command word as an
// ending (TIS "WVV") ended it under a seed that read nothing after; and at 08:05, where a wrong
// seed read a response's first four words, and the right one, left alone at the fourth word,
// was tried at word 1 again.
TEST_F(LinkingProtectionSimTest, Al2CallsLinkAtEveryTimeOfDay) {
  for (const char* start : {"2026-01-01T00:13:00", "2026-01-01T00:31:00", "2026-01-01T06:49:00",
                            "2026-03-07T17:45:00", "2026-06-09T06:51:09", "2026-01-01T23:59:45",
                            "2026-12-31T23:59:50", "2026-01-01T01:34:00", "2026-01-01T06:57:00",
                            "2026-01-01T08:08:00", "2026-01-01T08:05:00", "2026-01-01T13:19:00",
                            "2026-01-01T20:03:00"}) {
    for (const std::string own : {"ALFA", "BRAVO"})
      test::make_station_folder(fs::path(root_.path()) / own, [] {},
                                "ADD OWN " + own + "\nADD CHANNEL 7000000\nADD CHANNEL 10145000\nADD CHANNEL 14109000\n" +
                                    "ADD OTHER " + (own == "ALFA" ? "BRAVO" : "ALFA") + "\nENABLE SCANNING\n");
    SimOptions o;
    for (const std::string own : {"ALFA", "BRAVO"}) o.stations.push_back({own, (fs::path(root_.path()) / own).string()});
    ASSERT_TRUE(sim_parse_utc(start, &o.start_utc_ms));
    o.channel = "awgn";
    o.snr_db = 20;
    o.seed = 3;
    o.duration_ms = 60000;
    o.commands = {{1000, "ALFA", "@LPKEY 0 0123456789ABCD AL2"},
                  {1000, "BRAVO", "@LPKEY 0 0123456789ABCD AL2"},
                  {10000, "ALFA", "CALL BRAVO"}};
    const test::SimRun r = test::sim_collect(o);
    EXPECT_TRUE(r.linked("ALFA", "BRAVO") && r.linked("BRAVO", "ALFA")) << start << "\n" << r.text;
    EXPECT_EQ(r.count("KEY DOES NOT READ"), 0) << start;
    EXPECT_EQ(r.count_of("ALFA", "PTT now ACTIVE"), 2) << start << ": the call and its acknowledgement, once";
    EXPECT_EQ(r.count("[CLEARED ]"), 0) << start;
  }
}

// AL-2 on a clean channel with the clocks in step, a call a minute and its clear, over three
// scanned channels: at 05:13 a wrong seed read the response's first words beside the sender's
// and took up its numbering; the response's command word, which no address test passes, then
// ended the frame and its last words were logged as words this channel's key does not read.
TEST_F(LinkingProtectionSimTest, Al2CallAndClearEachMinuteOnACleanChannel) {
  for (const char* start : {"2026-01-01T05:12:00"}) {
    for (const std::string own : {"ALFA", "BRAVO"})
      test::make_station_folder(fs::path(root_.path()) / own, [] {},
                                "ADD OWN " + own + "\nADD CHANNEL 7000000\nADD CHANNEL 10145000\nADD CHANNEL 14109000\n" +
                                    "ADD OTHER " + (own == "ALFA" ? "BRAVO" : "ALFA") + "\nENABLE SCANNING\n");
    constexpr int kMinutes = 2;
    SimOptions o;
    for (const std::string own : {"ALFA", "BRAVO"}) o.stations.push_back({own, (fs::path(root_.path()) / own).string()});
    ASSERT_TRUE(sim_parse_utc(start, &o.start_utc_ms));
    o.channel = "clean";
    o.seed = 1;
    o.duration_ms = kMinutes * 60000;
    o.commands = {{1000, "ALFA", "@LPKEY 0 0123456789ABCD AL2"}, {1000, "BRAVO", "@LPKEY 0 0123456789ABCD AL2"}};
    for (int m = 0; m < kMinutes; ++m) {
      o.commands.push_back({m * 60000 + 5000, "ALFA", "CALL BRAVO"});
      o.commands.push_back({m * 60000 + 40000, "ALFA", "CLEAR BRAVO"});
    }
    const test::SimRun r = test::sim_collect(o);
    EXPECT_EQ(r.count("KEY DOES NOT READ"), 0) << start << "\n" << r.text;
    for (int m = 0; m < kMinutes; ++m) {
      const double from = m * 60.0;
      for (const auto& [who, peer] : {std::pair{"ALFA", "BRAVO"}, std::pair{"BRAVO", "ALFA"}}) {
        const double linked = r.at(who, std::string("][LINKED  ][") + peer, from);
        EXPECT_TRUE(linked > from && linked < from + 40) << start << " minute " << m << ": " << who << " linked";
        const double cleared = r.at(who, std::string("[CLEARED ][") + peer, from);
        EXPECT_TRUE(cleared > from + 40 && cleared < from + 60) << start << " minute " << m << ": " << who << " cleared";
      }
    }
  }
}

// Inside a protected link the DTM data words and DBM groups go in clear between enciphered
// headers and endings; the receivers tell linking protection how many follow.
TEST_F(LinkingProtectionSimTest, DataMessagesInsideAProtectedLink) {
  station("a", "ALFA", "BRAVO", 1 << 2);
  station("b", "BRAVO", "ALFA", 1 << 2);
  SimOptions o;
  o.stations = {{"ALFA", (fs::path(root_.path()) / "a").string()}, {"BRAVO", (fs::path(root_.path()) / "b").string()}};
  o.channel = "awgn";
  o.snr_db = 10;
  // Room for a repeat of the DBM block: its first answer may not be read.
  o.duration_ms = 110000;
  o.commands = {{10000, "ALFA", "CALL BRAVO"},
                {30000, "ALFA", "DTMARQ BRAVO PROTECTED TEXT"},
                {50000, "ALFA", "DBMARQ BRAVO PROTECTED BLOCK"}};
  const test::SimRun r = test::sim_collect(o);
  EXPECT_NE(r.at("BRAVO", "]<< PROTECTED TEXT"), -1) << r.text;
  EXPECT_NE(r.at("BRAVO", "]<< PROTECTED BLOCK"), -1);
  EXPECT_EQ(r.count_of("ALFA", "[MSG SENT][BRAVO          ]"), 2) << r.text;
}

TEST_F(LinkingProtectionSimTest, AnotherKeyDoesNotLink) {
  station("a", "ALFA", "BRAVO", 1 << 2);
  station("b", "BRAVO", "ALFA", 1 << 2, kOtherKey);
  const test::SimRun r = run(0, 120);  // each next try waits the slots it draws
  EXPECT_FALSE(r.linked("BRAVO", "ALFA"));
  EXPECT_EQ(r.count_of("ALFA", "[FAILED  ][BRAVO          ]"), 1) << r.text;
  // Said once a minute at most over the call's tries (about a minute and a half), not per word.
  const int unreadable = r.count_of("BRAVO", "[LP: PROTECTED WORDS HEARD THAT THIS CHANNEL'S KEY DOES NOT READ]");
  EXPECT_GE(unreadable, 1) << r.text;
  EXPECT_LE(unreadable, 2) << r.text;
  EXPECT_EQ(r.count_of("BRAVO", "RESPONDING"), 0);
}

// A station with linking protection on but no key for its channels keys nothing: a call, and an
// AMD that places one, fail once each with the reason, without a key-up on any channel.
TEST_F(LinkingProtectionSimTest, WithoutAKeyNothingIsKeyedAndTheCallFailsOnceWithTheReason) {
  for (const char* line : {"CALL BRAVO", "AMD BRAVO HELLO"}) {
    test::make_station_folder(fs::path(root_.path()) / "a", [] { db_enable_lp(); },
                              "ADD OWN ALFA\nADD CHANNEL 7000000\nADD CHANNEL 10145000\nADD CHANNEL 14109000\n"
                              "ADD OTHER BRAVO\nENABLE SCANNING\n");
    station("b", "BRAVO", "ALFA", 1 << 2);
    SimOptions o;
    o.stations = {{"ALFA", (fs::path(root_.path()) / "a").string()}, {"BRAVO", (fs::path(root_.path()) / "b").string()}};
    o.duration_ms = 150000;
    o.commands = {{10000, "ALFA", line}};
    const test::SimRun r = test::sim_collect(o);
    EXPECT_EQ(r.count("PTT now ACTIVE", 1), 0)
        << line << "\n" << r.text;
    const double refused = r.at("ALFA", "[LP ERROR: NO VALID KEY FOR THIS CHANNEL, NOTHING SENT]");
    EXPECT_GT(refused, 10) << line;
    const double failed = r.at("ALFA", "[FAILED  ][BRAVO          ]");
    EXPECT_GE(failed, refused) << line;
    EXPECT_EQ(r.count_of("ALFA", "[FAILED  ][BRAVO          ]"), r.count_of("ALFA", "[LP ERROR: NO VALID KEY")) << line;
    EXPECT_GT(r.at("ALFA", "STATUS 1: SCANNING", failed - 1), 0) << line;
    EXPECT_EQ(r.count_of("BRAVO", "RESPONDING"), 0) << line;
  }
}

TEST_F(LinkingProtectionSimTest, UnprotectedCallerGetsAnAnswerItCannotRead) {
  station("a", "ALFA", "BRAVO", 0);
  station("b", "BRAVO", "ALFA", 1 << 2);
  const test::SimRun r = run(0, 120);  // each call again waits out the slots after the answer heard
  // BRAVO reads the call in clear (AL-0) and answers under its key; ALFA cannot read the answer.
  EXPECT_GE(r.count_of("BRAVO", "STATUS 1: RESPONDING"), 1) << r.text;
  EXPECT_FALSE(r.linked("ALFA", "BRAVO"));
  EXPECT_EQ(r.count_of("ALFA", "[FAILED  ][BRAVO          ]"), 1) << r.text;
}

}  // namespace
}  // namespace vesk
