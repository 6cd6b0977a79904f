#include "datalink/xfer_queue.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>

#include "ale/engine/requests.h"
#include "ale/frames/frame_sections.h"
#include "ale/frames/pid_dispatch.h"
#include "ale/link/call_setup.h"
#include "ale/link/link_state.h"
#include "datalink/fs1052_binding.h"
#include "db/log.h"
#include "platform/station.h"

namespace vesk {

namespace {

struct XferSlot {
  bool in_use = false;
  int id = 0;  // the message's number, in its lines and at the data link
  std::string destination;
  int priority = 0;
  std::vector<uint8_t> data;
};

// The engine's worker's alone (the start-up stands for it, and the shut-down drops what is left
// once it has ended). Nothing a step calls comes back into the queue: the calls it places and
// the messages it hands over are posted onwards.
struct XferQueue {
  XferSlot slots[kXferSlots];
  std::deque<int> queue;  // slot numbers, oldest first
  int state = XFER_IDLE;
  bool linked = false;
  std::string peer;  // the station linked with
  int handed = -1;   // the slot handed to the data link, whose answer is awaited
  // A file of the queue's was confirmed: the link is not cleared by the queue, so that the
  // peer's report on it (whether it was saved) can come; the link's time-out ends it.
  bool keeps_link = false;
};

XferQueue& xq() { return station().state<XferQueue>(); }

void release(XferQueue& q, int slot) {
  q.slots[slot] = XferSlot{};
  q.queue.erase(std::remove(q.queue.begin(), q.queue.end(), slot), q.queue.end());
}

// Drops every message for this destination, each reported; `why` ends the line.
void fail_destination(XferQueue& q, const std::string dest, const char* why = "") {
  for (int slot : std::deque<int>(q.queue)) {
    if (q.slots[slot].destination != dest) continue;
    log_printf("[%s][%s][TRANSFER FAILED: MESSAGE %d FOR %s DROPPED%s]\n", log_time_stamp().c_str(),
               log_current_channel_stamp().c_str(), q.slots[slot].id, dest.c_str(), why);
    release(q, slot);
  }
}

bool send_next(XferQueue& q);

void call_next(XferQueue& q) {
  if (q.queue.empty()) {
    q.state = XFER_IDLE;
    return;
  }
  // A link with the head's station that this station answered carries its messages at once.
  const std::string& head = q.slots[q.queue.front()].destination;
  if (!q.linked && ale_linked_has(head.c_str()) != 0) {
    q.linked = true;
    q.peer = head;
    q.state = XFER_LINKED;
    send_next(q);
    return;
  }
  // While another link stands (this station's call, or a call it answered) the call waits for
  // its end.
  if (q.linked || ale_linked_count() > 0) {
    q.state = XFER_LINKED;
    return;
  }
  ale_end_calls_with_tis();
  ale_call_address(q.slots[q.queue.front()].destination.c_str(), "");
  q.state = XFER_CALLING;
}

// Hands the next message for the linked station to the data link; true while one is out.
bool send_next(XferQueue& q) {
  if (q.handed >= 0) return true;
  for (int slot : q.queue) {
    if (q.slots[slot].destination != q.peer) continue;
    const XferSlot& s = q.slots[slot];
    q.handed = slot;
    fs1052_set_remote_address(s.destination.c_str());
    fs1052_send_message(s.data.data(), static_cast<int>(s.data.size()), 0, s.id, 0);
    return true;
  }
  return false;
}

// After a message's answer: the next one for the same station, or the link is cleared (when
// it stands) or the next destination called (when it does not).
void after_message(XferQueue& q) {
  if (q.linked) {
    if (send_next(q)) {
      q.state = XFER_LINKED;
      return;
    }
    if (q.state == XFER_LINKED && !q.keeps_link) {
      ale_terminate_address(q.peer.c_str(), "");
      q.state = XFER_CLEARING;
    }
    return;
  }
  call_next(q);
}

void step(XferQueue& q, int event) {
  switch (event) {
    case XFER_EV_QUEUED:
      if (q.state == XFER_IDLE) {
        if (q.linked) {
          q.state = XFER_LINKED;
          send_next(q);
        } else {
          call_next(q);
        }
      }
      break;
    case XFER_EV_LINK_UP:
      q.linked = true;
      q.peer = q.state == XFER_CALLING && !q.queue.empty() ? q.slots[q.queue.front()].destination
                                                          : std::string(ale_first_called_address());
      q.state = XFER_LINKED;
      send_next(q);
      break;
    case XFER_EV_LINK_DOWN:
      q.linked = false;
      q.keeps_link = false;
      // A message out on the data link is answered (failed) by the link's end; the next call
      // waits for that answer.
      if (q.handed >= 0)
        q.state = XFER_IDLE;
      else
        call_next(q);
      break;
    case XFER_EV_KILLED:
      // The call placed for the head's station is abandoned, and its messages with it: the end
      // of the link that follows the KILL must not call that station again for them.
      if (q.state != XFER_CALLING || q.queue.empty()) break;
      fail_destination(q, q.slots[q.queue.front()].destination);
      q.state = XFER_IDLE;
      break;
    case XFER_EV_CALL_FAILED:
      if (q.state != XFER_CALLING || q.queue.empty()) break;
      fail_destination(q, q.slots[q.queue.front()].destination);
      call_next(q);
      break;
    case XFER_EV_CONFIRMED:
    case XFER_EV_FAILED:
    case XFER_EV_UNCONFIRMED: {
      if (q.handed < 0) break;
      const int slot = q.handed;
      q.handed = -1;
      const std::string destination = q.slots[slot].destination;
      if (event == XFER_EV_UNCONFIRMED)
        log_printf("[%s][%s][TRANSFER NOT CONFIRMED: MESSAGE %d FOR %s]\n", log_time_stamp().c_str(),
                   log_current_channel_stamp().c_str(), q.slots[slot].id, destination.c_str());
      if (event == XFER_EV_CONFIRMED && !q.slots[slot].data.empty() && q.slots[slot].data.front() == PID_FILE_FRAME)
        q.keeps_link = true;
      if (event != XFER_EV_FAILED) release(q, slot);
      // The link is gone: the messages still queued for its station fail with it.
      if (event != XFER_EV_CONFIRMED) fail_destination(q, destination);
      after_message(q);
      break;
    }
    default:
      break;
  }
}

}  // namespace

void xfer_queue_init() {
  XferQueue& q = xq();
  for (auto& s : q.slots) s = XferSlot{};
  q.queue.clear();
  q.state = XFER_IDLE;
  q.linked = false;
  q.handed = -1;
  q.keeps_link = false;
}

bool xfer_queue_add_message(const char* destination, const uint8_t* data, int length, int priority) {
  XferQueue& q = xq();
  for (int i = 0; i < kXferSlots; ++i) {
    XferSlot& s = q.slots[i];
    if (s.in_use) continue;
    s.in_use = true;
    s.id = fs1052_next_message_id();
    s.destination = destination ? std::string(destination).substr(0, 15) : std::string();
    s.priority = priority;
    s.data.assign(data, data + std::max(length, 0));
    q.queue.push_back(i);
    if (q.queue.size() == 1) step(q, XFER_EV_QUEUED);
    return true;
  }
  log_printf("[%s][%s][TRANSFER FAILED: QUEUE FULL, MESSAGE FOR %s NOT QUEUED]\n", log_time_stamp().c_str(),
             log_current_channel_stamp().c_str(), destination ? destination : "");
  return false;
}

void xfer_queue_add(const QueueTransfer& m) {
  const std::string destination = m.destination.substr(0, kAddressFieldSize - 1);
  xfer_queue_add_message(destination.c_str(), m.data.data(), static_cast<int>(m.data.size()), m.priority);
}

bool xfer_queue_request_text(const std::string& destination, const std::string& text) {
  QueueTransfer m{destination.substr(0, kAddressFieldSize - 1), {}, 0};
  m.data.reserve(text.size() + 1);
  m.data.push_back(static_cast<uint8_t>(PID_TEXT));
  m.data.insert(m.data.end(), text.begin(), text.end());
  return engine_request(std::move(m)) == 1;
}

void xfer_queue_event(int event) {
  XferQueue& q = xq();
  step(q, event);
}

void xfer_queue_message_ended(int event, int id) {
  XferQueue& q = xq();
  if (q.handed < 0 || q.slots[q.handed].id != id) return;
  step(q, event);
}

void xfer_queue_drop_all(const char* why) {
  XferQueue& q = xq();
  while (!q.queue.empty()) fail_destination(q, q.slots[q.queue.front()].destination, why);
  q.handed = -1;
  q.state = XFER_IDLE;
}

int xfer_queue_state() {
  XferQueue& q = xq();
  return q.state;
}

int xfer_queue_count() {
  XferQueue& q = xq();
  return static_cast<int>(q.queue.size());
}

}  // namespace vesk
