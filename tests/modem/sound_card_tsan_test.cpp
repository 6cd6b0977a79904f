// The sound card with its own threads: the audio thread, the input pump and the device thread
// on the station's clock, and the devices' I/O threads; open and close repeat, and close joins
// them all before the buffers go; a device lost, stalled or hanging in its open goes through
// the device thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <mutex>
#include <thread>

#include "db/log.h"
#include "db/options.h"
#include "modem/fsk8.h"
#include "modem/sound_card.h"
#include "platform/station.h"
#include "tests/support/alsa_config.h"
#include "tests/support/child_process.h"

namespace vesk {
namespace {

// A word queue fake that the audio thread reads while the test thread fills it, and a count
// of the symbols the demodulator hands up from the captured blocks.
struct FakeWords {
  std::mutex lock;
  std::deque<int> symbols;
  std::atomic<int> ends{0}, releases{0}, symbols_heard{0};
};

// Symbols the demodulator decides from `blocks` captured blocks.
int symbols_in(int blocks) { return blocks * kRxAudioBlockSamples / FSK_SYMBOL_SAMPLES; }

void install(FakeWords& w) {
  SoundCardAleHooks& ale = sound_card().ale_hooks;
  ale.tx_symbols_pending = [&w] {
    std::lock_guard<std::mutex> g(w.lock);
    return w.symbols.empty() ? ALE_TX_DRAINED : ALE_TX_SYMBOLS_WAITING;
  };
  ale.tx_next_symbol = [&w] {
    std::lock_guard<std::mutex> g(w.lock);
    if (w.symbols.empty()) return 9;
    const int s = w.symbols.front();
    w.symbols.pop_front();
    return s;
  };
  ale.post_tx_underrun = [&w] { ++w.ends; };
  sound_card().radio_hooks.sound_drained = [&w] { ++w.releases; };
  sound_card().rx_hooks.symbol = [&w](const FskSymbol&) { ++w.symbols_heard; };
}

void queue_words(FakeWords& w, int n) {
  std::lock_guard<std::mutex> g(w.lock);
  for (int i = 0; i < n * kSndSymbolsPerBlock; ++i) w.symbols.push_back(i % 8);
}

template <class Pred>
bool wait_for(Pred done, int limit_ms) {
  for (int i = 0; i < limit_ms && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return done();
}

// Moves a simulated clock as a simulation harness does: a millisecond at a time, once each of
// `threads` threads waits on it for its next step (fewer while they end). Left to advance the
// clock itself, each sleeper moving it (auto-advance, for one thread), an idle thread runs the
// time ahead of a busy one: on a loaded machine minutes of sound for each real second, all of
// them for the busy one to write and to capture.
class ClockDriver {
 public:
  ClockDriver(SimClock& clock, int threads) : threads_(threads), thread_([this, &clock] {
    while (!stop_.load()) {
      const int waiting = clock.sleepers();
      if (waiting > 0 && waiting >= threads_.load())
        clock.advance_ms(1);
      else
        std::this_thread::yield();
    }
  }) {}
  ~ClockDriver() {
    stop_ = true;
    thread_.join();
  }
  // The threads that wait on the clock from now on.
  void expect(int threads) { threads_ = threads; }

 private:
  std::atomic<int> threads_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

TEST(SoundCardThreads, TransmitOnASimulatedClock) {
  test::TempDir dir;
  Station st(dir.path(), std::make_unique<SimClock>());
  StationScope scope(st);
  FakeWords w;
  install(w);
  snd_set_device_specs("null", "wav:" + dir.path() + "/out.wav");
  // The audio thread and the device thread (the null input needs no pump of its own).
  ClockDriver driver(*st.sim_clock(), 2);
  for (int round = 1; round <= 3; ++round) {
    driver.expect(2);
    snd_open();
    queue_words(w, 3);
    EXPECT_TRUE(wait_for([&] { return w.ends.load() == round; }, 60000));
    EXPECT_TRUE(wait_for([&] { return w.symbols_heard.load() > symbols_in(10 * round); }, 60000));
    driver.expect(1);  // the threads end one by one
    snd_close();
  }
  EXPECT_EQ(w.ends.load(), 3);
  EXPECT_EQ(w.releases.load(), 3);
}

// Serial-tone messages queued from another thread (as the data link's thread does) while the
// card's threads play them: each is keyed, released and reported ended once.
TEST(SoundCardThreads, ModemMessagesFromAnotherThread) {
  test::TempDir dir;
  Station st(dir.path(), std::make_unique<SimClock>());
  StationScope scope(st);
  st.sim_clock()->set_auto_advance(true);
  FakeWords w;
  install(w);
  db_set_twx_mode(2);
  std::atomic<int> keyings{0}, tx_ends{0};
  sound_card().radio_hooks.key_burst = [&](std::function<void(int)> keyed) { ++keyings, keyed(0); };
  sound_card().data_link_hooks.tx_end = [&] { ++tx_ends; };
  snd_set_device_specs("null", "wav:" + dir.path() + "/out.wav");
  snd_open();
  std::thread link([&st] {
    StationScope s(st);
    const uint8_t bytes[] = {1, 2, 3, 4, 5, 6, 7, 8};
    for (const char* mode : {"1200S", "2400S", "600S"}) EXPECT_TRUE(m110_transmit(bytes, sizeof bytes, mode));
    m110_rx_reset();
  });
  link.join();
  EXPECT_TRUE(wait_for([&] { return tx_ends.load() == 3; }, 60000));
  snd_close();
  EXPECT_EQ(keyings.load(), 3);
  EXPECT_EQ(w.releases.load(), 3);
  EXPECT_EQ(tx_ends.load(), 3);
}

TEST(SoundCardThreads, AlsaNullDeviceOpensAndCloses) {
  test::TempDir dir;
  test::use_alsa_config(dir.path());
  Station st(dir.path());
  StationScope scope(st);
  FakeWords w;
  install(w);
  for (int round = 0; round < 2; ++round) {
    snd_open();
    EXPECT_EQ(sound_card().input_name, "alsa:default");
    EXPECT_EQ(sound_card().output_name, "alsa:default");
    EXPECT_TRUE(wait_for([&] { return w.symbols_heard.load() > symbols_in(2); }, 60000));
    snd_close();
    w.symbols_heard = 0;
  }
}

// An output device of its own thread, as a card or a sound server is: its thread hands back
// each buffer 5 ms after it was given, unless the device is stalled. The test reports it gone
// as its thread would, stalls it, or makes its open hang until it is let go.
struct FakeOutput {
  std::mutex mutex;
  std::condition_variable cv;
  bool hang_open = false;
  std::atomic<bool> stalled{false};
  std::atomic<int> opens{0}, closes{0}, submitted{0};
  std::function<void(const std::string&)> lost;  // the open device's
};

class FakeOutputDevice : public AudioDevice {
 public:
  explicit FakeOutputDevice(std::shared_ptr<FakeOutput> f) : f_(std::move(f)) {}
  ~FakeOutputDevice() override { close(); }
  int open(AudioCallbacks cb) override {
    ++f_->opens;
    std::unique_lock<std::mutex> hold(f_->mutex);
    // A hang that guards itself against a test that fails to let it go.
    f_->cv.wait_for(hold, std::chrono::seconds(20), [this] { return !f_->hang_open; });
    cb_ = std::move(cb);
    f_->lost = cb_.lost;
    running_ = true;
    thread_ = std::thread([this] {
      while (running_) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        AudioBuffer* b = nullptr;
        {
          std::lock_guard<std::mutex> g(fifo_mutex_);
          if (f_->stalled || fifo_.empty()) continue;
          b = fifo_.front();
          fifo_.pop_front();
        }
        cb_.done(b);
      }
    });
    return AUDIO_OK;
  }
  int submit(AudioBuffer* b) override {
    std::lock_guard<std::mutex> g(fifo_mutex_);
    fifo_.push_back(b);
    ++f_->submitted;
    return 1;
  }
  int start() override { return 1; }
  void close() override {
    if (!thread_.joinable()) return;
    running_ = false;
    thread_.join();
    ++f_->closes;
  }
  std::string name() const override { return "fake"; }

 private:
  std::shared_ptr<FakeOutput> f_;
  AudioCallbacks cb_;
  std::atomic<bool> running_{false};
  std::thread thread_;
  std::mutex fifo_mutex_;
  std::deque<AudioBuffer*> fifo_;
};

// A station on the real clock whose output is a FakeOutputDevice (its input the null device),
// with its log lines and the engine's lost-or-back calls counted.
struct FakeOutputStation {
  test::TempDir dir;
  Station st{dir.path()};
  StationScope scope{st};
  FakeWords w;
  std::shared_ptr<FakeOutput> f = std::make_shared<FakeOutput>();
  std::atomic<int> changes{0};
  std::mutex lines_mutex;
  std::vector<std::string> lines;

  FakeOutputStation() {
    install(w);
    log_set_sink([this](LogText, const std::string& line) {
      std::lock_guard<std::mutex> g(lines_mutex);
      lines.push_back(line);
    });
    sound_card().device_hooks.lost_or_back = [this](AudioDirection) { ++changes; };
    sound_card().device_hooks.make_device = [this](AudioDirection dir) -> std::unique_ptr<AudioDevice> {
      if (dir == AudioDirection::Input) return audio_null_device(dir, station().clock());
      return std::make_unique<FakeOutputDevice>(f);
    };
  }
  ~FakeOutputStation() {
    snd_close();
    log_set_sink(nullptr);
  }
  int lines_with(const std::string& text) {
    std::lock_guard<std::mutex> g(lines_mutex);
    int n = 0;
    for (const std::string& l : lines) n += l.find(text) != std::string::npos;
    return n;
  }
};

// Every way an output device goes (its thread says it is gone, it stops taking samples) goes
// the same way on the device thread: the transmitter released before the one line that names
// the device and the reason, the engine told, the device closed, opened again by itself, and
// fed again. A reopen that hangs in the device's open holds neither the card nor its close.
TEST(SoundCardThreads, ALostOrStalledDeviceIsReleasedClosedAndOpenedAgain) {
  struct Case {
    const char* way;
    const char* line;
  };
  const Case cases[] = {
      {"gone", "[SOUNDCARD: output fake lost: unplugged]"},
      {"stalled", "[SOUNDCARD: output fake lost: stalled, no samples taken for over 1 s past their time]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.way);
    FakeOutputStation s;
    FakeWords& w = s.w;
    const std::shared_ptr<FakeOutput>& f = s.f;
    std::atomic<int> released_before_line{-1};
    sound_card().radio_hooks.end_transmission = [&] {
      ++w.releases;
      if (released_before_line < 0) released_before_line = s.lines_with("output fake lost") == 0;
    };
    snd_open();
    // Steady first: the stall check has its short margin.
    ASSERT_TRUE(wait_for([&] { return f->submitted.load() > 10; }, 10000));
    if (std::string(c.way) == "gone") {
      std::function<void(const std::string&)> lost;
      {
        std::lock_guard<std::mutex> g(f->mutex);
        lost = f->lost;
      }
      std::thread([lost] { lost("unplugged"); }).join();
    } else {
      f->stalled = true;
    }
    ASSERT_TRUE(wait_for([&] { return snd_output_lost() && s.changes.load() == 1 && f->closes.load() == 1; }, 10000));
    EXPECT_EQ(s.lines_with(c.line), 1);
    EXPECT_EQ(released_before_line.load(), 1);
    f->stalled = false;
    const int fed = f->submitted.load();
    ASSERT_TRUE(wait_for([&] { return s.lines_with("[SOUNDCARD: output fake reopened]") == 1; }, 10000));
    // Fed again, and steady again (the stall check's short margin).
    ASSERT_TRUE(wait_for([&] { return f->submitted.load() > fed + 10; }, 10000));
    EXPECT_FALSE(snd_output_lost());
    EXPECT_EQ(s.changes.load(), 2);

    // Lost again, and its reopen hangs: the close does not wait for it, and the device, once
    // its open ends, is closed by the open's own thread.
    {
      std::lock_guard<std::mutex> g(f->mutex);
      f->hang_open = true;
    }
    f->stalled = true;
    ASSERT_TRUE(wait_for([&] { return f->opens.load() == 3; }, 10000));
    std::atomic<bool> closed{false};
    std::thread closer([&s, &closed] {
      StationScope scope(s.st);
      snd_close();
      closed = true;
    });
    const bool close_waited_not = wait_for([&] { return closed.load(); }, 5000);
    {
      std::lock_guard<std::mutex> g(f->mutex);
      f->hang_open = false;
    }
    f->cv.notify_all();
    closer.join();
    EXPECT_TRUE(close_waited_not);
    EXPECT_TRUE(wait_for([&] { return f->closes.load() == 3; }, 10000));
    EXPECT_EQ(s.lines_with("output fake lost"), 2);
  }
}

// A device that opens again but takes no samples (a sink its sound server holds suspended) is
// not back: nothing may key, no line says it reopened and the engine hears of no return,
// however often it is tried (each try stalls, quietly). Once it takes samples, its return is
// told, once.
TEST(SoundCardThreads, AReopenedDeviceIsBackOnlyOnceItTakesSamples) {
  FakeOutputStation s;
  snd_open();
  ASSERT_TRUE(wait_for([&] { return s.f->submitted.load() > 10; }, 10000));
  s.f->stalled = true;
  ASSERT_TRUE(wait_for([&] { return s.lines_with("[SOUNDCARD: output fake lost: stalled") == 1; }, 10000));
  // Its second try in place: the first stalled on its trial.
  ASSERT_TRUE(wait_for([&] { return s.f->opens.load() == 3 && sound_card().output_open.load() == 1; }, 30000));
  EXPECT_TRUE(snd_output_lost());
  EXPECT_EQ(s.lines_with("fake reopened"), 0);
  EXPECT_EQ(s.lines_with("output fake lost"), 1);
  EXPECT_EQ(s.changes.load(), 1);
  s.f->stalled = false;
  ASSERT_TRUE(wait_for([&] { return s.lines_with("[SOUNDCARD: output fake reopened]") == 1; }, 10000));
  EXPECT_FALSE(snd_output_lost());
  EXPECT_EQ(s.changes.load(), 2);
  EXPECT_EQ(s.f->opens.load(), 3);
}

}  // namespace
}  // namespace vesk
