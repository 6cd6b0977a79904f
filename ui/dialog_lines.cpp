#include "ui/dialog_lines.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "ale/messages/file_transfer.h"
#include "db/log.h"
#include "platform/station.h"
#include "db/options.h"
#include "ui/config_dialogs.h"
#include "ui/db_dialogs.h"
#include "ui/message_dialogs.h"

namespace vesk {

namespace {

void dialog_note(const std::string& text) { log_stamped_line("DIALOG: " + text); }

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

bool whole_number(const std::string& text, long* out) {
  char* end = nullptr;
  *out = std::strtol(text.c_str(), &end, 10);
  return !text.empty() && *end == '\0';
}

// LINK TWX, optionally followed by CARRIER RATE.
void mil110_options_line(const std::vector<std::string>& words) {
  long link = -1, twx = -1, carrier = 0, rate = 0;
  const auto rate_at = std::find(kMil110Bandwidths.begin(), kMil110Bandwidths.end(),
                                 words.size() == 5 && whole_number(words[4], &rate) ? rate : -1);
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
  std::filesystem::path path = words[2];
  if (path.is_relative()) {
    std::error_code ec;
    const std::filesystem::path in_station = station().dir() / path;
    if (std::filesystem::exists(in_station, ec)) path = in_station;
  }
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  if (!file) {
    dialog_note("CANNOT READ " + words[2]);
    return;
  }
  const DialogOutcome out = mil110_ok(text.str(), upper(words[1]), false, false);
  if (!out.box_text.empty()) dialog_note(out.box_text);
}

void sendfile_line(const std::vector<std::string>& words) {
  if (words.size() == 2 && upper(words[1]) == "MODEM") {
    xfer_use_modem_for_ftp();
  } else if (words.size() != 1) {
    dialog_note("USAGE " + std::string(kDialogSendFile) + " [MODEM]");
    return;
  }
  xfer_request_send();
}

void aqc_line(const std::vector<std::string>& words) {
  if (words.size() != 2 || (words[1] != "0" && words[1] != "1")) {
    dialog_note("USAGE " + std::string(kDialogAqc) + " 0|1");
    return;
  }
  db_set_aqc_mode(words[1] == "1" ? 1 : 0);
  log_stamped_line(std::string("AQC MODE ") + (words[1] == "1" ? "ON" : "OFF"));
}

void lp_key_line(const std::vector<std::string>& words) {
  std::vector<std::string> levels;
  for (std::size_t i = 3; i < words.size(); ++i) levels.push_back(upper(words[i]));
  const bool good = words.size() >= 4 && words[1].size() == 1 && words[1][0] >= '0' && words[1][0] <= '4' &&
                    std::all_of(levels.begin(), levels.end(),
                                [](const std::string& l) { return l == "AL0" || l == "AL1" || l == "AL2"; });
  if (!good) {
    dialog_note("USAGE " + std::string(kDialogLpKey) + " KEY(0-4) DIGITS(14 HEX) LEVEL(AL0|AL1|AL2)...");
    return;
  }
  std::array<LpKeyView, 5> keys = lp_keys_open();
  LpKeyView& k = keys[static_cast<std::size_t>(words[1][0] - '0')];
  k.digits = upper(words[2]);
  auto named = [&levels](const char* l) { return std::find(levels.begin(), levels.end(), l) != levels.end(); };
  k.al0 = named("AL0");
  k.al1 = named("AL1");
  k.al2 = named("AL2");
  if (k.digits.size() != 14) {
    dialog_note("USAGE " + std::string(kDialogLpKey) + " KEY(0-4) DIGITS(14 HEX) LEVEL(AL0|AL1|AL2)...");
    return;
  }
  const ConfigOutcome out = lp_keys_ok(keys);
  if (!out.ok) {
    dialog_note(out.warning);
    return;
  }
  db_enable_lp();
}

// The AQC-ALE order dialogs; false when `verb` names none of them.
bool aqc_order_line(const std::string& verb, const std::vector<std::string>& words) {
  const bool with_address = verb == kDialogAckRequest || verb == kDialogTerminateOther;
  if (!with_address && verb != kDialogAckConfirm && verb != kDialogTerminateOwn) return false;
  if (words.size() != (with_address ? 2u : 1u)) {
    dialog_note("USAGE " + verb + (with_address ? " ADDRESS" : ""));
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

}  // namespace

bool dialog_run_line(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  if (words.empty() || words[0][0] != '@') return false;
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
  } else if (!aqc_order_line(verb, words)) {
    return false;
  }
  return true;
}

}  // namespace vesk
