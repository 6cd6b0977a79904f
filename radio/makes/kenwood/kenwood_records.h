// The Kenwood radios' records: the ASCII types by group, the TK sets by terminator. A record holds
// what only the family's operations read; the rows of its types (kenwood_types.cpp, the one file
// that includes this) point to them.
#pragma once

#include "radio/makes/kenwood/kenwood_record.h"

namespace vesk {

inline constexpr KenwoodRecord kKenwoodAscii{.group = KenwoodGroup::Kenwood};
inline constexpr KenwoodRecord kKenwoodAscii3{.group = KenwoodGroup::Kenwood3};
inline constexpr KenwoodRecord kKenwoodAscii2{.group = KenwoodGroup::Kenwood2};
inline constexpr KenwoodRecord kKenwoodAscii4{.group = KenwoodGroup::Kenwood4};
inline constexpr KenwoodRecord kKenwoodAsciiHs{.group = KenwoodGroup::Kenwood, .long_split_waits = true};
inline constexpr KenwoodRecord kKenwoodAscii3Hs{.group = KenwoodGroup::Kenwood3, .long_split_waits = true};
inline constexpr KenwoodRecord kKenwoodAscii2Hs{.group = KenwoodGroup::Kenwood2, .long_split_waits = true};
inline constexpr KenwoodRecord kKenwoodAscii4Hs{.group = KenwoodGroup::Kenwood4, .long_split_waits = true};
inline constexpr KenwoodRecord kKenwoodTk80{.command_terminator = ';'};
inline constexpr KenwoodRecord kKenwoodTk90{.command_terminator = '\r'};

}  // namespace vesk
