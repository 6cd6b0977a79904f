// The radio emulation port of a running station as another program sees it: Hamlib's rigctl
// over a pseudo-terminal pair to the station's emulation port (19200 baud), as an IC-746PRO
// (CI-V; the harness echoes rigctl's frames back to it, as a CI-V bus does) and as a TS-480
// (text commands).
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "db/database.h"
#include "db/options.h"
#include "db/scan.h"
#include "db/tables.h"
#include "platform/station.h"
#include "radio/drivers/radio_types.h"
#include "tests/support/child_process.h"
#include "tests/support/pty.h"
#include "tests/support/rigctl.h"
#include "tests/support/waits.h"
#include "tests/ui/working_channel.h"

namespace vesk {
namespace {

std::size_t count_of(const std::string& text, const std::string& piece) {
  std::size_t n = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

// A station folder with one channel (7,102,500 Hz USB, the working channel) and the
// emulation on port 12; `radio_type` on port 1.
void make_station(const std::string& dir, int radio_type, bool radio_server) {
  Station st(dir);
  StationScope scope(st);
  db_open();
  db_set_radio_type(radio_type);
  db_set_radio_port(1);
  db_set_rts_ptt(0);
  db_set_dtr_ptt(0);
  db_set_option_int(opt::EMULATION_ENABLED, 1);
  db_set_emulation_port(12);
  if (radio_server) db_enable_radio_server();
  ASSERT_TRUE(test::store_working_usb_channel(1, 7102500));
  ASSERT_EQ(db_save(), 1);
}

TEST(EmulationRigctl, Ic746ProReadsFrequencyAndMode) {
  if (!test::have_rigctl()) GTEST_SKIP() << "rigctl (libhamlib-utils) is not installed";
  test::Pty radio({.raw = true}), station_side({.raw = true}), program_side({.raw = true});
  ASSERT_FALSE(radio.name.empty() || station_side.name.empty() || program_side.name.empty());
  test::TempDir dir;
  std::ofstream(dir.path() + "/PORTS.MAP") << "1 " << radio.name << "\n12 " << station_side.name << "\n";
  make_station(dir.path(), DB_NONE, false);
  test::ChildProcess station({test::program_path("app/vesk-ale-headless"), "--dir", dir.path()});
  ASSERT_TRUE(station.wait_for_output("started", 10000)) << station.output();
  test::Relay relay(station_side.master, program_side.master, /*echo=*/true);
  test::ChildProcess rig({"/usr/bin/rigctl", "-m", "3046", "-r", program_side.name, "-s", "19200", "f", "m"});
  ASSERT_EQ(rig.wait(20000), 0) << rig.output();
  EXPECT_NE(rig.output().find("7102500"), std::string::npos) << rig.output();
  EXPECT_NE(rig.output().find("USB"), std::string::npos) << rig.output();
  station.signal(SIGTERM);
  station.wait(20000);
}

// As a TS-480 (text commands): rigctl sets the frequency and the mode, reads them back (the
// radio server mode answers the requested values) and keys and releases the station.
TEST(EmulationRigctl, Ts480SetsReadsAndKeys) {
  if (!test::have_rigctl()) GTEST_SKIP() << "rigctl (libhamlib-utils) is not installed";
  test::Pty radio({.raw = true}), station_side({.raw = true}), program_side({.raw = true});
  ASSERT_FALSE(radio.name.empty() || station_side.name.empty() || program_side.name.empty());
  test::TempDir dir;
  std::ofstream(dir.path() + "/PORTS.MAP") << "1 " << radio.name << "\n12 " << station_side.name << "\n";
  make_station(dir.path(), DB_KENWOOD, true);
  test::ChildProcess station({test::program_path("app/vesk-ale-headless"), "--dir", dir.path()});
  ASSERT_TRUE(station.wait_for_output("started", 10000)) << station.output();
  test::Relay relay(station_side.master, program_side.master);
  test::ChildProcess rig({"/usr/bin/rigctl", "-m", "2028", "-r", program_side.name, "-s", "19200", "F", "14070000",
                          "M", "LSB", "0", "f", "m", "T", "1", "T", "0"});
  ASSERT_EQ(rig.wait(30000), 0) << rig.output();
  EXPECT_NE(rig.output().find("14070000"), std::string::npos) << rig.output();
  EXPECT_NE(rig.output().find("LSB"), std::string::npos) << rig.output();
  EXPECT_TRUE(station.wait_for_output("PTT now ACTIVE", 5000)) << station.output();
  EXPECT_TRUE(station.wait_for_output("PTT now RELEASED", 5000)) << station.output();
  station.signal(SIGTERM);
  station.wait(20000);
}

// rigctl retries a command the emulation answers otherwise than it expects, or not at all (the
// TS-2000 model up to ten times on the echo of a set, the IC-746PRO model three times on a CI-V
// set that gets no answer): the station's own radio (a Kenwood on a terminal) gets the mode, the
// key and the unkey once each. (How often the TS-2000 model retries depends on when the
// answers come: its flush before a retry can miss the last try's late answer, which it then
// takes for the retry's. Its first mode request is always retried.)
TEST(EmulationRigctl, ARetriedCommandReachesTheRadioOnce) {
  if (!test::have_rigctl()) GTEST_SKIP() << "rigctl (libhamlib-utils) is not installed";
  struct Case {
    const char* model;
    bool echo;  // a CI-V bus: rigctl hears its own frames
    std::string mode_request;  // how the program asks for the mode
  };
  for (const Case& c : {Case{"2014", false, "MD1;"}, Case{"3046", true, "\xFE\xFE\x66\xE0\x06"}}) {
    SCOPED_TRACE(c.model);
    test::PtyPeer radio;
    test::Pty station_side({.raw = true}), program_side({.raw = true});
    ASSERT_FALSE(!radio.ok() || station_side.name.empty() || program_side.name.empty());
    test::TempDir dir;
    make_station(dir.path(), DB_KENWOOD, false);
    std::ofstream(dir.path() + "/PORTS.MAP") << "1 " << radio.path() << "\n12 " << station_side.name << "\n";
    test::ChildProcess station({test::program_path("app/vesk-ale-headless"), "--dir", dir.path()});
    ASSERT_TRUE(station.wait_for_output("started", 10000)) << station.output();
    ASSERT_TRUE(radio.wait_for("RX;", 10000)) << station.output();
    const std::size_t from = radio.received().size();
    // The start-up then puts the working channel on the radio (its mode twice, USB): rigctl starts
    // once that is done, or a tune of the station's own among its retries rightly lets a retry
    // through again.
    ASSERT_TRUE(test::wait_until([&] { return count_of(radio.received().substr(from), "MD2;") >= 2; }, 10000))
        << radio.received() << station.output();
    test::Relay relay(station_side.master, program_side.master, c.echo);
    test::ChildProcess rig({"/usr/bin/rigctl", "-m", c.model, "-r", program_side.name, "-s", "19200", "-C",
                            "timeout=1000", "M", "LSB", "0", "T", "1", "T", "0"});
    // Its output is told when it has ended (a pipe's output is written at its end).
    EXPECT_GE(rig.wait(120000), 0) << rig.output();
    EXPECT_GE(count_of(relay.from_program(), c.mode_request), 2u) << "rigctl did not retry: " << rig.output();
    const auto wire = [&] { return radio.received().substr(from); };
    ASSERT_TRUE(test::wait_until([&] { return wire().find("RX;") != std::string::npos; }, 10000))
        << wire() << station.output();
    EXPECT_EQ(count_of(wire(), "MD1;"), 1u) << wire();
    EXPECT_EQ(count_of(wire(), "TX;"), 1u) << wire();
    EXPECT_EQ(count_of(wire(), "RX;"), 1u) << wire();
    station.signal(SIGTERM);
    EXPECT_EQ(station.wait(20000), 0) << station.output();
  }
}

}  // namespace
}  // namespace vesk
