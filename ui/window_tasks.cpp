#include "ui/window_tasks.h"

#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "ale/dispatch/api_dispatch.h"
#include "ale/engine/requests.h"
#include "ale/frames/pid_dispatch.h"
#include "ale/link/ale_timing.h"
#include "ale/link/link_state.h"
#include "command/enable.h"
#include "command/host_port.h"
#include "command/interpreter.h"
#include "command/listings.h"
#include "command/mail_port.h"
#include "command/scripts.h"
#include "datalink/fs1052_binding.h"
#include "db/log.h"
#include "db/options.h"
#include "db/scan.h"
#include "db/tables.h"
#include "modem/sound_card.h"
#include "modem/sound_card_mixer.h"
#include "platform/serial_port.h"
#include "radio/channel.h"
#include "radio/dispatch.h"
#include "radio/muting.h"
#include "radio/port_reopen.h"
#include "radio/radio_hooks.h"
#include "radio/radio_setup.h"
#include "radio/serial_output.h"
#include "radio/serial_queue.h"
#include "radio/transmitter.h"
#include "ui/data_bar.h"
#include "ui/menu_commands.h"
#include "ui/message_dialogs.h"
#include "ui/station_app.h"

namespace vesk {

namespace {

void run(const PanelTune& t) {
  if (t.select0) db_select_channel(0);
  // The data variants' panel sends the mode it shows: the plain model's tune builder (its
  // row's `panel_tune_type`), not the variant's, which always sends its data mode.
  if (t.tune_type == 0) radio_tune_channel(0, t.record);
  else radio_tune_channel_as(0, t.record, t.tune_type);
  // The status bar shows the tuned frequency and mode at once.
  report_refresh_status_bar();
}

void run(const PanelAfLevel& t) {
  if (t.level != radio_load_af_level()) radio_set_af_level(t.level);
}

void run(const ChannelStep& t) {
  if (t.mode_resend) db_set_mode_resend();
  t.up ? radio_channel_up() : radio_channel_down();
  report_refresh_status_bar();
}

void run(const GotoChannel& t) {
  // Scanning stops before the channel is tuned, both on the worker, in this order.
  engine_request_wait(StopScanning{});
  radio_set_channel(t.number, t.record);
  engine_request_wait(StopScanning{});
}

void run(const StopScan&) {
  // The radio's scan stops before the link state machine's, as the two lines are logged; both on
  // the worker.
  radio_on_owner(SerialLane::here(), radio_scan_stop);
  engine_request(StopScanning{});
}

void run(const SetMute& t) {
  switch (t.action) {
    case MuteAction::Toggle: radio_mute_toggle(); break;
    case MuteAction::On: radio_mute_on(); break;
    case MuteAction::Off: radio_mute_off(); break;
  }
}

void run(const PushToTalk&) { transmitter_toggle_by_hand(); }
void run(const VoiceIdentification&) { station_app_tools_voice_id(); }
void run(const DumpQrg& t) { app_dump_qrg_now(t.path); }

void run(const RunMacro& t) {
  script_run_file("MACRO" + std::to_string(t.number) + ".MAC");
  log_stamped_line("MMI CHANGE: MMI MACRO " + std::to_string(t.number) + " REQUEST EXECUTED");
}

void run(const HostLine& t) { host_handle_line(t.text.data(), t.text.size()); }
void run(const ToggleResources&) { mmi_toggle_resources(SerialLane::here()); }
void run(const DatabaseSave&) { db_save(); }

void run(const EmulationSwitch&) {
  emul_port_open_basic();
  db_save();
}

void run(const SoundReopen& t) {
  // While the resources are released the card stays closed; the reclaim opens it.
  if (db_get_resources() == 1) {
    snd_close();
    snd_open();
  }
  mixer_set_input_level(db_get_rx_audio_level());
  mixer_set_wave_out_level(db_get_tx_audio_level());
  mixer_select_input(t.mic_in ? 1 : 0);
}

void run(const HostPortChoice& t) {
  host_apply_choice(t.enabled, t.from_client);
  db_save();
}

void run(const MailChoice& t) {
  db_save();
  t.enabled ? mail_start() : mail_stop();
}

void run(const RadioSetup&) { radio_setup(); }

void run(const OptionsApplied& t) {
  mixer_set_wave_out_level(t.tx_level);
  mixer_set_input_level(t.rx_level);
  db_save();
  // The set-up opens the emulation port itself; a switch alone opens or closes it.
  if (t.devices_changed)
    radio_setup();
  else if (t.emulation_switched)
    emul_port_open_basic();
  // The radio port's DTR as the dialog left it, once the set-up has run.
  radio_port_dtr_as_options();
}

void run(const TncText& t) {
  for (const std::string& p : t.pieces) tnc_send(SerialLane::here(), reinterpret_cast<const uint8_t*>(p.data()), static_cast<int>(p.size()));
  if (!t.pieces.empty()) timer_start_twa();
}

void run(const Mil110Text& t) {
  if (t.text.empty() || (!t.async && t.address.empty())) return;
  if (t.async) {
    xfer_select_modem_path();
    ui_transfer_send(t.text, t.broadcast ? 1 : 0);
  } else {
    // On the FED-STD-1052 link the text goes as 1052ARQ's does, decided on the engine's worker
    // (whose link state it is): a call first while idle, a wait in the transfer queue while
    // another station's link or message is under way, else to the address at once.
    engine_request_wait(SendModemText{t.address, t.text, t.broadcast});
  }
  ui_set_terminate_when_done(t.terminate ? 1 : 0);
  // Every send names its own addressee in the report ("@?@" only when none was given).
  fs1052_report_arm(t.address.empty() ? "@?@" : t.address);
}

void run(const MilsBroadcast&) {
  if (ale_link_state() != ALE_STATE_SCANNING_STOPPED) return;
  if (db_get_listen_mode() == 0) mmi_run_line(std::string("ENABLE LISTEN"));
  engine_request_wait(EnterLinked{"", true, ""});
}

void run(const DataBarEnter& t) { data_bar_enter(t.fields); }

}  // namespace

void window_post(WindowAction action) {
  mmi_post_window_task(std::make_shared<const WindowTask>(WindowTask{std::move(action)}));
}

void window_task_run(const WindowTask& task) {
  std::visit([](const auto& action) { run(action); }, task.action);
}

void window_task_run_offline(const WindowTask& task) {
  std::visit(
      [](const auto& action) {
        using Action = std::decay_t<decltype(action)>;
        constexpr bool opens_devices =
            std::is_same_v<Action, OptionsApplied> || std::is_same_v<Action, RadioSetup> ||
            std::is_same_v<Action, EmulationSwitch> || std::is_same_v<Action, SoundReopen> ||
            std::is_same_v<Action, HostPortChoice> || std::is_same_v<Action, MailChoice>;
        if constexpr (opens_devices) db_save();
        else run(action);
      },
      task.action);
}

}  // namespace vesk
