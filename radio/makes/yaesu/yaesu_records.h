// The Yaesu radios' records. A record holds what only the family's operations read; the rows of
// its types (yaesu_types.cpp, the one file that includes this) point to them.
#pragma once

#include "radio/makes/yaesu/yaesu_record.h"

namespace vesk {

// Only the text command set differs; every other field keeps its default, so this radio tunes with
// Standard, uses VFO A only and has no set-up script.
inline constexpr YaesuRecord kYaesuFt450{.ascii_set = YaesuAsciiSet::Ft450};
inline constexpr YaesuRecord kYaesuFt650{.start = YaesuStart::Op00, .setup_script = &kSetupFt650};
inline constexpr YaesuRecord kYaesuFt847{.start = YaesuStart::Op00, .setup_script = &kSetupFt847};
// Designated initializers must follow YaesuRecord's field order, so a field added to a record goes
// in its declared place; this radio tunes by frequency alone, sends that on channel setting too,
// and starts with op 04.
inline constexpr YaesuRecord kYaesuFt757Gx{
    .tune = YaesuTune::FreqOnly, .channel_tunes = true, .start = YaesuStart::Op04,
    .setup_script = &kSetupFt757};
inline constexpr YaesuRecord kYaesuFt767{.status_after_reply = true, .setup_script = &kSetupFt767};
inline constexpr YaesuRecord kYaesuFt980{.status_after_reply = true, .setup_script = &kSetupFt980};
inline constexpr YaesuRecord kYaesuFt600{
    .tune = YaesuTune::TxOnVfoB, .vfos = YaesuVfos::TxOnVfoB, .setup_script = &kSetupFt600};
inline constexpr YaesuRecord kYaesuFt817{
    .tune = YaesuTune::FreqGapMode, .start = YaesuStart::Op00, .setup_script = &kSetupFt817,
    .tx_freq_before_key = true};
// The same as the FT-817 record but with no set-up script, so setup_script stays null.
inline constexpr YaesuRecord kYaesuFt897{
    .tune = YaesuTune::FreqGapMode, .start = YaesuStart::Op00, .tx_freq_before_key = true};
inline constexpr YaesuRecord kYaesuFt817Dig{
    .tune = YaesuTune::DataMode, .channel_tunes = true, .start = YaesuStart::Op00,
    .setup_script = &kSetupFt817Dig, .tx_freq_before_key = true};
inline constexpr YaesuRecord kYaesuVx1700{
    .tune = YaesuTune::FreqGapMode, .manual_mode_first = true, .start = YaesuStart::Vx1700Wake,
    .setup_script = &kSetupVx1700};
inline constexpr YaesuRecord kYaesuVx1700J2B{
    .tune = YaesuTune::DataMode, .channel_tunes = true, .start = YaesuStart::Vx1700Wake,
    .setup_script = &kSetupVx1700J2b};
inline constexpr YaesuRecord kYaesuFt890{.tune = YaesuTune::FreqMode, .setup_script = &kSetupFt890};
inline constexpr YaesuRecord kYaesuFt920{
    .vfos = YaesuVfos::ModesOnBoth, .manual_mode_first = true, .setup_script = &kSetupFt920};
// DataBelow and DataOnBoth both shift 2125 Hz down: a 14,100,000 Hz USB channel goes out as
// 14,097,875 Hz in USB-D.
inline constexpr YaesuRecord kYaesuFt920Data{
    .tune = YaesuTune::DataBelow, .vfos = YaesuVfos::DataOnBoth, .manual_mode_first = true,
    .setup_script = &kSetupFt920Data};
inline constexpr YaesuRecord kYaesuFt990{
    .vfos = YaesuVfos::SplitOp, .manual_mode_first = true, .setup_script = &kSetupFt990};
inline constexpr YaesuRecord kYaesuFt1000Mp{.vfos = YaesuVfos::SplitWait, .setup_script = &kSetupFt1000mp};
// Tuning on VFO B matches the Dual VFO use, which receives on B.
inline constexpr YaesuRecord kYaesuFt1000MpQss{
    .tune = YaesuTune::VfoB, .vfos = YaesuVfos::Dual, .setup_script = &kSetupFt1000mpQss};
inline constexpr YaesuRecord kYaesuFtdx9000{.ascii_set = YaesuAsciiSet::Ftdx9000};
// The three receivers share Receiver tuning, which skips a frequency or mode left unchanged since
// the last tune.
inline constexpr YaesuRecord kYaesuFrg100{.tune = YaesuTune::Receiver, .setup_script = &kSetupFrg100};
inline constexpr YaesuRecord kYaesuVr5000{.tune = YaesuTune::Receiver, .setup_script = &kSetupVr5000};
inline constexpr YaesuRecord kYaesuFrg8800{.tune = YaesuTune::Receiver, .setup_script = &kSetupFrg8800};
// Equal to kYaesuDefaults: the FT-2000 text set, Standard tuning and VFO A only.
inline constexpr YaesuRecord kYaesuFt2000{};
}  // namespace vesk
