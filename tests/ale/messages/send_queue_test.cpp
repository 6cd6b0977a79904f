// Cutting messages into blocks, the send queues and the sending side of ARQ.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "ale/engine/events.h"
#include "ale/link/call_setup.h"
#include "ale/link/link_state.h"
#include "ale/messages/send_queue.h"
#include "tests/ale/messages/message_fixture.h"

namespace vesk::test {
namespace {

TEST(SendQueueSizes, MessagesAreCutToFitTheFrameTime) {
  using Cut = std::vector<int> (*)(int, int);
  struct Case {
    const char* what;
    Cut cut;
    int n, t;
    std::vector<int> blocks;
  };
  const std::vector<Case> cases = {
      {"DTM text 100, t 10", dtm_text_block_lengths, 100, 10, {9, 91}},
      {"DTM text 500, t 30", dtm_text_block_lengths, 500, 30, {228, 180, 92}},
      {"DTM text 93", dtm_text_block_lengths, 93, 10, {93}},
      {"DTM text 0", dtm_text_block_lengths, 0, 10, {0}},
      {"DTM binary 200, t 10", dtm_binary_block_lengths, 200, 10, {63, 63, 74}},
      {"DTM binary 1000, t 30", dtm_binary_block_lengths, 1000, 30, {189, 189, 189, 189, 189, 55}},
      {"DBM text 200", dbm_text_block_lengths, 200, 10, {165, 35}},
      {"DBM text 163", dbm_text_block_lengths, 163, 10, {81, 81, 1}},
      {"DBM binary 1000, t 10", dbm_binary_block_lengths, 1000, 10, {145, 145, 145, 145, 145, 145, 71, 59}},
      {"DBM binary 0", dbm_binary_block_lengths, 0, 10, {0}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.cut(c.n, c.t), c.blocks) << c.what;
}

class SendQueueTest : public MessageStationTest {
 protected:
  SendQueueTest() {
    dtm_dbm_queues_init();
    xfer_set_dest_address("B2");
  }
  // One send step; the blocks it handed to the link (the traffic sections are taken, as the
  // frame composer takes them).
  static std::vector<const MessageBlock*> step() {
    dtm_dbm_send_next();
    std::vector<const MessageBlock*> out;
    LockedQueue* q = frame_sections().queues[SECTIONS_TRAFFIC];
    while (auto* s = static_cast<FrameSection*>(queue_pop(q))) {
      out.push_back(static_cast<const MessageBlock*>(s->block));
      delete s;
    }
    return out;
  }
  static int lines(const std::string& piece) {
    const std::string t = log_monitor_text();
    int n = 0;
    for (std::size_t at = t.find(piece); at != std::string::npos; at = t.find(piece, at + 1)) ++n;
    return n;
  }
  static int queue_text(const std::string& text) {
    return dtm_queue_text(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int>(text.size()));
  }
};

TEST_F(SendQueueTest, UnansweredBlockIsHandedThirtyTimesThenFails) {
  queue_text("HELLO");
  queue_text("AGAIN");
  int handed = 0;
  for (int i = 0; i < 40 && lines("[DTM FAIL]") == 0; ++i) handed += static_cast<int>(step().size());
  EXPECT_EQ(handed, 30);
  EXPECT_EQ(lines("[DTM FAIL]"), 1);
  // Each message dropped is named, the failed one too.
  EXPECT_EQ(lines("[DATA: UNSENT DTM MESSAGE TO B2 DROPPED]"), 2) << log_monitor_text();
  EXPECT_EQ(send_queue_count(SEND_DTM_TEXT), 0);  // the message after it went too
  EXPECT_TRUE(step().empty());
}

TEST_F(SendQueueTest, OnlyTheMatchingAckReleasesTheBlock) {
  queue_text(std::string(100, 'A'));  // two blocks: KD1 0, then KD1 1
  const auto first = step();
  ASSERT_EQ(first.size(), 1u);
  const int toggles = first[0]->header & kKdToggles;
  // Each acknowledgement comes in a frame of the addressee's.
  auto ack = [](int header) {
    dtm_ack_received(header);
    dtm_dbm_frame_acks_from("B2");
  };
  ack(toggles);
  const auto second = step();
  ASSERT_EQ(second.size(), 1u);
  EXPECT_NE(second[0]->header & kKd1, toggles & kKd1);
  // A late ACK of the first block, and a NAK of the second, change nothing.
  ack(toggles);
  ack((second[0]->header & kKdToggles) | kKd4);
  EXPECT_EQ(lines("[MSG SENT]"), 0);
  EXPECT_EQ(step().size(), 1u);  // repeated
  ack(second[0]->header & kKdToggles);
  EXPECT_EQ(lines("[MSG SENT][B2             ]"), 1);
  EXPECT_TRUE(step().empty());
}

// A block to one station counts as sent on an acknowledgement of its toggles only when the
// frame that brought it came from that station: another station's acknowledgement with the same
// toggles (of a block of its own), or one whose frame ended without a sender heard, leaves the
// block to be repeated.
TEST_F(SendQueueTest, AnAcknowledgementCountsOnlyFromTheAddressee) {
  queue_text("HELLO B2");
  const auto sent = step();
  ASSERT_EQ(sent.size(), 1u);
  const int toggles = sent[0]->header & kKdToggles;
  const struct {
    const char* from;
    int sent_lines;
  } frames[] = {{"C3", 0}, {"", 0}, {"B2", 1}};
  for (const auto& f : frames) {
    dtm_ack_received(toggles);
    dtm_dbm_frame_acks_from(f.from);
    EXPECT_EQ(lines("[MSG SENT][B2             ]"), f.sent_lines) << f.from;
    if (f.sent_lines == 0) {
      EXPECT_EQ(step().size(), 1u) << f.from;  // repeated
    }
  }
  // A frame of the addressee's without an acknowledgement releases nothing more.
  dtm_dbm_frame_acks_from("B2");
  EXPECT_EQ(lines("[MSG SENT]"), 1);
  EXPECT_TRUE(step().empty());
}

// A block to a net counts as sent once each member expected has acknowledged it; the replies
// name their senders at their ends. The members are those linked when the block first went
// out: an operator's clear typed meanwhile empties the link's list at once, and the first
// member's acknowledgement does not make the block sent.
TEST_F(SendQueueTest, ANetBlockWaitsForEveryMemberAcknowledgement) {
  auto members = std::make_shared<std::vector<std::string>>(std::vector<std::string>{"BRAVO", "CHARLIE"});
  send_queue_state().hooks.acks_expected = [members](const char*) { return *members; };
  queue_text("HELLO NET");
  const auto sent = step();
  ASSERT_EQ(sent.size(), 1u);
  members->clear();
  const int toggles = sent[0]->header & kKdToggles;
  const struct {
    const char* from;
    bool acks;
    int sent_lines;
  } replies[] = {
      {"CHARLIE", true, 0},  // one member of two
      {"BRAVO", false, 0},   // a reply without an acknowledgement
      {"CHARLIE", true, 0},  // the same member again
      {"BRAVO", true, 1},
  };
  for (const auto& r : replies) {
    if (r.acks) dtm_ack_received(toggles);
    dtm_dbm_acks_from(r.from);
    EXPECT_EQ(lines("[MSG SENT]"), r.sent_lines) << r.from;
  }
  EXPECT_TRUE(step().empty());
}

// A net block whose retries are spent with one member's acknowledgement heard names the member
// that never acknowledged it (the operator knows which did not show it).
TEST_F(SendQueueTest, ANetBlockThatFailsNamesTheMembersThatDidNotAcknowledgeIt) {
  db_set_dtm_retries(3);
  send_queue_state().hooks.acks_expected = [](const char*) { return std::vector<std::string>{"BRAVO", "CHARLIE"}; };
  xfer_set_dest_address("TEAM");
  queue_text("HELLO NET");
  const auto sent = step();
  ASSERT_EQ(sent.size(), 1u);
  dtm_ack_received(sent[0]->header & kKdToggles);
  dtm_dbm_acks_from("BRAVO");
  for (int i = 0; i < 3; ++i) (void)step();
  EXPECT_EQ(lines("[DTM FAIL]"), 1);
  EXPECT_EQ(lines("[DATA: DTM MESSAGE TO TEAM NOT ACKNOWLEDGED BY CHARLIE]"), 1);
  EXPECT_EQ(lines("[MSG SENT]"), 0);
}

// A net block taken from its queue before the link is set up waits for the members linked when
// it went out, and for those that linked before a repeat of it: a member that joined and
// acknowledged does not make it sent while a member it went out to has not.
TEST_F(SendQueueTest, ANetBlockWaitsForTheMembersLinkedWhenItWentOut) {
  auto linked = std::make_shared<std::vector<std::string>>();
  SendQueueHooks& hooks = send_queue_state().hooks;
  hooks.acks_expected = [linked](const char*) { return *linked; };
  hooks.answers_for = [linked](const char*, const char* sender) {
    return std::find(linked->begin(), linked->end(), sender) != linked->end();
  };
  xfer_set_dest_address("CREW");
  queue_text("HELLO CREW");
  // The frame that carries the block handed to the link goes out whole.
  auto air = [] {
    std::array<AleWord, kFrameWordsMax> words{};
    (void)ale_compose_sections(SECTIONS_TRAFFIC, words);
    ale_link_event(EV_TRANSMISSION_COMPLETE);
  };
  dtm_dbm_send_next();  // taken with no one linked: the link is set up for it
  *linked = {"ECHO"};
  air();
  ASSERT_NE(send_queue_state().waiting_dtm, nullptr);
  const int toggles = send_queue_state().waiting_dtm->header & kKdToggles;
  // A reply ends its frame, then is taken as the net's reply.
  auto reply = [toggles](const char* from) {
    dtm_ack_received(toggles);
    dtm_dbm_frame_acks_from(from);
    dtm_dbm_acks_from(from);
  };
  *linked = {"ECHO", "DELTA"};  // DELTA answered the exchange and joined
  reply("DELTA");
  EXPECT_EQ(lines("[MSG SENT]"), 0);
  dtm_dbm_send_next();  // repeated, to both
  air();
  reply("DELTA");
  EXPECT_EQ(lines("[MSG SENT]"), 0);
  reply("ECHO");
  EXPECT_EQ(lines("[MSG SENT][CREW           ]"), 1);
}

// A member that joins the link after the block went out, before the members it went to have
// all acknowledged it, never had it: the block is not reported sent until it is repeated and
// that member acknowledges it too.
TEST_F(SendQueueTest, ANetBlockIsOwedToAMemberThatJoinedBeforeItWasConfirmed) {
  auto linked = std::make_shared<std::vector<std::string>>(std::vector<std::string>{"CHARLIE"});
  send_queue_state().hooks.acks_expected = [linked](const char*) { return *linked; };
  xfer_set_dest_address("TEAM");
  queue_text("HELLO TEAM");
  const auto sent = step();
  ASSERT_EQ(sent.size(), 1u);
  const int toggles = sent[0]->header & kKdToggles;
  *linked = {"CHARLIE", "ALFA"};  // ALFA's call answered while the block was on its way
  dtm_ack_received(toggles);
  dtm_dbm_acks_from("CHARLIE");
  EXPECT_EQ(lines("[MSG SENT]"), 0);
  EXPECT_EQ(step().size(), 1u);  // repeated
  dtm_ack_received(toggles);
  dtm_dbm_acks_from("ALFA");
  EXPECT_EQ(lines("[MSG SENT][TEAM           ]"), 1);
  EXPECT_TRUE(step().empty());
}

// One text at a time: a message of the other type waits until the one under way has ended,
// its last block acknowledged, also while a block of it is repeated (the receiver shows blocks
// as they come: the two texts' blocks would interleave there). Each step's blocks by type
// ("T" DTM, "B" DBM); an acknowledgement of what the step handed follows each step marked so.
TEST_F(SendQueueTest, AMessageOfTheOtherTypeWaitsForTheOneUnderWay) {
  struct Step {
    std::string kinds;
    bool acked;
  };
  struct Case {
    const char* what;
    bool dbm_first;  // the DBM text (two blocks) under way when the DTM text (one) is typed
    std::vector<Step> steps;
  };
  const std::vector<Case> cases = {
      {"DTM of two blocks, its first repeated", false,
       {{"T", false}, {"T", true}, {"T", true}, {"B", true}, {"", false}}},
      {"DBM of two blocks, its first repeated", true,
       {{"B", false}, {"B", true}, {"B", true}, {"T", true}, {"", false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dtm_dbm_queues_init();
    ale_section_queues_init();
    const std::string dtm = c.dbm_first ? "HELLO" : std::string(100, 'T');
    const std::string dbm = c.dbm_first ? std::string(200, 'B') : "WORLD";
    auto queue_dbm = [&] { dbm_queue_text(reinterpret_cast<const uint8_t*>(dbm.data()), static_cast<int>(dbm.size())); };
    if (c.dbm_first) queue_dbm();
    else queue_text(dtm);
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      const auto handed = step();
      if (i == 0) {
        if (c.dbm_first) queue_text(dtm);
        else queue_dbm();
      }
      std::string kinds;
      for (const MessageBlock* b : handed) kinds += b->kind == SECTION_DTM_BLOCK ? "T" : "B";
      EXPECT_EQ(kinds, c.steps[i].kinds) << "step " << i;
      if (!c.steps[i].acked) continue;
      for (const MessageBlock* b : handed)
        (b->kind == SECTION_DTM_BLOCK ? dtm_ack_received : dbm_ack_received)(b->header & kKdToggles);
      dtm_dbm_frame_acks_from("B2");
    }
  }
  EXPECT_EQ(lines("[MSG SENT][B2             ]"), 4);
}

TEST_F(SendQueueTest, AFullQueueRefusesTheWholeMessage) {
  for (int i = 0; i < 98; ++i) queue_text("X");
  const std::string three_blocks(250, 'Y');
  const int blocks = static_cast<int>(dtm_text_block_lengths(250, db_get_dtm_max_frame_time()).size());
  ASSERT_GT(blocks, 2);
  EXPECT_EQ(queue_text(three_blocks), -1);
  EXPECT_EQ(send_queue_count(SEND_DTM_TEXT), 98);
  EXPECT_EQ(lines("[DATA ERROR: MESSAGE OF " + std::to_string(blocks) + " BLOCKS REFUSED, 2 SEND QUEUE ENTRIES FREE]"), 1);
  // The refused message changed no toggle: the next block follows the 98th.
  EXPECT_EQ(queue_text("Z"), 1);  // one entry left free: nearly full
  EXPECT_EQ(send_queue_state().block_toggle[SEND_DTM_TEXT], 1);
  EXPECT_EQ(send_queue_state().message_toggle[SEND_DTM_TEXT], 1);
}

TEST_F(SendQueueTest, BroadcastBlocksAreReleasedAfterSending) {
  db_set_dbm_broadcast();
  const std::string text(200, 'B');  // 165 + 35
  dbm_queue_text(reinterpret_cast<const uint8_t*>(text.data()), 200);
  EXPECT_EQ(step().size(), 1u);
  EXPECT_EQ(step().size(), 0u);  // released, nothing else sent in the same step
  EXPECT_EQ(step().size(), 1u);
  EXPECT_EQ(lines("[MSG SENT]"), 0);
  EXPECT_EQ(step().size(), 0u);
  EXPECT_EQ(lines("[MSG SENT][B2             ]"), 1);
}

TEST_F(SendQueueTest, EveryDroppedMessageHasALine) {
  // Return to scan: a message of two blocks (one of them waiting) and a second message.
  queue_text(std::string(100, 'A'));
  queue_text("B");
  (void)step();
  ale_return_to_scan();
  EXPECT_EQ(lines("[DATA: UNSENT DTM MESSAGE TO B2 DROPPED ON RETURN TO SCAN]"), 2) << log_monitor_text();
  EXPECT_EQ(send_queue_count(SEND_DTM_TEXT), 0);

  // Retries used up: the failed DTM has its FAIL line and, as the DBM queued behind it, a line
  // of its own, and a binary DTM message with its null end block one line.
  db_set_dtm_retries(2);
  queue_text("C");
  const std::string dbm(200, 'D');
  dbm_queue_text(reinterpret_cast<const uint8_t*>(dbm.data()), 200);
  const uint8_t bin[3] = {1, 2, 3};
  dtm_queue_binary_ended(bin, 3);
  for (int i = 0; i < 4; ++i) (void)step();
  EXPECT_EQ(lines("[DTM FAIL]"), 1) << log_monitor_text();
  EXPECT_EQ(lines("[DATA: UNSENT DBM MESSAGE TO B2 DROPPED]"), 1) << log_monitor_text();
  EXPECT_EQ(lines("[DATA: UNSENT DTM MESSAGE TO B2 DROPPED]"), 2) << log_monitor_text();
  for (int q : {SEND_DTM_TEXT, SEND_DTM_BINARY, SEND_DBM_TEXT, SEND_DBM_BINARY}) EXPECT_EQ(send_queue_count(q), 0);
}

// A message dropped unacknowledged: "sent, not confirmed" once its last block went on the air
// in a frame transmitted whole (its addressee may show it), "unsent" otherwise.
TEST_F(SendQueueTest, ADroppedMessageWhoseLastBlockAiredIsSentNotConfirmed) {
  enum Air { Never, Whole, CutShort, RepeatCutShort, FirstBlockOnly };
  struct Case {
    const char* what;
    std::string text;
    Air air;
    const char* line;
  };
  const std::vector<Case> cases = {
      {"handed to the link, never composed", "A", Never, "[DATA: UNSENT DTM MESSAGE TO B2 DROPPED ON RETURN TO SCAN]"},
      {"in a frame transmitted whole", "A", Whole, "[DATA: DTM MESSAGE TO B2 SENT, NOT CONFIRMED ON RETURN TO SCAN]"},
      {"in a frame cut short", "A", CutShort, "[DATA: UNSENT DTM MESSAGE TO B2 DROPPED ON RETURN TO SCAN]"},
      {"aired whole, its repeat cut short", "A", RepeatCutShort,
       "[DATA: DTM MESSAGE TO B2 SENT, NOT CONFIRMED ON RETURN TO SCAN]"},
      {"first of two blocks aired", std::string(100, 'A'), FirstBlockOnly,
       "[DATA: UNSENT DTM MESSAGE TO B2 DROPPED ON RETURN TO SCAN]"},
  };
  // The traffic sections composed into a frame, as a transmitter composes them.
  auto compose = [] {
    std::array<AleWord, kFrameWordsMax> words{};
    (void)ale_compose_sections(SECTIONS_TRAFFIC, words);
  };
  for (const Case& c : cases) {
    const int before = lines(c.line), data_before = lines("[DATA: ");
    dtm_dbm_queues_init();
    ale_section_queues_init();
    queue_text(c.text);
    dtm_dbm_send_next();
    if (c.air != Never) compose();
    if (c.air == CutShort) ale_abort();  // a KILL flushes the words on their way out
    if (c.air != CutShort) ale_link_event(EV_TRANSMISSION_COMPLETE);
    if (c.air == RepeatCutShort) {
      dtm_dbm_send_next();  // no acknowledgement: repeated
      compose();
      dtm_dbm_transmission_cut();
    }
    ale_return_to_scan();
    EXPECT_EQ(lines(c.line) - before, 1) << c.what << "\n" << log_monitor_text();
    EXPECT_EQ(lines("[DATA: ") - data_before, 1) << c.what << "\n" << log_monitor_text();
  }
}

}  // namespace
}  // namespace vesk::test
