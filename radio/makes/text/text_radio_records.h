// The text radios' records: JRC receivers, text radios and channel radios. A record holds what only
// the family's operations read; the rows of its types (text_types.cpp, the one file that includes
// this) point to them.
#pragma once

#include "radio/makes/text/text_radio_record.h"

namespace vesk {

// Set-up is only the done line. Muting sends these texts instead of an AF level.
inline constexpr TextRadioRecord kTextRadioCodan{
    .set = &kTextCodan, .done_line = "CODAN initialization completed", .mute_on_text = "mute selcall",
    .mute_off_text = "mute off"};
// With freq_mode_outside_scan set, the channel's frequency and mode are also sent outside
// scanning.
inline constexpr TextRadioRecord kTextRadioJst245{
    .set = &kTextJst245, .start_text = "H1", .freq_mode_outside_scan = true,
    .jrc_remote_reset_before_port = true};
// The make Collins selects its own preconfiguration. That step sends "RF 0", "SQ 0" from
// hf2050_squelch_step(0), and "AG FA".
inline constexpr TextRadioRecord kTextRadioHf2050{
    .set = &kTextHf2050, .start_text = "UN 00; BW 3200; SQ 0; NB 0; BF 0; RF 0;",
    .make = ReceiverMake::Collins, .agc_fast_text = "AG FA", .attenuator_on_text = "RF 40",
    .attenuator_off_text = "RF 0"};
inline constexpr TextRadioRecord kTextRadioNrd345{
    .set = &kTextNrd, .start_text = "H1", .done_line = "NRD345 has been initialized"};
inline constexpr TextRadioRecord kTextRadioNrd525{
    .set = &kTextNrd525, .start_text = "H1", .done_line = "NRD525 has been initialized"};
inline constexpr TextRadioRecord kTextRadioNrd535{
    .set = &kTextNrd, .start_text = "H1", .done_line = "NRD535 has been initialized"};
inline constexpr TextRadioRecord kTextRadioNrd535D{
    .set = &kTextNrd, .start_text = "H1", .done_line = "NRD535D has been initialized"};
// There is no start text, so with jrc_level_255 the start step turns remote control on and the AF
// level goes out as 0 .. 255.
inline constexpr TextRadioRecord kTextRadioNrd545{
    .set = &kTextNrd545, .done_line = "NRD545 has been initialized", .jrc_level_255 = true};
// The WJ-8711 and HF-1000 share the WJ set and differ only in their done line.
inline constexpr TextRadioRecord kTextRadioWj8711{
    .set = &kTextWj, .done_line = "WJ8711 has been initialized"};
inline constexpr TextRadioRecord kTextRadioHf1000{
    .set = &kTextWj, .done_line = "HF1000 has been initialized"};
inline constexpr TextRadioRecord kTextRadioHf90M{
    .set = &kTextHf90m, .freq_mode_outside_scan = true, .channel_set = ChannelSet::Hf90m};
// Has no done line. Each channel setting first logs channel_log_line, and tuning from the panel
// sends nothing.
inline constexpr TextRadioRecord kTextRadioSdr1000{
    .set = &kTextSdr1000, .channel_log_line = "radio_set_channel = DB_SDR1000", .panel_tune_silent = true};
// Has a done line and also a channel command of its own.
inline constexpr TextRadioRecord kTextRadioXk2100{
    .set = &kTextXk2100, .done_line = "XK-2100 has been initialized", .freq_mode_outside_scan = true,
    .channel_set = ChannelSet::Xk2100};
inline constexpr TextRadioRecord kTextRadioRa6790Gm{
    .set = &kTextRa6790gm, .start_text = "$1*S2", .make = ReceiverMake::Racal, .agc_fast_text = "$1M7",
    .attenuator_on_text = "$1A20", .attenuator_off_text = "$1A0"};
// Racal preconfiguration sends racal_bandwidth(3300), which is "$85I3.3" here, then "$85M5" and
// "$85A0".
inline constexpr TextRadioRecord kTextRadioRa6830Jd{
    .set = &kTextRa6830jd, .start_text = "$85*S2,M6,A0,S5", .make = ReceiverMake::Racal,
    .agc_fast_text = "$85M5", .attenuator_on_text = "$85A20", .attenuator_off_text = "$85A0"};
// The three R3030 records differ only in the set, whose prefix carries one, two or three STX
// bytes.
inline constexpr TextRadioRecord kTextRadioR3030Stx1{
    .set = &kTextR3030Stx1, .start_text = "X1", .make = ReceiverMake::Cubic, .agc_fast_text = "A1",
    .attenuator_on_text = "G040", .attenuator_off_text = "G000"};
inline constexpr TextRadioRecord kTextRadioR3030Stx2{
    .set = &kTextR3030Stx2, .start_text = "X1", .make = ReceiverMake::Cubic, .agc_fast_text = "A1",
    .attenuator_on_text = "G040", .attenuator_off_text = "G000"};
inline constexpr TextRadioRecord kTextRadioR3030Stx3{
    .set = &kTextR3030Stx3, .start_text = "X1", .make = ReceiverMake::Cubic, .agc_fast_text = "A1",
    .attenuator_on_text = "G040", .attenuator_off_text = "G000"};
// Its set has no frequency form, so tuning goes through its channel command.
inline constexpr TextRadioRecord kTextRadioEk890{.set = &kTextEk89x, .channel_set = ChannelSet::Ek89x};
inline constexpr TextRadioRecord kTextRadioAr5000{
    .set = &kTextAr5000, .make = ReceiverMake::Aor, .attenuator_on_text = "AT2",
    .attenuator_off_text = "AT0"};
// Set-up prints only the done line. The make Drake resends the mode only when it changes.
inline constexpr TextRadioRecord kTextRadioR8{
    .set = &kTextDrakeR8, .done_line = "DRAKE R8 has been initialized", .make = ReceiverMake::Drake};
inline constexpr TextRadioRecord kTextRadioR8A{
    .set = &kTextDrakeR8, .done_line = "DRAKE RA has been initialized", .make = ReceiverMake::Drake};
inline constexpr TextRadioRecord kTextRadioR8B{
    .set = &kTextDrakeR8, .done_line = "DRAKE RB has been initialized", .make = ReceiverMake::Drake};
// There is no done line, so set-up sends "ef" plus tci_filter_char(3000), "ba0", "t127" and "a4",
// each followed by its line.
inline constexpr TextRadioRecord kTextRadioTci8174{
    .set = &kTextTci8174, .make = ReceiverMake::Tci, .agc_fast_text = "a4", .attenuator_on_text = "bA0",
    .attenuator_off_text = "ba0"};
// opening_label makes the set-up line read "R2-411/U being initialized". agc_after_bandwidth sends
// "AS" right after "W3", and it is sent again in the AGC step.
inline constexpr TextRadioRecord kTextRadioR2411U{
    .set = &kTextR2411u, .start_text = "T", .opening_label = "R2-411/U", .make = ReceiverMake::Cubic,
    .agc_fast_text = "AS", .agc_after_bandwidth = true, .attenuator_on_text = "G040",
    .attenuator_off_text = "G000"};
inline constexpr TextRadioRecord kTextRadioArone{
    .set = &kTextArOne, .make = ReceiverMake::Aor, .attenuator_on_text = "AT1",
    .attenuator_off_text = "AT0"};
inline constexpr TextRadioRecord kTextRadioAr8600{
    .set = &kTextAr8600, .make = ReceiverMake::Aor, .attenuator_on_text = "AT1",
    .attenuator_off_text = "AT0"};
inline constexpr TextRadioRecord kTextRadioEk2000{
    .set = &kTextEk2000, .start_text = "A00REM0", .done_line = "EK2000 has been initialized"};
// With no set, the builders use kTextDefault, so receiver_freq and receiver_mode return false and
// only the channel command tunes this radio.
inline constexpr TextRadioRecord kTextRadioSea235{
    .done_line = "SEA235 has been initialized", .freq_mode_outside_scan = true,
    .channel_set = ChannelSet::Sea235};

}  // namespace vesk
