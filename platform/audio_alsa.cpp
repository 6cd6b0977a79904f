// The ALSA back end of AudioDevice: one PCM per direction, driven by an I/O thread of the
// device so that neither a long output block nor a slow card ever blocks the audio thread.
#include <alsa/asoundlib.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <exception>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/audio.h"
#include "platform/audio_capture.h"
#include "platform/thread.h"

namespace vesk {

namespace {

// What the card holds: ample, so that a thread of the station kept from running for a while
// on a busy machine loses nothing. It adds no delay: the station keeps the same blocks in
// flight whatever their share inside the card, and reads what is captured as it comes.
constexpr unsigned kBufferTimeUs = 500000;
// The card (or sound server) wakes the device's thread once a period. Output: a period is
// only how often more is written, its end of play is waited for apart (a buffer is reported
// done within a millisecond of its last sample played). Input: what was captured reaches
// the station at most a period late, which the receiver's timing takes easily; each wake
// costs the processor, most of it in a sound server's client.
constexpr unsigned kOutputPeriodTimeUs = 200000;
constexpr unsigned kInputPeriodTimeUs = 100000;
// Longest sleep of an I/O thread with the PCM silent: a sound server that went away without
// a word on the PCM's descriptors is found this soon.
constexpr int kLongestWaitMs = 500;

// ALSA reports trouble on standard error; the device reports its own faults instead, with the
// last text ALSA or its plugin gave on this thread (a sound server's own reason, such as a
// device it does not have, reaches the caller only this way).
thread_local std::string last_alsa_error;

// ALSA's configuration is the process's, whichever station opens a device: its opens and its
// release are kept apart.
std::mutex& alsa_config_mutex() {
  static std::mutex m;
  return m;
}

int pcm_open(snd_pcm_t** pcm, const std::string& name, snd_pcm_stream_t stream) {
  std::lock_guard<std::mutex> hold(alsa_config_mutex());
  return snd_pcm_open(pcm, name.c_str(), stream, SND_PCM_NONBLOCK);
}

void quiet_alsa_errors(const char*, int, const char*, int, const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  last_alsa_error = text;
  while (!last_alsa_error.empty() && (last_alsa_error.back() == '\n' || last_alsa_error.back() == ' '))
    last_alsa_error.pop_back();
}

int open_result(int err) {
  switch (-err) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
    case EINVAL:
      return AUDIO_ERR_BADDEVICEID;
    case EBUSY:
    case EAGAIN:
      return AUDIO_ERR_ALLOCATED;
    case ENOMEM:
      return AUDIO_ERR_NOMEM;
    default:
      return AUDIO_ERR_NODRIVER;
  }
}

// When the device has certainly taken a frame from the stream. A sound server's client works
// out the delay from the server's timing replies; when this process is kept from running it
// takes them late, and the delay can run tens of milliseconds ahead of what the server took,
// so that a transmitter released on the delay alone cuts the end of the sound. The hardware
// pointer only moves on what the device took (a sound server's client moves it on the
// server's requests for more): last seen moving to `position` at time `at`, the device takes
// at the sample rate from there at best, so frame n is taken by at + (n - position) / rate.
// Only the latest sighting counts: a server that fell behind (kept from running on a busy
// machine) asks late, and an earlier sighting would promise the frame before it is taken.
// For a card, whose pointer runs ahead of what is heard, this never comes after its delay.
class TakenBound {
 public:
  using time_point = std::chrono::steady_clock::time_point;
  void clear() {
    seen_ = false;
    position_ = -1;
  }
  void saw(int64_t position, time_point at) {
    if (position <= position_) return;
    seen_ = true;
    position_ = position;
    at_ = at;
  }
  // When frame `n` is certainly taken; time_point::min() when the pointer was not seen moving
  // since the device (re)started (the delay alone decides then).
  time_point by(int64_t n) const {
    if (!seen_) return time_point::min();
    return at_ + std::chrono::microseconds((n - position_) * 1000000 / kAudioRate);
  }

 private:
  bool seen_ = false;
  int64_t position_ = -1;
  time_point at_;
};

class AlsaDevice : public AudioDevice {
 public:
  AlsaDevice(std::string pcm_name, AudioDirection dir) : name_(std::move(pcm_name)), dir_(dir) {}
  ~AlsaDevice() override {
    close();
    if (wake_fd_ >= 0) ::close(wake_fd_);
  }

  std::string name() const override { return "alsa:" + name_; }
  std::string error() const override { return error_; }
  bool is_sound_card() const override { return true; }
  // More than a capture period (100 ms, about four blocks) held, so that each period reaches
  // the station in one hand-over.
  int input_buffers_wanted() const override { return 6; }
  int64_t input_frames_waiting() const override { return backlog_frames_.load(std::memory_order_relaxed); }
  std::string card_mixer() const override { return card_ >= 0 ? "hw:" + std::to_string(card_) : std::string(); }

  int open(AudioCallbacks callbacks) override {
    if (pcm_ != nullptr) return AUDIO_OK;
    snd_lib_error_set_handler(quiet_alsa_errors);
    const snd_pcm_stream_t stream = dir_ == AudioDirection::Output ? SND_PCM_STREAM_PLAYBACK : SND_PCM_STREAM_CAPTURE;
    error_.clear();
    last_alsa_error.clear();
    int err = pcm_open(&pcm_, name_, stream);
    if (err < 0) {
      pcm_ = nullptr;
      error_ = snd_strerror(err);
      return open_result(err);
    }
    const int rc = set_params();
    if (rc != AUDIO_OK) {
      snd_pcm_close(pcm_);
      pcm_ = nullptr;
      // The system's reason, and where a sound server's device was named by its variable
      // (PULSE_SINK, PULSE_SOURCE), that name: the plugin reports a missing one only here.
      error_ = rc == AUDIO_ERR_BADFORMAT ? "does not take 48 kHz mono 16-bit samples" : "refused its parameters";
      if (!last_alsa_error.empty())
        error_ += ": " + last_alsa_error;
      else if (params_err_ < 0)
        error_ += std::string(": ") + snd_strerror(params_err_);
      const char* variable = dir_ == AudioDirection::Output ? "PULSE_SINK" : "PULSE_SOURCE";
      const char* server_device = std::getenv(variable);
      if (name_.find("pulse") != std::string::npos || name_ == "default")
        if (server_device != nullptr && *server_device != '\0')
          error_ += std::string(" (sound server device \"") + server_device + "\" from " + variable + ")";
      return rc;
    }
    // The card the samples reach; plugins on a card (plug, dmix) report their card, a sound
    // server's and the null device report none.
    snd_pcm_info_t* info = nullptr;
    snd_pcm_info_alloca(&info);
    card_ = snd_pcm_info(pcm_, info) == 0 ? snd_pcm_info_get_card(info) : -1;
    server_plugin_ = snd_pcm_type(pcm_) == SND_PCM_TYPE_IOPLUG;
    callbacks_ = std::move(callbacks);
    stop_ = false;
    if (wake_fd_ < 0) wake_fd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      open_ = true;
    }
    thread_ = std::thread([this] {
      set_thread_name(dir_ == AudioDirection::Output ? "alsa-out" : "alsa-in");
      try {
        if (dir_ == AudioDirection::Output) {
          run_output();
        } else {
          run_input();
        }
      } catch (const std::exception& e) {
        thread_report_fault(dir_ == AudioDirection::Output ? "alsa-out" : "alsa-in", e.what());
      }
    });
    return AUDIO_OK;
  }

  int submit(AudioBuffer* b) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!open_ || b == nullptr) return 0;
    if (dir_ == AudioDirection::Input) b->frames = 0;
    fifo_.push_back(b);
    // The output thread writes it at once; the input thread fills it at once from captured
    // samples that wait for a buffer, else with its next read.
    if (dir_ == AudioDirection::Output || backlog_waiting_) wake();
    return 1;
  }

  int start() override {
    started_ = true;
    wake();
    return 1;
  }

  // The I/O thread drops what the card holds and hands every buffer back (it alone uses the PCM).
  void drop() override {
    if (dir_ != AudioDirection::Output) return;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!open_) return;
      drop_ = true;
    }
    cv_.notify_all();
    wake();
  }

  void close() override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!open_) return;
      open_ = false;
      stop_ = true;
    }
    cv_.notify_all();
    wake();
    if (thread_.joinable()) thread_.join();
    snd_pcm_drop(pcm_);
    snd_pcm_close(pcm_);
    pcm_ = nullptr;
    std::lock_guard<std::mutex> lock(mutex_);
    fifo_.clear();
    backlog_frames_.store(0, std::memory_order_relaxed);
  }

 private:
  int set_params() {
    params_err_ = 0;
    snd_pcm_hw_params_t* hw = nullptr;
    snd_pcm_hw_params_alloca(&hw);
    if (snd_pcm_hw_params_any(pcm_, hw) < 0) return AUDIO_ERR_NODRIVER;
    if (snd_pcm_hw_params_set_access(pcm_, hw, SND_PCM_ACCESS_RW_INTERLEAVED) < 0) return AUDIO_ERR_BADFORMAT;
    if (snd_pcm_hw_params_set_format(pcm_, hw, SND_PCM_FORMAT_S16) < 0) return AUDIO_ERR_BADFORMAT;
    if (snd_pcm_hw_params_set_channels(pcm_, hw, 1) < 0) return AUDIO_ERR_BADFORMAT;
    snd_pcm_hw_params_set_rate_resample(pcm_, hw, 1);
    if (snd_pcm_hw_params_set_rate(pcm_, hw, kAudioRate, 0) < 0) return AUDIO_ERR_BADFORMAT;
    unsigned buffer_us = kBufferTimeUs;
    unsigned period_us = dir_ == AudioDirection::Output ? kOutputPeriodTimeUs : kInputPeriodTimeUs;
    snd_pcm_hw_params_set_buffer_time_near(pcm_, hw, &buffer_us, nullptr);
    snd_pcm_hw_params_set_period_time_near(pcm_, hw, &period_us, nullptr);
    if ((params_err_ = snd_pcm_hw_params(pcm_, hw)) < 0) return AUDIO_ERR_INVALPARAM;
    snd_pcm_uframes_t period = 0, buffer = 0;
    snd_pcm_hw_params_get_period_size(hw, &period, nullptr);
    snd_pcm_hw_params_get_buffer_size(hw, &buffer);
    period_ = std::max<snd_pcm_uframes_t>(period, 64);
    buffer_frames_ = static_cast<double>(buffer);
    buffer_size_ = static_cast<int64_t>(buffer);
    snd_pcm_sw_params_t* sw = nullptr;
    snd_pcm_sw_params_alloca(&sw);
    snd_pcm_sw_params_current(pcm_, sw);
    snd_pcm_sw_params_set_avail_min(pcm_, sw, period_);
    // Playback starts as soon as one period is in, not when the whole buffer is.
    if (dir_ == AudioDirection::Output) snd_pcm_sw_params_set_start_threshold(pcm_, sw, period_);
    if ((params_err_ = snd_pcm_sw_params(pcm_, sw)) < 0) return AUDIO_ERR_INVALPARAM;
    if ((params_err_ = snd_pcm_prepare(pcm_)) < 0) return AUDIO_ERR_NODRIVER;
    return AUDIO_OK;
  }

  void log(const std::string& line) {
    if (callbacks_.log) callbacks_.log(line);
  }

  // Wakes the I/O thread from its wait (a buffer handed over, the start, the close).
  void wake() {
    if (wake_fd_ < 0) return;
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(wake_fd_, &one, sizeof one);
  }

  // Sleeps until the PCM is ready (when `for_pcm`: room to write, or captured samples to read,
  // a period's worth), the owner wakes the thread, or `timeout_ms` passed.
  void wait_io(bool for_pcm, int timeout_ms) {
    poll_fds_.resize(1);
    poll_fds_[0] = pollfd{wake_fd_, POLLIN, 0};
    int count = 0;
    if (for_pcm && (count = snd_pcm_poll_descriptors_count(pcm_)) > 0) {
      poll_fds_.resize(1 + static_cast<std::size_t>(count));
      count = snd_pcm_poll_descriptors(pcm_, poll_fds_.data() + 1, static_cast<unsigned>(count));
      if (count < 0) count = 0;
    }
    while (::poll(poll_fds_.data(), 1 + static_cast<nfds_t>(count), timeout_ms) < 0 && errno == EINTR) {
    }
    if (poll_fds_[0].revents != 0) {
      uint64_t notices = 0;
      [[maybe_unused]] const ssize_t n = ::read(wake_fd_, &notices, sizeof notices);
    }
    // A plugin's descriptor is cleared by asking the PCM what it means (a sound server's client
    // signals it from its own thread).
    unsigned short revents = 0;
    if (count > 0) snd_pcm_poll_descriptors_revents(pcm_, poll_fds_.data() + 1, static_cast<unsigned>(count), &revents);
  }

  // Recovers from an overrun, an underrun or a suspend; false when the PCM is gone (reported
  // once through `lost`, after which the I/O thread ends).
  bool recover(int err, const char* what) {
    if (err == -EAGAIN) return true;
    if (snd_pcm_recover(pcm_, err, 1) < 0) {
      if (callbacks_.lost)
        callbacks_.lost(snd_strerror(err));
      else
        log(std::string(what) + " error: " + snd_strerror(err));
      return false;
    }
    // An overrun or underrun is told once the device is known to go on: a device that is gone
    // often reports one first.
    if (err == -EPIPE) log(std::string(what) + (dir_ == AudioDirection::Output ? " underrun" : " overrun"));
    if (dir_ == AudioDirection::Input) snd_pcm_start(pcm_);
    return true;
  }

  void run_output() {
    using std::chrono::steady_clock;
    int64_t written = 0;       // frames handed to the card
    std::size_t writing = 0;   // fifo index of the buffer being written
    int offset = 0;            // frames of it already written
    std::deque<int64_t> ends;  // per fifo entry: `written` at its last frame, once fully written
    int64_t paced_base = 0;    // `written` when the pacing last started
    TakenBound taken;
    while (!stop_) {
      AudioBuffer* current = nullptr;
      std::vector<AudioBuffer*> dropped;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (drop_) {
          drop_ = false;
          dropped.assign(fifo_.begin(), fifo_.end());
          fifo_.clear();
        }
        if (writing < fifo_.size()) current = fifo_[writing];
      }
      if (!dropped.empty()) {
        // The card forgets what it holds and starts again with the next buffer; what was written
        // counts as played.
        snd_pcm_drop(pcm_);
        snd_pcm_prepare(pcm_);
        writing = 0;
        offset = 0;
        ends.clear();
        taken.clear();
        paced_ = false;
        io_started_ = steady_clock::now();
        paced_base = written;
        for (AudioBuffer* b : dropped)
          if (callbacks_.done) callbacks_.done(b);
        continue;
      }
      bool wrote = false;
      if (current != nullptr) {
        const snd_pcm_sframes_t avail = snd_pcm_avail_update(pcm_);
        if (avail < 0) {
          if (!recover(static_cast<int>(avail), "output")) break;
          taken.clear();
          continue;
        }
        if (avail > 0) {
          const snd_pcm_uframes_t n = std::min<snd_pcm_uframes_t>(avail, current->frames - offset);
          const snd_pcm_sframes_t got = snd_pcm_writei(pcm_, current->samples + offset, n);
          if (got < 0) {
            if (!recover(static_cast<int>(got), "output")) break;
            taken.clear();
            continue;
          }
          wrote = got > 0;
          if (written == 0) io_started_ = steady_clock::now();
          written += got;
          pace(written - paced_base);
          offset += static_cast<int>(got);
          if (offset >= current->frames) {
            ends.push_back(written);
            ++writing;
            offset = 0;
          }
        }
      }
      // A buffer is done once its last frame has played: by the device's delay (written minus
      // the delay), and not before the device has certainly taken that frame (see TakenBound).
      const auto now = steady_clock::now();
      const snd_pcm_sframes_t room = snd_pcm_avail(pcm_);
      if (room >= 0) taken.saw(std::min<int64_t>(written, written - (buffer_size_ - room)), now);
      snd_pcm_sframes_t delay = 0;
      if (snd_pcm_delay(pcm_, &delay) < 0 || delay < 0) delay = 0;
      const int64_t played = written - delay;
      std::vector<AudioBuffer*> done;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        while (!ends.empty() && ends.front() <= played && taken.by(ends.front()) <= now) {
          done.push_back(fifo_.front());
          fifo_.pop_front();
          ends.pop_front();
          --writing;
        }
      }
      for (AudioBuffer* b : done)
        if (callbacks_.done) callbacks_.done(b);
      if (wrote || !done.empty()) continue;  // more may fit, or a buffer may have come back
      // Nothing to do until the card takes more (when something waits to be written), a
      // buffer is handed over, or the next written buffer's last frame has played.
      int64_t timeout = kLongestWaitMs;
      if (!ends.empty()) {
        int64_t due_ms = (ends.front() - played) * 1000 / kAudioRate;
        const auto taken_by = taken.by(ends.front());
        if (taken_by != steady_clock::time_point::min())
          due_ms = std::max<int64_t>(due_ms, std::chrono::duration_cast<std::chrono::milliseconds>(taken_by - now).count());
        timeout = std::min<int64_t>(timeout, due_ms + 1);
      }
      wait_io(current != nullptr, static_cast<int>(std::max<int64_t>(timeout, 0)));
    }
  }

  // A device that moves samples faster than real time (ALSA's "null" PCM records silence and
  // takes what is played at once) is paced to real time, so the station neither floods its log
  // with overruns nor spins, and a transmission lasts as long as it sounds. A card cannot be
  // more than its buffer ahead of the time since it started (its clock is within far less than
  // the margin), so only such a device is held back. A sound server's plugin runs on the
  // server's clock; after this process was kept from running (a busy machine) it hands over
  // what the server held in one burst, which is catching up, not racing: it is never paced
  // (held to real time, such a device would stay behind for good and lose its capture).
  // `frames`: moved since `io_started_`.
  void pace(int64_t frames) {
    using namespace std::chrono;
    if (server_plugin_) return;
    const auto now = steady_clock::now();
    if (!paced_) {
      const double elapsed_s = duration<double>(now - io_started_).count();
      if (static_cast<double>(frames) <= elapsed_s * kAudioRate * 1.01 + buffer_frames_ + 2.0 * period_) return;
      paced_ = true;
      paced_from_ = now;
      paced_frames_ = frames;
      log(std::string(dir_ == AudioDirection::Output ? "output" : "input") +
          " device runs faster than real time: paced to real time");
      return;
    }
    const auto due = paced_from_ + microseconds((frames - paced_frames_) * 1000000 / kAudioRate);
    if (due < now) {
      // Behind (output after a pause): the schedule starts again from now.
      paced_from_ = now;
      paced_frames_ = frames;
      return;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    cv_.wait_until(lock, due, [&] { return stop_.load() || drop_; });
  }

  void run_input() {
    // Room for all a wake finds (a sound server may hand over more than a period at once), so
    // that each wake reaches the owner as one batch of buffers.
    std::vector<int16_t> staging(static_cast<std::size_t>(std::max<snd_pcm_uframes_t>(4 * period_, 4096)));
    // Captured samples waiting for a buffer of the owner's.
    CaptureBacklog backlog;
    bool running = false;
    int64_t frames = 0;  // delivered since the start
    while (!stop_) {
      if (!running) {
        if (!started_) wait_io(false, -1);
        if (stop_ || !started_) continue;
        snd_pcm_start(pcm_);
        running = true;
        io_started_ = std::chrono::steady_clock::now();
      }
      const snd_pcm_sframes_t got = snd_pcm_readi(pcm_, staging.data(), staging.size());
      if (got < 0 && got != -EAGAIN) {
        if (!recover(static_cast<int>(got), "input")) break;
        continue;
      }
      if (got > 0) {
        frames += got;
        pace(frames);
        if (backlog.add(staging.data(), static_cast<std::size_t>(got))) log(kCaptureOverrunLine);
      }
      std::vector<AudioBuffer*> done;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        backlog.fill(fifo_, done);
        backlog_waiting_ = backlog.size() > 0;
        backlog_frames_.store(static_cast<int64_t>(backlog.size()), std::memory_order_relaxed);
      }
      for (AudioBuffer* b : done)
        if (callbacks_.done) callbacks_.done(b);
      // Nothing more captured yet: sleep until a period is, or the owner hands over a buffer
      // for what waits.
      if (got <= 0) wait_io(true, kLongestWaitMs);
    }
  }

  std::string name_;
  std::string error_;  // why the last open failed
  int params_err_ = 0;  // the error of the set-up call that failed
  AudioDirection dir_;
  snd_pcm_t* pcm_ = nullptr;
  snd_pcm_uframes_t period_ = 960;
  int card_ = -1;
  double buffer_frames_ = 0;
  int64_t buffer_size_ = 0;
  // Pacing (the I/O thread's own).
  std::chrono::steady_clock::time_point io_started_, paced_from_;
  int64_t paced_frames_ = 0;
  bool paced_ = false;
  bool server_plugin_ = false;  // a sound server's plugin (pulse, pipewire, jack): never paced
  AudioCallbacks callbacks_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> started_{false};
  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<AudioBuffer*> fifo_;
  bool open_ = false;  // guarded by mutex_
  bool drop_ = false;  // output: the owner asked for what the card holds to be dropped; guarded by mutex_
  bool backlog_waiting_ = false;  // input: captured samples wait for a buffer; guarded by mutex_
  std::atomic<int64_t> backlog_frames_{0};  // input: how many (read by the owner's threads)
  int wake_fd_ = -1;   // eventfd: wakes the I/O thread
  std::vector<pollfd> poll_fds_;  // the I/O thread's own
};

}  // namespace

std::unique_ptr<AudioDevice> audio_alsa_device(const std::string& pcm_name, AudioDirection dir) {
  return std::make_unique<AlsaDevice>(pcm_name, dir);
}

std::vector<std::string> audio_alsa_pcm_names(AudioDirection dir) {
  std::vector<std::string> names;
  snd_lib_error_set_handler(quiet_alsa_errors);
  void** hints = nullptr;
  if (snd_device_name_hint(-1, "pcm", &hints) < 0) return names;
  const char* want = dir == AudioDirection::Output ? "Output" : "Input";
  for (void** h = hints; *h != nullptr; ++h) {
    char* name = snd_device_name_get_hint(*h, "NAME");
    char* ioid = snd_device_name_get_hint(*h, "IOID");
    if (name != nullptr && (ioid == nullptr || std::string(ioid) == want)) names.emplace_back(name);
    free(name);
    free(ioid);
  }
  snd_device_name_free_hint(hints);
  return names;
}

std::vector<AudioDeviceChoice> audio_alsa_choices(AudioDirection dir) {
  static constexpr const char* kServers[] = {"pulse", "pipewire", "jack"};
  std::vector<AudioDeviceChoice> choices;
  snd_lib_error_set_handler(quiet_alsa_errors);
  void** hints = nullptr;
  if (snd_device_name_hint(-1, "pcm", &hints) < 0) return choices;
  const char* want = dir == AudioDirection::Output ? "Output" : "Input";
  for (void** h = hints; *h != nullptr; ++h) {
    char* name = snd_device_name_get_hint(*h, "NAME");
    char* desc = snd_device_name_get_hint(*h, "DESC");
    char* ioid = snd_device_name_get_hint(*h, "IOID");
    if (name != nullptr && (ioid == nullptr || std::string(ioid) == want)) {
      std::string n = name;
      const bool card = n.rfind("hw:CARD=", 0) == 0;
      const bool server = std::find(std::begin(kServers), std::end(kServers), n) != std::end(kServers);
      if (card) n = "plug" + n;
      std::string d = desc != nullptr ? desc : "";
      for (std::size_t at = d.find('\n'); at != std::string::npos; at = d.find('\n', at)) d.replace(at, 1, ", ");
      const bool seen = std::any_of(choices.begin(), choices.end(), [&](const AudioDeviceChoice& c) { return c.name == n; });
      if ((card || server) && !seen) choices.push_back({n, d});
    }
    free(name);
    free(desc);
    free(ioid);
  }
  snd_device_name_free_hint(hints);
  return choices;
}

std::string audio_alsa_device_name(int number, AudioDirection dir) {
  if (number == -1) return "default";
  const std::vector<std::string> names = audio_alsa_pcm_names(dir);
  if (number < 0 || static_cast<std::size_t>(number) >= names.size()) return "";
  const std::string& n = names[static_cast<std::size_t>(number)];
  if (n.rfind("hw:", 0) == 0) return "plug" + n;  // hw:... -> plughw:...
  return n;
}

bool audio_alsa_pcm_opens(const std::string& pcm_name, AudioDirection dir) {
  snd_lib_error_set_handler(quiet_alsa_errors);
  snd_pcm_t* pcm = nullptr;
  const snd_pcm_stream_t stream = dir == AudioDirection::Output ? SND_PCM_STREAM_PLAYBACK : SND_PCM_STREAM_CAPTURE;
  if (pcm_open(&pcm, pcm_name, stream) < 0) return false;
  snd_pcm_hw_params_t* hw = nullptr;
  snd_pcm_hw_params_malloc(&hw);
  const bool ok = hw != nullptr && snd_pcm_hw_params_any(pcm, hw) >= 0 &&
                  snd_pcm_hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED) >= 0 &&
                  snd_pcm_hw_params_set_format(pcm, hw, SND_PCM_FORMAT_S16_LE) >= 0 &&
                  snd_pcm_hw_params_set_channels(pcm, hw, 1) >= 0 &&
                  snd_pcm_hw_params_set_rate(pcm, hw, kAudioRate, 0) >= 0;
  if (hw != nullptr) snd_pcm_hw_params_free(hw);
  snd_pcm_close(pcm);
  return ok;
}

void audio_alsa_reread_config() {
  std::lock_guard<std::mutex> hold(alsa_config_mutex());
  snd_config_update_free_global();
}

}  // namespace vesk
