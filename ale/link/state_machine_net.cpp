// Link state machine: the waits of the net, group, anycall and allcall handshakes with their
// slotted responses (states 21, 22) and of the net exchanges inside a link (26, 27). Sending
// their frames (18 to 20, 23 to 25) is in state_machine_completion.cpp.
#include <algorithm>
#include <cstring>
#include <string>

#include "ale/link/amd_retry.h"
#include "ale/engine/host_reports.h"
#include "ale/link/ale_timing.h"
#include "ale/link/call_setup.h"
#include "ale/engine/events.h"
#include "ale/frames/frame_events.h"
#include "ale/frames/frame_sections.h"
#include "ale/frames/rx_parser.h"
#include "ale/link/link_state.h"
#include "ale/link/state_machine.h"
#include "ale/link/state_machine_linked.h"
#include "ale/messages/send_queue.h"
#include "ale/engine/timer.h"
#include "db/log_lines.h"
#include "radio/channel.h"
#include "radio/dispatch.h"
#include "radio/muting.h"
#include "platform/station.h"

namespace vesk {
namespace {

void go(int state) { ale_set_link_state(state); }

// A slotted responder has the caller's acknowledgement: the link stands.
void responder_linked(const std::string& caller, bool aqc) {
  ale_call_text_not_answered();
  ale_sm_linked_with(caller, aqc);
  radio_on_linked();
  ale_stop_link_timers();
  ale_ack_wait_set(0);
  ale_return_to_linked();
  ale_host_report_linked_to(caller);
}

// The caller collects one slotted response. The text the call carries goes in the
// acknowledgement: it is answered once that is out, not here.
void response_heard(const std::string& responder, bool aqc) {
  ale_called_remove(responder.c_str());
  ale_sm_linked_with(responder, aqc);
  ale_host_report_linked(responder);
}

// The members hear the call's end about three word times after its sound ended (its last word
// decoded): their slots count from there.
constexpr int64_t kCallEndHeardMs = static_cast<int64_t>(3 * kAleTwMs);

// The caller's turn after the answer slots of its net call, as the members count the slots
// (not known for other calls, in AQC-ALE or with an agreed slot width). Only the slots of the
// members whose answers were read count as answered: what is heard in another's may be a station
// that missed the call, and the acknowledgement, never given up, waits for the quiet after it.
SlotSchedule turn_after_answers(const AddressList& answered) {
  SlotSchedule turn;
  const LinkedStatesState& ls = linked_states();
  const int net = call_setup().peer_net;
  if (ale_call_type() != ALE_CALL_NET || net < 0 || ale_signalling_mode() != ALE_SIGNALLING_NORMAL ||
      ale_slot_width_flag() != 0 || ls.replies_from_ms == 0)
    return turn;
  turn.call_end_ms = ls.replies_from_ms + kCallEndHeardMs;
  turn.earlier = ale_net_answer_slots(net, ale_own_address_text(), &answered);
  turn.answers_to = ale_own_address_text();
  return turn;
}

// The responses' time is over: acknowledge those who answered, or try the next channel.
void responses_over() {
  if (ale_linked_count() > 0) {
    ale_called_from_linked();
    go(ALE_STATE_NET_WAIT_COMPLETION_OF_ACK);
    // Keyed at once, as the acknowledgement of an individual call: the members wait for its
    // first word only a little longer than the last slot lasts.
    ale_sm_key_after_answers(kKeyDownAnswerExtraMs, turn_after_answers(ale_linked_name_list()));
    return;
  }
  if (ale_call_type() == ALE_CALL_ANYCALL) {
    // Nobody answered the anycall: it is not repeated on another channel.
    ale_call_failed();
    ale_return_to_scan();
    return;
  }
  if (ale_scan_mode() == ALE_SCAN_MODE_SCANNING && ale_next_call_channel() == 0) {
    go(ALE_STATE_LISTEN_BEFORE_CALL);
    ale_sm_listen_begins();
    timer_start(TimerOwner::Link, EV_TWT_TIMER, ale_twt_period_ms());
    return;
  }
  ale_log_call_failed();
  ale_return_to_scan();
}

// A slotted wait whose time ran out during a received frame waits for the frame's end.
bool wait_for_frame_end() {
  if (ale_in_frame() == 0) return false;
  ale_ack_wait_set(1);
  return true;
}

// Less than this left of a wait is the timer's own rounding: the wait is over.
constexpr int64_t kAckLeftMinMs = 20;

bool ack_wait_taken() {
  if (ale_ack_wait() == 0) return false;
  ale_ack_wait_set(0);
  return true;
}

// A wait that ran out during a frame: the acknowledgement may follow the frame just ended.
void ack_follows_frame() {
  if (!ack_wait_taken()) return;
  linked_states().ack_grace_used = 1;
  timer_start(TimerOwner::Link, EV_TWAN_TIMER, kAckAfterLastAnswerMs);
}

// A frame of the caller this station answered that names others only: the caller sent its
// acknowledgement (or went on) without this station, which is not linked. Waiting on after it
// would take whatever the busy channel carries next for the acknowledgement, the caller's next
// net call among it.
bool caller_acknowledged_others(int event) {
  if (event != EV_FRAME_NOT_FOR_ME && event != EV_FRAME_NOT_FOR_ME_CLEAR) return false;
  const FrameContext& c = ale_frame_context();
  const char* answered = ale_first_called_address();
  return c.caller_named != 0 && answered != nullptr && answered[0] != '\0' &&
         std::strcmp(ale_frame_caller(), answered) == 0;
}

// Whether the frame for this station brought an AMD text (shown here as it ended) from a station
// linked or entered here, its ending whole: one this station can answer.
bool brought_text_from_known_station() {
  const std::string caller = ale_frame_caller();
  return ale_frame_last_amd() != nullptr && !ale_rx_ending_doubtful() && !caller.empty() &&
         ale_sm_linked_frame_partner() == caller;
}

// An AQC-ALE word ends a net exchange inside the link.
bool aqc_back_to_linked(int event) {
  if (event != EV_AQC_FRAME_BEGIN && !ale_sm_is_aqc_event(event)) return false;
  ale_return_to_linked();
  return true;
}

// The net's acknowledgement carries no acknowledgement of a data block: one owed for a block
// that a frame heard while the replies are collected brought (a member's text with ARQ, sent
// as the net call crossed it) is dropped and the block not taken, so that its sender sends it
// again. Kept, it went out in a later answer to that station, long after its sender had
// reported the text dropped.
void no_block_acknowledged() { ale_ack_sections_flush(); }

// The leeway of a reply's start after its slot's end: the member counts its slot from its own
// hearing of the call's end, and this station knows a frame has begun only once its first
// words are in.
constexpr int64_t kReplyLateMs = 3000;
// The leeway of a reply's start before its slot's start, counted without the LQA word: a member
// keys no sooner than its slot, counted from its own hearing of the call's end. A frame that
// began sooner (one already on the air as this station's call ended, heard from its tail: a
// member's scanning call to this station looks like its reply at the end) is no reply.
constexpr int64_t kReplyEarlyMs = 1000;

}  // namespace

void ale_sm_replies_begin() {
  LinkedStatesState& ls = linked_states();
  ls.replies_from_ms = station().clock().mono_ms();
  ls.reply_began_ms = 0;
  // The wait for the replies has not run out yet. A flag left from an earlier wait (an
  // acknowledgement awaited as a member, given up when the caller acknowledged others) made
  // the first reply end this wait: the acknowledgement, and the text it carries, went out over
  // the later members' slots, while their replies counted the text answered.
  ale_ack_wait_set(0);
}

bool ale_sm_reply_in_its_slot(const std::string& member) {
  const LinkedStatesState& ls = linked_states();
  const int net = call_setup().peer_net;
  if (ale_call_type() != ALE_CALL_NET || net < 0 || ale_signalling_mode() != ALE_SIGNALLING_NORMAL ||
      ale_slot_width_flag() != 0 || ls.reply_began_ms < ls.replies_from_ms || ls.replies_from_ms == 0)
    return true;
  // The members count the answers with an LQA word or without, as the call told them: the
  // longer count bounds the slot's end, the shorter its start.
  int start = 0, length = 0, earliest = 0, unused = 0;
  if (!ale_net_answer_slot_tw(net, ale_own_address_text(), member, 1, &start, &length) ||
      !ale_net_answer_slot_tw(net, ale_own_address_text(), member, 0, &earliest, &unused))
    return true;
  const int64_t at = ls.reply_began_ms - ls.replies_from_ms;
  if (at < static_cast<int64_t>(earliest * kAleTwMs) - kReplyEarlyMs) return false;
  return at <= static_cast<int64_t>((start + length) * kAleTwMs) + kReplyLateMs;
}

void ale_sm_net_wait_ack(int event) {
  switch (event) {
    case EV_AQC_CALL_HANDSHAKE:
    case EV_AQC_INLINK:
      if (ale_sm_from_the_answered(ale_frame_context().aqc.caller)) responder_linked(ale_frame_context().aqc.caller, true);
      else ack_follows_frame();
      return;
    case EV_TWAN_TIMER: {
      if (wait_for_frame_end()) return;
      // The caller hears the last slot out before it acknowledges: give its acknowledgement
      // the time to be heard beginning after the last answer ended (this station's own
      // answer may have been the last, and ended just now).
      LinkedStatesState& ls = linked_states();
      const int64_t left = ls.last_answer_end_ms + kAckAfterLastAnswerMs - station().clock().mono_ms();
      if (ls.ack_grace_used == 0 || left >= kAckLeftMinMs) {
        ls.ack_grace_used = 1;
        timer_start(TimerOwner::Link, EV_TWAN_TIMER, std::max<int>(kAckGraceMs, static_cast<int>(std::max<int64_t>(left, 0))));
        return;
      }
      ale_return_to_scan();
      return;
    }
    case EV_FRAME_FOR_ME:
      if (ale_sm_from_the_answered(ale_frame_caller())) {
        // The caller calls again (it missed this station's answer): its net call repeated, or
        // a scanning call of this station. A fresh call, which the acknowledgement, naming the
        // stations heard, is not; it is answered as from scanning.
        const int kind = ale_frame_context().kind;
        if (kind == FRAME_KIND_NET || (kind == FRAME_KIND_INDIVIDUAL && ale_frame_is_scanning_call()))
          ale_sm_accept_call(kind);
        else
          responder_linked(ale_frame_caller(), false);
        return;
      }
      // Another station's frame for this one is not the acknowledgement: the wait goes on
      // after it as after any frame.
      [[fallthrough]];
    case EV_RX_FRAME_END:
    case EV_AQC_FRAME_END:
    case EV_FRAME_NOT_FOR_ME:
    case EV_FRAME_NOT_FOR_ME_CLEAR:
    case EV_FRAME_FOR_ME_CLEAR:
    case EV_FRAME_GLOBAL_CLEAR:
    case EV_RESET_MODEM:
      // An answer heard past the computed wait has ended (or any other frame, also one that
      // ends with a clear): the acknowledgement follows it.
      // (A frame naming others only is told as soon as it is known, its end comes later.)
      if (event == EV_FRAME_NOT_FOR_ME && ale_frame_context().end_handled == 0) return;
      if (caller_acknowledged_others(event)) {
        ale_return_to_scan();
        return;
      }
      if (event != EV_RESET_MODEM) linked_states().last_answer_end_ms = station().clock().mono_ms();
      ack_follows_frame();
      return;
    default:
      return;
  }
}

void ale_sm_net_wait_response(int event) {
  switch (event) {
    case EV_RX_FRAME_BEGIN:
      linked_states().reply_began_ms = station().clock().mono_ms();
      return;
    case EV_FRAME_FOR_ME:
      no_block_acknowledged();
      // Only a station called answers: a caller word garbled by overlapping replies, or
      // another station's frame for this one, links no one; nor does a member's own call to
      // this station (a scanning call, its address repeated) or its own text (a DTM or DBM
      // message, not an answer's acknowledgement of one), which wait for an answer of their own
      // and take the net's acknowledgement for no link.
      if (ale_sm_station_answers_the_call(ale_frame_caller(), false) && !ale_frame_is_scanning_call() &&
          (ale_data_message() == 0 || ale_ack_in_frame() != 0) && ale_sm_reply_in_its_slot(ale_frame_caller()))
        response_heard(ale_frame_caller(), false);
      if (ack_wait_taken()) responses_over();
      return;
    case EV_AQC_CALL_HANDSHAKE:
      response_heard(ale_frame_context().aqc.caller, true);
      if (ack_wait_taken()) responses_over();
      return;
    case EV_TWRN_TIMER:
      // The last slot's answer is still coming in (its end is known one word after its last
      // word): hear it out instead of keying over it.
      if (wait_for_frame_end()) return;
      responses_over();
      return;
    case EV_RESET_MODEM:
      responses_over();
      return;
    case EV_RX_FRAME_END:
    case EV_AQC_FRAME_END:
    case EV_FRAME_NOT_FOR_ME:
    case EV_FRAME_NOT_FOR_ME_CLEAR:
    case EV_FRAME_FOR_ME_CLEAR:
    case EV_FRAME_GLOBAL_CLEAR:
      if (ack_wait_taken()) responses_over();
      return;
    default:
      return;
  }
}




void ale_sm_net_linked_wait_ack(int event) {
  switch (event) {
    case EV_FRAME_FOR_ME: {
      // Only the caller this station answered acknowledges its answer; another station's frame
      // for it (its own net call, say) is not the acknowledgement, and links no one: the wait
      // goes on after it as after any frame. One that brought a text from a station known here
      // ends the wait, and is answered as in the link: the text was shown, and unanswered its
      // sender reported it failed. The caller's acknowledgement, if it follows, is answered in
      // its turn.
      if (!ale_sm_from_the_answered(ale_frame_caller())) {
        const bool text_to_answer = brought_text_from_known_station();
        if (!ack_wait_taken() && !text_to_answer) return;
        ale_ack_wait_set(0);
        ale_answer_unacknowledged();
        ale_return_to_linked();
        if (text_to_answer) ale_sm_linked_idle(event);
        return;
      }
      if (ale_frame_context().kind == FRAME_KIND_NET) {
        // The caller's next net call (the acknowledgement names the stations heard, never the
        // net): the answer went unacknowledged, and the new call is answered as in the link.
        ale_answer_unacknowledged();
        ale_return_to_linked();
        ale_sm_linked_idle(event);
        return;
      }
      // The caller acknowledged this station's answer: a caller outside the link (its net call
      // heard inside this one) is linked now, as it linked this station.
      const std::string caller = ale_sm_linked_frame_partner();
      if (!caller.empty()) ale_sm_linked_with(caller, false, LinkEntry::Joined);
      ale_stop_link_timers();
      ale_ack_wait_set(0);
      ale_return_to_linked();
      return;
    }
    case EV_TWAN_TIMER:
      if (wait_for_frame_end()) return;
      if (linked_states().ack_grace_used == 0) {
        // As after a net call: the caller hears the last reply out before it acknowledges,
        // and inside a link that reply may run past its slot by its sender's keying.
        linked_states().ack_grace_used = 1;
        timer_start(TimerOwner::Link, EV_TWAN_TIMER, 2 * kAckGraceMs);
        return;
      }
      ale_answer_unacknowledged();
      ale_return_to_linked();
      return;
    case EV_FRAME_FOR_ME_CLEAR: {
      // A linked station left: with others left, its clear ends its frame as a frame end. The
      // caller's clear of this station ends the wait: no acknowledgement follows it.
      const bool caller_cleared = ale_sm_from_the_answered(ale_sm_linked_frame_partner());
      if (ale_sm_peer_cleared()) return;
      if (caller_cleared) {
        ale_answer_unacknowledged();
        ale_return_to_linked();
        return;
      }
      [[fallthrough]];
    }
    case EV_RX_FRAME_END:
    case EV_FRAME_NOT_FOR_ME:
    case EV_FRAME_NOT_FOR_ME_CLEAR:
    case EV_RESET_MODEM:
      // A frame naming others only is told as soon as it is known; its end comes later.
      if (event == EV_FRAME_NOT_FOR_ME && ale_frame_context().end_handled == 0) return;
      if (caller_acknowledged_others(event)) {
        // The caller acknowledged the others only: this station's answer was not heard.
        ale_ack_wait_set(0);
        ale_answer_unacknowledged();
        ale_return_to_linked();
        return;
      }
      // The wait ran out during a frame (another station's call, say): the caller, which keys
      // its acknowledgement only once that frame is over, sends it now. Taken for a failure at
      // the frame's end, the acknowledgement that followed linked the caller alone.
      if (!ack_wait_taken()) return;
      if (event == EV_RESET_MODEM) {
        ale_answer_unacknowledged();
        ale_return_to_linked();
        return;
      }
      linked_states().ack_grace_used = 1;
      timer_start(TimerOwner::Link, EV_TWAN_TIMER, kAckAfterLastAnswerMs);
      return;
    default:
      aqc_back_to_linked(event);
      return;
  }
}

void ale_sm_net_linked_wait_response(int event) {
  LinkedStatesState& ls = linked_states();
  auto key_ack = [&ls] {
    ls.key_after_reply = 0;
    if (ls.repliers.empty()) {
      // Nobody replied: an acknowledgement would acknowledge no one, and stations outside
      // the link would hear it as a net call and answer it, their answers never acknowledged.
      ale_amd_handshake_failed();
      ale_return_to_linked();
      return;
    }
    // The AMD text the call carried was answered: it is no longer in hand, to be named failed
    // by a later exchange or at the shut-down.
    ale_amd_handshake_answered();
    // The acknowledgement names the stations heard, as after a net call from scanning: a
    // member whose reply was not heard does not take it for its own, nor does a member that
    // missed the frame take it for a new net call.
    if (ale_signalling_mode() == ALE_SIGNALLING_NORMAL) ale_set_called_list(ls.repliers);
    go(ALE_STATE_NET_LINKED_WAIT_COMPLETION_OF_ACK);
    ale_sm_key_after_answers(kKeyDownExtraMs, turn_after_answers(ls.repliers));
  };
  switch (event) {
    case EV_RX_FRAME_BEGIN:
      ls.reply_began_ms = station().clock().mono_ms();
      return;
    case EV_FRAME_FOR_ME:
      no_block_acknowledged();
      {
        // A member's own net call, or its own text, come in a reply's slot (it never heard this
        // call): no reply, which would count this frame's text answered by a station that never
        // had it. With no reply heard yet, the call went unanswered (its retry), and the
        // member's frame is answered as in the link.
        const bool own_call = ale_frame_context().kind == FRAME_KIND_NET;
        if (ls.repliers.empty() && (own_call || brought_text_from_known_station())) {
          ls.key_after_reply = 0;
          timer_stop(EV_TWRN_TIMER);
          ale_amd_handshake_failed();
          ale_return_to_linked();
          ale_sm_linked_idle(event);
          return;
        }
        // Only the called stations' frames are replies: a linked station's own frame heard in
        // the wait (a text it sends, say) is not acknowledged as one, nor does it make the
        // net's acknowledgement go out when no member replied. A member's own text (a DTM or
        // DBM block, not a reply's acknowledgement of one: its frame crossed this station's)
        // and its scanning call are no replies either: taken for one, the text this frame
        // carried was counted answered by a member that never heard it.
        if (!own_call && ale_sm_frame_answers_the_call(false) && !ale_frame_is_scanning_call() &&
            (ale_data_message() == 0 || ale_ack_in_frame() != 0) &&
            ale_sm_reply_in_its_slot(ale_sm_linked_frame_partner())) {
          const std::string replier = ale_sm_linked_frame_partner();
          if (std::find(ls.repliers.begin(), ls.repliers.end(), replier) == ls.repliers.end())
            ls.repliers.push_back(replier);
          log_respond(ale_frame_caller());
          ale_sm_link_with_answering_station(false);
        } else if (!ls.repliers.empty() && brought_text_from_known_station() &&
                   ale_signalling_mode() == ALE_SIGNALLING_NORMAL) {
          // A linked station's own text to this station, heard once the replies have begun, was
          // shown here: the acknowledgement that ends the wait names its sender too, and is its
          // answer. Left out of it, the sender heard no answer and reported the text failed.
          const std::string sender = ale_sm_linked_frame_partner();
          if (std::find(ls.repliers.begin(), ls.repliers.end(), sender) == ls.repliers.end())
            ls.repliers.push_back(sender);
        }
      }
      dtm_dbm_acks_from(ale_frame_caller());
      if (ls.key_after_reply != 0) key_ack();
      return;
    case EV_TWRN_TIMER:
      // The last reply may run past the computed wait: its end is heard before keying.
      if (ale_in_frame() != 0) {
        ls.key_after_reply = 1;
        return;
      }
      key_ack();
      return;
    case EV_FRAME_FOR_ME_CLEAR:
      // A linked station left: the replies of the others are still heard and acknowledged.
      if (ale_sm_peer_cleared()) return;
      [[fallthrough]];
    case EV_RX_FRAME_END:
    case EV_FRAME_NOT_FOR_ME:
    case EV_FRAME_NOT_FOR_ME_CLEAR:
      if (ls.key_after_reply != 0) key_ack();
      return;
    case EV_RESET_MODEM:
      ale_return_to_linked();
      return;
    case EV_AQC_FRAME_BEGIN:
      // An AQC-ALE reply is heard out, not cut off by a reset at its first word: its end
      // raises its own event, and the acknowledgement it carries is read by then.
      return;
    default:
      if (aqc_back_to_linked(event)) ls.key_after_reply = 0;
      return;
  }
}

}  // namespace vesk
