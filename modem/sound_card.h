// Sound card: the station's modem hardware, one capture and one playback device at 48 kHz.
//
// The output never stops: the transmit feed builds the next block (ALE word symbols from the
// 8-FSK tone tables, the AQC-ALE burst, a WAV player block, or silence) for every block that
// finishes playing, and notices the start and the end of each transmission by the blocks'
// tags. The input pump moves filled capture blocks to the audio thread, which brings each
// 26.25 ms block to 8 kHz for the 8-FSK demodulator. Devices deliver finished blocks to two
// hand-over queues; the audio thread and the pump poll them. A third thread, the device
// thread, owns the devices' lifecycle: losses, stalls and reopening (sound_card_devices.cpp).
//
// The tone tables, the burst, the demodulator and the WAV player are this layer's own and are
// called directly; what the demodulator finds goes up through the receive hooks. What the feed needs from the layers above (the word transmit queue, the
// transmitter's release) comes through the SoundCard...Hooks structs, which the station's wiring
// binds.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "modem/channel_access.h"
#include "modem/fsk8.h"
#include "modem/resample.h"
#include "modem/serial_tone/m110_rx.h"
#include "modem/serial_tone/m110_tx_worker.h"
#include "platform/audio.h"
#include "platform/resource.h"
#include "platform/thread.h"
#include "platform/wake.h"

namespace vesk {

struct LockedQueue;

inline constexpr int BLOCK_TAG_LAST = 1;  // nothing further was waiting when the block was built
inline constexpr int BLOCK_TAG_MORE = 2;  // more was waiting
// A block of the WAV player: part of no ALE or modem transmission, so its end neither posts
// the end of a transmission nor releases the transmitter (the player's caller keys).
inline constexpr int BLOCK_TAG_PLAYER = 3;

// A device's repeated error line is written once, then its count at most this often.
inline constexpr int64_t kSndRepeatReportMs = 10000;
// How long a serial-tone answer handed to the modem keeps its slot: past it, it waits for the
// channel to be free as what opens an exchange does.
inline constexpr int64_t kModemAnswerSlotMs = 3000;
inline constexpr int AUDIO_RX = 1;
inline constexpr int AUDIO_TX = 2;
inline constexpr int AUDIO_CLOSING = 4;

inline constexpr int ALE_TX_SYMBOLS_WAITING = 10;  // ale_tx_symbols_pending: symbols wait
inline constexpr int ALE_TX_DRAINED = 9;           // the word transmit queue is empty
inline constexpr int ALE_TX_BURST_MARKER = 16;     // a symbol block that stands for the AQC-ALE burst

inline constexpr int kSndTxHeaders = 10;
inline constexpr int kSndRxHeaders = 10;
inline constexpr int kSndTxBufferSamples = 20000;  // 40,000 bytes
inline constexpr int kSndRxBlockSamples = kDecimateChunk;  // 26.25 ms, filtered in one piece
inline constexpr int kSndSymbolSamples = 384;      // one 8 ms symbol at 48 kHz
inline constexpr int kSndSymbolsPerBlock = 49;     // one ALE word
inline constexpr int kSndWordBlockSamples = kSndSymbolSamples * kSndSymbolsPerBlock;  // 18,816
inline constexpr int kSndToneTables = 10;          // tones 0-7, tune tone, silence
inline constexpr int kSndBurstSamples = 2688;      // 56 ms
inline constexpr int kModemBlockSamples = 4000;    // one serial-tone block at 9,600 Hz
inline constexpr int kSndModemOutSamples = 5 * kModemBlockSamples;
inline constexpr int kRxAudioBlockSamples = 210;   // 26.25 ms at 8 kHz
inline constexpr int kRx9600BlockSamples = 252;    // 26.25 ms at 9,600 Hz
inline constexpr int kSndQueueSlots = 20;

// What the sound card asks of the layers above it, one struct for each kind of caller; the
// station's wiring binds them. An empty hook does nothing (a query answers as an idle station
// would).

// The ALE word transmit queue, word receiver and link state.
struct SoundCardAleHooks {
  // ALE_TX_SYMBOLS_WAITING or ALE_TX_DRAINED; the next symbol; the end-of-transmission event
  // into the engine queue; receiver reset; the voice detector's start with the card.
  std::function<int()> tx_symbols_pending;
  std::function<int()> tx_next_symbol;
  std::function<void()> post_tx_underrun;
  // Drops the words waiting to be sent (a transmission ended before its last word).
  std::function<void()> tx_flush;
  std::function<void()> reset_receiver;
  std::function<void()> vad_reset;
  // Whether the ALE link is ready (LINKED IDLE, no frame coming in), for the serial-tone
  // modem's part in the sound path.
  std::function<int()> link_ready;
  // Whether the station is in an ALE link, ready or not (an exchange inside it, a handshake
  // with a further station): a modem transmission waits for it to be ready again.
  std::function<bool()> in_link;
};

// What the 8-FSK receive path hands up, on the audio thread: each 8 kHz block to the recorder,
// then after its demodulation the display's refresh and the scan's dwell step; the in-band
// total of each sample (the AQC-ALE noise figure), handed up at each symbol boundary (before
// the symbol) and at the block's end; each symbol to the word receiver; the block as the
// demodulator took it (after its timing step) to the voice detector.
struct SoundCardRxHooks {
  std::function<void(const int16_t* samples, int count)> record;
  std::function<void()> audio_update;
  std::function<void()> dwell_tick;
  std::function<void(const float* in_band_totals, int count)> aqc_snr_add;
  std::function<void(const FskSymbol&)> symbol;
  std::function<void(const float* samples, int count)> vad_block;
};

// The transmitter (radio/transmitter.h), which owns every key and every end: the card asks it
// for the key of each serial-tone transmission as its first block goes out, tells it when a
// transmission's sound has played out, and has it end the transmission under way at a loss.
struct SoundCardRadioHooks {
  // Whether a transmission may begin now (radio/keying.h ptt_can_key): a modem message waits
  // until it may. Empty: always.
  std::function<bool()> can_key;
  // The key of a serial-tone transmission, asked of the transmitter: it answers through the
  // function given, with the ms until the radio's keying sequence has run (0 when the sound may
  // follow at once), or -1 when nothing was keyed. Until the answer the burst's first block is
  // held and silence goes out.
  std::function<void(std::function<void(int lead_ms)> keyed)> key_burst;
  // A message's ask for the channel `channel` (radio/transmitter.h transmitter_ask_channel_async):
  // an answer in its slot, or what opens an exchange from the channel the station stands on. Its
  // ticket; `decided` is called once (true: it may start; false: given up, the channel busy, said
  // by the transmitter), never on the feed's thread in real time. Empty: always at once.
  std::function<uint64_t(int channel, bool answer, std::function<void(bool go)> decided)> ask_channel;
  // A message's ask withdrawn (the message aborted, none left to send).
  std::function<void(uint64_t ticket)> withdraw_channel;
  // A transmission's last block has played: its key is released.
  std::function<void()> sound_drained;
  // A device the transmission needs is lost: the transmission under way ends, its sound and its
  // key (radio/transmitter.h transmitter_end).
  std::function<void()> end_transmission;
};

// The data link, for what the serial-tone modem receives (every byte, the start of a
// reception with its mode found, its end) and the end of each of its transmissions once played
// out (or dropped, the modem being out of the sound path).
struct SoundCardDataLinkHooks {
  std::function<void(int byte)> rx_byte;
  std::function<void()> rx_start;
  std::function<void()> rx_end;
  std::function<void()> tx_end;
  // The modem's transmissions were cut (snd_end_transmission): none handed over before now will
  // end by itself.
  std::function<void()> tx_cut;
};

// The network-trace output of the log (written only while that trace is on): the mixer's
// failure lines. Empty: not written.
struct SoundCardTraceHooks {
  std::function<void(const std::string&)> net_trace;
};

// Devices made by a harness (loopback between stations) instead of from the options.
struct SoundCardDeviceHooks {
  std::function<std::unique_ptr<AudioDevice>(AudioDirection)> make_device;
  // A device was lost or is open again (snd_device_lost tells which): called on the device
  // thread, after the transmitter was released and the line logged, so the engine can end
  // what was under way and the status show it.
  std::function<void(AudioDirection)> lost_or_back;
};

// A sound server's device that is out is watched for on the server's announcements; a watch
// that cannot reach its server (not started yet, gone) is made again this often, so that a
// server that comes is heard at once whatever the retry's wait has grown to.
inline constexpr int kSndWatchRetryMs = 500;
// A device of its own thread (a card, a sound server) that takes no samples (output) or
// captures none (input) for this long past when it should have is stalled, and treated as
// lost: the output's blocks in flight are its buffer, this the margin beyond them.
inline constexpr int kSndStallMarginMs = 1000;
// The margin while a device opened or reopened has not yet run steadily: handed back fewer
// blocks than these (about two seconds' worth).
inline constexpr int kSndStallStartMarginMs = 3000;
inline constexpr int kSndSteadyOutputBlocks = 5;
inline constexpr int kSndSteadyInputBlocks = 80;
// Closing a device waits this long for it at most; one that hangs (a sound server stopped
// in the middle of an answer) is left to end on its own.
inline constexpr int kSndCloseLimitMs = 1500;

// An open of a device under way on a thread of its own, so that the device thread never waits
// on a device that does not answer (a sound server stopped, a plugin that hangs). Given up on
// (at a close), it closes and drops what it opened by itself.
struct SndPendingOpen {
  // Keeps apart the open's own thread, which leaves its result, and the device thread, which
  // collects it or gives the open up.
  std::mutex mutex;
  bool done = false;
  bool abandoned = false;
  int result = AUDIO_OK;
  std::unique_ptr<AudioDevice> device;
};

// One direction's device and its lifecycle, owned by the device thread: every way a device
// goes (its I/O thread reports it gone, it stalls, it could not be opened at the start) is
// posted there and goes the same way: the transmitter released first, the device closed, the
// loss logged once, and the device opened again by itself with the resources' one back-off (a
// stall that reopens at once backs off as any loss: only a device that has carried samples for
// a while starts the back-off again). The thread that uses the device (audio thread: output;
// input pump: input) does so only under `use`, which the device thread takes to put a device
// in or take it out.
struct SndDeviceSlot {
  // Keeps apart the thread that uses the device (the audio thread, or the input pump) and the
  // device thread, which puts it in and takes it out.
  std::mutex use;
  // From the loss (found by any thread) or a failed open until the device is open again: the
  // device is not ready, and nothing keys.
  std::atomic<bool> lost{false};
  // Open again (or at last, missing since the card's open), and not yet seen to carry a block
  // (output: one played; input: one captured): still out for the station as a lost one is, and
  // its return told once it carries one. One that goes before (a sink the server holds
  // suspended opens, but takes nothing and stalls) goes quietly: it never came back.
  std::atomic<bool> trying{false};
  // Guards `reason`: the device's own I/O thread says why it was lost, the device thread says
  // why it stalled and reads it.
  std::mutex mutex;
  std::string reason;
  // The open device's callbacks do nothing once this is false (a device given up on).
  std::shared_ptr<std::atomic<bool>> live;
  // The sound server said the device is there again: the device thread tries it at once.
  std::atomic<bool> announced{false};
  // The device thread's own: what to open ("alsa:pulse", "pulse:ab") and what is open, the
  // state (a loss not yet dealt with while it still reads ready), the retry and what was told.
  Resource<std::string> resource;
  bool stalled = false;     // the loss found is a stall (the device is still there)
  bool loss_told = false;   // the last loss was told: its return is told too
  bool first_open = false;  // the device on trial is the first to open since the card's open
  // Listens for the server's word that the device is back (a sound server's device only),
  // and when to look whether it still reaches its server.
  std::unique_ptr<AudioWatch> watch;
  int64_t watch_ns = INT64_MAX;
  // The open under way (threaded use), with the callbacks' flag of the device it opens.
  std::shared_ptr<SndPendingOpen> pending;
  std::shared_ptr<std::atomic<bool>> pending_live;
};

// Closes devices, waiting for them together at most kSndCloseLimitMs: one that hangs (its sound
// server stopped in the middle of an answer) is left to end on a thread of its own, its
// callbacks already silent. Each comes with its slot (for its callbacks' flag) and its name for
// the log ("output").
struct SndClosing {
  std::unique_ptr<AudioDevice> device;
  SndDeviceSlot* slot;
  const char* which;
};
void snd_close_bounded(std::vector<SndClosing> devices);
// Closes both devices at the card's close (bounded), an open under way given up.
void snd_close_devices();

struct SndHeader {
  AudioBuffer buffer;
  std::vector<int16_t> data;
  // Output: BLOCK_TAG_LAST / BLOCK_TAG_MORE, 0 once dealt with. Input: 1 while at the device
  // or waiting, 0 once processed (only then may the header go back to the device).
  std::atomic<int> tag{0};
  // Input: the device holds it (submitted, not yet handed back); a lost device's are freed.
  std::atomic<bool> at_device{false};
  // Output: when it was handed to the device (the stall check; the station's monotonic ns).
  std::atomic<int64_t> submitted_ns{0};
  bool carries = false;  // output: the block is part of a transmission (not idle silence)
  bool modem = false;    // output: a serial-tone modem block
};

struct SoundCardState {
  // The watches of lost devices end first (their threads wake the device thread), and an open
  // still under way is given up.
  ~SoundCardState();
  SoundCardAleHooks ale_hooks;
  SoundCardRxHooks rx_hooks;
  SoundCardRadioHooks radio_hooks;
  SoundCardDataLinkHooks data_link_hooks;
  SoundCardTraceHooks trace_hooks;
  SoundCardDeviceHooks device_hooks;
  // Device descriptions from the command line ("null", "wav:PATH", "alsa:NAME"); empty: the
  // ALSA device of the options.
  std::string input_spec;
  std::string output_spec;
  // Threads started by snd_open (false: a harness calls snd_step itself). On a simulated
  // clock the threads move only as the clock does: use auto-advance, or step mode.
  bool threaded = true;

  // Put in and taken out by the device thread (and by open and close, while the card's threads
  // are not running), each under its slot's `use`.
  std::unique_ptr<AudioDevice> input;
  std::unique_ptr<AudioDevice> output;
  SndDeviceSlot input_slot;
  SndDeviceSlot output_slot;
  std::string input_name;  // what was opened, for log lines and tests
  std::string output_name;
  std::array<SndHeader, kSndTxHeaders> tx;
  std::array<SndHeader, kSndRxHeaders> rx;
  int next_tx = 0;
  int next_rx = 0;
  int rx_at_device_wanted = 4;  // how many input headers the input device wants held
  LockedQueue* tx_done_queue = nullptr;
  LockedQueue* rx_data_queue = nullptr;
  LockedQueue* rx_process_queue = nullptr;

  // Set once open has finished (devices primed), cleared first at close: the threads' steps
  // do nothing outside that window.
  std::atomic<bool> running{false};
  std::atomic<int> audio_state{0};
  std::atomic<int> output_open{0};
  std::atomic<int> input_open{0};
  // The stall checks: when each device last handed a block back (the input: or started).
  std::atomic<int64_t> tx_last_done_ns{0};
  // ...and when the output device last asked for samples (a sound server's request).
  std::atomic<int64_t> tx_last_taken_ns{0};
  std::atomic<int64_t> rx_last_block_ns{0};
  // Blocks each device has handed back since it was opened.
  std::atomic<int> tx_blocks_since_open{0};
  std::atomic<int> rx_blocks_since_open{0};
  // The output device was put in place again: the audio thread writes its first blocks (under
  // the output's `use`).
  bool output_primed = true;
  int last_submitted_tag = BLOCK_TAG_LAST;
  int last_finished_tag = BLOCK_TAG_LAST;

  const int16_t* tone_tables = nullptr;  // kSndToneTables x kSndSymbolSamples
  const int16_t* burst = nullptr;        // kSndBurstSamples
  std::array<int16_t, kRxAudioBlockSamples + 8> rx8k{};
  std::array<int16_t, kRx9600BlockSamples + 8> rx9600{};

  // The serial-tone modem (made at the first open, kept for the station's life): the transmit
  // worker whose blocks the feed plays, the receiver fed at 9,600 Hz, and the two status texts.
  std::unique_ptr<M110TxWorker> m110_tx;
  std::unique_ptr<M110Receiver> m110_rx;
  // The transmit carrier, taken from the settings on the station's threads (at set-up and for
  // each message) and read by the worker: the worker never reaches the station's state, which
  // may already be gone while the sound card's state waits for the worker to end.
  std::shared_ptr<std::atomic<float>> m110_tx_carrier_step;
  std::string modem_rx_text;
  std::string modem_tx_text;
  // The receiver listens whether or not the modem is in the sound path: a serial-tone
  // transmission heard is channel activity. Its bytes go to the data link only for a reception
  // that began with the modem in the path (set on the audio thread; the engine's worker asks
  // whether one is under way). Heard: a reception under way, and the station's monotonic time
  // at the end of the last one (read by the engine's worker).
  std::atomic<bool> modem_rx_for_link{false};
  std::atomic<bool> modem_rx_on{false};
  std::atomic<int64_t> modem_rx_ended_ms{INT64_MIN};
  std::atomic<int> modem_rx_channel{-1};  // the channel the last reception began on
  // The last block that carried a serial-tone transmission whose preamble was not heard, and
  // its channel.
  std::atomic<int64_t> modem_signal_ms{INT64_MIN};
  std::atomic<int> modem_signal_channel{-1};
  // The channel the last received block was taken on (the audio thread's).
  int rx_block_channel = -1;
  // Feed: the last submitted block was an idle one (silence or the WAV player), a modem block
  // of a message whose last block has not gone yet, or the last block of a modem message.
  bool last_submitted_idle = true;
  bool modem_in_message = false;
  // Until then (monotonic ms) the next message to start is an answer in its slot, which does
  // not wait for the channel to be free (set by the sender, taken by the feed).
  std::atomic<int64_t> modem_answer_until_ms{INT64_MIN};
  // The next message's ask for the channel (SoundCardRadioHooks::ask_channel; the feed's): none
  // asked, held by the transmitter (`modem_channel_ticket`), let go, or given up (the answer
  // stored from the transmitter's thread for ask number `modem_channel_asks`). An abort since
  // (`modem_aborts` moved on) withdraws it: the next message asks anew.
  std::atomic<int> modem_channel{0};
  uint64_t modem_channel_ticket = 0;
  std::atomic<uint64_t> modem_channel_asks{0};
  int modem_wait_aborts = 0;
  bool last_finished_modem = false;
  // A serial-tone transmission's first block, held while the radio's keying sequence runs:
  // silence goes out until `modem_held_until_ns`; a KILL meanwhile (`modem_aborts` moved on)
  // drops it.
  bool modem_held = false;
  std::array<float, kModemBlockSamples> modem_held_block{};
  int64_t modem_held_until_ns = 0;
  int modem_held_aborts = 0;
  // The held block waits for the transmitter's answer to its key (`burst_answer`, which the
  // transmitter sets from its own thread; kBurstKeyPending until then) for a burst of
  // `burst_mode`. `burst_asks` numbers the keys asked, so that a late answer to an older one
  // is not taken.
  bool burst_waiting = false;
  int burst_mode = 0;
  std::atomic<int> burst_answer{0};
  std::atomic<uint64_t> burst_asks{0};
  // A modem transmission was cut: its end is still to be reported (under the output's `use`).
  bool modem_cut = false;
  std::atomic<int> modem_aborts{0};
  // From a modem transmission's start on the air (its keying) to its end, played or cut.
  std::atomic<bool> modem_on_air{false};

  // The threads block on these until a buffer is handed to them (by the device's completion,
  // or the pump for the audio thread) or the devices' next block falls due.
  Wakeup audio_wake;
  Wakeup pump_wake;
  // The device thread waits on this for a loss, a device's return, an open's end, or its next
  // check (shared with the opens under way, which may end after the card).
  std::shared_ptr<Wakeup> device_wake = std::make_shared<Wakeup>();
  // The pump found no free header to give the input device: the audio thread wakes it when
  // it frees one.
  std::atomic<bool> pump_short{false};
  // The input device is clock-driven (no thread of its own): the audio thread runs the
  // pump's step as well, so one wake per block serves both directions.
  std::atomic<bool> pump_in_audio{false};
  // Stepped use (snd_step): before this time on the station's clock a step has nothing to
  // do (no block falls due, nothing waits in the queues), so it returns at once.
  int64_t step_idle_until_ns = 0;
  StationThread audio_thread;
  StationThread pump_thread;
  StationThread device_thread;
  // Counters for tests and the status display.
  std::atomic<int64_t> tx_blocks{0};
  std::atomic<int64_t> rx_blocks_processed{0};
  std::atomic<int64_t> rx_blocks_dropped{0};
  std::atomic<int64_t> tx_ends{0};
  // The receive path's progress through what was captured, in frames: handed back filled by
  // the input device; taken by the audio thread (demodulated, or passed over while sending)
  // or lost on the way; and held by the device for want of a buffer, as the input pump last
  // saw it.
  std::atomic<int64_t> rx_frames_delivered{0};
  std::atomic<int64_t> rx_frames_taken{0};
  std::atomic<int64_t> rx_frames_at_device{0};
};

SoundCardState& sound_card();

// Opens the card: queues, tables, threads, the two devices (falling back to the default
// device, and to no device at all), the modem binding and the mixer. Returns 1.
int snd_open();
// Stops both devices and both threads, then frees the buffers, closes the mixer and
// destroys the queues.
int snd_close();

// The thread steps: one pass of the audio thread (finished output block, captured block)
// and of the input pump. A harness without threads calls snd_step() instead.
void snd_audio_step();
void snd_pump_step();
// The threads' loop bodies: a step, then, when nothing more waits, the wait for the next
// buffer or the devices' next block.
void snd_audio_pass();
void snd_pump_pass();
void snd_step();
// Completion function given to both devices: hands a finished header to its queue.
void snd_wave_callback(AudioDirection dir, AudioBuffer* buffer);

// Transmit feed: build and submit the next output block.
void snd_write_next_tx_block();
void snd_write_pcm_block(const int16_t* samples, int tag, bool carries);
void snd_write_burst_block(int tag);
// The 10 output headers of 40,000 bytes and the 10 input headers of 2,520 bytes; freed only
// once both devices and both threads have stopped.
void snd_alloc_tx_buffers();
void snd_alloc_rx_buffers();
void snd_free_buffers();
SndHeader* snd_next_tx_header();
// The next processed input header, round-robin; null when the audio thread still holds all.
SndHeader* snd_next_rx_header();
// Gives the input device one more buffer, when one is free; false when none was given.
bool snd_queue_rx_buffer();

int snd_audio_state();
// Whether a transmission's sound is under way: ALE words waiting or playing, a serial-tone
// transmission handed to the modem and not yet ended, a sound file played (any thread).
bool snd_transmission_under_way();
// How far the receive path has got through the captured sound, for a station whose receiver
// may lag the clock on a busy machine: the frames it has taken in since the card opened
// (demodulated, passed over while sending, or lost), and the frames captured that still wait
// for it (in the hand-over queues and at the device). Any thread.
int64_t snd_rx_frames_taken();
int64_t snd_rx_frames_waiting();
// Whether a device of the card is lost or missing (and not yet open again and carrying
// samples): the output, the input, or either. Any thread.
bool snd_output_lost();
bool snd_input_lost();
bool snd_device_lost();
// Whether the sound input is ready to hear (not lost, stalled or missing): nothing keys the
// transmitter while it is not, as while the output is not (any thread).
bool snd_input_ready();
bool snd_output_ready();
// The device thread's step: each direction's stall check, and a lost or missing device closed,
// logged and opened again when its retry falls due (or its server announced it). Its pass is
// the step and the wait for the next loss, return or check.
void snd_device_step();
void snd_device_pass();
// A device of its own thread that stopped taking (output) or delivering (input) samples is
// marked lost as stalled; true when it was (device thread).
bool snd_check_stall(AudioDirection dir);
// When the direction's stall check is next due (kWakeNever while none can be).
int64_t snd_stall_due_ns(AudioDirection dir);
// The device thread's next check, loss or retry on either direction.
int64_t snd_device_due_ns();
// Opens one direction at the card's open (a device that cannot be opened is missing, left to
// the device thread); the name opened goes to `opened_name`.
std::unique_ptr<AudioDevice> snd_open_device(AudioDirection dir, std::string* opened_name);
// An input device just opened gets the capture buffers it wants held (under the slot's `use`).
void snd_queue_input_buffers(AudioDevice& device);
// Input headers the input device holds now.
int snd_rx_headers_at_device();

// The serial-tone modem's binding to the card (called by snd_open): makes the transmit worker
// and the receiver once, switches both on, blank status texts.
void m110_setup();
// Whether the modem takes part in the sound path: TwxMode OFF (0) no, ALWAYS (2) yes, LINKED
// (1) while the ALE link is ready.
int m110_is_active();
// Queues one transmission of these bytes in this mode ("600S"); it goes out on its own, keyed
// and released, after any transmission before it. False for an unknown mode, an empty or
// over-long message, a full queue, or before the first open. One that opens an exchange
// waits for the channel to be free (modem/channel_access.h); `answer`: it is the answer due
// now to a transmission heard for this station, which goes in its slot.
bool m110_transmit(const uint8_t* data, std::size_t length, const std::string& mode, bool answer = false);
// Stops the modem's output at once (KILL): the message on the air and those waiting are
// dropped; the transmission ends with the blocks already handed to the device.
void m110_tx_abort();
// Ends the sound of the transmission under way at once, whatever it is: the ALE words waiting,
// the serial-tone modem's transmission and those queued behind it, a sound file played. The
// blocks the device holds are dropped (AudioDevice::drop), so the sound stops now, and end
// nothing; the end is reported now, as when a last block has played: the engine's end of
// transmission where words or a burst were sent, the modem's end to the data link. It releases no transmitter: the caller does
// (radio/keying.h transmission_end, which calls this first). Any thread but the audio thread.
void snd_end_transmission();
// Ends the reception under way (from any thread).
void m110_rx_reset();
// Whether a serial-tone transmission was heard on this channel: a reception under way, a
// transmission heard without its preamble in the last blocks, or either of them ended less
// than `within_ms` ago (from any thread).
bool m110_heard_within(int channel, int64_t within_ms);
// Whether a serial-tone reception (one begun with its preamble) is under way on this channel
// (from any thread).
bool m110_receiving(int channel);
// The same, for a reception that goes to the data link (begun with the modem in the sound
// path).
bool m110_receiving_for_link(int channel);
// Whether this station's serial-tone modem has a transmission under way: handed to the modem and
// not yet ended on the air (from any thread).
bool m110_tx_under_way();
// Interpolates one 4,000-sample modem block to 20,000 samples at 48 kHz and submits it.
void snd_write_modem_block(const float* block, int tag);
// The card's own steps for the modem (audio thread): whether its receiver takes input now; a
// 9,600 Hz input block for the receiver; the next modem block for the feed (false: none may
// go now); the start (keying, status text) and the end of a modem transmission on the air.
bool snd_m110_listening();
// One block of 8 kHz samples (at most FSK_RX_BLOCK_SAMPLES + 1) through the demodulator `fsk`,
// its results handed up to `hooks` as SoundCardRxHooks says; the station's own demodulator
// and the card's hooks without them.
void snd_fsk_rx_block(FskState& fsk, const SoundCardRxHooks& hooks, const int16_t* samples, int count);
void snd_fsk_rx_block(const int16_t* samples, int count);
// A received block for the serial-tone receiver, when snd_m110_listening() said it takes it.
void snd_m110_rx_block(const int16_t* samples, int count);
bool snd_m110_next_block(float* block, M110TxWorker::BlockInfo* info);
// Asks the transmitter to key for a serial-tone transmission; its answer comes to `burst_answer`
// (at once when the transmitter runs its queue on the calling thread), kBurstKeyPending until then.
inline constexpr int kBurstKeyPending = -2;
void snd_m110_ask_key();
// The transmitter's answer to the key of a transmission in `mode` (`lead_ms`: the ms its keying
// sequence still runs, or -1 when nothing was keyed: the transmission is then given up unplayed,
// its end reported); returns `lead_ms`.
int snd_m110_tx_started(int mode, int lead_ms);
void snd_m110_tx_ended();
int16_t snd_float_to_pcm16(float x);

// The options the card reads, one function each (the station database's accessors).
int snd_option_wave_in_device();
void snd_set_option_wave_in_device(int device);
int snd_option_wave_out_device();
void snd_set_option_wave_out_device(int device);
// The device chosen by its name: an ALSA name, or "pulse:NAME" for a sound server's; empty:
// the device number says.
std::string snd_option_wave_in_name();
std::string snd_option_wave_out_name();
int snd_option_twx_mode();
void snd_set_option_twx_mode(int mode);
int snd_option_tx_audio_level();
int snd_option_rx_audio_level();
void snd_set_option_tx_audio_level(int level);
void snd_set_option_rx_audio_level(int level);
int snd_option_mixer_input();
void snd_set_option_mixer_input(int source);

// Chooses the back ends (from vesk-ale-headless --audio-in/--audio-out); takes effect at the
// next open. 1 when the descriptions are well formed.
int snd_set_device_specs(const std::string& input_spec, const std::string& output_spec);
bool snd_device_spec_valid(const std::string& spec);

}  // namespace vesk
