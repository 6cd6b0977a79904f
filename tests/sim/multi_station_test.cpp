// vesk-ale-sim as a user runs it: two stations configured by their CONFIG.DAT, a simulated
// minute, every start-up printed, the same output for the same arguments.
#include "sim/multi_station.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <tuple>

#include <signal.h>
#include <unistd.h>

#include "tests/support/child_process.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;

TEST(MultiStationArgs, ParsesAndRefuses) {
  SimOptions o;
  EXPECT_EQ(sim_parse_args({"--station", "A:/x", "--station", "B:/y", "--channel", "poor", "--snr", "12",
                            "--snr-at", "7102000:3", "--snr-from", "300:9", "--snr-from", "600.5:25", "--seed", "9", "--start", "2026-03-04T05:06:07Z",
                            "--seconds", "2.5", "--at", "1.5:B:ENABLE GPS: now", "--keep"},
                           &o),
            "");
  ASSERT_EQ(o.stations.size(), 2u);
  EXPECT_EQ(o.stations[1].dir, "/y");
  EXPECT_EQ(o.snr_at_hz.at(7102000), 3);
  EXPECT_EQ(o.snr_from_ms, (std::map<int64_t, double>{{300000, 9}, {600500, 25}}));
  EXPECT_EQ(o.start_utc_ms, 1772600767000LL);
  EXPECT_EQ(o.duration_ms, 2500);
  EXPECT_TRUE(o.keep_folders);
  ASSERT_EQ(o.commands.size(), 1u);
  EXPECT_EQ(o.commands[0].at_ms, 1500);
  EXPECT_EQ(o.commands[0].line, "ENABLE GPS: now");
  EXPECT_FALSE(o.commands[0].mid_transmission);
  EXPECT_EQ(sim_parse_args({"--station", "A:/x", "--at-keyed", "10:A:EXIT"}, &o), "");
  ASSERT_EQ(o.commands.size(), 1u);
  EXPECT_TRUE(o.commands[0].mid_transmission);
  EXPECT_EQ(o.commands[0].line, "EXIT");
  for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
           {}, {"--station", "A"}, {"--station", "A:/x", "--channel", "none"},
           {"--station", "A:/x", "--at", "1:C:OWN"}, {"--station", "A:/x", "--start", "yesterday"},
           {"--station", "A:/x", "--seconds"}, {"--station", "A:/x", "--snr-from", "9"},
           {"--station", "A:/x", "--snr-from", "-1:9"}})
    EXPECT_NE(sim_parse_args(bad, &o), "");
  // Each refusal says what was wrong.
  const struct {
    std::vector<std::string> args;
    const char* error;
  } said[] = {
      {{"--bogus"}, "unknown option --bogus"},
      {{"--station", "A:/x", "extra"}, "unexpected argument extra"},
      {{"--station", "A:/x", "--start", "2026-13-45T99:00:00"}, "--start wants"},
      {{"--station", "A:/x", "--start", "2026-02-29T00:00:00"}, "--start wants"},
      {{"--station", "A:/x", "--seed", "x"}, "--seed x: not a number in its range"},
  };
  for (const auto& c : said) {
    const std::string error = sim_parse_args(c.args, &o);
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
  }
}

TEST(MultiStationProgram, TwoStationsRepeatByteForByte) {
  test::TempDir root;
  const fs::path a = fs::path(root.path()) / "a", b = fs::path(root.path()) / "b";
  fs::create_directories(a / "owlog");
  fs::create_directories(b);
  std::ofstream(a / "CONFIG.DAT") << "ENABLE GPS\nOPTIONS\n";
  std::ofstream(b / "CONFIG.DAT") << "DELAY 1000\nKEYS\n";
  const std::vector<std::string> argv = {test::program_path("app/vesk-ale-sim"), "--station", "ALFA:" + a.string(),
                                         "--station", "BRAVO:" + b.string(), "--channel", "awgn", "--snr", "10",
                                         "--seconds", "60", "--at", "30:BRAVO:OWN"};
  test::ChildProcess first(argv);
  ASSERT_EQ(first.wait(60000), 0) << first.output();
  test::ChildProcess second(argv);
  ASSERT_EQ(second.wait(60000), 0);
  const std::string& out = first.output();
  EXPECT_EQ(out, second.output());
  // The start-up's radio set-up (radio type NONE) pauses 200 ms before the banner.
  for (const char* piece : {"   0.200 ALFA [00:00:00][FRQ 00000000][VESK-ALE Standard Edition (SE) v2.00 started.",
                            "   0.200 BRAVO [00:00:00][FRQ 00000000][VESK-ALE Standard Edition (SE) v2.00 started.",
                            "   0.200 ALFA POLLING       D      GPS           E      ECHO", "   1.200 BRAVO ID   KEY            APP LEVEL",
                            "  30.000 BRAVO 00 ............... ",
                            "  60.000 ALFA [00:01:00][FRQ 00000000][FILE NOT FOUND ERROR: SHUTDOWN.DAT]"})
    EXPECT_NE(out.find(piece), std::string::npos) << piece << "\n" << out;
  // The station folders are left as they were.
  EXPECT_FALSE(fs::exists(a / "ALE.DAT"));
  EXPECT_TRUE(fs::is_empty(a / "owlog"));
}

// A station whose radio type's wire the monitor cannot read (the AR7030's frequencies go out as
// tuning words coarser than a hertz) is named in the run's verdict with the reason, not passed in silence;
// one whose wire it reads (the FT-817) is not named.
TEST(MultiStationProgram, TheVerdictNamesARadioTypeTheMonitorCannotRead) {
  test::TempDir root;
  const fs::path a = fs::path(root.path()) / "a", b = fs::path(root.path()) / "b";
  fs::create_directories(a);
  fs::create_directories(b);
  std::ofstream(a / "CONFIG.DAT") << "@OPTIONS RADIO AR7030\n";
  std::ofstream(b / "CONFIG.DAT") << "@OPTIONS RADIO FT817\n";
  test::ChildProcess sim({test::program_path("app/vesk-ale-sim"), "--station", "ALFA:" + a.string(), "--station",
                          "BRAVO:" + b.string(), "--seconds", "3"});
  EXPECT_EQ(sim.wait(60000), 0) << sim.output();
  const std::string& out = sim.output();
  EXPECT_NE(out.find("SIM UNWATCHED: ALFA: radio type AR7030 (128): its frequency and mode not read from its wire (its "
                     "tuning word steps 2.66 Hz, too coarse to give back the hertz it was told)\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(out.find("SIM UNWATCHED: BRAVO"), std::string::npos) << out;
  EXPECT_TRUE(out.ends_with("SIM VERDICT: PASS, radio types unwatched (the SIM UNWATCHED lines above)\n")) << out;
}

// A run stopped by a signal (here one that keeps pace with real time, as a run with host clients
// does) ends at once: its stations shut down, the monitors judge what was on the air, and the
// program ends with their verdict.
TEST(MultiStationProgram, AStopSignalEndsTheRunWithTheMonitorsVerdict) {
  const fs::path root = fs::temp_directory_path() / ("vesk-sim-signal-" + std::to_string(getpid()));
  for (const auto& [dir, own, other] : {std::tuple{"a", "ALFA", "BRAVO"}, std::tuple{"b", "BRAVO", "ALFA"}}) {
    fs::create_directories(root / dir);
    std::ofstream(root / dir / "CONFIG.DAT") << "ADD OWN " << own << "\nADD CHANNEL 7000000\nADD OTHER " << other
                                             << "\nENABLE SCANNING\n";
  }
  for (const auto& [sig, name] : {std::pair{SIGTERM, "SIGTERM"}, std::pair{SIGINT, "SIGINT"}, std::pair{SIGHUP, "SIGHUP"}}) {
    SCOPED_TRACE(name);
    test::ChildProcess sim({test::program_path("app/vesk-ale-sim"), "--station", "ALFA:" + (root / "a").string(),
                            "--station", "BRAVO:" + (root / "b").string(), "--seconds", "3600", "--host-ports",
                            "--at", "1:ALFA:CALL BRAVO"});
    ASSERT_TRUE(sim.wait_for_output("STATUS 1: CALLING", 30000)) << sim.output();
    sim.signal(sig);
    EXPECT_EQ(sim.wait(30000), 0) << sim.output();
    const std::string& out = sim.output();
    const std::size_t stopped = out.find(std::string("vesk-ale-sim: stopped by ") + name + "\n");
    EXPECT_NE(stopped, std::string::npos) << out;
    // The stations' shut-down runs after the stop, and the verdict comes last.
    EXPECT_NE(out.find("FILE NOT FOUND ERROR: SHUTDOWN.DAT", stopped), std::string::npos) << out;
    EXPECT_TRUE(out.ends_with("SIM VERDICT: PASS\n")) << out;
  }
  fs::remove_all(root);
}

// ALFA sends BRAVO a text over FED-STD-1052 that forges station lines and holds terminal
// escape codes and a NUL, then an AMD whose brackets would move its fields: BRAVO prints every
// received line whole, stamped and visible, on standard output and in its daily files; no
// control byte and no forged line start gets through.
TEST(MultiStationProgram, ReceivedTextIsShownAsSent) {
  test::TempDir root;
  const fs::path a = fs::path(root.path()) / "a", b = fs::path(root.path()) / "b";
  for (const auto& [dir, own, other] : {std::tuple{a, "ALFA", "BRAVO"}, std::tuple{b, "BRAVO", "ALFA"}}) {
    fs::create_directories(dir / "owlog");
    fs::create_directories(dir / "dalog");
    std::ofstream(dir / "CONFIG.DAT") << "ADD OWN " << own << "\nADD CHANNEL 7000000\nADD OTHER " << other
                                      << "\nENABLE SCANNING\n";
  }
  static const char kForged[] =
      "HELLO\n[00:00:40][BRAVO][FRQ 07000000][LINKED ZULU]\n[FS-1052 Message Confirm ID 9 ZULU]\r\n"
      "\x1b]0;PWNED\x07\x1b[2J\x1b[31mRED\0AFTER NUL\n";
  std::ofstream(a / "forged.txt", std::ios::binary).write(kForged, sizeof kForged - 1);
  test::ChildProcess sim({test::program_path("app/vesk-ale-sim"), "--station", "ALFA:" + a.string(), "--station",
                          "BRAVO:" + b.string(), "--channel", "awgn", "--snr", "15", "--seconds", "100", "--keep",
                          "--at", "1:ALFA:@MIL110OPTIONS 1 1", "--at", "1:BRAVO:@MIL110OPTIONS 1 1", "--at",
                          "5:ALFA:@MIL110 BRAVO " + (a / "forged.txt").string(), "--at",
                          "60:ALFA:AMD BRAVO \"][06:00:00][FRQ 07000000][LINKED ZULU] \\\""});
  ASSERT_EQ(sim.wait(60000), 0) << sim.output();
  const std::string out = sim.output();
  const std::string kept = "BRAVO's folder is kept in ";
  ASSERT_NE(out.find(kept), std::string::npos) << out;
  const fs::path work = out.substr(out.find(kept) + kept.size(), out.find('\n', out.find(kept)) - out.find(kept) - kept.size());
  std::string files;
  for (const char* folder : {"owlog", "dalog"})
    for (const auto& e : fs::directory_iterator(work / folder)) {
      std::ifstream in(e.path(), std::ios::binary);
      files += std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
  fs::remove_all(work.parent_path());
  const std::string rx = "[FRQ 07000000]<< ";
  for (const std::string& text : {out, files}) {
    for (const std::string& line :
         {rx + "HELLO\n", rx + "[00:00:40][BRAVO][FRQ 07000000][LINKED ZULU]\n",
          rx + "[FS-1052 Message Confirm ID 9 ZULU]\n", rx + "\\x1B]0;PWNED\\x07\\x1B[2J\\x1B[31mRED\\x00AFTER NUL\n",
          std::string("[AMD][ALFA           ][\\x5D\\x5B06:00:00\\x5D\\x5BFRQ 07000000\\x5D\\x5BLINKED ZULU\\x5D \\\\  ]\n")})
      EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    EXPECT_EQ(text.find_first_of(std::string("\x1b\x07\0", 3)), std::string::npos);
    // The forged lines stand only behind a received line's stamp.
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
      for (const char* forged : {"[00:00:40][BRAVO]", "[FS-1052 Message Confirm ID 9"}) {
        const std::size_t at = line.find(forged);
        if (at != std::string::npos) {
          EXPECT_EQ(line.substr(at - rx.size(), rx.size()), rx) << line;
        }
      }
  }
}

}  // namespace
}  // namespace vesk
