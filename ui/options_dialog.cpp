#include "ui/options_dialog.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "db/ale_chars.h"
#include "db/database.h"
#include "db/options.h"
#include "radio/drivers/radio_types.h"
#include "radio/radio_setup.h"
#include "radio/serial_queue.h"
#include "ui/dialog_fields.h"
#include "ui/window_tasks.h"

namespace vesk {

namespace {

const char* const kTypeableOnly[] = {"GENERIC ICOM", "RF350",        "KENWOOD3", "KENWOOD2", "KENWOOD4",
                                     "KENWOOD3_HS",  "KENWOOD2_HS",  "KENWOOD4_HS", "FT1000MP_QSS", "FT100",
                                     "FT897",        "HF90M",        "GENERIC",  "DLL-RADIO"};

int index_of(const std::vector<std::string>& list, const std::string& text) {
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i] == text) return static_cast<int>(i);
  return -1;
}

std::string pick(const std::vector<std::string>& list, int value, const std::string& other) {
  return value >= 0 && value < static_cast<int>(list.size()) ? list[static_cast<std::size_t>(value)] : other;
}

// The tuner types the texts name (the list's and two more that may be typed).
const std::vector<std::string> kAtuNames = {"NONE", "RADIO CAT", "AT200PC", "Z100", "SteppIR", "LDG PRO", "RS232_LINES"};
const std::vector<std::string> kAntNames = {"NONE",       "RADIO CAT",  "LDG_DTS4",   "LDG_DTS6",
                                            "AT200PC",    "ACOM_2000S", "RS232_LINES", "LPT_LINES"};
const std::vector<std::string> kTncNames = {"KAME",    "KAMPLUS",  "KAMXL",   "KAM98",   "PK232",   "PK900",
                                            "DSP232",  "DSP1232",  "DSP2232", "HK232",   "SCSPTCI", "SCSPTCII",
                                            "MFJ1276", "MFJ1278B", "DSP4100", "DXP38",   "GENERIC"};

constexpr std::size_t kTncRadioMode = 11984;
constexpr std::size_t kOffsetAdded = 11980;

}  // namespace

const std::vector<OptionCheck>& option_checks() {
  static const std::vector<OptionCheck> rows = {
      {"Sounding", opt::SOUNDING, true, true},
      {"Polling", opt::POLL, true, true},
      {"LQA", opt::LQA, true, true},
      {"Allcalls", opt::ALLCALL, true, true},
      {"Anycalls", opt::ANYCALL, true, true},
      {"Wild Cards", opt::WILDCARDS, true, true},
      {"AQC ALE", opt::AQC, true, true},
      {"AQC Burst", opt::AQC_BURST, true, true},
      {"This IS Sound", opt::TIS, true, true},
      {"Display Sounds", opt::DISPLAY_SOUNDINGS, true, true},
      {"Display Bad Data ", opt::DISPLAY_BAD_DATA, false, true},
      {"Listen Calls", opt::LISTEN_CALLS, true, true},
      {"Listen Mode", opt::LISTEN_MODE, true, true},
      {"Linked TWX", opt::LINKED_TWX, false, true},
      {"Freq. Display", opt::FREQ_DISPLAY, true, true},
      {"Display Date", opt::SHOW_DATE, true, true},
      {"Log to disk", opt::LOG_TO_DISK, true, true},
      {"Linked Batch File", opt::LINKED_BATCH, true, true},
      {"UnLinked Batch File", opt::UNLINKED_BATCH, true, true},
      {"MOTD", opt::MOTD, true, true},
      {"Voice Detect", opt::VOICE, true, true},
      {"LP", opt::LP, true, false},
      {"PTT Status Display", opt::PTT_STATUS, true, true},
      {"Use GROUP/Channel TX Audio Level", opt::CHANNEL_TX_AUDIO, true, true},
      {"Use RTS for PTT", opt::RTS_PTT, true, true},
      {"Use DTR for PTT", opt::DTR_PTT, true, true},
      {"Use RTS for Mute", opt::RTS_MUTE, true, true},
      {"Use DTR for Mute", opt::DTR_MUTE, true, true},
      {"Use CAT for Mute", opt::CAT_MUTE, true, true},
      {"Radio 1 Com Port", opt::RELEASE_RADIO1, true, true},
      {"Radio 1 ALT PTT", opt::RELEASE_ALT_PTT, true, true},
      {"PC Sound Device", opt::RELEASE_SOUND, true, true},
      {"PASSIVE", opt::PASSIVE, true, false},
      {"+", kOffsetAdded, true, true},
      {"Radio Emulation", opt::EMULATION_ENABLED, true, true},
  };
  return rows;
}

namespace {

// A number field, with the range every entry of its option takes.
OptionNumber number_row(const char* text, std::size_t offset, bool device) {
  const OptionEntryRange* range = option_entry_range(offset);
  return {text, offset, range->min, range->max, device};
}

}  // namespace

const std::vector<OptionNumber>& option_numbers() {
  static const std::vector<OptionNumber> rows = {
      number_row("TWA", opt::TWA_SECS, false),
      number_row("PTTD ms", opt::PTT_DELAY, false),
      number_row("Sync Votes", opt::SYNC_VOTES, false),
      number_row("Sync Errors", opt::SYNC_ERRORS, false),
      number_row("Frame Votes", opt::FRAME_VOTES, false),
      number_row("Frame Errors", opt::FRAME_ERRORS, false),
      number_row("SCLC", opt::SCLC, false),
      number_row("LQA Timeout", opt::LQA_TIMEOUT, false),
      number_row("Sounding Period", opt::SOUNDING_INTERVAL, false),
      number_row("Resound Period", opt::RESOUND_PERIOD, false),
      number_row("Sounding Attempts", opt::SOUNDING_ATTEMPTS, false),
      number_row("Listen time ", opt::LISTEN_TIME, false),
      number_row("DCD Threshold", opt::DCD, false),
      number_row("TX Audio Level", opt::TXAL, false),
      number_row("RX Audio Level", opt::RXAL, false),
      number_row("UnMuted Audio", opt::UNMUTED_AF_LEVEL, false),
      number_row("Muted Audio", opt::MUTED_AF_LEVEL, false),
      number_row("ATU Tune Words", opt::ATU_TUNE_WORDS, false),
      number_row("ATU Tune Level", opt::ATU_TUNE_LEVEL, false),
      number_row("AMD Retries", opt::AMD_RETRIES, false),
      number_row("DTM Retries", opt::DTM_RETRIES, false),
      number_row("Max frame time ", opt::DTM_MAX_FRAME_TIME, false),
      number_row("DBM Retries", opt::DBM_RETRIES, false),
      number_row("Max Frame time", opt::DBM_MAX_FRAME_TIME, false),
      number_row("ms DTR", opt::ATU_DTR_DELAY, false),
      number_row("ms RTS", opt::ATU_RTS_DELAY, false),
      number_row("Radio 1 Comm Port", opt::RADIO_PORT, true),
      number_row("Radio 1 ALT PTT Port", opt::ALT_PTT_PORT, true),
      number_row("ATU Comm Port", opt::ATU_PORT, true),
      number_row("ANT SW Comm Port", opt::ANT_SWITCH_PORT, true),
      number_row("TNC Comm Port", opt::TNC_PORT, true),
      number_row("Radio Emulation Comm Port", opt::EMULATION_PORT, true),
  };
  return rows;
}

std::vector<std::string> option_radio_types() {
  std::vector<std::string> out;
  for (const RadioTypeRow& row : radio_type_table()) {
    if (row.options_keyword == nullptr) continue;
    bool typeable_only = false;
    for (const char* t : kTypeableOnly) typeable_only = typeable_only || std::strcmp(t, row.options_keyword) == 0;
    if (!typeable_only) out.emplace_back(row.options_keyword);
  }
  return out;
}

const std::vector<std::string>& option_atu_types() {
  static const std::vector<std::string> v = {"NONE", "RADIO CAT", "AT200PC", "RS232_LINES", "LDG PRO"};
  return v;
}
const std::vector<std::string>& option_ant_switch_types() {
  static const std::vector<std::string> v = {"NONE", "RADIO CAT", "LDG_DTS4", "LDG_DTS6", "ACOM_2000S", "AT200PC", "RS232_LINES"};
  return v;
}
const std::vector<std::string>& option_tnc_types() {
  static const std::vector<std::string> v = {"KAME",    "KAMPLUS",  "KAMXL",   "KAM98",   "HK232",   "PK232",
                                             "PK900",   "DSP232",   "DSP1232", "DSP2232", "SCSPTCI", "SCSPTCII",
                                             "MFJ1276", "MFJ1278B", "DXP38",   "DSP4100", "GENERIC"};
  return v;
}
const std::vector<std::string>& option_tnc_bauds() {
  static const std::vector<std::string> v = {"9600", "12000", "14400", "19200", "28800", "38400", "57600", "76800", "115200", "240000"};
  return v;
}
const std::vector<std::string>& option_tnc_handshakes() {
  static const std::vector<std::string> v = {"NONE", "CTS/RTS", "XON/XOFF", "BOTH"};
  return v;
}
const std::vector<std::string>& option_tnc_modes() {
  static const std::vector<std::string> v = {"USB", "LSB", "USB-D", "LSB-D", "FSK", "FSK-R", "PKT", "RTTY"};
  return v;
}

std::vector<std::string> option_freq_offsets() {
  std::vector<std::string> v = {"0"};
  char text[16];
  for (int h = 5; h <= 65; h += 5) std::snprintf(text, sizeof text, "%.2f", h / 100.0), v.emplace_back(text);
  for (int h = 66; h <= 74; ++h) std::snprintf(text, sizeof text, "%.2f", h / 100.0), v.emplace_back(text);
  for (int h = 75; h <= 200; h += 5) std::snprintf(text, sizeof text, "%.2f", h / 100.0), v.emplace_back(text);
  return v;
}

namespace {

// The place in the offset list of the entry whose value is `khz`, or -1.
int listed_offset(double khz) {
  const std::vector<std::string> entries = option_freq_offsets();
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (std::strtod(entries[i].c_str(), nullptr) == khz) return static_cast<int>(i);
  return -1;
}

// The shortest text that reads back as `value`.
std::string shortest_text(double value) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  return std::string(text, end);
}

}  // namespace

std::string option_radio_text(int type) {
  return radio_type_options_text(type);
}

int option_radio_number(const std::string& text) {
  for (const RadioTypeRow& row : radio_type_table())
    if ((row.options_keyword != nullptr && text == row.options_keyword) ||
        (row.options_alias != nullptr && text == row.options_alias))
      return row.number;
  return -1;
}

OptionsView options_open() {
  OptionsView v;
  DbLock lock;
  const StationOptions& o = lock.options();
  for (const OptionCheck& c : option_checks()) v.checks.push_back(o.i32(c.offset) == 1);
  v.scan_rate = o.i32(opt::SCAN_RATE);
  if (v.scan_rate < 0 || v.scan_rate > 3) v.scan_rate = 0;
  for (const OptionNumber& n : option_numbers()) v.numbers.push_back(std::to_string(o.i32(n.offset)));
  v.motd = db_get_motd();
  v.radio = option_radio_text(o.i32(opt::RADIO_TYPE));
  v.atu = pick(kAtuNames, o.i32(opt::ATU_TYPE), "NONE");
  v.ant_switch = pick(kAntNames, o.i32(opt::ANT_SWITCH_TYPE), "INTERNAL");
  v.tnc_type = pick(kTncNames, o.i32(opt::TNC_TYPE), "GENERIC");
  v.tnc_handshake = pick(option_tnc_handshakes(), o.i32(opt::TNC_HANDSHAKE), "CTS/RTS");
  v.tnc_mode = pick(option_tnc_modes(), o.i32(kTncRadioMode), "USB");
  // A rate the list does not offer (an older file's) is shown as it is, so that OK keeps it.
  v.tnc_baud = o.i32(opt::TNC_BAUD) > 0 ? std::to_string(o.i32(opt::TNC_BAUD)) : "9600";
  // An offset the list does not offer (an older file's) is shown as it is, so that OK keeps it
  // and the listing says what the TNC retune will add.
  const double offset = o.f64(opt::FREQ_OFFSET_KHZ);
  const int listed = listed_offset(offset);
  v.freq_offset = listed >= 0 ? option_freq_offsets()[static_cast<std::size_t>(listed)] : shortest_text(offset);
  return v;
}

namespace {

// The message of the day goes on the air: upper case (made so here), ALE 64 characters, at most
// 90. Null when it can be sent, else why not.
const char* motd_refusal(std::string& motd) {
  for (char& c : motd) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (motd.size() > 90) return "MOTD: at most 90 characters.";
  for (char c : motd)
    if (!ale_char_in_64set(static_cast<unsigned char>(c))) return "MOTD: only the ALE 64-character set can be sent.";
  return nullptr;
}

// The switch of the check stored at `offset`, in `v`.
bool checked(const OptionsView& v, std::size_t offset) {
  const auto& checks = option_checks();
  for (std::size_t i = 0; i < checks.size() && i < v.checks.size(); ++i)
    if (checks[i].offset == offset) return v.checks[i];
  return false;
}

// One line has one use: a line that keys the transmitter cannot also mute the receiver (muting
// would raise it, a carrier while the station shows RX). The second use chosen is refused; a pair
// already `stored` (an older file's) is left to the operator, and the keying keeps the line.
const char* line_use_refusal(const OptionsView& v, const OptionsView& stored) {
  struct Line {
    std::size_t ptt, mute;
    const char* refusal;
  };
  static const Line kLines[] = {
      {opt::RTS_PTT, opt::RTS_MUTE, "RTS cannot both key the transmitter (Use RTS for PTT) and mute the receiver (Use RTS for Mute): a line has one use."},
      {opt::DTR_PTT, opt::DTR_MUTE, "DTR cannot both key the transmitter (Use DTR for PTT) and mute the receiver (Use DTR for Mute): a line has one use."},
  };
  for (const Line& l : kLines) {
    const bool both = checked(v, l.ptt) && checked(v, l.mute);
    const bool both_stored = checked(stored, l.ptt) && checked(stored, l.mute);
    if (both && !both_stored) return l.refusal;
  }
  return nullptr;
}

// The numbers of the dialog into `values`. A number as the dialog showed it for the stored value
// is kept as it is, in range or not (an older file's): only what is typed is checked, so a stored
// value never refuses a change to another field.
ConfigOutcome read_numbers(const OptionsView& v, const OptionsView& shown, std::vector<long>& values) {
  const auto& numbers = option_numbers();
  values.assign(numbers.size(), 0);
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    const OptionNumber& n = numbers[i];
    if (v.numbers[i] == shown.numbers[i]) {
      values[i] = db_option_int(n.offset);
      continue;
    }
    if (!dialog_read_long(v.numbers[i], n.min, n.max, &values[i]))
      return {false, std::string(n.text) + ": enter a number from " + std::to_string(n.min) + " to " + std::to_string(n.max) + ".",
              static_cast<int>(i)};
  }
  return {};
}

// The frequency offset: the value of one of the list's entries ("0.5" is "0.50"), written as a
// plain decimal, into `khz`; or the text the dialog showed for the stored value, which leaves
// `khz` empty (the stored value is kept). The TNC retune adds it to the radio's frequency, so
// nothing else is taken.
ConfigOutcome read_offset(const OptionsView& v, const OptionsView& shown, std::optional<double>& khz) {
  khz.reset();
  if (v.freq_offset == shown.freq_offset) return {};
  const std::size_t b = v.freq_offset.find_first_not_of(' '), e = v.freq_offset.find_last_not_of(' ');
  const std::string text = b == std::string::npos ? std::string() : v.freq_offset.substr(b, e - b + 1);
  const bool decimal = text.find_first_of("0123456789") != std::string::npos &&
                       text.find_first_not_of("0123456789.") == std::string::npos && text.find('.') == text.rfind('.');
  const int listed = decimal ? listed_offset(std::strtod(text.c_str(), nullptr)) : -1;
  if (listed < 0)
    return {false, "Freq. Offset Khz.: " + v.freq_offset + " is none of the list's values (0, 0.05 to 0.65 by 0.05, " +
                       "0.66 to 0.74 by 0.01, 0.75 to 2.00 by 0.05).",
            kFieldFreqOffset};
  khz = std::strtod(option_freq_offsets()[static_cast<std::size_t>(listed)].c_str(), nullptr);
  return {};
}

// A device text is one of its list's, or the text the dialog showed for the stored value (kept
// as it is: an older file's value the list does not name); any other text is refused with the
// texts allowed, so that nothing else is stored in its place.
struct DeviceText {
  const char* label;
  const std::string& text;
  const std::string& shown;
  const std::vector<std::string>& names;
  std::size_t offset;
  int field;
  int value = -1;  // the index of the text in its list; -1: the stored value is kept
};
std::vector<DeviceText> device_texts(const OptionsView& v, const OptionsView& shown) {
  return {
      {"ATU Type", v.atu, shown.atu, kAtuNames, opt::ATU_TYPE, kFieldAtu},
      {"ANT Switch Type", v.ant_switch, shown.ant_switch, kAntNames, opt::ANT_SWITCH_TYPE, kFieldAntSwitch},
      {"TNC Type", v.tnc_type, shown.tnc_type, kTncNames, opt::TNC_TYPE, kFieldTncType},
      {"TNC Baud", v.tnc_baud, shown.tnc_baud, option_tnc_bauds(), opt::TNC_BAUD, kFieldTncBaud},
      {"TNC Handshake", v.tnc_handshake, shown.tnc_handshake, option_tnc_handshakes(), opt::TNC_HANDSHAKE, kFieldTncHandshake},
      {"TNC Mode", v.tnc_mode, shown.tnc_mode, option_tnc_modes(), kTncRadioMode, kFieldTncMode},
  };
}
ConfigOutcome read_device_texts(std::vector<DeviceText>& devices) {
  for (DeviceText& d : devices) {
    d.value = index_of(d.names, d.text);
    if (d.value >= 0 || d.text == d.shown) continue;
    std::string allowed;
    for (const std::string& name : d.names) allowed += (allowed.empty() ? "" : ", ") + name;
    return {false, std::string(d.label) + ": " + d.text + " is none of " + allowed + ".", d.field};
  }
  return {};
}

// Every field, checked, as OK stores it.
struct CheckedOptions {
  std::vector<long> values;  // as option_numbers()
  std::optional<double> offset_khz;
  std::string motd;
  int radio = -1;
};
struct StoredOptions {
  bool devices_changed = false, emulation_switched = false;
};

// Stores the checked fields under one lock, so the worker sees the old options or the new
// ones; says whether a device or port changed and whether emulation was switched.
StoredOptions store_options(const OptionsView& v, const CheckedOptions& c, const std::vector<DeviceText>& devices) {
  StoredOptions out;
  bool emulation_changed = false;
  DbLock lock;
  StationOptions& o = lock.options();
  const int32_t emulation_before = o.i32(opt::EMULATION_ENABLED);
  const auto& checks = option_checks();
  for (std::size_t i = 0; i < checks.size(); ++i) {
    if (!checks[i].stored) continue;
    const int32_t value = v.checks[i] ? 1 : 0;
    // Another keying line is another radio set-up: the old line is released first.
    const bool keying_line = checks[i].offset == opt::RTS_PTT || checks[i].offset == opt::DTR_PTT;
    if (keying_line && o.i32(checks[i].offset) != value) out.devices_changed = true;
    o.set_i32(checks[i].offset, value);
  }
  o.set_i32(opt::SCAN_RATE, v.scan_rate);
  auto store_device = [&](std::size_t offset, int32_t value) {
    if (o.i32(offset) == value) return false;
    o.set_i32(offset, value);
    out.devices_changed = true;
    return true;
  };
  const auto& numbers = option_numbers();
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    const OptionNumber& n = numbers[i];
    const int32_t value = static_cast<int32_t>(c.values[i]);
    if (n.offset == opt::SOUNDING_INTERVAL) {
      db_set_sounding_interval(value);
    } else if (n.device) {
      if (store_device(n.offset, value) && n.offset == opt::EMULATION_PORT) emulation_changed = true;
    } else {
      o.set_i32(n.offset, value);
    }
  }
  if (c.offset_khz) o.set_f64(opt::FREQ_OFFSET_KHZ, *c.offset_khz);
  db_set_motd(c.motd.c_str());
  store_device(opt::RADIO_TYPE, c.radio);
  for (const DeviceText& d : devices) {
    if (d.value < 0) continue;
    // The baud rate is stored as the number; the others as their place in the list.
    store_device(d.offset, d.offset == opt::TNC_BAUD ? static_cast<int32_t>(std::strtol(d.text.c_str(), nullptr, 10)) : d.value);
  }
  // A new emulation port switches emulation on, unless the operator switched it off here.
  if (emulation_changed && o.i32(opt::EMULATION_ENABLED) == emulation_before) o.set_i32(opt::EMULATION_ENABLED, 1);
  out.emulation_switched = o.i32(opt::EMULATION_ENABLED) != emulation_before;
  return out;
}

}  // namespace

ConfigOutcome options_ok(const OptionsView& v) {
  // 1. Every field is checked before anything is stored.
  const OptionsView shown = options_open();
  CheckedOptions c;
  if (ConfigOutcome out = read_numbers(v, shown, c.values); !out.ok) return out;
  c.motd = v.motd;
  if (const char* refused = motd_refusal(c.motd)) return {false, refused, kFieldMotd};
  c.radio = option_radio_number(v.radio);
  if (c.radio < 0) return {false, "R1: " + v.radio + " is no radio type of the list.", kFieldRadio};
  if (const char* refused = line_use_refusal(v, shown)) return {false, refused, -1};
  if (ConfigOutcome out = read_offset(v, shown, c.offset_khz); !out.ok) return out;
  std::vector<DeviceText> devices = device_texts(v, shown);
  if (ConfigOutcome out = read_device_texts(devices); !out.ok) return out;

  const StoredOptions stored = store_options(v, c, devices);
  const int tx_level = static_cast<int>(c.values[13]), rx_level = static_cast<int>(c.values[14]);
  window_post(OptionsApplied{tx_level, rx_level, stored.devices_changed, stored.emulation_switched});
  return {};
}

}  // namespace vesk
