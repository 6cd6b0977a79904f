// Receiver muting, and the radio-side hooks of link start, link end and scanning.
//
// Muting is a CAT command of the radio (its audio gain at the muted or normal level, or a
// mute command) when the CAT muting switch is on, else the RTS and/or DTR line of the line
// port (radio/keying.h `radio_line_port`). Unmuting drives only that port; no line is raised
// on the radio port unless it is the line port.
#pragma once

#include "radio/serial_lane.h"

namespace vesk {

void radio_mute_on();
void radio_mute_off();
// The same in `lane` (a command of a script: the shut-down's urgent lane).
void radio_mute_on(SerialLane lane);
void radio_mute_off(SerialLane lane);
void radio_mute_toggle();
int radio_muting_get();
void radio_on_linked();
void radio_on_unlinked();
// The same in `lane` (nested in a set-up).
void radio_on_linked(SerialLane lane);
void radio_on_unlinked(SerialLane lane);
void radio_scan_start();
// On the owner of radio control, in the lane of whoever asked.
void radio_scan_stop(SerialLane lane);
void radio_mute_lines_on();
void radio_mute_lines_off();

}  // namespace vesk
