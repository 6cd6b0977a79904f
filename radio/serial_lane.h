// The lane a message is sent in: a value every send carries (no thread keeps one for it).
#pragma once

#include <cstdint>
#include <thread>

namespace vesk {

// How a message is queued: in the ordinary lane, in the urgent lane (keying, unkeying, the
// shut-down's release), or in the urgent lane as a channel tune's.
enum class SerialSendClass : uint8_t { Normal = 0, Urgent = 1, Tune = 2 };

// What every send carries: its class, and the command sequence whose pauses it follows
// (`serial_sequence_pause`), named by the thread the sequence began on. Work handed to another
// thread takes its caller's lane with it, so what it sends goes in the caller's lane and
// sequence, in order with what the caller sends itself.
struct SerialLane {
  SerialSendClass send_class = SerialSendClass::Normal;
  std::thread::id sequence;

  // The calling thread's own sequence, in the lane of `send_class`.
  static SerialLane here(SerialSendClass send_class = SerialSendClass::Normal) {
    return {send_class, std::this_thread::get_id()};
  }
  // The same sequence in the urgent lane (a tune's messages stay the tune's).
  SerialLane urgent() const {
    return {send_class == SerialSendClass::Normal ? SerialSendClass::Urgent : send_class, sequence};
  }
  bool is_urgent() const { return send_class != SerialSendClass::Normal; }
};

}  // namespace vesk
