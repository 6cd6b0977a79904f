// vesk-ale-headless with an MFJ-1278B TNC on a pseudo-terminal, as a user runs it: the
// station's "CONFIG.DAT" starts a PACTOR call, and the test plays the TNC at the terminal's
// other end, noting when each byte arrives; a TNC that sends terminal codes, forged station
// lines and a long text without a line end has them shown as received text.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "command/cmd_tnc.h"
#include "db/database.h"
#include "db/options.h"
#include "platform/station.h"
#include "tests/support/child_process.h"
#include "tests/support/pty.h"
#include "tests/support/radio_air.h"

namespace vesk {
namespace {

using test::ChildProcess;

// A station folder whose TNC (an MFJ-1278B, port 5) and radio (port 1) are the two terminals.
void tnc_station(const std::string& dir, const test::PtyPeer& tnc, const test::PtyPeer& radio,
                 const std::string& config) {
  std::ofstream(dir + "/PORTS.MAP") << "1 " << radio.path() << "\n5 " << tnc.path() << "\n";
  test::radio_air_radio(dir, radio.path(), test::RadioAirCat::Other);  // a new folder's: keyed by VOX
  std::ofstream(dir + "/CONFIG.DAT") << config;
  Station st(dir, std::make_unique<SimClock>());
  StationScope scope(st);
  db_open();
  db_set_tnc_type(TNC_MFJ1278B);
  db_set_tnc_port(5);
  db_set_tnc_handshake(0);
  ASSERT_EQ(db_save(), 1);
}

TEST(HeadlessTnc, PactorCallReachesAnMfj1278bInTwoMessagesHalfASecondApart) {
  test::PtyPeer tnc;
  test::PtyPeer radio;  // the radio port's own terminal, so the set-up reaches the TNC port
  ASSERT_TRUE(tnc.ok() && radio.ok());
  test::TempDir dir;
  tnc_station(dir.path(), tnc, radio, "TNC PACTOR BRAVO7\n");
  ChildProcess p({test::program_path("app/vesk-ale-headless"), "--dir", dir.path(), "--audio-in", "null",
                  "--audio-out", "null"});
  ASSERT_TRUE(tnc.wait_for("PACTOR\rC BRAVO7\r", 15000)) << tnc.received() << "\n" << p.output();
  EXPECT_EQ(tnc.received(), "PACTOR\rC BRAVO7\r");
  std::printf("the call followed PACTOR after %lld ms\n", static_cast<long long>(tnc.arrival(7) - tnc.arrival(0)));
  // The TNC queue lets one message out per 500 ms (its timer runs in 10 ms ticks).
  EXPECT_GE(tnc.gap_at_most(0, 7), 450);
  EXPECT_TRUE(p.wait_for_output("[MMI CHANGE: PACTOR call to BRAVO7]", 5000)) << p.output();
  p.signal(SIGTERM);
  EXPECT_EQ(p.wait(10000), 0) << p.output();
}

// What a TNC sends is shown as received text, on the output and in the daily frame file alike:
// stamped "<< " lines, every control byte (ESC, an OSC title, a C1 CSI in UTF-8, a NUL) as
// \xNN, so no code reaches a terminal and a forged station line never starts a line; the
// text after a NUL is kept, and 100 kB without a line end is split into lines, nothing lost.
TEST(HeadlessTnc, TncTextIsShownAsReceivedText) {
  test::PtyPeer tnc;
  test::PtyPeer radio;
  ASSERT_TRUE(tnc.ok() && radio.ok());
  test::TempDir dir;
  tnc_station(dir.path(), tnc, radio, "");
  ChildProcess p({test::program_path("app/vesk-ale-headless"), "--dir", dir.path(), "--audio-in", "null",
                  "--audio-out", "null"});
  ASSERT_TRUE(p.wait_for_output("started", 20000)) << p.output();
  static const char kHostile[] =
      "\x1b[2J\x1b]0;PWNED\x07\xc2\x9b" "31mRED\n[21:00:00][FRQ 07000000][LINKED  ][ZULU           ]\n"
      "[MSG SENT]\r\nBEFORE\0AFTER NUL\n";
  const std::string text = std::string(kHostile, sizeof kHostile - 1) + std::string(100000, 'x') + "\nEND OF TNC TEXT\n";
  // Sent in pieces, the station's output read between them, so its pipe never holds it up.
  for (std::size_t at = 0; at < text.size(); at += 4000) {
    ASSERT_TRUE(tnc.send(text.substr(at, 4000), 10000)) << p.output().substr(0, 3000);
    p.output();
  }
  ASSERT_TRUE(p.wait_for_output("<< END OF TNC TEXT\n", 20000)) << p.output().substr(0, 4000);
  std::string frame_file;
  for (const auto& e : std::filesystem::directory_iterator(dir.path() + "/dalog")) {
    std::ifstream in(e.path(), std::ios::binary);
    frame_file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  for (const std::string& shown : {p.output(), frame_file}) {
    EXPECT_EQ(shown.find('\x1b'), std::string::npos);
    EXPECT_EQ(shown.find('\x9b'), std::string::npos);
    std::size_t xs = 0;
    std::vector<std::string> texts;  // each TNC line without its stamp
    std::istringstream lines(shown);
    for (std::string line; std::getline(lines, line);) {
      EXPECT_EQ(line.rfind("[21:00:00]", 0), std::string::npos) << line;
      EXPECT_EQ(line.rfind("[MSG SENT]", 0), std::string::npos) << line;
      EXPECT_LE(line.size(), 4095u);
      const std::size_t mark = line.find("]<< ");
      if (mark == std::string::npos) continue;
      texts.push_back(line.substr(mark + 4));
      if (texts.back().find_first_not_of('x') == std::string::npos) xs += texts.back().size();
    }
    for (const char* want :
         {"\\x1B[2J\\x1B]0;PWNED\\x07\\xC2\\x9B31mRED", "[21:00:00][FRQ 07000000][LINKED  ][ZULU           ]",
          "[MSG SENT]", "BEFORE\\x00AFTER NUL", "END OF TNC TEXT"})
      EXPECT_NE(std::find(texts.begin(), texts.end(), want), texts.end()) << want << "\n" << shown.substr(0, 3000);
    EXPECT_EQ(xs, 100000u);
  }
  p.signal(SIGTERM);
  EXPECT_EQ(p.wait(10000), 0) << p.output().substr(0, 3000);
}

}  // namespace
}  // namespace vesk
