#include "command/cmd_db.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "ale/dispatch/api_dispatch.h"
#include "ale/engine/requests.h"
#include "ale/link/call_setup.h"
#include "command/cmd_call.h"
#include "command/keyword_codes.h"
#include "command/keywords.h"
#include "command/mode_words.h"
#include "db/database.h"
#include "db/log.h"
#include "db/log_lines.h"
#include "db/lqa.h"
#include "db/options.h"
#include "db/tables.h"
#include "platform/number_text.h"
#include "platform/station.h"
#include "radio/dispatch.h"
#include "radio/radio_hooks.h"
#include "radio/radio_setup.h"
#include "radio/transmitter.h"

namespace vesk {

namespace {

void log_in_use(const char* what, const char* name) {
  log_printf("[%s][%s][MMI CHANGE ERROR: %s ADDRESS IN USE => %s]\n", log_time_stamp().c_str(),
             log_current_channel_stamp().c_str(), what, name);
}

// ADD CHANNEL: words 2 onwards fill the record; the record is added at once (the first free
// channel 1 to 256), in line order, so a frequency file of 256 channels loses none. A channel
// already in the table (same frequencies and modes) takes the line's settings instead.
void add_channel(MmiLine& line) {
  if (line.count < 3) return line.fail(MMI_ERROR_NOT_ENOUGH_PARAMETERS);
  ChannelRecord ch{};
  ch.rx_mode = 1;
  ch.tx_mode = 1;
  ch.scan_groups = 1;
  ch.permission = CHANNEL_BX;
  // Each number is taken whole and within its range, or the line is refused with a line naming
  // the field and the word (a frequency is in Hz: 7.102 is refused, not taken as 7 Hz), and
  // nothing is added.
  auto field = [&line](int i, const char* what, int32_t min, int32_t max, int32_t* out) {
    long long n = 0;
    if (!mmi_word_number(line, i, what, min, max, &n)) return false;
    *out = static_cast<int32_t>(n);
    return true;
  };
  if (!field(2, "ADD CHANNEL RX FREQUENCY (HZ)", kChannelFreqMinHz, kChannelFreqMaxHz, &ch.rx_freq_hz)) return;
  ch.tx_freq_hz = ch.rx_freq_hz;
  if (line.count > 3 && (ch.rx_mode = mmi_parse_mode(line, line.words[3])) == kModeNotAMode) return;
  if (line.count > 4 && !field(4, "ADD CHANNEL TX FREQUENCY (HZ)", kChannelFreqMinHz, kChannelFreqMaxHz, &ch.tx_freq_hz)) return;
  if (line.count > 5 && (ch.tx_mode = mmi_parse_mode(line, line.words[5])) == kModeNotAMode) return;
  if (line.count > 6 && !field(6, "ADD CHANNEL SCAN GROUPS", 0, kChannelGroupsMax, &ch.scan_groups)) return;
  if (line.count > 7 && !field(7, "ADD CHANNEL PERMISSION", 0, kChannelPermissionMax, &ch.permission)) return;
  if (line.count > 8) ch.own_index = std::max(0, db_find_own_address_index(line.words[8]));
  if (line.count > 9 && !field(9, "ADD CHANNEL ANTENNA", 0, kChannelAntennaMax, &ch.antenna_port)) return;
  if (line.count > 10 && !field(10, "ADD CHANNEL TX AUDIO LEVEL", 0, kChannelTxLevelMax, &ch.tx_level)) return;
  if (line.count > 11 && !field(11, "ADD CHANNEL USAGE", 0, kChannelUsageMax, &ch.usage)) return;
  if (line.count > 12 && !field(12, "ADD CHANNEL LP KEY", 0, kChannelLpKeyMax, &ch.lp_key)) return;
  if (line.count > 13 && !field(13, "ADD CHANNEL TUNER", 0, 1, &ch.tuner_enable)) return;
  if (line.count > 14 && !field(14, "ADD CHANNEL ATTENUATOR", 0, 1, &ch.attenuator)) return;
  // The radio's memory (a type that keeps the table there) is written in the line's lane.
  const int n = db_add_channel(ch, false);
  if (n == DB_ERR_FULL) {
    log_printf("[%s][%s][ADD CHANNEL: CHANNEL TABLE FULL => %d]\n", log_time_stamp().c_str(),
               log_current_channel_stamp().c_str(), ch.rx_freq_hz);
    return;
  }
  if (ChannelRecord stored{}; db_copy_channel(n, &stored) == 0) radio_store_channel_hook(line.lane, stored);
}

void add_other(MmiLine& line) {
  if (line.count < 3) return line.fail(MMI_ERROR_NOT_ENOUGH_PARAMETERS);
  if (!db_address_valid(line.words[2])) return;
  if (line.count == 3) {
    db_add_other_address(line.words[2], 0, 0, 0);
  } else if (line.count == 5) {
    // Reply and turnaround times in ms, within the widest the address dialogs take.
    long long twr = 0, tt = 0;
    if (!mmi_word_number(line, 3, "ADD OTHER TWR", 0, kOtherReplyTimeMaxMs, &twr) ||
        !mmi_word_number(line, 4, "ADD OTHER TT", 0, kOtherReplyTimeMaxMs, &tt))
      return;
    db_add_other_address(line.words[2], 0, static_cast<int>(twr), static_cast<int>(tt));
  } else {
    line.fail(MMI_ERROR_NOT_ENOUGH_PARAMETERS);
  }
}

void table_word_error(MmiLine& line, int code) {
  line.fail(code == MMI_AMBIGUOUS ? MMI_ERROR_AMBIGUOUS : MMI_ERROR_NO_COMMAND, line.words[1]);
}

}  // namespace

int mmi_parse_mode(MmiLine& line, const char* word) {
  for (const ModeWord& m : kModeWords)
    if (std::strcmp(m.word, word) == 0) return m.mode;
  line.fail(MMI_ERROR_NO_COMMAND, word);
  return kModeNotAMode;
}

void mmi_cmd_add(MmiLine& line) {
  if (line.count < 2) return line.fail(MMI_ERROR_NOT_ENOUGH_PARAMETERS);
  switch (const int code = mmi_lookup_keyword(line.words[1])) {
    case KW_OWN:
      if (line.count != 3 || !db_address_valid(line.words[2])) return line.fail(MMI_ERROR_NOT_ENOUGH_PARAMETERS);
      db_add_own_address(line.words[2]);
      break;
    case KW_OTHER: add_other(line); break;
    case KW_CHANNELS: add_channel(line); break;
    case KW_NET:
      if (line.count < 4) return line.fail(MMI_ERROR_NOT_ENOUGH_PARAMETERS);
      db_add_net_from_list(line.words + 2, line.count - 2);
      break;
    default: table_word_error(line, code); break;
  }
}

void mmi_cmd_delete(MmiLine& line) {
  if (line.count < 3) return line.fail(MMI_ERROR_NOT_ENOUGH_PARAMETERS);
  switch (const int code = mmi_lookup_keyword(line.words[1])) {
    case KW_OWN:
    case KW_SELF: {
      const int i = db_find_own_address_index(line.words[2]);
      if (i < 0) return;
      // As the address dialogs do: an own address that a channel or net uses stays.
      if (db_own_address_in_use(i)) return log_in_use("OWN", line.words[2]);
      db_delete_own_address(i);
      break;
    }
    case KW_OTHER: {
      const int i = db_find_other_address_index(line.words[2]);
      if (i < 0) return;
      if (db_other_address_in_use(i)) return log_in_use("OTHER", line.words[2]);
      db_delete_other_address(i);
      break;
    }
    case KW_CHANNELS: {
      long long n = 0;
      if (mmi_word_number(line, 2, "DELETE CHANNEL", 0, kChannelCount - 1, &n)) db_delete_channel(static_cast<int>(n));
      break;
    }
    case KW_NET: {
      const int i = db_find_net_index(line.words[2]);
      if (i >= 0) db_delete_net(i);
      break;
    }
    default: table_word_error(line, code); break;
  }
}

namespace {

// Every option back to its default but the host port's address, port and switch: the port may
// be the station's only way in (a client's RESET came in on it), and a default would close it
// from the next start without a word.
void reset_options() {
  uint8_t host[4], port[4];
  int32_t enabled = 0;
  {
    DbLock lock;
    StationOptions& o = lock.options();
    std::memcpy(host, o.bytes + opt::HOST_IP, 4);
    std::memcpy(port, o.bytes + opt::TCP_PORT, 4);
    enabled = o.i32(opt::TCP_AUTOSTART);
    db_set_default_options();
    std::memcpy(o.bytes + opt::HOST_IP, host, 4);
    std::memcpy(o.bytes + opt::TCP_PORT, port, 4);
    o.set_i32(opt::TCP_AUTOSTART, enabled);
  }
  log_stamped_printf("[MMI CHANGE: OPTIONS RESET TO THEIR DEFAULTS; THE TCP/IP HOST PORT KEEPS ITS ADDRESS, PORT "
                     "AND SWITCH]\n");
}

}  // namespace

void mmi_cmd_reset(MmiLine& line) {
  if (line.count < 2) return line.fail(MMI_ERROR_NOT_ENOUGH_PARAMETERS);
  switch (const int code = mmi_lookup_keyword(line.words[1])) {
    case KW_OWN:
    case KW_SELF: db_clear_own_addresses(); break;
    case KW_OTHER: db_delete_learned_addresses(); break;
    case KW_ALECHAN: radio_reset_alechan(line.lane); break;
    case KW_CHANNELS: db_clear_channels(); break;
    case KW_NET: db_clear_nets(); break;
    case KW_AMD: db_clear_amd_store(); break;
    case KW_OPTIONS:
      // The radio keyed now is unkeyed as it was keyed, before the options name another; a call
      // under way ends as cut (its next attempt would key what the options no longer name); then
      // the radio and its ports are set up as the options now say.
      radio_on_owner(line.lane, [](SerialLane lane) { transmitter_end(lane); });
      engine_request_wait(TransmissionCut{});
      reset_options();
      radio_setup(line.lane);
      break;
    case KW_LQA: db_reset_all_lqa(); break;
    case KW_DISPLAY: log_reset_tcp_echo(); break;
    case KW_MODEM: engine_request_wait(ResetModem{}); break;
    default: table_word_error(line, code); break;
  }
}

void mmi_cmd_save(MmiLine& line) {
  if (line.count < 2) return line.fail(MMI_ERROR_NOT_ENOUGH_PARAMETERS);
  const int code = mmi_lookup_keyword(line.words[1]);
  if (code == KW_DATABASE)
    db_save();
  else
    table_word_error(line, code);
}

void mmi_load_database() {
  // A missing file changes nothing here (at start-up it gives the defaults); a damaged one
  // is refused by the loader, which keeps the live image.
  if (!std::filesystem::exists(station().path("ALE.DAT"))) return log_file_not_found("ALE.DAT");
  db_load_file();
}

void mmi_cmd_scangroup(MmiLine& line) {
  if (line.count < 4) return;
  long long n = 0;
  if (!mmi_word_number(line, 1, "SCANGROUP", 1, kScanGroupCount, &n) || std::strlen(line.words[3]) > 39) return;
  db_set_scan_group_label(static_cast<int>(n) - 1, line.words[3]);
}

}  // namespace vesk
