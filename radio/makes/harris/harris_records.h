// The Harris radios' records. A record holds what only the family's operations read; the rows of
// its types (harris_types.cpp, the one file that includes this) point to them.
#pragma once

#include "radio/makes/harris/harris_record.h"

namespace vesk {

inline constexpr HarrisRecord kHarrisRf350Alk{.set = HarrisSet::Rf350Alk};
inline constexpr HarrisRecord kHarrisRf350AlkTnc{.set = HarrisSet::Rf350Alk, .alk_tnc = true};
inline constexpr HarrisRecord kHarrisRf350Kwt{.set = HarrisSet::Rf350Kwt};
inline constexpr HarrisRecord kHarrisRf5022{.set = HarrisSet::Rf5022};
inline constexpr HarrisRecord kHarrisRf590{.set = HarrisSet::Rf590};
inline constexpr HarrisRecord kHarrisRf590A{.set = HarrisSet::Rf590a};
inline constexpr HarrisRecord kHarrisRf5800{.set = HarrisSet::Rf5800, .set_mode_silent = true};
inline constexpr HarrisRecord kHarrisRf3200{.set = HarrisSet::Rf3200};

}  // namespace vesk
