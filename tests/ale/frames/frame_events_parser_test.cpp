// Frame events fed by the word receiver's frame begin and the frame parser, as the station
// binds them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ale/dispatch/engine.h"
#include "ale/engine/engine_queue.h"
#include "ale/engine/events.h"
#include "ale/frames/frame_events.h"
#include "ale/words/word_queue.h"
#include "ale/words/word_rx.h"
#include "db/lqa.h"
#include "tests/ale/frame_fixture.h"

namespace vesk::test {
namespace {

class FrameEventParserTest : public FrameStationTest {
 protected:
  FrameEventParserTest() {
    ale_word_io_init();
    word_queue_state().hooks.post_event = engine_queue_post_word;
    word_rx_state().hooks.frame_begin = [](int event) { ale_post_frame_begin(event); };
    db_add_other_address("B2", 0, 0, 0);
  }
  // The frame begin as the receiver raises it, taken by the engine like the words after it.
  static void begin() {
    ale_rx_frame_begin(word_rx_state());
    EngineEvent e;
    ASSERT_TRUE(engine_queue_take_event(&e));
    ale_engine_dispatch_event(e);
  }
};

TEST_F(FrameEventParserTest, IndividualCallWithLqaReportIsForMe) {
  // TO XYZ (own), a LQA report (SINAD 18, 5 bit errors, exchange asked), TIS B2, then a bad word.
  const AleWord lqa = word(ALE_CMD, "a\0\0") | 1u << 13 | 18u << 5 | 5u;
  begin();
  feed({word(ALE_TO, "XYZ"), word(ALE_TO, "XYZ"), lqa, word(ALE_TIS, "B2@")});
  feed_bad(1);
  EXPECT_EQ(traced_link_events(), (std::vector<int>{EV_RX_FRAME_BEGIN, EV_FRAME_FOR_ME}));
  EXPECT_STREQ(ale_frame_caller(), "B2");
  LqaRecord q{};
  ASSERT_EQ(db_copy_lqa_record("B2", 0, &q), 0);
  EXPECT_EQ(lqa_sinad(q.reported), 18);
  EXPECT_EQ(lqa_ber(q.reported), 25);
  EXPECT_EQ(lqa_sinad(q.measured), 20);  // words of SINAD 10: 20 dB
}

TEST_F(FrameEventParserTest, CallToAnotherStationWithAmd) {
  begin();
  feed({word(ALE_TO, "QQQ"), word(ALE_CMD, "HEL"), word(ALE_DATA, "LO "), word(ALE_TWAS, "B2@")});
  feed_bad(1);
  EXPECT_EQ(traced_link_events(), (std::vector<int>{EV_RX_FRAME_BEGIN, EV_FRAME_NOT_FOR_ME_CLEAR}));
  EXPECT_NE(log_monitor_text().find("[TO ][QQQ            ][TWS][B2             ][AL0] BER "), std::string::npos)
      << log_monitor_text();
  EXPECT_NE(log_monitor_text().find(" [AMD]HELLO \n"), std::string::npos);
}

// A frame whose end went unheard (the receiver was reset as the station keyed, in its ending)
// is over when the receiver finds the next frame: that frame's first words are no errors.
TEST_F(FrameEventParserTest, NewFrameEndsAFrameCutOffInItsEnding) {
  begin();
  feed({word(ALE_TO, "QQQ"), word(ALE_TIS, "B2@")});
  begin();
  feed({word(ALE_TO, "XYZ"), word(ALE_TIS, "B2@")});
  feed_bad(1);
  EXPECT_EQ(traced_link_events(), (std::vector<int>{EV_RX_FRAME_BEGIN, EV_RX_FRAME_BEGIN, EV_FRAME_FOR_ME}));
  EXPECT_STREQ(ale_frame_caller(), "B2");
}

// A call to several stations names each in every pass of its calling cycle; the parser closes
// a cycle at each repeated name. Whoever is named in the frame is called, also when its word
// was lost on the air in the last pass (the frame's first word lost), and whoever is not named
// in the cycle is not (a scanning call's repeated first word "ABC" of ABCD calls no station
// ABC, nor does a name heard ahead of the cycle). Several names none of which was heard twice
// make no cycle: they may be the tail of another station's frame and the start of this one.
TEST_F(FrameEventParserTest, EveryNameOfTheCallingCycleIsCalled) {
  db_set_own_address_at("DELTA", 2);
  const AleWord tis = word(ALE_TIS, "B2@");
  struct Case {
    const char* name;
    std::vector<AleWord> words;
    bool for_me;
    std::vector<std::string> called;
  } cases[] = {
      {"XYZ and QQQ, both passes heard",
       {word(ALE_TO, "XYZ"), word(ALE_TO, "QQQ"), word(ALE_TO, "XYZ"), word(ALE_TO, "QQQ"), tis},
       true,
       {"XYZ", "QQQ"}},
      {"XYZ and QQQ, the first word lost",
       {word(ALE_TO, "QQQ"), word(ALE_TO, "XYZ"), word(ALE_TO, "QQQ"), tis},
       true,
       {"XYZ", "QQQ"}},
      {"QQQ, RRR and XYZ, the second pass's RRR lost",
       {word(ALE_TO, "QQQ"), word(ALE_TO, "RRR"), word(ALE_TO, "XYZ"), word(ALE_TO, "QQQ"), word(ALE_TO, "XYZ"), tis},
       true,
       {"QQQ", "RRR", "XYZ"}},
      {"QQQ and RRR after a word of another frame naming XYZ: not called",
       {word(ALE_TO, "XYZ"), word(ALE_TO, "QQQ"), word(ALE_TO, "RRR"), word(ALE_TO, "QQQ"), word(ALE_TO, "RRR"), tis},
       false,
       {"QQQ", "RRR"}},
      {"XYZ of another frame, then QQQ heard once: not called",
       {word(ALE_TO, "XYZ"), word(ALE_TO, "QQQ"), tis},
       false,
       {"XYZ", "QQQ"}},
      {"QQQ of another frame, then XYZ heard once (or a call to both, its second pass lost): not called",
       {word(ALE_TO, "QQQ"), word(ALE_TO, "XYZ"), tis},
       false,
       {"QQQ", "XYZ"}},
      {"QQQ and RRR, the first word lost: not named here",
       {word(ALE_TO, "RRR"), word(ALE_TO, "QQQ"), word(ALE_TO, "RRR"), tis},
       false,
       {"QQQ", "RRR"}},
      {"scanning call to DELTA and QQQ",
       {word(ALE_THRU, "DEL"), word(ALE_REP, "QQQ"), word(ALE_THRU, "DEL"), word(ALE_REP, "QQQ"),
        word(ALE_TO, "DEL"), word(ALE_DATA, "TA@"), word(ALE_TO, "QQQ"), word(ALE_TO, "DEL"), word(ALE_DATA, "TA@"),
        word(ALE_TO, "QQQ"), tis},
       true,
       {"DELTA", "QQQ"}},
      {"scanning call to QQQ and ABCD, the first leading word lost: ABC is not called",
       {word(ALE_THRU, "QQQ"), word(ALE_REP, "ABC"), word(ALE_THRU, "QQQ"), word(ALE_REP, "ABC"),
        word(ALE_TO, "ABC"), word(ALE_DATA, "D@@"), word(ALE_TO, "QQQ"), word(ALE_TO, "ABC"), word(ALE_DATA, "D@@"),
        tis},
       false,
       {"QQQ", "ABCD"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    begin();
    for (AleWord w : c.words) feed({w});
    feed_bad(1);
    const std::vector<int> events = traced_link_events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), c.for_me ? EV_FRAME_FOR_ME : EV_FRAME_NOT_FOR_ME);
    EXPECT_EQ(frame_called(), c.called);
    if (c.for_me) {
      EXPECT_EQ(ale_frame_context().kind, FRAME_KIND_GROUP);
    }
  }
}

// A call to this station whose AMD text arrived with a word damaged (most often another
// station's sound over it) is no frame for it: neither shown nor answered, so that its sender,
// hearing no answer, sends the text again or reports it failed. Answered, the sender counted the
// text as arrived while what was shown was another text or none.
TEST_F(FrameEventParserTest, ACallWhoseTextArrivedDamagedIsNeitherShownNorAnswered) {
  const AleWord to = word(ALE_TO, "XYZ"), tis = word(ALE_TIS, "B2@");
  struct Case {
    const char* name;
    std::vector<std::pair<AleWord, bool>> words;  // a word and whether it arrived bad
    bool taken;
  } cases[] = {
      {"whole", {{to, false}, {word(ALE_CMD, "HEL"), false}, {word(ALE_DATA, "LO "), false}, {tis, false}}, true},
      {"a word beyond the receiver's limits, its characters text",
       {{to, false}, {word(ALE_CMD, "HEL"), false}, {word(ALE_DATA, "LO "), true}, {tis, false}}, false},
      {"the first word lost", {{to, false}, {word(ALE_CMD, "l\x05L"), true}, {word(ALE_DATA, "LO1"), false},
                               {word(ALE_REP, "02 "), false}, {tis, false}}, false},
      {"a word that is no text", {{to, false}, {word(ALE_CMD, "HEL"), false}, {word(ALE_DATA, "l\x05L"), false},
                                  {word(ALE_REP, "02 "), false}, {tis, false}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clear_monitor();
    begin();
    for (const auto& [w, bad] : c.words) ale_rx_parse_word(rec(w, bad));
    feed_bad(1);
    const std::vector<int> events = traced_link_events();
    EXPECT_EQ(std::count(events.begin(), events.end(), EV_FRAME_FOR_ME), c.taken ? 1 : 0);
    EXPECT_EQ(log_monitor_text().find("][AMD][B2") != std::string::npos, c.taken) << log_monitor_text();
  }
  // A clear asks no answer: it ends the link here whatever its text.
  clear_monitor();
  begin();
  for (const auto& [w, bad] : std::vector<std::pair<AleWord, bool>>{
           {to, false}, {word(ALE_CMD, "HEL"), false}, {word(ALE_DATA, "LO "), true}, {word(ALE_TWAS, "B2@"), false}})
    ale_rx_parse_word(rec(w, bad));
  feed_bad(1);
  const std::vector<int> events = traced_link_events();
  EXPECT_EQ(std::count(events.begin(), events.end(), EV_FRAME_FOR_ME_CLEAR), 1);
}

}  // namespace
}  // namespace vesk::test
