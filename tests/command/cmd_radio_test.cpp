// RADCMD, HEXRADCMD, ATU and LDG through the interpreter: what reaches the radio and tuner
// ports of the recording serial fake, and the lines written.
#include "command/cmd_radio.h"

#include <gtest/gtest.h>

#include <string>

#include "command/interpreter.h"
#include "db/options.h"
#include "db/scan.h"
#include "db/tables.h"
#include "radio/drivers/radio_types.h"
#include "radio/setup_table.h"
#include "radio/transmitter.h"
#include "tests/command/radio_command_fixture.h"

namespace vesk {
namespace {

class RadioCommands : public test::RadioCommandFixture {
 protected:
  RadioCommands() {
    db_set_radio_type(kRadioTypeDefault);
    open(SERIAL_ROLE_RADIO, 1);
    open(SERIAL_ROLE_ATU, 4);
  }
};

TEST_F(RadioCommands, RadioCommandsReachTheRadioPort) {
  struct Case {
    const char* line;
    const char* trace;
    const char* text;
  };
  const Case cases[] = {
      {"RADCMD FA00007100000 CR1", "0 ms COM1 write 46 41 30 30 30 30 37 31 30 30 30 30 30 0D\n",
       "[MMI CHANGE: Sent radio command FA00007100000 CR1]\n"},
      {"RADCMD A B", "0 ms COM1 write 41 20 42\n", "[MMI CHANGE: Sent radio command A B]\n"},
      {"RADCMD A B C LFCR", "0 ms COM1 write 41 20 42 20 43 0A 0D\n", "[MMI CHANGE: Sent radio command A B C LFCR]\n"},
      {"RADCMD \"fa;\" LF2", "0 ms COM1 write 66 61 3B 0A 0A\n", "[MMI CHANGE: Sent radio command fa; LF2]\n"},
      {"HEXRADCMD FE FE 58 E0 03 FD", "0 ms COM1 write FE FE 58 E0 03 FD\n",
       "[MMI CHANGE: Sent HEX radio command: 6]\n"},
      {"HEXRADCMD a 0F", "0 ms COM1 write 0A 0F\n", "[MMI CHANGE: Sent HEX radio command: 2]\n"},
      // A word that is not one byte of hexadecimal digits refuses the line: nothing is sent.
      {"HEXRADCMD 0x1FF ZZ", "", "[MMI CHANGE SYNTAX ERROR: NO MMI COMMAND => 0X1FF]\n"},
      {"HEXRADCMD FE ZZ 1FF -3", "", "[MMI CHANGE SYNTAX ERROR: NO MMI COMMAND => ZZ]\n"},
      {"HEXRADCMD FE 1FF", "", "[MMI CHANGE SYNTAX ERROR: NO MMI COMMAND => 1FF]\n"},
      {"HEXRADCMD FE -3", "", "[MMI CHANGE SYNTAX ERROR: NO MMI COMMAND => -3]\n"},
      // Refused: nothing is sent.
      {"RADCMD", "", "[MMI CHANGE ERROR: NOT ENOUGH PARAMETERS]\n"},
      {"RADCMD A B C D E", "", "[MMI CHANGE ERROR: TOO MANY PARAMETERS]\n"},
      {"RADCMD \"0123456789012345678901234567890123456789012345678901\"", "",
       "[MMI ERROR: Radio command not sent. Longer than 49 bytes.]\n"},
      {"HEXRADCMD", "", "[MMI CHANGE ERROR: NOT ENOUGH PARAMETERS]\n"},
  };
  for (const Case& c : cases) {
    const auto [trace, text] = run(c.line);
    EXPECT_EQ(trace, c.trace) << c.line;
    EXPECT_EQ(text, c.text) << c.line;
  }
}

// A full radio queue refuses the command: the log says it was not sent, never that it was.
TEST_F(RadioCommands, RadioCommandRefusedByAFullQueueIsNotLoggedAsSent) {
  const uint8_t x = 'X';
  for (int i = 0; i < 150; ++i) ASSERT_EQ(radio_send(SerialLane::here(), &x, 1), 0);
  for (const char* line : {"RADCMD A B", "HEXRADCMD 41 42"}) {
    clear();
    EXPECT_EQ(mmi_run_line(line), -1) << "the caller is told";
    EXPECT_EQ(log_text().find("Sent"), std::string::npos) << log_text();
    EXPECT_NE(log_text().find("[MMI ERROR: Radio command not sent. Radio output queue full.]\n"), std::string::npos)
        << log_text();
  }
}

// The radio's own key sent raw (RADCMD, HEXRADCMD, each family's bytes) is the hand key: the
// station shows it keyed (so the scan holds the channel), the key goes out as the station's own,
// and the raw unkey releases it. A raw key left up is unkeyed at the station's end.
TEST_F(RadioCommands, ARawKeyIsTheHandKeyAndItsEndsUnkeyIt) {
  db_set_rts_ptt(0);
  test::select_channel_one();
  const struct {
    int type;
    const char* key;
    const char* unkey;
    const char* key_bytes;    // what the station's key and unkey write, in hexadecimal
    const char* unkey_bytes;
  } cases[] = {
      // One family a row (a family's second row: another form of its key).
      {DB_KENWOOD, "RADCMD TX;", "RADCMD RX;", "54 58 3B", "52 58 3B"},
      {DB_KENWOOD, "RADCMD TX1; CR1", "RADCMD RX; CR1", "54 58 3B", "52 58 3B"},
      {DB_TK90, "RADCMD TX CR1", "HEXRADCMD 52 58 0D", "54 58 0D", "52 58 0D"},
      {DB_FT950, "RADCMD TX1;", "RADCMD TX0;", "54 58 31 3B", "54 58 30 3B"},
      {DB_FT817, "HEXRADCMD 00 00 00 00 08", "HEXRADCMD 00 00 00 00 88", "00 00 00 00 08", "00 00 00 00 88"},
      {DB_IC7200, "HEXRADCMD FE FE 76 E0 1C 00 01 FD", "HEXRADCMD FE FE 76 E0 1C 00 00 FD", "1C 00 01 FD",
       "1C 00 00 FD"},
      // The TT-516's hand key sends no key command: the one sent keys it as the station would.
      {DB_TT516, "HEXRADCMD 23 31 0D", "HEXRADCMD 23 30 0D", "23 31 0D", "23 30 0D"},
      {DB_TT550MA, "HEXRADCMD 51 31 0D", "HEXRADCMD 4F 30 01 0D", "51 31 0D", "51 30 0D"},
      {DB_RF5022, "RADCMD \"K On\" CR1", "RADCMD \"K Off\" CR1", "4B 20 4F 6E 0D", "4B 20 4F 66 66 0D"},
      {DB_RF350ALK, "RADCMD K", "RADCMD U", "22 31 0A", "55"},
      {DB_SDR1000, "RADCMD TX;", "RADCMD RX;", "54 58 3B", "52 58 3B"},
      {DB_JST245, "RADCMD X1 CR1", "RADCMD X0", "58 31 0D", "58 30 0D"},
      {DB_XK2100, "HEXRADCMD 0A 58 31 0D", "HEXRADCMD 0A 58 30 0D", "0A 58 31 0D", "0A 58 30 0D"},
      {DB_MICOM, "HEXRADCMD 24 01 18 13 50 03", "HEXRADCMD 24 01 18 14 51 03", "24 01 18 13 50 03",
       "24 01 18 14 51 03"},
      {DB_K505DSP, "HEXRADCMD 02 78 01 03", "HEXRADCMD 02 78 00 03", "02 78 01 03", "02 78 00 03"},
      // The SGC-2000's one frame keys a released radio and releases a keyed one.
      {DB_SGC2000, "HEXRADCMD 01 93 93", "HEXRADCMD 01 93 93", "01 93 93", "01 93 93"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    db_set_radio_type(c.type);
    const std::string keyed = writes_of([&] { mmi_run_line(c.key); });
    EXPECT_NE(keyed.find(c.key_bytes), std::string::npos) << keyed;
    EXPECT_EQ(radio_flags().ptt_active_flag.load(), 1);
    const std::string released = writes_of([&] { mmi_run_line(c.unkey); });
    EXPECT_NE(released.find(c.unkey_bytes), std::string::npos) << released;
    EXPECT_EQ(radio_flags().ptt_active_flag.load(), 0);
  }
  // Not the radio's key: sent as it stands, nothing keyed (another radio's key, a frame whose sum
  // is wrong, a key with more after it).
  const struct {
    int type;
    const char* line;
    const char* trace;
  } others[] = {
      {DB_KENWOOD, "RADCMD TX;X", "0 ms COM1 write 54 58 3B 58\n"},
      {DB_TK90, "RADCMD TX;", "0 ms COM1 write 54 58 3B\n"},
      {DB_MICOM, "HEXRADCMD 24 01 18 13 51 03", "0 ms COM1 write 24 01 18 13 51 03\n"},
      {DB_RF350ALK, "RADCMD KU", "0 ms COM1 write 4B 55\n"},
  };
  for (const auto& o : others) {
    db_set_radio_type(o.type);
    EXPECT_EQ(run(o.line).first, o.trace) << o.line;
    EXPECT_EQ(radio_flags().ptt_active_flag.load(), 0) << o.line;
  }
  db_set_radio_type(DB_KENWOOD);
  // A raw key the transmitter may not make (a receive-only channel) is not said to be sent.
  test::select_channel_one(CHANNEL_RX);
  EXPECT_EQ(run("RADCMD TX;").first, "");
  EXPECT_NE(log_text().find("[MMI ERROR: Radio command not sent. The transmitter was not keyed.]"), std::string::npos)
      << log_text();
  test::select_channel_one();
  // The station ends with a raw key up: the unkey goes out.
  mmi_run_line(std::string("RADCMD TX;"));
  ASSERT_EQ(radio_flags().ptt_active_flag.load(), 1);
  const std::string closed = writes_of([] { transmitter_close(SerialLane::here()); });
  EXPECT_NE(closed.find("52 58 3B"), std::string::npos) << closed;
  EXPECT_EQ(radio_flags().ptt_active_flag.load(), 0);
}

TEST_F(RadioCommands, Ldg) {
  struct Case {
    const char* line;
    const char* trace;
    const char* text;
  };
  // The bytes follow their pulses on the tuner queue's 10 ms grain (the command does not wait).
  const Case cases[] = {
      // n = 20,480,000,000 / 14,000,000 = 1462 = 05 B6: beyond 32 bits on the way.
      {"LDG FREQ 14000000",
       "0 ms COM4 RTS on\n15 ms COM4 RTS off\n65 ms COM4 RTS on\n115 ms COM4 RTS off\n170 ms COM4 write 43 05 B6\n",
       "[MMI CHANGE: AT-200PC Memory to 14000000 khz]\n"},
      {"LDG FREQ 1700000", "0 ms COM4 RTS on\n15 ms COM4 RTS off\n",
       "[MMI ERROR: AT-200PC does not support frequency 1700000 khz]\n"},
      {"LDG FREQ 14000000X", "0 ms COM4 RTS on\n15 ms COM4 RTS off\n", "[MMI ERROR: LDG FREQ OF 14000000X IS NOT A NUMBER]\n"},
      {"LDG VSWR17", "0 ms COM4 RTS on\n15 ms COM4 RTS off\n65 ms COM4 RTS on\n80 ms COM4 RTS off\n100 ms COM4 write 35\n",
       "[MMI CHANGE: AT-200PC VSWR Threshold set to VSWR 1.7:1]\n"},
      {"LDG", "", "[MMI CHANGE ERROR: NOT ENOUGH PARAMETERS]\n"},
      {"LDG NOTHING", "0 ms COM4 RTS on\n15 ms COM4 RTS off\n", ""},
  };
  for (const Case& c : cases) {
    const auto [trace, text] = run(c.line, 200);
    EXPECT_EQ(trace, c.trace) << c.line;
    EXPECT_EQ(text, c.text) << c.line;
  }
  // A closed tuner port: nothing at all.
  serial_control(SERIAL_ROLE_ATU).close();
  EXPECT_EQ(run("LDG FREQ 14000000"), std::make_pair(std::string(), std::string()));
}

TEST_F(RadioCommands, AtuOnEachTunerType) {
  db_set_atu_dtr_delay(30);
  db_set_atu_rts_delay(20);
  struct Case {
    int atu_type;
    const char* line;
    const char* trace;
    const char* text;
  };
  const Case cases[] = {
      {ATU_NONE, "ATU ASTART", "", "[MMI CHANGE: Test START]\n"},
      {ATU_NONE, "ATU BYPASS", "", "[MMI CHANGE: Test BYPASS]\n"},
      {ATU_AT200PC, "ATU ASTOP",
       "0 ms COM4 RTS on\n10 ms COM4 RTS off\n20 ms COM4 write 3B\n40 ms COM4 RTS on\n50 ms COM4 RTS off\n"
       "70 ms COM4 write 2C\n",  // the tuner queue paces its messages 50 ms apart
       "[MMI CHANGE: Test STOP]\n"},
      {ATU_Z100, "ATU ASTART", "", "TEST MSG: Z100 ATU TUNE\n[MMI CHANGE: Test START]\n"},
      {ATU_LDG_PRO, "ATU ASTART", "0 ms COM4 DTR on\n20 ms COM4 DTR off\n", "[MMI CHANGE: Test START]\n"},
      {ATU_LDG_PRO, "ATU ASTOP", "0 ms COM4 DTR on\n30 ms COM4 DTR off\n", "[MMI CHANGE: Test STOP]\n"},
      {ATU_RS232_LINES, "ATU ASTART", "0 ms COM4 RTS on\n20 ms COM4 RTS off\n", "[MMI CHANGE: Test START]\n"},
      {ATU_RS232_LINES, "ATU", "", "[MMI CHANGE ERROR: NOT ENOUGH PARAMETERS]\n"},
  };
  for (const Case& c : cases) {
    db_set_radio_type(kRadioTypeDefault);
    db_set_atu_type(c.atu_type);
    const auto [trace, text] = run(c.line, 200);
    EXPECT_EQ(trace, c.trace) << c.atu_type << " " << c.line;
    EXPECT_EQ(text, c.text) << c.atu_type << " " << c.line;
  }
  // The tuner's port closed (its device gone): refused with a line, nothing sent. The tuners
  // that need no port still answer.
  serial_control(SERIAL_ROLE_ATU).close();
  const Case closed[] = {
      {ATU_RS232_LINES, "ATU ASTART", "", "[MMI ERROR: Tuner START not sent. Tuner port closed.]\n"},
      {ATU_AT200PC, "ATU ASTOP", "", "[MMI ERROR: Tuner STOP not sent. Tuner port closed.]\n"},
      {ATU_Z100, "ATU ASTART", "", "TEST MSG: Z100 ATU TUNE\n[MMI CHANGE: Test START]\n"},
  };
  for (const Case& c : closed) {
    db_set_atu_type(c.atu_type);
    const auto [trace, text] = run(c.line, 200);
    EXPECT_EQ(trace, c.trace) << c.atu_type << " " << c.line;
    EXPECT_EQ(text, c.text) << c.atu_type << " " << c.line;
  }
}

// ATU on the radio's own tuner (RADIO CAT): ASTOP switches it off (the DX-77T too), and the
// TK sets, which have no tuner-off, get nothing.
TEST_F(RadioCommands, AtuOnTheRadiosOwnTuner) {
  db_set_atu_type(ATU_RADIO_CAT);
  struct Case {
    int radio;
    const char* line;
    const char* bytes;  // on the radio port, in ASCII
  };
  const Case cases[] = {
      {DB_DX77T, "ATU ASTART", "AL2M1"},
      {DB_DX77T, "ATU ASTOP", "AL2M0"},
      {DB_TK80, "ATU ASTOP", ""},
  };
  for (const Case& c : cases) {
    db_set_radio_type(c.radio);
    clear();
    mmi_run_line(std::string(c.line));
    run_ms(300);
    EXPECT_NE(fake().written(1).find(c.bytes), std::string::npos) << c.radio << " " << c.line;
    if (c.bytes[0] == '\0') { EXPECT_EQ(fake().written(1), "") << c.radio << " " << c.line; }
    EXPECT_TRUE(log_has("[MMI CHANGE: Test ST")) << log();
  }
}

}  // namespace
}  // namespace vesk
