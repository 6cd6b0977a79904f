// The fixture of the link state machine's linked-state and net tests: one station (ME) that
// knows A1, A2, A3 and CAL, calls the net NETA and answers in slot 1 of CAL's net NETB.
#pragma once

#include <string>
#include <vector>

#include "ale/engine/events.h"
#include "ale/frames/slot_width.h"
#include "ale/link/ale_timing.h"
#include "ale/link/amd_retry.h"
#include "ale/link/call_setup.h"
#include "ale/link/state_machine_linked.h"
#include "platform/station.h"
#include "ale/link/link_state.h"
#include "ale/link/state_machine.h"
#include "ale/words/word_queue.h"
#include "db/tables.h"
#include "tests/ale/state_machine_fixture.h"

namespace vesk::test {

class LinkedStatesTest : public StateMachineFixture {
 protected:
  // Past the answer slots and the acknowledgement of a net call heard (NETB's, this station
  // among those called): a call of this station waits for them.
  static constexpr int kSlotsOverMs = 15000;

  void SetUp() override {
    StateMachineFixture::SetUp();
    for (const char* name : {"A1", "A2", "A3", "CAL"}) db_add_other_address(name, 0, 0, 0);
    const char* net[] = {"NETA", "ME", "A1", "A2", "A3"};  // this station calls it
    ASSERT_EQ(db_add_net_from_list(net, 5), 1);
    const char* heard[] = {"NETB", "CAL", "ME", "A2"};      // this station answers in slot 1
    ASSERT_EQ(db_add_net_from_list(heard, 4), 1);
  }

  static void begin_frame() { ale_frame_event_text(EV_RX_FRAME_BEGIN, ""); }

  // Linked with ABC and A1, a text to ABC whose frame went unanswered: its retry is armed.
  void text_to_abc_awaiting_its_retry() {
    db_set_option_int(opt::LINKED_TWX, 1);
    link_with_abc();
    ale_linked_add("A1");
    mark_log();
    ale_set_amd_retry_counter(0);  // as the AMD command does
    ale_send_amd_address("ABC", "HELLO");
    run_ms(1000);
    run_ms(ale_twr_period_ms() + 100);
    ASSERT_NE(new_log().find("AMD AUTO RETRY IN 3 SECONDS"), std::string::npos);
  }

  // Runs the clock to the start of `member`'s answer slot of the net call whose replies this
  // station collects (counted from the call's end): a member keys its reply no sooner.
  void run_to_slot_of(const char* member) {
    int start = 0, length = 0;
    if (!ale_net_answer_slot_tw(call_setup().peer_net, ale_own_address_text(), member, 0, &start, &length)) return;
    const int64_t due = linked_states().replies_from_ms + static_cast<int64_t>(start * kAleTwMs);
    const int64_t now = station().clock().mono_ms();
    if (due > now) run_ms(static_cast<int>(due - now));
  }

  // `member`'s reply to this station's net call, heard in its slot.
  void receive_reply(const char* member) {
    run_to_slot_of(member);
    receive_frame("ME", member);
  }

  // The station's frame has ended: its answer comes no sooner than the answering station keys
  // and a word goes out (a frame heard before began on the air while this one was sent).
  void await_answer() { run_ms(kKeyTransmitterMs + ALE_WORD_MS); }

  // A net member that answered CAL's net call, its acknowledgement wait run out while a frame
  // is being received.
  void net_ack_wait_ends_inside_a_frame() {
    start_scanning();
    receive_frame("NETB", "CAL");
    run_ms(5000);
    ASSERT_EQ(ale_link_state(), ALE_STATE_NET_WAIT_ACK);
    begin_frame();
    ale_link_event(EV_TWAN_TIMER);
  }

  // After a station left the link: with `left` the one station still linked (the link then
  // ended here), or, when it is empty, the station back to scanning.
  void expect_link_left_with(const char* left) {
    if (left[0] == '\0') {
      EXPECT_EQ(ale_link_state(), ALE_STATE_SCANNING);
      return;
    }
    EXPECT_EQ(ale_link_state(), ALE_STATE_LINKED_IDLE);
    EXPECT_EQ(ale_linked_name_list(), std::vector<std::string>{left});
    ale_abort();
    run_ms(500);
  }
};

}  // namespace vesk::test
