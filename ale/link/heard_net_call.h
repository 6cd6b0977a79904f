// Net and group calls heard between other stations. After such a call its members answer one
// after another in slots and the caller then acknowledges the answers: the channel is theirs
// until the acknowledgement has ended, though it falls quiet before the first answer, in slots
// nobody answers (the caller's own place in a net among them) and while the caller turns round.
// A station that heard the call keeps its own frames off the channel until then.
//
// A group call names its stations, so its slots are known from the call. A net call names only
// the net; a station outside the net knows neither its members nor their number. A call to an
// address this station does not know is taken for a net's until it is answered by that address
// (an individual call): the channel is held until a first member's answer can have been heard,
// and each answer from a member holds it for the slot of the caller's own place, the next
// member's slot and the acknowledgement after it. The caller's frame after the answers (its
// acknowledgement), or its clear, ends the hold; one that names other stations is a new call.
//
// A station that missed the call (it was on another channel, arrived by scan, or was sending)
// may still hear an answer: a frame between two members of a net it knows that answers nothing
// it heard between the two. That may be a slotted answer, so it holds the channel as a net
// member's answer does, until the caller's own next frame (where it was the response to an
// individual call, that is the acknowledgement at once). A frame between two stations heard
// exchanging frames just before belongs to their exchange (a handshake, a link), as does the
// same station's frame again, and holds nothing; so does what a station taking part in a net
// exchange of its own hears (it heard that call).
//
// A net or group call that names this station holds the channel the same way for what this
// station opens (its own answer goes in its slot), until the caller's next frame for it.
//
// Everything here runs on the engine worker, fed at the end of each heard frame.
#pragma once

#include <cstdint>
#include <string>

#include "db/ale_chars.h"

namespace vesk {

struct HeardNetCallState {
  int channel = -1;  // the channel the call was heard on, -1 for none
  std::string caller;
  AddressList called;     // as the call named them
  AddressList answering;  // the stations heard answering the caller
  int lqa = 0;            // the call carried an LQA word: so do the answers
  bool names_me = false;  // the call named this station: the caller's next frame ends it
  int64_t until_ms = 0;   // monotonic
  // The last frame heard from one station to another (one address called), kept when a hold
  // ends: the channel it was heard on, and its end (monotonic ms).
  struct Frame {
    int channel = -1;
    std::string caller, called;
    int64_t ended_ms = INT64_MIN;
  } last_frame;
};

HeardNetCallState& heard_net_call();

// A frame has ended (EV_FRAME_NOT_FOR_ME or EV_FRAME_FOR_ME with a TIS ending,
// EV_FRAME_NOT_FOR_ME_CLEAR or EV_FRAME_FOR_ME_CLEAR with TWAS), its caller and called
// addresses in the frame context.
void ale_heard_call_ended(int event);
// Until when (monotonic ms) a net or group call heard holds the current channel; 0 when none.
int64_t ale_heard_call_holds_until_ms();

}  // namespace vesk
