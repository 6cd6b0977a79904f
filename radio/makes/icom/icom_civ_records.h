// The Icom CI-V radios' records (the default address 0x48 where none is given). A record holds what
// only the family's operations read; the rows of its types (icom_types.cpp, the one file that
// includes this) point to them.
#pragma once

#include "radio/makes/icom/icom_civ_record.h"

namespace vesk {

// The only record with tx_prep_vfo_a0 set, so only this type sends 07 A0 alone before a
// transmission. It keeps the default address 0x48.
inline constexpr IcomCivRecord kCivGenericIcom{.tx_prep_vfo_a0 = true};
// A record that names only an address takes every other field from IcomCivRecord's defaults: no
// second VFO for split, 100 ms transmit-prep waits, five BCD frequency bytes, no data-mode frame
// and 1C 00 PTT.
inline constexpr IcomCivRecord kCivIc78{.address = 0x62};
inline constexpr IcomCivRecord kCivIc703{
    .address = 0x68, .data_mode = CivDataMode::Short, .data_mode_sub = 0x04};
inline constexpr IcomCivRecord kCivIc706Mkii{.address = 0x4E};
inline constexpr IcomCivRecord kCivIc706Mkiig{.address = 0x58};
inline constexpr IcomCivRecord kCivIc707{.address = 0x3E};
inline constexpr IcomCivRecord kCivIc718{.address = 0x5E};
inline constexpr IcomCivRecord kCivIc725{.address = 0x28};
inline constexpr IcomCivRecord kCivIc726{.address = 0x30};
inline constexpr IcomCivRecord kCivIc728{.address = 0x38};
inline constexpr IcomCivRecord kCivIc729{.address = 0x3A};
// four_byte_freq gives this type the 10-byte set-frequency frame, carrying four BCD bytes of
// frequency.
inline constexpr IcomCivRecord kCivIc735{.address = 0x04, .four_byte_freq = true};
inline constexpr IcomCivRecord kCivIc736{.address = 0x40};
inline constexpr IcomCivRecord kCivIc737{.address = 0x3C};
inline constexpr IcomCivRecord kCivIc738{.address = 0x44};
// SplitSelect::Vfo picks the second receiver with 07 00 / 07 01. This record also turns split off
// at shut-down and sends 07 A0 after the TNC retune.
inline constexpr IcomCivRecord kCivIc746{
    .address = 0x56, .split_select = SplitSelect::Vfo, .split_off_at_shutdown = true,
    .vfo_a_after_tnc = true};
// The only record that doubles the transmit-prep wait to 200 ms. Its Short data mode uses the
// default sub-command, so the frame is 1A 06 01.
inline constexpr IcomCivRecord kCivIc746Pro{
    .address = 0x66, .split_select = SplitSelect::Vfo, .tx_prep_wait_ms = 200,
    .data_mode = CivDataMode::Short, .split_off_at_shutdown = true, .vfo_a_after_tnc = true};
// The only record with mode_before_freq: this radio takes a channel's mode before its frequency.
inline constexpr IcomCivRecord kCivIc751{.address = 0x1C, .mode_before_freq = true};
// SplitSelect::MainSub selects the second receiver with 07 D0 / 07 D1 instead of 07 00 / 07 01.
inline constexpr IcomCivRecord kCivIc756{
    .address = 0x50, .split_select = SplitSelect::MainSub, .split_off_at_shutdown = true,
    .vfo_a_after_tnc = true};
inline constexpr IcomCivRecord kCivIc756Pro{
    .address = 0x5C, .split_select = SplitSelect::MainSub, .data_mode = CivDataMode::Short,
    .split_off_at_shutdown = true, .vfo_a_after_tnc = true};
inline constexpr IcomCivRecord kCivIc756Proii{
    .address = 0x64, .split_select = SplitSelect::MainSub, .data_mode = CivDataMode::Short,
    .split_off_at_shutdown = true, .vfo_a_after_tnc = true};
inline constexpr IcomCivRecord kCivIc756Proiii{
    .address = 0x6E, .split_select = SplitSelect::MainSub, .data_mode = CivDataMode::Short,
    .split_off_at_shutdown = true, .vfo_a_after_tnc = true};
inline constexpr IcomCivRecord kCivIc761{.address = 0x1E};
inline constexpr IcomCivRecord kCivIc765{
    .address = 0x2C, .split_select = SplitSelect::Vfo, .split_off_at_shutdown = true,
    .vfo_a_after_tnc = true};
// This record and the next use VFO split but leave split_off_at_shutdown false, so their split
// stays as it is at shut-down.
inline constexpr IcomCivRecord kCivIc775Dsp{
    .address = 0x46, .split_select = SplitSelect::Vfo, .vfo_a_after_tnc = true};
inline constexpr IcomCivRecord kCivIc781{
    .address = 0x26, .split_select = SplitSelect::Vfo, .vfo_a_after_tnc = true};
// There is no split_select here, yet split is still turned off at shut-down and 07 A0 follows the
// TNC retune.
inline constexpr IcomCivRecord kCivIc7000{
    .address = 0x70, .split_off_at_shutdown = true, .vfo_a_after_tnc = true};
// CivDataMode::Long sends the longer 1A 06 01 01 form after LSB-D and USB-D.
inline constexpr IcomCivRecord kCivIc7700{
    .address = 0x74, .split_select = SplitSelect::MainSub, .data_mode = CivDataMode::Long,
    .split_off_at_shutdown = true, .vfo_a_after_tnc = true};
inline constexpr IcomCivRecord kCivIc7800{
    .address = 0x6A, .split_select = SplitSelect::MainSub, .data_mode = CivDataMode::Long,
    .split_off_at_shutdown = true, .vfo_a_after_tnc = true};
inline constexpr IcomCivRecord kCivR71{.address = 0x1A};
inline constexpr IcomCivRecord kCivR72{.address = 0x32};
inline constexpr IcomCivRecord kCivR75{.address = 0x5A};
inline constexpr IcomCivRecord kCivR7000{.address = 0x08};
inline constexpr IcomCivRecord kCivR7100{.address = 0x34};
inline constexpr IcomCivRecord kCivR8500{.address = 0x4A};
inline constexpr IcomCivRecord kCivR9000{.address = 0x2A};
inline constexpr IcomCivRecord kCivR9500{.address = 0x72};
// ptt_function_16 keys with 16 00 01 and unkeys with 16 00 02. Together with four_byte_freq, this
// sets the TT-586 apart from the Icom rows.
inline constexpr IcomCivRecord kCivTt586{.address = 0x2C, .four_byte_freq = true, .ptt_function_16 = true};
inline constexpr IcomCivRecord kCivR10{.address = 0x52};
inline constexpr IcomCivRecord kCivR20{.address = 0x6C};
// A Long data mode with sub-command 04 gives 1A 04 01 01.
inline constexpr IcomCivRecord kCivIc7200{
    .address = 0x76, .data_mode = CivDataMode::Long, .data_mode_sub = 0x04, .split_off_at_shutdown = true,
    .vfo_a_after_tnc = true};

}  // namespace vesk
