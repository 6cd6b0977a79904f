/*
 * Checks the Kenwood ASCII builders and the TK-80 and TK-90 sets by the text they queue. Each
 * builder writes its command into the slot it is handed and the fixture records it in sent, so one
 * slot serves many calls. The table tests format every row of kKenwoodCommandSet and kTkCommandSet
 * with fixed arguments and check the characters and terminators. The reply entries are checked to
 * acknowledge each frame they are given.
 */
#include "radio/makes/kenwood/kenwood.h"

#include <gtest/gtest.h>

#include "radio/drivers/radio_types.h"
#include "radio/makes/kenwood/kenwood_tk.h"
#include "tests/radio/drivers/driver_fixture.h"

namespace vesk {
namespace {

using KenwoodTest = test::DriverTest;

// Frequencies take eleven digits, AF gain four (45 is AG0045) and IS four (300 is IS0300).
// MODE_USB_D shares MD2 with USB, and MODE_TUNE gives MD8.
TEST_F(KenwoodTest, BuildersWriteTheirCommands) {
  uint8_t* s = cat_slot_next();
  kenwood_set_vfo_a_freq(SerialLane::here(), s, 7040000);
  kenwood_set_vfo_b_freq(SerialLane::here(), s, 14250000);
  kenwood_set_mode(SerialLane::here(), s, MODE_USB_D);
  kenwood_set_mode(SerialLane::here(), s, MODE_TUNE);
  kenwood_set_af_gain(SerialLane::here(), s, 45);
  kenwood_set_af_gain(SerialLane::here(), s, 255);
  kenwood_set_filter_width(SerialLane::here(), s, 2600);
  kenwood_set_is(SerialLane::here(), s, 300);
  kenwood_set_dsp_high(SerialLane::here(), s, 5);
  kenwood_tuner_start(SerialLane::here(), s);
  kenwood_select_filter(SerialLane::here(), s, 0, 4);
  kenwood_select_filter(SerialLane::here(), s, 6, 1);
  kenwood_set_rx_vfo(SerialLane::here(), s, 0);
  kenwood_set_tx_vfo(SerialLane::here(), s, 1);
  kenwood_read_id(SerialLane::here(), s);
  kenwood_ptt_on_tx1(SerialLane::here(), s);
  EXPECT_EQ(sent_texts(), (std::vector<std::string>{"FA00007040000;", "FB00014250000;", "MD2;", "MD8;", "AG0045;",
                                                    "AG0255;", "FW2600;", "IS0300;", "SH05;", "AC111;",
                                                    "FL001007;", "FL010002;", "FR0;", "FT1;", "ID;", "TX1;"}));
  // The builder writes into the slot it was given, from its first byte.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(s), 4), "TX1;");
}

// LSB_D and USB_D map to the digits of LSB and USB, and MODE_TUNE maps to '8'.
TEST(Kenwood, ModeDigits) {
  const struct {
    int mode;
    char digit;
  } cases[] = {{MODE_LSB, '1'}, {MODE_LSB_D, '1'}, {MODE_USB, '2'}, {MODE_USB_D, '2'}, {MODE_CW, '3'},
               {MODE_FM, '4'},  {MODE_AM, '5'},    {MODE_FSK, '6'}, {MODE_CW_R, '7'}, {MODE_TUNE, '8'},
               {MODE_FSK_R, '9'}};
  for (const auto& c : cases) EXPECT_EQ(kenwood_mode_digit(c.mode), c.digit) << c.mode;
}

// The whole set, spare rows included: every command is letters and digits ending in ";",
// short enough for a slot, and the parameter forms come out as the set defines them.
TEST(Kenwood, WholeSetFormats) {
  // The arguments 7 and 3 go to every row, including the spare rows past kKenwoodUsedCount, so
  // each parameter form is built at least once.
  for (int i = 0; i < static_cast<int>(kKenwoodCommandSet.size()); ++i) {
    const CatCommand c = kenwood_format(i, 7, 3);
    ASSERT_GE(c.length, 3) << i;
    EXPECT_LE(c.length, kCatCommandMax);
    EXPECT_EQ(c.bytes[c.length - 1], ';') << i;
    for (int k = 0; k < c.length - 1; ++k) EXPECT_TRUE(std::isupper(c.bytes[k]) || std::isdigit(c.bytes[k]) || c.bytes[k] == ' ') << i;
  }
  // Returns the first spare row with that head and parameter form. If no row matches, it returns
  // the text "missing", so the comparison fails instead of the search.
  auto spare = [](const char* head, AsciiParam p, int64_t a, int64_t b) {
    for (int i = kKenwoodUsedCount; i < static_cast<int>(kKenwoodCommandSet.size()); ++i) {
      const AsciiCatRow& r = kKenwoodCommandSet[static_cast<std::size_t>(i)];
      if (std::string(r.head) == head && r.param == p) return kenwood_format(i, a, b).text();
    }
    return std::string("missing");
  };
  EXPECT_EQ(spare("MR", AsciiParam::FlagSpaceTwo, 1, 7), "MR1 07;");
  EXPECT_EQ(spare("MC ", AsciiParam::Two, 42, 0), "MC 42;");
  // The Flag form inverts its argument: 0 gives LK1 and 5 gives LK0.
  EXPECT_EQ(spare("LK", AsciiParam::Flag, 0, 0), "LK1;");
  EXPECT_EQ(spare("LK", AsciiParam::Flag, 5, 0), "LK0;");
  EXPECT_EQ(spare("PC", AsciiParam::Three, 50, 0), "PC050;");
  EXPECT_EQ(spare("RM", AsciiParam::Digit, 3, 0), "RM3;");
  EXPECT_EQ(spare("GT125", AsciiParam::None, 0, 0), "GT125;");
}

// A memory write is one fixed 24-byte line. It holds MW, the first argument, a blank, the
// two-digit channel, the eleven-digit frequency, the mode digit, four digits from the remaining
// fields, and a blank before ';'.
TEST_F(KenwoodTest, MemoryWriteIs24Bytes) {
  kenwood_memory_write(SerialLane::here(), cat_slot_next(), 1, 7, 14250000, MODE_USB, 1, 1, 12);
  kenwood_memory_write(SerialLane::here(), cat_slot_next(), 0, 99, 3596000, MODE_FSK_R, 0, 0, 0);
  EXPECT_EQ(sent_texts(), (std::vector<std::string>{"MW1 070001425000021012 ;", "MW0 990000359600090100 ;"}));
  EXPECT_EQ(sent[0].bytes.size(), 24u);
}

TEST_F(KenwoodTest, EveryReplyAcknowledges) {
  // The length passed is 1 for every frame. Each frame, even a lone ';' or a lower-case identity,
  // adds one acknowledgement.
  for (const char* f : {"FA00007040000;", ";", "?;", "id020;"}) kenwood_on_reply(reinterpret_cast<const uint8_t*>(f), 1);
  EXPECT_EQ(acks, 4);
}

// The TK builders differ in their terminator: TK-90 ends in CR and TK-80 in ';'. Mode 14 gives
// MD6, and tk_power_on queues a bare terminator before PS1;.
TEST_F(KenwoodTest, TkSetsDifferOnlyInTheTerminator) {
  uint8_t* s = cat_slot_next();
  tk90_set_vfo_a_freq(SerialLane::here(), s, 3596000);
  tk80_set_vfo_a_freq(SerialLane::here(), s, 3596000);
  tk90_select_memory_channel(SerialLane::here(), s, 7);
  tk80_select_memory_channel(SerialLane::here(), s, 256);
  tk90_set_mode(SerialLane::here(), s, MODE_FSK);
  tk80_set_mode(SerialLane::here(), s, MODE_AM);
  tk90_set_mode(SerialLane::here(), s, 14);
  tk90_set_af_gain(SerialLane::here(), s, 100);
  tk90_set_channel_mode(SerialLane::here(), s, 2);
  tk80_clear_rx_clarifier(SerialLane::here(), s);
  tk90_tuner_bypass(SerialLane::here(), s);
  tk_power_on(SerialLane::here(), s, kTk80Terminator);
  EXPECT_EQ(sent_texts(),
            (std::vector<std::string>{"FA00003596000\r", "FA00003596000;", "MC 007\r", "MC 256;", "MD4\r", "MD5;",
                                      "MD6\r", "AG100\r", "FR2\r", "RC;", "AC100\r", ";", "PS1;"}));
  // Every row of the TK set, built with the TK-90 terminator, must end in CR.
  for (int i = 0; i < static_cast<int>(kTkCommandSet.size()); ++i) {
    EXPECT_EQ(tk_format(i, kTk90Terminator, 1, 2).bytes[tk_format(i, kTk90Terminator, 1, 2).length - 1], '\r');
  }
  // Even a null frame of length zero is acknowledged, once by each entry.
  tk90_on_reply(SerialLane::here(), nullptr, 0);
  tk80_on_reply(nullptr, 0);
  EXPECT_EQ(acks, 2);
}

// Mode 14 is passed as a raw number and maps to '6'.
TEST(KenwoodTk, ModeDigits) {
  const struct {
    int mode;
    char digit;
  } cases[] = {{MODE_LSB, '1'}, {MODE_USB, '2'}, {MODE_CW, '3'}, {MODE_FSK, '4'}, {MODE_AM, '5'}, {14, '6'}};
  for (const auto& c : cases) EXPECT_EQ(tk_mode_digit(c.mode), c.digit) << c.mode;
}

}  // namespace
}  // namespace vesk
