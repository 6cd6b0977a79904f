#include "ui/station_app.h"

#include <cstdio>
#include <string>

#include "ale/dispatch/engine.h"
#include "ale/link/link_state.h"
#include "ale/frames/voice_id.h"
#include "ale/engine/timer.h"
#include "command/interpreter.h"
#include "command/listings.h"
#include "command/scripts.h"
#include "db/database.h"
#include "db/log.h"
#include "db/options.h"
#include "modem/sound_card.h"
#include "platform/station.h"
#include "platform/station_files.h"
#include "platform/version.h"
#include "radio/channel.h"
#include "radio/radio_shutdown.h"
#include "radio/serial_output.h"
#include "radio/serial_queue.h"
#include "radio/transmitter.h"
#include "ui/station_wiring.h"
#include "ui/status_texts.h"
#include "ui/window_posts.h"

namespace vesk {

StationAppState& station_app() { return station().state<StationAppState>(); }

namespace {

// A pause on the station's clock; in stepped mode the harness's clock is moved instead.
void app_pause_ms(int ms) {
  if (station_app().config.stepped && station().sim_clock() != nullptr)
    station().sim_clock()->advance_ms(ms);
  else
    station().clock().sleep_ms(ms);
}

}  // namespace

void station_app_exit_now() {
  StationAppState& app = station_app();
  if (app.ending.exchange(true)) return;
  // The transmission under way ends (its sound, then its key), and nothing keys in the pause
  // before the ports close (a queued serial-tone transmission would find nothing to unkey it).
  transmitter_close(SerialLane::here().urgent());
  log_close_document();
  app_pause_ms(1000);
  // No line of a port is left keying a transmitter when the process ends.
  serial_release_ports();
  if (app.config.end_now) app.config.end_now(display_exit_status());
}

int station_app_tools_voice_id() {
  if (db_get_resources() != 1) return 0;
  return ale_send_voice_id();
}

void station_app_post_message(int message) {
  if (message == WM_REFRESH_STATUS) station_app_print_status();
  if (message == WM_REFRESH_AUDIO) ++station_app().audio_refreshes;
  window_posts_message(message);
}

void station_app_repaint() { window_posts_repaint(); }

void station_app_write_banner() {
  const std::string frame(75, '*');
  LogListing banner;  // one block, top-down
  log_stamped_line(frame);
  log_stamped_line("THIS SOFTWARE TOOL ALTHOUGH IT HAS BEEN THOROUGHLY TESTED, MAY NOT BE ERROR");
  log_stamped_line(std::string(kBannerContact) + " WITH AS MUCH INFORMATION AS POSSIBLE FOR AN ANALYSIS.  ");
  log_stamped_line(frame);
  log_stamped_line("For a listing of QS/S supported radios in see Radio Help Guide Appendix A. ");
  log_stamped_line(frame);
  log_stamped_line(frame);
  char started[80];
  std::snprintf(started, sizeof started, "VESK-ALE Standard Edition (SE) v%s started. Running build: B%-13s",
                vesk_release(), vesk_build());
  log_stamped_line(started);
  log_stamped_line(frame);
  log_stamped_line("Be sure to use widest IF BW filters and/or set IF SHIFT to 1625hz.");
  log_stamped_line("Uncheck MOTD for hardware ALE stations or AQC-ALE interoperability.");
}

void station_app_fill_status_texts() {
  // Modes outside their tables are shown, and stored back, as 0.
  int twx = db_get_twx_mode();
  if (twx < 0 || twx > 2) twx = 0;
  db_set_twx_mode(twx);
  report_set_status_pane(3, pane_twx_mode(twx));
  int link = db_get_data_link_mode();
  if (link < 0 || link > 2) link = 0;
  db_set_data_link_mode(link);
  report_set_status_pane(4, pane_data_link_mode(link));
  // Texts without a row for the value keep what they held.
  pane_set_if(5, pane_carrier_or_empty(db_get_modem_centre_freq()));
  pane_set_if(6, pane_bandwidth_or_empty(db_get_modem_sample_rate()));
  report_set_status_pane(7, "7D1ST1SPNA");
  int32_t p[10];
  db_get_m110_params(p);
  pane_set_if(9, pane_broadcast_rate_or_empty(p[7]));
  panes_from_m110_params(p);
  report_set_status_pane(17, "ARQ" + db_get_data_rate());
  report_post_status_refresh();
}

void station_app_print_status() {
  StationAppState& app = station_app();
  if (!app.config.print) return;
  std::lock_guard<std::mutex> lock(app.print_mutex);
  std::array<std::string, kStatusPaneTexts> texts;
  bool others_changed = false;
  for (int pane = 0; pane < kStatusPaneTexts; ++pane) {
    texts[static_cast<std::size_t>(pane)] = report_status_pane(pane);
    if (pane > 0 && texts[static_cast<std::size_t>(pane)] != app.printed_panes[static_cast<std::size_t>(pane)])
      others_changed = true;
  }
  // A scanning station moves to the next channel at every dwell: unless every step is wanted,
  // its channel is printed with a change of its state or settings (not tens of thousands of
  // lines a day).
  if (!app.config.print_scan_steps && !others_changed &&
      (texts[1] == report_link_state_text(ALE_STATE_SCANNING) ||
       (texts[1] == kSoundLostText && ale_link_state() == ALE_STATE_SCANNING)))
    return;
  for (int pane = 0; pane < kStatusPaneTexts; ++pane) {
    const std::string& text = texts[static_cast<std::size_t>(pane)];
    std::string& printed = app.printed_panes[static_cast<std::size_t>(pane)];
    if (text == printed) continue;
    printed = text;
    app.config.print("STATUS " + std::to_string(pane) + ": " + text);
  }
}

std::string station_app_file_problem() {
  // A link in the database's place is refused: a save would replace it, not what it names.
  for (const char* name : {"ALE.DAT", "CONFIG.DAT"}) {
    const std::string reason = station_file_problem(name, std::string(name) != "ALE.DAT");
    if (!reason.empty())
      return std::string(name) + " in " + station().dir().string() + " cannot be read (" + reason +
             "); the station does not start and the file is left as it is";
  }
  return std::string();
}

int station_app_start(const StationAppConfig& config) {
  StationAppState& app = station_app();
  app.config = config;
  station_wire();
  // The main frame's construction: the station database.
  // A database file that exists but cannot be read stops the start (it is left as it is).
  if (!config.database_open && db_open() == 0) return 0;
  // The engine with every module built so far.
  snd_set_device_specs(config.audio_in, config.audio_out);
  for (const std::string& arg : config.args) ale_command_line_add(arg);
  station_start(config.stepped ? EngineRun::Stepped : EngineRun::Thread);
  // On real time every change to the database is on disk within seconds, not only at the stop.
  if (!config.stepped && station().sim_clock() == nullptr) db_keeper_start();
  radio_channel_up();
  report_refresh_status_bar();
  station_app_write_banner();
  {
    // Listings framed by their begin and end lines, as one block that reads top-down.
    LogListing listing;
    log_stamped_line("Begin display of current GROUP/Channels listing");
    report_list_channels();
    log_stamped_line("End of current GROUP/Channels listing");
    log_stamped_line("Begin display of current OWN Address Book listing");
    report_list_own_addresses();
    log_stamped_line("End of current OWN Address Book listing");
  }
  station_app_fill_status_texts();
  script_run_file("CONFIG.DAT");
  if (db_get_linked_twx() == 0) {
    db_set_option_int(opt::LINKED_TWX, 1);
    log_stamped_line("OPTIONS: LINKED TWX AUTOMATICALLY ENABLED AT PROGRAM START");
  }
  db_set_resources(1);
  app.started = true;
  return 1;
}

void station_app_step() {
  ale_engine_step();
  snd_step();
  transmitter_step();
  while (mmi_executor_step()) {
  }
}

void station_app_request_stop() { mmi_request_stop(false); }

int station_app_shutdown() {
  StationAppState& app = station_app();
  if (app.ending.exchange(true)) return 0;
  // Work in progress on other threads ends now; the shut-down script itself runs whole.
  mmi_request_stop(true);
  // A backlog of commands still waiting for the radio is not sent after its release (a raw
  // command among it could key the transmitter again): it is dropped and counted.
  const int dropped = serial_queue_drop_waiting(SQ_RADIO);
  if (dropped > 0) log_stamped_line("RADIO PORT: " + std::to_string(dropped) + " message(s) not sent at shut-down");
  // The transmission under way ends first, its sound and then its key, and nothing keys again.
  transmitter_close(SerialLane::here().urgent());
  {
    // The shut-down script's commands and the radio's release go ahead of anything queued
    // meanwhile, in their order; a radio that never answers holds the shut-down no longer
    // than the bound.
    const SerialLane urgent = SerialLane::here().urgent();
    script_run_file(urgent, "SHUTDOWN.DAT");
    radio_shutdown(urgent);
  }
  // Its pauses (before the mute lines drop) run out too.
  for (int waited = 0; waited < kRadioShutdownDrainMs && (!radio_queue_drained() || radio_sequence_lead_ms(SerialLane::here()) > 0);
       waited += 10) {
    app_pause_ms(10);
    if (app.config.stepped) station_app_step();
  }
  app_pause_ms(100);
  station_stop();
  serial_queues_report_at_shutdown();
  // Every port closed with RTS and DTR dropped: no line is left keying a transmitter.
  serial_release_ports();
  snd_close();
  timer_tick_stop();
  db_keeper_stop();
  const bool saved = db_save() == 1;
  // The document's close: both log texts into the daily files.
  log_close_document();
  return saved ? 1 : -1;
}

}  // namespace vesk
