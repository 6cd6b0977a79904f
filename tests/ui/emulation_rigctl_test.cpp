// The radio emulation port of a running station as another program sees it: Hamlib's rigctl
// over a pseudo-terminal pair to the station's emulation port (19200 baud), as an IC-746PRO
// (CI-V; the harness echoes rigctl's frames back to it, as a CI-V bus does) and as a TS-480
// (text commands).
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "db/database.h"
#include "db/options.h"
#include "db/scan.h"
#include "db/tables.h"
#include "platform/station.h"
#include "radio/drivers/radio_types.h"
#include "tests/support/child_process.h"
#include "tests/support/pty.h"
#include "tests/support/radio_air.h"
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

// rigctl for `model` with `commands` on the program's end of the emulation port; its status and
// output (each read given a second).
std::pair<int, std::string> rigctl(const std::string& model, const std::string& device,
                                   const std::vector<std::string>& commands) {
  std::vector<std::string> argv{"/usr/bin/rigctl", "-m", model, "-r", device, "-s", "19200", "-C", "timeout=1000"};
  argv.insert(argv.end(), commands.begin(), commands.end());
  test::ChildProcess rig(argv);
  const int status = rig.wait(60000);
  return {status, rig.output()};
}
std::string last_line(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  const std::size_t nl = text.rfind('\n');
  return nl == std::string::npos ? text : text.substr(nl + 1);
}

// A radio played on a terminal as the station's radio (port 1) and a terminal pair for the
// emulation port (12), the station started on them; for a Kenwood, `from` is where its radio's
// wire stood once the start-up's first release had reached it.
struct EmulationStation {
  test::PtyPeer radio;
  test::Pty station_side{{.raw = true}}, program_side{{.raw = true}};
  test::TempDir dir;
  std::unique_ptr<test::ChildProcess> station;
  std::size_t from = 0;

  bool start(int radio_type, bool radio_server = false) {
    if (!radio.ok() || station_side.name.empty() || program_side.name.empty()) return false;
    make_station(dir.path(), radio_type, radio_server);
    std::ofstream(dir.path() + "/PORTS.MAP") << "1 " << radio.path() << "\n12 " << station_side.name << "\n";
    test::radio_air_radio(dir.path(), radio.path(), test::RadioAirCat::Kenwood);
    station = std::make_unique<test::ChildProcess>(
        std::vector<std::string>{test::program_path("app/vesk-ale-headless"), "--dir", dir.path()});
    return station->wait_for_output("started", 10000);
  }
  bool start_kenwood(bool radio_server = false) {
    if (!start(DB_KENWOOD, radio_server) || !radio.wait_for("RX;", 10000)) return false;
    from = radio.received().size();
    return true;
  }
  // The start-up has put the working channel on the radio (its mode twice, USB): a program's
  // frequency set is not then retuned by it.
  bool start_kenwood_tuned(bool radio_server = false) {
    return start_kenwood(radio_server) && test::wait_until([&] { return count_of(wire(), "MD2;") >= 2; }, 20000);
  }
  std::string output() const { return station ? station->output() : "no terminals"; }
  // What the radio received since `from`.
  std::string wire() { return radio.received().substr(from); }
  void stop() {
    station->signal(SIGTERM);
    EXPECT_EQ(station->wait(20000), 0) << station->output();
  }
};

TEST(EmulationRigctl, Ic746ProReadsFrequencyAndMode) {
  if (!test::have_rigctl()) GTEST_SKIP() << "rigctl (libhamlib-utils) is not installed";
  EmulationStation k;
  ASSERT_TRUE(k.start(DB_NONE)) << k.output();
  test::Relay relay(k.station_side.master, k.program_side.master, /*echo=*/true);
  test::ChildProcess rig({"/usr/bin/rigctl", "-m", "3046", "-r", k.program_side.name, "-s", "19200", "f", "m"});
  ASSERT_EQ(rig.wait(20000), 0) << rig.output();
  EXPECT_NE(rig.output().find("7102500"), std::string::npos) << rig.output();
  EXPECT_NE(rig.output().find("USB"), std::string::npos) << rig.output();
  k.stop();
}

// As a TS-480 (text commands): rigctl sets the frequency and the mode, reads them back (the
// radio server mode answers the requested values) and keys and releases the station. The key's
// lines show the frequency rigctl put on the radio, which it transmits on, not the channel's.
TEST(EmulationRigctl, Ts480SetsReadsAndKeys) {
  if (!test::have_rigctl()) GTEST_SKIP() << "rigctl (libhamlib-utils) is not installed";
  EmulationStation k;
  ASSERT_TRUE(k.start_kenwood_tuned(/*radio_server=*/true)) << k.radio.received() << k.output();
  test::Relay relay(k.station_side.master, k.program_side.master);
  test::ChildProcess rig({"/usr/bin/rigctl", "-m", "2028", "-r", k.program_side.name, "-s", "19200", "F", "14070000",
                          "M", "LSB", "0", "f", "m", "T", "1", "T", "0"});
  ASSERT_EQ(rig.wait(30000), 0) << rig.output();
  EXPECT_NE(rig.output().find("14070000"), std::string::npos) << rig.output();
  EXPECT_NE(rig.output().find("LSB"), std::string::npos) << rig.output();
  EXPECT_NE(k.wire().find("FA00014070000;"), std::string::npos) << k.wire();
  EXPECT_TRUE(k.station->wait_for_output("[FRQ 14070000][RADIO: PTT now ACTIVE]", 20000)) << k.output();
  EXPECT_TRUE(k.station->wait_for_output("[FRQ 14070000][RADIO: PTT now RELEASED]", 20000)) << k.output();
  k.stop();
}

// As a TS-2000: rigctl confirms each set by asking the identity at once (an echo read there
// would fail it). Keying succeeds every time, the keying state reads back from the status
// answer (each rigctl a new one, nothing cached), and unkeying releases the transmitter.
TEST(EmulationRigctl, Ts2000KeysReadsTheKeyAndUnkeysEveryTime) {
  if (!test::have_rigctl()) GTEST_SKIP() << "rigctl (libhamlib-utils) is not installed";
  EmulationStation k;
  ASSERT_TRUE(k.start_kenwood()) << k.output();
  const std::string& program = k.program_side.name;
  test::Relay relay(k.station_side.master, k.program_side.master);
  for (int run = 1; run <= 3; ++run) {
    SCOPED_TRACE(run);
    const auto [keyed, key_out] = rigctl("2014", program, {"T", "1"});
    EXPECT_EQ(keyed, 0) << key_out;
    EXPECT_EQ(key_out.find("rror"), std::string::npos) << key_out;
    EXPECT_TRUE(test::wait_until([&] { return count_of(k.wire(), "TX;") == std::size_t(run); }, 10000))
        << k.radio.received();
    const auto [read, read_out] = rigctl("2014", program, {"t"});
    EXPECT_EQ(last_line(read_out), "1") << read_out;
    const auto [released, release_out] = rigctl("2014", program, {"T", "0"});
    EXPECT_EQ(release_out.find("rror"), std::string::npos) << release_out;
    EXPECT_EQ(last_line(rigctl("2014", program, {"t"}).second), "0");
  }
  EXPECT_EQ(count_of(k.output(), "PTT now ACTIVE"), 3u) << k.output();
  k.stop();
}

// As an IC-7200 (CI-V; the harness echoes rigctl's frames back to it): each set is answered OK
// once done, so rigctl reports no error; the frequency, the mode and the keys reach the radio.
TEST(EmulationRigctl, Ic7200SetsFrequencyModeAndKeysWithoutErrors) {
  if (!test::have_rigctl()) GTEST_SKIP() << "rigctl (libhamlib-utils) is not installed";
  EmulationStation k;
  ASSERT_TRUE(k.start_kenwood()) << k.output();
  test::Relay relay(k.station_side.master, k.program_side.master, /*echo=*/true);
  const auto [status, out] =
      rigctl("3061", k.program_side.name, {"F", "7050000", "T", "1", "t", "T", "0", "M", "LSB", "0", "m"});
  EXPECT_EQ(status, 0) << out;
  for (const char* failure : {"rror", "timed out", "ejected"})
    EXPECT_EQ(out.find(failure), std::string::npos) << failure << "\n" << out;
  EXPECT_TRUE(test::wait_until([&] { return k.wire().find("MD1;") != std::string::npos; }, 10000)) << k.wire();
  for (const char* sent : {"FA00007050000;", "TX;", "RX;"}) EXPECT_NE(k.wire().find(sent), std::string::npos) << sent << " " << k.wire();
  k.stop();
}

// rigctl sets the mode and keys and unkeys as a TS-2000 (text commands) and as an IC-746PRO
// (CI-V), each told it was done; a program that retries what it was answered otherwise than it
// expects, or not at all, sends its last request again at once (twice here, on the wire as
// rigctl left it). The station's own radio (a Kenwood on a terminal) gets the mode, the key
// and the unkey once each.
TEST(EmulationRigctl, ARetriedCommandReachesTheRadioOnce) {
  if (!test::have_rigctl()) GTEST_SKIP() << "rigctl (libhamlib-utils) is not installed";
  struct Case {
    const char* model;
    bool echo;  // a CI-V bus: rigctl hears its own frames
    std::string unkey;  // how the program asks to unkey
  };
  for (const Case& c : {Case{"2014", false, "RX;"}, Case{"3046", true, "\xFE\xFE\x66\xE0\x1C\x00\x00\xFD"}}) {
    SCOPED_TRACE(c.model);
    EmulationStation k;
    ASSERT_TRUE(k.start_kenwood()) << k.output();
    // The start-up then puts the working channel on the radio (its mode twice, USB): rigctl starts
    // once that is done, or a tune of the station's own before the retries rightly lets a retry
    // through again.
    ASSERT_TRUE(test::wait_until([&] { return count_of(k.wire(), "MD2;") >= 2; }, 10000))
        << k.radio.received() << k.output();
    test::Relay relay(k.station_side.master, k.program_side.master, c.echo);
    test::ChildProcess rig({"/usr/bin/rigctl", "-m", c.model, "-r", k.program_side.name, "-s", "19200", "-C",
                            "timeout=1000", "M", "LSB", "0", "T", "1", "T", "0"});
    // Its output is told when it has ended (a pipe's output is written at its end).
    EXPECT_EQ(rig.wait(120000), 0) << rig.output();
    EXPECT_EQ(rig.output().find("rror"), std::string::npos) << rig.output();
    {
      const int fd = ::open(k.program_side.name.c_str(), O_RDWR | O_NOCTTY);
      ASSERT_GE(fd, 0);
      const std::string twice = c.unkey + c.unkey;
      EXPECT_EQ(::write(fd, twice.data(), twice.size()), static_cast<ssize_t>(twice.size()));
      ASSERT_TRUE(test::wait_until([&] { return count_of(relay.from_program(), c.unkey) >= 3; }, 10000));
      ::close(fd);
    }
    ASSERT_TRUE(test::wait_until([&] { return k.wire().find("RX;") != std::string::npos; }, 10000))
        << k.wire() << k.output();
    EXPECT_EQ(count_of(k.wire(), "MD1;"), 1u) << k.wire();
    EXPECT_EQ(count_of(k.wire(), "TX;"), 1u) << k.wire();
    EXPECT_EQ(count_of(k.wire(), "RX;"), 1u) << k.wire();
    k.stop();
  }
}

}  // namespace
}  // namespace vesk
