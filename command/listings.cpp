/*
 * Writes the station's listings and reports to the log: channels, own and other addresses, nets,
 * link-protection keys, the option settings and the status panes, along with the verbs that ask
 * for them. Records are copied inside a DbLock scope and printed only after the scope ends. The
 * display's listing style chooses the form: LISTING_MANUAL gives headed, aligned tables, and
 * LISTING_AUTO gives bracketed lines such as "[ S 03 NAME ]". The status pane texts live in
 * ReportState behind its mutex; report_refresh_status_bar fills panes 0 and 1, and pane 2 is
 * always read from the log layer. Most reports hold a LogListing for as long as they print.
 */
#include "command/listings.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ale/link/link_state.h"
#include "ale/engine/event_names.h"
#include "db/database.h"
#include "db/log.h"
#include "db/log_lines.h"
#include "db/lqa.h"
#include "db/options.h"
#include "db/scan.h"
#include "db/tables.h"
#include "modem/sound_card.h"
#include "platform/station.h"
#include "platform/serial_port.h"
#include "platform/version.h"
#include "radio/drivers/radio_types.h"
#include "radio/keying.h"
#include "radio/serial_queue.h"

namespace vesk {

// Each station holds its own ReportState, and every read or write of its panes goes through that
// state's mutex.
ReportState& report_state() { return station().state<ReportState>(); }

namespace {

int listing_mode() { return display_listing_style(); }

// Only the value 1 counts as on: any other stored value, even 2, prints "D". The same holds for
// yn, and for arq_brd, where 1 is ARQ and anything else is BRD.
const char* ed(int on) { return on == 1 ? "E" : "D"; }
const char* yn(int on) { return on == 1 ? "Y" : "N"; }
const char* arq_brd(int mode) { return mode == 1 ? "ARQ" : "BRD"; }

// The radio type's display line, or empty when the type has no report name.
std::string radio_display_line() {
  // A radio type with a null report name gives an empty string. report_status shows that as
  // "UNKNOWN " or "UNKNOWN RADIO".
  const char* name = radio_type_row(db_get_radio_type()).report_name;
  return name != nullptr ? std::string("RADIO TYPE > ") + name + "\n" : std::string();
}

// Copies of the records a listing prints, taken under the lock and printed after it (a log
// line is never written while the database lock is held).
std::vector<ChannelRecord> channel_copies() {
  // The vector copies all kChannelCount records while the lock is held, so the rows can be printed
  // with the lock free.
  DbLock lock;
  const ChannelRecord* t = db_channel_table(lock);
  return std::vector<ChannelRecord>(t, t + kChannelCount);
}

std::string own_name(int index) {
  DbLock lock;
  const OwnAddressRecord* r = db_get_own_address(lock, index);
  // The address field may fill all kAddressFieldSize bytes with no NUL, so strnlen stops at the
  // field's end. An index that db_get_own_address answers with null gives an empty name.
  return r != nullptr ? std::string(r->address, strnlen(r->address, kAddressFieldSize)) : std::string();
}

void channel_heading() {
  // Only the MANUAL style prints the two heading lines; every other style starts straight with the
  // rows.
  if (listing_mode() != LISTING_MANUAL) return;
  log_printf("ID RX FREQ    MODE TX FREQ    MODE T/R GRPS SND SELF            ANT PWR USE KEY\n");
  log_printf("-- --------------- --------------- --- ---- --- --------------- --- --- --- ---\n");
}

void channel_line(int n, const ChannelRecord& c) {
  // A channel not in use prints the not-in-use line in every style, AUTO included.
  if (c.in_use != 1) {
    log_not_in_use();
    return;
  }
  if (listing_mode() == LISTING_AUTO) {
    // For example, channel 7 prints "[ C 07 ": %.2d pads the number to two digits.
    log_printf("[ C %.2d \n", n);
    return;
  }
  // Frequencies print left-aligned with "Hz", the scan groups as four hex digits and the
  // link-protection key as three. The own address name is looked up per row, each lookup with its
  // own DbLock.
  log_printf("%.2d %-9ldHz %s %-9ldHz %s %s %.4X %.3d %-15s %.3d %.3d  %s  %.3X\n", n,
             static_cast<long>(c.rx_freq_hz), display_mode_name(c.rx_mode), static_cast<long>(c.tx_freq_hz),
             display_mode_name(c.tx_mode), display_permission_name(c.permission),
             static_cast<unsigned>(c.scan_groups), c.sound_countdown_min, own_name(c.own_index).c_str(),
             c.antenna_port, c.tx_level, display_usage_letter(c.usage), static_cast<unsigned>(c.lp_key));
}

// The 20 or 100 names of a table as the four-to-a-line MANUAL listing.
void name_grid(const std::vector<std::string>& names, const std::vector<bool>& used) {
  // names and used must be the same size. Each slot takes the same width as a 15-character name;
  // an unused slot prints dots in place of the name, so the columns stay aligned.
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (used[i])
      log_printf("%.2d %-15s ", static_cast<int>(i), names[i].c_str());
    else
      log_printf("%.2d ............... ", static_cast<int>(i));
    // The line ends after every fourth name (i = 3, 7, 11, ...), so with 20 or 100 names the last
    // line is complete.
    if (i % 4 == 3) log_printf("\n");
  }
}

// Reads a fixed-size address field as text, stopping at the first NUL or at kAddressFieldSize
// bytes.
std::string field(const char* text) { return std::string(text, strnlen(text, kAddressFieldSize)); }

// All names and in-use flags are copied in one locked scope. The grid then prints in every listing
// style, not only MANUAL.
void other_table() {
  std::vector<std::string> names(kOtherAddressCount);
  std::vector<bool> used(kOtherAddressCount);
  {
    DbLock lock;
    const OtherAddressRecord* t = db_other_address_table(lock);
    for (int i = 0; i < kOtherAddressCount; ++i) {
      used[i] = t[i].in_use == 1;
      names[i] = field(t[i].address);
    }
  }
  name_grid(names, used);
  log_printf("\n");
}

// SINAD or multipath of a score word: the number and a blank, or "- " for no value.
std::string score_text(int value, int none) {
  // none is the value that stands for no reading: kLqaNoValue for SINAD and kLqaNoMultipath for
  // multipath. For example, a SINAD of 12 gives "12 ".
  if (value == none) return "- ";
  char buf[16];
  std::snprintf(buf, sizeof buf, "%d ", value);
  return buf;
}

void lqa_row(const char* who, uint32_t score, int age) {
  // %.2s keeps only the first two characters of each score text, so a value of 123 shows as "12",
  // and the blank after a one-digit value such as "5 " stays.
  log_printf("%s%.2s       %.2s     %.2s    %s\n", who, log_ber_score_text(lqa_ber(score)).c_str(),
             score_text(lqa_sinad(score), kLqaNoValue).c_str(),
             score_text(lqa_multipath(score), kLqaNoMultipath).c_str(), report_format_age(age).c_str());
}

// The record is copied whole under the lock, and index stays -1 when the name is unknown. Only an
// unknown name prints anything in the AUTO style.
void other_detail(const char* name, int channel) {
  OtherAddressRecord rec;
  int index = -1;
  {
    DbLock lock;
    if (const OtherAddressRecord* r = db_find_other_address(lock, name)) {
      index = r->index;
      std::memcpy(&rec, r, sizeof rec);
    }
  }
  if (index < 0) {
    log_unknown_other_address(name);
    return;
  }
  // In the AUTO style a known address prints nothing.
  if (listing_mode() == LISTING_AUTO) return;
  // A channel outside 0 to kChannelCount-1 prints nothing. A channel in that range but not in use
  // prints the not-in-group line.
  if (channel < 0 || channel >= kChannelCount || !db_channel_in_use(channel)) {
    if (channel >= 0 && channel < kChannelCount) log_channel_not_in_group();
    return;
  }
  ChannelRecord ch{};
  db_copy_channel(channel, &ch);
  log_printf("ID OTHER ADDRESS   TYPE TWR(ms) TT(ms)  DD:HH:MM  CH\n");
  log_printf("-- --------------- ---- ------- ------- --------  --\n");
  log_printf("%.2d ", index);
  log_printf("%-15s ", field(rec.address).c_str());
  // A learned value of 1 prints D; any other value prints S.
  log_printf("%s ", rec.learned == 1 ? "  D " : "  S ");
  log_printf("%-7d ", rec.twr_ms);
  log_printf("%-7d ", rec.tt_ms);
  log_printf("%s  ", report_format_age(rec.minutes_heard).c_str());
  log_printf("%.2d\n", rec.last_channel);
  log_printf("\n");
  channel_heading();
  channel_line(channel, ch);
  log_printf("\n");
  log_printf("\n        BER    SINAD    MP    AGE\n");
  // rec.lqa is indexed by the channel, which the check above keeps in range. The reported score
  // fills the OWN row and the measured score fills the OTHER row.
  const LqaRecord& q = rec.lqa[channel];
  lqa_row("OWN     ", q.reported, q.reported_age);
  lqa_row("OTHER   ", q.measured, q.measured_age);
}

// A channel number to list from: any whole number (below 0 the listing starts at channel 0,
// beyond 256 it lists nothing); a word that is none is refused with a line.
bool listed_channel(const MmiLine& line, int i, const char* what, int* out) {
  long long n = 0;
  // Any int is accepted, so each listing decides what a channel out of its range means. A word
  // that is no number, or lies beyond int, is refused with what naming the verb.
  if (!mmi_word_number(line, i, what, INT_MIN, INT_MAX, &n)) return false;
  *out = static_cast<int>(n);
  return true;
}

}  // namespace

std::string report_format_age(int minutes) {
  if (minutes == kAgeNever) return "??:??:??";
  char buf[48];
  // The age is split into days, hours and minutes. For example, 1505 gives 1505/1440 = 1,
  // (1505%1440)/60 = 65/60 = 1 and 1505%60 = 5, which prints "01:01:05".
  std::snprintf(buf, sizeof buf, "%.2d:%.2d:%.2d", minutes / 1440, (minutes % 1440) / 60, minutes % 60);
  return buf;
}

std::string report_group_letters(int mask) {
  // Only the low 16 bits are shown, and bit n sets letter A+n at position n. For example, mask 0x5
  // gives "A.C" followed by 13 dots.
  std::string s(16, '.');
  for (int bit = 0; bit < 16; ++bit)
    if (mask & (1 << bit)) s[static_cast<std::size_t>(bit)] = static_cast<char>('A' + bit);
  return s;
}

// States 0 and 1 both read STOPPED, and 7 and 19 both read CALLING. The texts differ in padding,
// so pane widths vary with the state.
const char* report_link_state_text(int state) {
  switch (state) {
    case 0:
    case 1: return "STOPPED    ";
    case 2: return "SCANNING   ";
    case 3: return "PAUSING    ";
    case 4: return "PAUSING ";
    case 5: return "LISTEN CHAN";
    case 6: return "RESPONDING ";
    case 7:
    case 19: return "CALLING    ";
    case 8: return "ACKING    ";
    case 9: return "WAIT ACK  ";
    case 10:
    case 18:
    case 22: return "WAIT RESP  ";
    case 11: return "LINKED     ";
    case 17: return "CLEARING   ";
    case 20: return "ACKING     ";
    case 21: return "WAIT ACK   ";
    case 28:
    case 29:
    case 30:
    case 31: return "SOUNDING    ";
    default:
      // A number that no case names lands here. For example, 14 reads "HANDSHAKING " and 32 reads
      // "ERROR       ".
      if ((state >= 12 && state <= 16) || (state >= 23 && state <= 27)) return "HANDSHAKING ";
      return "ERROR       ";
  }
}

void report_status() {
  LogListing listing;
  const std::string radio = radio_display_line();
  // Every style but MANUAL prints one bracketed line beginning "[ P 00 ", with the values in a
  // fixed order and each followed by a blank.
  if (listing_mode() != LISTING_MANUAL) {
    log_printf("[ P 00 ");
    log_printf("%d ", db_get_scan_group());
    log_printf("%d ", db_get_scan_rate());
    // The TWA is stored in seconds and listed in whole minutes, so 150 seconds lists as 2.
    log_printf("%ld ", static_cast<long>(db_get_twa_secs() / 60));
    log_printf("%d ", db_get_sync_errors());
    log_printf("%d ", db_get_sync_votes());
    log_printf("%d ", db_get_frame_errors());
    log_printf("%d ", db_get_frame_votes());
    log_printf("%d ", db_get_sounding_interval());
    log_printf("%s ", ed(db_get_scan_active()));
    log_printf("%s ", ed(db_get_sounding()));
    log_printf("%s ", yn(db_get_voice_detect()));
    log_printf("%s ", yn(db_get_lqa()));
    log_printf("%s ", yn(db_get_polling()));
    log_printf("%s ", yn(db_get_gps()));
    log_printf("%s ", db_option_text(opt::MY_ADDRESS, opt::MY_ADDRESS_SIZE).c_str());
    // An unknown radio prints "UNKNOWN ". Otherwise the radio line prints here; it ends in a
    // newline, so " ]" starts the next line.
    log_printf("%s", radio.empty() ? "UNKNOWN " : radio.c_str());
    log_printf(" ]\n");
    return;
  }
  // The MANUAL form prints labelled fields, up to four to a line. The current group prints in hex.
  log_printf("VESK-ALE SE v%s B%s\n", vesk_release(), vesk_build());
  log_printf("CURRENT GROUP %-2X\n", static_cast<unsigned>(db_get_scan_group()));
  log_printf("INACT (TWA)   %-2dm    ", db_get_twa_secs() / 60);
  log_printf("PTTD PERIOD   %-3dms  ", db_get_ptt_delay());
  log_printf("SCLC          %-2d\n", db_get_sclc());
  log_printf("SYNC  ERRORS  %-1d      ", db_get_sync_errors());
  log_printf("SYNC  VOTES   %-2d     ", db_get_sync_votes());
  log_printf("FRAME ERRORS  %-1d      ", db_get_frame_errors());
  log_printf("FRAME VOTES   %-2d\n", db_get_frame_votes());
  log_printf("SOUND EVERY   %-3dm   ", db_get_sounding_interval());
  log_printf("RESOUND AFTER %-2dm    ", db_get_resound_period());
  log_printf("LQA TIMEOUT   %-3dm\n", db_get_lqa_timeout());
  log_printf("DBM MODE      %s    ", arq_brd(db_get_dbm_mode()));
  log_printf("DBM RETRIES   %-2d     ", db_get_dbm_retries());
  log_printf("DTM MODE      %s    ", arq_brd(db_get_dtm_mode()));
  log_printf("DTM RETRIES   %-2d\n", db_get_dtm_retries());
  log_printf("AMD RETRIES   %-2d\n", db_get_amd_retries());
  log_printf("SCANNING      %s      ", ed(db_get_scan_active()));
  log_printf("SOUNDING      %s      ", ed(db_get_sounding()));
  log_printf("VOICE DETECT  %s      ", ed(db_get_voice_detect()));
  log_printf("LQA           %s\n", ed(db_get_lqa()));
  log_printf("POLLING       %s      ", ed(db_get_polling()));
  log_printf("GPS           %s      ", ed(db_get_gps()));
  log_printf("ECHO          %s      ", ed(db_get_echo()));
  log_printf("BELLS         %s\n", ed(db_get_bells()));
  log_printf("ALLCALLS      %s      ", ed(db_get_allcalls()));
  log_printf("ANYCALLS      %s      ", ed(db_get_anycalls()));
  log_printf("THIS IS       %s      ", ed(db_get_tis_sounding()));
  log_printf("MOTD          %s\n", ed(db_get_motd_switch()));
  log_printf("LP            %s      ", ed(db_get_lp()));
  log_printf("TIME QUALITY  %-1d\n", db_minute_counter_class());
  log_printf("DCD THRESHOLD %-3d    ", db_get_dcd_threshold());
  log_printf("TXAL          %-3d    ", db_get_tx_audio_level());
  log_printf("RXAL          %-3d    ", db_get_rx_audio_level());
  log_printf("MXAL          %-3d\n", db_get_mxal_level());
  log_printf("MOTD TEXT     \"%s\"\n", db_get_motd().c_str());
  log_printf("\n");
  log_printf("%s", radio.empty() ? "UNKNOWN RADIO\n" : radio.c_str());
}

void report_list_channels() {
  LogListing listing;
  const std::vector<ChannelRecord> channels = channel_copies();
  // The group from the options is masked as the scanner masks it, so a damaged value lists
  // the channels the scanner would use, and never shifts by more than the mask's width.
  const uint32_t group = static_cast<uint32_t>(db_get_scan_group()) & 31;
  channel_heading();
  // The loop starts at 1, so channel 0 never appears in this listing, though
  // report_list_channels_from can list it.
  for (int n = 1; n < kChannelCount; ++n) {
    const ChannelRecord& c = channels[static_cast<std::size_t>(n)];
    // The channel is listed when its bit for the group is set. With group 2, scan_groups 0x0004
    // lists the channel and 0x0003 does not.
    if (c.in_use == 1 && ((static_cast<uint32_t>(c.scan_groups) >> group) & 1)) channel_line(n, c);
  }
}

void report_list_channels_from(int first) {
  LogListing listing;
  // Channel numbers below 0 have no record: the listing starts at channel 0.
  if (first >= kChannelCount) return;
  if (first < 0) first = 0;
  const std::vector<ChannelRecord> channels = channel_copies();
  channel_heading();
  int shown = 0;
  // Lists at most 16 channels that are in use, starting at first. Channels not in use are skipped
  // without their line, so the numbers shown can have gaps.
  for (int n = first; n < kChannelCount && shown < 16; ++n) {
    const ChannelRecord& c = channels[static_cast<std::size_t>(n)];
    if (c.in_use != 1) continue;
    channel_line(n, c);
    ++shown;
  }
  log_printf("\n");
}

void report_list_own_addresses() {
  LogListing listing;
  std::vector<std::string> names(kOwnAddressCount);
  std::vector<bool> used(kOwnAddressCount);
  {
    DbLock lock;
    const OwnAddressRecord* t = db_own_address_table(lock);
    for (int i = 0; i < kOwnAddressCount; ++i) {
      used[i] = t[i].in_use == 1;
      names[i] = field(t[i].address);
    }
  }
  log_printf("\n");
  // MANUAL prints the whole grid. Other styles print one "[ S nn NAME ]" line for each slot in use
  // and nothing for empty slots.
  if (listing_mode() == LISTING_MANUAL) {
    name_grid(names, used);
    return;
  }
  for (int i = 0; i < kOwnAddressCount; ++i)
    if (used[i]) log_printf("[ S %.2d %s ]\n", i, names[i].c_str());
}

void report_list_other_addresses(const MmiLine& line) {
  LogListing listing;
  // The verb alone, or with an empty second word, lists the whole table. An address with a channel
  // lists that address's detail on that channel. Any other word count prints nothing.
  if (line.count == 1 || (line.count == 2 && line.word(1)[0] == '\0')) {
    other_table();
  } else if (line.count == 3) {
    // A channel word that is no number is refused with a line naming "OTHER CHANNEL", and nothing
    // is listed.
    if (int channel = 0; listed_channel(line, 2, "OTHER CHANNEL", &channel)) other_detail(line.word(1), channel);
  }
}

void report_list_nets() {
  LogListing listing;
  // MANUAL prints the grid of net names. Other styles print the full detail of every net in use.
  if (listing_mode() == LISTING_MANUAL) {
    std::vector<std::string> names(kNetCount);
    std::vector<bool> used(kNetCount);
    {
      DbLock lock;
      const NetRecord* t = db_net_table(lock);
      for (int i = 0; i < kNetCount; ++i) {
        used[i] = t[i].in_use == 1;
        names[i] = field(t[i].address);
      }
    }
    name_grid(names, used);
    return;
  }
  for (int i = 0; i < kNetCount; ++i) {
    bool in_use = false;
    {
      DbLock lock;
      // Each flag is read under a short lock of its own, which ends before report_net_detail takes
      // the lock again.
      in_use = db_get_net(lock, i)->in_use == 1;
    }
    if (in_use) report_net_detail(i);
  }
}

void report_net_detail(int net_index) {
  LogListing listing;
  // An index outside the table prints nothing.
  if (net_index < 0 || net_index >= kNetCount) return;
  NetRecord net;
  std::vector<std::string> other_names(kOtherAddressCount);
  {
    DbLock lock;
    // The net and all other-address names are copied in one scope, so member names resolve against
    // the same state as the net.
    std::memcpy(&net, db_get_net(lock, net_index), sizeof net);
    const OtherAddressRecord* t = db_other_address_table(lock);
    for (int i = 0; i < kOtherAddressCount; ++i) other_names[i] = field(t[i].address);
  }
  if (net.in_use != 1) {
    log_not_in_use();
    return;
  }
  const std::string self = own_name(net.own_index);
  // The member count is clamped to kNetMemberSlots, so a damaged count never reads past the
  // members array.
  const int members = std::min<int>(net.member_count, kNetMemberSlots);
  // The name at member position k: the own address at the own slot, else the station's.
  auto member_name = [&](int k) -> std::string {
    // The own slot holds the own address. Other slots index the other-address table, and an index
    // outside it gives an empty name.
    if (k == net.own_slot) return self;
    const int m = net.members[k];
    return m >= 0 && m < kOtherAddressCount ? other_names[static_cast<std::size_t>(m)] : std::string();
  };
  if (listing_mode() == LISTING_AUTO) {
    log_printf("[ N %.2d ", net_index);
    log_printf("%s ", field(net.address).c_str());
    // AUTO prints every slot, and slots past the member count print "!".
    for (int k = 0; k < kNetMemberSlots; ++k) log_printf("%s ", k >= members ? "!" : member_name(k).c_str());
    log_printf("]\n");
    return;
  }
  log_printf("NET  [%-.2d] : %-15s \n", net_index, field(net.address).c_str());
  log_printf("Slot [00] : \n");
  bool met_self = false;
  for (int k = 0; k < members; ++k) {
    met_self = met_self || k == net.own_slot;
    // Members print numbered from 1, so the "Slot [00]" line above is always empty.
    log_printf("Slot [%-.2d] : %-15s\n", k + 1, member_name(k).c_str());
  }
  // The Self line appears only when the own slot lies among the listed members. It shows
  // own_position, not the slot number.
  if (met_self) log_printf("Self [%-.2d] : %-15s\n", net.own_position, self.c_str());
}

void report_list_keys() {
  LogListing listing;
  LpKeyRecord keys[kLpKeyCount];
  // All keys are copied before any line is printed.
  for (int i = 0; i < kLpKeyCount; ++i) db_copy_lp_key(i, &keys[i]);
  log_printf("ID   KEY            APP LEVEL\n");
  log_printf("--   ---            ---------\n");
  for (int i = 0; i < kLpKeyCount; ++i) {
    const LpKeyRecord& k = keys[i];
    log_printf("%.2d   ", i);
    // The key prints as 14 hex digits: the low 24 bits of key_high, then the 32 bits of key_low.
    // For example, a key_high of 0x01ABCDEF contributes "ABCDEF".
    log_printf("%.6X%.8X", static_cast<unsigned>(k.key_high) & 0xFFFFFFu, static_cast<unsigned>(k.key_low));
    static constexpr const char* kLevels[] = {"AL0 ", "AL1 ", "AL2 ", "AL3 ", "AL4 "};
    // Bits 0 to 4 of levels stand for AL0 to AL4. A clear bit prints only the blank.
    for (int bit = 0; bit < 5; ++bit) log_printf(" %s", (k.levels & (1 << bit)) ? kLevels[bit] : "");
    log_printf("\n");
  }
}

void report_full_listing() {
  LogListing listing;
  // Each part opens its own LogListing inside this one. The other-address grid prints whatever the
  // listing style is.
  report_status();
  report_list_channels();
  other_table();
  report_list_own_addresses();
  report_list_nets();
}

void report_refresh_status_bar() {
  // The link state and the channel are read before the pane lock is taken.
  const int state = ale_link_state();
  const int channel = db_current_channel_number();
  const std::string pane0 = log_channel_stamp(channel) + " " + display_mode_name(db_get_current_rx_mode());
  bool changed_state = false;
  {
    ReportState& r = report_state();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.panes[0] = pane0;
    // A lost sound card leaves the station deaf or dumb whatever its state: the pane says so.
    r.panes[1] = snd_device_lost() ? kSoundLostText : report_link_state_text(state);
    // The trace runs only when the state differs from the one seen at the previous refresh, and it
    // runs after the lock is released.
    changed_state = state != r.last_link_state;
    r.last_link_state = state;
  }
  // The window is asked to redraw after the panes are written and the lock is released.
  report_post_status_refresh();
  if (changed_state) ale_trace_state();
}

void report_post_status_refresh() {
  const LogHooks& hooks = log_hooks();
  // Without a post_message hook the request is dropped and nothing is redrawn.
  if (hooks.post_message) hooks.post_message(WM_REFRESH_STATUS);
}

// Both arguments are ignored; any audio change asks for the same full audio refresh.
void report_post_audio_update(int, int) {
  const LogHooks& hooks = log_hooks();
  if (hooks.post_message) hooks.post_message(WM_REFRESH_AUDIO);
}

namespace {
// "ON PORT n (PATH): " and whether the port is open, lost, or not open and why.
std::string port_state_text(const SerialPort& port) {
  const int number = port.port_number();
  // For example, port 3 that failed to open with the error "busy" gives "ON PORT 3 (PATH): NOT
  // OPEN (busy)".
  const std::string text = "ON PORT " + std::to_string(number) + " (" + port.device_path() + "): ";
  if (port.is_open()) return text + "OPEN";
  if (port.lost()) return text + "LOST (the device failed; reopened when it is back)";
  const std::string why = port.last_error();
  return text + "NOT OPEN" + (why.empty() ? std::string() : " (" + why + ")");
}
}  // namespace

std::string report_radio_port_status() {
  const int type = db_get_radio_type();
  // The default radio type reports "NONE" without looking at any port.
  if (type == kRadioTypeDefault) return "NONE";
  const char* name = radio_type_row(type).report_name;
  // A type with no report name shows its number, for example "TYPE 7".
  return (name != nullptr ? std::string(name) : "TYPE " + std::to_string(type)) + " " +
         port_state_text(serial_control(SERIAL_ROLE_RADIO));
}

std::string report_ptt_port_status() {
  const bool rts = db_get_rts_ptt() == 1, dtr = db_get_dtr_ptt() == 1;
  // When neither RTS nor DTR keys the PTT the result is empty, and STATUS then prints no PTT line.
  if (!rts && !dtr) return {};
  return std::string(rts && dtr ? "RTS DTR" : rts ? "RTS" : "DTR") + " " + port_state_text(radio_line_port());
}

std::string report_status_pane(int pane) {
  // A pane outside 0 to kStatusPaneTexts-1 reads as empty.
  if (pane < 0 || pane >= kStatusPaneTexts) return std::string();
  if (pane == 2) return display_status_texts().tx_rx;  // the log layer's TX/RX indicator
  ReportState& r = report_state();
  std::lock_guard<std::mutex> lock(r.mutex);
  return r.panes[static_cast<std::size_t>(pane)];
}

void report_set_status_pane(int pane, const std::string& text) {
  // A pane out of range is ignored. A text written to pane 2 is stored but never read back,
  // because reads of pane 2 go to the log layer.
  if (pane < 0 || pane >= kStatusPaneTexts) return;
  ReportState& r = report_state();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.panes[static_cast<std::size_t>(pane)] = text;
}

// ---- verbs ----

void mmi_cmd_own(MmiLine&) { report_list_own_addresses(); }
// Which listing OTHER gives depends on the number of words; see report_list_other_addresses.
void mmi_cmd_other(MmiLine& line) { report_list_other_addresses(line); }

// With a word after the verb, the listing starts at that channel. A word that is no number is
// refused and nothing is listed.
void mmi_cmd_channels(MmiLine& line) {
  if (line.count == 1)
    report_list_channels();
  else if (int first = 0; listed_channel(line, 1, "CHANNELS", &first))
    report_list_channels_from(first);
}

void mmi_cmd_net(MmiLine& line) {
  if (line.count == 1) {
    report_list_nets();
    return;
  }
  // An address that names no net prints the unknown-net line instead of a listing.
  const int index = db_find_net_index(line.word(1));
  if (index < 0)
    log_mmi_unknown_net_address(line.word(1));
  else
    report_net_detail(index);
}

void mmi_cmd_keys(MmiLine&) { report_list_keys(); }
void mmi_cmd_options(MmiLine&) { report_status(); }
// STATUS: the status texts refreshed, and written to the log (so a host client that asked
// receives them) with the radio port's state: a radio whose port is not open shows here.
void mmi_cmd_status(MmiLine&) {
  // The refresh runs first, so panes 0 and 1 show the current link state and channel.
  report_refresh_status_bar();
  LogListing listing;
  for (int pane = 0; pane < kStatusPaneTexts; ++pane)
    log_printf("STATUS %d: %s\n", pane, report_status_pane(pane).c_str());
  log_printf("STATUS RADIO: %s\n", report_radio_port_status().c_str());
  if (const std::string ptt = report_ptt_port_status(); !ptt.empty()) log_printf("STATUS PTT: %s\n", ptt.c_str());
}
// MANUAL and UPLOAD only switch the listing style that later listings use; neither lists anything.
void mmi_cmd_manual(MmiLine&) { display_set_listing_full(); }
void mmi_cmd_upload(MmiLine&) { display_set_listing_plain(); }

}  // namespace vesk
