#include "modem/sound_card.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>

#include "db/locked_queue.h"
#include "db/log.h"
#include "db/scan.h"
#include "modem/aqc_burst.h"
#include "modem/channel_access.h"
#include "modem/fsk8.h"
#include "modem/sound_card_mixer.h"
#include "modem/wav_player.h"
#include "platform/station.h"

namespace vesk {

namespace {

const int16_t* silence_block() {
  static constexpr std::array<int16_t, kSndWordBlockSamples> kSilence{};
  return kSilence.data();
}

void call(const std::function<void()>& f) {
  if (f) f();
}

int symbols_pending(SoundCardState& sc) {
  return sc.ale_hooks.tx_symbols_pending ? sc.ale_hooks.tx_symbols_pending() : ALE_TX_DRAINED;
}

int next_symbol(SoundCardState& sc) { return sc.ale_hooks.tx_next_symbol ? sc.ale_hooks.tx_next_symbol() : 9; }

// A tone table for a symbol value; values without a table play as silence.
const int16_t* tone_table(SoundCardState& sc, int symbol) {
  if (sc.tone_tables == nullptr || symbol < 0 || symbol >= kSndToneTables) return silence_block();
  return sc.tone_tables + symbol * kSndSymbolSamples;
}

// Whether blocks wait in the queues the audio steps empty (the captured ones too where the
// audio steps pump the input).
bool snd_audio_work_waiting(SoundCardState& sc) {
  return queue_count(sc.tx_done_queue) > 0 || queue_count(sc.rx_process_queue) > 0 ||
         (sc.pump_in_audio && queue_count(sc.rx_data_queue) > 0);
}

// The earliest next block due on the devices the audio steps serve (the input where they pump it).
int64_t snd_audio_due_ns(SoundCardState& sc) {
  int64_t due = kWakeNever;
  {
    std::lock_guard<std::mutex> lock(sc.output_slot.use);
    if (sc.output_open.load() && sc.output) due = sc.output->next_due_ns();
  }
  if (sc.pump_in_audio) {
    std::lock_guard<std::mutex> lock(sc.input_slot.use);
    if (sc.input_open.load() && sc.input) due = std::min(due, sc.input->next_due_ns());
  }
  return due;
}

// Until when the card's steps have nothing to do: the next block due on either clock-driven
// device or the device thread's next check, while nothing waits in the queues and the input
// device has all its buffers (only the steps themselves hand the devices buffers). 0 when that
// cannot be told.
int64_t snd_idle_until_ns(SoundCardState& sc) {
  if (!sc.running.load(std::memory_order_acquire) || sc.pump_short.load(std::memory_order_acquire)) return 0;
  // An input that is not clock-driven is pumped apart from the audio steps.
  if (!sc.pump_in_audio || (sc.output && !sc.output->clock_driven())) return 0;
  return snd_audio_work_waiting(sc) ? 0 : std::min(snd_audio_due_ns(sc), snd_device_due_ns());
}

void process_rx_block(SoundCardState& sc, SndHeader* h) {
  int n8 = 0, n96 = 0;
  // The serial-tone stream is filtered only for a receiver that takes it.
  const bool modem = snd_m110_listening();
  snd_decimate(h->data.data(), h->buffer.frames, sc.rx8k.data(), &n8, modem ? sc.rx9600.data() : nullptr, &n96);
  // The recording level where the card could not apply it (the decimator only picks samples).
  const float gain = mixer_state().rx_gain.load(std::memory_order_relaxed);
  mixer_scale(sc.rx8k.data(), n8, gain);
  mixer_scale(sc.rx9600.data(), n96, gain);
  FskState& fsk = fsk_state();
  snd_fsk_rx_block(fsk, sc.rx_hooks, sc.rx8k.data(), n8);
  // What is heard is charged to the channel it was heard on: after a retune the serial-tone
  // search fills its window anew before it reports a transmission.
  const int channel = db_current_channel_index();
  if (modem && channel != sc.rx_block_channel) sc.m110_rx->retuned();
  sc.rx_block_channel = channel;
  if (modem) snd_m110_rx_block(sc.rx9600.data(), n96);
  // What the block says of the channel, for the station's next opening of an exchange on it.
  const bool heard = fsk_tones_now(fsk) || fsk_is_word_synced(fsk) || m110_heard_within(channel, 0);
  channel_access_block(channel, station().clock().mono_ms(), false, heard);
}

}  // namespace

SoundCardState& sound_card() { return station().state<SoundCardState>(); }

void snd_fsk_rx_block(FskState& fsk, const SoundCardRxHooks& hooks, const int16_t* samples, int count) {
  if (hooks.record) hooks.record(samples, count);
  FskBlock block;
  fsk_block_start(fsk, block, samples, count);
  int totals_from = 0;  // the first in-band total not yet handed up
  const auto hand_up_totals = [&] {
    if (hooks.aqc_snr_add && block.next > totals_from)
      hooks.aqc_snr_add(&block.in_band_totals[totals_from], block.next - totals_from);
    totals_from = block.next;
  };
  FskSymbol symbol;
  while (fsk_block_to_symbol(fsk, block, hooks.symbol ? &symbol : nullptr)) {
    hand_up_totals();
    if (hooks.symbol) hooks.symbol(symbol);
    fsk_symbol_done(fsk);
  }
  hand_up_totals();
  fsk_block_done(fsk, block);
  if (hooks.vad_block) hooks.vad_block(block.samples.data(), block.count);
  if (hooks.audio_update) hooks.audio_update();
  if (hooks.dwell_tick) hooks.dwell_tick();
}

void snd_fsk_rx_block(const int16_t* samples, int count) {
  snd_fsk_rx_block(fsk_state(), sound_card().rx_hooks, samples, count);
}

int snd_audio_state() { return sound_card().audio_state.load(); }

bool snd_transmission_under_way() {
  SoundCardState& sc = sound_card();
  return sc.audio_state.load() == AUDIO_TX || symbols_pending(sc) == ALE_TX_SYMBOLS_WAITING || m110_tx_under_way() ||
         wav_player_busy();
}

int16_t snd_float_to_pcm16(float x) {
  if (x >= 0.0f) {
    const float v = x * 32767.0f;
    return static_cast<int16_t>(v >= 32767.0f ? 32767 : static_cast<int>(v));
  }
  // The bitwise complement of the magnitude: -1.0 reaches -32768, and -0.00001 gives -1.
  float m = -x * 32767.0f;
  if (!(m < 32767.0f)) m = 32767.0f;  // also NaN
  return static_cast<int16_t>(~static_cast<int>(m));
}


bool snd_device_spec_valid(const std::string& spec) {
  if (spec == "null") return true;
  if (spec.rfind("wav:", 0) == 0) return spec.size() > 4;
  if (spec.rfind("alsa:", 0) == 0) return spec.size() > 5;
  if (spec.rfind("pulse:", 0) == 0) return spec.size() > 6;
  return false;
}

int snd_set_device_specs(const std::string& input_spec, const std::string& output_spec) {
  if ((!input_spec.empty() && !snd_device_spec_valid(input_spec)) ||
      (!output_spec.empty() && !snd_device_spec_valid(output_spec)))
    return 0;
  SoundCardState& sc = sound_card();
  sc.input_spec = input_spec;
  sc.output_spec = output_spec;
  return 1;
}

// ---- open and close ----

int snd_open() {
  SoundCardState& sc = sound_card();
  if (sc.tx_done_queue != nullptr) snd_close();  // opening twice reopens
  sc.step_idle_until_ns = 0;
  sc.tx_done_queue = queue_create(kSndQueueSlots);
  sc.rx_process_queue = queue_create(kSndQueueSlots);
  sc.rx_data_queue = queue_create(kSndQueueSlots);

  call(sc.ale_hooks.vad_reset);
  FskState& fsk = fsk_state();
  fsk_init(fsk);
  fsk_build_tone_tables(fsk);
  sc.tone_tables = fsk.tone_tables.data();
  AqcBurstState& burst = aqc_burst_state();
  aqc_build_burst_waveform(burst.samples.data());
  sc.burst = burst.samples.data();

  snd_alloc_tx_buffers();
  snd_alloc_rx_buffers();
  sc.next_tx = sc.next_rx = 0;
  // The blocks a close left in the queues are gone: none waits. Taken only ever grows.
  sc.rx_frames_delivered.store(sc.rx_frames_taken.load());
  sc.rx_frames_at_device.store(0);
  // Before anything is sent the card counts as idle, so a transmission queued before the
  // open is seen to start and to end like any other.
  sc.last_submitted_tag = BLOCK_TAG_LAST;
  sc.last_finished_tag = BLOCK_TAG_LAST;

  sc.output_open = 0;
  sc.input_open = 0;
  for (SndDeviceSlot* slot : {&sc.input_slot, &sc.output_slot}) {
    slot->lost = false;
    slot->trying = false;
    slot->first_open = false;
    slot->announced = false;
    slot->stalled = false;
    slot->loss_told = false;
    slot->resource.life.restart();
  }
  sc.tx_last_done_ns = 0;
  sc.tx_last_taken_ns = 0;
  sc.rx_last_block_ns.store(station().clock().mono_ns(), std::memory_order_relaxed);
  sc.tx_blocks_since_open = 0;
  sc.rx_blocks_since_open = 0;
  sc.input_name.clear();
  sc.output_name.clear();
  sc.input = snd_open_device(AudioDirection::Input, &sc.input_name);
  if (sc.input) {
    sc.input_open = 1;
    sc.input->start();
    snd_queue_input_buffers(*sc.input);
  }
  sc.output = snd_open_device(AudioDirection::Output, &sc.output_name);
  // The levels are in place before the first block is written.
  if (sc.input && sc.output) mixer_setup(sc.input.get(), sc.output.get());
  if (sc.output) {
    sc.output_open = 1;
    sc.output->start();
    snd_write_next_tx_block();
    snd_write_next_tx_block();
  }
  sc.output_primed = true;

  // The threads start once the devices are open; their steps wait for `running` below.
  sc.pump_in_audio = !sc.input || sc.input->clock_driven();
  if (sc.threaded) {
    Station& st = station();
    sc.audio_thread.start(st, "audio", [] { snd_audio_pass(); }, [&sc] { sc.audio_wake.notify(); });
    if (!sc.pump_in_audio)
      sc.pump_thread.start(st, "audio-in", [] { snd_pump_pass(); }, [&sc] { sc.pump_wake.notify(); });
    sc.device_thread.start(st, "audio-dev", [] { snd_device_pass(); }, [&sc] { sc.device_wake->notify(); });
  }

  m110_setup();
  sc.audio_state = AUDIO_RX;
  sc.running.store(true, std::memory_order_release);
  sc.audio_wake.notify();
  sc.pump_wake.notify();
  sc.device_wake->notify();
  return 1;
}

int snd_close() {
  SoundCardState& sc = sound_card();
  if (sc.tx_done_queue == nullptr) return 1;
  sc.step_idle_until_ns = 0;
  sc.running.store(false, std::memory_order_release);
  sc.audio_thread.request_stop();
  sc.pump_thread.request_stop();
  sc.device_thread.request_stop();
  sc.audio_state = AUDIO_CLOSING;
  // The threads first (no device call of theirs blocks, and the device thread's close of a
  // lost device waits a bounded time), then the devices together, bounded, an open under way
  // given up (no completion runs once they are closed), and only then the buffers the
  // devices might still hold.
  sc.audio_thread.stop();
  sc.pump_thread.stop();
  sc.device_thread.stop();
  snd_close_devices();
  snd_free_buffers();
  mixer_close();
  queue_destroy(sc.tx_done_queue);
  queue_destroy(sc.rx_process_queue);
  queue_destroy(sc.rx_data_queue);
  sc.tx_done_queue = sc.rx_process_queue = sc.rx_data_queue = nullptr;
  return 1;
}

// ---- lost devices ----

int64_t snd_rx_frames_taken() { return sound_card().rx_frames_taken.load(std::memory_order_relaxed); }

int64_t snd_rx_frames_waiting() {
  const SoundCardState& sc = sound_card();
  if (!sc.running.load(std::memory_order_acquire) || sc.input_slot.lost.load(std::memory_order_acquire)) return 0;
  // Taken is read first: what moves on in between can only add to the count, never hide a
  // block that waits.
  const int64_t taken = sc.rx_frames_taken.load(std::memory_order_relaxed);
  const int64_t queued = sc.rx_frames_delivered.load(std::memory_order_relaxed) - taken;
  return std::max<int64_t>(queued, 0) + sc.rx_frames_at_device.load(std::memory_order_relaxed);
}

namespace {
bool slot_out(const SndDeviceSlot& slot) {
  return slot.lost.load(std::memory_order_acquire) || slot.trying.load(std::memory_order_acquire);
}
}  // namespace

bool snd_output_lost() { return slot_out(sound_card().output_slot); }
bool snd_input_lost() { return slot_out(sound_card().input_slot); }
bool snd_device_lost() { return snd_output_lost() || snd_input_lost(); }
bool snd_input_ready() { return !snd_input_lost(); }
bool snd_output_ready() { return !snd_output_lost(); }

// ---- callback, pump and audio thread ----

void snd_wave_callback(AudioDirection dir, AudioBuffer* buffer) {
  if (buffer == nullptr) return;
  SoundCardState& sc = sound_card();
  if (dir == AudioDirection::Input) {
    sc.rx[static_cast<std::size_t>(buffer->user)].at_device.store(false);
    sc.rx_frames_delivered.fetch_add(buffer->frames, std::memory_order_relaxed);
    sc.rx_last_block_ns.store(station().clock().mono_ns(), std::memory_order_relaxed);
    // Its first block ends its trial, and steady now the device thread's stall check takes the
    // shorter margin from here on.
    const int blocks = sc.rx_blocks_since_open.fetch_add(1, std::memory_order_acq_rel) + 1;
    if (blocks == kSndSteadyInputBlocks || (blocks == 1 && sc.input_slot.trying.load(std::memory_order_acquire)))
      sc.device_wake->notify();
  } else {
    sc.tx[static_cast<std::size_t>(buffer->user)].at_device.store(false, std::memory_order_release);
    sc.tx_last_done_ns.store(station().clock().mono_ns(), std::memory_order_release);
    const int blocks = sc.tx_blocks_since_open.fetch_add(1, std::memory_order_acq_rel) + 1;
    if (blocks == kSndSteadyOutputBlocks || (blocks == 1 && sc.output_slot.trying.load(std::memory_order_acquire)))
      sc.device_wake->notify();
  }
  LockedQueue* q = dir == AudioDirection::Output ? sc.tx_done_queue : sc.rx_data_queue;
  // A full queue drops it.
  if ((q == nullptr || queue_push(q, buffer) == nullptr) && dir == AudioDirection::Input)
    sc.rx_frames_taken.fetch_add(buffer->frames, std::memory_order_relaxed);
  // A device that fills several buffers at once (a sound server's piece of capture) wakes the
  // input pump once: a buffer that joins others still waiting finds the pump woken already,
  // and the pump takes every buffer waiting before it waits again.
  if (dir == AudioDirection::Input && !sc.pump_in_audio && q != nullptr && queue_count(q) > 1) return;
  (dir == AudioDirection::Output || sc.pump_in_audio ? sc.audio_wake : sc.pump_wake).notify();
}

void snd_pump_step() {
  SoundCardState& sc = sound_card();
  if (!sc.running.load(std::memory_order_acquire)) return;
  // The device thread puts the input device in place and takes it away under `use`.
  std::lock_guard<std::mutex> use(sc.input_slot.use);
  const bool open = sc.input_open.load() && sc.input;
  if (open) sc.input->poll();
  bool handed = false;
  while (void* p = queue_pop(sc.rx_data_queue)) {
    if (queue_push(sc.rx_process_queue, p) != nullptr) {
      handed = true;
    } else {
      // The hand-over is full: the block is lost and its header free again.
      sc.rx[static_cast<std::size_t>(static_cast<AudioBuffer*>(p)->user)].tag.store(0, std::memory_order_release);
      sc.rx_blocks_dropped++;
      sc.rx_frames_taken.fetch_add(static_cast<AudioBuffer*>(p)->frames, std::memory_order_relaxed);
    }
  }
  sc.rx_frames_at_device.store(open ? sc.input->input_frames_waiting() : 0, std::memory_order_relaxed);
  // One wake for what this pass handed over: the audio thread takes every block waiting.
  if (handed && !sc.pump_in_audio) sc.audio_wake.notify();
  // Keep the device supplied with processed buffers; when the audio thread still holds them
  // all, the device runs short and that capture is lost rather than overwriting a block.
  int held = snd_rx_headers_at_device();
  while (open && held < sc.rx_at_device_wanted && snd_queue_rx_buffer()) held = snd_rx_headers_at_device();
  sc.pump_short.store(open && held < sc.rx_at_device_wanted, std::memory_order_release);
}

// The output part of the audio step: the finished block's place taken by the next, and the
// end of a transmission seen. Under the output's `use`.
static void audio_output_step(SoundCardState& sc) {
  // A modem transmission cut (snd_end_transmission) ends as though its last block had played.
  if (sc.modem_cut) {
    sc.modem_cut = false;
    sc.modem_tx_text.clear();
    display_post_modem_text(sc.modem_rx_text, sc.modem_tx_text);
    if (sc.data_link_hooks.tx_cut) sc.data_link_hooks.tx_cut();
    else call(sc.data_link_hooks.tx_end);
  }
  if (!sc.output_open.load() || !sc.output) return;
  // A device put in place again is primed as at the open.
  if (!sc.output_primed) {
    sc.output_primed = true;
    snd_write_next_tx_block();
    snd_write_next_tx_block();
  }
  sc.output->poll();
  auto* b = static_cast<AudioBuffer*>(queue_pop(sc.tx_done_queue));
  if (b == nullptr) return;
  SndHeader& h = sc.tx[static_cast<std::size_t>(b->user)];
  snd_write_next_tx_block();
  // The end of a transmission: its last block has finished playing. That is a block
  // tagged last that carried the transmission, or the first idle block after blocks
  // tagged more (serial-tone modem blocks).
  if (h.tag == BLOCK_TAG_LAST && (h.carries || sc.last_finished_tag == BLOCK_TAG_MORE)) {
    call(sc.ale_hooks.post_tx_underrun);
    call(sc.radio_hooks.sound_drained);
    if (sc.last_finished_modem) snd_m110_tx_ended();
    sc.tx_ends++;
    sc.audio_state = AUDIO_RX;
  }
  if (h.tag == BLOCK_TAG_PLAYER) wav_player_block_played();
  sc.last_finished_tag = h.tag;
  sc.last_finished_modem = h.modem;
  h.tag.store(0, std::memory_order_relaxed);
  h.carries = false;
  h.modem = false;
}

namespace {
// The audio thread holds the output's `use` while it writes and ends blocks: an end asked from
// there (a step of radio control run behind a release) does not take it again.
thread_local bool tl_output_step = false;
}  // namespace

void snd_end_transmission() {
  SoundCardState& sc = sound_card();
  // What waits to be sent goes first, so that the feed takes nothing more of it.
  const bool words_waiting = symbols_pending(sc) == ALE_TX_SYMBOLS_WAITING;
  call(sc.ale_hooks.tx_flush);
  const bool modem_waiting = sc.m110_tx && sc.m110_tx->busy();
  m110_tx_abort();
  wav_player_stop();
  bool words = words_waiting, modem = modem_waiting, under_way = false;
  {
    std::unique_lock<std::mutex> use(sc.output_slot.use, std::defer_lock);
    if (!tl_output_step) use.lock();
    // The blocks at the device end nothing: they are dropped where they carry sound (the sound
    // ends with the transmission, not up to a second after its unkey) and come back as idle
    // ones.
    bool sounding = false;
    for (SndHeader& h : sc.tx) {
      const int tag = h.tag.load();
      if (tag != 0 && h.at_device.load(std::memory_order_acquire) && (h.carries || tag == BLOCK_TAG_PLAYER))
        sounding = true;
      if (tag == 0 || tag == BLOCK_TAG_PLAYER) continue;
      if (h.carries) (h.modem ? modem : words) = true;
      h.tag = BLOCK_TAG_LAST;
      h.carries = false;
      h.modem = false;
    }
    // A transmission whose end the feed was still to see: a modem message under way, held, or
    // its last block played and the idle block after it not yet.
    const bool modem_open = sc.modem_in_message || sc.modem_held || sc.last_submitted_tag == BLOCK_TAG_MORE ||
                            sc.last_finished_tag == BLOCK_TAG_MORE;
    if (modem_open && (sc.modem_in_message || sc.modem_held || sc.last_finished_modem)) modem = true;
    under_way = words || modem || modem_open || sc.audio_state.load() == AUDIO_TX;
    sc.modem_in_message = false;
    sc.modem_held = false;
    sc.last_submitted_tag = BLOCK_TAG_LAST;
    sc.last_submitted_idle = true;
    sc.last_finished_tag = BLOCK_TAG_LAST;
    sc.last_finished_modem = false;
    if (sounding && sc.output_open.load() && sc.output) sc.output->drop();
    if (!under_way) return;
    if (words) call(sc.ale_hooks.post_tx_underrun);
    // The modem's status text is the audio thread's: it clears it at its next step.
    if (modem) sc.modem_cut = true;
    sc.modem_on_air = false;
    sc.tx_ends++;
    if (sc.audio_state.load() == AUDIO_TX) sc.audio_state = AUDIO_RX;
  }
}

void snd_audio_step() {
  SoundCardState& sc = sound_card();
  if (!sc.running.load(std::memory_order_acquire)) return;
  // A serial-tone reception whose input is gone ends now, not when sound comes again.
  if (sc.input_slot.lost.load(std::memory_order_acquire) && sc.m110_rx) sc.m110_rx->end_lost();
  {
    // The device thread puts the output device in place and takes it away under `use`.
    std::lock_guard<std::mutex> use(sc.output_slot.use);
    tl_output_step = true;
    audio_output_step(sc);
    tl_output_step = false;
  }
  if (auto* b = static_cast<AudioBuffer*>(queue_pop(sc.rx_process_queue))) {
    SndHeader& h = sc.rx[static_cast<std::size_t>(b->user)];
    if (sc.audio_state.load() == AUDIO_RX) {
      process_rx_block(sc, &h);
      sc.rx_blocks_processed++;
    } else {
      // Deaf while it transmits: the channel is listened to again from the transmission's end.
      channel_access_block(db_current_channel_index(), station().clock().mono_ms(), true, false);
    }
    sc.rx_frames_taken.fetch_add(b->frames, std::memory_order_relaxed);
    h.tag.store(0, std::memory_order_release);
    // The header is free again: a pump that found none to give the device looks again.
    if (!sc.pump_in_audio && sc.pump_short.load(std::memory_order_acquire)) sc.pump_wake.notify();
  }
}

void snd_step() {
  SoundCardState& sc = sound_card();
  Clock& clock = station().clock();
  if (clock.mono_ns() < sc.step_idle_until_ns) return;
  snd_device_step();
  snd_pump_step();
  snd_audio_step();
  sc.step_idle_until_ns = snd_idle_until_ns(sc);
}

void snd_audio_pass() {
  SoundCardState& sc = sound_card();
  if (sc.pump_in_audio) snd_pump_step();
  snd_audio_step();
  Clock& clock = station().clock();
  int64_t due = kWakeNever;
  if (sc.running.load(std::memory_order_acquire)) {
    if (clock.real_time() && snd_audio_work_waiting(sc)) return;
    due = snd_audio_due_ns(sc);
  }
  sc.audio_wake.wait_until(clock, due);
}

void snd_pump_pass() {
  SoundCardState& sc = sound_card();
  snd_pump_step();
  Clock& clock = station().clock();
  int64_t due = kWakeNever;
  if (sc.running.load(std::memory_order_acquire)) {
    if (clock.real_time() && queue_count(sc.rx_data_queue) > 0) return;
    std::lock_guard<std::mutex> use(sc.input_slot.use);
    if (sc.input_open.load() && sc.input) due = sc.input->next_due_ns();
  }
  sc.pump_wake.wait_until(clock, due);
}

// ---- buffers ----

void snd_alloc_tx_buffers() {
  SoundCardState& sc = sound_card();
  for (int i = 0; i < kSndTxHeaders; ++i) {
    SndHeader& h = sc.tx[static_cast<std::size_t>(i)];
    h.data.assign(kSndTxBufferSamples, 0);
    h.buffer = AudioBuffer{h.data.data(), kSndTxBufferSamples, 0, i};
    h.tag = 0;
    h.carries = false;
    // What the device closed before held counts as held no longer (the stall check).
    h.at_device.store(false, std::memory_order_relaxed);
  }
}

void snd_alloc_rx_buffers() {
  SoundCardState& sc = sound_card();
  for (int i = 0; i < kSndRxHeaders; ++i) {
    SndHeader& h = sc.rx[static_cast<std::size_t>(i)];
    h.data.assign(kSndRxBlockSamples, 0);
    h.buffer = AudioBuffer{h.data.data(), kSndRxBlockSamples, 0, i};
    h.tag = 0;
    // The input pump gives the device buffers until it holds enough: one that held a header
    // when it was closed holds none now.
    h.at_device.store(false, std::memory_order_relaxed);
  }
}

void snd_free_buffers() {
  SoundCardState& sc = sound_card();
  for (auto* headers : {&sc.tx, &sc.rx}) {
    for (SndHeader& h : *headers) {
      h.data.clear();
      h.data.shrink_to_fit();
      h.buffer = AudioBuffer{};
      h.tag = 0;
    }
  }
}

SndHeader* snd_next_tx_header() {
  SoundCardState& sc = sound_card();
  SndHeader* h = &sc.tx[static_cast<std::size_t>(sc.next_tx)];
  sc.next_tx = (sc.next_tx + 1) % kSndTxHeaders;
  h->tag = 1;
  h->buffer.frames = kSndWordBlockSamples;
  return h;
}

SndHeader* snd_next_rx_header() {
  SoundCardState& sc = sound_card();
  for (int k = 0; k < kSndRxHeaders; ++k) {
    SndHeader* h = &sc.rx[static_cast<std::size_t>(sc.next_rx)];
    sc.next_rx = (sc.next_rx + 1) % kSndRxHeaders;
    if (h->tag.load(std::memory_order_acquire) != 0) continue;  // still with the audio thread
    h->tag.store(1, std::memory_order_relaxed);
    h->buffer.frames = 0;
    return h;
  }
  return nullptr;
}

bool snd_queue_rx_buffer() {
  SoundCardState& sc = sound_card();
  if (!sc.input_open.load() || !sc.input) return false;
  SndHeader* h = snd_next_rx_header();
  if (h == nullptr) return false;
  // The device's first buffer since it held none starts the device thread's stall check.
  const bool held = snd_rx_headers_at_device() > 0;
  h->at_device.store(true);
  if (!sc.input->submit(&h->buffer)) {
    h->at_device.store(false);
    h->tag.store(0, std::memory_order_relaxed);
    return false;
  }
  if (!held && !sc.input->clock_driven()) sc.device_wake->notify();
  return true;
}

// ---- transmit feed ----

namespace {

void submit_tx(SoundCardState& sc, SndHeader* h, int frames, int tag, bool carries) {
  h->tag = tag;
  h->carries = carries;
  h->buffer.frames = frames;
  // The output level where the card could not apply it.
  mixer_scale(h->data.data(), frames, mixer_state().tx_gain.load(std::memory_order_relaxed));
  sc.tx_blocks++;
  // The device's first block since it held none starts the device thread's stall check.
  bool held = false;
  for (const SndHeader& other : sc.tx) held = held || other.at_device.load(std::memory_order_acquire);
  h->submitted_ns.store(station().clock().mono_ns(), std::memory_order_relaxed);
  h->at_device.store(true, std::memory_order_release);
  if (!sc.output->submit(&h->buffer))
    h->at_device.store(false, std::memory_order_release);
  else if (!held && !sc.output->clock_driven())
    sc.device_wake->notify();
}

// The WAV player's next block, when it has one: submitted as a block of its own length.
bool write_player_block(SoundCardState& sc) {
  SndHeader* h = &sc.tx[static_cast<std::size_t>(sc.next_tx)];
  const int frames = wav_player_next_block(h->data.data(), kSndWordBlockSamples);
  if (frames <= 0) return false;
  snd_next_tx_header();
  submit_tx(sc, h, frames, BLOCK_TAG_PLAYER, false);
  return true;
}

}  // namespace

void snd_write_pcm_block(const int16_t* samples, int tag, bool carries) {
  SoundCardState& sc = sound_card();
  SndHeader* h = snd_next_tx_header();
  std::memcpy(h->data.data(), samples, sizeof(int16_t) * kSndWordBlockSamples);
  submit_tx(sc, h, kSndWordBlockSamples, tag, carries);
}

void snd_write_modem_block(const float* block, int tag) {
  SoundCardState& sc = sound_card();
  thread_local std::vector<float> wide(static_cast<std::size_t>(kSndModemOutSamples));
  snd_interpolate_by5(block, wide.data(), kModemBlockSamples);
  SndHeader* h = snd_next_tx_header();
  for (int i = 0; i < kSndModemOutSamples; ++i) h->data[static_cast<std::size_t>(i)] = snd_float_to_pcm16(wide[static_cast<std::size_t>(i)]);
  h->modem = true;
  submit_tx(sc, h, kSndModemOutSamples, tag, true);
}

void snd_write_burst_block(int tag) {
  SoundCardState& sc = sound_card();
  SndHeader* h = snd_next_tx_header();
  if (sc.burst != nullptr) {
    std::memcpy(h->data.data(), sc.burst, sizeof(int16_t) * kSndBurstSamples);
  } else {
    std::fill_n(h->data.data(), kSndBurstSamples, int16_t{0});
  }
  submit_tx(sc, h, kSndBurstSamples, tag, true);
}


namespace {

// The held first block of a serial-tone transmission: silence while the transmitter's answer to
// its key is awaited and while the radio's keying sequence runs, then the block. False when a
// KILL dropped it; a key refused ends the transmission there (`*tag` last, carrying nothing).
bool write_held_modem_block(SoundCardState& sc, int* tag, bool* carries) {
  sc.modem_held = sc.modem_aborts.load() == sc.modem_held_aborts;
  if (!sc.modem_held) {
    sc.burst_waiting = false;
    return false;
  }
  if (sc.burst_waiting) {
    const int answer = sc.burst_answer.load();
    if (answer == kBurstKeyPending) {
      snd_write_pcm_block(silence_block(), BLOCK_TAG_MORE, true);
      *tag = BLOCK_TAG_MORE;
      return true;
    }
    sc.burst_waiting = false;
    const int lead_ms = snd_m110_tx_started(sc.burst_mode, answer);
    if (lead_ms < 0) {
      sc.modem_held = false;
      *tag = BLOCK_TAG_LAST;
      *carries = false;
      snd_write_pcm_block(silence_block(), BLOCK_TAG_LAST, false);
      return true;
    }
    sc.modem_held_until_ns = station().clock().mono_ns() + int64_t{lead_ms} * 1000000;
  }
  *tag = BLOCK_TAG_MORE;
  if (station().clock().mono_ns() < sc.modem_held_until_ns) {
    snd_write_pcm_block(silence_block(), BLOCK_TAG_MORE, true);
    return true;
  }
  sc.modem_held = false;
  snd_write_modem_block(sc.modem_held_block.data(), BLOCK_TAG_MORE);
  return true;
}

// Holds the first block of a transmission: silence goes out instead until `until_ns`.
void hold_first_block(SoundCardState& sc, const float* block, int64_t until_ns) {
  std::copy_n(block, kModemBlockSamples, sc.modem_held_block.begin());
  sc.modem_held = true;
  sc.modem_held_until_ns = until_ns;
  sc.modem_held_aborts = sc.modem_aborts.load();
  snd_write_pcm_block(silence_block(), BLOCK_TAG_MORE, true);
}

// A serial-tone block. At the start of a transmission the transmitter is asked for its key
// first, and while its answer is awaited and the radio's keying sequence runs the block is held
// and silence goes out. False when the transmitter was not keyed: the transmission is given up,
// and idle silence goes out.
bool write_modem_block(SoundCardState& sc, const float* block, const M110TxWorker::BlockInfo& info) {
  if (info.first && sc.last_submitted_tag != BLOCK_TAG_MORE) {
    snd_m110_ask_key();
    const int answer = sc.burst_answer.load();
    if (answer == kBurstKeyPending) {
      sc.burst_waiting = true;
      sc.burst_mode = info.mode;
      hold_first_block(sc, block, INT64_MAX);
      return true;
    }
    const int lead_ms = snd_m110_tx_started(info.mode, answer);
    if (lead_ms < 0) {
      snd_write_pcm_block(silence_block(), BLOCK_TAG_LAST, false);
      return false;
    }
    if (lead_ms > 0) {
      hold_first_block(sc, block, station().clock().mono_ns() + int64_t{lead_ms} * 1000000);
      return true;
    }
  }
  snd_write_modem_block(block, BLOCK_TAG_MORE);
  return true;
}

}  // namespace

void snd_write_next_tx_block() {
  SoundCardState& sc = sound_card();
  if (!sc.output_open.load() || !sc.output) return;
  int tag;
  bool carries = true;
  std::array<float, kModemBlockSamples> block;
  M110TxWorker::BlockInfo info;
  if (symbols_pending(sc) == ALE_TX_DRAINED) {
    if (sc.modem_held && write_held_modem_block(sc, &tag, &carries)) {
    } else if (snd_m110_next_block(block.data(), &info)) {
      tag = BLOCK_TAG_MORE;
      if (!write_modem_block(sc, block.data(), info)) {
        tag = BLOCK_TAG_LAST;
        carries = false;
      }
    } else if (write_player_block(sc)) {
      tag = BLOCK_TAG_PLAYER;
      carries = false;
    } else {
      // Idle: silence.
      tag = BLOCK_TAG_LAST;
      carries = false;
      snd_write_pcm_block(silence_block(), tag, false);
    }
  } else {
    const int first = next_symbol(sc);
    if (first == ALE_TX_BURST_MARKER) {
      for (int i = 1; i < kSndSymbolsPerBlock; ++i) next_symbol(sc);
      tag = symbols_pending(sc) == ALE_TX_DRAINED ? BLOCK_TAG_LAST : BLOCK_TAG_MORE;
      snd_write_burst_block(tag);
    } else {
      SndHeader* h = snd_next_tx_header();
      int16_t* out = h->data.data();
      for (int i = 0; i < kSndSymbolsPerBlock; ++i) {
        const int symbol = i == 0 ? first : next_symbol(sc);
        std::memcpy(out + i * kSndSymbolSamples, tone_table(sc, symbol), sizeof(int16_t) * kSndSymbolSamples);
      }
      tag = symbols_pending(sc) == ALE_TX_DRAINED ? BLOCK_TAG_LAST : BLOCK_TAG_MORE;
      submit_tx(sc, h, kSndWordBlockSamples, tag, true);
    }
  }
  // The start of a transmission: the first block that carries one after an idle block, a
  // player block or the last block of an earlier transmission.
  if (carries && sc.last_submitted_tag != BLOCK_TAG_MORE) {
    sc.audio_state = AUDIO_TX;
    fsk_clear_display_bins(fsk_state());
    call(sc.rx_hooks.audio_update);
    call(sc.ale_hooks.reset_receiver);
  }
  sc.last_submitted_tag = tag;
  sc.last_submitted_idle = !carries;
}

}  // namespace vesk
