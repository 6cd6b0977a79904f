/*
 * Tests command-word handling in two paths. ale_rx_cmd_word classifies a CMD word by its first
 * character into a parser result and a command state, routes the DATA words that follow, resets
 * the frame CRC at a check word and takes the agreed slot width. ale_monitor_cmd_word collects
 * words only while command tracing is on, and writes one line when a TIS or check word closes
 * them. The helper cmd builds a command word from three character codes. monitor_line returns only
 * the text that the closing word added.
 */
#include "ale/frames/cmd_words.h"

#include <string>
#include <vector>

#include "ale/engine/events.h"
#include "ale/link/ale_timing.h"
#include "ale/link/link_state.h"
#include "tests/ale/frame_fixture.h"

namespace vesk::test {
namespace {

class CmdWordsTest : public FrameStationTest {
 protected:
  static AleWord cmd(int c1, int c2, int c3) { return ale_make_word(ALE_CMD, c1, c2, c3); }
  // The line the monitor writes for the collected words, closed by a TIS word.
  std::string monitor_line(std::initializer_list<AleWord> words) {
    db_enable_trace_commands();
    for (AleWord word : words) ale_monitor_cmd_word(word);
    const std::string before = log_monitor_text();
    ale_monitor_cmd_word(word(ALE_TIS, "AB@"));
    const std::string after = log_monitor_text();
    return after.substr(0, after.size() - before.size());
  }
};

struct CmdClassCase {
  const char* name;
  AleWord word;
  int result;
  int state;
};

// ale_cmd_reset runs before each case so that no state carries over. A coded AMD word whose first
// code is 0 still counts as AMD. Two-character commands such as "mn", "tz" and "vs" set plain
// numbered states.
TEST_F(CmdWordsTest, CommandWordsAreClassifiedByTheirFirstCharacter) {
  const CmdClassCase cases[] = {
      {"AMD text", word(ALE_CMD, "HEL"), PARSER_AMD, CMD_AMD},
      {"coded AMD", cmd(0, 5, 6), PARSER_AMD, CMD_AMD},
      {"LQA", cmd('a', 0, 0), PARSER_COMMAND, CMD_LQA},
      {"DBM", cmd('b', 0, 0), PARSER_COMMAND, CMD_DBM},
      {"DTM", cmd('d', 0, 0), PARSER_DTM, CMD_DTM},
      {"modem negotiation", cmd('m', 'n', 1), PARSER_COMMAND, 11},
      {"zulu time", cmd('t', 'z', 0), PARSER_COMMAND, 34},
      {"versions", cmd('v', 's', 0), PARSER_COMMAND, 36},
      {"user unique", cmd(124, 0, 0), PARSER_COMMAND, CMD_USER_UNIQUE},
      {"check word", cmd('x', 1, 2), PARSER_COMMAND, CMD_CHECK},
  };
  for (const CmdClassCase& c : cases) {
    SCOPED_TRACE(c.name);
    ale_cmd_reset();
    EXPECT_EQ(ale_rx_cmd_word(rec(c.word)), c.result);
    EXPECT_EQ(ale_cmd_state(), c.state);
  }
  // Unknown second characters and first characters leave the state as it was.
  ale_rx_cmd_word(rec(cmd('f', 0, 0)));
  EXPECT_EQ(ale_rx_cmd_word(rec(cmd('m', 'X', 0))), PARSER_COMMAND);
  EXPECT_EQ(ale_cmd_state(), CMD_FREQUENCY);
  EXPECT_EQ(ale_rx_cmd_word(rec(cmd('~', 0, 0))), PARSER_COMMAND);
  EXPECT_EQ(ale_cmd_state(), CMD_FREQUENCY);
}

TEST_F(CmdWordsTest, MessageWordsGoWhereTheCommandSays) {
  // A DTM header marks the frame as data traffic; its data words are the DTM receiver's and
  // do not enter the ring.
  ASSERT_EQ(ale_data_message(), 0);
  // After a 'd' header the DATA word returns 0 and sets the data-message flag, and ring slot 1
  // stays 0.
  ale_rx_cmd_word(rec(cmd('d', 1, 2)));
  EXPECT_EQ(ale_rx_cmd_word(rec(word(ALE_DATA, "ABC"))), 0);
  EXPECT_EQ(ale_data_message(), 1);
  EXPECT_EQ(ale_cmd_ring_word(1), 0u);

  // After an LQA word a DATA word only enters the ring; the LQA word is the frame's report.
  ale_rx_cmd_word(rec(cmd('a', 0, 0) | 1u << 13));
  ale_rx_message_word(rec(word(ALE_DATA, "XYZ")));
  EXPECT_EQ(ale_cmd_ring_word(0), cmd('a', 0, 0) | 1u << 13);
  EXPECT_EQ(ale_cmd_ring_word(1), word(ALE_DATA, "XYZ"));
  EXPECT_EQ(ale_cmd_last_lqa_word(), cmd('a', 0, 0) | 1u << 13);
  EXPECT_EQ(ale_frame_context().lqa_word, cmd('a', 0, 0) | 1u << 13);
  EXPECT_EQ(ale_frame_lqa_report_flag(), 1);
}

TEST_F(CmdWordsTest, CheckWordResetsTheFrameCrc) {
  // CRC accumulation over the TO and DATA words moves the value away from 0xFFFF, so the later
  // equality really shows the reset done by the 'z' check command.
  feed({word(ALE_TO, "A1@"), word(ALE_DATA, "BCD")});
  ASSERT_NE(ale_rx_frame_crc(), 0xFFFF);
  ale_rx_cmd_word(rec(cmd('z', 0, 0)));
  EXPECT_EQ(ale_cmd_state(), CMD_CHECK);
  EXPECT_EQ(ale_rx_frame_crc(), 0xFFFF);
}

TEST_F(CmdWordsTest, SlotWidthCommandSetsTheAgreedSlotWidth) {
  ASSERT_EQ(ale_slot_width_flag(), 0);
  // 'E' is 0x45, binary 1000101: bits 6-5 are 2, which selects units of 1377, and the low five
  // bits give 5, so the width is 5 * 1377.
  ale_rx_cmd_word(rec(cmd('t', 'w', 'E')));  // units of 1377 Tw (bits 6-5: 2), 5 of them
  EXPECT_EQ(ale_slot_width(), 5 * 1377);
  EXPECT_EQ(ale_slot_width_flag(), 1);
}

TEST_F(CmdWordsTest, MonitorLineOfAnLqaCommand) {
  // Bit 13 set gives RESPONSE REQUIRED, 2 in bits 12-10 gives 2 MS, 31 in bits 9-5 gives SINAD
  // UNKNOWN, and 5 in the low bits gives BER 0.03602.
  const AleWord lqa = cmd('a', 0, 0) | 1u << 13 | 2u << 10 | 31u << 5 | 5u;
  EXPECT_EQ(monitor_line({lqa}),
            "[CMD LQA KA1 = RESPONSE REQUIRED,MULTIPATH = 2 MS,SINAD = UNKNOWN,BER = 0.03602]\n");
}

TEST_F(CmdWordsTest, MonitorLineOfADtmHeaderPrintedAtTheCheckWord) {
  db_enable_trace_commands();
  // Bits 10 and 12 set KD1 and KD3. 546 is 0x222, which the line prints as DC=222.
  const AleWord header = cmd('d', 0, 0) | 1u << 10 | 1u << 12 | 546u;
  ale_monitor_cmd_word(header);
  ale_monitor_cmd_word(word(ALE_DATA, "ABC"));
  // The REP word carries 'D' and two code-127 characters; each 127 is escaped as \x7F in the
  // quoted text. The line is only written when the check word 'x' arrives.
  ale_monitor_cmd_word(ale_make_word(ALE_REP, 'D', 127, 127));
  const std::string before = log_monitor_text();
  ale_monitor_cmd_word(cmd('x', 0, 0));
  const std::string line = log_monitor_text().substr(0, log_monitor_text().size() - before.size());
  // The header's characters as heard; a control among them (DEL here) shown as its code.
  EXPECT_EQ(line, "[CMD DTM KD1=1,KD2=0,KD3=1,KD4=0 BASIC DC=222 \"ABCD\\x7F\\x7F\"]\n");
}

TEST_F(CmdWordsTest, MonitorLineOfAModemNegotiationKeepsItsNewlineBeforeTheBracket) {
  // Code 41 names STANAG 4285 150 BPS LONG INTERLEAVE, and that name is printed with its trailing
  // newline before the closing bracket.
  EXPECT_EQ(monitor_line({cmd('m', 'n', 41)}), "[CMD MODEM NEGOTIATION STANAG 4285 150 BPS LONG INTERLEAVE\n]\n");
}

TEST_F(CmdWordsTest, MonitorLineOfAmdTextAndOfAnUndecodedCommand) {
  EXPECT_EQ(monitor_line({word(ALE_CMD, "HEL"), word(ALE_DATA, "LO ")}), "[[CMD AMD] HELLO  ]\n");
  EXPECT_EQ(monitor_line({cmd('t', 'q', 0)}), "[CMD QUIET CONTACT ]\n");
  // A command that is not decoded repeats the previous command's text, never an AMD text since.
  EXPECT_EQ(monitor_line({word(ALE_CMD, "[X]"), word(ALE_DATA, "\\  ")}), "[[CMD AMD] \\x5BX\\x5D\\\\   ]\n");
  EXPECT_EQ(monitor_line({cmd('e', 0, 0)}), "[CMD QUIET CONTACT ]\n");
  EXPECT_EQ(monitor_line({cmd('{', 0x12, 0x34)}), "[CMD CRC C934]\n");
}

TEST_F(CmdWordsTest, MonitorIsSilentWithCommandTracingOff) {
  db_disable_trace_commands();
  const std::string before = log_monitor_text();
  ale_monitor_cmd_word(cmd('a', 0, 0));
  ale_monitor_cmd_word(word(ALE_TIS, "AB@"));
  EXPECT_EQ(log_monitor_text(), before);
}

TEST_F(CmdWordsTest, MonitorKeepsTakingWordsPastItsLimit) {
  db_enable_trace_commands();
  ale_monitor_cmd_word(cmd('c', 0, 0));
  // 400 DATA words go beyond the monitor's word limit; the count stays capped at kMonitorWordsMax,
  // and the next close still writes only the 'c' command's line.
  for (int i = 0; i < 400; ++i) ale_monitor_cmd_word(word(ALE_DATA, "ABC"));
  EXPECT_LE(cmd_word_state().monitor_count, kMonitorWordsMax);
  EXPECT_EQ(monitor_line({}), "[CMD CHANNELS ]\n");
}

TEST_F(CmdWordsTest, ModemAndBerTables) {
  const std::pair<int, const char*> modems[] = {
      {0, "RESERVED"},  {1, "ALE MODEM"}, {5, "ANDVT"}, {8, "RESERVED"},
      {32, "STANAG 4285 75 BPS SHORT INTERLEAVE"}, {46, "STANAG 4285 4800 BPS LONG INTERLEAVE"},
      {47, "RESERVED"}, {50, "STANAG 4529 300 BPS SHORT INTERLEAVE"}, {62, "STANAG 4529 4800 BPS LONG INTERLEAVE"},
      {63, "RESERVED"}, {0x101, "ALE MODEM"}};
  // Codes with no name, such as 0, 8, 47 and 63, give "RESERVED"; 0x101 gives the same name as 1.
  for (const auto& [code, name] : modems) EXPECT_STREQ(ale_modem_type_name(code), name) << code;
  EXPECT_STREQ(ale_ber_text(30), ">= 0.3");
  EXPECT_STREQ(ale_ber_text(31), "UNKNOWN");
  EXPECT_STREQ(ale_multipath_text(6), ">6 MS");
}

}  // namespace
}  // namespace vesk::test

namespace vesk::test {
namespace {

TEST_F(CmdWordsTest, ParsedWordsReachTheMonitorThroughTheTrace) {
  db_enable_trace_commands();
  // 0x1FFF leaves bit 13 clear, which gives NO RESPONSE REQUIRED, and sets every field bit, so
  // multipath (7), SINAD (31) and BER (31) all print UNKNOWN. Feeding the word through the frame
  // parser shows that parsed words reach the monitor.
  const AleWord lqa = cmd('a', 0, 0) | 0x1FFFu;
  feed({word(ALE_TO, "A1@"), lqa, word(ALE_TIS, "B2@")});
  EXPECT_NE(log_monitor_text().find("[CMD LQA KA1 = NO RESPONSE REQUIRED,MULTIPATH = UNKNOWN,SINAD = UNKNOWN,BER = UNKNOWN]\n"),
            std::string::npos);
}

}  // namespace
}  // namespace vesk::test
