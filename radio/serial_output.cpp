// The per-port operations over the shared queue mechanics, and the timer routing.
#include "radio/serial_output.h"

#include "platform/station.h"
#include "radio/channel.h"
#include "radio/emulation.h"
#include "radio/family_ops.h"
#include "radio/radio_events.h"
#include "radio/radio_setup.h"
#include "radio/reply_dispatch.h"
#include "radio/serial_queue.h"

namespace vesk {

// Each port's queue is emptied by its id alone; the radio queue is reset instead by
// `radio_port_init`, which also starts the radio set-up.
void emul_queue_init() { serial_queue_reset(SQ_EMUL); }
void atu_queue_init() { serial_queue_reset(SQ_ATU); }
void ant_queue_init() { serial_queue_reset(SQ_ANT); }
void tnc_queue_init() { serial_queue_reset(SQ_TNC); }

// Without a lane, the set-up follows the calling thread's own sequence in the ordinary lane.
void radio_port_init() { radio_port_init(SerialLane::here()); }
void radio_port_init(SerialLane lane) {
  // The queue is reused: stop its timer and empty it, so nothing that waited for the old
  // set-up leaves, and a late expiry finds nothing of the new one to drop.
  serial_queue_reset(SQ_RADIO);
  // The queue is reset before the set-up is handed over, so the set-up's commands land in the
  // emptied queue; the flags below are cleared as soon as `radio_setup` returns, which can be
  // before its steps have run.
  radio_setup(lane);
  RadioControlFlags& flags = radio_flags();
  flags.radio_linked_flag = 0;
  flags.radio_last_tx_freq = kTxFreqUnknown;
}

uint8_t* radio_slot_next() { return serial_queue_slot_next(SQ_RADIO); }
int radio_send(SerialLane lane, const uint8_t* bytes, int count) {
  return serial_queue_send(SQ_RADIO, lane, bytes, count);
}
int radio_send_now(const uint8_t* bytes, int count) { return serial_queue_send_now(SQ_RADIO, bytes, count); }
void radio_send_ack() { serial_queue_ack(SQ_RADIO); }
void radio_send_nak() { serial_queue_nak(SQ_RADIO); }
void radio_send_next() { serial_queue_send_next(SQ_RADIO); }
// Both holds are needed: the queue hold spaces the radio queue's next command, while the sequence
// pause delays what the same sequence sends on other ports and its actions.
void radio_pause_ms(SerialLane lane, int ms) {
  serial_queue_hold(SQ_RADIO, lane, ms);
  serial_sequence_pause(lane, ms);
}

// Truncates toward zero: a sequence standing at 1,999,999 ns reads as 1 ms.
int64_t radio_sequence_ms(SerialLane lane) { return serial_sequence_ns(lane) / 1000000; }

int radio_sequence_lead_ms(SerialLane lane) {
  // Negative or zero lead means the sequence's pauses have run.
  const int64_t lead = serial_sequence_ns(lane) - station().clock().mono_ns();
  // Rounds up, so waiting the returned time never ends early: a lead of 1,000,001 ns gives 2 ms,
  // exactly 1,000,000 ns gives 1 ms.
  return lead > 0 ? static_cast<int>((lead + 999999) / 1000000) : 0;
}

// A paced tune is checked first, then every queue in turn; any one waiting is enough.
bool radio_tune_waiting() {
  if (radio_paced_tune_waiting()) return true;
  for (int id = 0; id < SQ_COUNT; ++id)
    if (serial_queue_tune_waiting(static_cast<SerialQueueId>(id))) return true;
  return false;
}

void radio_queue_timer(int timer_id) {
  if (timer_id == EV_RADIO_TIMEOUT) {
    serial_queue_timer(SQ_RADIO, timer_id);
    return;
  }
  // Only ids from `EV_RADIO_CONFIG_TIMER` to `EV_SKANTI_TX_POLL_TIMER` inclusive go on; any other
  // id is dropped here.
  if (timer_id < EV_RADIO_CONFIG_TIMER || timer_id > EV_SKANTI_TX_POLL_TIMER) return;
  // The radio models' own timers: to the configured type's timer step, if it has one.
  const FamilyOps& ops = radio_ops(radio_type_row(serial_opt_radio_type()));
  // The family is looked up from the type configured at expiry, not the one that started the
  // timer.
  if (ops.on_timer) ops.on_timer(SerialLane::here(), timer_id);
}

uint8_t* emul_slot_next() { return serial_queue_slot_next(SQ_EMUL); }
int emul_send(SerialLane lane, const uint8_t* bytes, int count) {
  return serial_queue_send(SQ_EMUL, lane, bytes, count);
}
int emul_send_now(const uint8_t* bytes, int count) { return serial_queue_send_now(SQ_EMUL, bytes, count); }
void emul_send_ack() { serial_queue_ack(SQ_EMUL); }
void emul_send_next() { serial_queue_send_next(SQ_EMUL); }
void emul_queue_timer(int timer_id) { serial_queue_timer(SQ_EMUL, timer_id); }

uint8_t* atu_slot_next() { return serial_queue_slot_next(SQ_ATU); }
int atu_send(SerialLane lane, const uint8_t* bytes, int count) {
  return serial_queue_send(SQ_ATU, lane, bytes, count);
}
int atu_send_now(const uint8_t* bytes, int count) { return serial_queue_send_now(SQ_ATU, bytes, count); }
void atu_send_next() { serial_queue_send_next(SQ_ATU); }
void atu_queue_timer(int timer_id) { serial_queue_timer(SQ_ATU, timer_id); }

uint8_t* ant_slot_next() { return serial_queue_slot_next(SQ_ANT); }
int ant_send(SerialLane lane, const uint8_t* bytes, int count) {
  return serial_queue_send(SQ_ANT, lane, bytes, count);
}
int ant_send_now(const uint8_t* bytes, int count) { return serial_queue_send_now(SQ_ANT, bytes, count); }
void ant_send_next() { serial_queue_send_next(SQ_ANT); }
void ant_queue_timer(int timer_id) { serial_queue_timer(SQ_ANT, timer_id); }

uint8_t* tnc_slot_next() { return serial_queue_slot_next(SQ_TNC); }
int tnc_send(SerialLane lane, const uint8_t* bytes, int count) {
  return serial_queue_send(SQ_TNC, lane, bytes, count);
}
int tnc_send_now(const uint8_t* bytes, int count) { return serial_queue_send_now(SQ_TNC, bytes, count); }
void tnc_send_next() { serial_queue_send_next(SQ_TNC); }
void tnc_queue_timer(int timer_id) { serial_queue_timer(SQ_TNC, timer_id); }

// Each write hands the slot to the shared queue code under its own queue id.
void radio_port_write(const uint8_t* slot) { serial_queue_write_slot(SQ_RADIO, slot); }
void emul_port_write(const uint8_t* slot) { serial_queue_write_slot(SQ_EMUL, slot); }
void atu_port_write(const uint8_t* slot) { serial_queue_write_slot(SQ_ATU, slot); }
void ant_port_write(const uint8_t* slot) { serial_queue_write_slot(SQ_ANT, slot); }
void tnc_port_write(const uint8_t* slot) { serial_queue_write_slot(SQ_TNC, slot); }

// An atomic load, so it can be read from any thread.
int ptt_is_active() { return radio_flags().ptt_active_flag.load(); }

// Returns true when the id belongs to a serial port's queue or sequence and was handled here;
// false leaves the id to the caller.
bool serial_queue_route_timer(int timer_id) {
  switch (timer_id) {
    case EV_RADIO_TIMEOUT:
    case EV_RADIO_CONFIG_TIMER:
    case EV_SKANTI_TIMER:
    case EV_SKANTI_TX_POLL_TIMER: radio_queue_timer(timer_id); return true;
    case EV_RADIO_EMULATION_TIMEOUT: emul_queue_timer(timer_id); return true;
    // The echo timer goes to the emulation's own handler, not its queue.
    case EV_RADIO_EMULATION_ECHO_TIMER: emul_echo_timer(); return true;
    case EV_ATU_TIMEOUT:
    case EV_ATU_CONFIG_TIMER: atu_queue_timer(timer_id); return true;
    case EV_ANT_TIMEOUT:
    // The id after each timeout of the antenna switch and the TNC is handled by the same queue
    // timer.
    case EV_ANT_TIMEOUT + 1: ant_queue_timer(timer_id); return true;
    case EV_TNC_TIMEOUT:
    case EV_TNC_TIMEOUT + 1: tnc_queue_timer(timer_id); return true;
    case EV_SERIAL_SEQUENCE_TIMER: serial_sequence_timer(); return true;
    default: return false;
  }
}

}  // namespace vesk
