/*
 * Runs ENABLE and DISABLE by looking up the command line's second word as a keyword and finding
 * its row in a table of switches. Each row pairs that code with a setter, which takes the line's
 * lane and an on/off flag, and with optional log lines. Most setters store one database option; a
 * few also act on the radio, the link engine, the listing display or the log's TCP echo. Code 400
 * toggles RESOURCES, which keeps what it closed and the link time-out it set aside in the
 * station's ResourcesState. The next RESOURCES reads that state to reclaim exactly what was
 * released.
 */
#include "command/enable.h"

#include "ale/dispatch/api_dispatch.h"
#include "ale/engine/events.h"
#include "ale/engine/requests.h"
#include "ale/link/ale_timing.h"
#include "ale/link/link_state.h"
#include "ale/link/link_state.h"
#include "command/keywords.h"
#include "command/listings.h"
#include "db/database.h"
#include "db/log.h"
#include "db/options.h"
#include "modem/sound_card.h"
#include "platform/station.h"
#include "radio/drivers/cat_contract.h"
#include "radio/makes/kenwood/kenwood_tk.h"
#include "radio/muting.h"
#include "radio/radio_hooks.h"
#include "radio/radio_setup.h"
#include "radio/serial_output.h"
#include "radio/serial_queue.h"
#include "radio/transmitter.h"

namespace vesk {

namespace {

// Radio types compared with db_get_radio_type: only these two also get a channel mode sent when
// memory channel support changes.
constexpr int kTk90 = 143;
constexpr int kTk90Hs = 144;

// One sub-keyword: its code, the action for ENABLE (on) and DISABLE (off), and the two lines.
struct Switch {
  // Matched against mmi_lookup_keyword's result; the table is scanned in order and the first row
  // with this code is used, so row order does not matter.
  int code;
  void (*set)(SerialLane lane, bool on);  // `lane`: the command line's
  const char* on_text;   // null: no line
  const char* off_text;
  bool line_first;       // the line is written before the change
};

// `offset` names an options field such as opt::LINKED_TWX; the flag is stored as 1 or 0.
void set_option(std::size_t offset, bool on) { db_set_option_int(offset, on ? 1 : 0); }

void set_memory_channels(SerialLane lane, bool on) {
  if (on)
    db_enable_memory_channels();
  else
    db_disable_memory_channels();
  // The database is changed first; then, for either radio type, the mode goes out in the next CAT
  // slot, 2 for on and 0 for off.
  const int type = db_get_radio_type();
  if (type == kTk90 || type == kTk90Hs) tk90_set_channel_mode(lane, cat_slot_next(), on ? 2 : 0);
}

void set_scanning(SerialLane, bool on) {
  if (on) {
    db_set_mode_resend();
    // The link state machine tells the radio that scanning starts as it leaves SCANNING
    // STOPPED (and radio_scan_start does nothing in any other state): calling it here too
    // would start the radio's scan twice.
    engine_request_wait(StartScanning{});
  } else {
    engine_request_wait(StopScanning{});
  }
}

// On makes the listing compact and reports the full listing once; off only returns to the full
// listing, with no report.
void set_auto(SerialLane, bool on) {
  if (on) {
    display_set_listing_compact();
    report_full_listing();
  } else {
    display_set_listing_full();
  }
}

void set_muting(SerialLane lane, bool on) {
  if (on)
    radio_mute_on(lane);
  else
    radio_mute_off(lane);
}

void set_tcp_echo(SerialLane, bool on) {
  if (on)
    log_enable_tcp_echo();
  else
    log_disable_tcp_echo();
}

// The flag is ignored: ENABLE RESOURCES and DISABLE RESOURCES do the same thing, and the direction
// comes from the stored resources value.
void toggle_resources(SerialLane lane, bool) { mmi_toggle_resources(lane); }

// Builds a capture-less lambda that calls db_enable_X when on and db_disable_X when off; it is
// undefined again right after the table.
#define VESK_SWITCH_FN(name, getter_suffix) \
  [](SerialLane, bool on) {                 \
    if (on)                                 \
      db_enable_##getter_suffix();          \
    else                                    \
      db_disable_##getter_suffix();         \
  }

// Rows with null texts write no line. Code 219 changes nothing, but it is still found, so it is
// not reported as an unknown command.
const Switch kSwitches[] = {
    {5, [](SerialLane, bool on) { set_option(opt::LINKED_TWX, on); }, "MMI CHANGE: LINKED TWX ENABLED",
     "MMI CHANGE: LINKED TWX DISABLED", false},
    {7, [](SerialLane, bool on) { db_set_listen_mode(on ? 1 : 0); }, "OPTIONS: LISTEN MODE ENABLED",
     "OPTIONS: LISTEN MODE DISABLED", false},
    {8, set_memory_channels, "MMI CHANGE: RADIO MEMORY CHANNEL SUPPORT ENABLED",
     "MMI CHANGE: RADIO MEMORY CHANNEL SUPPORT DISALBED", true},
    {15, [](SerialLane, bool on) { db_set_aqc_burst(on ? 1 : 0); }, "MMI CHANGE: AQC BURST MODE ENABLED",
     "MMI CHANGE: AQC BURST MODE DISABLED", false},
    {173, VESK_SWITCH_FN(limit_calling, limit_calling), "MMI CHANGE: LIMIT SCANNING CALL DURATION ENABLED",
     "MMI CHANGE: LIMIT SCANNING CALL DURATION DISALBED", true},
    {184, set_scanning, nullptr, nullptr, false},
    {187, VESK_SWITCH_FN(lqa, lqa), nullptr, nullptr, false},
    {189, VESK_SWITCH_FN(sounding, sounding), nullptr, nullptr, false},
    {191, VESK_SWITCH_FN(allcalls, allcalls), nullptr, nullptr, false},
    {192, VESK_SWITCH_FN(anycalls, anycalls), nullptr, nullptr, false},
    {200, VESK_SWITCH_FN(voice_detect, voice_detect), nullptr, nullptr, false},
    {202, set_auto, nullptr, nullptr, false},
    {205, VESK_SWITCH_FN(polling, polling), nullptr, nullptr, false},
    {206, VESK_SWITCH_FN(gps, gps), nullptr, nullptr, false},
    {210, VESK_SWITCH_FN(bells, bells), nullptr, nullptr, false},
    {213, VESK_SWITCH_FN(motd, motd), nullptr, nullptr, false},
    {289, VESK_SWITCH_FN(lp, lp), nullptr, nullptr, false},
    {209, VESK_SWITCH_FN(echo, echo), nullptr, nullptr, false},
    {211, VESK_SWITCH_FN(tis_sounding, tis_sounding), nullptr, nullptr, false},
    {216, [](SerialLane, bool on) { db_set_cat_mute(on ? 1 : 0); }, "MMI CHANGE: CAT MUTING ENABLED",
     "MMI CHANGE: CAT MUTING DISABLED", false},
    {217, set_muting, "MMI CHANGE: RECEIVER MUTING ENABLED", "MMI CHANGE: RECEIVER MUTING DISABLED", false},
    {219, [](SerialLane, bool) {}, nullptr, nullptr, false},
    {220, [](SerialLane, bool on) { db_set_show_date(on ? 1 : 0); }, "MMI CHANGE: DISPLAY DATE WITH TIME ENABLED",
     "MMI CHANGE: DISPLAY DATE WITH TIME DISABLED", false},
    {228, [](SerialLane, bool on) { db_set_ptt_status_display(on ? 1 : 0); }, "MMI CHANGE: PTT STATUS MESSAGES ENABLED",
     "MMI CHANGE: PTT STATUS MESSAGES DISABLED", false},
    {286, set_tcp_echo, nullptr, nullptr, false},
    {384, [](SerialLane, bool on) { db_set_release_radio1(on ? 1 : 0); }, "MMI CHANGE: RELEASE OF RADIO 1 RESOURCES ENABLED",
     "MMI CHANGE: RELEASE OF RADIO 1 RESOURCES DISABLED", false},
    {385, [](SerialLane, bool on) { db_set_release_radio2(on ? 1 : 0); }, "MMI CHANGE: RELEASE OF RADIO 2 RESOURCES ENABLED",
     "MMI CHANGE: RELEASE OF RADIO 2 RESOURCES DISABLED", false},
    {386, [](SerialLane, bool on) { db_set_release_alt_ptt(on ? 1 : 0); },
     "MMI CHANGE: RELEASE OF RADIO 1 ALT PTT RESOURCES ENABLED",
     "MMI CHANGE: RELEASE OF RADIO 1 ALT PTT RESOURCES DISABLED", false},
    {387, [](SerialLane, bool on) { db_set_release_sound(on ? 1 : 0); }, "MMI CHANGE: RELEASE OF PCSDM RESOURCES ENABLED",
     "MMI CHANGE: RELEASE OF PCSDM RESOURCES DISABLED", false},
    {398, VESK_SWITCH_FN(rms_block, rms_block), "MMI CHANGE: RADIO EMULATION PORT RMS BLOCK ENABLED",
     "MMI CHANGE: RADIO EMULATION PORT RMS BLOCK DISABLED", false},
    {399, VESK_SWITCH_FN(radio_server, radio_server), "MMI CHANGE: RADIO EMULATION PORT RADIO SERVER MODE ENABLED",
     "MMI CHANGE: RADIO EMULATION PORT RADIO SERVER MODE DISABLED", false},
    {400, toggle_resources, nullptr, nullptr, false},
};
#undef VESK_SWITCH_FN

// Words after the second are ignored. An ambiguous word and an unknown code fail with the word
// named.
void run_switch(MmiLine& line, bool on) {
  if (line.count < 2) {
    line.fail(MMI_ERROR_NOT_ENOUGH_PARAMETERS);
    return;
  }
  const int code = mmi_lookup_keyword(line.words[1]);
  if (code == MMI_AMBIGUOUS) {
    line.fail(MMI_ERROR_AMBIGUOUS, line.words[1]);
    return;
  }
  for (const Switch& s : kSwitches) {
    if (s.code != code) continue;
    const char* text = on ? s.on_text : s.off_text;
    // Rows with line_first (codes 8 and 173) write their line before the setter runs, so it comes
    // ahead of anything the change itself logs.
    if (text != nullptr && s.line_first) log_stamped_line(text);
    s.set(line.lane, on);
    if (text != nullptr && !s.line_first) log_stamped_line(text);
    return;
  }
  line.fail(MMI_ERROR_NO_COMMAND, line.words[1]);
}

// Lives in the station, so what one RESOURCES records is still there for the next one.
ResourcesState& resources() { return station().state<ResourcesState>(); }

void release_resources(SerialLane lane) {
  ResourcesState& r = resources();
  // Only a stored value of exactly 1 selects a resource; any other value counts as not selected.
  const bool sound = db_get_release_sound() == 1;
  const bool radio1 = db_get_release_radio1() == 1;
  const bool alt_ptt = db_get_release_alt_ptt() == 1;
  if (sound || radio1 || alt_ptt) {
    db_set_resources(0);
    log_stamped_line("OPTIONS: VESK-ALE RESOURCES RELEASED");
    r.saved_twa_secs = db_get_twa_secs();
    r.twa_saved = true;
    // The link never times out while released; saves keep the real time-out.
    db_hold_saved_twa(r.saved_twa_secs);
    // Setting zero only after the real value is saved lets reclaim restore it.
    db_set_twa_secs(0);
    // A linked, idle link restarts its time-out timer so that it runs with the new value.
    if (ale_link_state() == ALE_STATE_LINKED_IDLE) timer_start_twa();
  } else {
    // Nothing is lent: nothing changes, a transmission under way goes on.
    log_stamped_line("OPTIONS: NO VESK-ALE RESOURCES SELECTED TO RELEASE");
    return;
  }
  // The transmission under way ends before what carries it goes: its sound, then its key (the
  // station's own is cut, its call said failed).
  radio_on_owner(lane, [](SerialLane lane) { transmitter_cut(lane); });
  // Only what was actually closed is reopened by the next RESOURCES.
  r.sound = sound && sound_card().tx_done_queue != nullptr && snd_close() == 1;
  // The ports close where radio control runs, between its actions, so no channel setting is
  // half sent; a keyed radio is unkeyed on its wire and its lines dropped before they close.
  radio_on_owner(lane, [&r, radio1, alt_ptt](SerialLane lane) {
    // `closed` is a bit set: bit 0 for radio 1 and bit 1 for alt PTT. For example, 3 means both
    // were closed, and both are reopened on reclaim.
    const int closed = radio_setup_release(lane, radio1, alt_ptt);
    r.radio1 = (closed & 1) != 0;
    r.alt_ptt = (closed & 2) != 0;
  });
}

// Marks the resources claimed first, then reopens only what release recorded. The radio port is
// initialised once when either radio 1 or alt PTT was closed.
void reclaim_resources(SerialLane lane) {
  ResourcesState& r = resources();
  db_set_resources(1);
  if (r.sound) snd_open();
  if (r.radio1 || r.alt_ptt) radio_port_init(lane);
  // The time-out is saved whenever anything is released, so the RECLAIMED line is written only
  // after a real release.
  if (r.twa_saved) {
    db_set_twa_secs(r.saved_twa_secs);
    db_hold_saved_twa(-1);
    r.twa_saved = false;
    if (ale_link_state() == ALE_STATE_LINKED_IDLE) timer_start_twa();
    log_stamped_line("OPTIONS: VESK-ALE RESOURCES RECLAIMED");
  }
  // Clearing the flags means a second reclaim with no release in between reopens nothing.
  r.sound = r.radio1 = r.alt_ptt = false;
}

}  // namespace

// A stored 1 means claimed, so the hardware is released. A release with nothing selected leaves
// the value at 1, and the next RESOURCES tries to release again.
void mmi_toggle_resources(SerialLane lane) {
  if (db_get_resources() == 1)
    release_resources(lane);
  else
    reclaim_resources(lane);
}

// ENABLE and DISABLE share run_switch; only the flag passed to each setter and the choice of line
// differ.
void mmi_cmd_enable(MmiLine& line) { run_switch(line, true); }
void mmi_cmd_disable(MmiLine& line) { run_switch(line, false); }

}  // namespace vesk
