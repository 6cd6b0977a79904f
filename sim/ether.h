// A simulated ether for several stations in one process, on one sample clock.
//
// Each station's sound card plays into the ether and captures from it. What a station hears
// at sample n is the sum, over every other station whose transmit frequency equals its own
// receive frequency at that moment, of what that station played at sample n, each through
// its own fading path (Watterson presets, the channel simulator), plus white Gaussian noise
// limited to 300-3,300 Hz at the SNR of the receive frequency. The SNR is the heard signal's
// own power over the noise in that band: the noise follows the mean power of the transmission
// heard (the strongest, where several are), keeps the last level while nothing is heard, and
// starts against a full-scale tone. Everything is deterministic for a given seed.
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/audio.h"
#include "sim/channel.h"

namespace vesk {

class Clock;

struct SimEtherConfig {
  bool noise = false;
  double snr_db = 30;                 // the heard signal's power over the noise in 3 kHz
  std::map<int, double> snr_at_hz;    // the SNR on single frequencies
  // The SNR from a simulated time (ms) on, in place of snr_db: a channel that changes during
  // a run (snr_at_hz still decides on its frequencies).
  std::map<int64_t, double> snr_from_ms;
  FadingPreset fading = FadingPreset::None;
  uint64_t seed = 1;
};

// A second-order section of the noise band-pass (300 to 3,300 Hz).
struct SimBiquad {
  double b0, b1, b2, a1, a2;
};

class SimEther {
 public:
  explicit SimEther(SimEtherConfig config);
  ~SimEther();

  // Adds a station; its frequencies are asked for at the moment samples are heard (each
  // function runs with whatever station the caller has current, so it sets its own).
  int add_station(std::function<int()> rx_freq_hz, std::function<int()> tx_freq_hz);
  // A sound device of station `index` on the ether, paced by `clock`.
  std::unique_ptr<AudioDevice> device(int index, AudioDirection dir, Clock& clock);

  // Called at the end of each transmission of a station (played samples after at least 0.1 s
  // of silence, until the next 0.1 s of silence) with its first and last sample time and the
  // centre of its spectrum (the power-weighted mean over the 100 Hz bins within 10 dB of the
  // strongest), and the station's transmit frequency at its start.
  using TransmissionReport = std::function<void(int index, int64_t from, int64_t to, double centre_hz, int tx_hz)>;
  void set_transmission_report(TransmissionReport report) { report_ = std::move(report); }
  // Called for each block a station plays that is not all silence, with the sample times of
  // its first and last sample that are not 0 and the station's transmit frequency (the air
  // monitor's sound).
  using SoundReport = std::function<void(int index, int64_t from, int64_t to, int tx_hz)>;
  void set_sound_report(SoundReport report) { sound_report_ = std::move(report); }
  // Called when a station's device dropped what it held: its samples from sample time `from` on,
  // reported as played, are taken back (never on the air).
  using SoundTakenBack = std::function<void(int index, int64_t from)>;
  void set_sound_taken_back(SoundTakenBack report) { taken_back_ = std::move(report); }

  // Called as a station captures what another plays on its receive frequency: the sample times
  // of the first and last sample of `sender` in the block that are not 0, the receive
  // frequency, and the sender's level there: its power as it arrives (through the fading path)
  // over those samples against the receiver's noise in 3 kHz, in dB (+infinity without noise)
  // (the air monitor's listening).
  using HeardReport = std::function<void(int index, int sender, int64_t from, int64_t to, int rx_hz, double snr_db)>;
  void set_heard_report(HeardReport report) { heard_report_ = std::move(report); }

  // The device side: samples played from sample time `at`, and the samples heard.
  void play(int index, int64_t at, const int16_t* samples, int count);
  void capture(int index, int64_t at, int16_t* samples, int count);
  // What station `index` played from sample time `from` on, and not yet heard, is taken back.
  void take_back(int index, int64_t from);

 private:
  static constexpr int kBandSections = 6;
  using Band = std::array<SimBiquad, kBandSections>;
  using BandState = std::array<std::array<double, 2>, kBandSections>;
  // Every receiver's noise before its gain, drawn ahead on a thread of their own: a
  // receiver's sequence depends on its seed alone, so where and when it is drawn changes
  // nothing, and the stepped stations need not wait for it. The receivers whose chunks run
  // low at once are drawn together, their band-pass filters up to four side by side (each
  // filter's steps follow one another, so several of them keep the processor busier than one).
  class NoiseFeeds {
   public:
    NoiseFeeds();
    ~NoiseFeeds();
    NoiseFeeds(const NoiseFeeds&) = delete;
    NoiseFeeds& operator=(const NoiseFeeds&) = delete;
    // A receiver's sequence from `seed`; the number add_scaled knows it by.
    int add(uint64_t seed);
    // The next `count` samples of feed `feed`, each times `scale` (as a float), added to `sum`.
    void add_scaled(int feed, float* sum, int count, double scale);

   private:
    static constexpr int kChunkSamples = kAudioRate / 10;
    static constexpr std::size_t kChunksAhead = 16;
    static constexpr std::size_t kChunksResume = kChunksAhead / 4;
    struct Feed {
      SimDraws draws;     // the drawing thread's only
      BandState state{};  // likewise
      std::deque<std::vector<double>> ready;   // under mutex_
      std::vector<std::vector<double>> spent;  // under mutex_: chunks taken whole, drawn into again
      // Under mutex_: drawn into until kChunksAhead chunks wait, then again once three
      // quarters of them have been taken (the taker wakes the thread once every twelve chunks:
      // where both threads share a core, each wake is two switches between them).
      bool filling = true;
      std::vector<double> current;  // the chunk being taken from (taker only)
      std::size_t used = 0;
    };
    void run();
    // Keeps apart the drawing thread and the thread that steps the stations, which adds the
    // feeds and takes their chunks.
    std::mutex mutex_;
    std::condition_variable cv_;
    // Under mutex_ where the drawing thread reads it; only the stepping thread adds to it, so
    // that thread reads it without the lock. A feed stays where it was made.
    std::vector<std::unique_ptr<Feed>> feeds_;
    bool stop_ = false;
    std::thread thread_;
  };
  struct Node {
    std::function<int()> rx_freq;
    std::function<int()> tx_freq;
    // Sums of what was played from `base` on: played[head] is the sample at `base` (the
    // heard front is dropped by moving `head`, and the vector is compacted now and then).
    std::vector<int32_t> played;
    std::size_t head = 0;
    int64_t base = 0;
    int64_t heard_to = 0;        // everything before this has been captured
    // The transmit frequency the station's sound was played on, from each sample time on: a
    // station that retunes as its transmission ends (back to its scan) was heard on the
    // frequency it played on, also by a receiver that captures the last samples later.
    std::deque<std::pair<int64_t, int>> sound_hz;
    // The frequency its sound at or before sample time `t` was played on (`fallback` when it
    // played none yet), and the sample time from which another one holds (INT64_MAX: none).
    int sound_hz_at(int64_t t, int fallback, int64_t* next = nullptr) const;
    int noise = -1;  // the receiver's noise feed, with noise on
    std::size_t held() const { return played.size() - head; }
    void drop_front(std::size_t n);
    // The transmission under way, for the report: its start, the silence since its last
    // sample, every fifth sample (9,600 Hz) of the frame being filled and the summed spectrum.
    bool sending = false;
    int64_t sent_from = 0, sent_to = 0;
    int sent_hz = 0;
    std::vector<float> frame;
    std::vector<double> spectrum;
    // The mean power of the transmission under way (int16 units): a running mean over its
    // samples, the last second's once it is longer; the time of its last sample that was not 0.
    double tx_power = 0;
    int64_t tx_samples = 0;
    int64_t tx_last = INT64_MIN / 2;
    double noise_ref = 0.5 * 32768.0 * 32768.0;  // the power the receiver's noise is set against
  };
  void measure_power(Node& n, int64_t t, int16_t sample);
  void follow_transmission(int index, Node& n, int64_t t, int16_t sample);
  // Fading path from one station to another, and how many silent samples it has been fed
  // (once its delay lines hold only silence, silence passes it unchanged and is skipped).
  struct Link {
    ChannelSim sim;
    int64_t silent = 0;
  };
  // The noise band-pass, 300 to 3,300 Hz, the same for every ether.
  static const Band& noise_band();
  // The gain that makes the band-limited noise's power 0.5 (0 dB).
  static double noise_gain();
  // `count` samples through the band, in place; and `runs` runs of them (up to
  // noise_runs_at_once()), each through its own filter (the same bits as one after the other),
  // each of their draws getting count + 5 more.
  static void filter_noise(BandState& z, double* out, int count, SimDraws* draws = nullptr);
  static void filter_noise_runs(BandState* const* z, double* const* out, SimDraws* const* draws, int runs, int count);
  static int noise_runs_at_once();
  Link& link(int from, int to);
  void forget_heard();
  // What capture() heard of the senders so far: whether anything but silence is in sum_, and the
  // mean power of the strongest transmission heard.
  struct Hearing {
    bool anything = false;
    double power = 0;
  };
  void note_heard(int sender, int64_t a, const int32_t* played_run, int n);
  bool runs_played(const Node& tx, int64_t at, int64_t from, int64_t to, int rx_hz);
  void hear_directly(int sender, int64_t at, int64_t from, int64_t to, int rx_hz, Hearing& h);
  void hear_through_path(int index, int sender, int64_t at, int count, int64_t from, int64_t to, bool quiet, int rx_hz,
                         Hearing& h);
  double add_receiver_noise(const Node& me, int64_t at, int count, int rx_hz);

  // No lock: the stations are added, and their devices play and capture (clock-driven
  // devices, without threads of their own), on the one thread that steps them all.
  SimEtherConfig config_;
  std::vector<std::unique_ptr<Node>> nodes_;
  std::map<std::pair<int, int>, std::unique_ptr<Link>> links_;
  std::unique_ptr<NoiseFeeds> noise_;  // with noise on, from the first station added
  TransmissionReport report_;
  SoundReport sound_report_;
  SoundTakenBack taken_back_;
  HeardReport heard_report_;
  // What capture() hears, kept between calls so that it allocates nothing.
  std::vector<float> sum_;
  std::vector<int16_t> heard_;
  // The senders heard in the block being captured, for the heard report: their samples that are
  // not 0 (block offsets, inclusive) and the mean power of what arrived over them.
  struct HeardSpan {
    int sender;
    int64_t from, to;
    double power;
  };
  std::vector<HeardSpan> heard_spans_;
  // The runs of one transmit frequency each of a sender's samples in the block being captured
  // (block offsets [a, b)), and whether the receiver hears them.
  struct Run {
    int64_t a, b;
    bool heard;
  };
  std::vector<Run> runs_;
};

}  // namespace vesk
