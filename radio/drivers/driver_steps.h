// The driver steps that the basic radio operations take for the configured radio type:
// set the frequency, set the mode, tune (frequency then mode), key and unkey. Each asks the
// type's row whether it has the step and calls its family's operation; a type without the
// step sends nothing.
// Radio control's operations and the catgen tool call these.
#pragma once

#include <cstdint>

#include "platform/key_pass.h"
#include "radio/serial_lane.h"

namespace vesk {

struct RadioTypeRow;

// Each returns 1 when the type has the step (commands were queued), 0 when it sends nothing.
int driver_step_set_freq(SerialLane lane, uint32_t hz);
int driver_step_set_mode(SerialLane lane, int mode);
int driver_step_tune(SerialLane lane, uint32_t hz, int mode);
// The radio control panel's tuning of a channel with this receive and transmit frequency and
// mode (the family's tune builder, with its gaps and its remembered channel).
int driver_step_tune_channel(SerialLane lane, uint32_t hz, int mode);
// The key and unkey are the transmitter's (its pass). `tx_mode` chooses the keying command where a
// model needs it (Kenwood TS-480 and TS-590).
int driver_step_ptt_on(KeyPass pass, SerialLane lane, int tx_mode);
int driver_step_ptt_off(KeyPass pass, SerialLane lane);
// The unkey of the radio of `row` (the one keyed, whatever the options say now).
int driver_step_ptt_off(KeyPass pass, SerialLane lane, const RadioTypeRow& row);
// Whether the operator's key (and unkey) of the configured radio sends its key command: a type
// keyed by hand through its keying lines alone does not.
bool driver_step_hand_key_by_command();
// How long after the station's own key (driver_step_ptt_on, not by hand) the configured radio is
// keyed: the run of its family's keying sequence; 0 when the key goes on at once.
int driver_step_keying_lead_ms();
// A raw command the operator sends the radio (RADCMD, HEXRADCMD): 1 when it keys the configured
// radio in its family's own command set, -1 when it unkeys it, kRawKeyToggles when it is the one
// command that both keys and unkeys the radio (it keys an unkeyed radio and unkeys a keyed one),
// 0 for any other command.
inline constexpr int kRawKeyToggles = 2;
int driver_step_raw_key(const uint8_t* bytes, int length);

}  // namespace vesk
