// The Yaesu radios' records. A record holds what only the family's operations read; the rows of
// kRadioTypeTable (radio/drivers/radio_types.cpp, the one file that includes this) point to them.
#pragma once

#include "radio/drivers/radio_types.h"

namespace vesk {

inline constexpr YaesuRecord kYaesuFt450{.ascii_set = YaesuAsciiSet::Ft450};
inline constexpr YaesuRecord kYaesuFt650{.start = YaesuStart::Op00};
inline constexpr YaesuRecord kYaesuFt757Gx{
    .tune = YaesuTune::FreqOnly, .channel_tunes = true, .start = YaesuStart::Op04};
inline constexpr YaesuRecord kYaesuFt767{.status_after_reply = true};
inline constexpr YaesuRecord kYaesuFt600{.tune = YaesuTune::TxOnVfoB, .vfos = YaesuVfos::TxOnVfoB};
inline constexpr YaesuRecord kYaesuFt817{.tune = YaesuTune::FreqGapMode, .start = YaesuStart::Op00};
inline constexpr YaesuRecord kYaesuFt817Dig{
    .tune = YaesuTune::DataMode, .channel_tunes = true, .start = YaesuStart::Op00};
inline constexpr YaesuRecord kYaesuVx1700{
    .tune = YaesuTune::FreqGapMode, .manual_mode_first = true, .start = YaesuStart::Vx1700Wake};
inline constexpr YaesuRecord kYaesuVx1700J2B{
    .tune = YaesuTune::DataMode, .channel_tunes = true, .start = YaesuStart::Vx1700Wake};
inline constexpr YaesuRecord kYaesuFt890{.tune = YaesuTune::FreqMode};
inline constexpr YaesuRecord kYaesuFt920{.vfos = YaesuVfos::ModesOnBoth, .manual_mode_first = true};
inline constexpr YaesuRecord kYaesuFt920Data{
    .tune = YaesuTune::DataBelow, .vfos = YaesuVfos::DataOnBoth, .manual_mode_first = true};
inline constexpr YaesuRecord kYaesuFt990{.vfos = YaesuVfos::SplitOp, .manual_mode_first = true};
inline constexpr YaesuRecord kYaesuFt1000Mp{.vfos = YaesuVfos::SplitWait};
inline constexpr YaesuRecord kYaesuFt1000MpQss{.tune = YaesuTune::VfoB, .vfos = YaesuVfos::Dual};
inline constexpr YaesuRecord kYaesuFtdx9000{.ascii_set = YaesuAsciiSet::Ftdx9000};
inline constexpr YaesuRecord kYaesuFrg100{.tune = YaesuTune::Receiver};

}  // namespace vesk
