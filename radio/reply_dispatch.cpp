#include "radio/reply_dispatch.h"

#include "radio/family_ops.h"
#include "radio/serial_output.h"
#include "radio/serial_queue.h"

namespace vesk {

void radio_reply_ack_any(SerialLane, const uint8_t*, int) { radio_send_ack(); }

int radio_reply_dispatch(const uint8_t* frame, int count) {
  if (frame == nullptr || count < 1) return 0;
  const RadioTypeRow& row = radio_type_row(serial_opt_radio_type());
  const RadioReplyParser parser = row.own_reply != nullptr ? row.own_reply : radio_ops(row).on_reply;
  // What a reply makes the driver send is a sequence of the thread that reads the port.
  if (parser) parser(SerialLane::here(), frame, count);
  return 0;  // a type without a parser: the frame is dropped
}

}  // namespace vesk
