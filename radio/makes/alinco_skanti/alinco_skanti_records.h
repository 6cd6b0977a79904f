// The Skanti 8250's record (the DX-77T takes the defaults). A record holds what only the family's
// operations read; the rows of its types (alinco_skanti_types.cpp, the one file that includes
// this) point to them.
#pragma once

#include "radio/makes/alinco_skanti/alinco_skanti_record.h"

namespace vesk {

inline constexpr AlincoSkantiRecord kAlincoSkanti8250{.skanti_commands = true};

}  // namespace vesk
