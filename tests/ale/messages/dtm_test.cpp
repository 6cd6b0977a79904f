// DTM data messages: the words a block is sent as, and the receive half through the parser.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ale/messages/send_queue.h"
#include "tests/ale/messages/message_fixture.h"

namespace vesk::test {
namespace {

constexpr int kDtmTextArq = kKd4 | kKd3;

struct TxCase {
  int header;
  std::string data;
  int dc;
  int words;
};

TEST_F(MessageStationTest, DtmBlockWords) {
  const std::vector<TxCase> cases = {
      {kDtmTextArq, "ABCD", 546, 4},
      {kDtmTextArq, std::string(93, 'Q'), 1023, 33},
      {kDtmTextArq, std::string(96, 'Q'), 32, 34},  // extended: 32 full words
      {kKd4, std::string(1, '\xA5'), 577, 3},
      {kKd4, std::string(84, 'x'), 32, 34},      // extended binary: 32 words of 21 bits
      {kDtmTextArq, "", 0, 1},
  };
  for (const TxCase& c : cases) {
    const std::vector<AleWord> w = dtm_words(block(c.header, c.data));
    ASSERT_EQ(static_cast<int>(w.size()), c.words) << c.data.size();
    EXPECT_EQ(static_cast<int>(w[0] & kDcMask), c.dc) << c.data.size();
    EXPECT_EQ(w[0] & ~static_cast<AleWord>(kDcMask), kDtmHeaderWord | static_cast<AleWord>(c.header));
    if (c.words > 1) {
      EXPECT_TRUE(ale_is_check_word(w.back()));
    }
  }
  const std::vector<AleWord> abcd = dtm_words(block(kDtmTextArq, "ABCD"));
  EXPECT_EQ(abcd[1], ale_make_word(ALE_DATA, 'A', 'B', 'C'));
  EXPECT_EQ(abcd[2], ale_make_word(ALE_REP, 'D', 127, 127));
  // One byte: its 8 bits, then 13 one bits.
  const std::vector<AleWord> byte = dtm_words(block(kKd4, std::string(1, '\xA5')));
  EXPECT_EQ(byte[1], static_cast<AleWord>(0xA5u << 13 | 0x1FFFu));
}

TEST_F(MessageStationTest, DtmReceiveDeliversAcknowledgesAndDropsRepeats) {
  const std::vector<AleWord> first = dtm_words(block(kDtmTextArq, "ABCD"));
  frame(records(first));
  EXPECT_EQ(delivered(), "ABCD\n");
  EXPECT_EQ(answers(SECTION_DTM_CONTROL), (std::vector<int>{0}));
  // The same block again (its ACK was lost): acknowledged again, not delivered again.
  frame(records(first));
  EXPECT_EQ(delivered(), "");
  EXPECT_EQ(answers(SECTION_DTM_CONTROL), (std::vector<int>{0}));
  // The next block (block toggle flipped) is new.
  frame(records(dtm_words(block(kDtmTextArq | kKd1, "EFG"))));
  EXPECT_EQ(delivered(), "EFG\n");
  EXPECT_EQ(answers(SECTION_DTM_CONTROL), (std::vector<int>{kKd1}));
  // Binary data goes to the received data buffer.
  frame(records(dtm_words(block(kKd4, "\x01\x02\x03"))));
  send_acks();
  EXPECT_EQ(rx_parser_state().data, (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(answers(SECTION_DTM_CONTROL), (std::vector<int>{0}));
}

// A block with ARQ is shown when its acknowledgement goes out, never when the acknowledgement
// is dropped unsent (the station did not answer the frame): its sender hears no acknowledgement
// and sends it again, and the repeat is shown then, once. A broadcast block needs no answer.
TEST_F(MessageStationTest, DtmWithArqIsShownWhenItsAcknowledgementGoesOut) {
  struct Case {
    const char* name;
    int header;
    bool answered;
    const char* shown_at_end;
  } cases[] = {{"ARQ, answered", kDtmTextArq, true, ""},
               {"ARQ, not answered", kDtmTextArq, false, ""},
               {"broadcast", kKd3, false, "BRD TEXT\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dtm_rx_init();
    ale_section_queues_init();
    const std::vector<AleWord> words = dtm_words(block(c.header, c.header == kKd3 ? "BRD TEXT" : "ARQ TEXT"));
    frame(records(words));
    EXPECT_EQ(received_text(log_frame_text()), c.shown_at_end) << "at the frame's end";
    if (c.header == kKd3) continue;
    if (!c.answered) {
      ale_ack_sections_flush();
      EXPECT_EQ(delivered(), "");
      frame(records(words));  // the sender's repeat
    }
    EXPECT_EQ(delivered(), "ARQ TEXT\n");
    EXPECT_EQ(delivered(), "");
  }
}

// A sender that still thinks itself linked repeats its block to a station that has returned to
// scan: the repeat is acknowledged but not shown again; a new block after the return is.
TEST_F(MessageStationTest, DtmRepeatAfterReturnToScanIsNotDeliveredAgain) {
  const std::vector<AleWord> first = dtm_words(block(kDtmTextArq, "ALFA DTM 1"));
  frame(records(first));
  EXPECT_EQ(delivered(), "ALFA DTM 1\n");
  answers(SECTION_DTM_CONTROL);
  for (int i = 0; i < 3; ++i) {
    dtm_rx_reset();
    frame(records(first));
    EXPECT_EQ(delivered(), "") << i;
    EXPECT_EQ(answers(SECTION_DTM_CONTROL), (std::vector<int>{0})) << i;
  }
  // A new link's first block is taken whatever its toggles, even the same ones.
  dtm_rx_reset();
  frame(records(dtm_words(block(kDtmTextArq, "ALFA DTM 2"))));
  EXPECT_EQ(delivered(), "ALFA DTM 2\n");
}

// A frame whose caller's last word was lost ("ECH" for ECHO) names no station of the table: its
// block is the sender's all the same, and the block's repeat in a frame heard whole (or the
// other way round) is not shown again after a return to scan.
TEST_F(MessageStationTest, DtmRepeatFromACallerCutShortIsNotDeliveredAgain) {
  db_add_other_address("ECHO", 0, 0, 0);
  const std::vector<AleWord> block_words = dtm_words(block(kDtmTextArq, "ECHO DTM 1"));
  auto frame_from = [&](bool whole) {
    begin();
    feed({word(ALE_TO, "ABC")});
    for (const RxWordRecord& r : records(block_words)) ale_rx_word(r);
    feed({word(ALE_TIS, "ECH")});
    if (whole) feed({word(ALE_DATA, "O@@")});
    feed_bad(1);
  };
  for (bool whole_first : {false, true}) {
    dtm_rx_init();
    frame_from(whole_first);
    EXPECT_EQ(delivered(), "ECHO DTM 1\n") << whole_first;
    dtm_rx_reset();
    frame_from(!whole_first);
    EXPECT_EQ(delivered(), "") << whole_first;
    EXPECT_EQ(answers(SECTION_DTM_CONTROL), (std::vector<int>{0, 0})) << "each copy acknowledged";
  }
}

// ALFA's block, cut into after its check word by CHARLIE's frame: the receiver hears a damaged
// word where ALFA's ending was, then CHARLIE's ending. The block is shown once, whichever copy
// comes first and whether or not the station returned to scan in between: the copy that ended
// with CHARLIE's address is nobody's, and ALFA's whole copy (its repeat, or the original) is
// known as the same block. CHARLIE's own blocks are still shown.
TEST_F(MessageStationTest, DtmBlockOfAFrameTakenOverByAnotherStationIsShownOnce) {
  db_add_other_address("ALFA", 0, 0, 0);
  db_add_other_address("CHARLIE", 0, 0, 0);
  const std::vector<AleWord> alfa = dtm_words(block(kDtmTextArq, "T4N7 FROM ALFA"));
  // The frame from the block's check word on: ALFA's ending, or `between` and CHARLIE's.
  auto frame_with = [](const std::vector<AleWord>& block_words, const std::vector<RxWordRecord>& between,
                       bool taken_over) {
    begin();
    feed({word(ALE_TO, "ABC")});
    for (const RxWordRecord& r : records(block_words)) ale_rx_word(r);
    for (const RxWordRecord& r : between) ale_rx_word(r);
    if (taken_over)
      feed({word(ALE_TIS, "CHA"), word(ALE_DATA, "RLI"), word(ALE_REP, "E@@")});
    else
      feed({word(ALE_TIS, "ALF"), word(ALE_DATA, "A@@")});
    feed_bad(1);
  };
  struct Case {
    const char* name;
    std::vector<RxWordRecord> between;  // what was heard where ALFA's ending began
    std::vector<bool> taken_over;       // the copies heard, in order
    bool scan_between;                  // the station returned to scan before each later copy
  };
  const std::vector<Case> cases = {
      {"damaged word, repeat heard whole after scan", {rec(word(ALE_REP, "eNT"))}, {true, false}, true},
      {"data word, repeat heard whole in the link", {rec(word(ALE_DATA, "RLI"))}, {true, false}, false},
      {"bad word, whole copy first", {rec(word(ALE_DATA, "ZZZ"), true)}, {false, true}, true},
      {"both copies taken over", {rec(word(ALE_REP, "eNT"))}, {true, true, false}, true},
  };
  for (const Case& c : cases) {
    dtm_rx_init();
    for (std::size_t i = 0; i < c.taken_over.size(); ++i) {
      if (i > 0 && c.scan_between) dtm_rx_reset();
      frame_with(alfa, c.between, c.taken_over[i]);
      EXPECT_EQ(delivered(), i == 0 ? "T4N7 FROM ALFA\n" : "") << c.name << ", copy " << i;
      EXPECT_EQ(answers(SECTION_DTM_CONTROL), (std::vector<int>{0})) << c.name << ", copy " << i;
    }
    // New blocks are shown: ALFA's next, and CHARLIE's under the toggles ALFA's block had.
    frame_with(dtm_words(block(kDtmTextArq | kKd1, "T4N8 FROM ALFA")), {}, false);
    EXPECT_EQ(delivered(), "T4N8 FROM ALFA\n") << c.name;
    begin();
    feed({word(ALE_TO, "ABC")});
    for (const RxWordRecord& r : records(dtm_words(block(kDtmTextArq, "T3N1 FROM CHARLIE")))) ale_rx_word(r);
    feed({word(ALE_TIS, "CHA"), word(ALE_DATA, "RLI"), word(ALE_REP, "E@@")});
    feed_bad(1);
    EXPECT_EQ(delivered(), "T3N1 FROM CHARLIE\n") << c.name;
    answers(SECTION_DTM_CONTROL);
  }
}

// A frame cut off after its block, before its ending named the sender (this station keyed over
// its tail, noise took it, or the next frame began): the block is shown, and it is no other
// station's. Neither the real sender's repeat heard whole later nor the repeat of the block the
// station heard last from another sender is shown again.
TEST_F(MessageStationTest, DtmBlockOfAFrameCutOffBeforeItsEndingIsShownOnce) {
  const std::vector<AleWord> from_c3 = dtm_words(block(kDtmTextArq, "C3 TEXT"));
  const std::vector<AleWord> from_b2 = dtm_words(block(kDtmTextArq, "B2 TEXT"));
  expect_cut_off_block_shown_once(records(from_c3), records(from_b2), dtm_rx_init, SECTION_DTM_CONTROL);
}

// A sender whose toggles moved on with blocks for other stations while this station stayed
// linked sends a new block under the toggle of the last one delivered: it is shown, and only
// its own repeat is dropped.
TEST_F(MessageStationTest, DtmNewBlockUnderTheLastTogglesIsDelivered) {
  frame(records(dtm_words(block(kDtmTextArq, "FIRST"))));
  EXPECT_EQ(delivered(), "FIRST\n");
  const std::vector<AleWord> second = dtm_words(block(kDtmTextArq, "SECOND"));
  frame(records(second));
  EXPECT_EQ(delivered(), "SECOND\n");
  frame(records(second));
  EXPECT_EQ(delivered(), "");
  EXPECT_EQ(answers(SECTION_DTM_CONTROL), (std::vector<int>{0, 0, 0})) << "each copy acknowledged";
}

// The block and message toggles of binary blocks: blocks of one message gather in the received
// data buffer, a repeat adds nothing, a new message or a null block hands the last one on.
TEST_F(MessageStationTest, DtmBinaryMessagesFollowTheBlockAndMessageToggles) {
  struct Step {
    int header;
    std::string data;
    std::vector<uint8_t> buffered;  // the received data buffer afterwards
  };
  const std::vector<Step> steps = {
      {kKd4, "\x01", {1}},
      {kKd4 | kKd1, "\x02", {1, 2}},          // the next block of the message
      {kKd4 | kKd1, "\x02", {1, 2}},          // its repeat
      {kKd4 | kKd2, "\x03", {3}},             // a new message: the last one was handed on
      {kKd4 | kKd2 | kKd1, "", {}},            // a null block ends the message
      {kKd4, "\x04", {4}},                    // after it, both toggles turned
  };
  for (std::size_t i = 0; i < steps.size(); ++i) {
    frame(records(dtm_words(block(steps[i].header, steps[i].data))));
    send_acks();
    answers(SECTION_DTM_CONTROL);
    EXPECT_EQ(rx_parser_state().data, steps[i].buffered) << "step " << i;
  }
}

TEST_F(MessageStationTest, DtmBasicHeaderWithoutDataWordsDeliversNothing) {
  for (int dc : {384, 416, 992}) {
    frame(records({kDtmHeaderWord | kDtmTextArq | static_cast<AleWord>(dc), word(ALE_CMD, "x\0\0")}));
    EXPECT_EQ(delivered(), "") << dc;
    EXPECT_TRUE(answers(SECTION_DTM_CONTROL).empty()) << dc;
  }
}

// A copy of the block's words with word `at` damaged (wrong bits, a poor vote).
std::vector<RxWordRecord> damaged(const std::vector<AleWord>& words, int at) {
  std::vector<RxWordRecord> out;
  for (std::size_t i = 0; i < words.size(); ++i) {
    RxWordRecord r;
    r.word = words[i];
    r.sinad = 10;
    if (static_cast<int>(i) == at) {
      r.word ^= 0x4081;
      r.vote_disagreements = 20;
    }
    out.push_back(r);
  }
  return out;
}

TEST_F(MessageStationTest, DtmDamagedCopiesMergeIntoTheBlock) {
  const std::vector<AleWord> w = dtm_words(block(kDtmTextArq, "HELLO THERE"));
  frame(damaged(w, 1));
  EXPECT_EQ(delivered(), "");
  EXPECT_EQ(answers(SECTION_DTM_CONTROL), (std::vector<int>{kKd4}));  // NAK
  frame(damaged(w, 3));
  EXPECT_EQ(delivered(), "HELLO THERE\n");
  EXPECT_EQ(answers(SECTION_DTM_CONTROL), (std::vector<int>{0}));
}

TEST_F(MessageStationTest, DtmMergeTakesOnlyWordsOfTheFrame) {
  const std::vector<AleWord> w = dtm_words(block(kDtmTextArq, "ABCDEFGHI"));  // header, 3 words, check
  frame(damaged(w, 3));
  (void)answers(SECTION_DTM_CONTROL);
  // A copy that lost its third data word: what it did not store must not enter the best copy
  // (its check word would sit in the third word's place).
  std::vector<RxWordRecord> short_copy = records(w);
  short_copy.erase(short_copy.begin() + 3);
  frame(short_copy);
  EXPECT_EQ(delivered(), "");
  (void)answers(SECTION_DTM_CONTROL);
  frame(damaged(w, 1));
  EXPECT_EQ(delivered(), "ABCDEFGHI\n");
}

// A block waiting for B2's acknowledgement is confirmed by B2's acknowledgement to this station
// only: in listen mode, B2's acknowledgement of another station's block with the same toggles,
// heard in a frame between others, confirms nothing (the block is handed to the link again).
TEST_F(MessageStationTest, DtmOrDbmAcknowledgementToAnotherStationConfirmsNothing) {
  db_set_listen_mode(1);
  const struct {
    const char* kind;
    AleWord ack;
    void (*queue)(const std::string& text);
  } kinds[] = {
      {"DTM", kDtmHeaderWord | static_cast<AleWord>(kDtmAckDc),
       [](const std::string& t) { dtm_queue_text(reinterpret_cast<const uint8_t*>(t.data()), static_cast<int>(t.size()), "B2"); }},
      {"DBM", kDbmHeaderWord | static_cast<AleWord>(kDbmAckDc),
       [](const std::string& t) { dbm_queue_text(reinterpret_cast<const uint8_t*>(t.data()), static_cast<int>(t.size()), "B2"); }},
  };
  dtm_dbm_queues_init();
  const auto sent_lines = [] {
    const std::string text = log_monitor_text();
    int n = 0;
    for (std::size_t at = text.find("[MSG SENT][B2 "); at != std::string::npos; at = text.find("[MSG SENT][B2 ", at + 1)) ++n;
    return n;
  };
  for (const auto& k : kinds) {
    k.queue("HELLO B2");
    dtm_dbm_send_next();
    // The toggles of each type's first block are 0: B2's acknowledgement of C3's block, then of this one.
    for (const char* to : {"C3@", "ABC"}) {
      begin();
      feed({word(ALE_TO, to)});
      ale_rx_word(rec(k.ack));
      feed({word(ALE_TIS, "B2@")});
      feed_bad(1);
      EXPECT_EQ(sent_lines(), std::string(to) == "ABC" ? 1 : 0) << k.kind << " to " << to;  // the frame's lines
    }
  }
}

TEST_F(MessageStationTest, DtmAcknowledgementWords) {
  std::array<AleWord, 2> out{};
  ASSERT_EQ(dtm_build_ack(kKd4 | kKd1, out), 1);
  EXPECT_EQ(out[0] & kAleWordBits, kDtmHeaderWord | static_cast<AleWord>(kKd4 | kKd1 | kDtmAckDc));
}

}  // namespace
}  // namespace vesk::test
