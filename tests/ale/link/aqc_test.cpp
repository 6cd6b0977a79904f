// AQC-ALE words: base-40 address pairs, the pair counts of soundings and scanning calls for
// every channel count, the orderwire words, and the slot table's limits on receive.
#include "ale/link/aqc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ale/engine/engine_queue.h"
#include "ale/link/aqc_slots.h"
#include "ale/link/link_state.h"
#include "ale/words/word_queue.h"
#include "db/locked_queue.h"
#include "db/options.h"
#include "platform/station.h"
#include "tests/support/child_process.h"

namespace vesk {
namespace {

// Reads bits 4 to 19 of the word as one number and splits it into three base-40 digits, most
// significant first: ABC packs as 13 * 1600 + 14 * 40 + 15 = 21375, which gives back 13, 14, 15.
std::vector<int> digits(AleWord w) {
  const int v = static_cast<int>((w >> 4) & 0xFFFF);
  return {v / 1600, v / 40 % 40, v % 40};
}

// An address shorter than six characters is filled with '@' (digit 12), and a longer one is cut to
// six. A three-character address that begins with '@' is repeated instead of filled. For that
// reason the decoded check compares it with only its first three characters.
TEST(AqcWords, AddressesPackInBase40Pairs) {
  struct Case {
    const char* address;
    const char* six;
    std::vector<int> first, second;
  } cases[] = {
      {"ABC", "ABC@@@", {13, 14, 15}, {12, 12, 12}},
      {"@?@", "@?@@?@", {12, 11, 12}, {12, 11, 12}},
      {"K1-*Z9", "K1-*Z9", {23, 2, 39}, {0, 38, 10}},
      {"ABCDEFGH", "ABCDEF", {13, 14, 15}, {16, 17, 18}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    const std::string six = aqc_six_chars(c.address);
    EXPECT_EQ(six, c.six);
    const AleWord first = aqc_address_word(ALE_TO, six.substr(0, 3), 20);
    const AleWord second = aqc_address_word(ALE_FROM, six.substr(3), 7);
    EXPECT_EQ(digits(first), c.first);
    EXPECT_EQ(digits(second), c.second);
    EXPECT_EQ(ale_word_type(first), static_cast<uint32_t>(ALE_TO));
    EXPECT_EQ(aqc_word_de(first), 15) << "a larger DE goes as 15";
    EXPECT_EQ(aqc_word_de(second), 7);
    EXPECT_TRUE(ale_word_aqc_pattern(first) && ale_word_aqc_pattern(second));
    EXPECT_EQ(aqc_strip_fill(aqc_word_chars(first) + aqc_word_chars(second)),
              std::string(c.address).substr(0, c.address[0] == '@' ? 3 : 6));
  }
  // Decoding: 12 and values of 40 or more are "@".
  EXPECT_EQ(aqc_digit_char(12), '@');
  EXPECT_EQ(aqc_digit_char(40), '@');
  // A character outside the base-40 set, here a lowercase letter, reads as the fill digit 12, just
  // as an out-of-range digit reads as '@'.
  EXPECT_EQ(aqc_char_digit('a'), 12);
}

// Channel counts at which the double-precision quotient falls just below a whole number, so
// that its integer part is one less than in exact arithmetic (10 channels give 6 and 5).
const std::vector<int> kSoundingShort = {10, 20, 78, 80, 82, 92, 94, 104, 106, 108, 118, 120,
                                         160, 164, 174, 178, 188, 202, 212, 216, 226, 230, 240, 250};
// These are the counts at which the scanning call's quotient, c * 0.196 / 0.392, comes out one
// short.
const std::vector<int> kCallShort = {54, 82, 108, 164, 178, 216, 230, 254};

TEST(AqcWords, PairCountsForEveryChannelCount) {
  auto has = [](const std::vector<int>& v, int c) { return std::find(v.begin(), v.end(), c) != v.end(); };
  // The loop covers every count from 1 to 256. The expected pairs are the floating-point bound
  // counted in whole pairs, (b + 2) / 2.
  for (int c = 1; c <= 256; ++c) {
    // Exactly: (c * 0.196 + 0.784) / 0.392 = c / 2 + 2 and c * 0.196 / 0.392 = c / 2.
    const int b_sound = (c + 4) / 2 - (has(kSoundingShort, c) ? 1 : 0);
    const int b_call = c / 2 - (has(kCallShort, c) ? 1 : 0);
    // ASSERT stops at the first wrong count, so a bad formula reports one channel count and not
    // hundreds of failures.
    ASSERT_EQ(aqc_sounding_pairs(c), (b_sound + 2) / 2) << c << " channels";
    ASSERT_EQ(aqc_scanning_call_pairs(c), (b_call + 2) / 2) << c << " channels";
  }
  // Traced for 10 channels: the exact sounding value (10 + 4) / 2 = 7 drops to 6, which gives (6 +
  // 2) / 2 = 4 pairs. The call value 10 / 2 = 5 stays, which gives (5 + 2) / 2 = 3 pairs.
  EXPECT_EQ(aqc_sounding_pairs(10), 4);
  EXPECT_EQ(aqc_scanning_call_pairs(10), 3);
}

// The called-address pairs of a scanning call outlast the scan cycle (channels x dwell) by a
// pair: 784 ms each.
TEST(AqcWords, ScanningCallCoversTheScanCycle) {
  const struct {
    int channels, dwell_ms, pairs;
  } cases[] = {
      {3, 500, 3},    // 1.5 s cycle: 2.35 s of pairs
      {10, 200, 4},   // 2.0 s: 3.14 s
      {1, 100, 2},    // 0.1 s: a pair for the cycle, one to hear
      {3, 1000, 5},   // 3.0 s: 3.92 s
      {0, 500, 1},
  };
  // Traced for 3 x 1000: the 3.0 s cycle needs 4 pairs (3.136 s), and one more makes 5. With 0
  // channels there is no cycle, only the extra pair.
  for (const auto& c : cases)
    EXPECT_EQ(aqc_scanning_call_cover_pairs(c.channels, c.dwell_ms), c.pairs) << c.channels << " x " << c.dwell_ms;
}

TEST(AqcWords, OrderwireWords) {
  AqcChannelDefinition d;
  d.channel = 5;
  d.rx_mode = 0;  // LSB
  d.tx_mode = 1;  // USB
  d.rx_hz = 7000000;
  d.tx_hz = 7100000;
  const auto w = aqc_channel_definition_words(d);
  EXPECT_EQ(ale_word_type(w[0]), static_cast<uint32_t>(ALE_CMD));
  EXPECT_EQ(aqc_command_code(w[0]), kAqcCommandChannel);
  // In the command word, the channel sits in bits 8 to 15, the transmit mode in bits 6 to 7 and
  // the receive mode in bits 4 to 5.
  EXPECT_EQ((w[0] >> 8) & 0xFF, 5u);
  EXPECT_EQ((w[0] >> 6) & 3, 1u);
  EXPECT_EQ((w[0] >> 4) & 3, 0u);
  // Each frequency goes in units of 100 Hz: the receive frequency in a DATA word and the transmit
  // frequency in a REP word, so 7000000 Hz is carried as 70000.
  EXPECT_EQ(w[1], static_cast<AleWord>(ALE_DATA) << 21 | 70000u);
  EXPECT_EQ(w[2], static_cast<AleWord>(ALE_REP) << 21 | 71000u);
  AqcChannelDefinition back;
  ASSERT_TRUE(aqc_parse_channel_definition(w.data(), 3, &back));
  EXPECT_EQ(back.rx_mode, 0);
  EXPECT_EQ(back.tx_mode, 1);
  EXPECT_EQ(back.rx_hz, 7000000);
  EXPECT_EQ(back.tx_hz, 7100000);

  int slot = 0, value = 0;
  // A slot value of 600 survives building and parsing the word. Any limit on the value is
  // therefore applied when the receiver handles it, not by the word format.
  ASSERT_TRUE(aqc_parse_slot_assignment(aqc_slot_assignment_word(3, 600), &slot, &value));
  EXPECT_EQ(slot, 3);
  EXPECT_EQ(value, 600);
  // A channel-definition command word is not taken as a slot assignment.
  EXPECT_FALSE(aqc_parse_slot_assignment(w[0], &slot, &value));
}

// Only a FROM word gets a second block queued, and only with the burst option on. It must also
// come from an AQC-ALE call or net response, or from a sounding with the AQC option on. Words
// inside a link, plain calls and plain soundings queue one block.
TEST(AqcWords, TheBurstFollowsAFromWordOfAnAqcTransmission) {
  test::TempDir dir;
  Station st(dir.path(), std::make_unique<SimClock>());
  StationScope scope(st);
  db_set_default_options();
  ale_word_io_init();
  word_queue_state().hooks.post_event = engine_queue_post_word;
  struct Case {
    const char* name;
    int burst_option, aqc_option, signalling, state, type;
    int blocks;  // queued for the word
  } cases[] = {
      {"calling in AQC-ALE", 1, 1, ALE_SIGNALLING_ALTERNATE, ALE_STATE_IND_WAIT_COMPLETION_OF_CALL, ALE_FROM, 2},
      {"first word of a pair", 1, 1, ALE_SIGNALLING_ALTERNATE, ALE_STATE_IND_WAIT_COMPLETION_OF_CALL, ALE_TO, 1},
      {"burst option off", 0, 1, ALE_SIGNALLING_ALTERNATE, ALE_STATE_IND_WAIT_COMPLETION_OF_CALL, ALE_FROM, 1},
      {"inside a link", 1, 1, ALE_SIGNALLING_ALTERNATE, ALE_STATE_LINKED_IDLE, ALE_FROM, 1},
      {"net response", 1, 1, ALE_SIGNALLING_ALTERNATE, ALE_STATE_NET_WAIT_COMPLETION_OF_RESPONSE, ALE_FROM, 2},
      {"AQC-ALE sounding", 1, 1, ALE_SIGNALLING_NORMAL, ALE_STATE_TIS_SOUND_IN_PROGRESS, ALE_FROM, 2},
      {"plain sounding", 1, 0, ALE_SIGNALLING_NORMAL, ALE_STATE_TIS_SOUND_IN_PROGRESS, ALE_FROM, 1},
      {"plain call", 1, 1, ALE_SIGNALLING_NORMAL, ALE_STATE_IND_WAIT_COMPLETION_OF_CALL, ALE_FROM, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    db_set_aqc_burst(c.burst_option);
    db_set_aqc_mode(c.aqc_option);
    ale_set_signalling_mode(c.signalling);
    ale_set_link_state(c.state);
    // Each case sets every option and state it depends on, and flushes the transmit queue, so the
    // cases do not depend on their order.
    ale_tx_flush();
    const int before = queue_count(word_queue_state().tx_queue);
    ale_tx_word(aqc_address_word(c.type, "ABC", 0));
    EXPECT_EQ(queue_count(word_queue_state().tx_queue) - before, c.blocks);
  }
}

}  // namespace
}  // namespace vesk
