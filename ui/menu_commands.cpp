#include "ui/menu_commands.h"

#include <cstdio>
#include <filesystem>

#include "ale/dispatch/api_dispatch.h"
#include "ale/engine/requests.h"
#include "ale/link/call_setup.h"
#include "command/interpreter.h"
#include "command/scripts.h"
#include "db/log.h"
#include "db/options.h"
#include "db/tables.h"
#include "platform/station.h"
#include "ui/station_app.h"
#include "ui/window_tasks.h"

namespace vesk {

namespace {

// The station's file functions take names in the station folder (a leading "/" is dropped
// there): a chosen absolute path is handed over relative to the folder.
std::string station_relative(const std::string& path) {
  const std::filesystem::path p(path);
  if (!p.is_absolute()) return path;
  return p.lexically_relative(station().dir()).string();
}

// Steps 2 and 3 of a scan start.
void listen_and_twa() {
  if (db_get_listen_mode() == 1) {
    db_set_listen_mode(0);
    log_stamped_line("OPTIONS: LISTEN MODE DISABLED AT SCANNING START");
  }
  if (db_get_twa_secs() == 0) {
    db_set_twa_secs(300);
    log_stamped_line("OPTIONS: TWA RESET TO 300 FROM 0 AT SCANNING START");
  }
}

}  // namespace

void app_start_scan() {
  if (db_get_linked_twx() == 0) {
    db_set_linked_twx(1);
    log_stamped_line("OPTIONS: LINKED TWX AUTOMATICALLY ENABLED AT SCANNING START");
  }
  listen_and_twa();
  db_set_mode_resend();
  engine_request(StartScanning{});
}

void app_toggle_scan() {
  listen_and_twa();
  engine_request(ToggleScanning{});
}

void app_stop_scan() {
  // The radio's scan stops before the link state machine's, as the two lines are logged.
  window_post(StopScan{});
}

void app_step(bool forward) {
  window_post(ChannelStep{forward, true});
}

// Behind the command tasks posted before it, as the command's KILL.
void app_kill() {
  mmi_post_engine_request(AbortLink{});
}
void app_clear_screen() { display_clear_monitor(); }
void app_mute_toggle() { window_post(SetMute{MuteAction::Toggle}); }
void app_mute(bool on) { window_post(SetMute{on ? MuteAction::On : MuteAction::Off}); }
void app_push_to_talk() { window_post(PushToTalk{}); }
// The identification keys, plays and unkeys: it returns when done, so never on the window.
void app_voice_id() { window_post(VoiceIdentification{}); }

void app_reset_amd(bool yes) {
  if (!yes) return;
  db_clear_amd_store();
  log_stamped_line("OPSEC: All stored AMD messages have been deleted by the user");
}

void app_load_qrg(const std::string& path) { mmi_post_script(station_relative(path)); }

bool app_dump_qrg_now(const std::string& path) {
  const std::string name = station_relative(path);
  const std::filesystem::path target = station().path(name);
  std::filesystem::path temp = target;
  temp += ".tmp";
  std::error_code ec;
  if (script_dump_database(name + ".tmp") == 1) {
    std::filesystem::rename(temp, target, ec);
    if (!ec) return true;
  }
  std::filesystem::remove(temp, ec);
  log_stamped_line("FILE ERROR: QRG FILE " + path + " NOT WRITTEN, THE OLD FILE IS KEPT");
  return false;
}

void app_dump_qrg(const std::string& path) { window_post(DumpQrg{path}); }

}  // namespace vesk
