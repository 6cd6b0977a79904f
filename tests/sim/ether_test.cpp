// The simulated ether: who hears whom, sums of simultaneous transmissions, noise at the SNR
// of each frequency, and repeatable runs.
#include "sim/ether.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "ale/engine/engine_queue.h"
#include "ale/engine/events.h"
#include "ale/words/word_queue.h"
#include "db/database.h"
#include "db/scan.h"
#include "modem/sound_card.h"
#include "platform/station.h"
#include "tests/support/child_process.h"
#include "ui/station_wiring.h"

namespace vesk {
namespace {

struct Radios {
  std::vector<int> rx{7000000, 7000000, 9000000};
  std::vector<int> tx{7000000, 7000000, 9000000};
  void join(SimEther& ether) {
    for (std::size_t i = 0; i < rx.size(); ++i)
      ether.add_station([this, i] { return rx[i]; }, [this, i] { return tx[i]; });
  }
};

std::vector<int16_t> block(int16_t value, int n = 480) { return std::vector<int16_t>(static_cast<std::size_t>(n), value); }

std::vector<int16_t> hear(SimEther& ether, int who, int64_t at, int n = 480) {
  std::vector<int16_t> out(static_cast<std::size_t>(n));
  ether.capture(who, at, out.data(), n);
  return out;
}

// A block that is silent but for one sample is heard, wherever that sample is: first, in
// the middle of a run of sixteen, last of the runs, in the rest after them, last of all.
TEST(SimEther, ABlockWithOneSoundHeard) {
  for (const int where : {0, 9, 31, 32, 36}) {
    SCOPED_TRACE(where);
    Radios r;
    SimEther ether({});
    r.join(ether);
    std::vector<int16_t> played = block(0, 37);
    played[static_cast<std::size_t>(where)] = -5;
    ether.play(0, 0, played.data(), 37);
    EXPECT_EQ(hear(ether, 1, 0, 37), played);
  }
}

TEST(SimEther, HeardOnTheSameFrequencyOnlyAndSummed) {
  Radios r;
  SimEther ether({});
  r.join(ether);
  ether.play(0, 0, block(1000).data(), 480);
  EXPECT_EQ(hear(ether, 1, 0), block(1000));   // same frequency
  EXPECT_EQ(hear(ether, 2, 0), block(0));      // another frequency
  EXPECT_EQ(hear(ether, 0, 0), block(0));      // never itself
  // Two at once on 7 MHz are summed at the third station, which has tuned there now.
  r.rx[2] = 7000000;
  ether.play(0, 480, block(1000).data(), 480);
  ether.play(1, 480, block(-300).data(), 480);
  EXPECT_EQ(hear(ether, 2, 480), block(700));
  // Sound is heard on the frequency it was played on, also by a receiver that takes it after
  // the transmitter has retuned (a station going back to its scan as its transmission ends):
  // the block is heard on 7 MHz, not on 9 MHz; what is played after the retune is heard there.
  r.rx[2] = 9000000;
  ether.play(0, 960, block(1000).data(), 480);
  r.tx[0] = 9000000;
  ether.play(0, 1440, block(0).data(), 240);
  ether.play(0, 1680, block(500).data(), 240);
  std::vector<int16_t> on_nine = block(0);
  std::fill(on_nine.begin() + 240, on_nine.end(), int16_t{500});
  EXPECT_EQ(hear(ether, 1, 960), block(1000));
  EXPECT_EQ(hear(ether, 2, 960), block(0));
  EXPECT_EQ(hear(ether, 1, 1440), block(0));
  EXPECT_EQ(hear(ether, 2, 1440), on_nine);
}

double noise_power_db(SimEther& ether, int who) {
  const int n = 48000;
  const std::vector<int16_t> x = hear(ether, who, 0, n);
  double p = 0;
  for (int16_t v : x) p += static_cast<double>(v) * v;
  return 10 * std::log10(p / n / (0.5 * 32768.0 * 32768.0));  // against a full-scale tone, as nothing was heard
}

TEST(SimEther, NoiseAtTheSnrOfTheReceiveFrequency) {
  Radios r;
  SimEtherConfig cfg;
  cfg.noise = true;
  cfg.snr_db = 10;
  cfg.snr_at_hz[9000000] = 25;
  SimEther ether(cfg);
  r.join(ether);
  EXPECT_NEAR(noise_power_db(ether, 0), -10, 0.5);
  EXPECT_NEAR(noise_power_db(ether, 2), -25, 0.5);
}

// The SNR is the heard signal's own power over the noise: tones 6 and 16 dB below full scale
// and a two-level signal 10 dB below (levels that leave room for the noise without clipping)
// all get noise at the SNR under their own power, and it keeps that level once they stop.
TEST(SimEther, NoiseAtTheSnrUnderTheHeardSignalsOwnPower) {
  struct Case {
    const char* what;
    double amplitude;
    bool square;
  };
  const Case cases[] = {{"tone 6 dB down", 16384, false}, {"tone 16 dB down", 5181, false}, {"two levels 10 dB down", 7327, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Radios r;
    SimEtherConfig cfg;
    cfg.noise = true;
    cfg.snr_db = 12;
    SimEther ether(cfg);
    r.join(ether);
    const int n = 48000;
    std::vector<int16_t> signal(n);
    double power = 0;
    for (int i = 0; i < n; ++i) {
      const double v = c.square ? ((i / 20) % 2 ? c.amplitude : -c.amplitude) : c.amplitude * std::sin(2 * M_PI * 1500 * i / 48000.0);
      signal[static_cast<std::size_t>(i)] = static_cast<int16_t>(std::lround(v));
      power += v * v / n;
    }
    ether.play(0, 0, signal.data(), n);
    const std::vector<int16_t> during = hear(ether, 1, 0, n);
    const std::vector<int16_t> after = hear(ether, 1, n, n);
    double noise = 0, noise_after = 0;
    for (int i = 0; i < n; ++i) {
      const double d = during[static_cast<std::size_t>(i)] - signal[static_cast<std::size_t>(i)];
      noise += d * d / n;
      noise_after += static_cast<double>(after[static_cast<std::size_t>(i)]) * after[static_cast<std::size_t>(i)] / n;
    }
    EXPECT_NEAR(10 * std::log10(power / noise), 12, 0.5);
    EXPECT_NEAR(10 * std::log10(power / noise_after), 12, 0.5);
  }
}

// The heard report gives each sender's level at the receiver against its noise: a tone heard
// at 12 dB and at -6 dB is reported so, block by block; without noise it is never under it; a
// station on another frequency is not reported.
TEST(SimEther, TheHeardReportGivesTheLevelOverTheReceiversNoise) {
  struct Case {
    const char* what;
    bool noise;
    double snr_db;
  };
  const Case cases[] = {{"12 dB", true, 12}, {"-6 dB", true, -6}, {"no noise", false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Radios r;
    SimEtherConfig cfg;
    cfg.noise = c.noise;
    cfg.snr_db = c.snr_db;
    SimEther ether(cfg);
    r.join(ether);
    std::vector<std::pair<int, double>> levels;  // receiver, dB
    ether.set_heard_report([&](int index, int sender, int64_t, int64_t, int, double snr_db) {
      EXPECT_EQ(sender, 0);
      levels.emplace_back(index, snr_db);
    });
    const int n = 48000, step = 1260;
    std::vector<int16_t> tone(n);
    for (int i = 0; i < n; ++i) tone[static_cast<std::size_t>(i)] = static_cast<int16_t>(std::lround(8000 * std::sin(2 * M_PI * 1500 * i / 48000.0)));
    ether.play(0, 0, tone.data(), n);
    for (int at = 0; at + step <= n; at += step)
      for (int who : {1, 2}) hear(ether, who, at, step);
    ASSERT_EQ(levels.size(), static_cast<std::size_t>(n / step));
    for (const auto& [index, db] : levels) {
      EXPECT_EQ(index, 1);
      if (c.noise)
        EXPECT_NEAR(db, c.snr_db, 0.5);
      else
        EXPECT_EQ(db, HUGE_VAL);
    }
  }
}

// What a receiver hears does not depend on how its captures are cut: one second of noise in
// one piece equals the same second in pieces that end on, just before and just after the
// boundaries of the noise drawn ahead (every 4,800 samples) and that span several of them.
TEST(SimEther, HeardTheSameHoweverTheCapturesAreCut) {
  SimEtherConfig cfg;
  cfg.noise = true;
  cfg.snr_db = 10;
  auto heard = [&cfg](const std::vector<int>& pieces) {
    Radios r;
    SimEther ether(cfg);
    r.join(ether);
    std::vector<int16_t> all;
    int64_t at = 0;
    for (int n : pieces) {
      const std::vector<int16_t> part = hear(ether, 1, at, n);
      all.insert(all.end(), part.begin(), part.end());
      at += n;
    }
    return all;
  };
  const std::vector<int16_t> whole = heard({48000});
  const std::vector<std::vector<int>> cuts = {{7, 4793, 4801, 9600, 4799, 1, 23999}, {4800, 4800, 38400}, {1, 47999}};
  for (const std::vector<int>& pieces : cuts) {
    SCOPED_TRACE(::testing::PrintToString(pieces));
    EXPECT_EQ(heard(pieces), whole);
  }
}

// A receiver that lags more than a second behind the others still hears exactly what was
// played, while the ether drops what everyone has heard.
TEST(SimEther, ALaggingReceiverHearsEverythingPlayed) {
  Radios r;
  r.rx[2] = 7000000;
  SimEther ether({});
  r.join(ether);
  constexpr int kBlock = 480, kLag = 60000, kTotal = 4 * 48000;
  std::vector<int16_t> played(kTotal);
  for (int i = 0; i < kTotal; ++i) played[static_cast<std::size_t>(i)] = static_cast<int16_t>(i % 20011 - 10000);
  std::vector<int16_t> near, lagging;
  auto take = [&](std::vector<int16_t>& into, int who, int64_t at) {
    const std::vector<int16_t> part = hear(ether, who, at, kBlock);
    into.insert(into.end(), part.begin(), part.end());
  };
  for (int at = 0; at < kTotal + kLag; at += kBlock) {
    if (at < kTotal) {
      ether.play(0, at, played.data() + at, kBlock);
      hear(ether, 0, at, kBlock);
      take(near, 1, at);
    }
    if (at >= kLag) take(lagging, 2, at - kLag);
  }
  EXPECT_EQ(near, played);
  EXPECT_EQ(lagging, played);
}

// Through fading paths too, a transmission's last block is heard on the frequency it was
// played on, not on the one its station tuned to before the receivers took it.
TEST(SimEther, AFadedTransmissionIsHeardWhereItWasPlayed) {
  Radios r;
  SimEtherConfig cfg;
  cfg.fading = FadingPreset::Good;
  cfg.seed = 3;
  SimEther ether(cfg);
  r.join(ether);
  std::vector<int16_t> tone(4800);
  for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<int16_t>(10000 * std::sin(0.2 * i));
  ether.play(0, 0, tone.data(), 4800);
  r.tx[0] = 9000000;
  const auto power = [](const std::vector<int16_t>& x) {
    double p = 0;
    for (int16_t v : x) p += static_cast<double>(v) * v;
    return p;
  };
  EXPECT_GT(power(hear(ether, 1, 0, 4800)), 0);
  EXPECT_EQ(power(hear(ether, 2, 0, 4800)), 0);
}

TEST(SimEther, FadingRunsRepeat) {
  auto run = [] {
    Radios r;
    SimEtherConfig cfg;
    cfg.noise = true;
    cfg.fading = FadingPreset::Poor;
    cfg.seed = 3;
    SimEther ether(cfg);
    r.join(ether);
    std::vector<int16_t> tone(4800);
    for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<int16_t>(10000 * std::sin(0.2 * i));
    ether.play(0, 0, tone.data(), 4800);
    return hear(ether, 1, 0, 4800);
  };
  const std::vector<int16_t> a = run();
  EXPECT_EQ(a, run());
  double p = 0;
  for (int16_t v : a) p += static_cast<double>(v) * v;
  EXPECT_GT(p, 0);
}

// Three stations' sound cards on the ether: words sent by one are decoded by the station tuned
// to its frequency, through noise, and not by the station tuned elsewhere.
TEST(SimEther, WordsReachOnlyTheStationOnTheFrequency) {
  struct Side {
    explicit Side(const std::string& dir) : st(dir, std::make_unique<SimClock>()) {}
    Station st;
    std::vector<AleWord> heard;
  };
  test::TempDir d0, d1, d2;
  Side sides[3] = {Side(d0.path()), Side(d1.path()), Side(d2.path())};
  SimEtherConfig cfg;
  cfg.noise = true;
  cfg.snr_db = 15;
  SimEther ether(cfg);
  const int freqs[3] = {7102000, 7102000, 10145000};
  for (int i = 0; i < 3; ++i) {
    Station* st = &sides[i].st;
    auto freq = [st] {
      StationScope scope(*st);
      return db_get_current_rx_freq();
    };
    ether.add_station(freq, freq);
    StationScope scope(*st);
    db_open();
    db_set_current_rx_freq(freqs[i]);
    db_set_current_tx_freq(freqs[i]);
    ale_word_io_init();
    SoundCardState& sc = sound_card();
    sc.threaded = false;
    station_wire();
    sc.device_hooks.make_device = [&ether, i](AudioDirection dir) { return ether.device(i, dir, station().clock()); };
    snd_open();
  }
  auto run = [&](int ms) {
    for (int t = 0; t < ms; ++t)
      for (Side& s : sides) {
        StationScope scope(s.st);
        s.st.sim_clock()->advance_ms(1);
        snd_step();
        EngineEvent e;
        while (engine_queue_take_event(&e))
          if (e.event == EV_ALE_WORD && !e.record.bad) s.heard.push_back(e.record.word & kAleWordBits);
      }
  };
  run(300);
  const std::vector<AleWord> words = {ale_make_word(ALE_TO, 'A', 'B', 'C'), ale_make_word(ALE_TO, 'A', 'B', 'C'),
                                      ale_make_word(ALE_TIS, 'X', 'Y', 'Z')};
  {
    StationScope scope(sides[0].st);
    for (AleWord w : words) ASSERT_EQ(ale_tx_word(w), 1);
  }
  run(2500);
  EXPECT_EQ(sides[1].heard, words);
  EXPECT_TRUE(sides[2].heard.empty());
  for (Side& s : sides) {
    StationScope scope(s.st);
    snd_close();
  }
}

}  // namespace
}  // namespace vesk
