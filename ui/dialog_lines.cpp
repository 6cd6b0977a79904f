/*
 * Runs typed dialog lines: a line whose first word starts with '@' is split into words, its verb
 * uppercased, and handed to one handler per dialog. Each handler checks the arguments, logs a
 * USAGE line when they do not fit, and otherwise calls that dialog's own OK function as pressing
 * its button would. Every result, refusal or listing is written to the log as a "DIALOG:" line
 * rather than returned. The options handler reparses the raw line so quoted labels with blanks
 * stay one word. It then routes a field either to a short name (host port, radio, levels, PTT,
 * emulation, baud, sound, e-mail) or to a dialog label, each path opening the stored view,
 * changing one field and applying it.
 */
#include "ui/dialog_lines.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <vector>

#include "ale/dispatch/api_dispatch.h"
#include "ale/engine/requests.h"
#include "ale/messages/file_transfer.h"
#include "command/host_port.h"
#include "command/interpreter.h"
#include "db/database.h"
#include "db/log.h"
#include "db/options.h"
#include "platform/audio.h"
#include "platform/number_text.h"
#include "platform/serial_port.h"
#include "platform/station.h"
#include "platform/station_files.h"
#include "radio/drivers/radio_types.h"
#include "radio/radio_setup.h"
#include "ui/config_dialogs.h"
#include "ui/db_dialogs.h"
#include "ui/message_dialogs.h"
#include "ui/options_dialog.h"
#include "ui/window_tasks.h"

namespace vesk {

namespace {

// Every message of these dialogs goes to the stamped log with this prefix; none is shown in a box.
void dialog_note(const std::string& text) { log_stamped_line("DIALOG: " + text); }

// Each byte goes through unsigned char so bytes above 127 are not passed to toupper as negative
// values.
std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Any value a long can hold is accepted; callers check their own ranges.
bool whole_number(const std::string& text, long* out) {
  long long n = 0;
  if (!read_whole_number(text, LONG_MIN, LONG_MAX, &n)) return false;
  *out = static_cast<long>(n);
  return true;
}

// LINK TWX, optionally followed by CARRIER RATE.
void mil110_options_line(const std::vector<std::string>& words) {
  // link and twx start at -1 so that a failed parse also fails the range tests below.
  long link = -1, twx = -1, carrier = 0, rate = 0;
  // The rate is looked up before the checks: with five words a parsed RATE is searched for in
  // kMil110Bandwidths, otherwise -1 is.
  const auto rate_at = std::find(kMil110Bandwidths.begin(), kMil110Bandwidths.end(),
                                 words.size() == 5 && whole_number(words[4], &rate) ? rate : -1);
  // Three words set only LINK and TWX; five add a CARRIER of one of three values and a RATE found
  // in the table; four or six words are refused.
  const bool good = (words.size() == 3 || words.size() == 5) && whole_number(words[1], &link) &&
                    whole_number(words[2], &twx) && link >= 0 && link <= 2 && twx >= 0 && twx <= 2 &&
                    (words.size() == 3 || (whole_number(words[3], &carrier) &&
                                           (carrier == 1200 || carrier == 1500 || carrier == 1800) &&
                                           rate_at != kMil110Bandwidths.end()));
  if (!good) {
    dialog_note("USAGE " + std::string(kDialogMil110Options) +
                " LINK(0-2) TWX(0-2) [CARRIER(1200|1500|1800) RATE(6400|7200|8000|9600)]");
    return;
  }
  if (words.size() == 5) {
    // Carrier and symbol rate are chosen before the OK is called, and the symbol rate is passed as
    // the rate's position in kMil110Bandwidths, not as its value.
    mil110_choose_carrier(carrier == 1800 ? kCarrier1800 : carrier == 1500 ? kCarrier1500 : kCarrier1200);
    mil110_choose_symbol_rate(static_cast<int>(rate_at - kMil110Bandwidths.begin()));
  }
  mil110_options_ok(static_cast<int>(link), static_cast<int>(twx));
}

void mil110_line(const std::vector<std::string>& words) {
  if (words.size() != 3) {
    dialog_note("USAGE " + std::string(kDialogMil110) + " ADDRESS FILE");
    return;
  }
  // A relative FILE is looked for in the station directory first; when it is not there, or the
  // check fails, it stays relative to the current directory.
  std::filesystem::path path = words[2];
  if (path.is_relative()) {
    std::error_code ec;
    const std::filesystem::path in_station = station().dir() / path;
    if (std::filesystem::exists(in_station, ec)) path = in_station;
  }
  std::string text;
  // The read is capped at kTransferTextMax, and its reason is logged with the name as typed, not
  // the resolved path.
  if (const NamedFileRead file = read_named_file(path, kTransferTextMax, text); !file.read) {
    dialog_note("CANNOT READ " + words[2] + ": " + file.reason);
    return;
  }
  const DialogOutcome out = mil110_ok(text, upper(words[1]), false, false);
  if (!out.box_text.empty()) dialog_note(out.box_text);
}

void sendfile_line(const std::vector<std::string>& words) {
  // MODEM is matched in any case; with no argument the kept route is used.
  const bool modem = words.size() == 2 && upper(words[1]) == "MODEM";
  if (!modem && words.size() != 1) {
    dialog_note("USAGE " + std::string(kDialogSendFile) + " [MODEM]");
    return;
  }
  // The data path is the worker's transfer state: it is chosen there.
  engine_request_wait(PrepareFileTransfer{"", "", modem ? FileRoute::Modem : FileRoute::Kept, true});
}

void aqc_line(const std::vector<std::string>& words) {
  // Only the exact words 0 and 1 are taken, not ON or OFF.
  if (words.size() != 2 || (words[1] != "0" && words[1] != "1")) {
    dialog_note("USAGE " + std::string(kDialogAqc) + " 0|1");
    return;
  }
  db_set_aqc_mode(words[1] == "1" ? 1 : 0);
  log_stamped_line(std::string("AQC MODE ") + (words[1] == "1" ? "ON" : "OFF"));
}

void lp_key_line(const std::vector<std::string>& words) {
  std::vector<std::string> levels;
  // Every word from the fourth on is a level; they are uppercased before the check, so al1 is
  // taken.
  for (std::size_t i = 3; i < words.size(); ++i) levels.push_back(upper(words[i]));
  // The key number must be one digit 0-4 and at least one level must be named; the digit count is
  // checked only after the key has been filled in.
  const bool good = words.size() >= 4 && words[1].size() == 1 && words[1][0] >= '0' && words[1][0] <= '4' &&
                    std::all_of(levels.begin(), levels.end(),
                                [](const std::string& l) { return l == "AL0" || l == "AL1" || l == "AL2"; });
  if (!good) {
    dialog_note("USAGE " + std::string(kDialogLpKey) + " KEY(0-4) DIGITS(14 HEX) LEVEL(AL0|AL1|AL2)...");
    return;
  }
  // All five keys are opened and only the chosen one is changed, so the OK receives the other four
  // as stored. Example: key 2 with levels AL0 AL2 sets its al0 and al2 and clears al1.
  std::array<LpKeyView, 5> keys = lp_keys_open();
  LpKeyView& k = keys[static_cast<std::size_t>(words[1][0] - '0')];
  k.digits = upper(words[2]);
  auto named = [&levels](const char* l) { return std::find(levels.begin(), levels.end(), l) != levels.end(); };
  k.al0 = named("AL0");
  k.al1 = named("AL1");
  k.al2 = named("AL2");
  // A wrong length returns before lp_keys_ok, so the edited local copy is dropped and nothing is
  // stored.
  if (k.digits.size() != 14) {
    dialog_note("USAGE " + std::string(kDialogLpKey) + " KEY(0-4) DIGITS(14 HEX) LEVEL(AL0|AL1|AL2)...");
    return;
  }
  const ConfigOutcome out = lp_keys_ok(keys);
  if (!out.ok) {
    dialog_note(out.warning);
    return;
  }
  // LP is enabled only after the keys are accepted.
  db_enable_lp();
}

// The AQC-ALE order dialogs; false when `verb` names none of them.
bool aqc_order_line(const std::string& verb, const std::vector<std::string>& words) {
  // Two of the four verbs take an ADDRESS word; the other two take nothing after the verb.
  const bool with_address = verb == kDialogAckRequest || verb == kDialogTerminateOther;
  if (!with_address && verb != kDialogAckConfirm && verb != kDialogTerminateOwn) return false;
  if (words.size() != (with_address ? 2u : 1u)) {
    dialog_note("USAGE " + verb + (with_address ? " ADDRESS" : ""));
    // True even on a usage error, so dialog_run_line treats the verb as handled and does not
    // return false for it.
    return true;
  }
  DialogOutcome out;
  if (verb == kDialogAckRequest)
    out = operator_ack_request_ok(upper(words[1]));
  else if (verb == kDialogTerminateOther)
    out = terminate_other_ok(upper(words[1]));
  else if (verb == kDialogAckConfirm)
    out = operator_ack_confirm_ok();
  else
    out = terminate_own_ok();
  if (!out.box_text.empty()) dialog_note(out.box_text);
  return true;
}

void quick_amd_line(const std::vector<std::string>& words) {
  // ACK or NOACK is accepted in any case.
  const std::string ack = words.size() > 1 ? upper(words[1]) : "";
  if (words.size() < 4 || (ack != "ACK" && ack != "NOACK")) {
    dialog_note("USAGE " + std::string(kDialogQuickAmd) + " ACK|NOACK ADDRESS[,ADDRESS...] TEXT");
    return;
  }
  AddressSlots slots;
  // Addresses are split at commas and empty entries skipped, so "A,,B," fills two slots.
  std::istringstream list(upper(words[2]));
  for (std::string a; std::getline(list, a, ',');)
    if (!a.empty()) slots.add(a);
  QuickAmdText text;
  // The text is typed in one character at a time, uppercased, with one space between words; the
  // line's own spacing is not kept.
  for (std::size_t i = 3; i < words.size(); ++i) {
    if (i > 3) text.type(' ');
    for (char c : upper(words[i])) text.type(c);
  }
  const DialogOutcome out = quick_amd_ok(text, slots, ack == "ACK");
  if (!out.box_text.empty()) dialog_note(out.box_text);
}

// ---- the station options dialog ----

// The line's words after the verb, a double-quoted group being one word.
std::vector<std::string> quoted_words(const std::string& text) {
  // Words split at any whitespace; a word that starts with a quote runs to the next quote, blanks
  // included, and an unclosed quote takes the rest of the line. The verb is the first word.
  // Example: @OPTIONS "Scan Rate" 5 gives three words.
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    if (i >= text.size()) break;
    std::string word;
    if (text[i] == '"') {
      const std::size_t end = text.find('"', i + 1);
      word = text.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
      i = end == std::string::npos ? text.size() : end + 1;
    } else {
      while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) word += text[i++];
    }
    out.push_back(word);
  }
  return out;
}

std::string trimmed(const std::string& text) {
  // Only spaces are trimmed; an all-space text gives an empty string.
  const std::size_t b = text.find_first_not_of(' '), e = text.find_last_not_of(' ');
  return b == std::string::npos ? std::string() : text.substr(b, e - b + 1);
}

// The dialog's label that `name` gives: the exact label first (blanks around it ignored), then
// one that differs only in case; -1 when none or more than one does.
template <class Row>
int label_index(const std::vector<Row>& rows, const std::string& name) {
  // An exact match returns at once, the first one if labels repeat; case-only matches are counted,
  // so two labels that differ from name only in case give -1.
  int found = -1, count = 0;
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (trimmed(rows[i].text) == trimmed(name)) return static_cast<int>(i);
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (upper(trimmed(rows[i].text)) == upper(trimmed(name))) found = static_cast<int>(i), ++count;
  return count == 1 ? found : -1;
}

// Both search the dialog's label lists on each call.
int number_index(const char* label) { return label_index(option_numbers(), label); }
int check_index(const char* label) { return label_index(option_checks(), label); }

// The dialog's text fields (combo boxes and the message of the day), by their labels.
struct OptionText {
  const char* text;
  // Points at the OptionsView string this label edits; it is read and written as v.*member.
  std::string OptionsView::*member;
};
const std::vector<OptionText>& option_texts() {
  static const std::vector<OptionText> rows = {
      {"R1", &OptionsView::radio},           {"ATU Type", &OptionsView::atu},
      {"ANT Switch Type", &OptionsView::ant_switch}, {"TNC Type", &OptionsView::tnc_type},
      {"TNC Baud", &OptionsView::tnc_baud},  {"TNC Handshake", &OptionsView::tnc_handshake},
      {"TNC Mode", &OptionsView::tnc_mode},  {"Freq. Offset Khz.", &OptionsView::freq_offset},
      {"MOTD Text", &OptionsView::motd},
  };
  return rows;
}

// The Scan Rate choices in the dialog's order; OptionsView::scan_rate is an index 0-3 into this
// array.
constexpr int kScanRates[] = {1, 2, 5, 10};

// A radio type by the dialog's text (any case) or by its number.
int radio_type_of(const std::string& text) {
  long number = 0;
  if (whole_number(text, &number)) {
    // A number is taken only if it gives a known name that maps back to a type; numbers above
    // 100000 are refused before the int cast.
    if (number < 0 || number > 100000) return -1;
    const std::string name = option_radio_text(static_cast<int>(number));
    return name != "UNKNOWN" && option_radio_number(name) >= 0 ? static_cast<int>(number) : -1;
  }
  // A non-numeric text is tried as the exact name first, then against every table keyword and
  // alias without case.
  const int exact = option_radio_number(text);
  if (exact >= 0) return exact;
  for (const RadioTypeRow& row : radio_type_table())
    for (const char* name : {row.options_keyword, row.options_alias})
      if (name != nullptr && upper(name) == upper(text)) return row.number;
  return -1;
}

// A device as the options keep it: "pulse:NAME", "alsa:NAME", "-1 (default)", or an older file's number with
// the name it means now.
std::string sound_device_text(const std::string& name, int number, bool input) {
  // A stored name wins over the number, and a negative number means the default. Example: number 2
  // with no name gives "2 (alsa:NAME)" when device 2 exists now, else "2 (no such device now)".
  if (!name.empty()) return sound_device_spec(name);
  if (number < 0) return "-1 (default)";
  const std::string listed = audio_alsa_device_name(number, input ? AudioDirection::Input : AudioDirection::Output);
  return std::to_string(number) + " (" + (listed.empty() ? std::string("no such device now") : "alsa:" + listed) + ")";
}

// The keying lines as @OPTIONS PTT lists and takes them.
std::string ptt_text(bool rts, bool dtr) { return rts && dtr ? "RTS DTR" : rts ? "RTS" : dtr ? "DTR" : "NONE"; }

void options_list() {
  // Every view is read before DbLock is taken; the short names are listed first, then every dialog
  // field by its label, each in the form options_set takes back.
  const OptionsView v = options_open();
  const RadioPortView port = radio_port_open();
  const SoundView sound = soundcard_open();
  // What is stored; a -P of this run that differs from it is said beside it.
  const TcpIpView host = tcpip_open();
  const TcpIpView runs = tcpip_this_run();
  const int choice = host_port_choice();
  // Example: a stored port 4000 with this run on 4100 under -P2 reads "4000 (this run: 4100,
  // -P2)".
  auto this_run = [choice](const std::string& stored, const std::string& used) {
    return stored == used ? stored : stored + " (this run: " + used + ", -P" + std::to_string(choice) + ")";
  };
  // The port is parsed from the field's text with strtol, so a text without leading digits lists
  // as port 0.
  const int radio_port = static_cast<int>(std::strtol(v.numbers[static_cast<std::size_t>(number_index("Radio 1 Comm Port"))].c_str(), nullptr, 10));
  const bool rts = v.checks[static_cast<std::size_t>(check_index("Use RTS for PTT"))];
  const bool dtr = v.checks[static_cast<std::size_t>(check_index("Use DTR for PTT"))];
  DbLock lock;
  const StationOptions& o = lock.options();
  dialog_note("OPTIONS RADIO " + v.radio + " (" + std::to_string(o.i32(opt::RADIO_TYPE)) + ")");
  dialog_note("OPTIONS RADIOPORT " + std::to_string(radio_port) + " (" + serial_device_path(radio_port) + ")");
  dialog_note("OPTIONS BAUD " + port.baud + (port.baud == "0" ? " (the radio's own)" : ""));
  dialog_note("OPTIONS PTT " + ptt_text(rts, dtr));
  dialog_note("OPTIONS SOUNDIN " + sound_device_text(sound.input_name, sound.input_device, true));
  dialog_note("OPTIONS SOUNDOUT " + sound_device_text(sound.output_name, sound.output_device, false));
  dialog_note("OPTIONS TXAL " + std::to_string(o.i32(opt::TXAL)));
  dialog_note("OPTIONS RXAL " + std::to_string(o.i32(opt::RXAL)));
  dialog_note("OPTIONS EMULATION " +
              (o.i32(opt::EMULATION_ENABLED) != 0 ? std::to_string(o.i32(opt::EMULATION_PORT)) : std::string("OFF")));
  dialog_note("OPTIONS HOSTADDRESS " + host.address[0] + "." + host.address[1] + "." + host.address[2] + "." + host.address[3]);
  dialog_note("OPTIONS HOSTPORT " + this_run(host.port, runs.port));
  dialog_note("OPTIONS HOSTENABLED " + this_run(host.enabled ? "ON" : "OFF", runs.enabled ? "ON" : "OFF"));
  dialog_note(std::string("OPTIONS EMAIL ") + (email_open().enabled ? "ON" : "OFF"));
  // The whole dialog, by its labels.
  for (std::size_t i = 0; i < option_checks().size(); ++i)
    dialog_note("OPTIONS \"" + trimmed(option_checks()[i].text) + "\" " + (v.checks[i] ? "1" : "0"));
  // scan_rate is an index, and the listing shows the rate it selects.
  dialog_note("OPTIONS \"Scan Rate\" " + std::to_string(kScanRates[v.scan_rate]));
  for (std::size_t i = 0; i < option_numbers().size(); ++i)
    dialog_note("OPTIONS \"" + trimmed(option_numbers()[i].text) + "\" " + v.numbers[i]);
  for (const OptionText& t : option_texts()) dialog_note("OPTIONS \"" + std::string(t.text) + "\" \"" + v.*t.member + "\"");
}

// The options dialog's OK with `view`; false (the refusal logged) when a field is refused.
bool options_apply(const OptionsView& view) {
  // Every OptionsView setter ends here; the view is applied whole, so fields not edited go back as
  // they were opened.
  const ConfigOutcome out = options_ok(view);
  if (!out.ok) dialog_note("OPTIONS REFUSED: " + out.warning);
  return out.ok;
}

void options_refuse(const std::string& why) { dialog_note("OPTIONS REFUSED: " + why); }

// A field of the TCP/IP dialog, through its OK (checked, the port started or stopped, saved).
bool host_port_set(const std::string& name, const std::string& value) {
  // The stored fields, not a -P port that runs: one field changes, the others stay as stored.
  TcpIpView t = tcpip_open();
  if (name == "HOSTADDRESS") {
    // Exactly four fields between dots: a fifth is refused, not dropped.
    std::vector<std::string> parts(1);
    for (char c : value) {
      if (c == '.') parts.emplace_back();
      else parts.back() += c;
    }
    const bool four = parts.size() == t.address.size() &&
                      std::none_of(parts.begin(), parts.end(), [](const std::string& p) { return p.empty(); });
    if (!four) {
      options_refuse("HOSTADDRESS " + value + " is no IPv4 address (four numbers 0-255, as 127.0.0.1)");
      return false;
    }
    std::copy(parts.begin(), parts.end(), t.address.begin());
  } else if (name == "HOSTPORT") {
    // The port is passed as typed; tcpip_ok judges it.
    t.port = value;
  } else {
    // Any other name is HOSTENABLED, the only one options_set sends here besides the two above.
    const std::string v = upper(value);
    if (v != "1" && v != "0" && v != "ON" && v != "OFF") {
      options_refuse("HOSTENABLED takes ON or OFF (1 or 0)");
      return false;
    }
    t.enabled = v == "1" || v == "ON";
  }
  const ConfigOutcome out = tcpip_ok(t);
  if (!out.ok) options_refuse(out.warning);
  return out.ok;
}

bool set_number(OptionsView& v, const char* label, const std::string& value) {
  // The label is one this code names, looked up among the dialog's number labels.
  v.numbers[static_cast<std::size_t>(number_index(label))] = value;
  return options_apply(v);
}

bool set_radio(OptionsView& v, const std::string& value) {
  const int type = radio_type_of(value);
  if (type < 0) {
    options_refuse("RADIO " + value + " is no radio type (catgen --list names them)");
    return false;
  }
  // The dialog's own text for the type is stored, so a number or an alias in any case stores the
  // same name.
  v.radio = option_radio_text(type);
  return options_apply(v);
}

bool set_level(OptionsView& v, const std::string& name, const std::string& value) {
  // Levels in percent of full scale: above 100 the station would clip its own signal.
  long long level = 0;
  // The range is checked here, but the text stored is value as typed.
  if (!read_whole_number(value, 0, 100, &level)) {
    options_refuse(name + " " + value + ": a level from 0 to 100 (percent of full scale)");
    return false;
  }
  return set_number(v, name == "TXAL" ? "TX Audio Level" : "RX Audio Level", value);
}

// As the listing writes it: NONE, RTS, DTR, or RTS DTR for both lines.
bool set_ptt(OptionsView& v, const std::string& value) {
  const std::string p = upper(value);
  bool rts = false, dtr = false;
  // Each of the four pairs is tried. With no match both stay false, whose text NONE then differs
  // from p unless p is NONE. Example: "rts dtr" uppercases to RTS DTR and sets both lines.
  for (const bool r : {false, true})
    for (const bool d : {false, true})
      if (p == ptt_text(r, d)) rts = r, dtr = d;
  if (p != ptt_text(rts, dtr)) {
    options_refuse("PTT takes NONE, RTS, DTR or RTS DTR (both lines)");
    return false;
  }
  v.checks[static_cast<std::size_t>(check_index("Use RTS for PTT"))] = rts;
  v.checks[static_cast<std::size_t>(check_index("Use DTR for PTT"))] = dtr;
  return options_apply(v);
}

bool set_emulation(OptionsView& v, const std::string& value) {
  // A port value is applied through the dialog before emulation is switched, and a refused port
  // leaves the switch as it was; OFF keeps the stored port.
  if (upper(value) != "OFF" && !set_number(v, "Radio Emulation Comm Port", value)) return false;
  const int on = upper(value) == "OFF" ? 0 : 1;
  // The option is written and EmulationSwitch posted only when the on/off state changes.
  if (db_get_emulation_enabled() != on) {
    db_set_option_int(opt::EMULATION_ENABLED, on);
    window_post(EmulationSwitch{});
  }
  return true;
}

bool set_baud(const std::string& value) {
  // BAUD edits the radio port dialog, not the options view.
  RadioPortView port = radio_port_open();
  port.baud = value;
  // A framing never chosen (a new station's) starts from the radio type's own.
  if ((port.data_bits != "7" && port.data_bits != "8") || port.parity.empty() || port.stop_bits.empty()) {
    SerialSettings own;
    // A settings text that fails to parse leaves a default SerialSettings. stop_halves counts half
    // bits, so 4 means two stop bits and any other count one.
    if (serial_parse_settings(radio_setup_settings_text(db_get_radio_type()), &own) != 0) own = SerialSettings{};
    port.data_bits = std::to_string(own.data_bits);
    port.parity = std::string(1, own.parity);
    port.stop_bits = own.stop_halves == 4 ? "2" : "1";
  }
  const ConfigOutcome out = radio_port_ok(port);
  if (!out.ok) {
    options_refuse(out.warning);
    return false;
  }
  // The save is posted to the window only after the port is accepted.
  window_post(DatabaseSave{});
  return true;
}

bool set_sound(const std::string& name, const std::string& value) {
  const bool input = name == "SOUNDIN";
  SoundView sound = soundcard_open();
  std::string device;
  if (!sound_device_choice(value, input, &device)) {
    options_refuse(name + " " + value +
                   " is no sound device: pulse:NAME, alsa:NAME or a number (@OPTIONS SOUNDDEVICES lists them), or -1 (default)");
    return false;
  }
  (input ? sound.input_name : sound.output_name) = device;
  (input ? sound.input_device : sound.output_device) = -1;
  soundcard_ok(sound);
  window_post(DatabaseSave{});
  return true;
}

// A field by its label in the dialog.
bool set_by_label(OptionsView& v, const std::string& field, const std::string& value) {
  // Check labels are tried first, then number labels, Scan Rate, and the text fields. The first
  // two match as label_index does, while a text field matches on its first case-blind hit.
  if (const int i = check_index(field.c_str()); i >= 0) {
    if (value != "0" && value != "1") {
      options_refuse(field + " takes 0 or 1");
      return false;
    }
    v.checks[static_cast<std::size_t>(i)] = value == "1";
    return options_apply(v);
  }
  if (const int i = number_index(field.c_str()); i >= 0)
    return set_number(v, option_numbers()[static_cast<std::size_t>(i)].text, value);
  if (upper(trimmed(field)) == "SCAN RATE") {
    // Only the four listed rates are taken, as their decimal text, and the index is stored.
    for (int i = 0; i < 4; ++i)
      if (value == std::to_string(kScanRates[i])) {
        v.scan_rate = i;
        return options_apply(v);
      }
    options_refuse("Scan Rate takes 1, 2, 5 or 10");
    return false;
  }
  for (const OptionText& t : option_texts())
    if (upper(t.text) == upper(trimmed(field))) {
      v.*t.member = value;
      return options_apply(v);
    }
  options_refuse("no field " + field + " (or more than one differing only in case: type it as listed)");
  return false;
}

// The e-mail dialog's switch: the SMTP and POP3 ports started or stopped, saved.
bool set_email(const std::string& value) {
  const std::string v = upper(value);
  if (v != "1" && v != "0" && v != "ON" && v != "OFF") {
    options_refuse("EMAIL takes ON or OFF (1 or 0)");
    return false;
  }
  EmailView email = email_open();
  // The other e-mail fields stay as opened.
  email.enabled = v == "1" || v == "ON";
  email_ok(email);
  return true;
}

// One field: the short names first, then the dialog's labels.
bool options_set(const std::string& field, const std::string& value) {
  // Short names match in any case; the label path receives field as typed.
  const std::string name = upper(field);
  // The view is opened for every field, though the host, baud, sound and e-mail paths do not use
  // it.
  OptionsView v = options_open();
  if (name == "HOSTADDRESS" || name == "HOSTPORT" || name == "HOSTENABLED") return host_port_set(name, value);
  if (name == "RADIO") return set_radio(v, value);
  if (name == "RADIOPORT") return set_number(v, "Radio 1 Comm Port", value);
  if (name == "TXAL" || name == "RXAL") return set_level(v, name, value);
  if (name == "PTT") return set_ptt(v, value);
  if (name == "EMULATION") return set_emulation(v, value);
  if (name == "BAUD") return set_baud(value);
  if (name == "SOUNDIN" || name == "SOUNDOUT") return set_sound(name, value);
  if (name == "EMAIL") return set_email(value);
  return set_by_label(v, field, value);
}

void sound_devices_list() {
  // Inputs are listed before outputs, each entry with its position in the list; an entry with no
  // name is the default device.
  for (const bool input : {true, false}) {
    // Each with the number that chooses it.
    const char* field = input ? "SOUNDIN " : "SOUNDOUT ";
    const std::vector<SoundDevice> listed = sound_devices(input);
    for (std::size_t n = 0; n < listed.size(); ++n) {
      const SoundDevice& d = listed[n];
      // The entry's text loses its name and the one character after it, and the rest follows the
      // device spec.
      dialog_note(field + (d.name.empty() ? std::string("-1 (default)")
                                          : std::to_string(n) + " " + sound_device_spec(d.name) + d.text.substr(1 + d.name.size())));
    }
  }
}

void options_line(const std::string& line) {
  // The raw line is reparsed so that quoted labels stay whole.
  std::vector<std::string> words = quoted_words(line);
  if (words.size() == 1) {
    options_list();
    return;
  }
  if (words.size() == 2 && upper(words[1]) == "SOUNDDEVICES") {
    sound_devices_list();
    return;
  }
  // One word lists and two take only SOUNDDEVICES; any other line of fewer than three words gets
  // the usage.
  if (words.size() < 3) {
    dialog_note("USAGE " + std::string(kDialogOptions) + " [FIELD VALUE | SOUNDDEVICES]");
    return;
  }
  // The value is the rest of the line ("GENERIC ICOM" is one radio type).
  std::string value = words[2];
  // Words are joined with single spaces, so repeated blanks outside quotes collapse.
  for (std::size_t i = 3; i < words.size(); ++i) value += " " + words[i];
  // STORED is logged only on success; on a refusal the setter has already logged why.
  if (options_set(words[1], value)) dialog_note("OPTIONS " + words[1] + " " + value + " STORED");
}

void message_line(bool dtm, const std::vector<std::string>& words) {
  // The words are VERB ADDRESS ARQ|BRD [CLEAR] TEXT...; a first text word CLEAR in any case is
  // taken as the flag, and the text then starts one word later.
  const std::string mode = words.size() > 2 ? upper(words[2]) : "";
  const bool clear = words.size() > 3 && upper(words[3]) == "CLEAR";
  const std::size_t first = clear ? 4 : 3;
  if (words.size() <= first || (mode != "ARQ" && mode != "BRD")) {
    dialog_note("USAGE " + std::string(dtm ? kDialogDtm : kDialogDbm) + " ADDRESS ARQ|BRD [CLEAR] TEXT");
    return;
  }
  std::string text = words[first];
  for (std::size_t i = first + 1; i < words.size(); ++i) text += " " + words[i];
  // The address is uppercased and the text keeps its case; mode BRD is passed as true.
  const DialogOutcome out = transfer_message_ok(dtm, text, upper(words[1]), mode == "BRD", clear);
  if (!out.box_text.empty()) dialog_note(out.box_text);
}

}  // namespace

bool dialog_run_line(const std::string& line) {
  // These words are split at whitespace with no quote handling; only the options handler rereads
  // the line itself.
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  // False tells the caller the line is not a dialog line: it is empty or does not start with @.
  if (words.empty() || words[0][0] != '@') return false;
  // The verb is uppercased before it is compared with the kDialog names.
  const std::string verb = upper(words[0]);
  if (verb == kDialogSendFile) {
    sendfile_line(words);
  } else if (verb == kDialogMil110Options) {
    mil110_options_line(words);
  } else if (verb == kDialogMil110) {
    mil110_line(words);
  } else if (verb == kDialogAqc) {
    aqc_line(words);
  } else if (verb == kDialogLpKey) {
    lp_key_line(words);
  } else if (verb == kDialogOptions) {
    options_line(line);
  } else if (verb == kDialogQuickAmd) {
    quick_amd_line(words);
  } else if (verb == kDialogDtm || verb == kDialogDbm) {
    message_line(verb == kDialogDtm, words);
  } else if (!aqc_order_line(verb, words)) {
    return false;
  }
  return true;
}

}  // namespace vesk
