// Radio types: the one number (`RadioType`, 0 to one below `radio_type_count()`) that says
// which radio is on the CAT port, and the description of each: its keywords, report name, make and model, the family
// that commands it, its bus address and what it can be commanded to do. Radio control reaches
// a radio only through its row and its family's operations (radio/family_ops.h); "ALE.DAT" may
// hold any value, so every read goes through `radio_type_row`, which bounds it.
//
// The row holds what radio control as a whole reads (keywords, keying, muting, antenna, tuner,
// scanning, TNC retune, release steps, the panel). Its `family` names the family's operations
// and the family's own record, both declared in the make's folder (radio/makes/<make>/): what
// only that family's operations read. The make builds the pair (`icom_civ(kCivIc78)`), so a
// row cannot name one family's operations with another's record, and reads its record back
// with its own accessor (`civ_record(row)`).
//
// Adding a radio type: one entry in its make's array (radio/makes/<make>/<make>_types.cpp):
// its row, with the next free number, naming its family and setting the capability and quirk
// fields it has (a field left out means "does not"; its release steps are a list of
// shutdown_steps.h), and its port set-up row. Code outside the table never tests a type's
// number: what differs between models is a field here. Adding a make or a family: see
// docs/layers.md ("A new make").
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "radio/drivers/setup_script.h"
#include "radio/drivers/shutdown_steps.h"
#include "radio/reply_dispatch.h"

namespace vesk {

struct FamilyOps;

// A row's family: the operations that command its radios (radio/family_ops.h; null: none, no
// command is ever sent) and the family's own record. A make builds it with its own function,
// which ties the record's type to the operations; `kind` names that type (the address of the
// make's default record).
struct RadioFamily {
  const FamilyOps* ops = nullptr;
  const void* record = nullptr;
  const void* kind = nullptr;
};
template <class Record>
constexpr RadioFamily radio_family(const FamilyOps& ops, const Record& record, const Record& defaults) {
  return {&ops, &record, &defaults};
}

// PKT-U: sent, sent after selecting channel 0, or stored only.
enum class PanelPkt : uint8_t { Send, SelectChannel0First, StoreOnly };
// F/PSK: FSK stored and sent, nothing at all, or the unchanged record sent.
enum class PanelFsk : uint8_t { SendUnchanged, Fsk, Nothing };

// What the operator's ASTOP sends to a radio's own tuner (tuner type RADIO CAT).
enum class TunerStop : uint8_t {
  Bypass,   // the tuner is bypassed
  Off,      // the tuner is switched off
  Nothing,  // the radio has no tuner-off
};

// How a radio takes the frequency shift of the retune for TNC data.
enum class TncShiftForm : uint8_t {
  Single,         // its frequency command (the VFO A command where the driver sets VFO A)
  RxTx,           // the receive and the transmit frequency commands
  VfoAThenB,      // VFO A, then VFO B
  ChannelSelect,  // the channel-select command with the frequency as its value
};

// What the retune for TNC data sends a radio (radio/tnc_retune.cpp): the frequency shift, and
// which of the TNC data modes it takes.
struct TncRetune {
  bool shift = false;  // the configured frequency offset is sent
  TncShiftForm shift_form = TncShiftForm::Single;
  bool sideband = false;         // USB and LSB
  bool data_sideband = false;    // USB-D and LSB-D
  bool yaesu_data_mode = false;  // ... sent as the radio's data mode (code 14)
  bool fsk = false;
  bool fsk_r = false;
  bool pkt = false;
  bool rtty = false;
  // While scanning: the mode on both VFOs and the shift on VFO B, receiving on A and
  // transmitting on B.
  bool split_while_scanning = false;
  bool split_after_shift = false;  // while scanning: split on (op 85) after the shift
};

// What the emulation port's data-mode request sends a radio that takes no CI-V data mode.
enum class EmulationDataMode : uint8_t {
  None,
  UsbD,              // USB-D
  DataMode,          // the radio's data mode (code 14)
  DataModeLongForm,  // ... for the long request only
};

struct RadioTypeRow {
  // Identity.
  int number = 0;
  const char* options_keyword = nullptr;  // options dialog text; null: none
  const char* options_alias = nullptr;    // a further text the dialog accepts; null: none
  const char* command_keyword = nullptr;  // command language keyword; null: none
  const char* report_name = nullptr;      // status report name; null: none
  const char* make_model = "";
  RadioFamily family{};  // its operations and its own record, built by the make

  RadioReplyParser own_reply = nullptr;  // replaces the family's reply handling

  // Set-up.
  const char* setup_before_port_line = nullptr;  // a set-up line before the port opens
  const char* setup_label = nullptr;             // the model's name in its set-up lines

  // Replies (the Yaesu, Harris, Icom marine and receiver families).
  bool reply_acks = false;                // a reply acknowledges the command in flight (else
                                          // commands leave at the reply timer's pace)

  // Frequency and mode.
  bool freq_mode_steps = false;       // the basic set-frequency and set-mode steps send
  bool split_sets_freq_mode = false;  // the split set-up sends frequencies and modes
  bool emulation_sets_mode = false;   // the emulation port's mode request is passed on
  bool emulation_sets_freq = false;   // the emulation port's frequency request is passed on
  EmulationDataMode emulation_data_mode = EmulationDataMode::None;

  // Keying.
  bool ptt_command = false;                 // keyed by a command (else only by the lines)
  const char* ptt_on_text = nullptr;        // the keying command's text, where a family takes one
  const char* ptt_off_text = nullptr;
  bool manual_ptt_command = true;           // the operator's keying sends the command too
  bool manual_ptt_swaps_data_mode = false;  // operator keying: data mode to voice and back

  // Receiver.
  bool attenuator_command = false;
  bool af_level_command = false;  // the receiver audio level setting is sent
  bool mute_by_command = false;   // CAT muting sets the audio level
  bool mute_not_on_link = false;  // ... but not when a link is made or ends

  // Antenna ports selected by the radio (antenna switch RADIO CAT).
  int antenna_ports = 0;
  const char* antenna_name = nullptr;    // in "<name> only supports <n> ports."
  const char* antenna_error = nullptr;   // the model's own text in place of that one
  bool antenna_on_port_change = false;   // selected when a channel changes the port
  bool antenna_on_channel_only = false;  // never selected from the operator
  bool antenna_after_channel = false;    // selected again after every channel setting
  bool antenna_operator_ignored = false;  // the operator's ANT command does nothing
  const char* antenna_operator_error = nullptr;  // the operator's ANT command's text for a missing port

  // Tuner.
  bool tuner_command = false;       // tuner on, bypass and start (tuner type RADIO CAT)
  bool tuner_at_scan_stop = false;  // the scan stop switches the tuner too
  TunerStop tuner_stop = TunerStop::Bypass;  // the operator's ASTOP

  // Scanning and shut-down.
  bool scan_start_splits = false;   // split on when scanning starts
  bool scan_stop_unsplits = false;  // split off when scanning stops
  TncRetune tnc{};
  // What the station sends the radio when it closes (radio/radio_shutdown.cpp); none: nothing.
  std::span<const ShutdownStep> shutdown_steps{};

  // The manual control panel.
  int panel_af_max = 0;                       // receiver level slider maximum; 0: no slider
  int panel_dig_u_mode = -1;                  // DIG-U's mode code; -1: the button changes nothing
  bool panel_dig_l = false;                   // DIG-L is stored and sent
  PanelPkt panel_pkt = PanelPkt::Send;
  bool panel_narrow_am = false;               // AM-N is sent
  PanelFsk panel_fsk = PanelFsk::SendUnchanged;
  bool panel_isb = false;                     // ISB is stored and sent
  int panel_tune_type = 0;  // the panel's buttons tune with this type's builder; 0: the channel's
  const char* panel_dig_u_text = nullptr;  // DIG-U's mode text; null: the text stays
  bool panel_cw_r = false;       // CW-R is sent (it is always stored)
  bool panel_narrow_cw = false;  // CW-N is sent
  bool panel_fm_wide = false;    // FM-N/W sets FM-W (never sent)
  bool panel_af_by_kenwood_model = false;  // the level slider only for the models that report their level

  // The channel dialogs: USB-D and LSB-D are kept as data modes (else both modes become USB).
  bool channel_data_modes = false;

  // Split channels: the radio is given no transmit frequency (one VFO, split kept off, or a
  // receiver), so it transmits on the receive frequency of its tune, and the keying lines show
  // that one. Types tuned by their own channel memory are not marked.
  bool transmits_on_rx_freq = false;
};

inline constexpr int kRadioTypeDefault = 133;  // no radio

// Radio type numbers, named after their options keyword, where code or a test names the type
// (a make's own types may be named in its folder).
inline constexpr int DB_GENERIC_ICOM = 1;
inline constexpr int DB_CODAN = 2;
inline constexpr int DB_DX77T = 3;
inline constexpr int DB_IC78 = 4;
inline constexpr int DB_IC703 = 5;
inline constexpr int DB_IC706 = 6;
inline constexpr int DB_IC706MKII = 7;
inline constexpr int DB_IC706MKIIG = 8;
inline constexpr int DB_IC707 = 9;
inline constexpr int DB_IC718 = 10;
inline constexpr int DB_IC725 = 11;
inline constexpr int DB_IC726 = 12;
inline constexpr int DB_IC728 = 13;
inline constexpr int DB_IC729 = 14;
inline constexpr int DB_IC735 = 15;
inline constexpr int DB_IC736 = 16;
inline constexpr int DB_IC737 = 17;
inline constexpr int DB_IC738 = 18;
inline constexpr int DB_IC746 = 19;
inline constexpr int DB_IC746PRO = 20;
inline constexpr int DB_IC751 = 21;
inline constexpr int DB_IC756 = 22;
inline constexpr int DB_IC756PRO = 23;
inline constexpr int DB_IC756PROII = 24;
inline constexpr int DB_IC756PROIII = 25;
inline constexpr int DB_IC761 = 26;
inline constexpr int DB_IC765 = 27;
inline constexpr int DB_IC775DSP = 28;
inline constexpr int DB_IC781 = 29;
inline constexpr int DB_IC7000 = 30;
inline constexpr int DB_IC7700 = 31;
inline constexpr int DB_IC7800 = 32;
inline constexpr int DB_R71 = 33;
inline constexpr int DB_R72 = 34;
inline constexpr int DB_R75 = 35;
inline constexpr int DB_R7000 = 36;
inline constexpr int DB_R7100 = 37;
inline constexpr int DB_R8500 = 38;
inline constexpr int DB_R9000 = 39;
inline constexpr int DB_R9500 = 40;
inline constexpr int DB_ICM700PRO = 41;
inline constexpr int DB_ICM710 = 42;
inline constexpr int DB_ICM710RT = 43;
inline constexpr int DB_ICM801E = 44;
inline constexpr int DB_ICM802 = 45;
inline constexpr int DB_ICF7000 = 46;
inline constexpr int DB_JST245 = 47;
inline constexpr int DB_K505DSP = 49;
inline constexpr int DB_KENWOOD = 51;
inline constexpr int DB_KENWOOD3 = 52;
inline constexpr int DB_KENWOOD2 = 53;
inline constexpr int DB_KENWOOD4 = 54;
inline constexpr int DB_KENWOOD_HS = 55;
inline constexpr int DB_KENWOOD3_HS = 56;
inline constexpr int DB_KENWOOD2_HS = 57;
inline constexpr int DB_KENWOOD4_HS = 58;
inline constexpr int DB_MICOM = 59;
inline constexpr int DB_SGC2000 = 60;
inline constexpr int DB_FT450 = 61;
inline constexpr int DB_FT450HS = 62;
inline constexpr int DB_FT650 = 63;
inline constexpr int DB_FT757GX = 64;
inline constexpr int DB_FT767 = 65;
inline constexpr int DB_FT600 = 66;
inline constexpr int DB_FT817 = 67;
inline constexpr int DB_FT817DIG = 68;
inline constexpr int DB_VX1700 = 69;
inline constexpr int DB_VX1700J2B = 70;
inline constexpr int DB_FT847 = 71;
inline constexpr int DB_FT890 = 72;
inline constexpr int DB_FT920 = 73;
inline constexpr int DB_FT920DATA = 74;
inline constexpr int DB_FT950 = 75;
inline constexpr int DB_FT950HS = 76;
inline constexpr int DB_FT980 = 77;
inline constexpr int DB_FT990 = 78;
inline constexpr int DB_FT1000MP = 79;
inline constexpr int DB_FT1000MP_QSS = 80;
inline constexpr int DB_FTDX9000 = 81;
inline constexpr int DB_FT2000 = 82;
inline constexpr int DB_FT2000HS = 83;
inline constexpr int DB_FRG100 = 84;
inline constexpr int DB_FRG8800 = 85;
inline constexpr int DB_VR5000 = 86;
inline constexpr int DB_HF2050 = 87;
inline constexpr int DB_NRD345 = 88;
inline constexpr int DB_NRD525 = 89;
inline constexpr int DB_NRD535 = 90;
inline constexpr int DB_NRD535D = 91;
inline constexpr int DB_NRD545 = 92;
inline constexpr int DB_WJ8711 = 93;
inline constexpr int DB_HF1000 = 94;
inline constexpr int DB_HF90M = 95;
inline constexpr int DB_RF350 = 96;
inline constexpr int DB_RF350ALK = 97;
inline constexpr int DB_RF350ALK_TNC = 98;
inline constexpr int DB_RF350KWT = 99;
inline constexpr int DB_RF5022 = 100;
inline constexpr int DB_SDR1000 = 101;
inline constexpr int DB_TT516 = 102;
inline constexpr int DB_TT538 = 103;
inline constexpr int DB_TT550 = 104;
inline constexpr int DB_TT550MA = 105;
inline constexpr int DB_TT585 = 107;
inline constexpr int DB_TT586 = 108;
inline constexpr int DB_XK2100 = 109;
inline constexpr int DB_RA6790GM = 110;
inline constexpr int DB_RA6830JD = 111;
inline constexpr int DB_PCR1000 = 112;
inline constexpr int DB_PCR1500 = 113;
inline constexpr int DB_R3030STX1 = 114;
inline constexpr int DB_R3030STX2 = 115;
inline constexpr int DB_R3030STX3 = 116;
inline constexpr int DB_RX320 = 117;
inline constexpr int DB_RX330 = 118;
inline constexpr int DB_RX331 = 119;
inline constexpr int DB_RX340 = 120;
inline constexpr int DB_RX350 = 121;
inline constexpr int DB_RF590 = 122;
inline constexpr int DB_RF590A = 123;
inline constexpr int DB_EK890 = 124;
inline constexpr int DB_EK896 = 125;
inline constexpr int DB_SKANTI_8250 = 126;
inline constexpr int DB_AR5000 = 127;
inline constexpr int DB_AR7030 = 128;
inline constexpr int DB_R8 = 129;
inline constexpr int DB_R8A = 130;
inline constexpr int DB_R8B = 131;
inline constexpr int DB_TCI8174 = 132;
inline constexpr int DB_NONE = 133;
inline constexpr int DB_FT897 = 134;
inline constexpr int DB_GENERIC = 135;
inline constexpr int DB_DLL_RADIO = 136;
inline constexpr int DB_RF5800 = 138;
inline constexpr int DB_R2411U = 139;
inline constexpr int DB_ARONE = 140;
inline constexpr int DB_AR8600 = 141;
inline constexpr int DB_TK80 = 142;
inline constexpr int DB_TK90 = 143;
inline constexpr int DB_TK90_HS = 144;
inline constexpr int DB_LCR2000 = 145;
inline constexpr int DB_EK2000 = 146;
inline constexpr int DB_R10 = 147;
inline constexpr int DB_R20 = 148;
inline constexpr int DB_IC7200 = 149;
inline constexpr int DB_WJCSMA = 150;
inline constexpr int DB_TT588RAD = 151;
inline constexpr int DB_TT588REM = 152;
inline constexpr int DB_SEA235 = 153;
inline constexpr int DB_RF3200 = 154;

inline constexpr int DB_UNKNOWN = 0;
inline constexpr int DB_TT550_EMUL = 106;  // no keyword; the emulator's TT-550 mode path only

// The numbers inside the table that name no radio: their rows have no keyword, no family and
// no set-up block (0, "no radio type known", is not among them). Never given to a new type.
inline constexpr std::array<int, 4> kRadioTypesReserved{48, 50, DB_TT550_EMUL, 137};

// The description of every type, in number order, assembled from the makes' entries
// (radio_type_table.cpp); its size is `radio_type_count()`, one above the highest number.
std::span<const RadioTypeRow> radio_type_table();
int radio_type_count();
// The types that name a radio (DB_NONE among them): every number but 0 and the reserved ones.
inline int radio_types_named() {
  return radio_type_count() - 1 - static_cast<int>(kRadioTypesReserved.size());
}

// True for 0 up to the count.
inline bool radio_type_valid(int type) { return type >= 0 && type < radio_type_count(); }
// The row of a type; a number outside the table reads as row 0 (no radio type known).
inline const RadioTypeRow& radio_type_row(int type) {
  return radio_type_table()[static_cast<std::size_t>(radio_type_valid(type) ? type : 0)];
}
// A row's family record, or `defaults` where the row's family keeps another kind of record.
template <class Record>
const Record& family_record(const RadioTypeRow& row, const Record& defaults) {
  return row.family.kind == &defaults ? *static_cast<const Record*>(row.family.record) : defaults;
}

// The type whose options keyword (or alias) equals `text` exactly, case-sensitive; 0 when none.
int radio_type_from_options_keyword(const char* text);
// The type whose command keyword equals `text` exactly; -1 when none.
int radio_type_from_command_keyword(const char* text);
// The options keyword of a type, "UNKNOWN" for a number without one.
const char* radio_type_options_text(int type);

// Mode codes of a channel, as every set-mode builder takes them.
inline constexpr int MODE_LSB = 0;
inline constexpr int MODE_USB = 1;
inline constexpr int MODE_CW = 2;
inline constexpr int MODE_FM = 3;
inline constexpr int MODE_FMW = 4;
inline constexpr int MODE_AM = 5;
inline constexpr int MODE_FSK = 6;
inline constexpr int MODE_RTTY = 7;
inline constexpr int MODE_CW_R = 8;
inline constexpr int MODE_TUNE = 9;
inline constexpr int MODE_FSK_R = 10;
inline constexpr int MODE_LSB_D = 21;
inline constexpr int MODE_USB_D = 22;
inline constexpr int MODE_UNKNOWN_KEYWORD = 25;  // what an unknown mode keyword reads as

struct ModeCodeName {
  int code;
  const char* keyword;  // the command language's name
};
inline constexpr std::array<ModeCodeName, 13> kModeCodeNames{{
    {MODE_LSB, "LSB"}, {MODE_USB, "USB"}, {MODE_CW, "CW"}, {MODE_FM, "FM"}, {MODE_FMW, "FMW"},
    {MODE_AM, "AM"}, {MODE_FSK, "FSK"}, {MODE_RTTY, "RTTY"}, {MODE_CW_R, "CW_R"},
    {MODE_TUNE, "TUNE"}, {MODE_FSK_R, "FSK_R"}, {MODE_LSB_D, "LSB-D"}, {MODE_USB_D, "USB-D"},
}};

// The command language's name of a mode code, or null for an unnamed code.
const char* mode_code_keyword(int code);
// The code of a mode keyword (exact, case-sensitive); 25 for an unknown keyword.
int mode_code_from_keyword(const char* keyword);

}  // namespace vesk
