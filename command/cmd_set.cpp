/*
 * Carries out a SET line, whose second word names the setting. The handler first tries the kStored
 * table of plain numeric settings and otherwise switches to a helper for that keyword. Numbers are
 * read through setting_number, which wraps mmi_word_number, so a bad word is refused with a line
 * naming "SET <setting>" and nothing changes. Helpers write through the db setters, radio calls or
 * engine requests, and most log a confirmation line. Refusals either call line.fail or set
 * line.refused, and a few cases end silently.
 */
#include "command/cmd_set.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ale/dispatch/api_dispatch.h"
#include "ale/engine/requests.h"
#include "ale/engine/events.h"
#include "ale/frames/frame_sections.h"
#include "ale/link/ale_timing.h"
#include "ale/link/link_state.h"
#include "command/keyword_codes.h"
#include "command/keywords.h"
#include "command/mode_words.h"
#include "db/log.h"
#include "db/options.h"
#include "db/scan.h"
#include "db/tables.h"
#include "modem/sound_card_mixer.h"
#include "radio/channel.h"
#include "radio/dispatch.h"
#include "radio/drivers/radio_types.h"
#include "radio/radio_hooks.h"
#include "radio/radio_setup.h"
#include "radio/serial_queue.h"
#include "radio/setup_table.h"
#include "radio/transmitter.h"

namespace vesk {

namespace {

// Word `i` of the line as a number from `min` to `max`: anything else (a word that is no number,
// one out of the range) is refused with a line naming the setting and the word, and nothing
// changes. True with `out` set when taken.
bool setting_number(const MmiLine& line, int i, const char* setting, long long min, long long max, int* out) {
  long long n = 0;
  // The setting's name is given the "SET " prefix here, so each refusal line names the whole
  // command, for example "SET PTTD".
  if (!mmi_word_number(line, i, (std::string("SET ") + setting).c_str(), min, max, &n)) return false;
  *out = static_cast<int>(n);
  return true;
}

// The same for a setting with no upper bound of its own (the int's end).
bool setting_count(const MmiLine& line, int i, const char* setting, int* out) {
  return setting_number(line, i, setting, 0, INT_MAX, out);
}

// The same within the range every entry of the option at `offset` takes (the options dialog's).
bool setting_option(const MmiLine& line, int i, const char* setting, std::size_t offset, int* out) {
  // The bounds come from the options dialog's entry at this offset, so a typed value and a dialog
  // value share one range.
  const OptionEntryRange* range = option_entry_range(offset);
  return setting_number(line, i, setting, range->min, range->max, out);
}

// Maps a keyword code to the TNC type that db_set_tnc_type stores.
struct TncModel {
  int keyword;
  int type;
};
// Rows are searched in order and the first match wins. Keywords 321 and 322 both store type 4, and
// 331 and 332 appear out of keyword order.
constexpr TncModel kTncModels[] = {
    {317, 0},  {318, 1},  {319, 2},  {320, 3},  {321, 4},  {322, 4},  {323, 5},  {324, 6},
    {325, 7},  {326, 8},  {328, 11}, {329, 12}, {330, 13}, {332, 14}, {331, 15}, {333, 16},
};

void set_extmodem(MmiLine& line) {
  const int code = mmi_lookup_keyword(line.words[2]);
  if (code == MMI_AMBIGUOUS) {
    line.fail(MMI_ERROR_AMBIGUOUS, line.words[1]);
    return;
  }
  // The type is stored before radio_setup runs, so the set-up sees the new modem type.
  for (const TncModel& m : kTncModels) {
    if (m.keyword != code) continue;
    db_set_tnc_type(m.type);
    radio_setup(line.lane);
    return;
  }
  // No row matched the word, so the line is refused naming it and nothing is stored.
  line.fail(MMI_ERROR_NO_COMMAND, line.words[2]);
}

void set_antenna(const MmiLine& line) {
  int port = 0;
  // setting_count accepts 0, but this extra test drops port 0 with no refusal line.
  if (!setting_count(line, 2, "ANT", &port) || port < 1) return;
  const SerialLane lane = line.lane;
  const RadioTypeRow& radio = radio_type_row(db_get_radio_type());
  // A CAT switch on a radio whose row ignores operator antenna commands ends here with no line at
  // all.
  if (db_get_ant_switch_type() == ANT_RADIO_CAT && radio.antenna_operator_ignored) return;
  std::string limit;
  // radio_switch_antenna may fill `limit` with text that the NoSuchPort line shows.
  switch (radio_switch_antenna(lane, port, &limit)) {
    case AntennaSwitchResult::Switched: log_stamped_printf("[MMI CHANGE: ANT SW has been changed to port %i]\n", port); break;
    case AntennaSwitchResult::NoSuchPort: {
      const int type = db_get_ant_switch_type();
      const bool ldg = type == ANT_LDG_DTS4 || type == ANT_LDG_DTS6;
      // Some radios name their ports here as the operator knows them.
      if (type == ANT_RADIO_CAT && radio.antenna_operator_error != nullptr) limit = radio.antenna_operator_error;
      // LDG DTS4 and DTS6 lines open with one bracket and every other switch type with two.
      log_stamped_printf("%sMMI ANT SW ERROR: No ANT port change. %s\n", ldg ? "[" : "[[", limit.c_str());
      break;
    }
    case AntennaSwitchResult::NotSupported: log_stamped_printf("[MMI CHANGE: Your CAT Radio does not support ANT SW control]\n"); break;
    case AntennaSwitchResult::Silent: break;
  }
}

void set_atu_delay(MmiLine& line) {
  if (line.count < 4) {
    line.fail(MMI_ERROR_NOT_ENOUGH_PARAMETERS);
    return;
  }
  const int which = mmi_lookup_keyword(line.words[2]);
  int ms = 0;
  // Any int is taken here so that an out-of-range delay gets the specific line below. For example,
  // "SET ATU DTR 5" logs "OUT OF RANGE 10.. 1000" naming 5 and stores nothing.
  if (!setting_number(line, 3, "ATU DELAY", INT_MIN, INT_MAX, &ms)) return;
  const bool in_range = ms >= 10 && ms <= 1000;
  if (which == KW_DTR || which == KW_RTS) {
    const char* name = which == KW_DTR ? "DTR" : "RTS";
    if (!in_range) {
      log_stamped_printf("[MMI ERROR: SET ATU %s DELAY OF %i IS OUT OF RANGE 10.. 1000]\n", name, ms);
      return;
    }
    which == KW_DTR ? db_set_atu_dtr_delay(ms) : db_set_atu_rts_delay(ms);
    log_stamped_printf("[MMI CHANGE: ATU %s delay has been changed to %i]\n", name, ms);
    return;
  }
  // Reached when the third word is neither DTR nor RTS, even if the number is in range.
  log_stamped_printf("[MMI ERROR: SET ATU DELAY REQUIRES DTR OR RTS AND VALUE IN THE RANGE 10..1000]\n");
}

// A key or unkey that could not reach the radio (its port closed) is logged by the keying and
// refused here, so a host client is not told OK.
void set_transmit(MmiLine& line) {
  const int code = mmi_lookup_keyword(line.words[2]);
  if (code == KW_ON) {
    // Starts the TWA timer only while the radio is linked.
    if (radio_flags().radio_linked_flag.load() == 1) timer_start_twa();
    // The radio is given the channel's transmit frequency first, as before a call: on a split
    // channel it would otherwise transmit on its receive frequency.
    if (db_current_channel_tx_allowed() != 0 && radio_flags().ptt_active_flag.load() == 0)
      radio_on_owner(line.lane, [](SerialLane lane) { radio_prepare_tx_freq(lane.urgent()); });
    // A failed key is refused only on a channel that allows transmit, so a key attempt on a
    // receive-only channel still gets no refusal.
    if (transmitter_key_by_hand(line.lane) == 0 && db_current_channel_tx_allowed() != 0) line.refused = true;
  } else if (code == KW_OFF) {
    // Unkeying has no channel condition: any zero result refuses the line.
    if (transmitter_unkey_by_hand(line.lane) == 0) line.refused = true;
  }
}

void set_other(const MmiLine& line) {
  AddressList called;
  // Every word from the third on becomes one called address. mmi_cmd_set requires at least three
  // words, so the list always holds one or more entries.
  for (int i = 2; i < line.count; ++i) called.emplace_back(line.words[i]);
  engine_request_wait(SetCalledList{std::move(called)});
}

// Shared by tune_channel and set_channel_field. The time stamp is added by hand here instead of
// through log_stamped_printf.
void channel_not_in_use() {
  log_printf("[%s][MMI CHANGE ERROR: REQUESTD CHANNEL NOT IN USE WITH CURRENT SCAN GROUP]\n",
             log_time_stamp().c_str());
}

// SET CHANNELS n: the radio tunes to channel n and the scan stops.
void tune_channel(SerialLane lane, int n) {
  ChannelRecord ch{};
  // The channel's scan_groups bitmask must hold the bit for the current scan group, masked to
  // 0..15. For example, group 3 needs bit 8 (1 << 3).
  if (db_copy_channel(n, &ch) != 0 || ch.in_use != 1 || (ch.scan_groups & (1 << (db_get_scan_group() & 15))) == 0) {
    channel_not_in_use();
    return;
  }
  // The radio is tuned first and only then is the engine asked to stop scanning.
  radio_set_channel(lane, n, ch);
  engine_request_wait(StopScanning{});
  log_stamped_printf("[MMI CHANGE: SET CHANNEL TO %i ]\n", n);
}

// SET CHANNELS field n value: one field of channel n.
void set_channel_field(MmiLine& line) {
  // The line needs the field word, the channel number and a value.
  if (line.count < 5) {
    line.fail(MMI_ERROR_NOT_ENOUGH_PARAMETERS);
    return;
  }
  const int field = mmi_lookup_keyword(line.words[2]);
  int n = 0;
  if (!setting_number(line, 3, "CHANNELS", INT_MIN, INT_MAX, &n)) return;
  const char* value_word = line.words[4];
  ChannelRecord ch{};
  // The number is checked against kChannelCount here, but unlike tune_channel the scan group is
  // not checked.
  if (n < 0 || n >= kChannelCount || db_copy_channel(n, &ch) != 0 || ch.in_use != 1) {
    channel_not_in_use();
    return;
  }
  // Looks up the value word in kModeWords with a case-sensitive exact match. An unknown word
  // refuses the line naming it.
  auto mode_of = [&](int* mode) {
    for (const ModeWord& m : kModeWords)
      if (std::strcmp(m.word, value_word) == 0) return *mode = m.mode, true;
    line.fail(MMI_ERROR_NO_COMMAND, value_word);
    return false;
  };
  int mode = 0;
  int value = 0;
  switch (field) {
    case KW_GROUP:
      if (setting_number(line, 4, "CHANNELS GROUP", 0, kChannelGroupsMax, &value)) db_add_channel_groups(n, value);
      break;
    case KW_KEYS:
      if (setting_number(line, 4, "CHANNELS KEYS", 0, kChannelLpKeyMax, &value)) db_set_channel_lp_key(n, value);
      break;
    // An own address that is not found is ignored silently. None of these field edits logs a
    // confirmation.
    case KW_SELF: {
      const int own = db_find_own_address_index(value_word);
      if (own >= 0) db_set_channel_self(n, own);
      break;
    }
    case KW_RXMODE:
      if (mode_of(&mode)) db_set_channel_rx_mode(n, mode);
      break;
    case KW_TXMODE:
      if (mode_of(&mode)) db_set_channel_tx_mode(n, mode);
      break;
    case KW_RXFREQ:
      if (setting_number(line, 4, "CHANNELS RXFREQ", kChannelFreqMinHz, kChannelFreqMaxHz, &value))
        db_set_channel_rx_freq(n, value);
      break;
    case KW_TXFREQ:
      if (setting_number(line, 4, "CHANNELS TXFREQ", kChannelFreqMinHz, kChannelFreqMaxHz, &value))
        db_set_channel_tx_freq(n, value);
      break;
    default: break;
  }
}

void set_channels(MmiLine& line) {
  // Three words tune to a channel, and any other count goes to the field edit, so four words are
  // refused there as too few.
  if (line.count == 3) {
    int n = 0;
    if (setting_number(line, 2, "CHANNELS", INT_MIN, INT_MAX, &n)) tune_channel(line.lane, n);
    return;
  }
  set_channel_field(line);
}

void set_scan_group(const MmiLine& line) {
  int v = 0;
  if (!setting_count(line, 2, "SCAN GROUP", &v)) return;
  // setting_count has already refused negatives. With the 16 groups the line names, "SET GROUP 16"
  // is refused.
  if (v > kScanGroupCount - 1) {
    log_stamped_printf("[MMI ERROR: SET SCAN GROUP %i EXCEEDS LIMIT OF 15 ]\n", v);
    return;  // the value was not stored: no confirmation
  }
  db_set_scan_group(v);
  log_stamped_printf("[MMI CHANGE: SET SCAN GROUP %i ]\n", v);
}

void set_af_gain(const MmiLine& line) {
  int v = 0;
  if (!setting_count(line, 2, "AF GAIN", &v)) return;
  const SerialLane lane = line.lane;
  // setting_count has already refused negatives, so only 0..255 reaches the radio.
  if (v > 255) {
    log_stamped_printf("[MMI ERROR: AF GAIN OF %i EXCEEDS GENERAL LIMIT OF 255 ]\n", v);
    return;  // not sent: no confirmation
  }
  radio_set_af_level(lane, v);
  log_stamped_printf("[MMI CHANGE: SET AF GAIN TO %i ]\n", v);
}

void set_min_call_time(const MmiLine& line) {
  int v = 0;
  if (!setting_count(line, 2, "MINCALLTIME", &v)) return;
  // 0 is stored as 1, 1..120 as given, and anything above 120 as 120. For example, 200 stores 120
  // with an ILLEGAL line.
  if (v == 0) {
    db_set_min_call_time(1);
    log_stamped_printf("[MMI CHANGE: %i ILLEGAL, MINIMUM CALLING TIME SET TO 1]\n", v);
  } else if (v <= 120) {
    db_set_min_call_time(v);
    log_stamped_printf("[MMI CHANGE: SET MINIMUM CALLING TIME %i ]\n", v);
  } else {
    db_set_min_call_time(120);
    log_stamped_printf("[MMI CHANGE: %i ILLEGAL, MINIMUM CALLING TIME SET TO 120]\n", v);
  }
}

void set_max_call_time(const MmiLine& line) {
  int v = 0;
  if (!setting_count(line, 2, "MAXCALLTIME", &v)) return;
  // Unlike the minimum, 0 is accepted here as it stands, and only values above 120 are capped.
  if (v <= 120) {
    db_set_max_call_time(v);
    log_stamped_printf("[MMI CHANGE: SET MAXIMUM CALLING TIME %i ]\n", v);
  } else {
    db_set_max_call_time(120);
    log_stamped_printf("[MMI CHANGE: %i ILLEGAL, MAXIMUM CALLING TIME SET TO 120 ]\n", v);
  }
}

// A stored setting. Those typed in the options dialog too take the dialog's range: a value out
// of it is refused with a line and nothing changes. The others keep their setter's rule (a cap,
// a value put in place of another), and the confirmation names what is stored.
struct StoredSetting {
  int code;
  const char* name;  // in the refusal line
  // The setter may cap or replace the value, so the confirmation prints what `get` reads back
  // rather than the typed number.
  void (*set)(int);
  int (*get)();
  const char* confirmation;  // null: none
  // When this is false `offset` is unused and the value only needs to be a non-negative int.
  bool dialog_range;         // the options dialog's range, at `offset`
  std::size_t offset;
};
// Searched by set_stored before the switch in mmi_cmd_set, so a code listed here never reaches
// that switch.
constexpr StoredSetting kStored[] = {
    {KW_PTTD, "PTTD", db_set_ptt_delay, db_get_ptt_delay, nullptr, true, opt::PTT_DELAY},
    {KW_SCLC, "SCLC", db_set_sclc, db_get_sclc, nullptr, false, 0},
    {KW_RESOUND, "RESOUND", db_set_resound_period, db_get_resound_period, nullptr, false, 0},
    {KW_DCD, "DCD", db_set_dcd_threshold, db_get_dcd_threshold, "[MMI CHANGE: DCD has been changed to %i]\n", true,
     opt::DCD},
    {KW_TXAL, "TXAL", db_set_tx_audio_level, db_get_tx_audio_level,
     "[MMI CHANGE: TX Audio Level has been changed to %i]\n", false, 0},
    {KW_RXAL, "RXAL", db_set_rx_audio_level, db_get_rx_audio_level,
     "[MMI CHANGE: RX Audio Level has been changed to %i]\n", false, 0},
    {KW_MXAL, "MXAL", db_set_mxal_level, db_get_mxal_level, "[MMI CHANGE: MIC Audio Level has been changed to %i]\n",
     false, 0},
    {KW_SERRORS, "SERRORS", db_set_sync_errors, db_get_sync_errors, "[MMI CHANGE: SET SYNC ERRORS TO %i ]\n", true,
     opt::SYNC_ERRORS},
    {KW_SVOTES, "SVOTES", db_set_sync_votes, db_get_sync_votes, "[MMI CHANGE: SET SYNC VOTES TO %i ]\n", true,
     opt::SYNC_VOTES},
    {KW_FERRORS, "FERRORS", db_set_frame_errors, db_get_frame_errors, "[MMI CHANGE: SET FRAME ERRORS TO %i ]\n", true,
     opt::FRAME_ERRORS},
    {KW_FVOTES, "FVOTES", db_set_frame_votes, db_get_frame_votes, "[MMI CHANGE: SET FRAME VOTES TO %i ]\n", true,
     opt::FRAME_VOTES},
    {KW_INACTIVITY, "INACTIVITY", db_set_twa_secs, db_get_twa_secs,
     "[MMI CHANGE: TWA has been changed to %i seconds]\n", true, opt::TWA_SECS},
    {KW_SOUNDING, "SOUNDING", db_set_sounding_interval, db_get_sounding_interval,
     "[MMI CHANGE: SET SOUNDING PERIOD TO %i ]\n", true, opt::SOUNDING_INTERVAL},
};

// Returns true whenever the code has a row, even if its number was refused, so mmi_cmd_set stops
// there either way.
bool set_stored(const MmiLine& line, int code) {
  for (const StoredSetting& s : kStored) {
    if (s.code != code) continue;
    int v = 0;
    if (!(s.dialog_range ? setting_option(line, 2, s.name, s.offset, &v) : setting_count(line, 2, s.name, &v)))
      return true;
    s.set(v);
    const int stored = s.get();
    // TXAL and RXAL also push the stored level to the sound-card mixer, so the change takes effect
    // at once.
    if (code == KW_TXAL) mixer_set_wave_out_level(stored);
    if (code == KW_RXAL) mixer_set_input_level(stored);
    if (s.confirmation != nullptr) log_stamped_printf(s.confirmation, stored);
    return true;
  }
  return false;
}

}  // namespace

void mmi_cmd_set(MmiLine& line) {
  // Every SET line needs at least the setting word and one value word.
  if (line.count < 3) {
    line.fail(MMI_ERROR_NOT_ENOUGH_PARAMETERS);
    return;
  }
  const int code = mmi_lookup_keyword(line.words[1]);
  if (set_stored(line, code)) return;
  switch (code) {
    case KW_MOTD: db_set_motd(line.words[2]); break;
    case KW_AFGAIN: set_af_gain(line); break;
    case KW_DATE:
    // DATE and TIMEOUT are accepted and do nothing.
    case KW_TIMEOUT: break;
    case KW_EXTMODEM: set_extmodem(line); break;
    case KW_ANT: set_antenna(line); break;
    case KW_ATU: set_atu_delay(line); break;
    case KW_TRANSMIT: set_transmit(line); break;
    case KW_OTHER: set_other(line); break;
    case KW_CHANNELS: set_channels(line); break;
    case KW_GROUP: set_scan_group(line); break;
    case KW_AMD:
      // Only "AMD RETRIES n" acts. Any other AMD line is dropped without a refusal.
      if (line.count >= 4 && mmi_lookup_keyword(line.words[2]) == KW_RETRIES) {
        int retries = 0;
        if (!setting_option(line, 3, "AMD RETRIES", opt::AMD_RETRIES, &retries)) break;
        db_set_amd_retries(retries);
        log_stamped_printf("[MMI CHANGE: Set AMD Retries]\n");
      }
      break;
    case KW_MYADDRESS:
      // An unknown own address logs a line but does not refuse the line.
      if (db_select_my_address(line.words[2]) < 0)
        log_stamped_printf("[MMI CHANGE: UNKNOWN OWN ADDRESS => %s]\n", line.words[2]);
      break;
    case KW_MINCALLTIME: set_min_call_time(line); break;
    case KW_MAXCALLTIME: set_max_call_time(line); break;
    case KW_SCANNING: {
      int v = 0;
      if (!setting_count(line, 2, "SCANNING", &v)) break;
      // Only 5 selects its own rate index; every other value stores index 0, which scans one
      // channel a second, so that is the rate the line confirms.
      log_stamped_printf("[MMI CHANGE: SET SCAN RATE TO %i ]\n", v == 5 ? 5 : 1);
      db_set_scan_rate(v == 5 ? 1 : 0);
      break;
    }
    case KW_LQA:
      if (line.count < 4) {
        line.fail(MMI_ERROR_NOT_ENOUGH_PARAMETERS);
      } else if (mmi_lookup_keyword(line.words[2]) != KW_TIMEOUT) {
        line.fail(MMI_ERROR_NO_COMMAND, line.words[2]);
      } else {
        int minutes = 0;
        if (setting_count(line, 3, "LQA TIMEOUT", &minutes)) db_set_lqa_timeout(minutes);
      }
      break;
    case KW_KEYS:
      // KEYS only checks the word count and stores nothing.
      if (line.count < 5) line.fail(MMI_ERROR_NOT_ENOUGH_PARAMETERS);
      break;
    // A setting word that matches more than one keyword is refused as ambiguous, naming that word.
    case MMI_AMBIGUOUS: line.fail(MMI_ERROR_AMBIGUOUS, line.words[1]); break;
    default: line.fail(MMI_ERROR_NO_COMMAND, line.words[1]); break;
  }
}

}  // namespace vesk
