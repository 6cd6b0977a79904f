#include "modem/sound_card.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>

#include "db/locked_queue.h"
#include "db/log.h"
#include "modem/aqc_burst.h"
#include "modem/fsk8.h"
#include "modem/sound_card_mixer.h"
#include "modem/wav_player.h"
#include "platform/station.h"

namespace vesk {

namespace {

struct OpenError {
  int result;
  const char* input;
  const char* output;
};

// Open results and the operator's warning for each.
constexpr OpenError kOpenErrors[] = {
    {AUDIO_ERR_BADDEVICEID, "Unable to Open Soundcard Input BADDEVICEID", "Unable to Open Soundcard Output BADDEVICEID"},
    {AUDIO_ERR_ALLOCATED, "Unable to Open Soundcard Input ALLOCATED", "Unable to Open Soundcard Output ALLOCATED"},
    {AUDIO_ERR_NODRIVER, "Unable to Open Soundcard Input NODRIVER", "Unable to Open Soundcard Output NODRIVER"},
    {AUDIO_ERR_NOMEM, "Unable to Open Soundcard Input NOMEM", "Unable to Open Soundcard Output NOMEM"},
    {AUDIO_ERR_INVALPARAM, "Unable to Open Soundcard Input INVALID PARAM", "Unable to Open Soundcard Output INVALID PARAM"},
    {AUDIO_ERR_BADFORMAT, "Unable to Open Soundcard Input BADFORMAT", "Unable to Open Soundcard Output BADFORMAT"},
    // A synchronous-only input still delivers its buffers: it counts as opened.
    {AUDIO_ERR_SYNC, nullptr, "Unable to Open Soundcard Output SYNC"},
};

const char* open_error_text(int result, AudioDirection dir) {
  for (const OpenError& e : kOpenErrors)
    if (e.result == result) return dir == AudioDirection::Input ? e.input : e.output;
  return nullptr;
}

const int16_t* silence_block() {
  static constexpr std::array<int16_t, kSndWordBlockSamples> kSilence{};
  return kSilence.data();
}

void warn(const std::string& text) { log_printf("%s\n", text.c_str()); }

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

SndDeviceLoss& loss_of(SoundCardState& sc, AudioDirection dir) {
  return dir == AudioDirection::Output ? sc.output_loss : sc.input_loss;
}

// The callbacks of a device about to be opened; they fall silent once the card gives up on it.
AudioCallbacks callbacks_for(AudioDirection dir) {
  Station* st = &station();
  auto live = std::make_shared<std::atomic<bool>>(true);
  loss_of(sound_card(), dir).live = live;
  AudioCallbacks cb;
  cb.done = [dir, st, live](AudioBuffer* b) {
    if (!live->load(std::memory_order_acquire)) return;
    StationScope scope(*st);
    snd_wave_callback(dir, b);
  };
  // A line that repeats is written once; its repeats are counted and written as one line
  // when another line comes or at most every kSndRepeatReportMs while they go on.
  struct Repeats {
    std::mutex mutex;
    std::string last;
    long count = 0;
    int64_t reported_ms = 0;
  };
  auto repeats = std::make_shared<Repeats>();
  cb.lost = [dir, st, live](const std::string& reason) {
    if (!live->load(std::memory_order_acquire)) return;
    StationScope scope(*st);
    SoundCardState& sc = sound_card();
    SndDeviceLoss& loss = dir == AudioDirection::Output ? sc.output_loss : sc.input_loss;
    {
      std::lock_guard<std::mutex> lock(loss.mutex);
      loss.reason = reason;
    }
    loss.lost.store(true, std::memory_order_release);
    // The audio thread also ends a serial-tone reception that lost its input.
    sc.audio_wake.notify();
    if (dir == AudioDirection::Input) sc.pump_wake.notify();
  };
  cb.log = [st, repeats, live](const std::string& line) {
    if (!live->load(std::memory_order_acquire)) return;
    StationScope scope(*st);
    const int64_t now = station().clock().mono_ms();
    std::string counted;
    long count = 0;
    {
      std::lock_guard<std::mutex> lock(repeats->mutex);
      if (line == repeats->last) {
        ++repeats->count;
        if (now - repeats->reported_ms < kSndRepeatReportMs) return;
      }
      counted = repeats->last;
      count = repeats->count;
      repeats->count = 0;
      repeats->reported_ms = now;
      repeats->last = line;
    }
    if (count > 0)
      log_printf("[%s][SOUNDCARD: %s (%ld MORE TIMES)]\n", log_time_stamp().c_str(), counted.c_str(), count);
    if (counted != line) log_printf("[%s][SOUNDCARD: %s]\n", log_time_stamp().c_str(), line.c_str());
  };
  return cb;
}

// The ALSA device the options choose for a direction: the name kept, else the device number
// (-1 the default; an older file's number is the Nth of ALSA's list). `label` says how the
// choice reads in a log line. Empty when the number names no device now.
std::string configured_alsa_name(AudioDirection dir, std::string* label) {
  const bool in = dir == AudioDirection::Input;
  const std::string name = in ? snd_option_wave_in_name() : snd_option_wave_out_name();
  if (!name.empty()) {
    *label = "alsa:" + name;
    return name;
  }
  const int number = in ? snd_option_wave_in_device() : snd_option_wave_out_device();
  const std::string listed = audio_alsa_device_name(number, dir);
  *label = listed.empty() ? "device " + std::to_string(number) : "alsa:" + listed;
  return listed;
}

// A lost or missing device of a sound server: its server's word that the device is there
// again brings the next try forward (the retry's wait may have grown to half a minute). Kept
// while the device is out; a watch whose server went away is made anew at the next try.
void watch_for_return(SoundCardState& sc, AudioDirection dir) {
  SndDeviceLoss& loss = loss_of(sc, dir);
  if (loss.watch && loss.watch->alive()) return;
  loss.watch.reset();
  // Both threads are woken: which one pumps the input is settled only once the devices opened.
  loss.watch = audio_watch_return(loss.spec, dir, [announced = &loss.announced, &sc] {
    announced->store(true, std::memory_order_release);
    sc.audio_wake.notify();
    sc.pump_wake.notify();
  });
}

// A device that could not be opened: lost from the start, named once, tried again when the
// retry falls due (on the thread that owns the direction).
void snd_mark_missing(AudioDirection dir, const std::string& spec, const std::string& reason) {
  SoundCardState& sc = sound_card();
  SndDeviceLoss& loss = loss_of(sc, dir);
  loss.spec = spec;
  loss.handled = true;
  loss.retry_ms = kSndReopenFirstMs;
  loss.reopen_ns = station().clock().mono_ns() + int64_t{loss.retry_ms} * 1000000;
  loss.lost.store(true, std::memory_order_release);
  watch_for_return(sc, dir);
  log_printf("[%s][SOUNDCARD: %s %s missing (%s): tried again until it opens]\n", log_time_stamp().c_str(),
             dir == AudioDirection::Input ? "input" : "output", spec.c_str(), reason.c_str());
}

// Opens one direction: the harness's device, a device named on the command line, or the
// ALSA device of the options. An ALSA device that cannot be opened is replaced by the default
// device, and a machine without any by no device, each logged with the device, the reason and
// what is used instead; the options keep what the operator chose.
std::unique_ptr<AudioDevice> open_device(AudioDirection dir, std::string* opened_name) {
  SoundCardState& sc = sound_card();
  Clock& clock = station().clock();
  const bool in = dir == AudioDirection::Input;
  const char* which = in ? "input" : "output";
  std::unique_ptr<AudioDevice> dev;
  int result = AUDIO_OK;
  std::string failure;  // each device that failed and why
  std::string reason;   // why the last one failed

  auto try_open = [&](std::unique_ptr<AudioDevice> d, const std::string& what) {
    if (!d) {
      result = AUDIO_ERR_BADDEVICEID;
      reason = "no such device";
      failure += (failure.empty() ? "" : "; ") + what + ": " + reason;
      return false;
    }
    result = d->open(callbacks_for(dir));
    const bool sync_input = result == AUDIO_ERR_SYNC && dir == AudioDirection::Input;
    if (result != AUDIO_OK && !sync_input) {
      reason = d->error().empty() ? std::string("cannot be opened") : d->error();
      failure += (failure.empty() ? "" : "; ") + d->name() + ": " + reason;
      return false;
    }
    dev = std::move(d);
    return true;
  };
  // The operator's warning with the device and the reason.
  auto warn_failure = [&] {
    if (const char* text = open_error_text(result, dir)) warn(std::string(text) + " (" + failure + ")");
  };

  const std::string& given = in ? sc.input_spec : sc.output_spec;
  const std::string kept = in ? snd_option_wave_in_name() : snd_option_wave_out_name();
  const std::string server = given.empty() ? kept : given;
  if (sc.device_hooks.make_device) {
    try_open(sc.device_hooks.make_device(dir), which);
  } else if (server.rfind("pulse:", 0) == 0) {
    // A sound server's device: none other is put in its place. Until it opens (the server
    // not up yet, the device not there) it is missing, tried again as a lost one is.
    if (!try_open(audio_device_create(server, dir, clock), server)) {
      warn_failure();
      snd_mark_missing(dir, server, reason);
      return nullptr;
    }
  } else {
    const std::string& spec = in ? sc.input_spec : sc.output_spec;
    if (!spec.empty() && spec.rfind("alsa:", 0) != 0) {
      try_open(audio_device_create(spec, dir, clock), spec);
    } else {
      std::string label;
      const std::string name = !spec.empty() ? spec.substr(5) : configured_alsa_name(dir, &label);
      if (!spec.empty()) label = spec;
      if (name.empty()) {
        result = AUDIO_ERR_BADDEVICEID;
        reason = "no such device";
        failure = label + ": " + reason;
      }
      if ((name.empty() || !try_open(audio_alsa_device(name, dir), label)) && name != "default") {
        const std::string why = reason;
        if (try_open(audio_alsa_device("default", dir), "alsa:default"))
          log_printf("[%s][SOUNDCARD: %s %s cannot be opened (%s): using alsa:default instead]\n",
                     log_time_stamp().c_str(), which, label.c_str(), why.c_str());
      }
      if (!dev) {
        warn_failure();
        log_printf("[%s][SOUNDCARD: no sound card %s, running without one]\n", log_time_stamp().c_str(), which);
        try_open(audio_null_device(dir, clock), "null");
        *opened_name = dev ? dev->name() : std::string();
        return dev;
      }
    }
  }
  if (!dev) {
    warn_failure();
    if (!sc.device_hooks.make_device)
      log_printf("[%s][SOUNDCARD: no sound card %s, running without one]\n", log_time_stamp().c_str(), which);
    return nullptr;
  }
  *opened_name = dev->name();
  log_printf("[%s][SOUNDCARD: %s %s]\n", log_time_stamp().c_str(), which, opened_name->c_str());
  return dev;
}

// When a lost device is next tried again (never while none is lost; at once while its loss
// is not yet dealt with).
int64_t snd_reopen_due_ns(SndDeviceLoss& loss) {
  if (!loss.lost.load(std::memory_order_acquire)) return kWakeNever;
  return loss.handled && !loss.announced.load(std::memory_order_acquire) ? loss.reopen_ns : 0;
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
  if (sc.output_open.load() && sc.output) due = sc.output->next_due_ns();
  if (sc.pump_in_audio && sc.input_open.load() && sc.input) due = std::min(due, sc.input->next_due_ns());
  due = std::min({due, snd_reopen_due_ns(sc.output_loss), snd_stall_due_ns(AudioDirection::Output)});
  if (sc.pump_in_audio)
    due = std::min({due, snd_reopen_due_ns(sc.input_loss), snd_stall_due_ns(AudioDirection::Input)});
  return due;
}

// Until when the card's steps have nothing to do: the next block due on either clock-driven
// device, while nothing waits in the queues and the input device has all its buffers
// (only the steps themselves hand the devices buffers). 0 when that cannot be told.
int64_t snd_idle_until_ns(SoundCardState& sc) {
  if (!sc.running.load(std::memory_order_acquire) || sc.pump_short.load(std::memory_order_acquire)) return 0;
  // An input that is not clock-driven is pumped apart from the audio steps.
  if (!sc.pump_in_audio || (sc.output && !sc.output->clock_driven())) return 0;
  return snd_audio_work_waiting(sc) ? 0 : snd_audio_due_ns(sc);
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
  snd_fsk_rx_block(fsk_state(), sc.rx_hooks, sc.rx8k.data(), n8);
  if (modem) snd_m110_rx_block(sc.rx9600.data(), n96);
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

// An input device just opened gets the capture buffers it wants held.
static void queue_input_buffers(SoundCardState& sc, AudioDevice& device) {
  sc.rx_at_device_wanted = std::clamp(device.input_buffers_wanted(), 1, kSndRxHeaders - 2);
  for (int i = 0; i < sc.rx_at_device_wanted; ++i) snd_queue_rx_buffer();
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
  sc.rx_at_device = 0;
  // The blocks a close left in the queues are gone: none waits. Taken only ever grows.
  sc.rx_frames_delivered.store(sc.rx_frames_taken.load());
  sc.rx_frames_at_device.store(0);
  // Before anything is sent the card counts as idle, so a transmission queued before the
  // open is seen to start and to end like any other.
  sc.last_submitted_tag = BLOCK_TAG_LAST;
  sc.last_finished_tag = BLOCK_TAG_LAST;

  sc.output_open = 0;
  sc.input_open = 0;
  for (SndDeviceLoss* loss : {&sc.input_loss, &sc.output_loss}) {
    loss->lost = false;
    loss->handled = false;
    loss->announced = false;
  }
  sc.tx_last_done_ns = 0;
  sc.rx_last_block_ns.store(station().clock().mono_ns(), std::memory_order_relaxed);
  sc.tx_blocks_since_open = 0;
  sc.rx_blocks_since_open = 0;
  sc.input_name.clear();
  sc.output_name.clear();
  sc.input = open_device(AudioDirection::Input, &sc.input_name);
  if (sc.input) {
    sc.input_open = 1;
    sc.input->start();
    queue_input_buffers(sc, *sc.input);
  }
  sc.output = open_device(AudioDirection::Output, &sc.output_name);
  // The levels are in place before the first block is written.
  if (sc.input && sc.output) mixer_setup(sc.input.get(), sc.output.get());
  if (sc.output) {
    sc.output_open = 1;
    sc.output->start();
    snd_write_next_tx_block();
    snd_write_next_tx_block();
  }

  // The threads start once the devices are open; their steps wait for `running` below.
  sc.pump_in_audio = !sc.input || sc.input->clock_driven();
  if (sc.threaded) {
    Station& st = station();
    sc.audio_thread.start(st, "audio", [] { snd_audio_pass(); }, [&sc] { sc.audio_wake.notify(); });
    if (!sc.pump_in_audio)
      sc.pump_thread.start(st, "audio-in", [] { snd_pump_pass(); }, [&sc] { sc.pump_wake.notify(); });
  }

  m110_setup();
  sc.audio_state = AUDIO_RX;
  sc.running.store(true, std::memory_order_release);
  sc.audio_wake.notify();
  sc.pump_wake.notify();
  return 1;
}

int snd_close() {
  SoundCardState& sc = sound_card();
  if (sc.tx_done_queue == nullptr) return 1;
  sc.step_idle_until_ns = 0;
  sc.running.store(false, std::memory_order_release);
  sc.audio_thread.request_stop();
  sc.pump_thread.request_stop();
  sc.audio_state = AUDIO_CLOSING;
  // The threads first (they alone use the devices, and no device call of theirs blocks),
  // then the devices (no completion runs once they are closed), and only then the buffers
  // the devices might still hold.
  sc.audio_thread.stop();
  sc.pump_thread.stop();
  sc.output_loss.watch.reset();
  sc.input_loss.watch.reset();
  sc.output_open = 0;
  sc.input_open = 0;
  {
    std::lock_guard<std::mutex> lock(sc.devices_mutex);
    snd_close_bounded(std::move(sc.output), sc.output_loss, "output");
    snd_close_bounded(std::move(sc.input), sc.input_loss, "input");
  }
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
  if (!sc.running.load(std::memory_order_acquire) || sc.input_loss.lost.load(std::memory_order_acquire)) return 0;
  // Taken is read first: what moves on in between can only add to the count, never hide a
  // block that waits.
  const int64_t taken = sc.rx_frames_taken.load(std::memory_order_relaxed);
  const int64_t queued = sc.rx_frames_delivered.load(std::memory_order_relaxed) - taken;
  return std::max<int64_t>(queued, 0) + sc.rx_frames_at_device.load(std::memory_order_relaxed);
}

bool snd_output_lost() { return sound_card().output_loss.lost.load(std::memory_order_acquire); }
bool snd_input_lost() { return sound_card().input_loss.lost.load(std::memory_order_acquire); }
bool snd_device_lost() { return snd_output_lost() || snd_input_lost(); }

namespace {

// The headers a lost device held are free again, and the card is idle: nothing is on the air.
void free_lost_headers(SoundCardState& sc, AudioDirection dir) {
  if (dir == AudioDirection::Output) {
    while (queue_pop(sc.tx_done_queue) != nullptr) {
    }
    for (SndHeader& h : sc.tx) {
      h.tag.store(0);
      h.at_device.store(false);
      h.carries = false;
      h.modem = false;
    }
    sc.last_submitted_tag = BLOCK_TAG_LAST;
    sc.last_finished_tag = BLOCK_TAG_LAST;
    sc.last_finished_modem = false;
    sc.last_submitted_idle = true;
    sc.modem_held = false;
    sc.audio_state = AUDIO_RX;
    return;
  }
  for (SndHeader& h : sc.rx)
    if (h.at_device.exchange(false)) h.tag.store(0, std::memory_order_release);
  sc.rx_at_device = 0;
}

// The device to open again: the harness's, or the one that was lost.
std::unique_ptr<AudioDevice> make_again(SoundCardState& sc, AudioDirection dir, const std::string& spec) {
  if (sc.device_hooks.make_device) return sc.device_hooks.make_device(dir);
  return audio_device_create(spec, dir, station().clock());
}

}  // namespace

void snd_service_lost(AudioDirection dir) {
  SoundCardState& sc = sound_card();
  const bool out = dir == AudioDirection::Output;
  SndDeviceLoss& loss = out ? sc.output_loss : sc.input_loss;
  std::unique_ptr<AudioDevice>& dev = out ? sc.output : sc.input;
  std::atomic<int>& open_flag = out ? sc.output_open : sc.input_open;
  const char* which = out ? "output" : "input";
  Clock& clock = station().clock();
  if (!loss.lost.load(std::memory_order_acquire)) return;
  if (!loss.handled) {
    loss.handled = true;
    open_flag = 0;
    // A transmission under way loses its transmitter first; the engine then ends it.
    if (out) call(sc.radio_hooks.ptt_off);
    std::string reason;
    {
      std::lock_guard<std::mutex> lock(loss.mutex);
      reason = loss.reason;
    }
    loss.spec = dev ? dev->name() : std::string();
    {
      // Once closed (or given up on), the device hands nothing back.
      std::lock_guard<std::mutex> lock(sc.devices_mutex);
      snd_close_bounded(std::move(dev), loss, which);
    }
    free_lost_headers(sc, dir);
    log_printf("[%s][SOUNDCARD: %s %s lost: %s]\n", log_time_stamp().c_str(), which, loss.spec.c_str(),
               reason.empty() ? "the device is gone" : reason.c_str());
    if (sc.device_hooks.lost_or_back) sc.device_hooks.lost_or_back(dir);
    loss.retry_ms = kSndReopenFirstMs;
    loss.reopen_ns = clock.mono_ns() + int64_t{loss.retry_ms} * 1000000;
    loss.announced = false;
    if (!sc.device_hooks.make_device) watch_for_return(sc, dir);
    return;
  }
  if (clock.mono_ns() < loss.reopen_ns && !loss.announced.load(std::memory_order_acquire)) return;
  loss.announced = false;
  std::unique_ptr<AudioDevice> again = make_again(sc, dir, loss.spec);
  if (!again || again->open(callbacks_for(dir)) != AUDIO_OK) {
    loss.retry_ms = std::min(2 * loss.retry_ms, kSndReopenLongestMs);
    loss.reopen_ns = clock.mono_ns() + int64_t{loss.retry_ms} * 1000000;
    if (!sc.device_hooks.make_device) watch_for_return(sc, dir);
    return;
  }
  loss.watch.reset();
  {
    std::lock_guard<std::mutex> lock(sc.devices_mutex);
    dev = std::move(again);
  }
  const bool first = (out ? sc.output_name : sc.input_name).empty();  // missing since the open
  (out ? sc.output_name : sc.input_name) = dev->name();
  loss.handled = false;
  open_flag = 1;
  dev->start();
  // A device missing at the start gets its levels now.
  if (first && sc.input && sc.output) mixer_setup(sc.input.get(), sc.output.get());
  if (out) {
    sc.tx_last_done_ns = 0;
    sc.tx_blocks_since_open = 0;
    snd_write_next_tx_block();
    snd_write_next_tx_block();
  } else {
    sc.rx_last_block_ns.store(clock.mono_ns(), std::memory_order_relaxed);
    sc.rx_blocks_since_open = 0;
    queue_input_buffers(sc, *dev);
  }
  loss.lost.store(false, std::memory_order_release);
  log_printf("[%s][SOUNDCARD: %s %s %s]\n", log_time_stamp().c_str(), which, dev->name().c_str(),
             first ? "opened" : "reopened");
  if (sc.device_hooks.lost_or_back) sc.device_hooks.lost_or_back(dir);
}

int64_t snd_stall_due_ns(AudioDirection dir) {
  SoundCardState& sc = sound_card();
  if (!sc.running.load(std::memory_order_acquire)) return kWakeNever;
  const bool out = dir == AudioDirection::Output;
  const std::unique_ptr<AudioDevice>& dev = out ? sc.output : sc.input;
  if (!(out ? sc.output_open : sc.input_open).load() || !dev || dev->clock_driven() ||
      loss_of(sc, dir).lost.load(std::memory_order_acquire))
    return kWakeNever;
  // Until a device has run steadily for a while (about two seconds' worth of blocks) it has
  // the longer start margin: a sound server may play a long piece of its own before it
  // follows a stream that just joined.
  const bool steady = out ? sc.tx_blocks_since_open.load(std::memory_order_acquire) >= 5
                          : sc.rx_blocks_since_open.load(std::memory_order_acquire) >= 80;
  const int64_t margin = int64_t{steady ? kSndStallMarginMs : kSndStallStartMarginMs} * 1000000;
  if (out) {
    // The oldest block the device holds plays after the block before it finished (or, handed
    // over after that, from its hand-over): it is done one block length later.
    const SndHeader* oldest = nullptr;
    for (const SndHeader& h : sc.tx)
      if (h.at_device.load(std::memory_order_acquire) && (oldest == nullptr || h.submitted_ns < oldest->submitted_ns))
        oldest = &h;
    if (oldest == nullptr) return kWakeNever;
    const int64_t from = std::max(oldest->submitted_ns, sc.tx_last_done_ns.load(std::memory_order_acquire));
    return from + int64_t{oldest->buffer.frames} * 1000000000 / kAudioRate + margin;
  }
  // A device holding buffers hands one back at least every capture period (well under half a
  // second for any device here).
  if (sc.rx_at_device == 0) return kWakeNever;
  return sc.rx_last_block_ns.load(std::memory_order_relaxed) + margin + kSndStallMarginMs * int64_t{500000};
}

bool snd_check_stall(AudioDirection dir) {
  const int64_t due = snd_stall_due_ns(dir);
  if (due == kWakeNever) return false;
  const int64_t now = station().clock().mono_ns();
  if (now < due) return false;
  SoundCardState& sc = sound_card();
  SndDeviceLoss& loss = loss_of(sc, dir);
  {
    std::lock_guard<std::mutex> lock(loss.mutex);
    loss.reason = std::string("stalled, ") + (dir == AudioDirection::Output ? "no samples taken" : "no samples captured") +
                  " for over " + std::to_string(kSndStallMarginMs / 1000) + " s past their time";
  }
  loss.lost.store(true, std::memory_order_release);
  return true;
}

// ---- callback, pump and audio thread ----

void snd_wave_callback(AudioDirection dir, AudioBuffer* buffer) {
  if (buffer == nullptr) return;
  SoundCardState& sc = sound_card();
  if (dir == AudioDirection::Input) {
    sc.rx[static_cast<std::size_t>(buffer->user)].at_device.store(false);
    sc.rx_frames_delivered.fetch_add(buffer->frames, std::memory_order_relaxed);
    sc.rx_last_block_ns.store(station().clock().mono_ns(), std::memory_order_relaxed);
    sc.rx_blocks_since_open.fetch_add(1, std::memory_order_acq_rel);
  } else {
    sc.tx[static_cast<std::size_t>(buffer->user)].at_device.store(false, std::memory_order_release);
    sc.tx_last_done_ns.store(station().clock().mono_ns(), std::memory_order_release);
    sc.tx_blocks_since_open.fetch_add(1, std::memory_order_acq_rel);
  }
  LockedQueue* q = dir == AudioDirection::Output ? sc.tx_done_queue : sc.rx_data_queue;
  // A full queue drops it.
  if ((q == nullptr || queue_push(q, buffer) == nullptr) && dir == AudioDirection::Input)
    sc.rx_frames_taken.fetch_add(buffer->frames, std::memory_order_relaxed);
  (dir == AudioDirection::Output || sc.pump_in_audio ? sc.audio_wake : sc.pump_wake).notify();
}

void snd_pump_step() {
  SoundCardState& sc = sound_card();
  if (!sc.running.load(std::memory_order_acquire)) return;
  snd_check_stall(AudioDirection::Input);
  if (sc.input_loss.lost.load(std::memory_order_acquire)) snd_service_lost(AudioDirection::Input);
  if (sc.input_open.load() && sc.input) sc.input->poll();
  bool handed = false;
  while (void* p = queue_pop(sc.rx_data_queue)) {
    --sc.rx_at_device;
    if (queue_push(sc.rx_process_queue, p) != nullptr) {
      handed = true;
    } else {
      // The hand-over is full: the block is lost and its header free again.
      sc.rx[static_cast<std::size_t>(static_cast<AudioBuffer*>(p)->user)].tag.store(0, std::memory_order_release);
      sc.rx_blocks_dropped++;
      sc.rx_frames_taken.fetch_add(static_cast<AudioBuffer*>(p)->frames, std::memory_order_relaxed);
    }
  }
  sc.rx_frames_at_device.store(sc.input_open.load() && sc.input ? sc.input->input_frames_waiting() : 0,
                               std::memory_order_relaxed);
  // One wake for what this pass handed over: the audio thread takes every block waiting.
  if (handed && !sc.pump_in_audio) sc.audio_wake.notify();
  // Keep the device supplied with processed buffers; when the audio thread still holds them
  // all, the device runs short and that capture is lost rather than overwriting a block.
  while (sc.rx_at_device < sc.rx_at_device_wanted && sc.input_open.load()) {
    const int before = sc.rx_at_device;
    snd_queue_rx_buffer();
    if (sc.rx_at_device == before) break;
  }
  sc.pump_short.store(sc.rx_at_device < sc.rx_at_device_wanted && sc.input_open.load(), std::memory_order_release);
}

void snd_audio_step() {
  SoundCardState& sc = sound_card();
  if (!sc.running.load(std::memory_order_acquire)) return;
  snd_check_stall(AudioDirection::Output);
  if (sc.output_loss.lost.load(std::memory_order_acquire)) snd_service_lost(AudioDirection::Output);
  // A serial-tone reception whose input is gone ends now, not when sound comes again.
  if (sc.input_loss.lost.load(std::memory_order_acquire) && sc.m110_rx) sc.m110_rx->end_lost();
  if (sc.output_open.load() && sc.output) sc.output->poll();
  if (auto* b = static_cast<AudioBuffer*>(queue_pop(sc.tx_done_queue))) {
    SndHeader& h = sc.tx[static_cast<std::size_t>(b->user)];
    snd_write_next_tx_block();
    // The end of a transmission: its last block has finished playing. That is a block
    // tagged last that carried the transmission, or the first idle block after blocks
    // tagged more (serial-tone modem blocks).
    if (h.tag == BLOCK_TAG_LAST && (h.carries || sc.last_finished_tag == BLOCK_TAG_MORE)) {
      call(sc.ale_hooks.post_tx_underrun);
      call(sc.radio_hooks.ptt_off);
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
  if (auto* b = static_cast<AudioBuffer*>(queue_pop(sc.rx_process_queue))) {
    SndHeader& h = sc.rx[static_cast<std::size_t>(b->user)];
    if (sc.audio_state.load() == AUDIO_RX) {
      process_rx_block(sc, &h);
      sc.rx_blocks_processed++;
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
    if (sc.input_open.load() && sc.input) due = sc.input->next_due_ns();
    due = std::min({due, snd_reopen_due_ns(sc.input_loss), snd_stall_due_ns(AudioDirection::Input)});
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
  }
}

void snd_alloc_rx_buffers() {
  SoundCardState& sc = sound_card();
  for (int i = 0; i < kSndRxHeaders; ++i) {
    SndHeader& h = sc.rx[static_cast<std::size_t>(i)];
    h.data.assign(kSndRxBlockSamples, 0);
    h.buffer = AudioBuffer{h.data.data(), kSndRxBlockSamples, 0, i};
    h.tag = 0;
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

void snd_queue_rx_buffer() {
  SoundCardState& sc = sound_card();
  if (!sc.input_open.load() || !sc.input) return;
  SndHeader* h = snd_next_rx_header();
  if (h == nullptr) return;
  h->at_device.store(true);
  if (sc.input->submit(&h->buffer)) {
    ++sc.rx_at_device;
  } else {
    h->at_device.store(false);
    h->tag.store(0, std::memory_order_relaxed);
  }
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
  h->submitted_ns = station().clock().mono_ns();
  h->at_device.store(true, std::memory_order_release);
  if (!sc.output->submit(&h->buffer)) h->at_device.store(false, std::memory_order_release);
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

// The held first block of a serial-tone transmission: silence while the radio's keying
// sequence runs, then the block. False when a KILL dropped it.
bool write_held_modem_block(SoundCardState& sc) {
  sc.modem_held = sc.modem_aborts.load() == sc.modem_held_aborts;
  if (!sc.modem_held) return false;
  if (station().clock().mono_ns() < sc.modem_held_until_ns) {
    snd_write_pcm_block(silence_block(), BLOCK_TAG_MORE, true);
    return true;
  }
  sc.modem_held = false;
  snd_write_modem_block(sc.modem_held_block.data(), BLOCK_TAG_MORE);
  return true;
}

// A serial-tone block. At the start of a transmission the transmitter is keyed first, and
// while the radio's keying sequence runs the block is held and silence goes out.
void write_modem_block(SoundCardState& sc, const float* block, const M110TxWorker::BlockInfo& info) {
  if (info.first && sc.last_submitted_tag != BLOCK_TAG_MORE) {
    const int lead_ms = snd_m110_tx_started(info.mode);
    if (lead_ms > 0) {
      std::copy_n(block, kModemBlockSamples, sc.modem_held_block.begin());
      sc.modem_held = true;
      sc.modem_held_until_ns = station().clock().mono_ns() + int64_t{lead_ms} * 1000000;
      sc.modem_held_aborts = sc.modem_aborts.load();
      snd_write_pcm_block(silence_block(), BLOCK_TAG_MORE, true);
      return;
    }
  }
  snd_write_modem_block(block, BLOCK_TAG_MORE);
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
    if (sc.modem_held && write_held_modem_block(sc)) {
      tag = BLOCK_TAG_MORE;
    } else if (snd_m110_next_block(block.data(), &info)) {
      tag = BLOCK_TAG_MORE;
      write_modem_block(sc, block.data(), info);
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
