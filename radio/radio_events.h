// The radio side's event numbers (the reply timeouts and poll timers of the radio, tuner,
// antenna switch, TNC and emulation ports, the scan step's channel-command timer and the radio
// models' own timers) are named with all the others in db/event_numbers.h.
#pragma once

#include "db/event_numbers.h"
