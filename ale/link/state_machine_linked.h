// The link state machine's linked states and net handshakes (states 11 to 27): LINKED IDLE
// and the exchanges inside a link, the link's own clear, and the net, group, anycall and
// allcall calls with their slotted responses.
//
// The handler plugs into the state machine's dispatch as its `linked_states` step and runs
// on the engine's worker after the common steps of every event. An event that a state does not
// list does nothing there. Each transition sets the new state before any action that may
// raise a nested event.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vesk {

// Re-sent initiates while a frame is being received: 5000 ms plus 100 ms times 0 to 15.
inline constexpr int kInitiateRetryMs = 5000;
// How often a frame put off for the station's own serial-tone transmission looks for its end.
inline constexpr int kOwnTransmissionLookMs = 200;
inline constexpr int kInitiateRetryStepMs = 100;
inline constexpr int kInitiateRetrySteps = 16;
inline constexpr int kDataFrameDelayMs = 20;   // a traffic section waits this long
inline constexpr int kSendPollMs = 100;        // the DTM/DBM send queue's polling period
// After a frame that got no answer, the next send step waits 0 to 4 slots more, drawn per
// station: two stations whose frames collided do not repeat them at the same moment again. A
// slot outlasts the time a station takes to key and to have its first word heard, so that
// repeats in different slots never collide: the later one finds the earlier frame under way.
inline constexpr int kRepeatSpreadStepMs = 1800;
inline constexpr int kRepeatSpreadSteps = 5;
// A station whose own frame ended an exchange lets the peer that heard it take the next turn:
// its own next send step waits until the peer's frame, begun at once, would have been heard
// (the peer hears the end, keys, sends its first word, and that word is decoded here).
inline constexpr int kPeerTurnMs = 3000;
// A clear asked for while an exchange is under way is tried again this often until it can go.
inline constexpr int kClearPutOffMs = 1000;
// A station outside the link called by a frame that went unanswered answers from scanning, late,
// within this long of the wait's end.
inline constexpr int kLateAnswerMs = 20000;

// What the in-link AQC-ALE word asks of the station.
enum InlinkAnswer : int {
  INLINK_NO_ANSWER = 0,
  INLINK_ANSWER_RESPONSE = 1,  // an individual response
  INLINK_ANSWER_SLOTTED = 2,   // a slotted (net) response
};

// A slotted responder's last wait for the caller's acknowledgement: one word time, its
// detection and one word time of margin, for an acknowledgement that begins as the computed
// wait runs out (the caller keys it only once the last answer is over, and its first word is
// decoded only a word time after it begins).
inline constexpr int kAckGraceMs = 1176;
// A slotted responder waits at least this long after the last answer it heard end (its own or
// another member's) before it gives up the caller's acknowledgement: the caller hears that
// answer's end, keys, and the acknowledgement's first words take their time to be decoded,
// longer at a receiver that was itself keyed a moment before.
inline constexpr int kAckAfterLastAnswerMs = 3 * kAckGraceMs;

struct LinkedStatesState {
  // The spread of re-sent initiates, repeated frames and call retries: seeded by
  // ale_sm_random_seed, or at first use from the own address (and, on real time, the clock),
  // so that two stations draw different spreads.
  uint64_t random_state = 0x2545F4914F6CDD1DULL;
  bool random_seeded = false;
  // Until then (monotonic ms) the peer has the turn: this station's initiates wait.
  int64_t peer_turn_until_ms = 0;
  int ack_grace_used = 0;
  // When the last answer a slotted responder heard (or sent) ended (monotonic ms).
  int64_t last_answer_end_ms = 0;
  // A net caller whose reply wait ran out while a reply was still being heard keys its
  // acknowledgement once that reply has ended.
  int key_after_reply = 0;
  // The stations that replied to a net caller's frame inside the link: its acknowledgement
  // goes to them, and with none there is nothing to acknowledge.
  std::vector<std::string> repliers;
  // A net caller's wait for the slotted replies: when its call ended, and when the frame heard
  // last began (monotonic ms; 0: none yet).
  int64_t replies_from_ms = 0;
  int64_t reply_began_ms = 0;
  // A station answering a net frame in its slot: the acknowledgements owed to the frame's
  // sender when the wait for the slot began (those of blocks from others heard since are not).
  int slot_acks = 0;
  // The last clear asked for: the frame's addresses and end-of-link switch as they were set for
  // it (the exchanges it waits for set their own), and whether it has been put off.
  std::vector<std::string> clear_called;
  std::string clear_own;
  int clear_end_link = 0;
  bool clear_put_off = false;
  // The sends asked for inside the link and not yet out: each one's initiate event, the
  // frame's addresses set for it, and the generation of the initiate's timer that takes it up
  // (a send started anew since has its own); when it was first put off for what the channel
  // carries (INT64_MIN: it was not).
  struct KeptSend {
    int event = 0;
    uint64_t generation = 0;
    std::vector<std::string> called;
    std::string own;
    int64_t channel_since_ms = INT64_MIN;
    // Its ask for the channel, held by the transmitter (radio/transmitter.h): the ticket, the
    // ask's number, and the answer once come (let go: it is sent when its event comes again;
    // given up: it goes unanswered).
    uint64_t ticket = 0;
    uint64_t ask = 0;
    bool granted = false;
    bool given_up = false;
    // Asked for as the link's own send (ale_sm_send_asked): it ends with the link.
    bool of_the_link = false;
  };
  uint64_t send_asks = 0;
  std::vector<KeptSend> kept_sends;
  // The station outside the link whose answer to this station's frame did not come in the
  // wait, and until when (monotonic ms) its late answer is taken.
  std::string late_answer_from;
  int64_t late_answer_until_ms = 0;
  // The linked station whose scanning call this station answers: it calls anew, and the
  // acknowledgement makes a new link (logged again).
  std::string fresh_call_from;
  // The wait for the answer to this station's frame inside the link: when it began (the frame
  // ended), and when the frame heard in it last began (monotonic ms; -1: none yet).
  int64_t answer_wait_from_ms = 0;
  int64_t answer_began_ms = -1;
};

LinkedStatesState& linked_states();

// The state's own handling of one event in states 11 to 27.
void ale_linked_states_handle(int event);

// Per-state handlers.
void ale_sm_linked_idle(int event);                      // 11
void ale_sm_linked_wait_completion_of_initial(int event);  // 12
void ale_sm_linked_wait_ack(int event);                  // 15
void ale_sm_linked_wait_response(int event);             // 16
void ale_sm_net_wait_ack(int event);                     // 21
void ale_sm_net_wait_response(int event);                // 22
void ale_sm_net_linked_wait_ack(int event);              // 26
void ale_sm_net_linked_wait_response(int event);         // 27

// A clear was asked for (its addresses are set): they are kept for the clear's frame.
void ale_sm_clear_asked();
// A send inside the link was asked for (its addresses are set, its initiate `event` started):
// they are kept for its frame, however long it is put off, whoever is answered meanwhile.
void ale_sm_send_asked(int event);
// Back in a scanning state: a send of the link put off (a text, traffic) ends with the link,
// which reported it failed or dropped; a call put off goes on as a call of its own. Left
// running, the send's initiate started a call of its kind to whatever the call state named by
// then (the net just cleared, called as one station).
void ale_sm_link_sends_end();
// A call starts on initiate `event`: one that a link put off goes to the addresses it was asked
// with.
void ale_sm_link_call_addresses(int event);
// EV_INITIATE_CLEAR outside LINKED IDLE: true when it is taken here. During an exchange it is
// put off until the exchange is over; when the link has gone meanwhile, it is reported refused.
bool ale_sm_clear_put_off();

// Steps shared by the linked and net states.
// The frame of a linked state (or the net caller's acknowledgement) was given up, its key held
// for the channel too long (ale_sm_key_given_up): a frame of this station's goes unanswered (its
// retry, or its failure line), an answer is not sent and the link stands; a clear is not sent,
// and the link stands with the stations it was not for (none left: this station leaves it).
void ale_sm_linked_frame_given_up();
// A net caller's call has ended: the answer slots count from now.
void ale_sm_replies_begin();
// Whether the frame for this station just heard, from `member` of the net this station called,
// began within that member's answer slot (with the leeway of this station's decoding).
// A member's own frame heard after its slot (its call, its text), or begun before it (on the air
// already as this station's call ended, or in an earlier member's slot), is no reply.
// True where the slots are not counted so (a group or any call, AQC-ALE, an agreed width).
bool ale_sm_reply_in_its_slot(const std::string& member);
// In LINKED BRINGING DOWN LINK, an event other than the clear's own: a frame for this station
// heard while the clear's key waits for the channel keys the clear in this station's turn when
// it comes from a station the clear goes to; from another it is answered first, the clear put
// off until that exchange has ended.
void ale_sm_clearing_frame_for_me(int event);
// Back to LINKED IDLE after this station's own frame closed an exchange: the peer has the
// first turn.
void ale_sm_linked_after_own_frame();
// Whether the station's own first frame of an exchange inside the link (a call, a text) still
// waits for the channel: nothing of its exchange has gone out yet.
bool ale_sm_own_initial_frame_held();
// A station that answered this one's call inside the link is linked with it too (its answer
// is acknowledged, and it logged the link): added and logged when not linked yet. With
// `called_only`, only a station the call named (an individual call); otherwise also a member of
// the net called (they answer for the net's name) or any station answering an anycall.
void ale_sm_link_with_answering_station(bool called_only);
// Whether the frame for this station just heard answers its call inside the link: it comes
// from a station called (with `called_only`, only that), a member of the net called, or any
// station for an anycall.
bool ale_sm_frame_answers_the_call(bool called_only);
// Whether `station` answers the call: a station called (with `called_only`, only that), a
// member of the net called, or any station for an anycall.
bool ale_sm_station_answers_the_call(const std::string& station, bool called_only);
// A linked station's clear for this one (EV_FRAME_FOR_ME_CLEAR), heard in any linked state: the
// station leaves the link and CLEARED is logged; with none left, this station leaves the link
// too (true). Otherwise the state goes on with the others. The clear of a station neither
// linked nor called by this station's last frame changes nothing (false).
bool ale_sm_peer_cleared();
// A wait inside the link for the answer to this station's own frame starts: TWR.
void ale_sm_reply_wait_starts();
// Whether `caller` is the station this one answered (any station when it answered none): only
// that station's frame acknowledges the answer; another's, or a caller word too damaged to
// match, does not.
bool ale_sm_from_the_answered(const std::string& caller);
// The AQC-ALE events from the call probe to the TIS sounding probe, the in-link word among them.
bool ale_sm_is_aqc_event(int event);

}  // namespace vesk
