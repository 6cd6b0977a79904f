// The sound-server back end of AudioDevice: one stream on a sink or source of the desktop's
// sound server, named as the server names it, through the server's own client library
// (PulseAudio's; PipeWire serves it as well).
//
// The stream may not be moved: when its device leaves the server, the server ends the stream
// and the device reports itself lost, instead of the sound going on somewhere else. The
// server's own events say so too (a device removed). A device the server holds suspended (the
// user's "pactl suspend-sink", a session that took the card) takes or gives no samples: it is
// not opened, and an open one that is suspended is lost. (The server resumes a device that
// only idled for a new stream before it answers it, so the stream's first word says whether
// something else holds it.) An output buffer is done once the
// server's clock says its last frame has played and the server has certainly taken it, so a
// server that stops answering finishes no buffer and the owner sees the stall. All of the
// device's work runs on the client library's own thread; no call of the owner waits on the
// server for longer than the open's bounded wait.
#include <pulse/pulseaudio.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "platform/audio.h"
#include "platform/audio_capture.h"

namespace vesk {

namespace {

// How long an open, or a listing, waits for the server's answers.
constexpr int kServerAnswerMs = 3000;
// What the server holds of the output, and how often it asks for more. The station keeps its
// own blocks in flight (two of 392 ms), so the server needs only enough to ride out a late
// answer of this process to its request; what it holds is beyond the station's reach (a server
// stopped in the middle of a transmission plays it when it goes on, after the unkey). The
// server runs its device at half of what it holds beyond two requests, 50 ms here, takes that
// much at a time, and asks again for each 50 ms taken: its stream holds the other 150 ms, and
// the answer to a request may come 100 ms late. Each request is a wake of the process, and a
// sink's monitor hands over its capture in pieces of the device's 50 ms.
constexpr int kOutputTargetMs = 200;
constexpr int kOutputRequestMs = 50;
// A buffer the server's clock says has played, but that the server has not yet said it took,
// is asked about at most this often (the wait adds at most this much to its end).
constexpr pa_usec_t kTakenAskUs = 10000;
// Captured samples reach the device in pieces of at most this length (one wake each).
constexpr int kInputFragmentMs = 100;

uint32_t bytes_of_ms(int ms) { return static_cast<uint32_t>(ms * kAudioRate / 1000 * 2); }

const pa_sample_spec kSpec = {PA_SAMPLE_S16LE, kAudioRate, 1};

// A client connection of its own: the library's thread and the context, with a bounded wait
// for what the callbacks report.
class Connection {
 public:
  ~Connection() { end(); }

  // Starts connecting without waiting for the server; `on_ready` runs on the library's thread,
  // under its lock, once the connection is up. False (error() says why) when it cannot start.
  bool start(const char* client_name, std::function<void()> on_ready = {}) {
    ready_ = std::move(on_ready);
    loop_ = pa_threaded_mainloop_new();
    if (loop_ == nullptr) return fail("no client library");
    ctx_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), client_name);
    if (ctx_ == nullptr) return fail("no client library");
    pa_context_set_state_callback(ctx_, &Connection::on_state, this);
    if (pa_context_connect(ctx_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
      return fail(pa_strerror(pa_context_errno(ctx_)));
    if (pa_threaded_mainloop_start(loop_) < 0) return fail("no client thread");
    started_ = true;
    return true;
  }

  // Connects to the server; false (error() says why) when it does not answer in time.
  bool begin(const char* client_name) {
    if (!start(client_name)) return false;
    const bool answered = wait([this] {
      const pa_context_state_t s = state_.load();
      return s == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(s);
    });
    if (!answered) return fail("the sound server does not answer");
    if (state_.load() != PA_CONTEXT_READY) {
      lock();
      std::string why = pa_strerror(pa_context_errno(ctx_));
      unlock();
      return fail(why);
    }
    return true;
  }

  // Stops the library's thread and drops the connection; waits on nothing of the server's.
  void end() {
    if (ctx_ != nullptr && started_) {
      lock();
      pa_context_set_state_callback(ctx_, nullptr, nullptr);
      pa_context_set_subscribe_callback(ctx_, nullptr, nullptr);
      pa_context_disconnect(ctx_);
      unlock();
    }
    if (loop_ != nullptr && started_) pa_threaded_mainloop_stop(loop_);
    started_ = false;
    if (ctx_ != nullptr) pa_context_unref(ctx_);
    ctx_ = nullptr;
    if (loop_ != nullptr) pa_threaded_mainloop_free(loop_);
    loop_ = nullptr;
  }

  // Waits (bounded) until `done` holds; the callbacks call notify() when something changed.
  template <typename Done>
  bool wait(Done done) {
    std::unique_lock<std::mutex> hold(mutex_);
    return cv_.wait_for(hold, std::chrono::milliseconds(kServerAnswerMs), done);
  }
  void notify() {
    { std::lock_guard<std::mutex> hold(mutex_); }
    cv_.notify_all();
  }

  void lock() { pa_threaded_mainloop_lock(loop_); }
  void unlock() { pa_threaded_mainloop_unlock(loop_); }
  pa_context* ctx() { return ctx_; }
  const std::string& error() const { return error_; }
  pa_context_state_t state() const { return state_.load(); }
  // Called (library thread) when the connection fails once it was up.
  void on_failure(std::function<void()> f) { failure_ = std::move(f); }

 private:
  bool fail(const std::string& why) {
    error_ = why;
    return false;
  }
  static void on_state(pa_context* c, void* self_) {
    auto* self = static_cast<Connection*>(self_);
    const pa_context_state_t s = pa_context_get_state(c);
    const bool was_ready = self->state_.exchange(s) == PA_CONTEXT_READY;
    self->notify();
    if (s == PA_CONTEXT_READY && self->ready_) self->ready_();
    if (was_ready && !PA_CONTEXT_IS_GOOD(s) && self->failure_) self->failure_();
  }

  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* ctx_ = nullptr;
  bool started_ = false;
  std::atomic<pa_context_state_t> state_{PA_CONTEXT_UNCONNECTED};
  std::string error_;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::function<void()> failure_;
  std::function<void()> ready_;
};

class PulseDevice : public AudioDevice {
 public:
  PulseDevice(std::string device, AudioDirection dir) : device_(std::move(device)), dir_(dir) {}
  ~PulseDevice() override { close(); }

  std::string name() const override { return "pulse:" + device_; }
  std::string error() const override { return error_; }
  // The levels apply to the samples (the server's volumes are left alone).
  bool is_sound_card() const override { return true; }
  // Captured pieces of 100 ms, about four blocks, each handed over at once.
  int input_buffers_wanted() const override { return 6; }
  int64_t input_frames_waiting() const override { return backlog_frames_.load(std::memory_order_relaxed); }

  int open(AudioCallbacks callbacks) override {
    if (open_) return AUDIO_OK;
    error_.clear();
    callbacks_ = std::move(callbacks);
    conn_ = std::make_unique<Connection>();
    if (!conn_->begin("VESK-ALE")) {
      error_ = conn_->error();
      conn_.reset();
      return AUDIO_ERR_NODRIVER;
    }
    const bool out = dir_ == AudioDirection::Output;
    conn_->lock();
    stream_ = pa_stream_new(conn_->ctx(), out ? "VESK-ALE transmit" : "VESK-ALE receive", &kSpec, nullptr);
    if (stream_ == nullptr) {
      error_ = pa_strerror(pa_context_errno(conn_->ctx()));
      conn_->unlock();
      conn_.reset();
      return AUDIO_ERR_NOMEM;
    }
    pa_stream_set_state_callback(stream_, &PulseDevice::on_stream_state, this);
    pa_stream_set_suspended_callback(stream_, &PulseDevice::on_suspended, this);
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_DONT_MOVE | PA_STREAM_ADJUST_LATENCY |
                                                      PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_INTERPOLATE_TIMING);
    pa_buffer_attr attr;
    attr.maxlength = static_cast<uint32_t>(-1);
    attr.tlength = bytes_of_ms(kOutputTargetMs);
    attr.prebuf = static_cast<uint32_t>(-1);
    attr.minreq = bytes_of_ms(kOutputRequestMs);
    attr.fragsize = bytes_of_ms(kInputFragmentMs);
    int rc;
    if (out) {
      pa_stream_set_write_callback(stream_, &PulseDevice::on_write, this);
      rc = pa_stream_connect_playback(stream_, device_.c_str(), &attr, flags, nullptr, nullptr);
    } else {
      pa_stream_set_read_callback(stream_, &PulseDevice::on_read, this);
      rc = pa_stream_connect_record(stream_, device_.c_str(), &attr, flags);
    }
    conn_->unlock();
    const bool answered = rc >= 0 && conn_->wait([this] {
      const pa_stream_state_t s = stream_state_.load();
      return s == PA_STREAM_READY || !PA_STREAM_IS_GOOD(s);
    });
    conn_->lock();
    if (rc < 0 || !answered || stream_state_.load() != PA_STREAM_READY) {
      const int err = pa_context_errno(conn_->ctx());
      if (!answered && rc >= 0)
        error_ = "the sound server does not answer";
      else if (err == PA_ERR_NOENTITY)
        error_ = std::string("the sound server has no ") + kind() + " \"" + device_ + "\"";
      else
        error_ = pa_strerror(err);
      drop_stream();
      conn_->unlock();
      conn_.reset();
      return err == PA_ERR_NOENTITY ? AUDIO_ERR_BADDEVICEID : AUDIO_ERR_NODRIVER;
    }
    if (pa_stream_is_suspended(stream_) == 1) {
      error_ = suspended_text();
      drop_stream();
      conn_->unlock();
      conn_.reset();
      return AUDIO_ERR_ALLOCATED;
    }
    // The server's own events: the stream's device removed.
    device_index_ = pa_stream_get_device_index(stream_);
    pa_context_set_subscribe_callback(conn_->ctx(), &PulseDevice::on_event, this);
    pa_operation* op = pa_context_subscribe(conn_->ctx(), out ? PA_SUBSCRIPTION_MASK_SINK : PA_SUBSCRIPTION_MASK_SOURCE,
                                            nullptr, nullptr);
    if (op != nullptr) pa_operation_unref(op);
    conn_->on_failure([this] { report_lost(pa_strerror(pa_context_errno(conn_->ctx()))); });
    open_ = true;
    conn_->unlock();
    return AUDIO_OK;
  }

  int submit(AudioBuffer* b) override {
    if (!open_ || b == nullptr) return 0;
    conn_->lock();
    if (dir_ == AudioDirection::Input) b->frames = 0;
    fifo_.push_back(b);
    if (dir_ == AudioDirection::Output) {
      if (!lost_) write_what_fits(pa_stream_writable_size(stream_));
    } else {
      hand_over_captured();
    }
    conn_->unlock();
    return 1;
  }

  int start() override {
    started_ = true;
    return 1;
  }

  // The server forgets what it holds of the stream (its write index goes back to its read
  // index) and every buffer comes back at once. Where the write index stands now only the
  // server's next timing says: until then what is written counts from the drop, and no buffer
  // is seen played.
  void drop() override {
    if (dir_ != AudioDirection::Output || !conn_) return;
    std::vector<AudioBuffer*> done;
    conn_->lock();
    if (open_) {
      done.assign(fifo_.begin(), fifo_.end());
      fifo_.clear();
      ends_.clear();
      writing_ = 0;
      offset_ = 0;
      if (!lost_ && stream_ != nullptr) {
        if (pa_operation* op = pa_stream_flush(stream_, nullptr, nullptr)) pa_operation_unref(op);
        rebasing_ = true;
        written_ = 0;
        request_timing();
      }
    }
    conn_->unlock();
    for (AudioBuffer* b : done)
      if (callbacks_.done) callbacks_.done(b);
  }

  // Bounded: the connection is dropped without waiting for the server's answer.
  void close() override {
    if (!conn_) return;
    conn_->lock();
    open_ = false;
    closing_ = true;
    if (timer_ != nullptr) pa_context_rttime_restart(conn_->ctx(), timer_, PA_USEC_INVALID);
    drop_stream();
    conn_->unlock();
    conn_->end();
    timer_ = nullptr;
    conn_.reset();
    fifo_.clear();
    ends_.clear();
    backlog_.clear();
    backlog_frames_.store(0, std::memory_order_relaxed);
  }

 private:
  void drop_stream() {
    if (stream_ == nullptr) return;
    pa_stream_set_state_callback(stream_, nullptr, nullptr);
    pa_stream_set_suspended_callback(stream_, nullptr, nullptr);
    pa_stream_set_write_callback(stream_, nullptr, nullptr);
    pa_stream_set_read_callback(stream_, nullptr, nullptr);
    pa_stream_disconnect(stream_);
    pa_stream_unref(stream_);
    stream_ = nullptr;
  }

  // Library thread, or the owner holding the library's lock.
  void report_lost(const std::string& reason) {
    if (lost_ || closing_) return;
    lost_ = true;
    if (callbacks_.lost) callbacks_.lost(reason);
  }

  static void on_stream_state(pa_stream* s, void* self_) {
    auto* self = static_cast<PulseDevice*>(self_);
    const pa_stream_state_t state = pa_stream_get_state(s);
    self->stream_state_.store(state);
    if (self->conn_) self->conn_->notify();
    if (self->open_ && !PA_STREAM_IS_GOOD(state)) {
      const int err = pa_context_errno(pa_stream_get_context(s));
      self->report_lost(err == PA_ERR_KILLED ? std::string("the device left the sound server") : pa_strerror(err));
    }
  }

  const char* kind() const { return dir_ == AudioDirection::Output ? "sink" : "source"; }
  std::string suspended_text() const { return std::string("the ") + kind() + " \"" + device_ + "\" is suspended"; }

  static void on_suspended(pa_stream* s, void* self_) {
    auto* self = static_cast<PulseDevice*>(self_);
    if (self->open_ && pa_stream_is_suspended(s) == 1) self->report_lost(self->suspended_text());
  }

  static void on_event(pa_context*, pa_subscription_event_type_t type, uint32_t index, void* self_) {
    auto* self = static_cast<PulseDevice*>(self_);
    if ((type & PA_SUBSCRIPTION_EVENT_TYPE_MASK) == PA_SUBSCRIPTION_EVENT_REMOVE && index == self->device_index_)
      self->report_lost("the device left the sound server");
  }

  // ---- output ----

  static void on_write(pa_stream*, size_t nbytes, void* self_) {
    auto* self = static_cast<PulseDevice*>(self_);
    if (self->lost_) return;
    // The server asks for more only as it takes what it holds.
    if (self->callbacks_.taking) self->callbacks_.taking();
    self->write_what_fits(nbytes);
  }

  // Writes from the buffers handed over, as far as the server has room; then sees which have
  // played. Under the library's lock.
  void write_what_fits(size_t room) {
    while (room >= 2 && writing_ < fifo_.size()) {
      AudioBuffer* b = fifo_[writing_];
      const std::size_t n = std::min<std::size_t>(room / 2, static_cast<std::size_t>(b->frames - offset_));
      if (pa_stream_write(stream_, b->samples + offset_, n * 2, nullptr, 0, PA_SEEK_RELATIVE) < 0) break;
      room -= n * 2;
      written_ += static_cast<int64_t>(n);
      offset_ += static_cast<int>(n);
      if (offset_ >= b->frames) {
        ends_.push_back(written_);
        ++writing_;
        offset_ = 0;
      }
    }
    check_played();
  }

  // Hands back each buffer whose last frame has played by the server's clock and that the
  // server has taken from the stream (a server that stopped takes nothing, however far its
  // clock is interpolated); sets the timer for the next one.
  void check_played() {
    if (stream_ == nullptr || lost_) return;
    if (rebasing_) {
      // A timing that follows the drop (the library marks any before it corrupt) gives the
      // write index, with every frame written since.
      const pa_timing_info* ti = pa_stream_get_timing_info(stream_);
      if (ti == nullptr || ti->write_index_corrupt) {
        request_timing();
        return;
      }
      const int64_t delta = ti->write_index / 2 - written_;
      written_ += delta;
      for (int64_t& end : ends_) end += delta;
      rebasing_ = false;
    }
    std::vector<AudioBuffer*> done;
    int64_t wait_us = -1;
    while (!ends_.empty()) {
      pa_usec_t played_us = 0;
      const pa_timing_info* ti = pa_stream_get_timing_info(stream_);
      if (ti == nullptr || pa_stream_get_time(stream_, &played_us) < 0) {
        request_timing();
        break;
      }
      const int64_t played = static_cast<int64_t>(played_us * kAudioRate / 1000000);
      const int64_t taken = ti->read_index_corrupt ? 0 : ti->read_index / 2;
      const int64_t end = ends_.front();
      if (played >= end && taken >= end) {
        done.push_back(fifo_.front());
        fifo_.pop_front();
        ends_.pop_front();
        --writing_;
        continue;
      }
      if (played >= end) {
        // The clock says played: the server's own word is wanted. A server whose read index
        // moves only once per period of its own (PipeWire's) says "not taken yet" for up to
        // that period after the clock: it is asked again at a pace, not at once, since each
        // question wakes both sides.
        const pa_usec_t now = pa_rtclock_now();
        const pa_usec_t next = timing_answered_us_ + kTakenAskUs;
        if (now >= next)
          request_timing();
        else
          wait_us = static_cast<int64_t>(next - now);
      } else {
        wait_us = (end - played) * 1000000 / kAudioRate + 1000;
      }
      break;
    }
    if (wait_us >= 0) arm_timer(wait_us);
    for (AudioBuffer* b : done)
      if (callbacks_.done) callbacks_.done(b);
  }

  void request_timing() {
    if (timing_asked_) return;
    pa_operation* op = pa_stream_update_timing_info(stream_, &PulseDevice::on_timing, this);
    if (op == nullptr) return;
    timing_asked_ = true;
    pa_operation_unref(op);
  }
  static void on_timing(pa_stream*, int, void* self_) {
    auto* self = static_cast<PulseDevice*>(self_);
    self->timing_asked_ = false;
    self->timing_answered_us_ = pa_rtclock_now();
    if (!self->closing_) self->check_played();
  }

  void arm_timer(int64_t after_us) {
    const pa_usec_t at = pa_rtclock_now() + static_cast<pa_usec_t>(after_us);
    if (timer_ == nullptr)
      timer_ = pa_context_rttime_new(conn_->ctx(), at, &PulseDevice::on_timer, this);
    else
      pa_context_rttime_restart(conn_->ctx(), timer_, at);
  }
  static void on_timer(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self_) {
    auto* self = static_cast<PulseDevice*>(self_);
    if (!self->closing_) self->check_played();
  }

  // ---- input ----

  static void on_read(pa_stream* s, size_t, void* self_) {
    auto* self = static_cast<PulseDevice*>(self_);
    const void* data = nullptr;
    size_t n = 0;
    while (pa_stream_readable_size(s) > 0 && pa_stream_peek(s, &data, &n) == 0 && n > 0) {
      if (self->started_ && !self->lost_) {
        // No data: a hole in the capture, taken as silence.
        if (self->backlog_.add(static_cast<const int16_t*>(data), n / 2) && self->callbacks_.log)
          self->callbacks_.log(kCaptureOverrunLine);
      }
      pa_stream_drop(s);
    }
    self->hand_over_captured();
  }

  // Hands what waits to the owner's buffers. Under the library's lock.
  void hand_over_captured() {
    std::vector<AudioBuffer*> done;
    backlog_.fill(fifo_, done);
    backlog_frames_.store(static_cast<int64_t>(backlog_.size()), std::memory_order_relaxed);
    for (AudioBuffer* b : done)
      if (callbacks_.done) callbacks_.done(b);
  }

  std::string device_;
  AudioDirection dir_;
  std::string error_;
  AudioCallbacks callbacks_;
  std::unique_ptr<Connection> conn_;
  pa_stream* stream_ = nullptr;
  std::atomic<pa_stream_state_t> stream_state_{PA_STREAM_UNCONNECTED};
  uint32_t device_index_ = PA_INVALID_INDEX;
  pa_time_event* timer_ = nullptr;
  std::atomic<bool> started_{false};
  // Under the library's lock (its thread's callbacks, or the owner holding it).
  bool open_ = false;
  bool closing_ = false;
  bool lost_ = false;
  bool timing_asked_ = false;
  pa_usec_t timing_answered_us_ = 0;  // when the server last answered a timing question
  bool rebasing_ = false;  // output: dropped, the write index not known yet
  std::deque<AudioBuffer*> fifo_;
  std::size_t writing_ = 0;  // output: fifo index of the buffer being written
  int offset_ = 0;           // output: frames of it written
  int64_t written_ = 0;      // output: frames written since the open
  std::deque<int64_t> ends_;  // output: `written_` at the last frame of each buffer fully written
  CaptureBacklog backlog_;  // input: captured samples waiting for a buffer
  std::atomic<int64_t> backlog_frames_{0};
};

// A connection of its own that listens to the server's announcements of new or changed sinks
// or sources, and looks for the one watched at each (and once at the start): it is back when
// the server has it and does not hold it suspended.
class PulseWatch : public AudioWatch {
 public:
  PulseWatch(std::string device, AudioDirection dir, std::function<void()> back)
      : device_(std::move(device)), dir_(dir), back_(std::move(back)) {}
  bool start() {
    return conn_.start("VESK-ALE watch", [this] {
      pa_context_set_subscribe_callback(conn_.ctx(), &PulseWatch::on_event, this);
      const bool out = dir_ == AudioDirection::Output;
      if (pa_operation* op =
              pa_context_subscribe(conn_.ctx(), out ? PA_SUBSCRIPTION_MASK_SINK : PA_SUBSCRIPTION_MASK_SOURCE, nullptr, nullptr))
        pa_operation_unref(op);
      look();
    });
  }
  bool alive() const override {
    const pa_context_state_t s = conn_.state();
    return s != PA_CONTEXT_FAILED && s != PA_CONTEXT_TERMINATED;
  }

 private:
  static void on_event(pa_context*, pa_subscription_event_type_t type, uint32_t, void* self) {
    const unsigned what = type & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
    if (what == PA_SUBSCRIPTION_EVENT_NEW || what == PA_SUBSCRIPTION_EVENT_CHANGE) static_cast<PulseWatch*>(self)->look();
  }
  // Library thread: asks the server whether the device is there now.
  void look() {
    pa_operation* op = nullptr;
    if (dir_ == AudioDirection::Output)
      op = pa_context_get_sink_info_by_name(
          conn_.ctx(), device_.c_str(),
          [](pa_context*, const pa_sink_info* i, int eol, void* self) {
            if (eol == 0 && i != nullptr && i->state != PA_SINK_SUSPENDED) static_cast<PulseWatch*>(self)->back_();
          },
          this);
    else
      op = pa_context_get_source_info_by_name(
          conn_.ctx(), device_.c_str(),
          [](pa_context*, const pa_source_info* i, int eol, void* self) {
            if (eol == 0 && i != nullptr && i->state != PA_SOURCE_SUSPENDED) static_cast<PulseWatch*>(self)->back_();
          },
          this);
    if (op != nullptr) pa_operation_unref(op);
  }

  std::string device_;
  AudioDirection dir_;
  std::function<void()> back_;
  Connection conn_;  // last: it ends (its thread stopped) before the rest goes
};

// The list callbacks of a listing: each device's name and description, then the end.
struct Listing {
  Connection* conn = nullptr;
  std::vector<AudioDeviceChoice> devices;
  std::atomic<bool> ended{false};
  void add(const char* name, const char* description) {
    devices.push_back({name != nullptr ? name : "", description != nullptr ? description : ""});
  }
  void end() {
    ended = true;
    conn->notify();
  }
};

}  // namespace

std::unique_ptr<AudioDevice> audio_pulse_device(const std::string& device, AudioDirection dir) {
  return std::make_unique<PulseDevice>(device, dir);
}

std::unique_ptr<AudioWatch> audio_pulse_watch(const std::string& device, AudioDirection dir, std::function<void()> back) {
  auto watch = std::make_unique<PulseWatch>(device, dir, std::move(back));
  if (!watch->start()) return nullptr;
  return watch;
}

std::vector<AudioDeviceChoice> audio_pulse_choices(AudioDirection dir) {
  Connection conn;
  if (!conn.begin("VESK-ALE devices")) return {};
  Listing listing;
  listing.conn = &conn;
  conn.lock();
  pa_operation* op = nullptr;
  if (dir == AudioDirection::Output) {
    op = pa_context_get_sink_info_list(
        conn.ctx(),
        [](pa_context*, const pa_sink_info* i, int eol, void* l_) {
          auto* l = static_cast<Listing*>(l_);
          if (eol != 0) return l->end();
          l->add(i->name, i->description);
        },
        &listing);
  } else {
    op = pa_context_get_source_info_list(
        conn.ctx(),
        [](pa_context*, const pa_source_info* i, int eol, void* l_) {
          auto* l = static_cast<Listing*>(l_);
          if (eol != 0) return l->end();
          l->add(i->name, i->description);
        },
        &listing);
  }
  if (op != nullptr) pa_operation_unref(op);
  conn.unlock();
  const bool ended = op != nullptr && conn.wait([&] { return listing.ended.load(); });
  conn.end();
  if (!ended) return {};
  for (AudioDeviceChoice& c : listing.devices) c.name = "pulse:" + c.name;
  return listing.devices;
}

}  // namespace vesk
