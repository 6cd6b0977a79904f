// The Alinco and Skanti radios: each type's row and its port set-up block
// (radio/makes/radio_makes.h).
#include "radio/makes/alinco_skanti/alinco_skanti_records.h"
#include "radio/makes/radio_makes.h"

namespace vesk {

namespace {
using namespace setup_steps;

// Two rows. The DX-77T takes the family defaults (skanti_commands false) and the Skanti 8250 takes
// kAlincoSkanti8250, so the shared operations tell them apart only through alinco_record. Their
// ports differ as well: 9600,N,8,2 with CR as both terminators, against 2400,O,7,1 with 0x06 and
// 0x15.
constexpr RadioTypeEntry kTypes[] = {
    {.row = {.number = 3, .options_keyword = "DX77T", .command_keyword = "DX77T", .report_name = "ALINCO DX77T",
        .make_model = "Alinco DX-77T", .family = alinco_skanti(),
        .freq_mode_steps = true, .split_sets_freq_mode = true, .emulation_sets_mode = true, .attenuator_command = true,
        .tuner_command = true, .tuner_at_scan_stop = true, .tnc = {.shift = true, .sideband = true, .rtty = true},
        .transmits_on_rx_freq = true},
     .setup = {.settings = "9600,N,8,2", .term_first = '\r', .term_second = '\r', .preconfig_flag = true}},
    {.row = {.number = 126, .options_keyword = "SKANTI-8250", .command_keyword = "SKANTI8250",
        .report_name = "SKNATI 8250", .make_model = "Skanti 8250", .family = alinco_skanti(kAlincoSkanti8250),
        .emulation_sets_mode = true, .ptt_command = true, .mute_by_command = true,
        .shutdown_steps = kReleaseFamilyMuteOffShutdown},
     .setup = {.settings = "2400,O,7,1", .term_first = 0x06, .term_second = 0x15,
      .after = {R(0), D(0), P(200), S()}}},
};
}  // namespace

// Exported as a span over the array, so its length follows the entries and a new row needs no
// count kept elsewhere.
const std::span<const RadioTypeEntry> kAlincoSkantiTypes = kTypes;

}  // namespace vesk
