/*
 * Formats Yaesu CAT commands without sending them: five-byte blocks for the models in
 * kYaesuModels, and ";"-ended text commands. A caller looks up a type's row with yaesu_model, then
 * builds frequency blocks with yaesu_freq_block and mode blocks with yaesu_mode_block. The mode
 * builder reads the row's "code:value" table through yaesu_mode_value. The text builders start
 * from yaesu_text and append digits or a mode character to CatCommand's bytes and length.
 */
#include "radio/makes/yaesu/yaesu.h"

#include <cstdlib>

#include "radio/drivers/cat_encode.h"
#include "radio/makes/yaesu/yaesu_record.h"

namespace vesk {

namespace {

using F = YaesuFreqForm;
using At = YaesuModeAt;

// These mode tables are shared by several rows below; each entry is a decimal mode code, a colon
// and a hexadecimal value.
constexpr const char* kFt817Modes = "0:00 1:01 2:02 3:08 5:04 8:03 14:0A 16:0C";
constexpr const char* kFt1000Modes = "0:00 1:01 2:02 3:06 5:04 8:03 16:0B 18:07";
constexpr const char* kFt1000BModes = "0:80 1:81 2:82 3:86 5:84 8:83 16:8B 18:87";
constexpr const char* kFt920Modes = "0:00 1:01 2:03 3:06 5:04 8:02 17:07 21:08 22:0A";
constexpr const char* kFt920BModes = "0:80 1:81 2:83 3:86 5:84 8:82 16:88 17:87 21:88 22:8A";
constexpr const char* kFt847Modes = "0:00 1:01 2:02 3:08 5:04 8:03 11:82 12:83 17:88";

// Rows are brace-initialised in YaesuModel's field order. Rows with keyed false leave both keying
// blocks zero, and a null second table makes VFO B use the first.
constexpr YaesuModel kYaesuModels[] = {
    {63, F::MsbFirst, 0x01, 0, 0x07, At::First, "0:00 1:01 2:02 3:08 5:04 11:82 17:88", nullptr, true,
     {0, 0, 0, 0, 0x08}, {0, 0, 0, 0, 0x88}},
    {64, F::LsbFirst, 0x0A, 0, 0x0C, At::Fourth, "0:00 1:01", nullptr, false, {}, {}},
    {65, F::LsbFirst, 0x08, 0, 0x0A, At::Fourth, "0:10 1:11 2:12 3:14 5:13 8:12 16:15 18:14", nullptr, false, {}, {}},
    {66, F::LsbFirst, 0x0A, 0x8A, 0x0C, At::Fourth, "0:00 1:01 2:02 5:04 11:03 19:09 20:08", nullptr, true,
     {0, 0, 0, 1, 0x0F}, {0, 0, 0, 0, 0x0F}},
    {67, F::MsbFirst, 0x01, 0, 0x07, At::First, kFt817Modes, nullptr, true, {0, 0, 0, 0, 0x08}, {0, 0, 0, 0, 0x88}},
    {68, F::MsbFirst, 0x01, 0, 0x07, At::First, kFt817Modes, nullptr, true, {0, 0, 0, 0, 0x08}, {0, 0, 0, 0, 0x88}},
    {69, F::MsbFirst, 0x01, 0, 0x07, At::First, kFt817Modes, nullptr, true, {0, 0, 0, 0, 0x08}, {0, 0, 0, 0, 0x88}},
    {70, F::MsbFirst, 0x01, 0, 0x07, At::First, kFt817Modes, nullptr, true, {0, 0, 0, 0, 0x08}, {0, 0, 0, 0, 0x88}},
    {71, F::MsbFirst, 0x01, 0, 0x07, At::First, kFt847Modes, nullptr, true, {0, 0, 0, 0, 0x08}, {0, 0, 0, 0, 0x88}},
    {72, F::LsbFirst, 0x0A, 0, 0x0C, At::Fourth, "0:00 1:01 2:02 3:06 5:04 11:03 13:05", nullptr, true,
     {0, 0, 0, 1, 0x0F}, {0, 0, 0, 0, 0x0F}},
    {73, F::LsbFirst, 0x0A, 0x8A, 0x0C, At::Fourth, kFt920Modes, kFt920BModes, true, {0, 0, 0, 1, 0x0F},
     {0, 0, 0, 0, 0x0F}},
    {74, F::LsbFirst, 0x0A, 0x8A, 0x0C, At::Fourth, kFt920Modes, kFt920BModes, true, {0, 0, 0, 1, 0x0F},
     {0, 0, 0, 0, 0x0F}},
    {77, F::LsbFirst, 0x08, 0, 0x0A, At::Fourth, "0:10 1:11 2:13 3:17 5:14 6:16 11:12 13:15 18:17", nullptr, false,
     {}, {}},
    {78, F::LsbFirst, 0x0A, 0, 0x0C, At::Fourth, kFt1000Modes, nullptr, true, {0, 0, 0, 1, 0x0F}, {0, 0, 0, 0, 0x0F}},
    {79, F::LsbFirst, 0x0A, 0x8A, 0x0C, At::Fourth, kFt1000Modes, kFt1000BModes, true, {0, 0, 0, 1, 0x0F},
     {0, 0, 0, 0, 0x0F}},
    {80, F::LsbFirst, 0x0A, 0x8A, 0x0C, At::Fourth, kFt1000Modes, kFt1000BModes, true, {0, 0, 0, 1, 0x0F},
     {0, 0, 0, 0, 0x0F}},
    {84, F::LsbFirst, 0x0A, 0, 0x0C, At::Fourth, "0:00 1:01 2:03 3:06 4:07 5:04 7:00", nullptr, false, {}, {}},
    {85, F::LsbFirst, 0x0A, 0, 0x0C, At::Fourth, "0:01 1:02 2:0B 3:0C 5:00 7:01 11:03 13:08 18:04", nullptr, false,
     {}, {}},
    // VR-5000 CW: value 02 like the other modes' own values (the radio's CW code).
    {86, F::Vr5000, 0x01, 0, 0x07, At::Second, "0:00 1:01 2:02 3:88 5:04 7:00 11:03 13:84 18:48", nullptr, false, {},
     {}},
    {134, F::MsbFirst, 0x01, 0, 0x07, At::First, kFt817Modes, nullptr, true, {0, 0, 0, 0, 0x08},
     {0, 0, 0, 0, 0x88}},
};

}  // namespace

// A linear search returns the first row with this type as a pointer into the static table, or null
// for any type without a row.
const YaesuModel* yaesu_model(int type) {
  for (const YaesuModel& m : kYaesuModels)
    if (m.type == type) return &m;
  return nullptr;
}

// Walks the table entry by entry: a decimal code, a colon, a hex value, then spaces. The first
// matching code wins. A null or empty table, an entry without digits or a colon, or an unlisted
// code gives -1. Example: table "1:0A 2:0B" with mode 2 reads 1, moves on, then reads 2 and
// returns 0x0B, which is 11.
int yaesu_mode_value(const char* table, int mode) {
  if (table == nullptr) return -1;
  const char* p = table;
  while (*p != '\0') {
    char* end = nullptr;
    const long code = std::strtol(p, &end, 10);
    if (end == p || *end != ':') return -1;
    p = end + 1;
    const long value = std::strtol(p, &end, 16);
    if (end == p) return -1;
    if (code == mode) return static_cast<int>(value);
    p = end;
    while (*p == ' ') ++p;
  }
  return -1;
}

CatCommand yaesu_block(uint8_t b1, uint8_t b2, uint8_t b3, uint8_t b4, uint8_t b5) {
  CatCommand c;
  c.put(b1).put(b2).put(b3).put(b4).put(b5);
  return c;
}

CatCommand yaesu_op(uint8_t param, uint8_t opcode) { return yaesu_block(0, 0, 0, param, opcode); }

CatCommand yaesu_freq_block(const YaesuModel& m, uint32_t hz, bool vfo_b) {
  // Hertz become 10 Hz units, dropping the units digit: 14,250,000 Hz gives tens 1,425,000 and
  // whole_10mhz 1. The uint8_t cast keeps only the low byte of the 10 MHz count.
  const uint32_t tens = hz / 10;
  const auto whole_10mhz = static_cast<uint8_t>(hz / 10000000u);  // binary, as the radios take it
  uint8_t b[4] = {};
  // A model whose vfo_b_freq_op is 0 gets its VFO A opcode even when VFO B is asked for.
  const uint8_t op = vfo_b && m.vfo_b_freq_op != 0 ? m.vfo_b_freq_op : m.freq_op;
  switch (m.form) {
    case F::LsbFirst:
      bcd_lsb_first(tens, b, 3);
      return yaesu_block(b[0], b[1], b[2], whole_10mhz, op);
    case F::MsbFirst:
      bcd_msb_first(tens, b, 4);
      return yaesu_block(b[0], b[1], b[2], b[3], op);
    case F::Vr5000:
      bcd_msb_first(tens, b, 3);
      return yaesu_block(op, whole_10mhz, b[0], b[1], b[2]);
  }
  return {};
}

bool yaesu_mode_block(const YaesuModel& m, int mode, bool vfo_b, CatCommand& out) {
  // The VFO B table is used only when it exists. On a false return, out is left untouched.
  const int v = yaesu_mode_value(vfo_b && m.vfo_b_modes != nullptr ? m.vfo_b_modes : m.modes, mode);
  if (v < 0) return false;
  const auto value = static_cast<uint8_t>(v);
  switch (m.mode_at) {
    case At::First: out = yaesu_block(value, 0, 0, 0, m.mode_op); break;
    case At::Fourth: out = yaesu_block(0, 0, 0, value, m.mode_op); break;
    case At::Second: out = yaesu_block(m.mode_op, value, 0x21, 0, 0); break;
  }
  return true;
}

// ---- text commands ----

YaesuAsciiSet yaesu_ascii_set(int type) { return yaesu_record(radio_type_row(type)).ascii_set; }

CatCommand yaesu_text(const char* text) {
  CatCommand c;
  c.put(text);
  return c;
}

CatCommand yaesu_ascii_freq(uint32_t hz) {
  CatCommand c;
  c.put("FA");
  // put_decimal's return is added to length, so ";" lands after the digits. 123,456,789 Hz keeps
  // 23,456,789 after the modulo.
  c.length += put_decimal(c.bytes + c.length, hz % 100000000u, 8);
  c.put(";");
  return c;
}

bool yaesu_ascii_mode(YaesuAsciiSet set, int mode, CatCommand& out) {
  const char* table = set == YaesuAsciiSet::Ft450 ? "0:1 1:2 2:3 3:4 5:5 6:6 7:1 8:7 10:9 13:D 17:B 21:8 22:C"
                                                  : "0:1 1:2 2:3 3:4 5:5 6:6 8:7 10:9 13:D 16:8 17:B";
  const int v = yaesu_mode_value(table, mode);
  if (v < 0) return false;
  out = yaesu_text("MD0");
  // Values above 9 become capital letters: the table's "D" parses as 13 and is written back as
  // 'D', giving "MD0D;".
  out.put(static_cast<uint8_t>(v < 10 ? '0' + v : 'A' + v - 10)).put(";");
  return true;
}

CatCommand yaesu_ascii_af_gain(int level) {
  CatCommand c = yaesu_text("AG0");
  // Negative levels are clamped to 0 before the unsigned conversion.
  c.length += put_decimal(c.bytes + c.length, static_cast<uint64_t>(level < 0 ? 0 : level), 3);
  c.put(";");
  return c;
}

CatCommand yaesu_ascii_tuner(YaesuAsciiSet set, int step) {
  CatCommand c = yaesu_text(set == YaesuAsciiSet::Ftdx9000 ? "AC" : "AC00");
  // step is written as one character, so only 0 to 9 give a digit. Step 2 gives "AC2;" on the
  // FTdx9000 set and "AC002;" on the others.
  c.put(static_cast<uint8_t>('0' + step)).put(";");
  return c;
}

CatCommand yaesu_ascii_antenna(int port) {
  CatCommand c = yaesu_text("AN0");
  // Only the port's last decimal digit is kept: port 12 is written as '2'.
  c.put(static_cast<uint8_t>('0' + port % 10)).put(";");
  return c;
}

}  // namespace vesk
