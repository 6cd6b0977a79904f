// Keying on a running station whose radio port stays closed (a radio type with no port
// set-up, keyed by the RTS line): a sounding keys nothing and plays nothing (a transmitter keyed
// by its own VOX would send it), and the log says so instead of going on silently. The air
// monitor fails the run on any sound while the radio is not keyed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "db/database.h"
#include "db/options.h"
#include "platform/serial_fake.h"
#include "platform/serial_port.h"
#include "platform/station.h"
#include "radio/drivers/radio_types.h"
#include "radio/radio_hooks.h"
#include "radio/serial_queue.h"
#include "tests/sim/sim_run.h"
#include "tests/support/child_process.h"
#include "ui/window_tasks.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;

TEST(KeyingSim, AClosedRadioPortKeysNothingAndSaysSo) {
  test::TempDir root;
  const fs::path alfa = fs::path(root.path()) / "alfa";
  test::make_station_folder(alfa, [] { db_set_radio_type(0); }, "ADD OWN ALFA\nADD CHANNEL 7100000\nENABLE SCANNING\n");
  SimOptions o;
  o.stations = {{"ALFA", alfa.string()}};
  o.duration_ms = 90000;
  o.commands = {{5000, "ALFA", "ENABLE SOUNDING"}};
  const test::SimRun r = test::sim_collect(o);
  EXPECT_GE(r.at("ALFA", "[PTT ERROR: No PTT. Radio port closed.]", 5), 0) << r.text;
  EXPECT_EQ(r.count("PTT now ACTIVE"), 0);
  EXPECT_EQ(r.count("SENDING TIS SOUNDING"), 0) << "nothing of the sounding goes out: " << r.text;
}

// Two stations whose Kenwood radios are keyed by command ("TX;", "RX;"), no keying line: ALFA
// calls BRAVO and sends it a text. The air monitor reads each key, frequency and mode from the
// commands on the radio port; the run passes its checks and the text arrives.
TEST(KeyingSim, TwoRadiosKeyedByCommandLinkAndSendATextUnderTheWireMonitor) {
  test::TempDir root;
  const fs::path alfa = fs::path(root.path()) / "alfa", bravo = fs::path(root.path()) / "bravo";
  const std::string channels = "ADD CHANNEL 7000000\nADD CHANNEL 10000000\nENABLE SCANNING\n";
  const auto kenwood = [] {
    db_set_radio_type(DB_KENWOOD);
    db_set_radio_port(1);
    db_set_rts_ptt(0);
    db_set_dtr_ptt(0);
  };
  test::make_station_folder(alfa, kenwood, "ADD OWN ALFA\nADD OTHER BRAVO\n" + channels);
  test::make_station_folder(bravo, kenwood, "ADD OWN BRAVO\nADD OTHER ALFA\n" + channels);
  SimOptions o;
  o.stations = {{"ALFA", alfa.string()}, {"BRAVO", bravo.string()}};
  o.channel = "awgn";
  o.snr_db = 15;
  o.duration_ms = 60000;
  o.commands = {{5000, "ALFA", "CALL BRAVO"}, {30000, "ALFA", "AMD BRAVO HELLO OVER THE CAT KEY"}};
  std::map<std::string, std::string> wires;
  const test::SimRun r = test::sim_collect(o, [&](const std::string& who) {
    if (auto fake = std::dynamic_pointer_cast<FakeSerialBackend>(serial_backend())) wires[who] = fake->written(1);
  });
  EXPECT_GE(r.at("BRAVO", "[AMD][ALFA", 30), 0) << r.text;
  for (const char* who : {"ALFA", "BRAVO"}) {
    EXPECT_NE(wires[who].find("TX;"), std::string::npos) << who << " never keyed by command";
    EXPECT_NE(wires[who].find("RX;"), std::string::npos) << who << " never unkeyed by command";
  }
}

#ifdef VESK_TEST_RADIO_PLUGIN
// Two stations whose radios are the test plug-in library's, keyed by what the library sends ("TX;",
// "RX;"), no keying line: the monitor learns those commands from a copy of the library and reads
// each key from the wire (its sound would be unkeyed otherwise); the call links both ends, and the
// verdict names what it cannot read (the library's tuning), not its key.
TEST(KeyingSim, APlugInRadiosKeyIsReadFromItsWire) {
  test::TempDir root;
  const fs::path alfa = fs::path(root.path()) / "alfa", bravo = fs::path(root.path()) / "bravo";
  const std::string channels = "ADD CHANNEL 7000000\nENABLE SCANNING\n";
  // Under a path short enough for the option's field.
  const std::string library = (fs::path(root.path()) / "p.so").string();
  ASSERT_LT(library.size(), opt::PLUGIN_FILE_SIZE);
  fs::copy_file(VESK_TEST_RADIO_PLUGIN, library);
  const auto plugin = [&library] {
    db_set_plugin_file(library.c_str());
    db_set_radio_type(DB_DLL_RADIO);
    db_set_radio_port(1);
    db_set_rts_ptt(0);
    db_set_dtr_ptt(0);
  };
  test::make_station_folder(alfa, plugin, "ADD OWN ALFA\nADD OTHER BRAVO\n" + channels);
  test::make_station_folder(bravo, plugin, "ADD OWN BRAVO\nADD OTHER ALFA\n" + channels);
  SimOptions o;
  o.stations = {{"ALFA", alfa.string()}, {"BRAVO", bravo.string()}};
  o.channel = "awgn";
  o.snr_db = 15;
  o.duration_ms = 30000;
  o.commands = {{5000, "ALFA", "CALL BRAVO"}};
  const test::SimRun r = test::sim_collect(o);
  EXPECT_TRUE(r.linked("ALFA", "BRAVO") && r.linked("BRAVO", "ALFA")) << r.text;
  EXPECT_NE(r.text.find("SIM UNWATCHED: ALFA: radio type DLL-RADIO (136): its frequency and mode not read from its wire"),
            std::string::npos)
      << r.text;
}
#endif

// ALFA's FT-817 (one VFO, keyed by RTS) on a split channel, receiving on 7.1 MHz and transmitting
// on 7.2 MHz; BRAVO (no radio) the other way round. The simulator tunes ALFA by what its radio was
// told, so ALFA reaches BRAVO only when the radio is given the transmit frequency before each key
// (and the receive frequency back after it): the call links both ends, and the monitors name no
// transmission on another frequency than the channel's.
TEST(KeyingSim, AnFt817OnASplitChannelIsGivenItsTransmitFrequencyBeforeItKeys) {
  test::TempDir root;
  const fs::path alfa = fs::path(root.path()) / "alfa", bravo = fs::path(root.path()) / "bravo";
  test::make_station_folder(
      alfa,
      [] {
        db_set_radio_type(DB_FT817);
        db_set_radio_port(1);
      },
      "ADD OWN ALFA\nADD OTHER BRAVO\nADD CHANNEL 7100000 USB 7200000 USB\nENABLE SCANNING\n");
  test::make_station_folder(bravo, [] {}, "ADD OWN BRAVO\nADD OTHER ALFA\nADD CHANNEL 7200000 USB 7100000 USB\nENABLE SCANNING\n");
  SimOptions o;
  o.stations = {{"ALFA", alfa.string()}, {"BRAVO", bravo.string()}};
  o.channel = "awgn";
  o.snr_db = 15;
  o.duration_ms = 30000;
  o.commands = {{3000, "ALFA", "CALL BRAVO"}};
  const test::SimRun r = test::sim_collect(o);
  EXPECT_TRUE(r.linked("ALFA", "BRAVO")) << r.text;
  EXPECT_TRUE(r.linked("BRAVO", "ALFA")) << r.text;
}

// ALFA, its radio keyed by the RTS line of port 1, and BRAVO, each with `channels`, in `root`.
SimOptions alfa_keyed_by_rts_and_bravo(const test::TempDir& root, const std::string& channels) {
  const fs::path alfa = fs::path(root.path()) / "alfa", bravo = fs::path(root.path()) / "bravo";
  test::make_station_folder(
      alfa,
      [] {
        db_set_radio_port(1);
        db_set_rts_ptt(1);
      },
      "ADD OWN ALFA\nADD OTHER BRAVO\n" + channels);
  test::make_station_folder(bravo, [] {}, "ADD OWN BRAVO\nADD OTHER ALFA\n" + channels);
  SimOptions o;
  o.stations = {{"ALFA", alfa.string()}, {"BRAVO", bravo.string()}};
  return o;
}

// ALFA's radio type is changed while it is linked with BRAVO (the radio port dialog's OK): the
// set-up forgets what the radio was told, and the channel in use (its mode among it) goes to the
// new radio before ALFA's next key, the AMD it sends in the link. The air monitor fails the run
// on a key with no mode put on the radio since its set-up.
TEST(KeyingSim, ARadioSetUpWhileLinkedIsToldTheModeBeforeItsNextKey) {
  test::TempDir root;
  SimOptions o = alfa_keyed_by_rts_and_bravo(root, "ADD CHANNEL 7000000\nADD CHANNEL 10000000\nENABLE SCANNING\n");
  o.channel = "awgn";
  o.snr_db = 15;
  o.duration_ms = 60000;
  o.commands = {{5000, "ALFA", "CALL BRAVO"}, {40000, "ALFA", "AMD BRAVO HELLO"}};
  int64_t set_up_ms = -1;
  const test::SimRun r = test::sim_collect(o, {}, [&](int64_t now, const std::string& who) {
    if (who != "ALFA" || set_up_ms >= 0 || now < 20000 || radio_link_state() <= LINK_SCANNING) return;
    set_up_ms = now;
    db_set_radio_type(DB_KENWOOD);
    window_post(RadioSetup{});
  });
  ASSERT_GE(set_up_ms, 0) << "ALFA never linked\n" << r.text;
  EXPECT_GE(r.at("BRAVO", "[AMD][ALFA", static_cast<double>(set_up_ms) / 1000), 0) << r.text;
}

// The operator moves ALFA's keying from RTS to DTR as ALFA keys for its call, and the radio is set
// up again: the transmission ends, released on the line that keyed it (RTS), the call is cut and
// said failed (its sound, due after the key's lead, plays nowhere), and the next call keys by DTR.
// The air monitor reads the wire: an unkey sent on DTR only would leave RTS up, and the call's
// sound played after the release is sound unkeyed.
TEST(KeyingSim, AKeyingLineChangedWhileKeyedIsReleasedOnTheLineThatKeyed) {
  test::TempDir root;
  SimOptions o = alfa_keyed_by_rts_and_bravo(root, "ADD CHANNEL 7000000\nENABLE SCANNING\n");
  o.duration_ms = 60000;
  o.commands = {{5000, "ALFA", "CALL BRAVO"}, {30000, "ALFA", "CALL BRAVO"}};
  int64_t moved_ms = -1;
  const test::SimRun r = test::sim_collect(o, {}, [&](int64_t now, const std::string& who) {
    if (who != "ALFA" || moved_ms >= 0 || radio_flags().ptt_active_flag.load() == 0) return;
    moved_ms = now;
    db_set_rts_ptt(0);
    db_set_dtr_ptt(1);
    window_post(RadioSetup{});
  });
  ASSERT_GE(moved_ms, 0) << "ALFA never keyed\n" << r.text;
  const double moved = static_cast<double>(moved_ms) / 1000;
  EXPECT_GE(r.at("ALFA", "[FAILED  ][BRAVO", moved), 0) << r.text;
  EXPECT_GE(r.at("ALFA", "LINKED", 30.0), 0) << r.text;
}

// BRAVO on a channel that may not transmit: not scanning with no channel selected, asked for a
// call; scanning a receive-only channel, called by ALFA (its answer). Nothing is keyed and none
// of the frame's sound plays (the air monitor fails the run on sound unkeyed), and the log says
// why the frame did not go.
TEST(KeyingSim, AFrameOnAChannelThatMayNotTransmitPlaysNothingAndSaysWhy) {
  struct Case {
    const char* bravo;  // BRAVO's channel and scanning lines
    std::vector<SimCommand> commands;
    const char* why;
    const char* failed;  // BRAVO's line for its own call given up, or ""
  };
  const std::vector<Case> cases = {
      {"ADD CHANNEL 7000000\n", {{10000, "BRAVO", "CALL ALFA"}}, "[PTT ERROR: No PTT. No channel selected.]",
       "[FAILED  ][ALFA"},
      {"ADD CHANNEL 7000000 USB 7000000 USB 1 0\nENABLE SCANNING\n", {{10000, "ALFA", "CALL BRAVO"}},
       "[PTT ERROR: No PTT. Receive-only channel.]", ""},
      // A serial-tone transmission (the modem always in the sound path, no data link) on it.
      {"ADD CHANNEL 7000000 USB 7000000 USB 1 0\nENABLE SCANNING\n",
       {{5000, "BRAVO", "@MIL110OPTIONS 0 2"}, {10000, "BRAVO", "@MIL110 ALFA msg.txt"}},
       "[PTT ERROR: No PTT. Receive-only channel.]", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bravo);
    test::TempDir root;
    const fs::path alfa = fs::path(root.path()) / "alfa", bravo = fs::path(root.path()) / "bravo";
    test::make_station_folder(alfa, [] {}, "ADD OWN ALFA\nADD CHANNEL 7000000\nADD OTHER BRAVO\nENABLE SCANNING\n");
    test::make_station_folder(bravo, [] {}, std::string("ADD OWN BRAVO\nADD OTHER ALFA\n") + c.bravo);
    std::ofstream(bravo / "msg.txt") << "A TEXT OVER THE MODEM ON A CHANNEL THAT MAY NOT TRANSMIT\n";
    SimOptions o;
    o.stations = {{"ALFA", alfa.string()}, {"BRAVO", bravo.string()}};
    o.duration_ms = 60000;
    o.commands = c.commands;
    const test::SimRun r = test::sim_collect(o);
    EXPECT_GE(r.at("BRAVO", c.why, 10), 0) << r.text;
    if (*c.failed != '\0') {
      EXPECT_GE(r.at("BRAVO", c.failed, 10), 0) << r.text;
    }
    EXPECT_EQ(r.count_of("BRAVO", "PTT now ACTIVE"), 0) << r.text;
    EXPECT_FALSE(r.linked("ALFA", "BRAVO") || r.linked("BRAVO", "ALFA")) << r.text;
  }
}

// ALFA's radio refuses every key the station sends it (a Kenwood and an FT-950 answer "?;", an
// IC-7200 its NG): ALFA says so, its call to BRAVO fails at the refusal, and none of the call's
// sound goes out into the unkeyed radio (the ether reports every transmission ALFA makes): BRAVO
// never links.
TEST(KeyingSim, AKeyTheRadioRefusesEndsTheCallAndItsSound) {
  const struct {
    const char* radio;
    int type;
    std::string key;      // the key command on the wire
    std::string refusal;  // the radio's answer to it
  } cases[] = {
      {"Kenwood", DB_KENWOOD, "TX;", "?;"},
      {"FT-950", DB_FT950, "TX1;", "?;"},
      {"IC-7200", DB_IC7200, std::string("\x1C\x00\x01\xFD", 4), std::string("\xFE\xFE\xE0\x76\xFA\xFD", 6)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.radio);
    test::TempDir root;
    const fs::path alfa = fs::path(root.path()) / "alfa", bravo = fs::path(root.path()) / "bravo";
    const std::string channels = "ADD CHANNEL 7000000\nENABLE SCANNING\n";
    const int type = c.type;
    test::make_station_folder(
        alfa,
        [type] {
          db_set_radio_type(type);
          db_set_radio_port(1);
          db_set_rts_ptt(0);
          db_set_dtr_ptt(0);
        },
        "ADD OWN ALFA\nADD OTHER BRAVO\n" + channels);
    test::make_station_folder(bravo, [] {}, "ADD OWN BRAVO\nADD OTHER ALFA\n" + channels);
    SimOptions o;
    o.stations = {{"ALFA", alfa.string()}, {"BRAVO", bravo.string()}};
    o.duration_ms = 30000;
    o.spectrum = true;
    // The radio never transmitted: its key command stands on the wire unanswered by an unkey.
    o.monitor_allow = {"key-wire", "key-left-up", "key-silent"};
    o.commands = {{5000, "ALFA", "CALL BRAVO"}};
    std::size_t answered = 0;
    int keys = 0;
    const test::SimRun r = test::sim_collect(o, {}, [&](int64_t, const std::string& who) {
      if (who != "ALFA") return;
      auto fake = std::dynamic_pointer_cast<FakeSerialBackend>(serial_backend());
      if (!fake) return;
      const std::string wire = fake->written(1);
      for (std::size_t at; (at = wire.find(c.key, answered)) != std::string::npos; answered = at + c.key.size()) {
        fake->inject(1, c.refusal);
        ++keys;
      }
    });
    ASSERT_GT(keys, 0) << "ALFA never keyed\n" << r.text;
    const double refused = r.at("ALFA", "[PTT ERROR: No PTT. The radio refused the key.]", 5);
    ASSERT_GE(refused, 0) << r.text;
    EXPECT_GE(r.at("ALFA", "[FAILED  ][BRAVO", 5), 0) << r.text;
    EXPECT_EQ(r.count_of("ALFA", "SIM: TRANSMISSION"), 0) << r.text;
    EXPECT_EQ(r.count_of("ALFA", "PTT now ACTIVE"), 0) << r.text;
    EXPECT_FALSE(r.linked("BRAVO", "ALFA")) << r.text;
  }
}

}  // namespace
}  // namespace vesk
