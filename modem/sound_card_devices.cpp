// The sound card's two devices and their lifecycle: each direction opened from the command line
// or the options, and the device thread that owns every loss and return (SndDeviceSlot). A
// device's I/O thread that finds it gone, the stall checks, and an open that failed at the start
// all leave it lost; the device thread alone then releases the transmitter, takes the device
// away from the thread that uses it, closes it (bounded), logs the loss once and opens it again
// (on a thread of its own, so that no wait on a device holds the card or its close). A device
// opened again is back only once it carries a block of samples.
#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include "db/locked_queue.h"
#include "db/log.h"
#include "modem/sound_card.h"
#include "modem/sound_card_mixer.h"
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

SndDeviceSlot& slot_of(SoundCardState& sc, AudioDirection dir) {
  return dir == AudioDirection::Output ? sc.output_slot : sc.input_slot;
}

std::unique_ptr<AudioDevice>& device_of(SoundCardState& sc, AudioDirection dir) {
  return dir == AudioDirection::Output ? sc.output : sc.input;
}

const char* which_of(AudioDirection dir) { return dir == AudioDirection::Output ? "output" : "input"; }

// The callbacks of a device about to be opened; they fall silent once `live` is false (the card
// gave up on the device).
AudioCallbacks callbacks_for(AudioDirection dir, const std::shared_ptr<std::atomic<bool>>& live) {
  Station* st = &station();
  AudioCallbacks cb;
  cb.done = [dir, st, live](AudioBuffer* b) {
    if (!live->load(std::memory_order_acquire)) return;
    StationScope scope(*st);
    snd_wave_callback(dir, b);
  };
  // A line that repeats is written once; its repeats are counted and written as one line
  // when another line comes or at most every kSndRepeatReportMs while they go on. Each device
  // has its own, which only its I/O thread uses.
  struct Repeats {
    std::string last;
    long count = 0;
    int64_t reported_ms = 0;
  };
  auto repeats = std::make_shared<Repeats>();
  if (dir == AudioDirection::Output)
    cb.taking = [st, live] {
      if (!live->load(std::memory_order_acquire)) return;
      StationScope scope(*st);
      sound_card().tx_last_taken_ns.store(station().clock().mono_ns(), std::memory_order_release);
    };
  cb.lost = [dir, st, live](const std::string& reason) {
    if (!live->load(std::memory_order_acquire)) return;
    StationScope scope(*st);
    SoundCardState& sc = sound_card();
    SndDeviceSlot& slot = slot_of(sc, dir);
    {
      std::lock_guard<std::mutex> lock(slot.mutex);
      slot.reason = reason;
    }
    slot.lost.store(true, std::memory_order_release);
    sc.device_wake->notify();
    // The audio thread ends a serial-tone reception that lost its input.
    if (dir == AudioDirection::Input) sc.audio_wake.notify();
  };
  cb.log = [st, repeats, live](const std::string& line) {
    if (!live->load(std::memory_order_acquire)) return;
    StationScope scope(*st);
    const int64_t now = station().clock().mono_ms();
    if (line == repeats->last) {
      ++repeats->count;
      if (now - repeats->reported_ms < kSndRepeatReportMs) return;
    }
    const std::string counted = repeats->last;
    const long count = repeats->count;
    repeats->count = 0;
    repeats->reported_ms = now;
    repeats->last = line;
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
// while the device is out; a watch that does not reach its server (the server not started yet,
// or gone) is made anew kSndWatchRetryMs later. A stalled device never left its server: its
// server would say at once that it is there, so only the back-off brings its next try.
void watch_for_return(SoundCardState& sc, AudioDirection dir) {
  SndDeviceSlot& slot = slot_of(sc, dir);
  slot.watch_ns = kWakeNever;
  if (slot.resource.life.state() == ResourceState::Stalled) {
    slot.watch.reset();
    return;
  }
  if (sc.device_hooks.make_device || slot.resource.wanted.rfind("pulse:", 0) != 0) return;
  slot.watch_ns = station().clock().mono_ns() + int64_t{kSndWatchRetryMs} * 1000000;
  if (slot.watch && slot.watch->alive()) return;
  slot.watch.reset();
  slot.watch = audio_watch_return(slot.resource.wanted, dir, [announced = &slot.announced, wake = sc.device_wake] {
    announced->store(true, std::memory_order_release);
    wake->notify();
  });
}

// A device that could not be opened at the start: lost from the start, named once, and left to
// the device thread, which tries it again as a lost one.
void mark_missing(AudioDirection dir, const std::string& spec, const std::string& reason) {
  SoundCardState& sc = sound_card();
  SndDeviceSlot& slot = slot_of(sc, dir);
  slot.resource.wanted = spec;
  slot.resource.open.clear();
  slot.lost.store(true, std::memory_order_release);
  slot.resource.life.went_out(ResourceState::Missing, station().clock().mono_ns());
  watch_for_return(sc, dir);
  slot.loss_told = slot.resource.life.tell(spec + " missing (" + reason + ")");
  if (slot.loss_told)
    log_printf("[%s][SOUNDCARD: %s %s missing (%s): tried again until it opens]\n", log_time_stamp().c_str(),
             which_of(dir), spec.c_str(), reason.c_str());
}

// The headers a lost device held are free again, and the card is idle: nothing is on the air.
// Under the slot's `use`.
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
    sc.modem_on_air = false;
    sc.audio_state = AUDIO_RX;
    return;
  }
  for (SndHeader& h : sc.rx)
    if (h.at_device.exchange(false)) h.tag.store(0, std::memory_order_release);
}

void note_carried(SoundCardState& sc, AudioDirection dir);

// The lost device taken away from the thread that used it, closed, and the loss told once for
// its reason: the transmitter is released first (nothing keys without either device), and the
// engine told after the line. A device lost on its trial was never back: the engine and the
// status have nothing new to hear.
void take_lost_device_away(SoundCardState& sc, AudioDirection dir) {
  SndDeviceSlot& slot = slot_of(sc, dir);
  const bool out = dir == AudioDirection::Output;
  const bool was_back = !slot.trying.exchange(false, std::memory_order_acq_rel);
  note_carried(sc, dir);  // what it carried up to its loss (a device of no thread of its own)
  slot.resource.life.went_out(slot.stalled ? ResourceState::Stalled : ResourceState::Lost, station().clock().mono_ns());
  slot.stalled = false;
  // Either device lost ends the transmission under way, its sound and its key.
  if (sc.radio_hooks.end_transmission) sc.radio_hooks.end_transmission();
  std::unique_ptr<AudioDevice> dev;
  {
    std::lock_guard<std::mutex> lock(slot.use);
    (out ? sc.output_open : sc.input_open) = 0;
    dev = std::move(device_of(sc, dir));
  }
  std::string reason;
  {
    std::lock_guard<std::mutex> lock(slot.mutex);
    reason = slot.reason;
  }
  if (dev) slot.resource.wanted = dev->name();
  slot.resource.open.clear();
  std::vector<SndClosing> closing;
  closing.push_back({std::move(dev), &slot, which_of(dir)});
  snd_close_bounded(std::move(closing));
  {
    // Once closed (or given up on), the device hands nothing back.
    std::lock_guard<std::mutex> lock(slot.use);
    free_lost_headers(sc, dir);
  }
  const std::string line = slot.resource.wanted + " lost: " + (reason.empty() ? "the device is gone" : reason);
  const bool told = slot.resource.life.tell(line);
  if (told) log_printf("[%s][SOUNDCARD: %s %s]\n", log_time_stamp().c_str(), which_of(dir), line.c_str());
  slot.loss_told = told || (!was_back && slot.loss_told);
  if (was_back && sc.device_hooks.lost_or_back) sc.device_hooks.lost_or_back(dir);
  slot.announced = false;
  watch_for_return(sc, dir);
}

// A device opened again (or, failed, null): put in place for the thread that uses it, which
// primes it, on trial until it carries a block; or tried again later after the back-off's next
// wait.
void finish_reopen(SoundCardState& sc, AudioDirection dir, std::unique_ptr<AudioDevice> dev,
                   std::shared_ptr<std::atomic<bool>> live) {
  SndDeviceSlot& slot = slot_of(sc, dir);
  const bool out = dir == AudioDirection::Output;
  if (!dev) {
    slot.resource.life.retry_failed(station().clock().mono_ns());
    watch_for_return(sc, dir);
    return;
  }
  slot.watch.reset();
  slot.watch_ns = kWakeNever;
  std::string& name = out ? sc.output_name : sc.input_name;
  const bool first = name.empty();  // missing since the open
  if (first) slot.first_open = true;
  name = dev->name();
  slot.resource.open = name;
  // A device missing at the start gets its levels now, before its first block.
  AudioDevice* other = device_of(sc, out ? AudioDirection::Input : AudioDirection::Output).get();
  if (first && other != nullptr) mixer_setup(out ? other : dev.get(), out ? dev.get() : other);
  dev->start();
  const int64_t now = station().clock().mono_ns();
  {
    std::lock_guard<std::mutex> lock(slot.use);
    device_of(sc, dir) = std::move(dev);
    slot.live = std::move(live);
    if (out) {
      sc.tx_last_done_ns = 0;
      sc.tx_last_taken_ns = 0;
      sc.tx_blocks_since_open = 0;
      sc.output_primed = false;
    } else {
      sc.rx_last_block_ns.store(now, std::memory_order_relaxed);
      sc.rx_blocks_since_open = 0;
      sc.rx_at_device_wanted = std::clamp(device_of(sc, dir)->input_buffers_wanted(), 1, kSndRxHeaders - 2);
    }
    (out ? sc.output_open : sc.input_open) = 1;
    slot.resource.life.ready(now);
    slot.trying.store(true, std::memory_order_release);
    slot.lost.store(false, std::memory_order_release);
  }
  // The thread that uses it primes it (the first output blocks, the input's buffers).
  (out || sc.pump_in_audio ? sc.audio_wake : sc.pump_wake).notify();
}

// The device on trial has carried its first block: it is back for the station. Its return is
// told when its loss was: a device that goes again before it has worked for a while goes and
// comes back quietly.
void end_trial(SoundCardState& sc, AudioDirection dir) {
  SndDeviceSlot& slot = slot_of(sc, dir);
  slot.trying.store(false, std::memory_order_release);
  if (slot.first_open || slot.loss_told)
    log_printf("[%s][SOUNDCARD: %s %s %s]\n", log_time_stamp().c_str(), which_of(dir),
               (dir == AudioDirection::Output ? sc.output_name : sc.input_name).c_str(),
               slot.first_open ? "opened" : "reopened");
  slot.first_open = false;
  slot.loss_told = false;
  if (sc.device_hooks.lost_or_back) sc.device_hooks.lost_or_back(dir);
}

// Whether the direction's device has carried a block since it was put in place.
bool carried_a_block(const SoundCardState& sc, AudioDirection dir) {
  return (dir == AudioDirection::Output ? sc.tx_blocks_since_open : sc.rx_blocks_since_open)
             .load(std::memory_order_acquire) > 0;
}

// Opens the lost device again: threaded, on a thread of its own that tells the device thread
// when it is done; stepped (a harness), here.
void start_reopen(SoundCardState& sc, AudioDirection dir) {
  SndDeviceSlot& slot = slot_of(sc, dir);
  slot.announced = false;
  slot.resource.life.opening();
  // An ALSA device is looked up in ALSA's configuration read afresh: a sound server started since
  // the last try may be its "default" now.
  if (!sc.device_hooks.make_device && slot.resource.wanted.rfind("alsa:", 0) == 0) audio_alsa_reread_config();
  std::unique_ptr<AudioDevice> dev = sc.device_hooks.make_device
                                         ? sc.device_hooks.make_device(dir)
                                         : audio_device_create(slot.resource.wanted, dir, station().clock());
  if (!dev) return finish_reopen(sc, dir, nullptr, nullptr);
  auto live = std::make_shared<std::atomic<bool>>(true);
  AudioCallbacks callbacks = callbacks_for(dir, live);
  if (!sc.threaded || dev->clock_driven()) {
    const bool opened = dev->open(std::move(callbacks)) == AUDIO_OK;
    return finish_reopen(sc, dir, opened ? std::move(dev) : nullptr, std::move(live));
  }
  auto pending = std::make_shared<SndPendingOpen>();
  slot.pending = pending;
  slot.pending_live = live;
  std::thread([pending, dev = std::move(dev), callbacks = std::move(callbacks), wake = sc.device_wake]() mutable {
    const int result = dev->open(std::move(callbacks));
    bool kept = false;
    {
      std::lock_guard<std::mutex> lock(pending->mutex);
      pending->done = true;
      pending->result = result;
      if (!pending->abandoned) {
        pending->device = std::move(dev);
        kept = true;
      }
    }
    if (kept)
      wake->notify();
    else if (result == AUDIO_OK)
      dev->close();
  }).detach();
}

// The open under way, once it has ended: its device put in place, or tried again later.
void collect_reopen(SoundCardState& sc, AudioDirection dir) {
  SndDeviceSlot& slot = slot_of(sc, dir);
  std::unique_ptr<AudioDevice> dev;
  int result = AUDIO_OK;
  {
    std::lock_guard<std::mutex> lock(slot.pending->mutex);
    if (!slot.pending->done) return;
    result = slot.pending->result;
    dev = std::move(slot.pending->device);
  }
  slot.pending.reset();
  std::shared_ptr<std::atomic<bool>> live = std::move(slot.pending_live);
  finish_reopen(sc, dir, result == AUDIO_OK ? std::move(dev) : nullptr, std::move(live));
}

// An open still under way is given up: its device, once open, is closed by its own thread.
void abandon_reopen(SndDeviceSlot& slot) {
  if (!slot.pending) return;
  if (slot.pending_live) slot.pending_live->store(false, std::memory_order_release);
  std::unique_ptr<AudioDevice> opened;
  {
    std::lock_guard<std::mutex> lock(slot.pending->mutex);
    slot.pending->abandoned = true;
    if (slot.pending->result == AUDIO_OK) opened = std::move(slot.pending->device);
  }
  slot.pending.reset();
  slot.pending_live.reset();
  if (opened) {
    std::vector<SndClosing> closing;
    closing.push_back({std::move(opened), nullptr, "reopened"});
    snd_close_bounded(std::move(closing));
  }
}

// A loss found that the device thread has not dealt with yet: the device still reads as open.
bool loss_to_deal_with(SndDeviceSlot& slot) {
  const ResourceState state = slot.resource.life.state();
  return slot.lost.load(std::memory_order_acquire) && (state == ResourceState::Ready || state == ResourceState::SettingUp);
}

// When the direction's device thread has a lost device to deal with (never while none is lost,
// or while an open of it is under way; at once while its loss is not yet dealt with).
int64_t reopen_due_ns(SndDeviceSlot& slot) {
  if (!slot.lost.load(std::memory_order_acquire) || slot.pending) return kWakeNever;
  if (loss_to_deal_with(slot) || slot.announced.load(std::memory_order_acquire)) return 0;
  return std::min(slot.resource.life.retry_due_ns(), slot.watch_ns);
}

// A device that has handed back blocks steadily since it opened (about two seconds' worth) has
// carried samples: its next loss backs off from the first wait again, and is told.
void note_carried(SoundCardState& sc, AudioDirection dir) {
  SndDeviceSlot& slot = slot_of(sc, dir);
  if (!slot.resource.life.ready()) return;
  const bool out = dir == AudioDirection::Output;
  const bool steady = out ? sc.tx_blocks_since_open.load(std::memory_order_acquire) >= kSndSteadyOutputBlocks
                          : sc.rx_blocks_since_open.load(std::memory_order_acquire) >= kSndSteadyInputBlocks;
  if (steady) slot.resource.life.worked();
}

}  // namespace

SoundCardState::~SoundCardState() {
  for (SndDeviceSlot* slot : {&input_slot, &output_slot}) {
    slot->watch.reset();
    abandon_reopen(*slot);
  }
}

int snd_rx_headers_at_device() {
  int held = 0;
  for (const SndHeader& h : sound_card().rx) held += h.at_device.load(std::memory_order_acquire) ? 1 : 0;
  return held;
}

void snd_queue_input_buffers(AudioDevice& device) {
  SoundCardState& sc = sound_card();
  sc.rx_at_device_wanted = std::clamp(device.input_buffers_wanted(), 1, kSndRxHeaders - 2);
  for (int i = 0; i < sc.rx_at_device_wanted; ++i) snd_queue_rx_buffer();
}

// Opens one direction: the harness's device, a device named on the command line, or the
// ALSA device of the options. A device chosen by its name (ALSA's or a sound server's) that
// cannot be opened is missing: logged with the reason, no other device put in its place, and
// tried again by the device thread. A device number that names no device now is replaced by the
// default device, logged with the reason; the options keep what the operator chose.
std::unique_ptr<AudioDevice> snd_open_device(AudioDirection dir, std::string* opened_name) {
  SoundCardState& sc = sound_card();
  SndDeviceSlot& slot = slot_of(sc, dir);
  Clock& clock = station().clock();
  const bool in = dir == AudioDirection::Input;
  const char* which = which_of(dir);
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
    auto live = std::make_shared<std::atomic<bool>>(true);
    result = d->open(callbacks_for(dir, live));
    const bool sync_input = result == AUDIO_ERR_SYNC && dir == AudioDirection::Input;
    if (result != AUDIO_OK && !sync_input) {
      reason = d->error().empty() ? std::string("cannot be opened") : d->error();
      failure += (failure.empty() ? "" : "; ") + d->name() + ": " + reason;
      return false;
    }
    slot.live = std::move(live);
    dev = std::move(d);
    return true;
  };
  // The operator's warning with the device and the reason.
  auto warn_failure = [&] {
    if (const char* text = open_error_text(result, dir)) log_printf("%s (%s)\n", text, failure.c_str());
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
      mark_missing(dir, server, reason);
      return nullptr;
    }
  } else {
    const std::string& spec = given;
    if (!spec.empty() && spec.rfind("alsa:", 0) != 0) {
      try_open(audio_device_create(spec, dir, clock), spec);
    } else {
      // An ALSA device chosen by its name (a radio's own sound card that is not switched on yet,
      // a sound server's plugin whose server has not started) is that device or none: until it
      // opens it is missing, tried again as a lost one is, and nothing keys. Only a device
      // number that names no device now (an older file's place in ALSA's list) gives way to
      // the default device.
      std::string label;
      const bool by_number = spec.empty() && kept.empty();
      std::string name = !spec.empty() ? spec.substr(5) : configured_alsa_name(dir, &label);
      if (!spec.empty()) label = spec;
      if (name.empty()) {
        result = AUDIO_ERR_BADDEVICEID;
        reason = "no such device";
        failure = label + ": " + reason;
      }
      if ((name.empty() || !try_open(audio_alsa_device(name, dir), label)) && by_number && name != "default") {
        const std::string why = reason;
        name = "default";
        if (try_open(audio_alsa_device(name, dir), "alsa:default"))
          log_printf("[%s][SOUNDCARD: %s %s cannot be opened (%s): using alsa:default instead]\n",
                     log_time_stamp().c_str(), which, label.c_str(), why.c_str());
      }
      if (!dev) {
        warn_failure();
        mark_missing(dir, "alsa:" + name, reason);
        return nullptr;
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
  slot.resource.wanted = slot.resource.open = dev->name();
  slot.resource.life.ready(clock.mono_ns());
  log_printf("[%s][SOUNDCARD: %s %s]\n", log_time_stamp().c_str(), which, opened_name->c_str());
  return dev;
}

// ---- stalls ----

int64_t snd_stall_due_ns(AudioDirection dir) {
  SoundCardState& sc = sound_card();
  if (!sc.running.load(std::memory_order_acquire)) return kWakeNever;
  const bool out = dir == AudioDirection::Output;
  SndDeviceSlot& slot = slot_of(sc, dir);
  const std::unique_ptr<AudioDevice>& dev = device_of(sc, dir);
  if (!(out ? sc.output_open : sc.input_open).load() || !dev || dev->clock_driven() ||
      slot.lost.load(std::memory_order_acquire))
    return kWakeNever;
  // Until a device has run steadily for a while (about two seconds' worth of blocks) it has
  // the longer start margin: a sound server may play a long piece of its own before it
  // follows a stream that just joined.
  const bool steady = out ? sc.tx_blocks_since_open.load(std::memory_order_acquire) >= kSndSteadyOutputBlocks
                          : sc.rx_blocks_since_open.load(std::memory_order_acquire) >= kSndSteadyInputBlocks;
  const int64_t margin = int64_t{steady ? kSndStallMarginMs : kSndStallStartMarginMs} * 1000000;
  if (out) {
    // The oldest block the device holds plays after the block before it finished (or, handed
    // over after that, from its hand-over): it is done one block length later. The audio
    // thread hands blocks over under `use`.
    std::lock_guard<std::mutex> lock(slot.use);
    const SndHeader* oldest = nullptr;
    int64_t oldest_ns = 0;
    for (const SndHeader& h : sc.tx) {
      if (!h.at_device.load(std::memory_order_acquire)) continue;
      const int64_t at = h.submitted_ns.load(std::memory_order_relaxed);
      if (oldest == nullptr || at < oldest_ns) {
        oldest = &h;
        oldest_ns = at;
      }
    }
    if (oldest == nullptr) return kWakeNever;
    const int64_t from = std::max(oldest_ns, sc.tx_last_done_ns.load(std::memory_order_acquire));
    // A device that still asks for samples takes them, however late its buffers come back (a
    // sound server slow to answer on a loaded machine): the margin counts from its last ask.
    return std::max(from + int64_t{oldest->buffer.frames} * 1000000000 / kAudioRate,
                    sc.tx_last_taken_ns.load(std::memory_order_acquire)) +
           margin;
  }
  // A device holding buffers hands one back at least every capture period (well under half a
  // second for any device here).
  if (snd_rx_headers_at_device() == 0) return kWakeNever;
  return sc.rx_last_block_ns.load(std::memory_order_relaxed) + margin + kSndStallMarginMs * int64_t{500000};
}

bool snd_check_stall(AudioDirection dir) {
  const int64_t due = snd_stall_due_ns(dir);
  if (due == kWakeNever) return false;
  const int64_t now = station().clock().mono_ns();
  if (now < due) return false;
  SoundCardState& sc = sound_card();
  SndDeviceSlot& slot = slot_of(sc, dir);
  {
    std::lock_guard<std::mutex> lock(slot.mutex);
    slot.reason = std::string("stalled, ") + (dir == AudioDirection::Output ? "no samples taken" : "no samples captured") +
                  " for over " + std::to_string(kSndStallMarginMs / 1000) + " s past their time";
  }
  slot.stalled = true;
  slot.lost.store(true, std::memory_order_release);
  // The audio thread ends a serial-tone reception that lost its input.
  if (dir == AudioDirection::Input) sc.audio_wake.notify();
  return true;
}

// ---- the device thread ----

void snd_device_step() {
  SoundCardState& sc = sound_card();
  if (!sc.running.load(std::memory_order_acquire)) return;
  Clock& clock = station().clock();
  for (AudioDirection dir : {AudioDirection::Output, AudioDirection::Input}) {
    SndDeviceSlot& slot = slot_of(sc, dir);
    snd_check_stall(dir);
    if (!slot.lost.load(std::memory_order_acquire)) {
      if (slot.trying.load(std::memory_order_acquire) && carried_a_block(sc, dir)) end_trial(sc, dir);
      note_carried(sc, dir);
      continue;
    }
    if (loss_to_deal_with(slot)) {
      take_lost_device_away(sc, dir);
    } else if (slot.pending) {
      collect_reopen(sc, dir);
    } else if (slot.resource.life.retry_due(clock.mono_ns()) || slot.announced.load(std::memory_order_acquire)) {
      start_reopen(sc, dir);
    } else if (clock.mono_ns() >= slot.watch_ns) {
      watch_for_return(sc, dir);
    }
  }
}

int64_t snd_device_due_ns() {
  SoundCardState& sc = sound_card();
  if (!sc.running.load(std::memory_order_acquire)) return kWakeNever;
  return std::min({reopen_due_ns(sc.output_slot), reopen_due_ns(sc.input_slot), snd_stall_due_ns(AudioDirection::Output),
                   snd_stall_due_ns(AudioDirection::Input)});
}

void snd_device_pass() {
  SoundCardState& sc = sound_card();
  snd_device_step();
  sc.device_wake->wait_until(station().clock(), snd_device_due_ns());
}

// ---- closing ----

void snd_close_bounded(std::vector<SndClosing> devices) {
  std::vector<std::future<void>> closed;
  std::vector<std::pair<const char*, std::string>> names;
  for (SndClosing& c : devices) {
    if (!c.device) continue;
    if (c.slot != nullptr && c.slot->live) c.slot->live->store(false, std::memory_order_release);
    if (c.device->clock_driven()) {
      c.device->close();
      continue;
    }
    names.emplace_back(c.which, c.device->name());
    auto done = std::make_shared<std::promise<void>>();
    closed.push_back(done->get_future());
    std::thread([d = std::move(c.device), done]() mutable {
      d->close();
      d.reset();
      done->set_value();
    }).detach();
  }
  const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(kSndCloseLimitMs);
  for (std::size_t i = 0; i < closed.size(); ++i)
    if (closed[i].wait_until(limit) != std::future_status::ready)
      log_printf("[%s][SOUNDCARD: %s %s does not close: left behind]\n", log_time_stamp().c_str(), names[i].first,
                 names[i].second.c_str());
}

void snd_close_devices() {
  SoundCardState& sc = sound_card();
  for (SndDeviceSlot* slot : {&sc.output_slot, &sc.input_slot}) {
    slot->watch.reset();
    slot->watch_ns = kWakeNever;
    abandon_reopen(*slot);
  }
  sc.output_open = 0;
  sc.input_open = 0;
  std::vector<SndClosing> closing;
  closing.push_back({std::move(sc.output), &sc.output_slot, "output"});
  closing.push_back({std::move(sc.input), &sc.input_slot, "input"});
  snd_close_bounded(std::move(closing));
}

}  // namespace vesk
