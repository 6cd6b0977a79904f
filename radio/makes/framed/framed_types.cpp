// The radios commanded by framed binary commands: each type's row and its port set-up block
// (radio/makes/radio_makes.h).
#include "db/event_numbers.h"
#include "radio/makes/framed/framed_records.h"
#include "radio/makes/radio_makes.h"

namespace vesk {

namespace {
using namespace setup_steps;

// Each entry pairs a type's row with its port set-up. The row's family is framed_binary over that
// type's record, so the one kFramedBinaryOps table serves all six types and tells them apart by
// framed_record(row).set. The settings string reads baud, parity, data bits, stop bits: only the
// MICOM runs odd parity, the LCR2000 runs 19200 and the AR7030 1200. The two terminator bytes
// differ by set: 0x03 for the K505DSP and MICOM, 0x00 for the SGC2000, CR for the AR7030 and
// LCR2000, 0xFD for the WJCSMA. Fields an entry leaves out take their default member values.
constexpr RadioTypeEntry kTypes[] = {
    {.row = {.number = 49, .options_keyword = "K505DSP", .command_keyword = "K505DSP", .report_name = "KACHAINA 505DSP",
        .make_model = "Kachina 505DSP", .family = framed_binary(kFramedK505Dsp),
        .freq_mode_steps = true, .split_sets_freq_mode = true, .emulation_sets_mode = true, .ptt_command = true,
        .attenuator_command = true, .af_level_command = true, .mute_by_command = true,
        .antenna_operator_ignored = true, .tnc = {.shift = true, .shift_form = TncShiftForm::RxTx, .sideband = true},
        .shutdown_steps = kReleaseK505dsp,
        .panel_af_max = 100},
     .setup = {.settings = "9600,N,8,1", .term_first = 0x03, .term_second = 0x03, .preconfig_flag = true,
      .after = {P(200), S(), P(200)}}},
    {.row = {.number = 59, .options_keyword = "MICOM", .command_keyword = "MICOM", .report_name = "MICOM",
        .make_model = "MICOM", .family = framed_binary(kFramedMicom),
        .freq_mode_steps = true, .split_sets_freq_mode = true, .emulation_sets_mode = true, .ptt_command = true,
        .af_level_command = true, .mute_by_command = true, .panel_af_max = 255, .transmits_on_rx_freq = true},
     .setup = {.settings = "9600,O,8,1", .term_first = 0x03, .term_second = 0x03, .preconfig_flag = true}},
    {.row = {.number = 60, .options_keyword = "SGC2000", .command_keyword = "SGC2000", .report_name = "SGC SG2000",
        .make_model = "SGC SG-2000", .family = framed_binary(kFramedSgc2000),
        .split_sets_freq_mode = true, .emulation_sets_mode = true, .ptt_command = true,
        .tnc = {.shift = true, .shift_form = TncShiftForm::ChannelSelect}},
     .setup = {.settings = "9600,N,8,1", .term_first = 0x00, .term_second = 0x00, .preconfig_flag = true,
      .after = {T(EV_SGC_SETUP_BREAK_TIMER, 10)}}},
    {.row = {.number = 128, .options_keyword = "AR7030", .command_keyword = "AR7030",
        .make_model = "AOR AR7030 receiver", .family = framed_binary(kFramedAr7030),
        .setup_before_port_line = "AR7030 being initialized",
        .emulation_sets_mode = true, .transmits_on_rx_freq = true},
     .setup = {.settings = "1200,N,8,1", .term_first = '\r', .term_second = '\r', .after = {R(1), D(1)}}},
    {.row = {.number = 145, .options_keyword = "LCR2000", .command_keyword = "LCR2000", .report_name = "LCR2000",
        .make_model = "LCR-2000", .family = framed_binary(kFramedLcr2000),
        .freq_mode_steps = true, .emulation_sets_mode = true, .af_level_command = true,
        .shutdown_steps = kReleaseLcr2000, .panel_af_max = 100, .transmits_on_rx_freq = true},
     .setup = {.settings = "19200,N,8,1", .configurable = true, .term_first = '\r', .term_second = '\r',
      .after = {S(), P(200)}}},
    {.row = {.number = 150, .options_keyword = "WJCSMA", .command_keyword = "WJCSMA", .report_name = "WJCSMA",
        .make_model = "WJCSMA", .family = framed_binary(kFramedWjcsma),
        .setup_before_port_line = "WJCSMA being initialized",
        .freq_mode_steps = true, .emulation_sets_mode = true, .transmits_on_rx_freq = true},
     .setup = {.settings = "9600,N,8,1", .configurable = true, .term_first = 0xFD, .term_second = 0xFD}},
};
}  // namespace

// The only view of the table outside this file. The array has static storage, so the span stays
// valid for the whole run, and its six entries keep their order here. Only the AR7030 and WJCSMA
// rows carry a line shown before the port opens, only the AR7030 has no report name, and only the
// LCR2000 and WJCSMA set-ups are marked configurable.
const std::span<const RadioTypeEntry> kFramedTypes = kTypes;

}  // namespace vesk
