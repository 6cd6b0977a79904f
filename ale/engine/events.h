// Engine event numbers: named, with every other event and timer number of the station, in
// db/event_numbers.h.
#pragma once

#include "db/event_numbers.h"
