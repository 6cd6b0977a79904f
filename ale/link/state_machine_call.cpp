// Link state machine: listening before a call, and the waits of the individual three-way
// handshake up to the link for the caller (states 5, 10) and the responder (9). Sending the
// call, the response and the acknowledgement (6, 7, 8) is in state_machine_completion.cpp.
#include <algorithm>
#include <string>

#include "ale/engine/host_reports.h"
#include "ale/link/ale_timing.h"
#include "ale/link/aqc_rx.h"
#include "ale/link/call_setup.h"
#include "ale/link/heard_net_call.h"
#include "ale/engine/events.h"
#include "ale/frames/frame_events.h"
#include "ale/frames/frame_sections.h"
#include "ale/link/link_state.h"
#include "ale/link/state_machine.h"
#include "ale/link/state_machine_linked.h"
#include "ale/link/state_machine_states.h"
#include "ale/engine/timer.h"
#include "ale/frames/voice_id.h"
#include "ale/words/linking_protection.h"
#include "ale/words/word_rx.h"
#include "db/log.h"
#include "db/scan.h"
#include "db/log_lines.h"
#include "modem/channel_access.h"
#include "modem/fsk8.h"
#include "modem/sound_card.h"
#include "platform/hook.h"
#include "platform/station.h"
#include "radio/channel.h"
#include "radio/dispatch.h"
#include "radio/muting.h"

namespace vesk {
namespace {

void go(int state) { ale_set_link_state(state); }

// The responder has the caller's acknowledgement: the link stands.
void responder_linked(const std::string& caller, bool aqc) {
  ale_call_text_not_answered();
  ale_sm_linked_with(caller, aqc);
  radio_on_linked();
  call_hook(link_state().hooks.data_link_up, caller.c_str(), true);
  ale_return_to_linked();
  ale_host_report_linked_to(caller);
}

// The caller has the response: acknowledge it. The text the call carries goes in the
// acknowledgement: it is answered once that is out.
void caller_answered(const std::string& responder, bool aqc, int extra_ms) {
  ale_called_remove(responder.c_str());
  ale_sm_linked_with(responder, aqc);
  go(ALE_STATE_IND_WAIT_COMPLETION_OF_ACK);
  ale_sm_key(extra_ms);
}

// The individual call heard is answered with a response (an AQC-ALE call: to the caller its
// pair named).
void answer_call(bool aqc = false) {
  if (aqc) {
    ale_sm_set_addresses_from_probe();
    ale_set_frame_kind(FRAME_KIND_INDIVIDUAL);
  } else {
    ale_sm_set_addresses_from_frame();
  }
  ale_stop_link_timers();
  ale_ack_in_frame_clear();
  go(ALE_STATE_IND_WAIT_COMPLETION_OF_RESPONSE);
  ale_queue_motd();
  ale_sm_key();
}

// Whether `responder` answers this station's individual call: it is the address called (a
// response whose caller word was garbled or cut off links no one).
bool answers_the_call(const std::string& responder) {
  if (ale_call_class() != CALL_CLASS_INDIVIDUAL) return true;
  for (const std::string& a : ale_called_list())
    if (a == responder) return true;
  return false;
}

// Whether the listen before the call answers the frame for this station: the station called
// calls this one.
bool listen_answers_frame() {
  return state_machine().listen_busy && ale_frame_context().kind == FRAME_KIND_INDIVIDUAL &&
         answers_the_call(ale_frame_caller());
}

// Whether the wait for the response takes the frame for this station: the response, a net call
// of the station called, a polled station's answer.
bool wait_response_takes_frame() { return ale_call_type() == ALE_CALL_POLL || answers_the_call(ale_frame_caller()); }

// A serial-tone transmission heard on the channel during the listen, or one that ended so
// shortly before that the next of its exchange is still to come.
bool serial_tone_heard() {
  return m110_heard_within(db_current_channel_index(), ale_twt_period_ms() + kSerialToneTurnaroundMs);
}

}  // namespace

void ale_sm_word_heard() {
  StateMachineState& m = state_machine();
  if (ale_link_state() != ALE_STATE_LISTEN_BEFORE_CALL || m.listen_busy) return;
  // A word of a frame that began before the listen: the channel is as busy as with a frame
  // begun during it, and the frame is heard out the same way.
  m.listen_busy = true;
  timer_start(TimerOwner::Link, EV_TWT_TIMER, kListenBusyHearOutMs);
}

bool ale_sm_frame_for_me_unanswered() {
  switch (ale_link_state()) {
    case ALE_STATE_LISTEN_BEFORE_CALL:
      return !listen_answers_frame();
    case ALE_STATE_IND_WAIT_RESPONSE:
      return !wait_response_takes_frame();
    default:
      return false;
  }
}

void ale_sm_listen_before_call(int event) {
  StateMachineState& m = state_machine();
  switch (event) {
    case EV_VOICE_DETECTED:
      // The channel is busy.
      timer_stop(EV_TWT_TIMER);
      ale_sm_next_channel_or_fail(false);
      return;
    case EV_RX_FRAME_BEGIN:
      // The channel is busy; the frame is heard out, since the station called may be calling
      // this one at the same moment (two stations that call each other would otherwise leave
      // each other's channel every time, and never meet).
      m.listen_busy = true;
      timer_start(TimerOwner::Link, EV_TWT_TIMER, kListenBusyHearOutMs);
      return;
    case EV_FRAME_FOR_ME:
      if (listen_answers_frame()) {
        // The station called calls this one: its call is answered instead.
        m.listen_busy = false;
        timer_stop(EV_TWT_TIMER);
        answer_call();
        return;
      }
      // Another station's frame for this one is not answered: the call goes on, elsewhere or
      // later, and to another station. An acknowledgement owed for a block the frame brought
      // is dropped (the block is not shown), never sent later in a frame to somebody else.
      ale_ack_sections_flush();
      [[fallthrough]];
    case EV_RX_FRAME_END:
    case EV_FRAME_NOT_FOR_ME:
    case EV_FRAME_NOT_FOR_ME_CLEAR:
    case EV_FRAME_FOR_ME_CLEAR:
    case EV_FRAME_GLOBAL_CLEAR:
    case EV_RX_THIS_IS_SOUND:
    case EV_RX_THIS_WAS_SOUND:
    case EV_RESET_MODEM:
      if (!m.listen_busy) return;
      timer_stop(EV_TWT_TIMER);
      ale_sm_next_channel_or_fail(false);
      return;
    case EV_TWT_TIMER:
      if (m.listen_busy) {
        // The busy channel's frame was not heard to its end.
        ale_sm_next_channel_or_fail(false);
        return;
      }
      if (serial_tone_heard()) {
        // A transfer is on the air here (its transmissions alternate with short pauses): the
        // call goes to the next channel, or fails, as over a frame heard.
        log_printf("[%s][%s][CHANNEL BUSY: SERIAL-TONE TRANSMISSION HEARD]\n", log_time_stamp().c_str(),
                   log_current_channel_stamp().c_str());
        ale_sm_next_channel_or_fail(false);
        return;
      }
      if (m.key_held) {
        // Still waiting for the channel: the listen goes on.
        timer_start(TimerOwner::Link, EV_TWT_TIMER, ale_twt_period_ms());
        return;
      }
      if (lp_tx_key_missing()) {
        // Nothing can be sent on this channel: the call goes on to the next, or fails.
        if (!m.lp_refusal_logged) lp_log_no_key();
        m.lp_refusal_logged = true;
        ale_sm_next_channel_or_fail(false);
        return;
      }
      {
        // The call goes once the transmitter finds the channel free (the listen goes on until
        // then: what is heard meanwhile makes it busy); given up, to the next channel or failed.
        const int type = ale_call_type();
        if (type == ALE_CALL_INDIVIDUAL || type == ALE_CALL_POLL)
          ale_sm_key_after_listen(ALE_STATE_IND_WAIT_COMPLETION_OF_CALL);
        else if (type >= ALE_CALL_NET && type <= ALE_CALL_ALLCALL)
          ale_sm_key_after_listen(ALE_STATE_NET_WAIT_COMPLETION_OF_CALL);
        if (m.key_held) timer_start(TimerOwner::Link, EV_TWT_TIMER, ale_twt_period_ms());
      }
      return;
    default:
      return;
  }
}

namespace {

// A frame of another station (a call or a clear between others, or one naming this station)
// is not the acknowledgement and ends nothing: the wait goes on for the reply time after it.
void ack_wait_on() { ale_sm_wait_on(EV_TWR_TIMER, ale_twr_period_ms()); }

// A 141A frame for this station in the wait for the acknowledgement.
void ack_wait_frame_for_me(int event, bool listening_for_next) {
  if (!ale_sm_from_the_answered(ale_frame_caller())) {
    // Another station's call: answered once the wait has become a mere listen.
    if (listening_for_next && ale_frame_context().kind == FRAME_KIND_INDIVIDUAL) answer_call();
    else ack_wait_on();
  } else if (ale_frame_context().kind == FRAME_KIND_NET) {
    // The caller calls a net of this station's (its acknowledgement never went, or was
    // lost): a fresh call, which the acknowledgement, naming this station, is not. It is
    // answered in this station's slot.
    ale_sm_accept_call(FRAME_KIND_NET);
  } else if (ale_frame_is_scanning_call() && ale_frame_context().kind == FRAME_KIND_INDIVIDUAL) {
    // The caller gave up on the response and calls again: a fresh call, not the
    // acknowledgement. It is answered as the first was.
    answer_call();
  } else {
    responder_linked(ale_frame_caller(), false);
    if (listening_for_next) ale_linked_states_handle(event);
  }
}

// An AQC-ALE frame recognised in the wait for the acknowledgement.
void ack_wait_aqc_frame(int event, bool listening_for_next) {
  const AqcProbeInfo& info = ale_frame_context().aqc;
  const std::string caller = info.caller;
  const bool a_call = event == EV_AQC_CALL_HANDSHAKE && info.called_named != 0 && info.net_call == 0;
  if (!ale_sm_from_the_answered(caller)) {
    if (listening_for_next && a_call) answer_call(true);
    else ack_wait_on();
  } else if (a_call) {
    // The caller names this station before itself: it missed the response and calls
    // again. The acknowledgement is its pair alone; a call is answered as the first was.
    answer_call(true);
  } else if (event == EV_AQC_INLINK && aqc_rx_inlink_ends_link(aqc_rx_last_inlink())) {
    ale_link_cleared(caller.c_str());
    ale_return_to_scan();
  } else {
    responder_linked(caller, true);
    // An in-link frame is never the acknowledgement: the caller's next frame, answered as
    // in the link.
    if (event == EV_AQC_INLINK) ale_linked_states_handle(event);
  }
}

// The reply time ran out with no acknowledgement.
void ack_wait_timed_out(bool listening_for_next) {
  StateMachineState& m = state_machine();
  if (ale_sm_reply_wait_catches_up(EV_TWR_TIMER)) return;
  if (ale_sm_wait_may_go_on() && ale_rx_reply_coming_in()) {
    ack_wait_on();
    return;
  }
  // After a frame heard unread, the acknowledgement garbled, the caller may be linked: the
  // station listens here for the caller's next frame, as long as the caller's link can
  // stand idle. So it does in AQC-ALE with nothing heard at all (the acknowledgement is two
  // words, lost whole in a fade): the caller's in-link frames are not heard while scanning,
  // and its call, should it have missed the response, comes back to this channel and is
  // answered here. A 141A caller's next frame reaches a scanning station: it scans again.
  const int64_t now = station().clock().mono_ms();
  const bool aqc = ale_signalling_mode() == ALE_SIGNALLING_ALTERNATE;
  if ((m.ack_wait_unread_frame || aqc) && !listening_for_next)
    m.ack_wait_listen_until_ms = now + std::min(ale_twa_period_ms(), kNextFrameListenLongestMs);
  aqc_rx_await_acknowledgement();
  if (m.ack_wait_listen_until_ms > now) {
    timer_start(TimerOwner::Link, EV_TWR_TIMER, static_cast<int>(m.ack_wait_listen_until_ms - now));
    return;
  }
  ale_return_to_scan();
}

// A 141A acknowledgement read in part. On a fading channel the acknowledgement comes through in
// part: its TO words lost or misread, or its caller's address cut after its first words, while
// what was read names this station and its caller. The caller linked on the response; left
// without the acknowledgement, this station would not. So a frame in the first wait for it that
// ends in a TIS address and carries nothing else is taken for it when its caller is the station
// answered, whole, and each address it called, as far as read, begins as this station's own; or,
// in a frame for this station that is not a fresh scanning call, when its caller is the first
// words of the station answered.
bool ack_read_in_part(int event) {
  const FrameContext& c = ale_frame_context();
  const char* answered = ale_first_called_address();
  if (answered == nullptr || answered[0] == '\0' || c.caller_named == 0 || c.ending != kEndingTis) return false;
  if (c.amd_count > 0 || ale_data_message() != 0 || (c.kind != FRAME_KIND_NONE && c.kind != FRAME_KIND_INDIVIDUAL))
    return false;
  const std::string caller(c.caller.data()), whole(answered);
  if (event == EV_FRAME_FOR_ME)
    return !ale_frame_is_scanning_call() && caller.size() >= 3 && caller.size() % 3 == 0 &&
           caller.size() < whole.size() && whole.compare(0, caller.size(), caller) == 0;
  if (caller != whole) return false;
  const std::string own_first = std::string(ale_own_address_text()).substr(0, 3);
  if (own_first.empty()) return false;
  auto begins_as_own = [&own_first](const char* called) { return std::string(called).rfind(own_first, 0) == 0; };
  for (int i = 0; i < std::min(c.called_count, kFrameCalledMax); ++i)
    if (!begins_as_own(c.called[static_cast<std::size_t>(i)].data())) return false;
  for (const std::string& a : c.closed_cycle)
    if (!begins_as_own(a.c_str())) return false;
  return true;
}

}  // namespace

void ale_sm_wait_ack(int event) {
  StateMachineState& m = state_machine();
  // Once the reply time has run out after an unread frame, the responder listens for the
  // caller's next frame: a frame of the caller's for this station says that the link stands
  // there, and is then taken as the linked station takes it (answered, its texts shown once).
  const bool listening_for_next = m.ack_wait_listen_until_ms != 0;
  if ((event == EV_FRAME_FOR_ME || event == EV_FRAME_NOT_FOR_ME || event == EV_RX_FRAME_END) && !listening_for_next &&
      ack_read_in_part(event)) {
    m.ack_wait_frame_read = true;
    responder_linked(ale_first_called_address(), false);
    return;
  }
  switch (event) {
    case EV_RX_FRAME_BEGIN:
    case EV_AQC_FRAME_BEGIN:
      m.ack_wait_frame_read = false;
      timer_stop(EV_TWR_TIMER);
      return;
    case EV_FRAME_FOR_ME:
      m.ack_wait_frame_read = true;
      ack_wait_frame_for_me(event, listening_for_next);
      return;
    case EV_FRAME_FOR_ME_CLEAR:
    case EV_FRAME_GLOBAL_CLEAR:
      m.ack_wait_frame_read = true;
      if (!ale_sm_from_the_answered(ale_frame_caller())) {
        ack_wait_on();
        return;
      }
      // The caller ended the call instead of acknowledging it: nothing was linked.
      ale_link_cleared(ale_frame_caller());
      ale_return_to_scan();
      return;
    case EV_AQC_CALL_HANDSHAKE:
    case EV_AQC_INLINK:
      m.ack_wait_frame_read = true;
      ack_wait_aqc_frame(event, listening_for_next);
      return;
    case EV_FRAME_NOT_FOR_ME:
    case EV_FRAME_NOT_FOR_ME_CLEAR:
    case EV_AQC_NOT_FOR_ME:
      m.ack_wait_frame_read = true;
      ack_wait_on();
      return;
    case EV_RX_FRAME_END:
    case EV_AQC_FRAME_END:
      // The frame whose beginning stopped the wait was not the acknowledgement. One that ended
      // unread was the acknowledgement garbled, most likely: the caller may be linked.
      if (!m.ack_wait_frame_read) m.ack_wait_unread_frame = true;
      m.ack_wait_frame_read = true;
      ack_wait_on();
      return;
    case EV_TWR_TIMER:
      ack_wait_timed_out(listening_for_next);
      return;
    case EV_RESET_MODEM:
      ale_return_to_scan();
      return;
    default:
      // A call asked for while the station only listens goes out from here, as from scanning.
      if (listening_for_next && (ale_sm_is_initiate(event) || event == EV_INITIATE_POLL)) ale_sm_start_call(event);
      return;
  }
}

bool ale_sm_listening_for_next_frame() {
  return ale_link_state() == ALE_STATE_IND_WAIT_ACK && state_machine().ack_wait_listen_until_ms != 0;
}

void ale_sm_wait_response(int event) {
  switch (event) {
    case EV_RX_FRAME_BEGIN:
    case EV_AQC_FRAME_BEGIN:
      timer_stop(EV_TWRT_TIMER);
      return;
    case EV_FRAME_FOR_ME:
      if (ale_frame_context().kind == FRAME_KIND_NET && answers_the_call(ale_frame_caller())) {
        // The station called calls a net of this station's instead of answering: that is no
        // response (taken for one, this station linked alone). Its call is answered in this
        // station's slot, and links the two as the net's.
        ale_sm_accept_call(FRAME_KIND_NET);
      } else if (ale_call_type() == ALE_CALL_POLL) {
        // A polled station's answer ends the exchange: the LQA answer and a clear.
        ale_poll_answer();
        ale_end_calls_with_twas();
        log_polled(ale_frame_caller());
        go(ALE_STATE_LINKED_BRINGING_DOWN_LINK);
        ale_sm_key();
      } else if (answers_the_call(ale_frame_caller())) {
        caller_answered(ale_frame_caller(), false, kKeyDownAnswerExtraMs);
      } else {
        // Another station's frame for this one is not answered: an acknowledgement owed for a
        // block it brought is dropped, not sent later in an answer to somebody else.
        ale_ack_sections_flush();
        ale_sm_next_channel_or_fail(true);
      }
      return;
    case EV_AQC_CALL_HANDSHAKE:
      if (answers_the_call(ale_frame_context().aqc.caller))
        caller_answered(ale_frame_context().aqc.caller, true, kKeyDownExtraMs);
      else
        ale_sm_next_channel_or_fail(true);
      return;
    case EV_FRAME_FOR_ME_CLEAR:
      ale_link_cleared(ale_frame_caller());
      // The call ends unanswered: the AMD text it carried is said failed, as with a call failed.
      ale_call_text_not_answered();
      ale_return_to_scan();
      return;
    case EV_TWRT_TIMER:
      // A receiver that lags the clock may not have heard the response yet.
      if (ale_sm_reply_wait_catches_up(EV_TWRT_TIMER)) return;
      // Nor one whose first words are on the air as the wait runs out: given up now, the call
      // would go out again over the response, which the station called takes for the
      // acknowledgement of this one.
      if (ale_sm_wait_may_go_on() && ale_rx_reply_coming_in()) {
        ale_sm_wait_on(EV_TWRT_TIMER, ale_twr_period_ms());
        return;
      }
      ale_sm_next_channel_or_fail(true);
      return;
    case EV_RX_FRAME_END:
    case EV_FRAME_NOT_FOR_ME:
    case EV_FRAME_NOT_FOR_ME_CLEAR:
    case EV_AQC_FRAME_END:
    case EV_AQC_NOT_FOR_ME:
      // Another station's frame, or a piece of one, is not the response and ends nothing: the
      // response may still follow it, and the wait goes on for the reply time after it.
      ale_sm_wait_on(EV_TWRT_TIMER, ale_twr_period_ms());
      return;
    case EV_RESET_MODEM:
      ale_sm_next_channel_or_fail(true);
      return;
    default:
      return;
  }
}

}  // namespace vesk
