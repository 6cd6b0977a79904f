/*
 * Backs the configuration dialogs: each dialog has an open function that reads the stored options
 * into a view struct, and an ok function that checks the edited view and writes it back. Ok
 * functions check every field before storing anything, so a refused entry leaves the store as it
 * was and names the field and the warning. After storing, they update the status-bar panes,
 * reconfigure the data link or recorder directly, or post a message for the window to act on.
 * Several read-modify-write steps on the option block run under one DbLock, and the status and
 * link calls come after the lock is released.
 */
#include "ui/config_dialogs.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>

#include "ale/frames/pid_dispatch.h"
#include "command/host_port.h"
#include "datalink/fs1052_binding.h"
#include "command/listings.h"
#include "db/database.h"
#include "db/log.h"
#include "db/options.h"
#include "modem/call_recorder.h"
#include "modem/sound_card.h"
#include "platform/audio.h"
#include "platform/serial_port.h"
#include "platform/station.h"
#include "radio/radio_setup.h"
#include "ui/dialog_fields.h"
#include "ui/status_texts.h"
#include "ui/window_tasks.h"

namespace vesk {

namespace {

// Hands the ten stored FED-STD-1052 values to the link.
void fs1052_configure_stored() {
  // The values are read fresh from the database each time, so the link gets whatever was last
  // stored.
  int32_t p[10];
  db_get_m110_params(p);
  fs1052_configure(p);
}

// The configuration boxes take numbers of up to nine digits.
constexpr std::size_t kMaxDigits = 9;

// A failed outcome carries the warning and the field it concerns; success is the
// default-constructed outcome that the ok functions return as {}.
ConfigOutcome refuse(int field, const std::string& warning) { return {false, warning, field}; }

// Index-matched to kFs1052MinRates: a stored p[9] of 1200 finds index 4 and shows
// kFs1052MinRates[4]. Ok maps the shown text back through the same index.
const int kMinRates[5] = {75, 150, 300, 600, 1200};

}  // namespace

// ---- MIL-STD 188-110 Options ----

Mil110View mil110_options_open() {
  Mil110View v;
  const int c = db_get_modem_centre_freq(), b = db_get_modem_sample_rate();
  // The bands meet at 1800, and the next test overrides this one, so 1800 shows as the 1800
  // carrier. For example, 1650 gives 1500. Values below 1500 keep the view's default carrier.
  if (c >= 1500 && c <= 1800) v.carrier = kCarrier1500;
  if (c >= 1800) v.carrier = kCarrier1800;
  // Each stored bandwidth band picks a symbol-rate index. A bandwidth outside every band keeps the
  // default index.
  if (b >= 6300 && b <= 6400) v.symbol_rate = 0;
  if (b >= 7100 && b <= 7300) v.symbol_rate = 1;
  if (b >= 7900 && b <= 8100) v.symbol_rate = 2;
  if (b >= 9500 && b <= 9700) v.symbol_rate = 3;
  // A low carrier with a narrow bandwidth forces the 1200 carrier and index 0, and turns off the
  // upper rates. For example, 1200 Hz with 6400 reads this way.
  if (c <= 1200 && b <= 6400) {
    v.carrier = kCarrier1200;
    v.symbol_rate = 0;
    v.upper_rates = false;
  }
  const int link = db_get_data_link_mode();
  // Any stored link mode other than 1 or 2 shows as 0. The TWX mode below is read the same way.
  v.link_mode = link == 1 || link == 2 ? link : 0;
  const int twx = db_get_twx_mode();
  v.twx_mode = twx == 1 || twx == 2 ? twx : 0;
  v.rate = db_get_data_rate();
  return v;
}

void mil110_choose_rate(const std::string& text) {
  db_set_data_rate(text.c_str());
  // The pane is rebuilt from the stored rate rather than from the text, so it shows what the
  // database holds.
  report_set_status_pane(17, "ARQ" + db_get_data_rate());
  report_refresh_status_bar();
}

bool mil110_choose_carrier(int carrier) {
  // Any value that is not one of the two named carriers is stored as 1200.
  const int hz = carrier == kCarrier1800 ? 1800 : carrier == kCarrier1500 ? 1500 : 1200;
  db_set_modem_centre_freq(hz);
  pane_set_if(5, pane_carrier_or_empty(hz));
  // The 1200 carrier also fixes the bandwidth at 6400, the same pairing that open reads as the
  // 1200 case. It returns false exactly for this case, where open clears upper_rates.
  if (carrier == kCarrier1200) {
    db_set_modem_sample_rate(6400);
    pane_set_if(6, pane_bandwidth_or_empty(6400));
  }
  report_refresh_status_bar();
  return carrier != kCarrier1200;
}

void mil110_choose_symbol_rate(int index) {
  // An index outside kMil110Bandwidths is ignored and changes nothing.
  if (index < 0 || index >= static_cast<int>(kMil110Bandwidths.size())) return;
  const int b = kMil110Bandwidths[static_cast<std::size_t>(index)];
  db_set_modem_sample_rate(b);
  pane_set_if(6, pane_bandwidth_or_empty(b));
  report_refresh_status_bar();
}

void mil110_options_ok(int link_mode, int twx_mode) {
  db_set_data_link_mode(link_mode);
  report_set_status_pane(4, pane_data_link_mode(link_mode));
  report_refresh_status_bar();
  db_set_twx_mode(twx_mode);
  report_set_status_pane(3, pane_twx_mode(twx_mode));
  report_refresh_status_bar();
  // Data-link messages under way can no longer go out: they end now, not after their retries.
  if (const std::string why = xfer_modem_path_refusal(); !why.empty()) fs1052_modem_withdrawn(why);
}

// ---- FS-1052 Options ----

Fs1052View fs1052_options_open() {
  int32_t p[10];
  db_get_m110_params(p);
  Fs1052View v;
  v.immediate = p[0] == 1;
  v.negotiate = p[1] == 1;
  // Stored values with no matching choice show as -1 (nothing selected). Ok then keeps the stored
  // value instead of overwriting it.
  v.arq_mode = p[2] == 0 || p[2] == 2 || p[2] == 3 ? p[2] : -1;
  v.interleave = p[3] == 6 || p[3] == 7 ? p[3] : -1;
  v.frame_size = std::to_string(p[4]);
  v.retry_count = std::to_string(p[5]);
  // The link sends a broadcast once and then repeats it as often as it holds: the dialog shows
  // the transmissions in force, as the status bar does (a new database's 0 is one).
  v.transmissions = std::to_string(static_cast<long>(p[8]) + 1);
  // This is the shown value when p[9] matches none of kMinRates.
  v.min_rate = "300 BPS";
  for (int i = 0; i < 5; ++i)
    if (p[9] == kMinRates[i]) v.min_rate = kFs1052MinRates[static_cast<std::size_t>(i)];
  // Only the rates the list offers can be selected (12 and 13 show none).
  if (p[7] >= 0 && p[7] <= 11) v.broadcast = kBroadcastRates[p[7]];
  return v;
}

ConfigOutcome fs1052_options_ok(const Fs1052View& v) {
  long frame = 0, retry = 0, transmissions = 0;
  // Checks run in this order, and the first failing field is returned before any value is read
  // from or written to the store.
  if (!dialog_read_long(v.frame_size, 56, 1023, &frame, kMaxDigits)) return refuse(kFieldFrameSize, "Frame Size: enter a number from 56 to 1023.");
  if (!dialog_read_long(v.retry_count, 1, 100, &retry, kMaxDigits)) return refuse(kFieldRetryCount, "Retry Count: enter a number from 1 to 100.");
  if (!dialog_read_long(v.transmissions, 1, 50, &transmissions, kMaxDigits))
    return refuse(kFieldTransmissions, "Transmissions: enter a number from 1 to 50.");
  int32_t p[10];
  {
    // Read, change and write back under one lock, so no reader sees half of it.
    DbLock lock;
    db_get_m110_params(p);
    p[0] = v.immediate ? 1 : 0;
    p[1] = v.negotiate ? 1 : 0;
    if (v.arq_mode >= 0) p[2] = v.arq_mode;
    if (v.interleave >= 0) p[3] = v.interleave;
    p[4] = static_cast<int32_t>(frame);
    p[5] = static_cast<int32_t>(retry);
    // A min-rate text that matches no entry leaves the stored p[9] unchanged.
    for (int i = 0; i < 5; ++i)
      if (v.min_rate == kFs1052MinRates[static_cast<std::size_t>(i)]) p[9] = kMinRates[i];
    // This undoes open's +1: entering 3 transmissions stores 2, and open shows 2 + 1 = 3 again.
    p[8] = static_cast<int32_t>(transmissions - 1);
    // All 14 broadcast rates are searched, although open offers only 0 to 11. A text that matches
    // none keeps p[7].
    for (int i = 0; i < 14; ++i)
      if (v.broadcast == kBroadcastRates[i]) p[7] = i;
    db_set_m110_params(p);
  }
  // The panes and the link are updated from the array just written, after the lock is released.
  pane_set_if(9, pane_broadcast_rate_or_empty(p[7]));
  fs1052_configure(p);
  panes_from_m110_params(p);
  report_refresh_status_bar();
  return {};
}

// ---- Soundcard Configure ----

std::vector<SoundDevice> sound_devices(bool input) {
  const AudioDirection dir = input ? AudioDirection::Input : AudioDirection::Output;
  std::vector<SoundDevice> out;
  // The sound server's devices first (by the server's names), then the cards.
  for (const auto& choices : {audio_pulse_choices(dir), audio_alsa_choices(dir)})
    for (const AudioDeviceChoice& c : choices)
      out.push_back({c.name, " " + c.name + (c.description.empty() ? "" : " (" + c.description + ")")});
  const std::string chosen = input ? db_get_wave_in_name() : db_get_wave_out_name();
  // A stored device that is no longer offered stays in the list, so the dialog can still show the
  // current choice.
  if (!chosen.empty() && std::none_of(out.begin(), out.end(), [&](const SoundDevice& d) { return d.name == chosen; }))
    out.push_back({chosen, " " + chosen + " (not there now)"});
  // The default device comes last, with an empty name. sound_device_choice relies on this
  // position.
  out.push_back({"", " Default Device"});
  return out;
}

bool sound_device_choice(const std::string& text, bool input, std::string* name) {
  std::string t = text;
  // An "alsa:" prefix is dropped, so the stored name is the bare device name. sound_device_spec
  // adds the prefix back.
  if (t.rfind("alsa:", 0) == 0) t = t.substr(5);
  if (t.empty() || t.size() >= opt::WAVE_NAME_SIZE || t.find_first_of(" \t") != std::string::npos) return false;
  if (t == "pulse:") return false;
  // These three spellings all select the default device, which is stored as an empty name.
  if (t == "-1" || t == "default" || t == "DEFAULT") {
    name->clear();
    return true;
  }
  if (std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    // A number of the list as sound_devices() shows it: chosen by the name it means now.
    if (t.size() > 6) return false;
    const std::vector<SoundDevice> listed = sound_devices(input);
    const std::size_t n = std::stoul(t);
    // With two devices plus the default, the list has 3 entries. Then 0 and 1 are accepted, and 2
    // is refused because 2 + 1 >= 3.
    if (n + 1 >= listed.size()) return false;  // the last entry is the default device
    *name = listed[n].name;
    return true;
  }
  *name = t;
  return true;
}

std::string sound_device_spec(const std::string& name) {
  // Names that start with "pulse:" pass through unchanged; every other name gets the "alsa:"
  // prefix.
  return name.rfind("pulse:", 0) == 0 ? name : "alsa:" + name;
}

SoundView soundcard_open() {
  SoundView v;
  v.input_name = db_get_wave_in_name();
  v.output_name = db_get_wave_out_name();
  v.input_device = db_get_wave_in_device();
  v.output_device = db_get_wave_out_device();
  v.rx_level = db_get_rx_audio_level();
  v.tx_level = db_get_tx_audio_level();
  DbLock lock;
  // The mixer-input switch is read from the option block under the lock.
  v.mic_in = lock.options().i32(opt::MIXER_INPUT) != 0;
  return v;
}

void soundcard_ok(const SoundView& v) {
  // A device chosen by name leaves -1 in its number, which an older program reads as the
  // default device.
  db_set_wave_in_name(v.input_name);
  db_set_wave_out_name(v.output_name);
  // A stored number is used only when no name is chosen.
  db_set_wave_in_device(v.input_name.empty() ? v.input_device : -1);
  db_set_wave_out_device(v.output_name.empty() ? v.output_device : -1);
  db_set_rx_audio_level(v.rx_level);
  db_set_tx_audio_level(v.tx_level);
  {
    DbLock lock;
    lock.options().set_i32(opt::MIXER_INPUT, v.mic_in ? 1 : 0);
  }
  // Everything is stored first, and then the window is asked to reopen the sound devices with the
  // microphone choice.
  window_post(SoundReopen{v.mic_in});
}

// ---- TCP/IP, Email, FTP ----

TcpIpView tcpip_open() {
  TcpIpView v;
  const uint32_t ip = db_get_host_ip();
  uint8_t bytes[4];
  // The address is split byte by byte in memory order, and tcpip_ok writes it back the same way.
  std::memcpy(bytes, &ip, 4);  // network order: the first byte is the leftmost field
  for (int i = 0; i < 4; ++i) v.address[static_cast<std::size_t>(i)] = std::to_string(bytes[i]);
  const uint16_t port = db_get_tcp_port();
  // The stored port is byte-swapped. 0x901F gives (0x1F << 8) | 0x90 = 0x1F90, which is 8080.
  v.port = std::to_string(((port & 0xFF) << 8) | (port >> 8));
  v.enabled = db_get_tcp_autostart() == 1;
  return v;
}

TcpIpView tcpip_this_run() {
  TcpIpView v = tcpip_open();
  // A negative choice means none was given for this run and the stored settings stand. 0 means
  // off, and any other value is the port used.
  const int choice = host_port_choice();
  if (choice == 0) v.enabled = false;
  if (choice > 0) {
    v.port = std::to_string(choice);
    v.enabled = true;
  }
  return v;
}

std::string tcpip_run_note() {
  const int choice = host_port_choice();
  if (choice < 0) return std::string();
  // For example, a choice of 0 gives "off (-P0)".
  const std::string runs = choice == 0 ? std::string("off") : "on port " + std::to_string(choice);
  return "This run's host port is " + runs + " (-P" + std::to_string(choice) +
         "); the fields above take effect from the next start.";
}

ConfigOutcome tcpip_ok(const TcpIpView& v) {
  uint8_t bytes[4];
  // The four address boxes are fields 0 to 3 and the port is field 4. The first bad box is refused
  // before anything is stored.
  for (int i = 0; i < 4; ++i) {
    long b = 0;
    if (!dialog_read_long(v.address[static_cast<std::size_t>(i)], 0, 255, &b, kMaxDigits))
      return refuse(i, "IP Address: enter a number from 0 to 255.");
    bytes[i] = static_cast<uint8_t>(b);
  }
  long port = 0;
  // Port 0 would make the system pick one that no client knows: it stands for none chosen yet,
  // kept only while the port is off.
  if (!dialog_read_long(v.port, v.enabled ? 1 : 0, 65535, &port, kMaxDigits))
    return refuse(4, "Port: enter a number from 1 to 65535.");
  {
    DbLock lock;
    // The bytes go in the order the boxes show them, matching the split in tcpip_open.
    std::memcpy(lock.options().bytes + opt::HOST_IP, bytes, 4);
  }
  // This is the same swap as in tcpip_open: 8080 is stored as 0x901F.
  const uint16_t new_port = static_cast<uint16_t>(((port & 0xFF) << 8) | (port >> 8));
  db_set_tcp_port(new_port);
  db_set_tcp_autostart(v.enabled ? 1 : 0);
  window_post(HostPortChoice{v.enabled, host_on_client_line()});
  return {};
}

EmailView email_open() {
  DbLock lock;
  // Each switch reads as on only for a stored 1.
  return {lock.options().i32(opt::MAIL_ON) == 1, lock.options().i32(opt::MAIL_SETTING) == 1};
}

void email_ok(const EmailView& v) {
  {
    DbLock lock;
    // The secure setting is written into the option block under the lock; the enabled switch goes
    // through its database setter afterwards.
    lock.options().set_i32(opt::MAIL_SETTING, v.secure ? 1 : 0);
  }
  db_set_email_enabled(v.enabled ? 1 : 0);
  window_post(MailChoice{v.enabled});
}

bool ftp_open() { return db_get_secure_transfers() == 1; }

void ftp_ok(bool secure) {
  db_set_secure_transfers(secure ? 1 : 0);
  // The window is asked to save the database after the change.
  window_post(DatabaseSave{});
}

// ---- Radio 1 Custom Port Parameters, DLL Radio Filename ----

namespace {
// The note fills 40 bytes starting at 10257, so the radio address byte follows at 10257 + 40 =
// 10297.
constexpr std::size_t kNoteOffset = 10257;
constexpr std::size_t kNoteSize = 40;
constexpr std::size_t kRadioAddressOffset = 10297;

// A zero byte shows as an empty box.
std::string one_char(uint8_t c) { return c == 0 ? std::string() : std::string(1, static_cast<char>(c)); }
}  // namespace

RadioPortView radio_port_open() {
  RadioPortView v;
  DbLock lock;
  const StationOptions& o = lock.options();
  // The note's length comes from text_length and is bounded by the 40-byte field.
  v.note.assign(reinterpret_cast<const char*>(o.bytes + kNoteOffset), o.text_length(kNoteOffset, kNoteSize));
  v.preconfig_disabled = o.i32(opt::RADIO_PRECONFIG_DISABLED) != 0;
  v.parity = one_char(o.u8(opt::RADIO_PARITY));
  v.data_bits = one_char(o.u8(opt::RADIO_DATA_BITS));
  v.stop_bits = one_char(o.u8(opt::RADIO_STOP_BITS));
  char hex[8];
  // The address shows as two uppercase hex digits; for example, 10 shows as "0A".
  std::snprintf(hex, sizeof hex, "%.2X", o.u8(kRadioAddressOffset));
  v.address = hex;
  v.baud = std::to_string(o.i32(opt::RADIO_BAUD));
  return v;
}

ConfigOutcome radio_port_ok(const RadioPortView& v) {
  // A note may be one character shorter than its 40-byte field.
  if (v.note.size() > kNoteSize - 1) return refuse(kFieldNote, "The setup note holds at most 39 characters.");
  long baud = 0;
  if (!dialog_read_long(v.baud, 0, 999999999, &baud, kMaxDigits)) return refuse(kFieldBaud, "Baud Rate: enter a number (0: the radio's own settings).");
  // Settings outside these lists would make every later set-up fail to open the port.
  SerialSettings speed;
  // The rate is tried with fixed N,8,1, so only the rate is being tested here. A baud of 0 skips
  // this test.
  if (baud != 0 && serial_parse_settings(std::to_string(baud) + ",N,8,1", &speed) != 0)
    return refuse(kFieldBaud, "Baud Rate: a rate the serial port takes (1200, 2400, 4800, 9600, 19200, 38400, 57600, "
                              "115200, ...), or 0: the radio's own settings.");
  // After these three checks each string is exactly one character, and the writes below store that
  // character.
  if (v.data_bits != "7" && v.data_bits != "8") return refuse(kFieldDataBits, "Data Bits: 7 or 8.");
  if (v.parity != "N" && v.parity != "E" && v.parity != "O") return refuse(kFieldParity, "Parity: N, E or O.");
  if (v.stop_bits != "1" && v.stop_bits != "2") return refuse(kFieldStopBits, "Stop Bits: 1 or 2.");
  unsigned address = 0;
  // An empty address box stores 0.
  if (!v.address.empty()) {
    char* end = nullptr;
    // The address is read as hexadecimal: "1F" gives 31. Trailing characters, or a value above
    // 0xFF, are refused.
    const unsigned long a = std::strtoul(v.address.c_str(), &end, 16);
    if (*end != '\0' || a > 0xFF) return refuse(kFieldAddress, "Radio Address: two hexadecimal digits.");
    address = static_cast<unsigned>(a);
  }
  {
    DbLock lock;
    StationOptions& o = lock.options();
    o.set_text(kNoteOffset, kNoteSize, v.note.c_str());
    o.set_u8(opt::RADIO_STOP_BITS, static_cast<uint8_t>(v.stop_bits[0]));
    o.set_i32(opt::RADIO_BAUD, static_cast<int32_t>(baud));
    o.set_u8(opt::RADIO_DATA_BITS, static_cast<uint8_t>(v.data_bits[0]));
    o.set_u8(opt::RADIO_PARITY, static_cast<uint8_t>(v.parity[0]));
    o.set_i32(opt::RADIO_PRECONFIG_DISABLED, v.preconfig_disabled ? 1 : 0);
    o.set_u8(kRadioAddressOffset, static_cast<uint8_t>(address));
  }
  // Everything is stored first, and then the window is asked to set up the radio again.
  window_post(RadioSetup{});
  return {};
}

std::string dll_filename_open() { return db_get_plugin_file(); }

ConfigOutcome dll_filename_ok(const std::string& name) {
  // The limit is kPluginNameMax, which the warning gives as 30 characters.
  if (name.size() > kPluginNameMax) return refuse(0, "Filename: at most 30 characters.");
  db_set_plugin_file(name.c_str());
  return {};
}

std::string plugin_path(const std::string& name) {
  // Empty names and names containing "/" are returned unchanged. A bare file name is resolved
  // inside the station folder.
  if (name.empty() || name.find('/') != std::string::npos) return name;
  return (station().dir() / name).string();
}

// ---- Tracing ----

TracingView tracing_open() {
  TracingView v;
  // Each switch reads as on only for a stored 1. The data-link switch below is a single byte,
  // unlike the others.
  v.commands = db_get_trace_commands() == 1;
  v.rx_words = db_get_trace_rx_words() == 1;
  v.tx_words = db_get_trace_tx_words() == 1;
  v.states = db_get_trace_states() == 1;
  v.events = db_get_trace_events() == 1;
  v.timers = db_get_trace_timers() == 1;
  DbLock lock;
  v.fs1052 = lock.options().u8(opt::DATA_LINK_TRACE) == 1;
  return v;
}

void tracing_ok(const TracingView& v) {
  {
    DbLock lock;
    StationOptions& o = lock.options();
    o.set_i32(opt::TRACE_COMMANDS, v.commands ? 1 : 0);
    o.set_i32(opt::TRACE_RX_WORDS, v.rx_words ? 1 : 0);
    o.set_i32(opt::TRACE_TX_WORDS, v.tx_words ? 1 : 0);
    o.set_i32(opt::TRACE_STATES, v.states ? 1 : 0);
    o.set_i32(opt::TRACE_EVENTS, v.events ? 1 : 0);
    o.set_i32(opt::TRACE_TIMERS, v.timers ? 1 : 0);
    o.set_u8(opt::DATA_LINK_TRACE, v.fs1052 ? 1 : 0);
  }
  // The link is reconfigured from the stored values after the lock is released.
  fs1052_configure_stored();
}

// ---- Recorder Parameters ----

RecorderView recorder_open() {
  RecorderView v;
  v.enabled = db_get_recorder() == 1;
  v.max_secs = std::to_string(db_get_recorder_max_secs());
  v.path = db_get_recorder_path();
  return v;
}

ConfigOutcome recorder_ok(const RecorderView& v) {
  long secs = 0;
  // A maximum of 0 is accepted, and up to 86400 seconds.
  if (!dialog_read_long(v.max_secs, 0, 86400, &secs, kMaxDigits)) return refuse(kFieldRecorderSecs, "Max Period in Secs: 0 to 86400.");
  // The recorder puts its file names right after the path: a folder gets its separator, so
  // the recordings land in the folder checked below, not beside it.
  std::string prefix = v.path;
  // For example, "rec" becomes "rec/". An empty path stays empty and gets no separator.
  if (!prefix.empty() && prefix.back() != '/') prefix += '/';
  // The limit is checked on the prefix, including any separator just added.
  if (prefix.size() >= kRecorderPathMax) return refuse(kFieldRecorderPath, "Path: at most 1023 characters.");
  // The recordings' folder, in the station folder unless the path is absolute.
  const std::filesystem::path folder = std::filesystem::path(v.path).is_absolute() ? std::filesystem::path(v.path)
                                                                                  : station().dir() / v.path;
  std::error_code ec;
  // A filesystem error counts as "not a folder", and the folder must also be writable by this
  // process.
  if (!std::filesystem::is_directory(folder, ec) || ::access(folder.c_str(), W_OK) != 0)
    return refuse(kFieldRecorderPath, "Path: " + v.path + " is no folder that can be written.");
  // This is reached only after both checks pass, so a refused dialog changes neither the database
  // nor the recorder.
  if (v.enabled) {
    db_enable_recorder();
    rec_enable();
  } else {
    db_disable_recorder();
    rec_disable();
  }
  // The database and the running recorder each get the same prefix and the same maximum.
  db_set_recorder_path(prefix.c_str());
  rec_set_path(prefix);
  db_set_recorder_max_secs(static_cast<int>(secs));
  rec_set_max_seconds(static_cast<int>(secs));
  return {};
}

}  // namespace vesk
