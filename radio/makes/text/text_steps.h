// The steps that the text-command families share (the JRC receivers, the text radios and the
// channel radios): a command in the row's text set through the radio queue, the frequency and
// mode commands, the keying and attenuator texts of the row, and the set-up lines.
#pragma once

#include <cstdint>
#include <string>

#include "platform/key_pass.h"
#include "radio/drivers/radio_types.h"
#include "radio/serial_lane.h"
#include "radio/setup_table.h"

namespace vesk {

void text_send(SerialLane lane, const RadioTypeRow& row, const std::string& text);
void text_set_freq(SerialLane lane, const RadioTypeRow& row, uint32_t hz);
void text_set_mode(SerialLane lane, const RadioTypeRow& row, int mode);
// The command, the sequence pause, then the set-up line.
void text_command_then_line(SerialLane lane, const RadioTypeRow& row, const std::string& command, const std::string& line);
// Set-up: preconfiguration is off for this radio's port block.
bool text_preconfig_off(const RadioSetupRow& setup);

// Operations as the families' records take them.
void text_ptt_on(KeyPass, SerialLane lane, const RadioTypeRow& row, int tx_mode);
void text_ptt_off(KeyPass, SerialLane lane, const RadioTypeRow& row);
// The key (unkey) text as the radio's command set frames it (its head, a bus address or a line
// start, and its end), or the text alone as an operator types it.
int text_raw_key(const RadioTypeRow& row, const uint8_t* bytes, int length);
void text_attenuator(SerialLane lane, const RadioTypeRow& row, bool on);
void text_setup_before_port_line(SerialLane lane, const RadioSetupRow& setup);
void text_setup_start(SerialLane lane, const RadioTypeRow& row, int step);  // the row's start command
// The types whose answers acknowledge (reply_acks); the others' commands leave at the reply
// timer's pace.
void text_on_reply(SerialLane lane, const uint8_t* reply, int length);

}  // namespace vesk
