/*
 * Builds and queues the text-command families' CAT sends from a radio type row. Each text passes
 * through receiver_text with the row's number before cat_send. Frequency and mode go out only when
 * the receiver builders fill a command, and the keying, attenuator and start steps send nothing
 * when the row or its text record lacks the text.
 */
#include "radio/makes/text/text_steps.h"

#include "radio/drivers/cat_contract.h"
#include "radio/family_ops.h"
#include "radio/makes/text/receivers.h"
#include "radio/makes/text/text_radio_record.h"
#include "radio/radio_setup.h"
#include "radio/serial_output.h"

namespace vesk {

void text_send(SerialLane lane, const RadioTypeRow& row, const std::string& text) { cat_send(lane, receiver_text(row.number, text)); }

void text_set_freq(SerialLane lane, const RadioTypeRow& row, uint32_t hz) {
  CatCommand c;
  // Nothing is queued when receiver_freq returns false for this row's number and frequency.
  if (receiver_freq(row.number, hz, c)) cat_send(lane, c);
}

void text_set_mode(SerialLane lane, const RadioTypeRow& row, int mode) {
  CatCommand c;
  if (receiver_mode(row.number, mode, c)) cat_send(lane, c);
}

void text_command_then_line(SerialLane lane, const RadioTypeRow& row, const std::string& command, const std::string& line) {
  // The comma operator keeps the order: the command is queued before the pause, and the set-up
  // line is written after it.
  text_send(lane, row, command), radio_pause_ms(lane, kSequencePauseMs), radio_setup_line(line);
}

bool text_preconfig_off(const RadioSetupRow& setup) {
  return setup.preconfig_flag && driver_preconfig_disabled() != 0;
}

void text_ptt_on(KeyPass, SerialLane lane, const RadioTypeRow& row, int) {
  if (row.ptt_on_text != nullptr) text_send(lane, row, row.ptt_on_text);
}
void text_ptt_off(KeyPass, SerialLane lane, const RadioTypeRow& row) {
  if (row.ptt_off_text != nullptr) text_send(lane, row, row.ptt_off_text);
}

int text_raw_key(const RadioTypeRow& row, const uint8_t* bytes, int length) {
  if (row.ptt_on_text == nullptr || row.ptt_off_text == nullptr) return 0;
  // The framed forms are tried first; when they give 0, the bare texts are tried. A row missing
  // either text recognises neither.
  if (const int key = cat_raw_key(bytes, length, receiver_text(row.number, row.ptt_on_text),
                                  receiver_text(row.number, row.ptt_off_text)))
    return key;
  CatCommand on, off;
  return cat_raw_key(bytes, length, on.put(row.ptt_on_text), off.put(row.ptt_off_text));
}

void text_attenuator(SerialLane lane, const RadioTypeRow& row, bool on) {
  if (text_record(row).attenuator_on_text != nullptr) text_send(lane, row, on ? text_record(row).attenuator_on_text : text_record(row).attenuator_off_text);
}

void text_setup_before_port_line(SerialLane, const RadioSetupRow& setup) {
  if (const char* line = radio_type_row(setup.type).setup_before_port_line) radio_setup_line(line);
}

void text_setup_start(SerialLane lane, const RadioTypeRow& row, int) {
  if (text_record(row).start_text != nullptr) text_send(lane, row, text_record(row).start_text);
}

void text_on_reply(SerialLane, const uint8_t*, int) {
  // The reply's bytes are not read; only the configured radio's reply_acks decides the
  // acknowledgement.
  if (configured_radio().reply_acks) cat_ack();
}

}  // namespace vesk
