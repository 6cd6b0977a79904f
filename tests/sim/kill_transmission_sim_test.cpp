// KILL while a station sends a serial-tone message: the transmitter is released before the
// radio is tuned back to the scan, and the modem's audio stops with it instead of playing the
// rest of the message into a released transmitter.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "command/interpreter.h"
#include "db/database.h"
#include "db/options.h"
#include "modem/sound_card.h"
#include "platform/serial_fake.h"
#include "platform/serial_port.h"
#include "platform/station.h"
#include "radio/drivers/radio_types.h"
#include "tests/sim/sim_run.h"
#include "tests/support/child_process.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;

// The modem options for both stations: the FED-STD-1052 data link in a link (the message in
// frames, each its own transmission), or asynchronous with the modem always in the sound path
// (the message in one long transmission, no call).
struct KillCase {
  const char* name;
  const char* options;
};

void PrintTo(const KillCase& c, std::ostream* os) { *os << c.name; }

class KillTransmissionSim : public ::testing::TestWithParam<KillCase> {};

TEST_P(KillTransmissionSim, ReleasesBeforeTheRetuneAndStopsTheModemOutput) {
  test::TempDir root;
  const std::string channels = "ADD CHANNEL 7000000\nADD CHANNEL 10000000\nENABLE SCANNING\n";
  const fs::path alfa = fs::path(root.path()) / "alfa", bravo = fs::path(root.path()) / "bravo";
  // ALFA: a Kenwood keyed by CAT ("TX;", "RX;"), tuned with "FA...;".
  test::make_station_folder(
      alfa,
      [] {
        db_set_radio_type(DB_KENWOOD);
        db_set_radio_port(1);
        db_set_rts_ptt(0);
      },
      "ADD OWN ALFA\nADD OTHER BRAVO\n" + channels);
  test::make_station_folder(bravo, [] {}, "ADD OWN BRAVO\nADD OTHER ALFA\n" + channels);
  std::string text;
  for (int i = 0; text.size() < 2000; ++i) text += "LINE " + std::to_string(i) + " OF A LONG MESSAGE\n";
  const std::string file = (fs::path(root.path()) / "long.txt").string();
  std::ofstream(file) << text;

  SimOptions o;
  o.stations = {{"ALFA", alfa.string()}, {"BRAVO", bravo.string()}};
  o.channel = "awgn";
  o.snr_db = 15;
  o.seed = 1;
  o.spectrum = true;
  o.duration_ms = 150000;
  const std::string options = std::string("@MIL110OPTIONS ") + GetParam().options;
  o.commands = {{1000, "ALFA", options}, {1000, "BRAVO", options},
                {10000, "ALFA", "@MIL110 BRAVO " + file}};
  // KILL two seconds into ALFA's first serial-tone transmission.
  int64_t modem_on_air_ms = -1, kill_ms = -1;
  std::vector<std::pair<int64_t, std::string>> wire;
  const test::SimRun r = test::sim_collect(
      o,
      [&](const std::string& who) {
        if (who != "ALFA") return;
        auto fake = std::dynamic_pointer_cast<FakeSerialBackend>(serial_backend());
        if (fake) wire = fake->writes(1);
      },
      [&](int64_t now, const std::string& who) {
        if (who != "ALFA" || kill_ms >= 0) return;
        if (modem_on_air_ms < 0 && sound_card().modem_in_message) modem_on_air_ms = now;
        if (modem_on_air_ms < 0 || now < modem_on_air_ms + 2000) return;
        kill_ms = now;
        station().sim_clock()->set_auto_advance(true);  // the radio's pauses move the clock
        mmi_run_line(std::string("KILL"));
        station().sim_clock()->set_auto_advance(false);
      });
  ASSERT_GE(kill_ms, 0) << "no serial-tone transmission\n" << r.text;
  const double kill_s = static_cast<double>(kill_ms) / 1000;

  // The release is logged at the KILL; on the wire "RX;" comes before any tune after it.
  EXPECT_GE(r.at("ALFA", "PTT now RELEASED", kill_s - 0.001), 0) << r.text;
  EXPECT_LT(r.at("ALFA", "PTT now RELEASED", kill_s - 0.001), kill_s + 0.5) << r.text;
  int64_t release_ms = -1, tune_ms = -1;
  for (const auto& [t, bytes] : wire) {
    if (t < kill_ms) continue;
    if (release_ms < 0 && bytes.find("RX;") != std::string::npos) release_ms = t;
    if (tune_ms < 0 && bytes.find("FA") != std::string::npos) tune_ms = t;
  }
  ASSERT_GE(release_ms, 0) << "no release on the wire after the KILL";
  ASSERT_GE(tune_ms, 0) << "no retune on the wire after the KILL";
  EXPECT_LE(release_ms, tune_ms);
  std::string after_kill;
  for (const auto& [t, bytes] : wire)
    if (t >= kill_ms) after_kill += bytes;
  EXPECT_LT(after_kill.find("RX;"), after_kill.find("FA")) << after_kill.substr(0, 120);

  // The modem's audio ends within the blocks already handed to the sound device: the
  // transmission under way (reported when it has ended on the ether) lasts little longer
  // than it had when the KILL came, not as long as the message.
  const double on_air_s = static_cast<double>(modem_on_air_ms) / 1000;
  double reported = -1, seconds = -1;
  for (const std::string& l : r.lines) {
    double t = 0;
    char name[32] = {};
    if (std::sscanf(l.c_str(), "%lf %31s SIM: TRANSMISSION %lf S", &t, name, &seconds) == 3 &&
        std::string(name) == "ALFA" && t > on_air_s) {
      reported = t;
      break;
    }
  }
  ASSERT_GE(reported, 0) << r.text;
  EXPECT_LT(reported, kill_s + 1.5) << r.text;
  EXPECT_LT(seconds, kill_s - on_air_s + 1.5) << r.text;
  EXPECT_TRUE(r.keyings_released());
}

INSTANTIATE_TEST_SUITE_P(Modes, KillTransmissionSim,
                         ::testing::Values(KillCase{"DataLinkFrames", "1 1"}, KillCase{"AsyncAlways", "0 2"}),
                         [](const ::testing::TestParamInfo<KillCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vesk
