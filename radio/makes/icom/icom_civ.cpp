/*
 * Builds and sends Icom CI-V frames for the driver's current radio type. Every frame is two
 * preambles, the type's address from its CI-V record, the controller byte, a body and the end
 * byte. Fixed commands come from one table; frequency, mode, data-mode, AF-gain and memory frames
 * are computed. The send helpers pass each frame to cat_send on the given lane. Replies are sorted
 * into OK, NG or ignore by civ_parse_reply and then passed to the CAT ack/nak calls.
 * civ_type_takes answers which steps a type supports, reading its row, its CI-V record and its
 * set-up codes.
 */
#include "radio/makes/icom/icom_civ.h"

#include <string_view>

#include "radio/drivers/cat_encode.h"
#include "radio/makes/icom/icom_civ_record.h"
#include "radio/setup_table.h"
#include "radio/serial_output.h"

namespace vesk {

namespace {

// Maps the program's mode numbers to the CI-V mode byte that follows command 06.
struct CivModeRow {
  int mode;
  uint8_t civ;
};
// The data variants share a byte with their base mode (LSB_D with LSB, USB_D with USB).
// civ_frame_data_mode_step sends the data flag afterwards as a separate frame.
constexpr CivModeRow kCivModes[] = {
    {MODE_LSB, 0x00}, {MODE_LSB_D, 0x00}, {MODE_USB, 0x01}, {MODE_USB_D, 0x01}, {MODE_AM, 0x02},
    {MODE_CW, 0x03},  {MODE_FSK, 0x04},   {MODE_RTTY, 0x04}, {MODE_FM, 0x05},  {MODE_FMW, 0x06},
    {MODE_FSK_R, 0x08}, {23, 0x12},       {24, 0x13},
};

// 1A s ...: the data-mode sub-command of a form, the type's own for the form it uses.
uint8_t data_mode_sub(int type, bool long_form) {
  // A type whose data_mode is the asked-for form gets its own data_mode_sub. Every other case gets
  // 0x06. For example, a Short type asked for the long form gets 0x06.
  const RadioTypeRow& row = radio_type_row(type);
  return civ_record(row).data_mode == (long_form ? CivDataMode::Long : CivDataMode::Short) ? civ_record(row).data_mode_sub : 0x06;
}

// True when the CI-V set-up steps of `type` hold `code`.
bool setup_has_step(int type, std::string_view code) {
  // Types with no set-up row have no steps. Codes are compared whole, so "Q" does not match "Qp".
  const RadioSetupRow* row = radio_setup_row(type);
  if (row == nullptr) return false;
  for (const SetupCode& c : setup_codes(row->lines.steps))
    if (c.code == code) return true;
  return false;
}
}  // namespace

// civ_frame_fixed indexes this array by the CivFixed value rather than by each row's id field, so
// every row must sit at its id's position. Only the first body_length bytes of a body are sent.
const std::array<CivFixedRow, static_cast<std::size_t>(CivFixed::Count)> kCivFixedCommands{{
    {CivFixed::ReadFreq, {0x03}, 1, true},
    {CivFixed::ReadMode, {0x04}, 1, true},
    {CivFixed::VfoMode, {0x07}, 1, true},
    {CivFixed::VfoA0, {0x07, 0xA0}, 2, false},
    {CivFixed::VfoB1, {0x07, 0xB1}, 2, true},
    {CivFixed::DualWatchOff, {0x07, 0xC0}, 2, false},
    {CivFixed::DualWatchOn, {0x07, 0xC1}, 2, true},
    {CivFixed::MemoryWrite, {0x09}, 1, false},
    {CivFixed::SplitOn, {0x0F, 0x01}, 2, false},
    {CivFixed::SplitOff, {0x0F, 0x00}, 2, false},
    {CivFixed::AttenuatorOn, {0x11, 0x12}, 2, false},
    {CivFixed::AttenuatorOff, {0x11, 0x00}, 2, false},
    {CivFixed::Ant1, {0x12, 0x00}, 2, false},
    {CivFixed::Ant2, {0x12, 0x01}, 2, false},
    {CivFixed::Ant3, {0x12, 0x02}, 2, false},
    {CivFixed::Ant4, {0x12, 0x03}, 2, false},
    {CivFixed::Tt586PttOn, {0x16, 0x00, 0x01}, 3, false},
    {CivFixed::Tt586PttOff, {0x16, 0x00, 0x02}, 3, false},
    {CivFixed::PreampOff, {0x16, 0x02, 0x00}, 3, false},
    {CivFixed::PreampOn, {0x16, 0x02, 0x01}, 3, true},
    {CivFixed::AgcFast, {0x16, 0x12, 0x01}, 3, false},
    {CivFixed::AgcMid, {0x16, 0x12, 0x02}, 3, true},
    {CivFixed::AgcSlow, {0x16, 0x12, 0x03}, 3, true},
    {CivFixed::Function22Off, {0x16, 0x22, 0x00}, 3, true},
    {CivFixed::NrOff, {0x16, 0x40, 0x00}, 3, false},
    {CivFixed::AutoNotchOff, {0x16, 0x41, 0x00}, 3, false},
    {CivFixed::ManualNotchOff, {0x16, 0x48, 0x00}, 3, false},
    {CivFixed::RttyFilterOff, {0x16, 0x49, 0x00}, 3, false},
    {CivFixed::TwinPeakOff, {0x16, 0x4F, 0x00}, 3, false},
    {CivFixed::NrOn, {0x16, 0x40, 0x01}, 3, true},
    {CivFixed::AutoNotchOn, {0x16, 0x41, 0x01}, 3, true},
    {CivFixed::ManualNotchOn, {0x16, 0x48, 0x01}, 3, true},
    {CivFixed::RttyFilterOn, {0x16, 0x49, 0x01}, 3, true},
    {CivFixed::TwinPeakOn, {0x16, 0x4F, 0x01}, 3, true},
    {CivFixed::FilterWide, {0x1A, 0x07, 0x00}, 3, false},
    {CivFixed::FilterMid, {0x1A, 0x07, 0x01}, 3, true},
    {CivFixed::FilterNarrow, {0x1A, 0x07, 0x02}, 3, true},
    {CivFixed::PttOn, {0x1C, 0x00, 0x01}, 3, false},
    {CivFixed::PttOff, {0x1C, 0x00, 0x00}, 3, false},
    {CivFixed::TunerOff, {0x1C, 0x01, 0x00}, 3, false},
    {CivFixed::TunerOn, {0x1C, 0x01, 0x01}, 3, false},
    {CivFixed::TunerStart, {0x1C, 0x01, 0x02}, 3, false},
}};

// civ_radio_address and civ_get_radio_type read the driver's current type, not a passed one.
uint8_t civ_address_for(int type) { return civ_record(radio_type_row(type)).address; }

uint8_t civ_radio_address() { return civ_address_for(driver_radio_type()); }
int civ_get_radio_type() { return driver_radio_type(); }
// A type counts as CI-V when its row's family operations are kIcomCivOps itself, compared by
// address.
bool civ_is_type(int type) { return radio_type_row(type).family.ops == &kIcomCivOps; }
// Both the form and the sub-command must match the row's record.
bool civ_takes_data_mode(const RadioTypeRow& row, uint8_t sub, bool long_form) {
  const IcomCivRecord& civ = civ_record(row);
  return civ.data_mode == (long_form ? CivDataMode::Long : CivDataMode::Short) && sub == civ.data_mode_sub;
}

// Modes missing from the table fall back to 0x00, the byte MODE_LSB has.
uint8_t civ_mode_byte(int mode) {
  for (const CivModeRow& r : kCivModes) {
    if (r.mode == mode) return r.civ;
  }
  return 0x00;
}

bool civ_type_takes(int type, CivStep step) {
  // Types outside the CI-V family take no step.
  if (!civ_is_type(type)) return false;
  const RadioTypeRow& r = radio_type_row(type);
  switch (step) {
    case CivStep::FreqModeSplit: return r.split_sets_freq_mode;
    case CivStep::ModeFromEmulation: return r.emulation_sets_mode;
    case CivStep::TxFreqPrep: return civ_record(r).split_select != SplitSelect::None;
    case CivStep::TxFreqPrepVfoA0: return civ_record(r).tx_prep_vfo_a0;
    case CivStep::VfoSelect: return civ_record(r).split_select == SplitSelect::Vfo;
    case CivStep::MainSubSelect: return civ_record(r).split_select == SplitSelect::MainSub;
    case CivStep::ModeResendKeying: return r.manual_ptt_swaps_data_mode;
    case CivStep::VfoA0AfterTnc: return civ_record(r).vfo_a_after_tnc;
    case CivStep::Ptt: return r.ptt_command && !civ_record(r).ptt_function_16;
    case CivStep::PttTt586: return r.ptt_command && civ_record(r).ptt_function_16;
    case CivStep::SplitScan: return r.scan_start_splits;
    case CivStep::SplitOffShutdown: return civ_record(r).split_off_at_shutdown;
    // The set-up steps are answered from the letters in the type's set-up row, using the same
    // codes as kCivSetupSteps.
    case CivStep::SplitOffSetup: return setup_has_step(type, "S");
    case CivStep::Attenuator: return r.attenuator_command;
    case CivStep::Antenna12: return r.antenna_ports >= 2;
    case CivStep::Antenna3: return r.antenna_ports >= 3;
    case CivStep::Antenna4: return r.antenna_ports >= 4;
    case CivStep::AntennaChannelOnly: return r.antenna_on_channel_only;
    case CivStep::Tuner: return r.tuner_command;
    case CivStep::AfLevelSetting: return r.af_level_command;
    case CivStep::AfLevelMute: return r.mute_by_command;
    case CivStep::SetupAttPreamp: return setup_has_step(type, "T");
    case CivStep::SetupAgcFast: return setup_has_step(type, "A");
    case CivStep::SetupDualWatchOff: return setup_has_step(type, "W");
    case CivStep::SetupNrAutoNotchOff: return setup_has_step(type, "R");
    case CivStep::SetupManualNotchOff: return setup_has_step(type, "M");
    case CivStep::SetupRttyFilterOff: return setup_has_step(type, "Y");
    case CivStep::SetupTwinPeakOff: return setup_has_step(type, "K");
    case CivStep::SetupFilterWide: return setup_has_step(type, "F");
    case CivStep::DataModeShort: return civ_record(r).data_mode == CivDataMode::Short;
    case CivStep::DataModeLong: return civ_record(r).data_mode == CivDataMode::Long;
    case CivStep::FourByteFreq: return civ_record(r).four_byte_freq;
    // Count is the enum's size marker, not a step.
    case CivStep::Count: return false;
  }
  return false;
}

// A body of {0x0F, 0x00} gives a 7-byte frame: four header bytes, two body bytes and the end byte.
CatCommand civ_frame(int type, std::initializer_list<uint8_t> body) {
  CatCommand c;
  c.put(kCivPreamble).put(kCivPreamble).put(civ_address_for(type)).put(kCivController);
  for (uint8_t b : body) c.put(b);
  c.put(kCivEnd);
  return c;
}

CatCommand civ_frame_set_freq(int type, uint32_t hz) {
  uint8_t bcd[5];
  // Most types get a 5-byte frequency, making an 11-byte frame; four_byte_freq types get 4 bytes
  // and a 10-byte frame.
  const int n = civ_record(radio_type_row(type)).four_byte_freq ? 4 : 5;
  bcd_lsb_first(hz, bcd, n);
  CatCommand c;
  c.put(kCivPreamble).put(kCivPreamble).put(civ_address_for(type)).put(kCivController).put(0x05);
  for (int i = 0; i < n; ++i) c.put(bcd[i]);
  c.put(kCivEnd);
  return c;
}

CatCommand civ_frame_set_mode(int type, int mode) { return civ_frame(type, {0x06, civ_mode_byte(mode)}); }

CatCommand civ_frame_data_mode(int type, bool on) {
  return civ_frame(type, {0x1A, data_mode_sub(type, false), static_cast<uint8_t>(on ? 0x01 : 0x00)});
}

CatCommand civ_frame_data_mode_step(int type, int mode) {
  // Only LSB_D and USB_D get a second frame. For every other mode, and for types whose data_mode
  // is None, the result is an empty command, which civ_set_mode skips because its length is 0.
  if (mode != MODE_LSB_D && mode != MODE_USB_D) return CatCommand{};
  switch (civ_record(radio_type_row(type)).data_mode) {
    case CivDataMode::Short: return civ_frame_data_mode(type, true);
    // The long form carries two data bytes after its sub-command, where the short form carries
    // one.
    case CivDataMode::Long: return civ_frame(type, {0x1A, data_mode_sub(type, true), 0x01, 0x01});
    case CivDataMode::None: break;
  }
  return CatCommand{};
}

CatCommand civ_frame_af_gain(int type, int level) {
  // The hundreds as a binary byte, tens and units as two BCD digits: 255 gives 02 55. A level
  // outside the range would make a byte that is no BCD.
  level = level < 0 ? 0 : (level > 255 ? 255 : level);
  const int h = level / 100;
  return civ_frame(type, {0x14, 0x01, static_cast<uint8_t>(h), bcd_byte(level % 100)});
}

CatCommand civ_frame_fixed(int type, CivFixed id) {
  const CivFixedRow& row = kCivFixedCommands[static_cast<std::size_t>(id)];
  CatCommand c;
  c.put(kCivPreamble).put(kCivPreamble).put(civ_address_for(type)).put(kCivController);
  for (int i = 0; i < row.body_length; ++i) c.put(row.body[i]);
  c.put(kCivEnd);
  return c;
}

int civ_send_fixed(SerialLane lane, CivFixed id) { return cat_send(lane, civ_frame_fixed(driver_radio_type(), id)); }

int civ_set_freq(SerialLane lane, uint32_t hz) { return cat_send(lane, civ_frame_set_freq(driver_radio_type(), hz)); }

// The mode frame goes first and the data flag second. The result is that of the last frame sent.
int civ_set_mode(SerialLane lane, int mode) {
  const int type = driver_radio_type();
  int r = cat_send(lane, civ_frame_set_mode(type, mode));
  const CatCommand data = civ_frame_data_mode_step(type, mode);
  if (data.length > 0) r = cat_send(lane, data);
  return r;
}

int civ_data_mode_on(SerialLane lane) { return cat_send(lane, civ_frame_data_mode(driver_radio_type(), true)); }
int civ_data_mode_off(SerialLane lane) { return cat_send(lane, civ_frame_data_mode(driver_radio_type(), false)); }
int civ_data_mode_on_long(SerialLane lane) {
  const int type = driver_radio_type();
  return cat_send(lane, civ_frame(type, {0x1A, data_mode_sub(type, true), 0x01, 0x01}));
}
int civ_data_mode_off_long(SerialLane lane) {
  const int type = driver_radio_type();
  return cat_send(lane, civ_frame(type, {0x1A, data_mode_sub(type, true), 0x00, 0x00}));
}

int civ_select_vfo(SerialLane lane, int v) {
  // Any nonzero v selects 01.
  return cat_send(lane, civ_frame(driver_radio_type(), {0x07, static_cast<uint8_t>(v == 0 ? 0x00 : 0x01)}));
}
int civ_select_main_sub(SerialLane lane, int w) {
  // Any nonzero w selects D1.
  return cat_send(lane, civ_frame(driver_radio_type(), {0x07, static_cast<uint8_t>(w == 0 ? 0xD0 : 0xD1)}));
}

int civ_vfo_a0(SerialLane lane) { return civ_send_fixed(lane, CivFixed::VfoA0); }
int civ_dual_watch_off(SerialLane lane) { return civ_send_fixed(lane, CivFixed::DualWatchOff); }
int civ_split_on(SerialLane lane) { return civ_send_fixed(lane, CivFixed::SplitOn); }
int civ_split_off(SerialLane lane) { return civ_send_fixed(lane, CivFixed::SplitOff); }
int civ_attenuator_on(SerialLane lane) { return civ_send_fixed(lane, CivFixed::AttenuatorOn); }
int civ_attenuator_off(SerialLane lane) { return civ_send_fixed(lane, CivFixed::AttenuatorOff); }
int civ_select_ant1(SerialLane lane) { return civ_send_fixed(lane, CivFixed::Ant1); }
int civ_select_ant2(SerialLane lane) { return civ_send_fixed(lane, CivFixed::Ant2); }
int civ_select_ant3(SerialLane lane) { return civ_send_fixed(lane, CivFixed::Ant3); }
int civ_select_ant4(SerialLane lane) { return civ_send_fixed(lane, CivFixed::Ant4); }
int civ_set_af_gain(SerialLane lane, int level) { return cat_send(lane, civ_frame_af_gain(driver_radio_type(), level)); }
int civ_tt586_ptt_on(SerialLane lane) { return civ_send_fixed(lane, CivFixed::Tt586PttOn); }
int civ_tt586_ptt_off(SerialLane lane) { return civ_send_fixed(lane, CivFixed::Tt586PttOff); }
int civ_preamp_off(SerialLane lane) { return civ_send_fixed(lane, CivFixed::PreampOff); }
int civ_agc_fast(SerialLane lane) { return civ_send_fixed(lane, CivFixed::AgcFast); }
int civ_nr_off(SerialLane lane) { return civ_send_fixed(lane, CivFixed::NrOff); }
int civ_auto_notch_off(SerialLane lane) { return civ_send_fixed(lane, CivFixed::AutoNotchOff); }
int civ_manual_notch_off(SerialLane lane) { return civ_send_fixed(lane, CivFixed::ManualNotchOff); }
int civ_rtty_filter_off(SerialLane lane) { return civ_send_fixed(lane, CivFixed::RttyFilterOff); }
int civ_twin_peak_off(SerialLane lane) { return civ_send_fixed(lane, CivFixed::TwinPeakOff); }
int civ_filter_wide(SerialLane lane) { return civ_send_fixed(lane, CivFixed::FilterWide); }
int civ_ptt_on(SerialLane lane) { return civ_send_fixed(lane, CivFixed::PttOn); }
int civ_ptt_off(SerialLane lane) { return civ_send_fixed(lane, CivFixed::PttOff); }
int civ_tuner_off(SerialLane lane) { return civ_send_fixed(lane, CivFixed::TunerOff); }
int civ_tuner_on(SerialLane lane) { return civ_send_fixed(lane, CivFixed::TunerOn); }
int civ_tuner_start(SerialLane lane) { return civ_send_fixed(lane, CivFixed::TunerStart); }

int civ_memory_write(SerialLane lane, int channel_number, uint32_t rx_hz, int rx_mode) {
  // Only the last two decimal digits of the channel number are sent, so channel 123 selects memory
  // 23. The frequency and mode are then set, and the memory-write frame is sent last; its result
  // is the one returned.
  cat_send(lane, civ_frame(driver_radio_type(), {0x08, bcd_byte(channel_number % 100)}));
  civ_set_freq(lane, rx_hz);
  civ_set_mode(lane, rx_mode);
  return civ_send_fixed(lane, CivFixed::MemoryWrite);
}

namespace {
template <std::size_t N>
int emul_answer(const std::array<uint8_t, N>& frame) {
  // The ack follows the send whatever the send returned.
  const int r = emul_send(SerialLane::here(), frame.data(), static_cast<int>(N));  // the emulation answers on its own thread
  emul_send_ack();
  return r;
}
}  // namespace

int civ_emul_send_ok() { return emul_answer(kCivEmulationOk); }
int civ_emul_send_ng() { return emul_answer(kCivEmulationNg); }
int civ_emul_send_jam() { return emul_answer(kCivJam); }

CatReply civ_parse_reply(const uint8_t* frame, int length) {
  // A frame needs at least 5 bytes and both preambles. Byte 4, the first byte after the address
  // pair, carries the OK or NG code.
  if (frame == nullptr || length < 5) return CatReply::Ignore;
  if (frame[0] != kCivPreamble || frame[1] != kCivPreamble) return CatReply::Ignore;
  if (frame[4] == kCivOk) return CatReply::Ack;
  if (frame[4] == kCivNg) return CatReply::Nak;
  return CatReply::Ignore;
}

void civ_on_reply(const uint8_t* frame, int length) {
  // Frames that are neither OK nor NG leave the pending command's state untouched.
  switch (civ_parse_reply(frame, length)) {
    case CatReply::Ack: cat_ack(); break;
    case CatReply::Nak: cat_nak(); break;
    case CatReply::Ignore: break;
  }
}

}  // namespace vesk
