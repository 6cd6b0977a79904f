// A third station's call during a transfer inside a link: ALFA sends BRAVO a file over the
// FED-STD-1052 data link while CHARLIE, which cannot hear ALFA, calls BRAVO over it.
#include <gtest/gtest.h>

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

class ThirdCallerSimTest : public test::DataLinkTrio {
 protected:
  // ALFA and CHARLIE hear BRAVO only, BRAVO hears both: each transmits on the frequency the
  // other side receives, so CHARLIE's calls key over ALFA's transmissions at BRAVO.
  void hidden_stations() {
    const std::map<std::string, std::string> channel = {{"ALFA", "ADD CHANNEL 7050000 USB 7000000 USB\n"},
                                                        {"BRAVO", "ADD CHANNEL 7000000 USB 7050000 USB\n"},
                                                        {"CHARLIE", "ADD CHANNEL 7050000 USB 7000000 USB\n"}};
    for (const auto& [own, line] : channel) {
      std::string config = "ADD OWN " + own + "\n" + line;
      for (const auto& [other, unused] : channel)
        if (other != own) config += "ADD OTHER " + other + "\n";
      test::make_station_folder(dir(own), [] {
        db_set_data_link_mode(kDataLinkFs1052);
        db_set_twx_mode(1);
        db_set_ptt_status_display(1);
      }, config + "ENABLE SCANNING\n");
      fs::create_directories(dir(own) / "download");
    }
  }
};

// The spans (simulated seconds) in which `who`'s status showed `state`.
std::vector<double> state_spans(const test::SimRun& r, const std::string& who, const std::string& state) {
  std::vector<double> spans;
  const std::string mark = " " + who + " STATUS 1: ";
  double since = -1;
  for (const std::string& l : r.lines) {
    const std::size_t at = l.find(mark);
    if (at == std::string::npos) continue;
    const double t = std::atof(l.c_str());
    const bool in = l.compare(at + mark.size(), state.size(), state) == 0;
    if (in && since < 0) since = t;
    if (!in && since >= 0) {
      spans.push_back(t - since);
      since = -1;
    }
  }
  return spans;
}

// CHARLIE calls BRAVO while ALFA's file is on the air, early and late in its first
// transmission: the part of it lost under CHARLIE's calls is taken up by ALFA's next
// transmission, and the file arrives exact; an answer of BRAVO's to CHARLIE goes to CHARLIE,
// and no wait of CHARLIE's for it outlasts the longest a wait is drawn out. (BRAVO answered CHARLIE with a frame to ALFA; CHARLIE waited for minutes for an answer
// that never came, and BRAVO, held in its handshake, heard none of ALFA's transmissions.)
TEST_F(ThirdCallerSimTest, ACallKeyedOverATransferIsAnsweredToItsCallerAndTheFileArrives) {
  for (const int call_s : {60, 100}) {
    SCOPED_TRACE("CHARLIE calls at " + std::to_string(call_s) + " s");
    fs::remove_all(root_.path());
    hidden_stations();
    std::mt19937 rng(5);
    std::string sent(10000, '\0');
    for (char& c : sent) c = static_cast<char>(rng());
    std::ofstream(dir("ALFA") / "BIG.BIN", std::ios::binary) << sent;
    SimOptions o;
    for (const char* n : {"ALFA", "BRAVO", "CHARLIE"}) o.stations.push_back({n, dir(n).string()});
    o.channel = "awgn";
    o.snr_db = 20;
    o.duration_ms = 400000;
    std::string got;
    const test::SimRun r = test::sim_collect_steps(
        o, {{10000, "ALFA", "CALL BRAVO"},
            {30000, "ALFA", "DBMFTP BRAVO BIG.BIN"},
            {31000, "ALFA", "@SENDFILE MODEM"},
            {call_s * 1000LL, "CHARLIE", "CALL BRAVO"},
            {o.duration_ms - 100, "BRAVO", "", [&got] {
               std::ifstream in(station().dir() / "download" / "BIG.BIN", std::ios::binary);
               got.assign(std::istreambuf_iterator<char>(in), {});
             }}});
    ASSERT_NE(r.at("BRAVO", "[LOCAL][SAVED] download/BIG.BIN"), -1) << r.text;
    EXPECT_TRUE(got == sent) << "the file BRAVO received differs";
    EXPECT_NE(r.at("ALFA", "[FS-1052 Message Confirm ID 0 BRAVO]"), -1) << r.text;
    EXPECT_EQ(r.at("CHARLIE", "[TO ][ALFA           ][TIS][BRAVO", call_s), -1) << "BRAVO answered CHARLIE to ALFA\n"
                                                                                 << r.text;
    for (const double span : state_spans(r, "CHARLIE", "WAIT RESP"))
      EXPECT_LE(span, kReplyWaitLongestMs / 1000.0 + 1) << r.text;
    // Nor is BRAVO held in a handshake by a call heard while it receives ALFA's transmission
    // (logged as heard, not answered): its answer, held for the transmission's end, would key
    // there, long after CHARLIE stopped waiting.
    for (const double span : state_spans(r, "BRAVO", "HANDSHAKING"))
      EXPECT_LE(span, kReplyWaitLongestMs / 1000.0 + 1) << r.text;
  }
}

}  // namespace
}  // namespace vesk
