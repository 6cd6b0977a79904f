// Receiver muting, link hooks, scan start and stop.
#include "radio/muting.h"

#include <atomic>

#include "db/log.h"
#include "db/options.h"
#include "db/scan.h"
#include "db/tables.h"
#include "platform/station.h"
#include "radio/dispatch.h"
#include "radio/drivers/radio_types.h"
#include "radio/family_ops.h"
#include "radio/radio_hooks.h"
#include "radio/serial_queue.h"
#include "radio/setup_table.h"
#include "radio/transmitter.h"

namespace vesk {

namespace {

// One per station; 1 after mute_on and 0 after mute_off. It is atomic because radio_muting_get
// reads it without going through the owner.
struct MutingState {
  std::atomic<int> muting{0};
};
MutingState& muting() { return station().state<MutingState>(); }

bool radio_open() { return serial_control(SERIAL_ROLE_RADIO).is_open(); }

// The muting table's command: mute (`on`) at the muted level or unmute at the normal one.
// The link hooks skip the radios whose row says "not on link".
void cat_af_level(SerialLane lane, bool on, int level, bool link_hook = false) {
  // A row without mute_by_command sends nothing, even with the CAT muting switch on. The first
  // match wins: link_mute (link hooks only), then mute with the level, then mute_af_gain, which is
  // given only the level.
  const RadioTypeRow& row = configured_radio();
  if (!row.mute_by_command || (link_hook && row.mute_not_on_link)) return;
  const FamilyOps& ops = radio_ops(row);
  // The link mute gets the inverse flag, so linking (on false) passes true.
  if (link_hook && ops.link_mute) ops.link_mute(lane, row, !on);
  else if (ops.mute) ops.mute(lane, row, on, level);
  else if (ops.mute_af_gain) ops.mute_af_gain(lane, row, level);
}

// The same stamps as radio_log_line, with a space before the newline.
void scan_log(const char* text) {
  log_printf("[%s][%s][%s] \n", log_time_stamp().c_str(), log_current_channel_stamp().c_str(), text);
}

// A line that keys the transmitter is never raised to mute: muting by it would key the radio (an
// older file may hold both uses; the options refuse the pair). Unmuting drops it as before.
bool rts_mutes() { return db_get_rts_mute() == 1 && db_get_rts_ptt() != 1; }
bool dtr_mutes() { return db_get_dtr_mute() == 1 && db_get_dtr_ptt() != 1; }

}  // namespace

// Each line is raised only if its mute switch is on and it is not also the PTT line; with neither
// switch on, nothing is driven.
void radio_mute_lines_on() {
  SerialPort& port = radio_line_port();
  if (rts_mutes()) transmitter_other_line(port, SerialLine::Rts, true);
  if (dtr_mutes()) transmitter_other_line(port, SerialLine::Dtr, true);
}

void radio_mute_lines_off() {
  SerialPort& port = radio_line_port();
  if (db_get_rts_mute() == 1) transmitter_other_line(port, SerialLine::Rts, false);
  if (db_get_dtr_mute() == 1) transmitter_other_line(port, SerialLine::Dtr, false);
}

namespace {

// With the radio port closed, nothing is sent and the muting state stays as it was, so a toggle
// still sees the earlier state.
void mute_on(SerialLane lane) {
  if (!radio_open()) return;
  if (db_get_cat_mute() == 1) cat_af_level(lane, true, db_get_muted_af_level());
  else radio_mute_lines_on();
  // Set once the command or lines have gone out; their success is not checked.
  muting().muting = 1;
}

void mute_off(SerialLane lane) {
  if (!radio_open()) return;
  if (db_get_cat_mute() == 1) cat_af_level(lane, false, db_get_unmuted_af_level());
  else radio_mute_lines_off();
  muting().muting = 0;
}

}  // namespace

// The lane-less forms use the caller's lane; all four run on radio control's owner and return once
// the action has run.
void radio_mute_on() { radio_mute_on(SerialLane::here()); }
void radio_mute_off() { radio_mute_off(SerialLane::here()); }
void radio_mute_on(SerialLane lane) { radio_on_owner(lane, mute_on); }
void radio_mute_off(SerialLane lane) { radio_on_owner(lane, mute_off); }

void radio_mute_toggle() {
  // The state is read and flipped inside one owner action, so the test and the change run together
  // on the owner thread.
  radio_on_owner(SerialLane::here(), [](SerialLane lane) {
    if (muting().muting.load() == 1) {
      mute_off(lane);
      radio_log_line("RADIO: RECEIVER MUTING DISABLED");
    } else {
      mute_on(lane);
      radio_log_line("RADIO: RECEIVER MUTING ENABLED");
    }
  });
}

int radio_muting_get() { return muting().muting.load(); }

void radio_on_linked() { radio_on_linked(SerialLane::here()); }

// The linked flag is set before the port check, so it is recorded even with the port closed.
void radio_on_linked(SerialLane lane) {
  radio_flags().radio_linked_flag = 1;
  if (!radio_open()) return;
  // Linking unmutes through the link hook, so a row marked "not on link" keeps its CAT mute.
  if (db_get_cat_mute() == 1) cat_af_level(lane, false, db_get_unmuted_af_level(), true);
  else radio_mute_lines_off();
}

void radio_on_unlinked() { radio_on_unlinked(SerialLane::here()); }

void radio_on_unlinked(SerialLane lane) {
  const int atu = db_get_atu_type();
  if (atu == ATU_Z100) log_printf("TEST MSG: Z100 ATU BYPASS UNLINKED\n");
  else if (atu == ATU_LDG_PRO) atu_dtr_pulse(lane);
  radio_flags().radio_linked_flag = 0;
  // The receiver is muted again on unlinking only if muting was on, and only after the tuner pulse
  // and the cleared flag.
  if (muting().muting.load() != 1 || !radio_open()) return;
  if (db_get_cat_mute() == 1) cat_af_level(lane, true, db_get_muted_af_level(), true);
  else radio_mute_lines_on();
}

// This runs in the caller's lane without going through the owner, and only from link state 1; in
// any other state nothing is logged or sent.
void radio_scan_start() {
  const SerialLane lane = SerialLane::here();
  if (radio_link_state() != LINK_SCANNING_STOPPED) return;
  scan_log("SCANNING: SCANNING STARTED");
  const int atu = db_get_atu_type();
  if (atu == ATU_Z100) log_printf("TEST MSG: Z100 ATU BYPASS QSS INIT\n");
  else if (atu == ATU_LDG_PRO) atu_dtr_pulse(lane);
  const RadioTypeRow& row = configured_radio();
  if (row.scan_start_splits && radio_ops(row).scan_split) radio_ops(row).scan_split(lane, row, true);
}

// The split is undone before the channel is read, so it happens even when the read then fails.
void radio_scan_stop(SerialLane lane) {
  scan_log("SCANNING: SCANNING STOPPED");
  const RadioTypeRow& row = configured_radio();
  if (row.scan_stop_unsplits && radio_ops(row).scan_split) radio_ops(row).scan_split(lane, row, false);
  ChannelRecord ch{};
  // If the current scan channel cannot be copied, neither the tuner nor the frequency is touched.
  if (db_copy_channel(db_current_scan_channel(), &ch) < 0) return;
  const int atu = db_get_atu_type();
  // A channel with its tuner enabled is tuned; otherwise the tuner is bypassed, with the action
  // chosen by the configured ATU type.
  if (ch.tuner_enable == 1) {
    switch (atu) {
      case ATU_RADIO_CAT: radio_cat_tuner_on(lane, true); break;
      case ATU_AT200PC: atu_at200pc_tune(lane, ch.rx_freq_hz, 100); break;
      case ATU_Z100: log_printf("TEST MSG: Z100 ATU TUNE 3\n"); break;
      case ATU_LDG_PRO: atu_dtr_pulse(lane); break;
      case ATU_RS232_LINES:
        log_printf("TEST MSG: RS232 ATU TUNE 3\n");
        atu_rts_pulse(lane);
        break;
      default: break;
    }
  } else {
    switch (atu) {
      case ATU_RADIO_CAT: radio_cat_tuner_off(lane, true); break;
      case ATU_AT200PC: atu_at200pc_bypass(lane, true); break;
      case ATU_Z100: log_printf("TEST MSG: Z100 ATU BYPASS 4\n"); break;
      case ATU_STEPPIR: log_printf("TEST MSG: SteppIR ATU\n"); break;
      case ATU_LDG_PRO: atu_dtr_pulse(lane); break;
      case ATU_RS232_LINES:
        log_printf("TEST MSG: RS232 ATU BYPASS 4\n");
        atu_dtr_pulse(lane);
        break;
      default: break;
    }
  }
  // The channel's frequency and mode go out last, after the tuner action.
  radio_set_freq_mode(lane, ch);
}

}  // namespace vesk
