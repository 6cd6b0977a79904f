// What the window hands to the command executor: one struct per action, carrying what the
// action needs, posted with `window_post` and run there by `window_task_run`, in order with the
// lines, scripts and engine requests posted before it. These are the window's actions that may
// wait (a tune handed to radio control, a voice identification, a database save, a host port
// restarted), so the window's thread never runs them.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "db/database.h"
#include "ui/data_bar.h"

namespace vesk {

// The radio panel's working record tuned as channel 0 (`tune_type` 0: the row's own tune
// builder, else that one; `select0`: channel 0 selected first); the status bar refreshed.
struct PanelTune {
  ChannelRecord record{};
  int tune_type = 0;
  bool select0 = false;
};
// The panel's AF level, sent when the radio's differs.
struct PanelAfLevel {
  int level = 0;
};
// One channel up or down (`mode_resend`: the mode sent again with it, the menu's step); the
// status bar refreshed.
struct ChannelStep {
  bool up = true;
  bool mode_resend = false;
};
// Go To Channel: scanning stopped, the channel tuned, scanning's stop asked again.
struct GotoChannel {
  int number = 0;
  ChannelRecord record{};
};
// The menu's Stop Scan: the radio's own scan stopped, then the link's scanning.
struct StopScan {};
enum class MuteAction { Toggle, On, Off };
struct SetMute {
  MuteAction action = MuteAction::Toggle;
};
struct PushToTalk {};
// The voice identification: it keys, plays and unkeys, returning when done.
struct VoiceIdentification {};
// The channel table written as a QRG script to the path (the old file kept on a failure).
struct DumpQrg {
  std::string path{};
};
// MACROn.MAC run, then its line logged.
struct RunMacro {
  int number = 0;
};
// A line typed in the window's command field, run as the host port's lines are.
struct HostLine {
  std::string text{};
};
// The station's resources (sound card, ports) released or reclaimed.
struct ToggleResources {};
// The database written to its file.
struct DatabaseSave {};
// The emulation port switched on or off, then the database written.
struct EmulationSwitch {};
// The sound dialog's choice: the card reopened while the resources are held, the levels and
// the input (`mic_in`) set.
struct SoundReopen {
  bool mic_in = false;
};
// The TCP/IP dialog's choice: the port started, kept, moved or stopped (host_apply_choice), the
// database written. `from_client`: the OK came in on the host port itself.
struct HostPortChoice {
  bool enabled = false;
  bool from_client = false;
};
// The e-mail dialog's choice: the database written, the gateway started or stopped.
struct MailChoice {
  bool enabled = false;
};
// The radio set up again (its port dialog's OK).
struct RadioSetup {};
// The options dialog's OK: the levels set, the database written, the radio set up again when
// a device changed (else the emulation port opened or closed when switched), and the radio
// port's DTR set once the set-up has run.
struct OptionsApplied {
  int tx_level = 0;
  int rx_level = 0;
  bool devices_changed = false;
  bool emulation_switched = false;
};
// The TNC message's pieces sent to the TNC in order; the TWA timer started after them.
struct TncText {
  std::vector<std::string> pieces{};
};
// The MIL-STD 188-110 message dialog's send (`async`: asynchronous data link mode).
struct Mil110Text {
  std::string text{};
  std::string address{};
  bool broadcast = false;
  bool terminate = false;
  bool async = false;
};
// The data bar's MIL-STD broadcast: the link entered by hand while scanning is stopped, listen
// mode enabled first.
struct MilsBroadcast {};
// The data bar's Enter.
struct DataBarEnter {
  DataBarFields fields{};
};

using WindowAction =
    std::variant<PanelTune, PanelAfLevel, ChannelStep, GotoChannel, StopScan, SetMute, PushToTalk,
                 VoiceIdentification, DumpQrg, RunMacro, HostLine, ToggleResources, DatabaseSave, EmulationSwitch,
                 SoundReopen, HostPortChoice, MailChoice, RadioSetup, OptionsApplied, TncText, Mil110Text,
                 MilsBroadcast, DataBarEnter>;

// What the command executor carries for the window (it knows the type by name only).
struct WindowTask {
  WindowAction action;
};

// Hands the action to the command executor's queue; returns at once.
void window_post(WindowAction action);
// Runs one action (the command executor, through its hook).
void window_task_run(const WindowTask& task);
// The same for a station that sets its options offline (mmi-run): a dialog's OK that would open,
// close or set a device or a port (the radio set-up, the emulation port, the sound card and its
// levels, the host and mail ports) only writes the database; every other action runs as above.
void window_task_run_offline(const WindowTask& task);

}  // namespace vesk
