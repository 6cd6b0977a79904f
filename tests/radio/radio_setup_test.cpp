// Radio set-up: the port sequence, the radio blocks as the serial fake sees them, the
// set-up lines and commands, and the port failures.
#include "radio/keying.h"
#include "radio/radio_setup.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "db/scan.h"
#include "radio/channel.h"
#include "radio/drivers/radio_types.h"
#include "radio/makes/kenwood/kenwood_identify.h"
#include "radio/radio_hooks.h"
#include "radio/reply_dispatch.h"
#include "radio/setup_table.h"
#include "tests/radio/radio_fixture.h"

namespace vesk {
namespace {

using Kind = FakeSerialBackend::Kind;

class RadioSetupTest : public test::RadioFixture {
 protected:
  RadioSetupTest() {
    // The operator's message boxes, as a window would be told of them.
    log_hooks().message_box = [this](const std::string& text) {
      boxes.push_back(text);
      return true;
    };
    db_set_option_int(opt::EMULATION_ENABLED, 0);
  }
  // The station outlives `boxes`: a box of its shut-down is written as a line.
  ~RadioSetupTest() override { log_hooks().message_box = nullptr; }
  // Runs a set-up to its last step.
  void set_up() {
    radio_setup();
    settle_sequence();
  }
  void configure_baud(int baud, char parity, char data, char stop) {
    db_set_option_int(opt::RADIO_BAUD, baud);
    db_set_option_byte(opt::RADIO_PARITY, static_cast<uint8_t>(parity));
    db_set_option_byte(opt::RADIO_DATA_BITS, static_cast<uint8_t>(data));
    db_set_option_byte(opt::RADIO_STOP_BITS, static_cast<uint8_t>(stop));
  }
  // The last settings text applied on a port.
  std::string settings_of(int port) {
    std::string s;
    for (const auto& e : fake().events(port, Kind::Settings)) s = e.bytes;
    return s;
  }
  std::set<int> opened_ports() {
    std::set<int> out;
    for (const auto& e : fake().events())
      if (e.kind == Kind::Open) out.insert(e.port);
    return out;
  }
  // Each write of a port as "time bytes-in-hex".
  std::vector<std::string> timed_hex(int port) {
    std::vector<std::string> out;
    for (const auto& [t, bytes] : fake().writes(port)) out.push_back(std::to_string(t) + " " + FakeSerialBackend::hex(bytes));
    return out;
  }
  std::vector<std::string> boxes;
};

TEST_F(RadioSetupTest, SettingsTextFollowsTheTypeOrTheConfiguredValues) {
  struct Case {
    int type;
    int baud;
    const char* want;
  };
  const Case cases[] = {
      {DB_IC746, 0, "19200,N,8,1"},       {DB_IC746, 9600, "9600,N,8,1"},   {DB_IC751, 9600, "9600,N,8,1"},
      {DB_IC751, 4800, "9600,N,8,1"},     {DB_GENERIC_ICOM, 4800, "4800,N,8,1"}, {DB_GENERIC_ICOM, 0, "19200,N,8,1"},
      {DB_KENWOOD, 0, "4800,N,8,2"},      {DB_KENWOOD3, 0, "57600,N,8,1"},  {DB_KENWOOD2_HS, 0, "9600,N,8,1"},
      {DB_KENWOOD4, 0, "115200,N,8,1"},   {DB_TK90, 0, "9600,N,8,1"},       {0, 0, ""},
  };
  for (const Case& c : cases) {
    configure_baud(c.baud, 'N', '8', '1');
    EXPECT_EQ(radio_setup_settings_text(c.type), c.want) << c.type << " " << c.baud;
  }
}

// The default baud rate (0) opens the port at the type's own rate, GENERIC ICOM's too.
TEST_F(RadioSetupTest, CivTypesWithBaudZeroOpenAt19200AndEndInTheirTerminators) {
  for (int type : {DB_IC746, DB_GENERIC_ICOM}) {
    SCOPED_TRACE(type);
    db_set_radio_type(type);
    configure_baud(0, 'N', '8', '1');
    set_up();
    EXPECT_TRUE(fake().is_open(1));
    EXPECT_EQ(settings_of(1), "19200,N,8,1");
    const ReplyTerminators t = serial_reply_terminators(SERIAL_ROLE_RADIO);
    EXPECT_EQ(t.first, 0xFD);
    EXPECT_EQ(t.second, 0xFD);
    EXPECT_TRUE(boxes.empty());
  }
}

TEST_F(RadioSetupTest, Ic703LinesAndCommandsWithTheSwitchOffAndOn) {
  db_set_radio_type(DB_IC703);
  set_up();
  EXPECT_EQ(setup_lines(), (std::vector<std::string>{
                               "IC-703 being initialized", "IC-703 set AGC to FAST", "IC-703 set ATT to OFF",
                               "IC-703 set PREAMP to OFF", "Please set your NOISE BLANKER to OFF",
                               "IC-703 set Noise Reduction to OFF", "IC-703 set Auto Notch to OFF",
                               "IC-703 initialization completed"}));
  // 400 ms after opening, then one command each 200 ms; the unkey of the set-up's release last.
  EXPECT_EQ(timed_hex(1), (std::vector<std::string>{"400 FE FE 68 E0 16 12 01 FD", "600 FE FE 68 E0 11 00 FD",
                                                    "800 FE FE 68 E0 16 02 00 FD", "1000 FE FE 68 E0 16 40 00 FD",
                                                    "1200 FE FE 68 E0 16 41 00 FD", "1400 FE FE 68 E0 1C 00 00 FD"}));
  clear();
  db_set_option_int(opt::RADIO_PRECONFIG_DISABLED, 1);
  set_up();
  EXPECT_EQ(setup_lines(), (std::vector<std::string>{"IC-703 being initialized",
                                                     "Radio Setup Preconfiguration is Disabled",
                                                     "IC-703 initialization completed"}));
  ASSERT_EQ(fake().writes(1).size(), 1u);  // the unkey only
}

TEST_F(RadioSetupTest, LinesWrittenAheadOfTheSwitchAndAroundThePort) {
  db_set_option_int(opt::RADIO_PRECONFIG_DISABLED, 1);
  db_set_radio_type(DB_IC7700);
  set_up();
  EXPECT_EQ(setup_lines(), (std::vector<std::string>{"IC-7700 being initialized",
                                                     "IC-7700 partially supports SPLIT MODE for QS/S",
                                                     "Radio Setup Preconfiguration is Disabled",
                                                     "IC-7700 initialization completed"}));
  // R9000 writes its opening line before the port is opened and again after; a missing port
  // leaves only the first.
  clear();
  fake().set_unavailable(1, true);
  db_set_radio_type(DB_R9000);
  set_up();
  EXPECT_EQ(setup_lines(), (std::vector<std::string>{"R9000 being initialized"}));
}

TEST_F(RadioSetupTest, Tk90SendsItsChannelModeWhateverTheSwitch) {
  db_set_radio_type(DB_TK90);
  db_enable_memory_channels();
  db_set_option_int(opt::RADIO_PRECONFIG_DISABLED, 1);
  set_up();
  EXPECT_EQ(setup_lines(), (std::vector<std::string>{"TK90 being initialized",
                                                     "Radio Setup Preconfiguration is Disabled",
                                                     "TK90 has been initialized"}));
  run_ms(200);
  EXPECT_NE(fake().written(1).find("FR2\r"), std::string::npos) << fake().trace();
}

// Keyed by no line (a new folder's PTT NONE), the station does not know which line an interface
// keys by: the Kenwood's identity query goes out with RTS left down.
TEST_F(RadioSetupTest, KenwoodWithNoKeyingLineAsksForItsIdentityWithRtsDown) {
  db_set_radio_type(DB_KENWOOD);
  db_set_rts_ptt(0);
  db_set_dtr_ptt(0);
  set_up();
  run_ms(200);
  EXPECT_NE(fake().written(1).find("ID;"), std::string::npos) << fake().trace();
  for (const auto& e : fake().events(1, Kind::Rts)) EXPECT_EQ(e.value, 0) << fake().trace();
  for (const auto& e : fake().events(1, Kind::Dtr)) EXPECT_EQ(e.value, 0) << fake().trace();
}

TEST_F(RadioSetupTest, KenwoodAsksForItsIdentityAndSetsItsVfosWhenResourcesAreNotClaimed) {
  db_set_radio_type(DB_KENWOOD);
  db_set_resources(0);
  db_set_rts_ptt(0);
  db_set_dtr_ptt(1);  // keyed by DTR: RTS is the row's to raise
  set_up();
  run_ms(200);
  // RTS up around the query, then both VFOs to A, and the release's unkey.
  EXPECT_EQ(fake().written(1), "ID;FR0;FT0;RX;");
  const auto rts = fake().events(1, Kind::Rts);
  ASSERT_GE(rts.size(), 3u);
  EXPECT_EQ(rts[1].value, 1);
  EXPECT_EQ(rts[2].value, 0);
  EXPECT_EQ(rts[2].t_ms - rts[1].t_ms, 400);
  const ReplyTerminators t = serial_reply_terminators(SERIAL_ROLE_RADIO);
  EXPECT_EQ(t.first, ';');
}

// The MICOM's identity block, read by each set-up, is logged once per set-up: a repeat of the
// block is not logged again, a later set-up's block is.
TEST_F(RadioSetupTest, MicomIdentityBlockIsLoggedOnceAfterEachSetUp) {
  db_set_radio_type(DB_MICOM);
  std::string block = {'$', static_cast<char>(0xCD), static_cast<char>(0x81), 0x20, 0, 0, 0, static_cast<char>(0xC8)};
  std::string area(200, '.');
  area.replace(0x34, 5, "CS7.8");
  block += area + "\x03";
  const auto reply = [&] {
    radio_reply_dispatch(reinterpret_cast<const uint8_t*>(block.data()), static_cast<int>(block.size()));
  };
  const auto logged = [&] {
    const std::string text = log_text();
    int n = 0;
    for (std::size_t at = text.find("[MICOM CH SW Ver: = CS7.8 ]"); at != std::string::npos;
         at = text.find("[MICOM CH SW Ver: = CS7.8 ]", at + 1))
      ++n;
    return n;
  };
  set_up();
  reply();
  reply();
  EXPECT_EQ(logged(), 1);
  set_up();
  reply();
  EXPECT_EQ(logged(), 2);
}

// The set-up's caller goes on at once: the HF90M's break held 1 s and the steps after it wait
// for the radio's sequence to reach the pause's end, not on a sleeping thread. What is asked
// meanwhile (a follow-up, another set-up) runs when the set-up has ended.
TEST_F(RadioSetupTest, ItsCallerGoesOnAtOnceAndWhatIsAskedMeanwhileFollowsIt) {
  db_set_radio_type(DB_HF90M);
  radio_setup();
  EXPECT_TRUE(radio_setup_running());
  const auto breaks = [this] {
    std::vector<int> values;
    for (const auto& e : fake().events(1, Kind::Break)) values.push_back(e.value);
    return values;
  };
  EXPECT_EQ(breaks(), std::vector<int>{1}) << "on, the rest waiting for the pause";
  std::vector<int> seen_by_follow_up;
  radio_setup_then([&] { seen_by_follow_up = breaks(); });
  radio_setup();
  settle_sequence();
  EXPECT_FALSE(radio_setup_running());
  EXPECT_EQ(seen_by_follow_up, (std::vector<int>{1, 0})) << "the follow-up after the first set-up";
  const auto events = fake().events(1, Kind::Break);
  ASSERT_EQ(breaks(), (std::vector<int>{1, 0, 1, 0})) << "the second set-up after the first";
  EXPECT_EQ(events[1].t_ms - events[0].t_ms, 1000);
  EXPECT_GE(events[2].t_ms - events[1].t_ms, 100);
  EXPECT_EQ(events[3].t_ms - events[2].t_ms, 1000);
}

// The station shuts down while a set-up waits for the replaced radio's release to leave: the
// shut-down, which runs every waiting step at once, ends that wait and the set-up, and then
// releases the new radio.
TEST_F(RadioSetupTest, AShutDownWhileTheReplacedRadiosReleaseLeavesEndsTheSetUp) {
  db_set_radio_type(DB_IC746);
  test::radio_setup_at_start();
  settle_sequence();
  db_set_radio_type(DB_KENWOOD);
  radio_setup();
  ASSERT_TRUE(radio_setup_running()) << "waiting for the IC-746's release to leave";
  clear();
  radio_shutdown(SerialLane::here());
  settle_sequence();
  EXPECT_FALSE(radio_setup_running());
  const auto writes = fake().writes(1);
  ASSERT_FALSE(writes.empty());
  EXPECT_EQ(writes.back().second, "FT0;") << "the Kenwood's release last";
}

TEST_F(RadioSetupTest, MissingRadioPortGivesOneNoticeAndOpensNothingElse) {
  db_set_radio_type(DB_IC746);
  db_set_option_int(opt::EMULATION_ENABLED, 1);
  db_set_alt_ptt_port(3);
  db_set_atu_port(4);
  db_set_atu_type(ATU_Z100);
  db_set_ant_switch_port(5);
  db_set_ant_switch_type(ANT_LDG_DTS4);
  db_set_tnc_port(6);
  fake().set_unavailable(1, true);
  set_up();
  EXPECT_EQ(boxes, std::vector<std::string>{"ERROR: Serial Port 1 NOT Available for Radio 1 (COM1: not available)"});
  EXPECT_TRUE(opened_ports().empty());
  EXPECT_FALSE(log_has("PTT now RELEASED"));
}

// A radio device missing at the set-up is looked for on the one back-off of every resource (1 s,
// then twice the wait each time; a set-up asked meanwhile starts it again from 1 s, the failure
// told once), and nothing keys, nor may any sound go out, until it is there; found, the radio is
// set up and may key.
TEST_F(RadioSetupTest, AMissingRadioPortIsLookedForOnTheBackOffAndNothingKeysMeanwhile) {
  db_set_radio_type(DB_IC746);
  db_set_rts_ptt(0);
  fake().set_unavailable(1, true);
  set_up();
  std::string why;
  EXPECT_FALSE(ptt_can_key(&why));
  EXPECT_EQ(why, kRadioPortNotReady);
  for (const int64_t wait_ms : {1000, 2000, 4000}) {
    ASSERT_EQ(radio_setup_retry_due_ns() - clock().mono_ns(), wait_ms * 1000000);
    clock().advance_ms(wait_ms - 1);
    radio_setup_retry_missing();
    EXPECT_EQ(fake().events(1, Kind::Open).size(), 0u) << "looked for before its time";
    clock().advance_ms(1);
    radio_setup_retry_missing();
  }
  set_up();
  EXPECT_EQ(radio_setup_retry_due_ns() - clock().mono_ns(), int64_t{1000} * 1000000)
      << "a set-up asked anew starts from the first wait";
  EXPECT_EQ(boxes.size(), 1u) << "told once";
  EXPECT_FALSE(ptt_can_key());
  fake().set_unavailable(1, false);
  clock().advance_to_ns(radio_setup_retry_due_ns());
  radio_setup_retry_missing();
  settle_sequence();
  EXPECT_TRUE(log_has("is there now and opened"));
  EXPECT_TRUE(fake().is_open(1));
  EXPECT_EQ(radio_setup_retry_due_ns(), INT64_MAX);
  EXPECT_TRUE(ptt_can_key());
}

TEST_F(RadioSetupTest, TypesWithoutABlockOrDriverLeaveTheRadioClosedAndRunTheRest) {
  db_set_atu_port(4);
  db_set_atu_type(ATU_STEPPIR);
  for (int type : {0, kRadioTypesReserved[0]}) {
    clear();
    db_set_radio_type(type);
    set_up();
    EXPECT_FALSE(fake().is_open(1)) << type;
    EXPECT_TRUE(fake().is_open(4)) << type;
    EXPECT_TRUE(boxes.empty());
  }
  // Every type with a set-up block has its driver: none says it has not.
  for (const RadioSetupRow& row : radio_setup_rows()) {
    if (row.type == 0) continue;
    clear();
    db_set_radio_type(row.type);
    set_up();
    EXPECT_FALSE(log_has("radio driver not built yet")) << row.type;
  }
}

TEST_F(RadioSetupTest, AccessoryPortsKeepTheirOwnTerminatorsAndTheRadioItsFraming) {
  auto pair_of = [](SerialPortRole role) {
    const ReplyTerminators t = serial_reply_terminators(role);
    return std::pair<int, int>{t.first, t.second};
  };
  // An Icom with a Z100 tuner and a Kenwood with an antenna switch and a TNC.
  db_set_radio_type(DB_IC746);
  db_set_atu_port(4);
  db_set_atu_type(ATU_Z100);
  set_up();
  EXPECT_EQ(pair_of(SERIAL_ROLE_RADIO), (std::pair<int, int>{0xFD, 0xFD}));
  EXPECT_EQ(pair_of(SERIAL_ROLE_ATU), (std::pair<int, int>{0x0D, 0x0D}));
  EXPECT_EQ(settings_of(4), "2400,N,8,1");

  db_set_radio_type(DB_KENWOOD);
  db_set_atu_type(ATU_NONE);
  db_set_ant_switch_port(5);
  db_set_ant_switch_type(ANT_LDG_DTS4);
  db_set_tnc_port(6);
  db_set_tnc_handshake(1);
  set_up();
  EXPECT_EQ(pair_of(SERIAL_ROLE_RADIO).first, ';');
  EXPECT_EQ(pair_of(SERIAL_ROLE_ANT_SWITCH), (std::pair<int, int>{0xFF, 0xFF}));
  EXPECT_EQ(pair_of(SERIAL_ROLE_TNC).first, 0x0D);
  const auto tnc = fake().events(6, Kind::Settings);
  ASSERT_FALSE(tnc.empty());
  EXPECT_EQ(tnc.back().bytes, "9600,N,8,1");
  EXPECT_EQ(tnc.back().value, SERIAL_HANDSHAKE_RTS);  // the option's 1 (RTS/CTS) is the control's 2
}

TEST_F(RadioSetupTest, AccessoryTypesThatOpenNoPort) {
  db_set_radio_type(DB_IC746);
  db_set_atu_port(4);
  db_set_ant_switch_port(5);
  for (auto [atu, ant] : {std::pair{ATU_NONE, ANT_AT200PC}, std::pair{ATU_RADIO_CAT, ANT_LPT_LINES}}) {
    clear();
    db_set_atu_type(atu);
    db_set_ant_switch_type(ant);
    set_up();
    EXPECT_EQ(opened_ports(), std::set<int>{1});
  }
}

TEST_F(RadioSetupTest, AlternatePttPortAgainstTheRadioPort) {
  db_set_radio_type(DB_IC746);
  db_set_dtr_ptt(1);
  // No alternate port (0, a new database): not opened, DTR still dropped on its control.
  set_up();
  EXPECT_EQ(opened_ports(), std::set<int>{1});
  EXPECT_FALSE(serial_control(SERIAL_ROLE_PTT).dtr());

  // No alternate port after the radio was moved once (a reopened radio port 3 recorded): still
  // none is opened, no port 0 is tried, and the tuner after it opens.
  clear();
  db_set_reopened_radio_port(3);
  db_set_atu_port(4);
  db_set_atu_type(ATU_Z100);
  fake().set_unavailable(0, true);
  set_up();
  EXPECT_TRUE(boxes.empty()) << boxes.front();
  EXPECT_FALSE(fake().is_open(0));
  EXPECT_TRUE(fake().is_open(4));
  EXPECT_EQ(&radio_line_port(), &serial_control(SERIAL_ROLE_RADIO)) << "keyed on the radio port";

  // The alternate port is the radio's own port: not opened either.
  clear();
  db_set_alt_ptt_port(1);
  set_up();
  EXPECT_EQ(opened_ports(), (std::set<int>{1, 4}));

  // A working alternate port is opened with both lines down; DTR keys there, so it is never
  // raised (no pulse of the keying line at a set-up). Keyed by RTS instead, DTR goes up and RTS
  // stays down.
  clear();
  boxes.clear();
  db_set_alt_ptt_port(7);
  set_up();
  EXPECT_TRUE(fake().is_open(7));
  const auto raised = [&](Kind kind) {
    int n = 0;
    for (const auto& e : fake().events(7, kind)) n += e.value;
    return n;
  };
  ASSERT_FALSE(fake().events(7, Kind::Dtr).empty());
  EXPECT_EQ(raised(Kind::Dtr), 0);
  EXPECT_EQ(raised(Kind::Rts), 0);
  clear();
  db_set_dtr_ptt(0);
  db_set_rts_ptt(1);
  set_up();
  ASSERT_FALSE(fake().events(7, Kind::Dtr).empty());
  EXPECT_EQ(fake().events(7, Kind::Dtr).back().value, 1);
  EXPECT_EQ(raised(Kind::Rts), 0);
}

// No set-up raises the line that keys the radio: every type's block, keyed by RTS and by DTR on
// the radio port (a Kenwood's row raises RTS around its identity query, Ten-Tec and text rows
// raise RTS or DTR for good). The other line is still raised where the row raises it.
TEST_F(RadioSetupTest, NoSetUpRaisesTheKeyingLine) {
  const auto raised = [&](Kind kind) {
    int n = 0;
    for (const auto& e : fake().events(1, kind)) n += e.value;
    return n;
  };
  int other_raised = 0;
  for (const auto& [rts, dtr] : {std::pair{1, 0}, std::pair{0, 1}}) {
    db_set_rts_ptt(rts);
    db_set_dtr_ptt(dtr);
    for (const RadioSetupRow& row : radio_setup_rows()) {
      clear();
      db_set_radio_type(row.type);
      set_up();
      EXPECT_EQ(raised(rts == 1 ? Kind::Rts : Kind::Dtr), 0) << row.type << (rts == 1 ? " RTS" : " DTR");
      other_raised += raised(rts == 1 ? Kind::Dtr : Kind::Rts);
    }
  }
  EXPECT_GT(other_raised, 0) << "the line that does not key is raised as the rows say";
}

// A set-up asked while the station runs (an @OPTIONS change, with the options' DTR after it)
// leaves the radio port's lines as the set-up at the start leaves them, for every type keyed by
// RTS: no line stays raised that no set-up step asked for.
TEST_F(RadioSetupTest, ASetUpWhileRunningLeavesTheLinesAsTheStartDoes) {
  db_set_dtr_ptt(0);
  SerialPort& port = serial_control(SERIAL_ROLE_RADIO);
  for (const RadioSetupRow& row : radio_setup_rows()) {
    db_set_radio_type(row.type);
    db_set_rts_ptt(1);
    test::radio_setup_at_start();
    settle_sequence();
    const bool rts = port.rts(), dtr = port.dtr();
    // The same options set up again, and the keying moved to RTS from no line.
    for (const bool moved : {false, true}) {
      if (moved) {
        db_set_rts_ptt(0);
        test::radio_setup_at_start();
        settle_sequence();
        db_set_rts_ptt(1);
      }
      set_up();
      radio_port_dtr_as_options();
      settle_sequence();
      EXPECT_EQ(port.dtr(), dtr) << row.type << (moved ? " moved to RTS" : "");
      EXPECT_EQ(port.rts(), rts) << row.type << (moved ? " moved to RTS" : "");
    }
  }
}

// A port that fails again at the next set-up (run for an unrelated option) is not told again;
// once it has opened, its next failure is.
TEST_F(RadioSetupTest, APortFailureIsToldOnceUntilThePortOpens) {
  db_set_radio_type(DB_IC746);
  db_set_rts_ptt(1);
  db_set_alt_ptt_port(7);
  fake().set_unavailable(7, true);
  const std::vector<std::string> once = {"ERROR: Serial Port 7 NOT Available for Alternate PTT (COM7: not available)"};
  set_up();
  set_up();
  EXPECT_EQ(boxes, once);
  fake().set_unavailable(7, false);
  set_up();
  EXPECT_TRUE(fake().is_open(7));
  fake().set_unavailable(7, true);
  set_up();
  EXPECT_EQ(boxes, (std::vector<std::string>{once[0], once[0]}));
}

TEST_F(RadioSetupTest, TunerFailureStopsBeforeTheAntennaSwitchAndTnc) {
  db_set_radio_type(DB_IC746);
  db_set_atu_port(4);
  db_set_atu_type(ATU_AT200PC);
  db_set_ant_switch_port(5);
  db_set_ant_switch_type(ANT_LDG_DTS4);
  db_set_tnc_port(6);
  fake().set_unavailable(4, true);
  set_up();
  EXPECT_EQ(boxes, std::vector<std::string>{"ERROR: Serial Port 4 NOT Available for External ATU (COM4: not available)"});
  EXPECT_EQ(opened_ports(), std::set<int>{1});
  // A TNC failure is silent.
  boxes.clear();
  fake().set_unavailable(4, false);
  fake().set_unavailable(6, true);
  set_up();
  EXPECT_TRUE(boxes.empty());
  EXPECT_TRUE(fake().is_open(5));
}

// NONE opens its port for the lines chosen on it, and leaves it closed when no line is chosen (a
// new station's options): the transmitter then keys by its own VOX, with no port wanted.
TEST_F(RadioSetupTest, NoneTypeOpensItsPortOnlyForAChosenLine) {
  const struct {
    const char* what;
    std::size_t option;  // the line switched on; 0: none
  } cases[] = {{"no line", 0},
               {"RTS for PTT", opt::RTS_PTT},
               {"DTR for PTT", opt::DTR_PTT},
               {"RTS for mute", opt::RTS_MUTE},
               {"DTR for mute", opt::DTR_MUTE}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    db_set_default_options();
    ASSERT_EQ(db_get_radio_type(), kRadioTypeDefault);
    if (c.option != 0) db_set_option_int(c.option, 1);
    serial_release_ports();
    clear();
    set_up();
    const bool opens = c.option != 0;
    EXPECT_EQ(opened_ports(), opens ? std::set<int>{1} : std::set<int>{});
    EXPECT_EQ(log_has("[Radio Type NONE is active. Only RTS/DTR for PTT available.]\n"), opens);
    EXPECT_EQ(log_has("[Radio Setup: NONE: no RTS or DTR line chosen for PTT or mute, radio port left closed]"), !opens);
    EXPECT_EQ(settings_of(1), opens ? "4800,N,8,2" : "");
    EXPECT_EQ(fake().written(1), "");
    EXPECT_FALSE(log_has("NOT Available"));
    std::string why;
    EXPECT_EQ(ptt_can_key(&why), true) << why << ": the port is open, or none is wanted";
  }
}

// The first tune after any set-up (the same type set up again, a move to the same port, the
// device lost and back) sends what the first tune after the start sent, the mode with it, on a
// Kenwood, a Yaesu and an Icom; a second tune of the same channel leaves the mode out.
TEST_F(RadioSetupTest, TheFirstTuneAfterEverySetUpSendsTheModeAgain) {
  ChannelRecord ch{};
  ch.rx_freq_hz = ch.tx_freq_hz = 7102500;
  ch.rx_mode = ch.tx_mode = MODE_USB;
  const auto tune = [&] { return writes_of([&] { radio_set_channel(1, ch); }, 2000); };
  const struct {
    const char* what;
    std::function<void()> set_up_again;
  } set_ups[] = {
      {"set up again", [&] { set_up(); }},
      {"moved to its own port", [&] {
         radio_setup_move(SerialLane::here(), 1);
         settle_sequence();
       }},
      {"its device lost and back", [&] {
         radio_setup_port_lost();
         radio_setup_after_reopen();
         settle_sequence();
       }},
  };
  const std::pair<int, const char*> radios[] = {
      {DB_KENWOOD, "4D 44 32 3B"}, {DB_FT950, "4D 44 30 32 3B"}, {DB_IC746, "FE FE 56 E0 06 01 FD"}};
  for (const auto& [type, mode] : radios) {
    db_set_radio_type(type);
    set_up();
    const std::string first = tune();
    EXPECT_NE(first.find(mode), std::string::npos) << type << ": " << first;
    EXPECT_EQ(tune().find(mode), std::string::npos) << type << ": the mode sent is remembered";
    for (const auto& again : set_ups) {
      again.set_up_again();
      EXPECT_EQ(tune(), first) << type << " " << again.what;
    }
  }
}

TEST(RadioSetupTable, EveryTypeWithABlockHasOneRow) {
  std::set<int> seen;
  for (const RadioSetupRow& r : radio_setup_rows()) {
    EXPECT_TRUE(seen.insert(r.type).second) << r.type;
    EXPECT_TRUE(r.settings != nullptr || r.type == 135 || r.type == 136) << r.type;
  }
  for (int t : {0, radio_type_count()}) EXPECT_EQ(radio_setup_row(t), nullptr) << t;
  for (int t : kRadioTypesReserved) EXPECT_EQ(radio_setup_row(t), nullptr) << t;
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(radio_types_named()));
}

}  // namespace
}  // namespace vesk

namespace vesk {
namespace {

TEST(CatgenSetup, PrintsTheSetUpCommandsWithTheirPausesAndLines) {
  test::ChildProcess p({test::program_path("tools/catgen"), "IC703", "setup"});
  ASSERT_EQ(p.wait(10000), 0) << p.output();
  const std::string& out = p.output();
  EXPECT_NE(out.find("Radio Setup: IC-703 being initialized]"), std::string::npos) << out;
  EXPECT_NE(out.find("+400 FE FE 68 E0 16 12 01 FD"), std::string::npos) << out;  // 400 ms after opening
  EXPECT_NE(out.find("+200 FE FE 68 E0 16 41 00 FD"), std::string::npos) << out;
  EXPECT_NE(out.find("Radio Setup: IC-703 initialization completed]"), std::string::npos) << out;
}

}  // namespace
}  // namespace vesk
