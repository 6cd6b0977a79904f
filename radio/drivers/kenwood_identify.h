// Moved to radio/makes/kenwood/kenwood_identify.h; this path stays until radio/radio_setup.cpp includes that one.
#pragma once

#include "radio/makes/kenwood/kenwood_identify.h"
