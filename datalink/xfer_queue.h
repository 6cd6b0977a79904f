// Queued data transfers: messages waiting for delivery over the FED-STD-1052 data link to
// stations that are not linked yet. The head's destination is called over ALE; once the link
// stands its messages go over the data link one after the other; then the link is cleared and
// the next destination called. Every message ends sent (confirmed) or reported failed. The
// queue's steps run on the engine's worker, as the calls and clears they make do.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vesk {

struct QueueTransfer;

inline constexpr int kXferSlots = 100;

enum XferQueueState : int { XFER_IDLE = 0, XFER_CALLING = 1, XFER_LINKED = 2, XFER_CLEARING = 3 };
enum XferEvent : int {
  XFER_EV_LINK_UP = 0,
  XFER_EV_LINK_DOWN = 1,
  XFER_EV_CALL_FAILED = 2,
  XFER_EV_QUEUED = 3,
  XFER_EV_CONFIRMED = 4,
  XFER_EV_FAILED = 5,
  XFER_EV_KILLED = 6,       // the operator's KILL
  XFER_EV_UNCONFIRMED = 7,  // the link ended after the message's last part went on the air
};

// Engine start: all slots free, state idle.
void xfer_queue_init();
// The request's destination, priority and data as one queued message.
void xfer_queue_add(const QueueTransfer& message);
// From any thread: posts the request that queues `text` (PID 4 and its bytes) for
// `destination`; the queue calls the station and sends it once linked. False when the engine's
// queue is full (logged there).
bool xfer_queue_request_text(const std::string& destination, const std::string& text);
// The same from its parts; false when all 100 slots are taken (logged).
bool xfer_queue_add_message(const char* destination, const uint8_t* data, int length, int priority);
void xfer_queue_event(int event);
// The data link's answer on the message numbered `id` (XFER_EV_CONFIRMED, _FAILED or
// _UNCONFIRMED): the queue goes on when it is the message it handed over; another's (a message
// handed to the link directly) is not its own and leaves it waiting.
void xfer_queue_message_ended(int event, int id);
// Drops every message still queued or out on the data link, a line each ending in `why`
// (the station's shut-down).
void xfer_queue_drop_all(const char* why);

int xfer_queue_state();
int xfer_queue_count();

}  // namespace vesk
