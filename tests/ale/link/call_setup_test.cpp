// Call set-up: classification of call targets, the set-up of each call form, in-link sends,
// termination and the call's channel steps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ale/link/ale_timing.h"
#include "ale/link/call_setup.h"
#include "ale/engine/events.h"
#include "ale/frames/frame_sections.h"
#include "ale/link/link_state.h"
#include "ale/engine/timer.h"
#include "tests/ale/state_machine_fixture.h"

namespace vesk::test {
namespace {

class CallSetupTest : public StateMachineFixture {
 protected:
  void SetUp() override {
    StateMachineFixture::SetUp();
    db_add_other_address("XYZ", 0, 0, 0);
    db_add_own_address("NETME");
    // The first entry names the net and the rest are its members. NETME is an own address, so it
    // is left out when NET1 is expanded to its called stations.
    const char* net[] = {"NET1", "ABC", "NETME", "XYZ"};
    ASSERT_EQ(db_add_net_from_list(net, 4), 1);
  }
};

// The list is rewritten in place: a net name becomes its other members, and unknown addresses are
// dropped from a group. A single unknown address stays in the list but is not callable. The '@'
// and '?' patterns are classified by where the fill characters stand.
TEST_F(CallSetupTest, Classification) {
  struct Case {
    std::vector<std::string> in;
    int cls;
    std::vector<std::string> out;
  } cases[] = {
      {{"ABC"}, CALL_CLASS_INDIVIDUAL, {"ABC"}},
      {{"NET1"}, CALL_CLASS_NET, {"ABC", "XYZ"}},
      {{"ABC", "NOBODY", "XYZ"}, CALL_CLASS_GROUP, {"ABC", "XYZ"}},
      {{"NOBODY", "NONE"}, CALL_CLASS_NOT_CALLABLE, {}},
      {{"@@?"}, CALL_CLASS_ANYCALL, {"@@?"}},
      {{"@@K"}, CALL_CLASS_ANYCALL, {"@@K"}},
      {{"@?@"}, CALL_CLASS_ALLCALL, {"@?@"}},
      {{"@K@"}, CALL_CLASS_ALLCALL, {"@K@"}},
      {{"@@@"}, CALL_CLASS_NULL_ADDRESS, {"@@@"}},
      {{"?@?"}, CALL_CLASS_INLINK, {"?@?"}},
      {{"NOBODY"}, CALL_CLASS_NOT_CALLABLE, {"NOBODY"}},
      {{}, CALL_CLASS_NOT_CALLABLE, {}},
  };
  for (Case& c : cases) {
    std::vector<std::string> list = c.in;
    // The message names the first input address so that a failing row can be found. The empty case
    // is guarded because it has no first address.
    EXPECT_EQ(ale_classify_call(list), c.cls) << (c.in.empty() ? "" : c.in[0]);
    EXPECT_EQ(list, c.out);
  }
  EXPECT_TRUE(logged("UNKNOWN OTHER ADDRESS -NOBODY-"));
}

TEST_F(CallSetupTest, IndividualCallSetUp) {
  start_scanning();
  ale_call_address("ABC", "HELLO");
  EXPECT_EQ(ale_call_class(), CALL_CLASS_INDIVIDUAL);
  EXPECT_EQ(std::string(ale_first_called_address()), "ABC");
  EXPECT_EQ(ale_called_list(), std::vector<std::string>{"ABC"});
  EXPECT_EQ(ale_section_count(SECTIONS_POLL), 1) << "with TIS the text goes with the acknowledgement";
  EXPECT_TRUE(timer_is_running(EV_INITIATE_INDIVIDUAL_CALL));
  // The call tunes to the first channel of its own ranking, not to whichever channel the scan
  // stood on.
  EXPECT_EQ(db_current_channel_index(), call_setup().channels[0]) << "tuned to the first channel of the ranking";
  EXPECT_EQ(ale_call_peer_index(), db_find_other_address_index("ABC"));
  // A second call replaces the called list rather than adding to it.
  ale_call_address("XYZ", "");
  EXPECT_EQ(ale_called_list(), std::vector<std::string>{"XYZ"}) << "a new call awaits its own station only";
}

// A call's text said failed (its call gave way to an exchange the station answered) leaves the
// call's frames with it: kept queued, it went out in the station's next acknowledgement, to
// another station, after its sender had been told it failed. What else is queued stays.
TEST_F(CallSetupTest, ACallTextSaidFailedIsNotSentLater) {
  start_scanning();
  ale_call_address("ABC", "HELLO");
  ASSERT_EQ(ale_section_count(SECTIONS_POLL), 1);
  // Answering the poll queues a second section, the LQA answer, behind the call's text in the same
  // poll queue.
  ale_poll_answer();
  ASSERT_EQ(ale_section_count(SECTIONS_POLL), 2);
  ale_call_text_not_answered();
  EXPECT_TRUE(logged("[AMD FAILED][ABC            ][HELLO] NOT ANSWERED"));
  ASSERT_EQ(ale_section_count(SECTIONS_POLL), 1) << "the text is dropped, the poll's answer kept";
  // Popping the section hands it to the test, which must delete it.
  auto* left = static_cast<FrameSection*>(queue_pop(frame_sections().queues[SECTIONS_POLL]));
  EXPECT_EQ(left->kind, SECTION_LQA);
  delete left;
}

TEST_F(CallSetupTest, NullAddressCallsWithoutChangingChannel) {
  start_scanning();
  const int channel = db_current_channel_index();
  ale_call_address("@@@", "");
  EXPECT_EQ(db_current_channel_index(), channel);
  EXPECT_TRUE(timer_is_running(EV_INITIATE_INDIVIDUAL_CALL));
  EXPECT_EQ(std::string(ale_first_called_address()), "@@@");
  // A null-address call has no peer to look up. Its timings are fixed values rather than those of
  // a known station.
  EXPECT_EQ(call_setup().peer.twr_ms, 2000);
  EXPECT_EQ(call_setup().peer.tt_ms, 3000);
}

TEST_F(CallSetupTest, UnknownTargetsAndFailedRankings) {
  start_scanning();
  ale_call_address("NOBODY", "");
  EXPECT_TRUE(logged("[FAILED  ] - UNKNOWN ADDRESS NOBODY"));
  // With no channels there is no ranking to call on, so the call fails without starting its timer.
  db_clear_channels();
  ale_call_address("ABC", "");
  EXPECT_TRUE(logged("[FAILED  ][ABC "));
  EXPECT_FALSE(timer_is_running(EV_INITIATE_INDIVIDUAL_CALL));
}

TEST_F(CallSetupTest, GroupCallAgreesTheSlotWidthOfTheLongestAddress) {
  // ABCDEFG needs three words at three characters a word, so it is the longest address. XY fits in
  // one word.
  db_add_other_address("ABCDEFG", 0, 0, 0);
  db_add_other_address("XY", 0, 0, 0);
  start_scanning();
  ale_place_call({"ABC", "ABCDEFG", "XY"}, "");
  EXPECT_EQ(ale_call_class(), CALL_CLASS_GROUP);
  // Own address ME (1 word), longest 3 words: 6 + 9 + 5.
  EXPECT_EQ(ale_slot_width_flag(), 1);
  EXPECT_EQ(ale_slot_width(), 20);
  EXPECT_TRUE(timer_is_running(EV_INITIATE_GROUP_CALL));
  EXPECT_EQ(ale_called_count(), 3);
}

TEST_F(CallSetupTest, NetCallIsSentFromTheNetsOwnAddress) {
  start_scanning();
  ale_call_address("NET1", "");
  EXPECT_EQ(ale_call_class(), CALL_CLASS_NET);
  EXPECT_EQ(std::string(ale_first_called_address()), "NET1");
  // A net call goes out from the net's own address, NETME, rather than from the station's first
  // own address.
  EXPECT_EQ(std::string(ale_own_address_text()), "NETME");
  EXPECT_EQ(ale_called_list(), (std::vector<std::string>{"ABC", "XYZ"}));
  EXPECT_TRUE(timer_is_running(EV_INITIATE_NET_CALL));
}

TEST_F(CallSetupTest, AmdGoesInTheLinkWhenLinkedElseCalls) {
  start_scanning();
  ale_send_amd_address("ABC", "TEXT");
  EXPECT_TRUE(timer_is_running(EV_INITIATE_INDIVIDUAL_CALL));
  EXPECT_EQ(ale_section_count(SECTIONS_LINK_MESSAGE), 0);
  // The first send's timer and sections are cleared so that the linked checks that follow see only
  // the second send.
  timer_stop(EV_INITIATE_INDIVIDUAL_CALL);
  ale_sections_flush();
  ale_set_link_state(ALE_STATE_LINKED_IDLE);
  ale_send_amd_address("ABC", "TEXT");
  EXPECT_EQ(ale_section_count(SECTIONS_LINK_MESSAGE), 1);
  EXPECT_TRUE(timer_is_running(EV_INITIATE_INDIVIDUAL_CALL));
}

TEST_F(CallSetupTest, TerminateSendsTheClearAlsoToAStationNotLinked) {
  ale_linked_add("XYZ");
  // ABC is not in the linked table, yet its clear still starts. The table stays as it was.
  ale_terminate_address("ABC", "");
  EXPECT_TRUE(timer_is_running(EV_INITIATE_CLEAR));
  EXPECT_EQ(std::string(ale_first_called_address()), "ABC");
  EXPECT_EQ(ale_linked_name_list(), std::vector<std::string>{"XYZ"});
  ale_terminate_address("XYZ", "");
  EXPECT_EQ(std::string(ale_first_called_address()), "XYZ");
  // A linked station leaves the table when its clear has gone out (it heard it), not before.
  EXPECT_EQ(ale_linked_name_list(), std::vector<std::string>{"XYZ"});
}

TEST_F(CallSetupTest, AllcallOutsideTheScanGroupIsRefused) {
  start_scanning();
  // Channel 9 is not in the scan group, so the allcall is refused with a log line.
  ale_global_allcall(9, "");
  EXPECT_TRUE(logged("REQUESTD CHANNEL NOT IN USE WITH CURRENT SCAN GROUP"));
  // A selective anycall builds "@@" plus the given character and tunes to the requested channel.
  ale_selective_anycall(2, "K", "");
  EXPECT_EQ(std::string(ale_first_called_address()), "@@K");
  EXPECT_EQ(db_current_channel_index(), 2);
}

}  // namespace
}  // namespace vesk::test
