// The serial output family: one set of operations per port that sends bytes.
//
// radio CAT      radio_send   radio_send_now   radio_slot_next   radio_send_ack/nak   1015, 50 ms
// emulation      emul_send    emul_send_now    emul_slot_next    emul_send_ack        1088, 50 ms
// tuner          atu_send     atu_send_now     atu_slot_next     (timer only)         1042, 50 ms
// antenna switch ant_send     ant_send_now     ant_slot_next     (timer only)         1044, 50 ms
// TNC            tnc_send     tnc_send_now     tnc_slot_next     (timer only)         1046, 500 ms
//
// The send operations return 0, or -1 when the message was refused (see radio/serial_queue.h);
// callers that do not care may ignore it.
#pragma once

#include <cstdint>
#include <functional>

#include "radio/serial_lane.h"

namespace vesk {

// Creation at engine start (each empties its queue and ring).
void emul_queue_init();
void atu_queue_init();
void ant_queue_init();
void tnc_queue_init();
// Stops the radio pacing timer, empties the radio queue and ring, runs the radio set-up,
// clears `radio_linked_flag` and records the current channel's transmit frequency.
void radio_port_init();
void radio_port_init(SerialLane lane);

uint8_t* radio_slot_next();
int radio_send(SerialLane lane, const uint8_t* bytes, int count);
int radio_send_now(const uint8_t* bytes, int count);
void radio_send_ack();
// A negative answer: moves on as an acknowledgement (the rejected command is not repeated),
// telling what waits for the command's answer that it was refused.
void radio_send_nak();
void radio_send_next();
void radio_queue_timer(int timer_id);
// A pause of the command sequence of `lane`: the radio queue keeps it after the command handed
// over last in the lane, and the commands handed over next in the sequence (on any port) are
// not written before it has run from where the sequence stands; the caller goes on at once.
void radio_pause_ms(SerialLane lane, int ms);
// What must follow a pause and is no queued command (a port line, a write outside the queue,
// the set-up's next step) goes as an action of the sequence (`serial_sequence_then`).
// Where the command sequence of `lane` stands: the clock, or later while pauses it kept still
// run. Commands handed over now leave the queue at that time.
int64_t radio_sequence_ms(SerialLane lane);
// How far the sequence of `lane` runs ahead of the clock (0 when its pauses have run): what
// follows the sequence and is not in the radio queue waits this long.
int radio_sequence_lead_ms(SerialLane lane);
// True while a channel tune has a message not yet written on any port, or keys its family paces
// (radio_paced_tune): the radio is not yet on the channel asked.
bool radio_tune_waiting();

uint8_t* emul_slot_next();
int emul_send(SerialLane lane, const uint8_t* bytes, int count);
int emul_send_now(const uint8_t* bytes, int count);
void emul_send_ack();
void emul_send_next();
void emul_queue_timer(int timer_id);

uint8_t* atu_slot_next();
int atu_send(SerialLane lane, const uint8_t* bytes, int count);
int atu_send_now(const uint8_t* bytes, int count);
void atu_send_next();
void atu_queue_timer(int timer_id);

uint8_t* ant_slot_next();
int ant_send(SerialLane lane, const uint8_t* bytes, int count);
int ant_send_now(const uint8_t* bytes, int count);
void ant_send_next();
void ant_queue_timer(int timer_id);

uint8_t* tnc_slot_next();
int tnc_send(SerialLane lane, const uint8_t* bytes, int count);
int tnc_send_now(const uint8_t* bytes, int count);
void tnc_send_next();
void tnc_queue_timer(int timer_id);

// Port writes: the message of one slot of the port's ring (the slot's address, its length
// byte first), written when the port is open.
void radio_port_write(const uint8_t* slot);
void emul_port_write(const uint8_t* slot);
void atu_port_write(const uint8_t* slot);
void ant_port_write(const uint8_t* slot);
void tnc_port_write(const uint8_t* slot);

// 1 while the transmitter is keyed, else 0.
int ptt_is_active();

}  // namespace vesk
