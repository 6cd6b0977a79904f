/*
 * Builds the byte form of Kenwood CAT commands and queues it on a serial lane. Each command is a
 * row of kKenwoodCommandSet: a fixed text plus a parameter kind, rendered by ascii_cat_format with
 * the ';' terminator. The named builders pick a row through its KenwoodCmd value, so the table's
 * first rows must stay in the enum's order. Mode and filter arguments go through small lookup
 * tables first. Replies that are not identity replies end in kenwood_on_reply, which acknowledges
 * or refuses the command in flight.
 */
#include "radio/makes/kenwood/kenwood.h"

#include "radio/drivers/radio_types.h"

namespace vesk {

using P = AsciiParam;

// Rows are {text, parameter kind, spare}; kenwood_send and send_row index this array directly by
// KenwoodCmd, so rows 0 to 41 (AutoInfoOff is row 1, SpeechProcOff row 41) must match the enum one
// for one. A spare row is marked true and can still be formatted through kenwood_format by its
// index. Some texts repeat with another parameter kind, so a text does not identify a row.
const std::array<AsciiCatRow, 138> kKenwoodCommandSet{{
    // Sent by the operations, in the order of KenwoodCmd.
    {"ID", P::None, false}, {"AI0", P::None, false}, {"FA", P::Freq11, false}, {"FB", P::Freq11, false},
    {"FR", P::Digit, false}, {"FT", P::Digit, false}, {"MD", P::Digit, false}, {"TX", P::None, false},
    {"TX0", P::None, false}, {"TX1", P::None, false}, {"RX", P::None, false}, {"AG0", P::Three, false},
    {"RA01", P::None, false}, {"RA00", P::None, false}, {"AN1", P::None, false}, {"AN2", P::None, false},
    {"AC110", P::None, false}, {"AC100", P::None, false}, {"AC000", P::None, false}, {"AC111", P::None, false},
    {"GT001", P::None, false}, {"GT255", P::None, false}, {"GT062", P::None, false}, {"SH", P::Two, false},
    {"SL", P::Two, false}, {"FW", P::Four, false}, {"IS", P::Four, false}, {"SH00", P::None, false},
    {"SL00", P::None, false}, {"EQ0", P::None, false}, {"DL000", P::None, false}, {"NR0", P::None, false},
    {"AM0", P::None, false}, {"NT0", P::None, false}, {"MX0", P::None, false}, {"BC0", P::None, false},
    {"AL000", P::None, false}, {"RT0", P::None, false}, {"XT0", P::None, false}, {"SC0", P::None, false},
    {"SB0", P::None, false}, {"PR0", P::None, false},
    // Spare.
    {"GT", P::None, true}, {"GT000", P::None, true}, {"GT002", P::None, true}, {"GT005", P::None, true},
    {"GT010", P::None, true}, {"GT020", P::None, true}, {"GT125", P::None, true}, {"AI", P::None, true},
    {"AI1", P::None, true}, {"RA", P::None, true}, {"BD", P::None, true}, {"BU", P::None, true},
    {"BY", P::None, true}, {"DN", P::None, true}, {"UP", P::None, true}, {"EQ1", P::None, true},
    {"FA", P::None, true}, {"FB", P::None, true}, {"FL", P::None, true}, {"FL009007", P::None, true},
    {"FL007010", P::None, true}, {"DL100", P::None, true}, {"DL101", P::None, true}, {"DL102", P::None, true},
    {"DT0", P::None, true}, {"DT1", P::None, true}, {"TY", P::None, true}, {"IF", P::None, true},
    {"LK", P::None, true}, {"LK", P::Flag, true}, {"LO", P::None, true}, {"MC ", P::Two, true},
    {"MR", P::FlagSpaceTwo, true}, {"NB", P::None, true}, {"NB0", P::None, true}, {"NB1", P::None, true},
    {"NL1", P::None, true}, {"NL", P::Three, true}, {"NR", P::None, true}, {"NR1", P::None, true},
    {"AM", P::None, true}, {"AM1", P::None, true}, {"NT", P::None, true}, {"NT1", P::None, true},
    {"MX", P::None, true}, {"MX1", P::None, true}, {"MX", P::Flag, true}, {"BC", P::None, true},
    {"BC1", P::None, true}, {"BC2", P::None, true}, {"PT", P::None, true}, {"PT", P::Two, true},
    {"PA", P::None, true}, {"PA0", P::None, true}, {"PA1", P::None, true}, {"RM", P::Digit, true},
    {"SH", P::None, true}, {"SL", P::None, true}, {"FW", P::None, true}, {"IS", P::None, true},
    {"AG0", P::None, true}, {"AG0000", P::None, true}, {"AG1", P::None, true}, {"AG1000", P::None, true},
    {"AG1", P::Three, true}, {"AL", P::None, true}, {"AL", P::Three, true}, {"PS0", P::None, true},
    {"PS1", P::None, true}, {"RG1", P::None, true}, {"RG", P::Three, true}, {"PC", P::None, true},
    {"PC", P::Three, true}, {"RT1", P::None, true}, {"RT", P::Flag, true}, {"RC", P::None, true},
    {"RD", P::None, true}, {"RU", P::None, true}, {"SP0", P::None, true}, {"SP1", P::None, true},
    {"SC1", P::None, true}, {"SC", P::Flag, true}, {"SB1", P::None, true}, {"PR", P::None, true},
    {"PR1", P::None, true}, {"PR", P::Three, true}, {"PL", P::None, true}, {"VB00", P::None, true},
    {"VB", P::Two, true}, {"SM", P::None, true}, {"TN", P::Two, true}, {"VR", P::None, true},
    {"XT1", P::None, true}, {"XT", P::Flag, true}, {"SH", P::Two, true}, {"SL", P::Two, true},
}};

namespace {

// Pairs an internal mode code with the ASCII digit the "MD" row sends; several modes share one
// digit.
struct ModeDigit {
  int mode;
  uint8_t digit;
};
// Searched front to back and the first match wins, so a mode listed twice keeps its earlier digit.
constexpr ModeDigit kKenwoodModes[] = {
    {MODE_LSB, '1'}, {MODE_LSB_D, '1'}, {MODE_USB, '2'}, {MODE_USB_D, '2'}, {MODE_CW, '3'},
    {MODE_FM, '4'},  {MODE_FMW, '4'},   {MODE_AM, '5'},  {MODE_FSK, '6'},   {MODE_RTTY, '6'},
    {MODE_CW_R, '7'}, {MODE_TUNE, '8'}, {MODE_FSK_R, '9'},
};

// {selector, filter code} pairs for the first FL field; for example selector 3 gives code 5.
constexpr int kFilterFirst[][2] = {{0, 1}, {3, 5}, {4, 7}, {5, 9}, {6, 10}};
// {selector, filter code} pairs for the second FL field; for example selector 4 gives code 7.
constexpr int kFilterSecond[][2] = {{1, 2}, {2, 3}, {3, 5}, {4, 7}, {5, 9}, {6, 10}};

// Casts the enum straight to a row index and widens the argument to int64_t; the second argument
// stays 0.
int send_row(SerialLane lane, uint8_t* slot, KenwoodCmd id, int64_t a = 0) { return kenwood_send(lane, slot, static_cast<int>(id), a); }

}  // namespace

// Linear search; for example MODE_RTTY gives '6' and a code missing from the table gives '1'.
uint8_t kenwood_mode_digit(int mode) {
  for (const ModeDigit& m : kKenwoodModes) {
    if (m.mode == mode) return m.digit;
  }
  return '1';
}

// Any index from 0 to 137 is accepted, spare rows included; an index outside that range gives back
// the CatCommand exactly as default-constructed, with nothing formatted.
CatCommand kenwood_format(int index, int64_t a, int64_t b) {
  CatCommand c;
  if (index < 0 || index >= static_cast<int>(kKenwoodCommandSet.size())) return c;
  // The row's parameter kind decides how a and b become digits; the returned length is what the
  // caller may send.
  c.length = ascii_cat_format(c.bytes, kKenwoodCommandSet[static_cast<std::size_t>(index)], a, b, kKenwoodTerminator);
  return c;
}

// slot must hold at least the formatted length. Bytes are copied one by one, and the count queued
// is the same length, so an out-of-range index queues whatever length the default CatCommand
// holds.
int kenwood_send(SerialLane lane, uint8_t* slot, int index, int64_t a, int64_t b) {
  const CatCommand c = kenwood_format(index, a, b);
  for (int i = 0; i < c.length; ++i) slot[i] = c.bytes[i];
  return cat_send(lane, slot, c.length);
}

int kenwood_read_id(SerialLane lane, uint8_t* slot) { return send_row(lane, slot, KenwoodCmd::ReadId); }
int kenwood_auto_info_off(SerialLane lane, uint8_t* slot) { return send_row(lane, slot, KenwoodCmd::AutoInfoOff); }
int kenwood_set_vfo_a_freq(SerialLane lane, uint8_t* slot, uint32_t hz) { return send_row(lane, slot, KenwoodCmd::VfoAFreq, hz); }
int kenwood_set_vfo_b_freq(SerialLane lane, uint8_t* slot, uint32_t hz) { return send_row(lane, slot, KenwoodCmd::VfoBFreq, hz); }
int kenwood_set_rx_vfo(SerialLane lane, uint8_t* slot, int vfo) { return send_row(lane, slot, KenwoodCmd::RxVfo, vfo); }
int kenwood_set_tx_vfo(SerialLane lane, uint8_t* slot, int vfo) { return send_row(lane, slot, KenwoodCmd::TxVfo, vfo); }
// The ASCII digit becomes its number before formatting; for example MODE_USB gives '2', then 2,
// which the Digit row writes back as "MD2;".
int kenwood_set_mode(SerialLane lane, uint8_t* slot, int mode) { return send_row(lane, slot, KenwoodCmd::Mode, kenwood_mode_digit(mode) - '0'); }
int kenwood_ptt_on(SerialLane lane, uint8_t* slot) { return send_row(lane, slot, KenwoodCmd::PttOn); }
int kenwood_ptt_on_tx0(SerialLane lane, uint8_t* slot) { return send_row(lane, slot, KenwoodCmd::PttOnTx0); }
int kenwood_ptt_on_tx1(SerialLane lane, uint8_t* slot) { return send_row(lane, slot, KenwoodCmd::PttOnTx1); }
int kenwood_ptt_off(SerialLane lane, uint8_t* slot) { return send_row(lane, slot, KenwoodCmd::PttOff); }
int kenwood_set_af_gain(SerialLane lane, uint8_t* slot, int level) { return send_row(lane, slot, KenwoodCmd::AfGain, level); }
int kenwood_attenuator_on(SerialLane lane, uint8_t* slot) { return send_row(lane, slot, KenwoodCmd::AttenuatorOn); }
int kenwood_attenuator_off(SerialLane lane, uint8_t* slot) { return send_row(lane, slot, KenwoodCmd::AttenuatorOff); }
int kenwood_select_ant1(SerialLane lane, uint8_t* slot) { return send_row(lane, slot, KenwoodCmd::Ant1); }
int kenwood_select_ant2(SerialLane lane, uint8_t* slot) { return send_row(lane, slot, KenwoodCmd::Ant2); }
int kenwood_tuner_on(SerialLane lane, uint8_t* slot) { return send_row(lane, slot, KenwoodCmd::TunerOn); }
int kenwood_tuner_bypass(SerialLane lane, uint8_t* slot) { return send_row(lane, slot, KenwoodCmd::TunerBypass); }
int kenwood_tuner_off(SerialLane lane, uint8_t* slot) { return send_row(lane, slot, KenwoodCmd::TunerOff); }
int kenwood_tuner_start(SerialLane lane, uint8_t* slot) { return send_row(lane, slot, KenwoodCmd::TunerStart); }
int kenwood_agc_fast_001(SerialLane lane, uint8_t* slot) { return send_row(lane, slot, KenwoodCmd::AgcFast001); }
int kenwood_agc_fast_255(SerialLane lane, uint8_t* slot) { return send_row(lane, slot, KenwoodCmd::AgcFast255); }
int kenwood_agc_fast_062(SerialLane lane, uint8_t* slot) { return send_row(lane, slot, KenwoodCmd::AgcFast062); }
int kenwood_set_dsp_high(SerialLane lane, uint8_t* slot, int value) { return send_row(lane, slot, KenwoodCmd::DspHigh, value); }
int kenwood_set_dsp_low(SerialLane lane, uint8_t* slot, int value) { return send_row(lane, slot, KenwoodCmd::DspLow, value); }
int kenwood_set_filter_width(SerialLane lane, uint8_t* slot, int hz) { return send_row(lane, slot, KenwoodCmd::FilterWidth, hz); }
int kenwood_set_is(SerialLane lane, uint8_t* slot, int value) { return send_row(lane, slot, KenwoodCmd::Is, value); }
int kenwood_slope_high_wide(SerialLane lane, uint8_t* slot) { return send_row(lane, slot, KenwoodCmd::SlopeHighWide); }
int kenwood_slope_low_wide(SerialLane lane, uint8_t* slot) { return send_row(lane, slot, KenwoodCmd::SlopeLowWide); }
int kenwood_tx_eq_off(SerialLane lane, uint8_t* slot) { return send_row(lane, slot, KenwoodCmd::TxEqOff); }
int kenwood_dnl_off(SerialLane lane, uint8_t* slot) { return send_row(lane, slot, KenwoodCmd::DnlOff); }
int kenwood_nr_off(SerialLane lane, uint8_t* slot) { return send_row(lane, slot, KenwoodCmd::NrOff); }
int kenwood_auto_mode_off(SerialLane lane, uint8_t* slot) { return send_row(lane, slot, KenwoodCmd::AutoModeOff); }
int kenwood_auto_notch_off(SerialLane lane, uint8_t* slot) { return send_row(lane, slot, KenwoodCmd::AutoNotchOff); }
int kenwood_aip_off(SerialLane lane, uint8_t* slot) { return send_row(lane, slot, KenwoodCmd::AipOff); }
int kenwood_beat_canceller_off(SerialLane lane, uint8_t* slot) { return send_row(lane, slot, KenwoodCmd::BeatCancellerOff); }
int kenwood_notch_filter_off(SerialLane lane, uint8_t* slot) { return send_row(lane, slot, KenwoodCmd::NotchFilterOff); }
int kenwood_rit_off(SerialLane lane, uint8_t* slot) { return send_row(lane, slot, KenwoodCmd::RitOff); }
int kenwood_xit_off(SerialLane lane, uint8_t* slot) { return send_row(lane, slot, KenwoodCmd::XitOff); }
int kenwood_scan_off(SerialLane lane, uint8_t* slot) { return send_row(lane, slot, KenwoodCmd::ScanOff); }
int kenwood_sub_receiver_off(SerialLane lane, uint8_t* slot) { return send_row(lane, slot, KenwoodCmd::SubReceiverOff); }
int kenwood_speech_proc_off(SerialLane lane, uint8_t* slot) { return send_row(lane, slot, KenwoodCmd::SpeechProcOff); }

// For example selector 3 gives 5 and selector 1 gives 0, because 1 is not in the first table.
int kenwood_filter_code_first(int selector) {
  for (const auto& f : kFilterFirst) {
    if (f[0] == selector) return f[1];
  }
  return 0;
}

// For example selector 4 gives 7 and selector 0 gives 0, because 0 is not in the second table.
int kenwood_filter_code_second(int selector) {
  for (const auto& f : kFilterSecond) {
    if (f[0] == selector) return f[1];
  }
  return 0;
}

// Builds one frame from two formats. The first writes "FL", a three-digit code and the terminator.
// The -1 steps back over that last byte, so the second format, whose row has an empty text, writes
// its three digits and the terminator in that place. With (0, 4) this gives codes 1 and 7 in a
// single frame.
int kenwood_select_filter(SerialLane lane, uint8_t* slot, int first, int second) {
  static constexpr AsciiCatRow kFl{"FL", AsciiParam::Three, false};
  static constexpr AsciiCatRow kNone{"", AsciiParam::Three, false};
  int n = ascii_cat_format(slot, kFl, kenwood_filter_code_first(first), 0, kKenwoodTerminator) - 1;
  n += ascii_cat_format(slot + n, kNone, kenwood_filter_code_second(second), 0, kKenwoodTerminator);
  return cat_send(lane, slot, n);
}

// The mode is turned into its MD digit before ascii_cat_memory_write lays out the frame; the
// length that function returns is the length queued.
int kenwood_memory_write(SerialLane lane, uint8_t* slot, int flag, int channel, uint32_t hz, int mode, int arg4, int arg5, int arg6) {
  const int n = ascii_cat_memory_write(slot, flag, channel, hz, kenwood_mode_digit(mode), arg4, arg5, arg6,
                                       kKenwoodTerminator);
  return cat_send(lane, slot, n);
}

// Any other frame, including a null or empty one, is acknowledged.
void kenwood_on_reply(const uint8_t* frame, int length) {
  // "?;" is the radio's refusal of the command in flight.
  if (frame != nullptr && length == 2 && frame[0] == '?' && frame[1] == ';') cat_nak();
  else cat_ack();
}

}  // namespace vesk
