// Channel setting: the one routine every channel change goes through.
//
// `radio_set_channel` makes the channel the working channel, sets the transmit audio level,
// switches the receiver attenuator, selects the antenna port through the configured antenna
// switch, bypasses or tunes the tuner (or asks for a tune before the next transmission) and
// sends the channel's receive frequency and mode in the radio type's command set. Its pauses
// and port lines follow the caller's command sequence (radio/serial_queue.h): the caller goes
// on at once. Channel settings run on the thread that owns radio control (`radio_on_owner`,
// radio/radio_hooks.h), one at a time.
#pragma once

#include <string>

#include "db/database.h"
#include "radio/serial_queue.h"

namespace vesk {

// A whole tune of the radio (frequency and mode): its commands go ahead of any backlog, and
// it drops what earlier tunes still have waiting; what those would have set (the mode, the
// attenuator, the antenna port) is then sent again. On the thread that owns radio control.
// Begins one: returns the lane (of `lane`'s sequence) its messages go in.
SerialLane radio_tune_begin(SerialLane lane);

// A radio whose family paces a tune's commands on its own timer (keyed one at a time, like its
// front panel) says while any are still to be written (`waiting`), and when the last has left:
// it is not on the channel asked before then, so the scan's dwell and the listen before a key
// count from then. Any set-up ends it. On the thread that owns radio control; read anywhere.
void radio_paced_tune(bool waiting);
bool radio_paced_tune_waiting();

// How many tunes (channel settings, manual tunes, frequency-and-mode settings) have begun: while
// it stays the same, no tune has changed the radio's frequency or mode.
uint64_t radio_tune_count();

// `index` is the channel's table index (0 to 256), `channel` its record.
void radio_set_channel(int index, const ChannelRecord& channel);
// The same in `lane`'s sequence.
void radio_set_channel(SerialLane lane, int index, const ChannelRecord& channel);
// What the operator's choice of an antenna port came to.
enum class AntennaSwitchResult {
  Switched,      // the switch (or the radio) took the port
  NoSuchPort,    // the port is beyond the switch's; `*limit` says how many it has
  NotSupported,  // antenna switch RADIO CAT, and the radio selects no antenna from outside
  Silent,        // nothing to do and nothing to say (no switch, or a model without ports)
};
// Switches the configured antenna switch to `port` (1 or more), as SET ANT and the radio panel
// ask; the switch's steps follow the radio's command sequence, and the caller goes on at once.
AntennaSwitchResult radio_switch_antenna(SerialLane lane, int port, std::string* limit);
// Next channel of the current scan group while scanning is active, then timer 1016 for 20 ms.
void radio_scan_next_channel();
void radio_channel_up();
void radio_channel_down();

// The tune request: set by a channel setting while scanning for a channel that wants the
// tuner; taken (read and cleared) before the next transmission.
int radio_tune_request();
int radio_take_tune_request();

// The mode step shared with the dispatchers: true when the mode must go to the radio for
// `channel` (no mode sent yet in this run, another receive mode remembered, or the mode
// re-send request set). `radio_mode_remember` records the channel's receive mode as sent.
// The memory holds the mode itself, so a temporary record may be passed.
bool radio_mode_due(const ChannelRecord& channel);
void radio_mode_remember(const ChannelRecord& channel);
// True before any mode was sent in this run, or since the radio was last set up.
bool radio_mode_first();
// The receive mode last sent to the radio by a family that remembers it;
// kRadioModeNoCommand when the radio takes no mode by command (its type commands nothing, or a
// channel was set since its set-up and sent none), kRadioModeNotTold when no channel was set
// since its set-up (what it was told before does not count).
inline constexpr int kRadioModeNoCommand = -1;
inline constexpr int kRadioModeNotTold = -2;
int radio_mode_told();
// A set-up opened the radio's device: nothing the radio was told before counts (it may have been
// switched off, replaced or set by hand meanwhile). As after the start, the next tune sends the
// mode (with the VFO set-up of a first mode) and the antenna port, and the attenuator when the
// station had switched it on; the next transmission sends its transmit frequency. On the thread
// that owns radio control.
void radio_forget_told();
// The engine's scan mode as the channel setting in progress read it (families whose channel
// step depends on it read it here).
bool radio_channel_scanning();

}  // namespace vesk
