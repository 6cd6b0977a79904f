// A station (own address ABC) that hears frames from B2: the words of a frame go through the
// real parser, command-word decoder and frame event handler, so the DTM and DBM receivers get
// them as the station delivers them. What the receivers answer waits in the acknowledgement
// section queue; delivered text is in the log's frame text.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "ale/frames/frame_sections.h"
#include "ale/frames/rx_parser.h"
#include "ale/messages/dbm.h"
#include "ale/messages/dtm.h"
#include "ale/frames/message_block.h"
#include "ale/words/word_build.h"
#include "tests/support/received_text.h"
#include "db/locked_queue.h"
#include "tests/ale/frame_fixture.h"

namespace vesk::test {

class MessageStationTest : public FrameStationTest {
 protected:
  MessageStationTest() {
    ale_section_queues_init();
    dtm_rx_init();
    dbm_rx_init();
    db_add_other_address("B2", 0, 0, 0);
  }

  static MessageBlock block(int header, const std::string& data) {
    MessageBlock b;
    b.header = header;
    b.data.assign(data.begin(), data.end());
    return b;
  }
  // The words of a DTM block as a transmitter sends them after the leading call.
  static std::vector<AleWord> dtm_words(const MessageBlock& b) {
    std::array<AleWord, kDtmWordsMax> out{};
    ale_crc_reset();
    const int n = dtm_transmit(b, out);
    std::vector<AleWord> words;
    for (int i = 0; i < n; ++i) words.push_back(out[static_cast<std::size_t>(i)] & kAleWordBits);
    return words;
  }
  // Frame begin, TO ABC, then `words` as records, then TIS `sender` (B2) and the end of the frame.
  static void frame(const std::vector<RxWordRecord>& records, const char* sender = "B2@") {
    begin();
    feed({word(ALE_TO, "ABC")});
    for (const RxWordRecord& r : records) ale_rx_word(r);
    feed({word(ALE_TIS, sender)});
    feed_bad(1);
  }
  // A block (`b2`, the text "B2 TEXT") of a frame cut off before its ending named its sender,
  // by bad words or by the next frame, after C3's block (`c3`, "C3 TEXT") was heard whole; then
  // B2's and C3's repeats heard whole. Each text is shown once and every copy acknowledged
  // (`ack`: the receiver's acknowledgement section; `init` clears the receiver).
  static void expect_cut_off_block_shown_once(const std::vector<RxWordRecord>& c3, const std::vector<RxWordRecord>& b2,
                                              void (*init)(), int ack) {
    db_add_other_address("C3", 0, 0, 0);
    const struct {
      const char* how;
      int bad_words;  // 0: the next frame begins
    } cuts[] = {{"bad words", kRxBadWordsEnd + 1}, {"next frame", 0}};
    for (const auto& c : cuts) {
      init();
      frame(c3, "C3@");
      EXPECT_EQ(delivered(), "C3 TEXT\n") << c.how;
      begin();
      feed({word(ALE_TO, "ABC")});
      for (const RxWordRecord& r : b2) ale_rx_word(r);
      if (c.bad_words > 0) feed_bad(c.bad_words);
      frame(b2);
      EXPECT_EQ(delivered(), "B2 TEXT\n") << c.how << ": shown once, from either copy";
      frame(c3, "C3@");
      EXPECT_EQ(delivered(), "") << c.how << ": C3's repeat";
      EXPECT_EQ(answers(ack), (std::vector<int>{0, 0, 0, 0})) << c.how << ": each copy acknowledged";
    }
  }
  static std::vector<RxWordRecord> records(const std::vector<AleWord>& words) {
    std::vector<RxWordRecord> out;
    for (AleWord w : words) out.push_back(rec(w));
    return out;
  }
  // The values of the acknowledgement sections queued (and takes them); NAKs carry kKd4.
  static std::vector<int> answers(int kind) {
    std::vector<int> out;
    LockedQueue* q = ale_ack_section_queue();
    while (auto* s = static_cast<FrameSection*>(queue_pop(q))) {
      if (s->kind == kind) out.push_back(s->value);
      delete s;
    }
    return out;
  }
  // The DTM acknowledgements queued go out, as in the station's answer (they stay queued).
  static void send_acks() {
    LockedQueue* q = ale_ack_section_queue();
    std::vector<FrameSection*> owed;
    while (auto* s = static_cast<FrameSection*>(queue_pop(q))) owed.push_back(s);
    for (FrameSection* s : owed) {
      std::array<AleWord, 2> out{};
      if (s->kind == SECTION_DTM_CONTROL) dtm_build_ack(s->value, out);
      queue_push(q, s);
    }
  }
  // The received text shown once the station has answered, without the lines' stamps.
  static std::string delivered() {
    send_acks();
    std::string t = received_text(log_frame_text());
    std::lock_guard<std::mutex> hold(log_state().mutex);
    log_state().frame.clear();
    return t;
  }
};

}  // namespace vesk::test
