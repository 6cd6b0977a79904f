// The headless station's start-up and its three ways to end: a stop signal (the whole
// shut-down), EXIT (saves, ends at once) and QUIT (ends at once without saving).
#include "ui/station_app.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <vector>

#include "command/interpreter.h"
#include "command/listings.h"
#include "db/database.h"
#include "db/log.h"
#include "db/options.h"
#include "db/scan.h"
#include "db/tables.h"
#include "radio/drivers/radio_types.h"
#include "radio/makes/kenwood/kenwood_identify.h"
#include "radio/makes/tentec/tentec.h"
#include "radio/radio_shutdown.h"
#include "radio/serial_output.h"
#include "platform/serial_fake.h"
#include "platform/station.h"
#include "platform/wav.h"
#include "radio/serial_queue.h"
#include "tests/support/child_process.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;
using test::ChildProcess;

void write_file(const fs::path& path, const std::string& text) {
  std::ofstream out(path);
  out << text;
}

std::string read_app_file(const fs::path& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The saved database of a folder, read as a new station would.
struct SavedOptions {
  int gps, lqa, linked_twx;
  int own_index;       // of K1ABC, or -1
  int channel1_in_use;
};
SavedOptions saved_options(const std::string& dir) {
  Station st(dir, std::make_unique<SimClock>());
  StationScope scope(st);
  db_open();
  return {db_get_gps(), db_get_lqa(), db_get_linked_twx(), db_find_own_address_index("K1ABC"),
          db_channel_in_use(1)};
}

std::string only_file_in(const fs::path& dir) {
  for (const auto& e : fs::directory_iterator(dir)) return read_app_file(e.path());
  return {};
}

ChildProcess start_headless(const std::string& dir) {
  return ChildProcess({test::program_path("app/vesk-ale-headless"), "--dir", dir, "--audio-in", "null",
                       "--audio-out", "null"});
}

TEST(HeadlessStation, StartsConfiguresAndShutsDownOnSignal) {
  test::TempDir dir;
  const fs::path d = dir.path();
  fs::create_directory(d / "owlog");
  fs::create_directory(d / "dalog");
  write_file(d / "CONFIG.DAT",
             "ADD OWN K1ABC\nADD CHANNEL 7102000 USB 7102000 USB 1 3 K1ABC\n"
             "ENABLE GPS\nDISABLE LQA\nDISABLE TWX\nOWN\n");
  write_file(d / "SHUTDOWN.DAT", "DISABLE GPS\n");
  ChildProcess p = start_headless(dir.path());
  ASSERT_TRUE(p.wait_for_output("headless station started", 10000)) << p.output();
  p.signal(SIGTERM);
  ASSERT_EQ(p.wait(20000), 0) << p.output();
  const std::string& out = p.output();
  // In the order written, each reading top-down: banner, channel and own listings, status
  // texts, CONFIG.DAT, TWX.
  const std::vector<std::string> in_order = {
      std::string("[") + kBannerContact + " WITH AS MUCH INFORMATION",
      "[VESK-ALE Standard Edition (SE) v2.00 started. Running build: B200A6        ]",
      "[Uncheck MOTD for hardware ALE stations",
      "[Begin display of current GROUP/Channels listing]\nID RX FREQ    MODE",
      "\n-- --------------- ---",
      "[End of current GROUP/Channels listing]",
      "[Begin display of current OWN Address Book listing]\n\n00 ............... 01 ............... ",
      "\n16 ............... 17 ............... 18 ............... 19 ............... \n",
      "[End of current OWN Address Book listing]",
      "STATUS 7: 7D1ST1SPNA",
      "[MMI CHANGE: LINKED TWX DISABLED]",
      "\n\n00 K1ABC           01 ............... ",  // CONFIG.DAT's OWN
      "[OPTIONS: LINKED TWX AUTOMATICALLY ENABLED AT PROGRAM START]",
      "headless station stopped (SIGTERM)",
  };
  std::size_t at = 0;
  for (const std::string& piece : in_order) {
    const std::size_t found = out.find(piece, at);
    ASSERT_NE(found, std::string::npos) << piece << "\n" << out;
    at = found;
  }
  // The shut-down ran SHUTDOWN.DAT before saving; CONFIG.DAT's other change is kept.
  const SavedOptions saved = saved_options(dir.path());
  EXPECT_EQ(saved.gps, 0);
  EXPECT_EQ(saved.lqa, 0);
  EXPECT_EQ(saved.linked_twx, 1);
  EXPECT_EQ(saved.own_index, 0);
  EXPECT_EQ(saved.channel1_in_use, 1);
  EXPECT_NE(only_file_in(d / "owlog").find("LINKED TWX AUTOMATICALLY ENABLED"), std::string::npos);
  EXPECT_FALSE(fs::is_empty(d / "dalog"));
}

TEST(HeadlessStation, ExitSavesAndQuitDoesNot) {
  for (const char* verb : {"EXIT", "QUIT"}) {
    SCOPED_TRACE(verb);
    test::TempDir dir;
    const fs::path d = dir.path();
    fs::create_directory(d / "owlog");
    write_file(d / "CONFIG.DAT", std::string("ENABLE GPS\n") + verb + "\nDISABLE LQA\n");
    ChildProcess p = start_headless(dir.path());
    ASSERT_EQ(p.wait(20000), 0) << p.output();
    EXPECT_NE(p.output().find("Goodbye......"), std::string::npos);
    EXPECT_EQ(p.output().find("headless station started"), std::string::npos) << "ends at once";
    const SavedOptions saved = saved_options(dir.path());
    EXPECT_EQ(saved.gps, std::string(verb) == "EXIT" ? 1 : 0);
    EXPECT_EQ(saved.lqa, 1) << "the line after the verb never ran";
    EXPECT_NE(only_file_in(d / "owlog").find("Goodbye"), std::string::npos) << "the log is filed";
  }
}

// A station on simulated time (the clock moves through the start-up's pauses), its radio port
// on the recording fake, with a voice identification of one second at 8 kHz; `start` starts it
// with the sound going to a file.
// A stepped station in a folder of its own, its clock moved on by the start-up's pauses and its
// ports on the recording serial back end; `start` starts it with null sound unless told
// otherwise.
struct SteppedStation {
  static std::unique_ptr<SimClock> auto_advancing_clock() {
    auto clock = std::make_unique<SimClock>();
    clock->set_auto_advance(true);
    return clock;
  }
  // A database the test opened is kept as the test left it; else the station's radio keys by the
  // RTS line of its port (a new station keys by no line).
  void start(StationAppConfig config = {}) {
    if (!config.database_open && db_loaded() == 0) {
      db_open();
      db_set_rts_ptt(1);
    }
    config.database_open = true;
    config.stepped = true;
    if (config.audio_in.empty()) config.audio_in = "null";
    if (config.audio_out.empty()) config.audio_out = "null";
    station_app_start(config);
  }

  test::TempDir dir;
  Station st{dir.path(), auto_advancing_clock()};
  StationScope scope{st};
  std::shared_ptr<FakeSerialBackend> fake = FakeSerialBackend::install();
};

class StationAppVoiceId : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<int16_t> sound(8000, 1000);
    ASSERT_EQ(wav_write_file(station_.dir.path() + "/voice_id.wav", sound.data(), 8000, 8000), 1);
  }
  ~StationAppVoiceId() override {
    if (started_) station_app_shutdown();
  }
  void start() {
    StationAppConfig config;
    config.audio_out = "wav:" + station_.dir.path() + "/out.wav";
    station_.start(config);
    started_ = true;
  }

  SteppedStation station_;
  bool started_ = false;
};

// Tools > Voice ID on a started station: the transmitter is keyed for the sound and released;
// before the start-up has claimed the station's resources the item does nothing.
TEST_F(StationAppVoiceId, KeysPlaysAndReleasesOnceTheStationIsUp) {
  EXPECT_EQ(station_app_tools_voice_id(), 0);
  start();
  ChannelRecord ch{};
  ch.in_use = 1;
  ch.permission = CHANNEL_BX;
  ch.rx_freq_hz = ch.tx_freq_hz = 7100000;
  ASSERT_EQ(db_store_channel(1, ch), 1);
  db_select_channel(1);
  auto count = [](const std::string& text, const std::string& piece) {
    int n = 0;
    for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
    return n;
  };
  const std::string before = log_monitor_text();
  EXPECT_EQ(station_app_tools_voice_id(), 1);
  const std::string text = log_monitor_text();  // newest first
  EXPECT_EQ(count(text, "RADIO: PTT now ACTIVE"), count(before, "RADIO: PTT now ACTIVE") + 1) << text;
  EXPECT_EQ(count(text, "RADIO: PTT now RELEASED"), count(before, "RADIO: PTT now RELEASED") + 1) << text;
  EXPECT_LT(text.find("RADIO: PTT now RELEASED"), text.find("RADIO: PTT now ACTIVE")) << text;
}

// A channel the station may not transmit on keys nothing, so the voice identification is not
// played into a transmitter that is not keyed.
TEST_F(StationAppVoiceId, NotPlayedWhenTheTransmitterCannotBeKeyed) {
  start();
  ChannelRecord ch{};
  db_copy_channel(db_current_channel_index(), &ch);
  ch.permission = CHANNEL_RX;
  db_store_channel(db_current_channel_index(), ch);
  EXPECT_EQ(station_app_tools_voice_id(), 0);
  const std::string text = log_monitor_text();
  EXPECT_NE(text.find("[VOICE ID: voice_id.wav not played: transmitter not keyed]"), std::string::npos) << text;
  EXPECT_EQ(text.find("RADIO: PTT now ACTIVE"), std::string::npos) << text;
}

// A stop mid-transmission on a station keyed by RTS: the orderly shut-down drops the line and
// closes every port it opened (seen on the recording serial back end).
TEST(StationAppShutdown, RtsKeyedMidTransmissionIsDroppedAndEveryPortClosed) {
  SteppedStation station;
  Station& st = station.st;
  const auto& fake = station.fake;
  db_open();
  db_set_radio_type(DB_NONE);
  db_set_rts_ptt(1);
  write_file(fs::path(station.dir.path()) / "CONFIG.DAT", "ADD OWN ALFA\nADD CHANNEL 7100000\nADD OTHER BRAVO\nENABLE SCANNING\n");
  station.start();
  auto keyed = [&] {
    for (const auto& e : fake->events())
      if (e.kind == FakeSerialBackend::Kind::Rts) return e.value == 1;
    return false;
  };
  auto last_rts = [&](int port) {
    int value = -1;
    for (const auto& e : fake->events(port, FakeSerialBackend::Kind::Rts)) value = e.value;
    return value;
  };
  fake->clear_events();
  mmi_run_line(std::string("CALL BRAVO"));
  for (int ms = 0; ms < 20000 && !keyed(); ++ms) {
    st.sim_clock()->advance_ms(1);
    station_app_step();
  }
  ASSERT_TRUE(keyed()) << log_monitor_text();
  std::set<int> ports;
  for (const auto& e : fake->events()) ports.insert(e.port);
  station_app_shutdown();
  for (int port : ports) {
    EXPECT_FALSE(fake->is_open(port)) << port;
    EXPECT_NE(last_rts(port), 1) << port;
  }
}

// A backlog of commands for a radio that never answers (each would wait out its reply time)
// is dropped at the shut-down and counted: the release commands go out at once, keep their
// pause, and nothing of the backlog follows them.
TEST(StationAppShutdown, SilentRadioBacklogGivesWayToTheRelease) {
  SteppedStation station;
  Station& st = station.st;
  const auto& fake = station.fake;
  db_open();
  db_set_radio_type(DB_KENWOOD);
  db_set_radio_port(1);
  StationAppConfig config;
  config.database_open = true;
  station.start(config);
  for (int i = 0; i < 149; ++i) radio_send(SerialLane::here(), reinterpret_cast<const uint8_t*>("FA;"), 3);  // 7.5 s of commands
  fake->clear_events();
  const int64_t start = st.sim_clock()->mono_ms();
  station_app_shutdown();
  const int64_t took = st.sim_clock()->mono_ms() - start;
  EXPECT_LT(took, kRadioShutdownDrainMs);
  const std::string wire = fake->written(1);
  ASSERT_NE(wire.find("FR0;FT0;"), std::string::npos) << fake->trace();
  EXPECT_EQ(wire.substr(wire.find("FR0;")), "FR0;FT0;") << wire;
  EXPECT_LE(wire.find("FR0;"), 3u) << "at most the command in flight went first";
  const auto writes = fake->writes(1);
  ASSERT_GE(writes.size(), 2u);
  EXPECT_GE(writes[writes.size() - 1].first - writes[writes.size() - 2].first, 200) << "the pause between them";
}

// A command of the shut-down script that reaches the radio through a switch (receiver muting
// by command, a TK-90's memory channels) or the channel table (a TT-516's memories) sends in
// the script's urgent lane: between the script's raw commands before and after it, ahead of the
// release, with a backlog command in flight.
TEST(StationAppShutdown, ScriptCommandsSendInTheScriptsUrgentLane) {
  const struct {
    int type;
    const char* line;
    const char* between;  // null: channel 1's memory frame
  } cases[] = {{DB_KENWOOD, "ENABLE MUTING", "AG0003;"},
               {DB_KENWOOD, "DISABLE MUTING", "AG0007;"},
               {DB_TK90, "ENABLE CHANNELS", "FR2\r"},
               {DB_TT516, "ADD CHANNEL 7102000 USB", nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    SteppedStation station;
    const auto& fake = station.fake;
    db_open();
    db_set_radio_type(c.type);
    db_set_radio_port(1);
    db_set_cat_mute(1);
    db_set_option_int(opt::MUTED_AF_LEVEL, 3);
    db_set_option_int(opt::UNMUTED_AF_LEVEL, 7);
    write_file(fs::path(station.dir.path()) / "SHUTDOWN.DAT", std::string("RADCMD AA1;\n") + c.line + "\nRADCMD AA2;\n");
    StationAppConfig config;
  config.database_open = true;
  station.start(config);
    kenwood_set_model(19);  // a Kenwood model that takes the audio level
    for (int i = 0; i < 20; ++i) radio_send(SerialLane::here(), reinterpret_cast<const uint8_t*>("FA;"), 3);
    fake->clear_events();
    station_app_shutdown();
    std::string between = c.between != nullptr ? c.between : "";
    if (ChannelRecord ch{}; c.between == nullptr && db_copy_channel(1, &ch) == 0) {
      const CatCommand frame = tt516_memory_frame(ch);
      between.assign(reinterpret_cast<const char*>(frame.bytes), frame.length);
    }
    ASSERT_FALSE(between.empty());
    const std::string wire = fake->written(1);
    const std::size_t first = wire.find("AA1;");
    ASSERT_NE(first, std::string::npos) << fake->trace();
    const std::string expected = "AA1;" + between + "AA2;";
    EXPECT_EQ(wire.substr(first, expected.size()), expected) << fake->trace();
  }
}

// Status texts filled at start, values outside their tables included.
TEST(StationAppTexts, StatusTextsFromTheOptions) {
  test::TempDir dir;
  Station st(dir.path(), std::make_unique<SimClock>());
  StationScope scope(st);
  db_open();
  db_set_option_int(opt::DATA_LINK_MODE, 7);
  db_set_modem_centre_freq(1000);
  db_set_modem_sample_rate(8000);
  int32_t p[10] = {1, 0, 3, 7, 64, 5, 0, 10, 2, 90};
  db_set_m110_params(p);
  station_app_fill_status_texts();
  EXPECT_EQ(report_status_pane(4), " ASYNC    ");
  EXPECT_EQ(db_get_data_link_mode(), 0);
  EXPECT_EQ(report_status_pane(5), "");  // 1000 Hz has no text: the initial one stays
  EXPECT_EQ(report_status_pane(6), "2.5Khz ");
  const std::vector<std::string> rest = {"BRDT=3", " BRD2400S ", "I", " ", "F", "L", "MIN=90", "FS=64", "RC=5"};
  for (int pane = 8; pane <= 16; ++pane) EXPECT_EQ(report_status_pane(pane), rest[pane - 8]) << pane;
}

}  // namespace
}  // namespace vesk
