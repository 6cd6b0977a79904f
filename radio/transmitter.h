// The transmitter: the one owner of every key, every unkey and the end of the transmit sound.
//
// An ALE frame, a serial-tone burst, the hand key (the operator, the emulation port, a raw key
// command, a voice identification), a set-up of the radio and every end are requests put on the
// transmitter's one queue. One consumer takes them in turn and alone keys the wire (the radio's
// command, its keying line, or both: radio/keying_wire.h, which no other code may include),
// holds the sound behind the radio's keying sequence, releases the key when the sound has played
// out, and ends a transmission in one step that stops the sound first and then unkeys the wire it
// keyed. In real time the consumer is the station's "transmitter" thread
// (`transmitter_run_thread`); in a stepped run, and before that thread starts or after it ends,
// the thread that puts a request on the queue runs what waits there, in order, as the
// consumer (`transmitter_step`), so a simulated run stays the same for its seed. A request made
// by a step of the consumer itself (an end a hook asks for while a key is made) runs at once,
// inside that step. The consumer waits for nobody; the requesters that need its answer wait for
// it.
//
// Nothing else in the station keys, unkeys, ends the transmit sound or sets a serial line that
// may key a transmitter: the key and unkey of its wire, the families' key commands and the
// serial ports' RTS and DTR each take a pass (platform/key_pass.h) that only the transmitter
// issues, so the compiler fails any other code that tries. The structure check
// (scripts/transmitter_only) fails what the compiler cannot see: a key command written to the
// radio as raw bytes, a keying line raised through the ports' sequences, the transmit sound's
// end, the wire's header included or the pass's issuer named elsewhere (a second definition of
// it fails the link).
//
// Channel access is the consumer's too: a request to transmit asks for the channel first
// (transmitter_ask_channel), saying what it is; the consumer holds it until the listen-before-key
// rule (modem/channel_access.h) lets it go, or gives it up at the longest wait and says so. The
// serial-tone modem's messages ask it so; the link state machine still asks the rule itself.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "modem/channel_access.h"
#include "radio/keying.h"
#include "radio/serial_lane.h"

namespace vesk {

class SerialPort;
enum class SerialLine;
enum SerialPortRole : int;

// ---- keys ----

// An ALE frame's key at its key-down time (its words follow from the word queue; a tuner's lead
// sound is the frame's own). 1 when keyed; kKeyedBySound for a transmitter keyed by its own VOX
// (its sound keys it); 0 when nothing was (a receive-only channel, a radio port closed, logged;
// or ptt_can_key says no).
int transmitter_key_frame();
// A serial-tone burst's key, as its first block goes to the sound card: how long the radio's
// keying sequence runs before the sound may follow (0: at once; so for a transmitter keyed by
// its own VOX, whose sound keys it). -1 when nothing was keyed (a
// channel that may not transmit, or the transmitter not ready; the log says why): then none of
// the burst's sound may play.
// The answer comes from the consumer through `keyed` (at once in a stepped run), never on the
// caller's thread in real time: the sound card holds the burst's first block until then.
void transmitter_key_burst(std::function<void(int lead_ms)> keyed);
// The hand key (SET TRANSMIT, the PTT button, the emulation port), on the thread that owns radio
// control, the caller waiting for it. The unkey by hand during a transmission is its end
// (transmitter_end) and the link is told that what it sent was cut. 1 when keyed (released).
int transmitter_key_by_hand(SerialLane lane);
int transmitter_unkey_by_hand(SerialLane lane);
// The window's PTT button: the unkey by hand when keyed, else the key.
void transmitter_toggle_by_hand();
// A raw command the operator sends the radio (RADCMD, HEXRADCMD), on the thread that owns radio
// control: where it is the configured radio's own key or unkey, it is the hand key or its unkey
// (the station shows it, the scan holds the channel, and every end and exit unkeys it): 1, or -1
// when the key was not made (a channel that may not transmit, a radio port closed). 0 for any
// other command: the caller sends it as it stands.
int transmitter_raw_command(SerialLane lane, const uint8_t* bytes, int length);
// A sound file sent by hand (the voice identification): keyed, its sound held behind the radio's
// keying sequence, and the key released at the sound's end, unless the transmission was ended
// meanwhile (then the station may have keyed for its own since). The player's result
// (modem/wav_player.h WAV_PLAY_*), `*error` its reason; -1 when nothing was keyed.
int transmitter_send_sound_file(const std::string& file, std::string* error);
// A frame's lead sound (the tuner's tune while scanning), under the frame's key: played through the
// sound card's output as wav_play_file plays it (modem/wav_player.h), `on_handed` run once its
// last sample has gone to the feed. The player's result.
int transmitter_play_frame_sound(const std::string& file, std::function<void()> on_handed);
// The radio port's device came back: the key state the station means goes on it again, keyed
// only while it transmits, else unkeyed.
void transmitter_key_state_again(SerialLane lane);

// ---- ends ----

// The transmission's sound has played out (the sound card's last block of it): the key it went
// under is released. Audio thread; a key already ended (KILL) is not released twice.
void transmitter_sound_drained();
// The one end of the transmission under way, whatever asked for it (a command, the hand key, a
// set-up, the options, the resources, a device or port lost, the link's end, a clear, a refused
// frame): its sound stops (the ALE words, the serial-tone modem's transmission, a sound file),
// then the transmitter is unkeyed on the wire it was keyed on, whatever the options say now.
void transmitter_end(SerialLane lane);
// The same, asked from outside the link (the operator's unkey, a set-up, the resources released):
// where it was the station's own transmission, the link is told it was cut (a frame keyed whose
// sound had not begun would otherwise play later with nothing keyed, its call going on as if it
// were sent).
void transmitter_cut(SerialLane lane);
// The station ends (a stop signal, a lost display, EXIT, QUIT): the transmission under way ends
// as transmitter_end ends it, and nothing keys again (every later key is refused, the modem's
// queued transmissions included). Any thread.
void transmitter_close(SerialLane lane);
// The radio released where it is now (a step of its set-up or of a move): a transmission under
// way ends as transmitter_end ends it; with nothing keyed the radio is sent its unkey all the
// same, and its keying lines drop.
void transmitter_release(SerialLane lane);
// A radio port's device opened again after its loss (the unkey owed to it): the radio is sent its
// unkey command and the keying lines drop, before anything else reaches it. The transmission
// itself ended at the loss.
void transmitter_unkey_returned(SerialLane lane);
// A port was lost: when it is the radio port or the port whose lines key, the transmission under
// way ends at once.
void transmitter_port_lost(SerialPortRole role);

// ---- channel access ----

// What a request to transmit is, for when it may key.
enum class ChannelTurn : uint8_t {
  // It opens an exchange (a call, a sounding, a text or a serial-tone message that starts the
  // station's turn, a clear outside its own turn): held until the channel is free of anything
  // heard for the turnaround, listened to long enough, and past the answer slots of a net or
  // group call heard there; one that waited for others then waits the slots it draws and listens
  // again. Given up at the longest wait (kChannelWaitLongestMs), with the busy line.
  Opens,
  // An answer in its slot (right after the peer's frame for this station, or at its own slot
  // of a net or group call), or a frame inside the station's own link in its own turn: it goes
  // at once (a slot still to come: as it begins), unless a serial-tone transmission is being
  // received on the channel (its sender would not hear it): then at that transmission's end. An
  // answer in its slot of a net or group call whose slot another station's transmission has
  // taken is not sent (given up, no line); the caller's own frame after the slots of its call,
  // where such a transmission took its turn, waits for the channel to be quiet.
  Answer,
};

struct ChannelAsk {
  ChannelTurn turn = ChannelTurn::Opens;
  int channel = -1;
  // Opens: also listened to long enough since the channel was tuned (what stops on a channel to
  // open an exchange there); a station sending from the channel it stands on waits for quiet only.
  bool after_tune = true;
  // Held as long as it takes, never given up (a clear inside the station's own link).
  bool never_given_up = false;
  // Opens: the next try of a call that went unanswered (or found its channel busy), on the
  // next channel. It waits the slots it draws even on a free channel: two stations that called
  // each other at the same moment, each deaf while the other called, would otherwise try again
  // in step, on the same timers, channel after channel.
  bool next_try = false;
  // Since when the request waits (its longest counts from there; INT64_MIN: from the ask).
  int64_t since_ms = INT64_MIN;
  // Opens: not before then either (the turn of the station's own peer, which answers within it).
  // Answer: its slot's start, when it is still to come.
  int64_t not_before_ms = INT64_MIN;
  // Answer: in its turn after the slots of the net or group call heard (not known: an answer
  // right after the peer's frame), channel_access_slot_taken.
  SlotSchedule slots;
  // Answer: how long after it is let go its key is made.
  int64_t key_lead_ms = 0;
  // Answer: the caller's own turn after the slots (the schedule above holds the slots' starts):
  // where another station's transmission took it, it waits for the quiet channel instead of
  // being given up.
  bool quiet_when_taken = false;
};

// Asks for the channel. 0: the request may key now (`decided` is not called). Otherwise the
// request is held and the ticket returned: `decided` is called once, on the consumer's thread,
// with true when it may key, or false when it was given up (the busy line written).
uint64_t transmitter_ask_channel(const ChannelAsk& ask, std::function<void(bool go)> decided);
// The same for a requester that may not wait for the consumer (the sound card's feed): the ask
// goes on the queue and `decided` is always called once, also when it may key at once (in a
// stepped run before this returns). Its ticket.
uint64_t transmitter_ask_channel_async(const ChannelAsk& ask, std::function<void(bool go)> decided);
// A held request its requester no longer wants (its call ended, its message aborted): dropped,
// never decided. A ticket already decided or 0 is ignored.
void transmitter_withdraw_channel(uint64_t ticket);
// How many requests the consumer holds for the channel now.
int transmitter_channel_requests_held();

// ---- the consumer ----

// Runs every request waiting on the queue, in order; the number run. The stepped harness's step.
int transmitter_step();
// Starts the consumer's thread ("transmitter"), which runs the requests from then on; false when
// it already runs. Its stop runs what is still queued and hands the queue back to the
// requesters' threads.
bool transmitter_run_thread();
void transmitter_stop_thread();
// Whether the consumer's thread runs.
bool transmitter_thread_running();

// ---- the lines of the radio's ports ----

// Each is a request the consumer runs, the caller waiting for it (at once when the caller is the
// consumer): a line that may key a transmitter is set nowhere else.

// Both lines of `port` down: a port opened (before its device opens, so it opens with them low)
// or about to close, keyed by nothing.
void transmitter_lines_low(SerialPort& port);
// A line a set-up step of the radio's ports sets: one that may key the transmitter (the keying
// line chosen; with none chosen, either line of the radio's ports) is held down. 0 when the port
// took it.
int transmitter_setup_line(SerialPort& port, SerialLine line, bool on);
// A line of another use (muting, an interface's power, the emulation port): never raised where it
// is the keying line chosen on that port, nor dropped there under a key. 0 when the port took it.
int transmitter_other_line(SerialPort& port, SerialLine line, bool on);

}  // namespace vesk
