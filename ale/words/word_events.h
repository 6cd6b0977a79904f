// The event numbers the word queue posts to the engine (a received word, a transmit underrun,
// a frame's begin and end) are named with all the others in db/event_numbers.h.
#pragma once

#include "db/event_numbers.h"
