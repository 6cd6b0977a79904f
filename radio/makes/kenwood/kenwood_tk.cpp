/*
 * Builds the TK-80 and TK-90 commands from one table of ASCII rows, each formatted by
 * ascii_cat_format with the terminator the caller gives. tk_format turns a row index into bytes
 * without queueing them. tk_send copies those bytes into the caller's slot and queues them with
 * cat_send. The tk90_ and tk80_ builders fix the terminator and pass a TkCmd as the row index, so
 * the order of TkCmd must match the table's first rows. Mode codes become the "MD" digit through
 * kTkModes, and the reply entries only acknowledge.
 */
#include "radio/makes/kenwood/kenwood_tk.h"

#include "radio/drivers/radio_types.h"

namespace vesk {

using P = AsciiParam;

// TkCmd indexes the first thirteen rows: VfoAFreq is 0 and TunerStart is 12, and FirstSpare (13)
// lands on "AC000", the first spare row. The third field is true only on the spare rows. A row
// inserted before the spares shifts every command after it.
const std::array<AsciiCatRow, 43> kTkCommandSet{{
    // Sent by the operations, in the order of TkCmd.
    {"FA", P::Freq11, false}, {"MD", P::Digit, false}, {"MC ", P::Three, false}, {"FR", P::Digit, false},
    {"RC", P::None, false}, {"TX", P::None, false}, {"RX", P::None, false}, {"AG", P::Three, false},
    {"RA01", P::None, false}, {"RA00", P::None, false}, {"AC110", P::None, false}, {"AC100", P::None, false},
    {"AC111", P::None, false},
    // Spare ("PS1" has a builder of its own).
    {"AC000", P::None, true}, {"AG", P::None, true}, {"AG000", P::None, true}, {"AV", P::None, true},
    {"AV000", P::None, true}, {"AV", P::Three, true}, {"BY", P::None, true}, {"CS", P::None, true},
    {"DN", P::None, true}, {"UP", P::None, true}, {"FA", P::None, true}, {"IF", P::None, true},
    {"RA", P::None, true}, {"MR", P::FlagSpaceTwo, true}, {"NB", P::None, true}, {"NB1", P::None, true},
    {"NB0", P::None, true}, {"PT", P::None, true}, {"PT", P::Two, true}, {"PA", P::None, true},
    {"PA1", P::None, true}, {"PA0", P::None, true}, {"PC", P::None, true}, {"PC", P::Three, true},
    {"PS0", P::None, true}, {"SC", P::None, true}, {"SC1", P::None, true}, {"SC0", P::None, true},
    {"SC", P::Flag, true}, {"SM", P::None, true},
}};

namespace {

struct ModeDigit {
  int mode;
  uint8_t digit;
};
// Each mode code maps to the ASCII digit sent after "MD". tk_mode_digit searches the rows in
// order, so if a code appeared twice, only its first row would count.
constexpr ModeDigit kTkModes[] = {
    {MODE_LSB, '1'}, {MODE_USB, '2'}, {MODE_CW, '3'}, {MODE_FSK, '4'}, {MODE_AM, '5'}, {14, '6'},
};

// The two helpers differ only in the terminator they pass. The TkCmd becomes the row index, and
// the one argument goes as `a`, with `b` left at 0.
int tk90(SerialLane lane, uint8_t* slot, TkCmd id, int64_t a = 0) { return tk_send(lane, slot, kTk90Terminator, static_cast<int>(id), a); }
int tk80(SerialLane lane, uint8_t* slot, TkCmd id, int64_t a = 0) { return tk_send(lane, slot, kTk80Terminator, static_cast<int>(id), a); }

}  // namespace

// Linear search over kTkModes. For example, MODE_CW returns '3', and any code without a row falls
// through to '2', the USB digit.
uint8_t tk_mode_digit(int mode) {
  for (const ModeDigit& m : kTkModes) {
    if (m.mode == mode) return m.digit;
  }
  return '2';
}

// An index outside the table returns the CatCommand exactly as it was constructed, with nothing
// formatted into it.
CatCommand tk_format(int index, uint8_t terminator, int64_t a, int64_t b) {
  CatCommand c;
  if (index < 0 || index >= static_cast<int>(kTkCommandSet.size())) return c;
  c.length = ascii_cat_format(c.bytes, kTkCommandSet[static_cast<std::size_t>(index)], a, b, terminator);
  return c;
}

// Formats into a local CatCommand, then copies it byte by byte into `slot`, which needs room for
// c.length bytes. The return value is whatever cat_send returns.
int tk_send(SerialLane lane, uint8_t* slot, uint8_t terminator, int index, int64_t a, int64_t b) {
  const CatCommand c = tk_format(index, terminator, a, b);
  for (int i = 0; i < c.length; ++i) slot[i] = c.bytes[i];
  return cat_send(lane, slot, c.length);
}

// Two sends from the same slot: first the terminator alone as a one-byte command, then "PS1" with
// the terminator written over it. The first send's result is dropped, and only the second's is
// returned.
int tk_power_on(SerialLane lane, uint8_t* slot, uint8_t terminator) {
  slot[0] = terminator;
  cat_send(lane, slot, 1);
  static constexpr AsciiCatRow kPs1{"PS1", AsciiParam::None, true};
  return cat_send(lane, slot, ascii_cat_format(slot, kPs1, 0, 0, terminator));
}

// The mode goes through tk_mode_digit, so an unknown mode writes the USB digit. Every other
// argument is passed on unchanged, together with the terminator.
int tk_memory_write(SerialLane lane, uint8_t* slot, uint8_t terminator, int flag, int channel, uint32_t hz, int mode, int arg4,
                    int arg5, int arg6) {
  return cat_send(lane, slot, ascii_cat_memory_write(slot, flag, channel, hz, tk_mode_digit(mode), arg4, arg5, arg6,
                                               terminator));
}

int tk90_set_vfo_a_freq(SerialLane lane, uint8_t* slot, uint32_t hz) { return tk90(lane, slot, TkCmd::VfoAFreq, hz); }
// The digit character minus '0' is the number the Digit row formats. For example, MODE_LSB gives
// '1', which is sent as 1.
int tk90_set_mode(SerialLane lane, uint8_t* slot, int mode) { return tk90(lane, slot, TkCmd::Mode, tk_mode_digit(mode) - '0'); }
int tk90_select_memory_channel(SerialLane lane, uint8_t* slot, int channel) { return tk90(lane, slot, TkCmd::MemoryChannel, channel); }
int tk90_set_channel_mode(SerialLane lane, uint8_t* slot, int mode) { return tk90(lane, slot, TkCmd::ChannelMode, mode); }
int tk90_clear_rx_clarifier(SerialLane lane, uint8_t* slot) { return tk90(lane, slot, TkCmd::ClearRxClarifier); }
int tk90_ptt_on(SerialLane lane, uint8_t* slot) { return tk90(lane, slot, TkCmd::PttOn); }
int tk90_ptt_off(SerialLane lane, uint8_t* slot) { return tk90(lane, slot, TkCmd::PttOff); }
int tk90_set_af_gain(SerialLane lane, uint8_t* slot, int level) { return tk90(lane, slot, TkCmd::AfGain, level); }
int tk90_attenuator_on(SerialLane lane, uint8_t* slot) { return tk90(lane, slot, TkCmd::AttenuatorOn); }
int tk90_attenuator_off(SerialLane lane, uint8_t* slot) { return tk90(lane, slot, TkCmd::AttenuatorOff); }
int tk90_tuner_on(SerialLane lane, uint8_t* slot) { return tk90(lane, slot, TkCmd::TunerOn); }
int tk90_tuner_bypass(SerialLane lane, uint8_t* slot) { return tk90(lane, slot, TkCmd::TunerBypass); }
int tk90_tuner_start(SerialLane lane, uint8_t* slot) { return tk90(lane, slot, TkCmd::TunerStart); }

int tk80_set_vfo_a_freq(SerialLane lane, uint8_t* slot, uint32_t hz) { return tk80(lane, slot, TkCmd::VfoAFreq, hz); }
int tk80_set_mode(SerialLane lane, uint8_t* slot, int mode) { return tk80(lane, slot, TkCmd::Mode, tk_mode_digit(mode) - '0'); }
int tk80_select_memory_channel(SerialLane lane, uint8_t* slot, int channel) { return tk80(lane, slot, TkCmd::MemoryChannel, channel); }
int tk80_set_channel_mode(SerialLane lane, uint8_t* slot, int mode) { return tk80(lane, slot, TkCmd::ChannelMode, mode); }
int tk80_clear_rx_clarifier(SerialLane lane, uint8_t* slot) { return tk80(lane, slot, TkCmd::ClearRxClarifier); }
int tk80_ptt_on(SerialLane lane, uint8_t* slot) { return tk80(lane, slot, TkCmd::PttOn); }
int tk80_ptt_off(SerialLane lane, uint8_t* slot) { return tk80(lane, slot, TkCmd::PttOff); }
int tk80_set_af_gain(SerialLane lane, uint8_t* slot, int level) { return tk80(lane, slot, TkCmd::AfGain, level); }
int tk80_attenuator_on(SerialLane lane, uint8_t* slot) { return tk80(lane, slot, TkCmd::AttenuatorOn); }
int tk80_attenuator_off(SerialLane lane, uint8_t* slot) { return tk80(lane, slot, TkCmd::AttenuatorOff); }
int tk80_tuner_on(SerialLane lane, uint8_t* slot) { return tk80(lane, slot, TkCmd::TunerOn); }
int tk80_tuner_bypass(SerialLane lane, uint8_t* slot) { return tk80(lane, slot, TkCmd::TunerBypass); }
int tk80_tuner_start(SerialLane lane, uint8_t* slot) { return tk80(lane, slot, TkCmd::TunerStart); }

// Neither entry reads the frame: every reply, whatever its content, only calls cat_ack.
void tk90_on_reply(SerialLane, const uint8_t* /*frame*/, int /*length*/) { cat_ack(); }
void tk80_on_reply(const uint8_t* /*frame*/, int /*length*/) { cat_ack(); }

}  // namespace vesk
