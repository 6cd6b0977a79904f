// The Icom marine radios' and PCR receivers' records. A record holds what only the family's
// operations read; the rows of its types (icom_types.cpp, the one file that includes this) point
// to them.
#pragma once

#include "radio/makes/icom/icom_marine_record.h"

namespace vesk {

inline constexpr IcomMarineRecord kMarineIcm700Pro{.id = '2'};
inline constexpr IcomMarineRecord kMarineIcm710Rt{.id = '3'};
inline constexpr IcomMarineRecord kMarineIcm801E{.id = '7'};
inline constexpr IcomMarineRecord kMarineIcm802{.id = '8'};
inline constexpr IcomMarineRecord kMarineIcf7000{.id = '9'};
inline constexpr IcomMarineRecord kMarinePcr1000{.set = MarineSet::Pcr1000};
inline constexpr IcomMarineRecord kMarinePcr1500{.set = MarineSet::Pcr1500};

}  // namespace vesk
