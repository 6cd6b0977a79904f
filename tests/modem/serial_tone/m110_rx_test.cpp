// The serial-tone receiver: transmitter output, through the HF channel simulator, into the
// receiver. The reception ends on the end-of-message pattern after the message, so the decoded
// bytes are the message alone.
#include "modem/serial_tone/m110_rx.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <utility>

#include "modem/fsk8.h"
#include "platform/wav.h"
#include "tests/modem/serial_tone/m110_loopback_support.h"
#include "tests/support/child_process.h"

namespace vesk {
namespace {

using test::LoopOptions;
using test::m110_bit_errors;
using test::m110_loopback;

std::vector<uint8_t> message(std::size_t n, int seed = 7) {
  std::vector<uint8_t> m(n);
  for (std::size_t i = 0; i < n; ++i) m[i] = static_cast<uint8_t>(i * 89 + static_cast<std::size_t>(seed));
  return m;
}

LoopOptions noisy(double snr_db, uint64_t seed = 1) {
  LoopOptions o;
  o.channel = true;
  o.sim.snr_db = snr_db;
  o.sim.seed = seed;
  return o;
}

TEST(M110Rx, EveryModeByteExactOnACleanChannel) {
  const std::vector<uint8_t> msg = message(40);
  for (int mode = 0; mode < kM110ModeCount; ++mode) {
    SCOPED_TRACE(m110_mode_info(mode).short_name);
    const auto r = m110_loopback(mode, msg);
    EXPECT_EQ(r.mode_heard, mode);
    EXPECT_EQ(r.stats.receptions, 1);
    EXPECT_EQ(r.bytes, msg);
    EXPECT_EQ(r.rx_ends, 1);
  }
}

// m110-wav encode, then decode: the output starts with the input.
TEST(M110Rx, WavToolRoundTrip) {
  test::TempDir dir;
  const std::string in = dir.path() + "/in.bin", wav = dir.path() + "/x.wav", out = dir.path() + "/out.bin";
  const std::vector<uint8_t> msg = message(500, 3);
  std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(msg.data()), static_cast<std::streamsize>(msg.size()));
  test::ChildProcess enc({test::program_path("tools/m110-wav"), "encode", "1200L", in, wav});
  ASSERT_EQ(enc.wait(20000), 0) << enc.output();
  test::ChildProcess dec({test::program_path("tools/m110-wav"), "decode", wav, out});
  ASSERT_EQ(dec.wait(20000), 0) << dec.output();
  EXPECT_NE(dec.output().find("mode 1200L"), std::string::npos) << dec.output();
  std::ifstream f(out, std::ios::binary);
  const std::vector<uint8_t> got((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  EXPECT_EQ(m110_bit_errors(msg, got), 0);
  // Noise only: nothing found, exit status 1.
  test::ChildProcess none({test::program_path("tools/m110-wav"), "decode", wav + ".none", out});
  EXPECT_EQ(none.wait(20000), 1);
}

// A transmission given up (its preamble cut off: the count-down starts noise as data, which
// ends when no probe is heard), then one that runs to the very end of the file: m110-wav
// decode still reads the last interleaver block of the second after the file.
TEST(M110Rx, WavToolReadsToTheEndAfterAReceptionGivenUp) {
  test::TempDir dir;
  const std::string wav = dir.path() + "/x.wav", out = dir.path() + "/out.bin";
  std::vector<float> air(4800, 0.0f);
  std::vector<float> cut = test::m110_air(6, message(10));
  cut.resize(2 * M110Receiver::kBlock + 32);
  air.insert(air.end(), cut.begin(), cut.end());
  air.insert(air.end(), 4 * kM110SampleRate, 0.0f);
  const std::vector<uint8_t> msg = message(300, 8);
  const std::vector<float> tx = test::m110_air(9, msg);
  air.insert(air.end(), tx.begin(), tx.end());
  std::vector<int16_t> pcm(air.size());
  for (std::size_t i = 0; i < air.size(); ++i) pcm[i] = static_cast<int16_t>(std::clamp(air[i], -1.0f, 1.0f) * 32767);
  ASSERT_EQ(wav_write_file(wav, pcm.data(), static_cast<int64_t>(pcm.size()), kM110SampleRate), 1);
  test::ChildProcess dec({test::program_path("tools/m110-wav"), "decode", wav, out});
  ASSERT_EQ(dec.wait(20000), 0) << dec.output();
  std::ifstream f(out, std::ios::binary);
  const std::vector<uint8_t> got((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  ASSERT_GE(got.size(), msg.size()) << dec.output();
  EXPECT_TRUE(std::equal(msg.begin(), msg.end(), got.end() - static_cast<std::ptrdiff_t>(msg.size()))) << dec.output();
}

// A transmission cut off in its data: m110-wav writes what it heard, says the end pattern was
// not heard, and exits with status 3.
TEST(M110Rx, WavToolSaysWhenTheEndPatternWasNotHeard) {
  test::TempDir dir;
  const std::string wav = dir.path() + "/cut.wav", out = dir.path() + "/out.bin";
  const std::vector<uint8_t> msg = message(600, 5);
  std::vector<float> air(4800, 0.0f);
  std::vector<float> tx = test::m110_air(10, msg);
  tx.resize(tx.size() / 2);
  air.insert(air.end(), tx.begin(), tx.end());
  std::vector<int16_t> pcm(air.size());
  for (std::size_t i = 0; i < air.size(); ++i) pcm[i] = static_cast<int16_t>(std::clamp(air[i], -1.0f, 1.0f) * 32767);
  ASSERT_EQ(wav_write_file(wav, pcm.data(), static_cast<int64_t>(pcm.size()), kM110SampleRate), 1);
  test::ChildProcess dec({test::program_path("tools/m110-wav"), "decode", wav, out});
  EXPECT_EQ(dec.wait(20000), 3) << dec.output();
  EXPECT_NE(dec.output().find("the end-of-message pattern was not heard"), std::string::npos) << dec.output();
  std::ifstream f(out, std::ios::binary);
  const std::vector<uint8_t> got((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  // The blocks heard whole are exact; the one the cut went through may carry errors.
  const std::size_t block = static_cast<std::size_t>(m110_mode_info(10).bits_per_block / 8);
  ASSERT_GT(got.size(), block);
  ASSERT_LT(got.size(), msg.size());
  EXPECT_EQ(m110_bit_errors(std::vector<uint8_t>(msg.begin(), msg.begin() + static_cast<std::ptrdiff_t>(got.size() - block)), got), 0);
}

// A message longer than 400,000 bits (a fixed bit ring of that size wrapped over its own
// start) goes out and comes back whole.
TEST(M110Rx, AMessageOfMoreThan400000BitsComesBackWhole) {
  const std::vector<uint8_t> msg = message(52000, 9);
  const auto r = m110_loopback(13, msg);
  EXPECT_EQ(m110_bit_errors(msg, r.bytes), 0);
}

// Samples that are no numbers (a broken source upstream) do not stop the receiver for good.
TEST(M110Rx, NonFiniteSamplesBeforeATransmission) {
  const std::vector<uint8_t> msg = message(40);
  std::vector<float> air(9600, 0.0f);
  for (std::size_t i = 0; i < 100; ++i) air[i] = i % 2 ? std::numeric_limits<float>::quiet_NaN() : std::numeric_limits<float>::infinity();
  const std::vector<float> tx = test::m110_air(10, msg);
  air.insert(air.end(), tx.begin(), tx.end());
  air.insert(air.end(), 19200, 0.0f);
  const auto r = test::m110_receive(air, LoopOptions{});
  EXPECT_EQ(m110_bit_errors(msg, r.bytes), 0);
}

// Frequency offsets within the search's reach (0 and +-50 Hz branches, +-37 Hz each), with
// noise; the reported offset is the carrier's.
TEST(M110Rx, FrequencyOffsets) {
  const std::vector<uint8_t> msg = message(60);
  for (int mode = 0; mode < kM110ModeCount; ++mode) {
    for (double hz : {40.0, -40.0, 75.0, -75.0}) {
      SCOPED_TRACE(std::string(m110_mode_info(mode).short_name) + " " + std::to_string(hz) + " Hz");
      LoopOptions o = noisy(mode == 13 ? 25 : 20);
      o.sim.freq_offset_hz = hz;
      const auto r = m110_loopback(mode, msg, o);
      EXPECT_EQ(r.mode_heard, mode);
      EXPECT_NEAR(r.freq_offset_hz, hz, 2.0);
      EXPECT_EQ(m110_bit_errors(msg, r.bytes), 0);
    }
  }
}

// Beyond the search's reach (+-100 Hz) the frequency found wraps round to a wrong one: no
// reception starts and nothing is delivered, in every mode, rather than garbage.
TEST(M110Rx, AnOffsetBeyondReachStartsNoReception) {
  const std::vector<uint8_t> msg = message(60);
  for (int mode = 0; mode < kM110ModeCount; ++mode) {
    for (double hz : {-100.0, 100.0}) {
      SCOPED_TRACE(std::string(m110_mode_info(mode).short_name) + " " + std::to_string(hz) + " Hz");
      LoopOptions o = noisy(20);
      o.sim.freq_offset_hz = hz;
      const auto r = m110_loopback(mode, msg, o);
      EXPECT_EQ(r.stats.receptions, 0);
      EXPECT_TRUE(r.bytes.empty()) << r.bytes.size() << " bytes";
    }
  }
}

// The preamble is found wherever the transmission starts relative to the receiver's blocks.
TEST(M110Rx, AnyStartOffset) {
  const std::vector<uint8_t> msg = message(30);
  for (int lead : {0, 1, 2, 3, 5, 17, 250, 959, 960, 961, 1500, 1919, 1920, 3001}) {
    SCOPED_TRACE(lead);
    LoopOptions o = noisy(20, static_cast<uint64_t>(lead) + 1);
    o.lead_samples = lead;
    const auto r = m110_loopback(lead % 2 == 0 ? 10 : 6, msg, o);
    EXPECT_EQ(m110_bit_errors(msg, r.bytes), 0);
  }
}

// A sample-clock offset of +-100 ppm between the two ends over a long message: the timing
// tracker follows it past the equaliser's span (40 s at 100 ppm is 20 symbols of drift), also
// at a low SNR, where its estimate is noisy.
TEST(M110Rx, SampleClockOffsetOverALongMessage) {
  struct Case {
    int mode;
    double snr, seconds;
    int64_t max_bit_errors;
  };
  for (Case c : {Case{10, 25, 40, 0}, Case{7, 5, 100, 40}, Case{1, 0, 100, 0}}) {
    const M110ModeInfo& m = m110_mode_info(c.mode);
    const std::vector<uint8_t> msg = message(static_cast<std::size_t>(m.bits_per_second * c.seconds / 8));
    for (double ppm : {100.0, -100.0}) {
      SCOPED_TRACE(std::string(m.short_name) + " " + std::to_string(ppm) + " ppm");
      LoopOptions o = noisy(c.snr);
      o.sim.clock_offset_ppm = ppm;
      const auto r = m110_loopback(c.mode, msg, o);
      std::size_t good = 0;
      while (good < msg.size() && good < r.bytes.size() && r.bytes[good] == msg[good]) ++good;
      const int64_t errors = m110_bit_errors(msg, r.bytes);
      std::printf("%s at %.0f dB, %+.0f ppm: %lld bit errors in %.0f s, exact up to %.1f s; %d timing moves\n",
                  m.short_name, c.snr, ppm, static_cast<long long>(errors), c.seconds,
                  good * 8.0 / m.bits_per_second, r.stats.timing_moves);
      EXPECT_LE(errors, c.max_bit_errors);
      EXPECT_GE(r.stats.timing_moves, static_cast<int>(c.seconds * 4800e-4 * 0.8));
    }
  }
}

// Low SNR on AWGN and fading: the coded modes still deliver the message.
TEST(M110Rx, NoiseAndFading) {
  struct Case {
    int mode;
    double snr;
    FadingPreset fading;
    int64_t max_bit_errors;
  };
  const std::vector<uint8_t> msg = message(150);
  for (Case c : {Case{0, 0, FadingPreset::None, 0}, Case{6, 6, FadingPreset::None, 0}, Case{8, 8, FadingPreset::None, 0},
                 Case{10, 14, FadingPreset::None, 0}, Case{7, 15, FadingPreset::Moderate, 0},
                 Case{9, 20, FadingPreset::Poor, 8}}) {
    SCOPED_TRACE(std::string(m110_mode_info(c.mode).short_name) + " at " + std::to_string(c.snr) + " dB");
    LoopOptions o = noisy(c.snr, 5);
    o.sim.fading = c.fading;
    const auto r = m110_loopback(c.mode, msg, o);
    EXPECT_EQ(r.mode_heard, c.mode);
    EXPECT_LE(m110_bit_errors(msg, r.bytes), c.max_bit_errors);
  }
}

// 4800 bit/s (uncoded 8-PSK) on AWGN at 16 dB: the transmit pulse leaves a tenth of each
// symbol's energy in the symbols after it, and a decision symbol by symbol (the equaliser's
// alone) throws it away, reading about 8e-5 where the bound of a decision with all of the
// energy is 4.5e-5. The frame's data decided as a sequence read under 6e-5.
TEST(M110Rx, UncodedDataAreDecidedAsASequence) {
  const std::vector<uint8_t> msg = message(12000, 3);
  int64_t errors = 0, bits = 0;
  for (uint64_t seed = 1; seed <= 5; ++seed) {
    const auto r = m110_loopback(13, msg, noisy(16, seed));
    errors += m110_bit_errors(msg, r.bytes);
    bits += 8 * static_cast<int64_t>(msg.size());
  }
  EXPECT_LT(static_cast<double>(errors) / static_cast<double>(bits), 6e-5) << errors << " of " << bits;
}

// On the CCIR poor channel a decibel under the minimum table's figure, the second pass (the
// block equalised again with the decoder's first reading as references) reads whole what the
// first pass alone gets wrong: in fades the equaliser's own wrong decisions are fed back and
// learnt from.
TEST(M110Rx, TheSecondPassReadsWhatFadesCostTheFirst) {
  const std::vector<uint8_t> msg = message(3000);
  for (uint64_t seed : {3, 20}) {
    SCOPED_TRACE("1200L at 10 dB, channel " + std::to_string(seed));
    LoopOptions o = noisy(10, seed);
    o.sim.fading = FadingPreset::Poor;
    EXPECT_EQ(m110_loopback(9, msg, o).bytes, msg);
    o.second_pass = false;
    EXPECT_GT(m110_bit_errors(msg, m110_loopback(9, msg, o).bytes), 0);
  }
}

// On two paths 5 ms apart with 5 Hz Doppler spread (the low rates' fading channel) the
// equaliser is centred between the paths and the 75 bit/s correlator spans both: messages come
// back exact at the rows' figures.
TEST(M110Rx, TwoPathsFiveMillisecondsApart) {
  struct Case {
    int mode;
    double snr;
    std::size_t bytes;
  };
  for (Case c : {Case{5, 7, 600}, Case{3, 5, 300}, Case{1, 2, 150}}) {
    for (uint64_t seed : {1, 2}) {
      SCOPED_TRACE(std::string(m110_mode_info(c.mode).short_name) + " at " + std::to_string(c.snr) + " dB, channel " +
                   std::to_string(seed));
      const std::vector<uint8_t> msg = message(c.bytes);
      LoopOptions o = noisy(c.snr, seed);
      o.sim.fading = FadingPreset::Poor;
      o.sim.delay_s = 0.005;
      o.sim.spread_hz = 5;
      EXPECT_EQ(m110_loopback(c.mode, msg, o).bytes, msg);
    }
  }
}

// 75NL on that channel at -4 dB, where whole messages were lost: the preamble's mode and count
// read at one path's delay while the stronger path changed from segment to segment (channel 33:
// the count-down given up after two misread segments, never taken again), and the first
// interleaver block's timing weights from the last two segments alone, which had lost one path,
// so that the block showed too few sequences on the paths and was dropped as noise (13, 46,
// 60). Each message arrives, exact.
TEST(M110Rx, SeventyFiveBitsOnTwoFadingPathsLoseNoMessage) {
  const std::vector<uint8_t> msg = message(10);
  for (uint64_t seed : {13, 33, 46, 60}) {
    SCOPED_TRACE("channel " + std::to_string(seed));
    LoopOptions o = noisy(-4, seed);
    o.sim.fading = FadingPreset::Poor;
    o.sim.delay_s = 0.005;
    o.sim.spread_hz = 5;
    const auto r = m110_loopback(1, msg, o);
    EXPECT_EQ(r.stats.receptions, 1);
    EXPECT_EQ(r.bytes, msg);
  }
}

// The noise heard before a transmission is never taken for a preamble whose count-down would
// hide the real one: over many channels every 1200S message at 4 dB is heard in its own mode.
TEST(M110Rx, NoiseBeforeATransmissionNeverHidesIt) {
  int missed = 0;
  for (int seed = 1; seed <= 40; ++seed) {
    const auto r = m110_loopback(8, message(60, seed), noisy(4, static_cast<uint64_t>(seed)));
    if (r.mode_heard != 8 || r.stats.receptions != 1) ++missed;
  }
  EXPECT_EQ(missed, 0);
}

// The equaliser and the phase loop follow faster where the level fades. The end of a message
// (the signal stopping, into noise or digital silence) is no fade: the symbols before it are
// demodulated with the steady settings; on a fading channel the fading ones are taken.
TEST(M110Rx, TheEndOfAMessageIsNoFade) {
  struct Case {
    bool channel;
    double snr;
    FadingPreset fading;
    bool fades;
  };
  const std::vector<uint8_t> msg = message(200, 3);
  for (Case c : {Case{false, 0, FadingPreset::None, false}, Case{true, 8, FadingPreset::None, false},
                 Case{true, 20, FadingPreset::Poor, true}}) {
    SCOPED_TRACE(std::to_string(c.snr) + " dB, fading " + std::to_string(static_cast<int>(c.fading)));
    LoopOptions o = c.channel ? noisy(c.snr, 2) : LoopOptions{};
    o.sim.fading = c.fading;
    const auto r = m110_loopback(10, msg, o);
    EXPECT_EQ(r.rx_ends, 1);
    if (c.fades) EXPECT_GT(r.stats.fading_blocks, 0);
    else EXPECT_EQ(r.stats.fading_blocks, 0);
  }
}

// A long preamble whose count-down many segments confirmed is followed through a fade near its
// end: the data start on time and the message comes back (dropped there before, it was lost
// whole, with no second preamble to start on).
TEST(M110Rx, ALongPreambleRidesOutAFade) {
  const std::vector<uint8_t> msg = message(40);
  LoopOptions o = noisy(1, 1057);
  o.sim.fading = FadingPreset::Poor;
  const auto r = m110_loopback(1, msg, o);
  EXPECT_EQ(r.stats.data_starts, 1);
  EXPECT_EQ(r.bytes, msg);
}

// At the lowest SNR where each low rate must still be exact, with a carrier offset: the
// frequency is found to a fraction of a hertz (the phase loop follows only 3 Hz), the message
// comes back exact, and the reception ends on the end-of-message pattern, not in the noise
// after it (which would add bytes).
TEST(M110Rx, WeakSignalsAreExact) {
  struct Case {
    int mode;
    double snr, hz;
  };
  const std::vector<uint8_t> msg = message(200, 4);
  for (Case c : {Case{2, -5, 0}, Case{2, -5, 20}, Case{4, -2, -30}, Case{6, 1, 60}}) {
    for (uint64_t seed = 1; seed <= 4; ++seed) {
      SCOPED_TRACE(std::string(m110_mode_info(c.mode).short_name) + " at " + std::to_string(c.snr) + " dB, " +
                   std::to_string(c.hz) + " Hz, seed " + std::to_string(seed));
      LoopOptions o = noisy(c.snr, seed);
      o.sim.freq_offset_hz = c.hz;
      const auto r = m110_loopback(c.mode, msg, o);
      EXPECT_NEAR(r.freq_offset_hz, c.hz, 0.7);
      EXPECT_EQ(r.bytes, msg);
      EXPECT_EQ(r.rx_ends, 1);
    }
  }
}

}  // namespace
}  // namespace vesk

namespace vesk {
namespace {

using test::m110_air;
using test::m110_receive;

bool contains(const std::vector<uint8_t>& hay, const std::vector<uint8_t>& needle) {
  return std::search(hay.begin(), hay.end(), needle.begin(), needle.end()) != hay.end();
}

void append(std::vector<float>& air, const std::vector<float>& more) { air.insert(air.end(), more.begin(), more.end()); }
void silence(std::vector<float>& air, double seconds) {
  air.insert(air.end(), static_cast<std::size_t>(seconds * kM110SampleRate), 0.0f);
}

// A reception ends so that the next transmission is heard: two transmissions with a gap of
// noise between them are both received, whatever ends the first (with a frequency offset too:
// the search after a reception reads the samples as they came, not as that reception's
// correction turned them).
TEST(M110RxEnd, TheNextTransmissionIsHeard) {
  struct Case {
    const char* what;
    int mode;
    double gap_s;
    bool eom;          // ended on the end-of-message pattern (else that is switched off)
    int reset_after;   // the byte callback resets the receiver after this many bytes (0: never)
    double offset_hz = 0;
  };
  const std::vector<uint8_t> first = message(20, 1), second = message(20, 2);
  // Without the pattern the probes are given three seconds (a fade of a slow fading channel
  // lasts less) before the reception ends.
  for (Case c : {Case{"probes lost, 600S", 6, 3.5, false, 0}, Case{"probes lost, 2400L", 11, 3.5, false, 0},
                 Case{"probes lost, 4800S", 13, 3.5, false, 0}, Case{"timing weights flat, 75NS", 0, 12.0, false, 0},
                 Case{"end-of-message pattern, 1200S", 8, 0.2, true, 0},
                 Case{"end-of-message pattern, 75NS", 0, 0.2, true, 0},
                 Case{"end-of-message pattern, 4800S (uncoded: at 25 dB)", 13, 0.2, true, 0},
                 Case{"end-of-message pattern, 4800S 5 Hz off", 13, 0.2, true, 0, 5.0},
                 Case{"end-of-message pattern, 1200S 20 Hz off", 8, 0.2, true, 0, 20.0},
                 Case{"reset from the byte callback, 600S", 6, 0.2, false, 20}}) {
    SCOPED_TRACE(c.what);
    const std::vector<uint8_t>& one = first;
    std::vector<float> air;
    silence(air, 0.3);
    append(air, m110_air(c.mode, one));
    silence(air, c.gap_s);
    append(air, m110_air(c.mode, second));
    silence(air, 2);
    LoopOptions o = noisy(c.mode == 13 ? 25 : 15, 3);
    o.end_on_eom = c.eom;
    o.sim.freq_offset_hz = c.offset_hz;
    int n = 0;
    if (c.reset_after > 0) {
      o.on_byte = [&n, c](M110Receiver& rx, int) {
        if (++n == c.reset_after) rx.reset();
      };
    }
    const auto r = m110_receive(air, o);
    EXPECT_EQ(r.stats.receptions, 2);
    EXPECT_GE(r.rx_ends, 1);
    ASSERT_GE(r.bytes.size(), first.size() + second.size());
    EXPECT_EQ(m110_bit_errors(first, r.bytes), 0);
    EXPECT_TRUE(contains(r.bytes, second));
    if (c.eom) {
      // Ended on the pattern: neither it nor anything after it is delivered.
      std::vector<uint8_t> want = first;
      want.insert(want.end(), second.begin(), second.end());
      EXPECT_EQ(r.bytes, want);
    }
    if (c.reset_after > 0) {
      EXPECT_EQ(r.bytes[static_cast<std::size_t>(c.reset_after)], second[0]);
    }
  }
}

// Data that holds the end-of-message pattern comes back whole: the pattern ends a message only
// where zeros follow it to the end of its interleaver block and the signal stops there.
TEST(M110RxEnd, ThePatternInsideTheDataEndsNothing) {
  const std::vector<uint8_t> pattern = {0x4B, 0x65, 0xA5, 0xB2};
  auto with = [](std::vector<uint8_t> head, const std::vector<uint8_t>& mid, const std::vector<uint8_t>& tail) {
    head.insert(head.end(), mid.begin(), mid.end());
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
  };
  // The pattern three bits into the bytes: 0x4B65A5B2 >> 3 with the bits around it set.
  const std::vector<uint8_t> shifted = {0xE9, 0x6C, 0xB4, 0xB6, 0x5F};
  std::vector<uint8_t> random = message(300, 11);
  std::copy(pattern.begin(), pattern.end(), random.begin() + 177);
  const std::vector<std::vector<uint8_t>> messages = {
      with({'A', 'B', 'C', 'D'}, pattern, {'E', 'F', 'G', 'H'}),
      with(message(40, 3), shifted, message(40, 4)),
      random,
      with(message(30, 5), pattern, std::vector<uint8_t>(200, 0)),  // zeros past the block's end, then the message ends
      with(with(message(30, 6), pattern, std::vector<uint8_t>(200, 0)), {'T', 'A', 'I', 'L'}, {}),
      with(message(10, 7), pattern, {}),  // the pattern as the message's last bytes
      // Last bits that are the pattern's first 17 (its first 15 are its last 15), as they stand
      // and with one wrong: the end pattern overlaps a near match.
      with(message(20, 8), {0x5E, 0x96, 0xCB}, {}),
      with(message(20, 9), {0x30, 0x96, 0xCA}, {}),
  };
  for (int mode : {0, 6, 10, 13}) {
    for (std::size_t i = 0; i < messages.size(); ++i) {
      SCOPED_TRACE(testing::Message() << m110_mode_info(mode).short_name << " message " << i);
      const auto r = m110_loopback(mode, messages[i], noisy(mode == 13 ? 25 : 15, 4));
      EXPECT_EQ(r.bytes, messages[i]);
      EXPECT_EQ(r.rx_ends, 1);
    }
  }
}

// Where the end pattern is not heard, the reception stops where the signal does: 200-byte
// messages over AWGN give at most the pattern, the flush and one interleaver block of bytes
// more, never the noise after them; where it is heard, exactly the message.
TEST(M110RxEnd, NoiseAfterTheSignalIsNeverDelivered) {
  const std::vector<uint8_t> msg = message(200, 9);
  for (int mode : {0, 4, 8, 10, 13}) {
    const M110ModeInfo& m = m110_mode_info(mode);
    for (double snr : {mode == 13 ? 20.0 : 5.0, 25.0}) {
      for (bool eom : {true, false}) {
        SCOPED_TRACE(testing::Message() << m.short_name << " at " << snr << " dB, pattern " << eom);
        LoopOptions o = noisy(snr, 5);
        o.end_on_eom = eom;
        o.tail_samples = 6 * kM110SampleRate;
        const auto r = m110_loopback(mode, msg, o);
        if (eom && m110_bit_errors(msg, r.bytes) == 0) {
          EXPECT_EQ(r.bytes.size(), msg.size());
        }
        EXPECT_LE(r.bytes.size(), msg.size() + static_cast<std::size_t>((32 + kM110FlushBits + m.bits_per_block) / 8));
      }
    }
  }
}

// The end pattern followed by a flush with wrong bits in it (single ones and a burst, as a fade
// leaves them) still ends the message there: the transmission below stops at the end of the
// block that holds them, and the byte before the pattern is all that arrives. The same block
// with data after the pattern is handed over (but for the decoder's last steps, which only the
// next block would settle), and the reception says it was lost.
TEST(M110RxEnd, AFlushWithWrongBitsStillEndsTheMessage) {
  for (int mode : {10, 13}) {
    const M110ModeInfo& m = m110_mode_info(mode);
    for (bool flush : {true, false}) {
      SCOPED_TRACE(testing::Message() << m.short_name << (flush ? " flush" : " data"));
      // One interleaver block: 'A', the pattern, then the flush or data to the block's end.
      std::vector<uint8_t> block(static_cast<std::size_t>(m.bits_per_block / 8), 0);
      block[0] = 'A';
      const uint8_t pattern[4] = {0x4B, 0x65, 0xA5, 0xB2};
      std::copy(pattern, pattern + 4, block.begin() + 1);
      if (flush) {
        for (int bit : {20, 200, 201, 203, 205, 206, 700}) block[5 + bit / 8] |= static_cast<uint8_t>(0x80 >> bit % 8);
      } else {
        const std::vector<uint8_t> data = message(block.size() - 5, 2);
        std::copy(data.begin(), data.end(), block.begin() + 5);
      }
      // The transmission of that block is cut where the block with the real pattern begins.
      std::vector<float> tx = m110_air(mode, block);
      tx.resize(tx.size() - static_cast<std::size_t>(kM110SamplesPerSymbol * kM110ChunkSymbols * m.chunks_per_block()));
      std::vector<float> air;
      silence(air, 0.3);
      append(air, tx);
      silence(air, 5);
      const auto r = m110_receive(air, noisy(25, 3));
      if (flush) {
        EXPECT_EQ(r.bytes, std::vector<uint8_t>{'A'});
        EXPECT_EQ(r.stats.ends_at_pattern, 1);
      } else {
        const std::size_t settled = block.size() - (m.expansion == 1 ? 0 : (M110Viterbi::kDelay + 7) / 8);
        ASSERT_GE(r.bytes.size(), settled);
        ASSERT_LE(r.bytes.size(), block.size());
        EXPECT_TRUE(std::equal(r.bytes.begin(), r.bytes.end(), block.begin()));
        EXPECT_EQ(r.stats.ends_lost, 1);
      }
    }
  }
}

// A transmission cut off in its preamble (a long one in the count-down; a short one just before
// its data): the receiver gives up and hears the next one.
TEST(M110RxEnd, ABrokenTransmissionTimesOut) {
  struct Case {
    int mode;
    int keep_blocks;  // 200 ms blocks kept of the transmission
    int data_starts;
  };
  for (Case c : {Case{7, 6, 1}, Case{6, 3, 2}, Case{10, 3, 2}}) {
    SCOPED_TRACE(m110_mode_info(c.mode).short_name);
    std::vector<float> air;
    silence(air, 0.3);
    std::vector<float> cut = m110_air(c.mode, message(10));
    cut.resize(static_cast<std::size_t>(c.keep_blocks * 1920 + 32));
    append(air, cut);
    silence(air, 3);
    const std::vector<uint8_t> msg = message(30, 5);
    append(air, m110_air(6, msg));
    silence(air, 2);
    const auto r = m110_receive(air, noisy(15, 9));
    EXPECT_EQ(r.stats.receptions, 2);
    EXPECT_EQ(r.stats.data_starts, c.data_starts);
    EXPECT_TRUE(contains(r.bytes, msg));
  }
}

// A transmission cut off (in its long preamble's count-down, or in its data) and the next one
// 0.5 s after the cut: the receiver leaves the broken reception for the new preamble and the
// second message arrives whole.
TEST(M110RxEnd, TheNextMessageIsHeardHalfASecondAfterACut) {
  struct Case {
    int mode;
    double cut_s;  // of the first transmission kept
  };
  // 2400L late in its preamble (4.8 s), the others in their data.
  for (Case c : {Case{11, 4.5}, Case{10, 3.0}, Case{7, 8.0}, Case{1, 9.0}, Case{6, 2.0}, Case{13, 2.0}}) {
    const M110ModeInfo& m = m110_mode_info(c.mode);
    for (uint64_t seed : {1, 2}) {
      SCOPED_TRACE(testing::Message() << m.short_name << " cut " << c.cut_s << " seed " << seed);
      std::vector<float> air;
      silence(air, 0.3);
      std::vector<float> cut = m110_air(c.mode, message(static_cast<std::size_t>(m.bits_per_second * 20 / 8), 3));
      cut.resize(static_cast<std::size_t>(c.cut_s * kM110SampleRate));
      append(air, cut);
      silence(air, 0.5);
      const std::vector<uint8_t> msg = message(40, 5);
      append(air, m110_air(c.mode, msg));
      silence(air, 2);
      const auto r = m110_receive(air, noisy(15, seed));
      EXPECT_TRUE(contains(r.bytes, msg));
      EXPECT_EQ(r.stats.receptions, 2);
    }
  }
}

// Long preambles' segments misread, at the place their segments sit: a count read once for
// another (segment 5 of 600L carries the count symbols of segment 0: the data must not start
// five blocks early), or twice in a row in step with each other, as a new transmission's would
// be (the D1 symbol of 1200L, which differs from 75NL in D1 alone, in 75NL's last two
// segments; counts 13 and 12 for 9 and 8 once the count-down is confirmed). They are this
// preamble misread: one reception, the data start as counted, and the message arrives.
TEST(M110RxEnd, MisreadPreambleSegmentsAreNoNewTransmission) {
  // The preamble's symbols start 8 symbols in; segments count 23 down to 0; D1 is symbols
  // 288-319 of a segment, the count symbols 352-447. Whole segments apart, the carrier phase
  // is the same, and so it is in two transmissions at the same offset.
  auto at = [](int count, int symbol) { return static_cast<long>(4 * (8 + (23 - count) * 480 + symbol)); };
  struct Case {
    const char* what;
    int mode, from_mode;  // the transmission's mode, and whose preamble the symbols come from
    int symbol, symbols;  // which symbols of a segment
    std::vector<std::pair<int, int>> segments;  // (segment replaced, segment taken) by count
  };
  const Case cases[] = {{"600L count 0 in segment 5", 7, 7, 352, 96, {{5, 0}}},
                        {"75NL with D1 of 1200L", 1, 9, 288, 32, {{1, 1}, {0, 0}}},
                        {"75NL counts 13, 12", 1, 1, 352, 96, {{9, 13}, {8, 12}}}};
  const std::vector<uint8_t> msg = message(40, 4);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<float> tx = m110_air(c.mode, msg);
    const std::vector<float> other = m110_air(c.from_mode, msg);
    for (const auto& [to, from] : c.segments)
      std::copy(other.begin() + at(from, c.symbol), other.begin() + at(from, c.symbol + c.symbols), tx.begin() + at(to, c.symbol));
    std::vector<float> air;
    silence(air, 0.3);
    append(air, tx);
    silence(air, 2);
    const auto r = m110_receive(air, noisy(25, 2));
    EXPECT_EQ(r.stats.receptions, 1);
    EXPECT_EQ(r.mode_heard, c.mode);
    EXPECT_EQ(m110_bit_errors(msg, r.bytes), 0);
  }
}

// A short preamble whose first segment was lost (the receiver tuned in late): the two segments
// heard agree at count 0, and the data follow at once.
TEST(M110RxEnd, OnlyTheLastTwoSegmentsHeard) {
  const std::vector<uint8_t> msg = message(40, 6);
  for (int mode : {6, 10}) {
    SCOPED_TRACE(m110_mode_info(mode).short_name);
    std::vector<float> tx = m110_air(mode, msg);
    std::fill(tx.begin(), tx.begin() + 4 * (8 + 480), 0.0f);
    std::vector<float> air;
    silence(air, 0.3);
    append(air, tx);
    silence(air, 2);
    const auto r = m110_receive(air, noisy(25, 4));
    EXPECT_EQ(r.stats.receptions, 1);
    EXPECT_EQ(m110_bit_errors(msg, r.bytes), 0);
  }
}

// A signal that fades into the noise for two seconds and comes back: the reception goes on
// (one end, on the end-of-message pattern), the message arrives whole in length and what was
// sent after the fade arrives without errors.
TEST(M110RxEnd, ATwoSecondFadeDoesNotEndTheReception) {
  for (int mode : {6, 10}) {
    SCOPED_TRACE(m110_mode_info(mode).short_name);
    const M110ModeInfo& m = m110_mode_info(mode);
    const std::vector<uint8_t> msg = message(static_cast<std::size_t>(m.bits_per_second * 20 / 8), 8);
    std::vector<float> tx = m110_air(mode, msg);
    const std::size_t from = static_cast<std::size_t>(6 * kM110SampleRate), to = from + 2 * kM110SampleRate;
    for (std::size_t i = from; i < to; ++i) tx[i] *= 0.001f;
    std::vector<float> air;
    silence(air, 0.3);
    append(air, tx);
    silence(air, 2);
    const auto r = m110_receive(air, noisy(20, 12));
    EXPECT_EQ(r.rx_ends, 1);
    ASSERT_EQ(r.bytes.size(), msg.size());
    // The last ten seconds of the message come after the fade and the block it spoils.
    const std::size_t tail = static_cast<std::size_t>(m.bits_per_second * 10 / 8);
    EXPECT_EQ(m110_bit_errors(std::vector<uint8_t>(msg.end() - static_cast<long>(tail), msg.end()),
                              std::vector<uint8_t>(r.bytes.end() - static_cast<long>(tail), r.bytes.end())),
              0);
  }
}

// A receiver that starts listening in the middle of a transmission, its preamble gone by,
// hears the transmission (SignalHeard) though it starts no reception; noise, a fading channel's
// noise and a steady tone are no transmission.
TEST(M110RxSignal, ATransmissionBegunBeforeListeningIsHeard) {
  struct Case {
    const char* mode;
    double snr;
    FadingPreset fading;
    int blocks;  // of the 25: the first three fill the window, and two in a row make a report
  };
  const std::vector<uint8_t> msg = message(8000);
  for (Case c : {Case{"75NS", 10, FadingPreset::None, 20}, Case{"150S", 5, FadingPreset::None, 20},
                 Case{"600S", 10, FadingPreset::None, 20}, Case{"1200L", 10, FadingPreset::None, 20},
                 Case{"2400S", 10, FadingPreset::None, 20}, Case{"4800S", 20, FadingPreset::None, 20},
                 Case{"600S", 15, FadingPreset::Moderate, 18}, Case{"2400L", 20, FadingPreset::Poor, 10}}) {
    SCOPED_TRACE(std::string(c.mode) + " at " + std::to_string(c.snr) + " dB");
    const std::vector<float> whole = m110_air(m110_mode_from_name(c.mode), msg);
    // Five seconds of the middle of the transmission.
    const std::size_t from = whole.size() / 3;
    ASSERT_GT(whole.size(), from + 5 * kM110SampleRate);
    std::vector<float> air(whole.begin() + static_cast<long>(from), whole.begin() + static_cast<long>(from + 5 * kM110SampleRate));
    LoopOptions o = noisy(c.snr, 3);
    o.sim.fading = c.fading;
    const auto r = m110_receive(air, o);
    EXPECT_EQ(r.rx_modes, 0);
    EXPECT_GE(r.stats.signal_blocks, c.blocks);
  }
  struct Quiet {
    const char* what;
    std::vector<float> air;
    FadingPreset fading;
  };
  std::vector<float> tone(static_cast<std::size_t>(30 * kM110SampleRate));
  for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = 0.5f * std::sin(2 * 3.14159265 * 1500.0 * i / kM110SampleRate);
  std::vector<float> impulse(static_cast<std::size_t>(30 * kM110SampleRate), 0.0f);
  impulse[0] = 1;  // the channel sets its noise against this power
  for (const Quiet& q : {Quiet{"noise", impulse, FadingPreset::None}, Quiet{"noise, poor", impulse, FadingPreset::Poor},
                         Quiet{"a tone", tone, FadingPreset::None}}) {
    SCOPED_TRACE(q.what);
    LoopOptions o = noisy(q.air[1] == 0 ? 0 : 20, 7);
    o.sim.fading = q.fading;
    EXPECT_EQ(m110_receive(q.air, o).stats.signal_blocks, 0);
  }
}

// ALE words on the air at 9,600 samples/s: each word's 49 bits sent three times over its 49
// 8-FSK symbols of 8 ms (the eight tones 250 Hz apart from 750 Hz, each a whole number of
// cycles a symbol, so the phase runs on across symbols). The words' check bits here are a
// simple mix of their data bits: the sound's shape is what counts, not the words' code.
std::vector<float> ale_air(const std::vector<uint32_t>& words) {
  std::vector<int> symbols;
  for (uint32_t w : words) {
    std::array<int, 147> bits{};
    const uint32_t a = (w >> 12) & 0xFFF, b = w & 0xFFF;
    const uint32_t ca = (a * 2654435761u >> 20) & 0xFFF, cb = ((b * 40503u) >> 4 ^ 0xFFF) & 0xFFF;
    const uint32_t wa = a << 12 | ca, wb = b << 12 | cb;
    for (int i = 0; i < 24; ++i) {
      bits[static_cast<std::size_t>(2 * i)] = static_cast<int>(wa >> (23 - i) & 1);
      bits[static_cast<std::size_t>(2 * i + 1)] = static_cast<int>(wb >> (23 - i) & 1);
    }
    for (int i = 0; i < 49; ++i) bits[static_cast<std::size_t>(49 + i)] = bits[static_cast<std::size_t>(98 + i)] = bits[static_cast<std::size_t>(i)];
    for (int k = 0; k < 49; ++k)
      symbols.push_back(4 * bits[static_cast<std::size_t>(3 * k)] + 2 * bits[static_cast<std::size_t>(3 * k + 1)] + bits[static_cast<std::size_t>(3 * k + 2)]);
  }
  const std::size_t n = symbols.size() * 8 * kM110SampleRate / 1000;
  std::vector<float> air(n);
  for (std::size_t i = 0; i < n; ++i) {
    const int hz = kFskToneHz[static_cast<std::size_t>(symbols[i * 1000 / 8 / kM110SampleRate])];
    air[i] = 0.7f * static_cast<float>(std::sin(2 * 3.14159265358979 * hz * static_cast<double>(i) / kM110SampleRate));
  }
  return air;
}

// Words of three characters: a scanning call's address words over and over, then a frame
// carrying a long text.
std::vector<uint32_t> ale_frames(int seed) {
  auto word = [](uint32_t type, const char* c) {
    return type << 21 | static_cast<uint32_t>(c[0]) << 14 | static_cast<uint32_t>(c[1]) << 7 | static_cast<uint32_t>(c[2]);
  };
  std::vector<uint32_t> w;
  for (int i = 0; i < 8; ++i) {
    w.push_back(word(2, "BRA"));
    w.push_back(word(0, "VO@"));
  }
  std::mt19937 rng(static_cast<unsigned>(seed));
  for (int i = 0; i < 20; ++i) w.push_back((i % 2 == 0 ? 6u : 0u) << 21 | (rng() & 0x1FFFFF));
  w.push_back(word(5, "ALF"));
  w.push_back(word(0, "A@@"));
  return w;
}

// What a receiver listening in the middle of the channel's traffic takes for a serial-tone
// transmission: its preamble (a reception) or its data (SignalHeard), at a few SNRs; never ALE
// words, whose tones keep their phase over 200 ms as the serial tone's known symbols do, nor
// noise.
TEST(M110RxSignal, OnlyTheSerialToneIsHeardAsATransmission) {
  const std::vector<uint8_t> msg = message(4000);
  const std::vector<float> whole = m110_air(m110_mode_from_name("600S"), msg);
  const std::vector<float> preamble(whole.begin(), whole.begin() + 3 * kM110SampleRate);
  const std::vector<float> data(whole.begin() + static_cast<long>(whole.size() / 3),
                                whole.begin() + static_cast<long>(whole.size() / 3 + 5 * kM110SampleRate));
  std::vector<float> noise(static_cast<std::size_t>(10 * kM110SampleRate), 0.0f);
  noise[0] = 1;  // the channel sets its noise against this power
  struct Case {
    const char* what;
    const std::vector<float>* air;
    std::vector<double> snrs;
    FadingPreset fading;
    bool heard;
  };
  std::vector<std::vector<float>> ale;
  for (int seed = 1; seed <= 3; ++seed) ale.push_back(ale_air(ale_frames(seed)));
  std::vector<Case> cases = {{"serial-tone preamble", &preamble, {30, 10, 3}, FadingPreset::None, true},
                             {"serial-tone data", &data, {30, 10, 3}, FadingPreset::None, true},
                             {"serial-tone data, moderate", &data, {20}, FadingPreset::Moderate, true},
                             {"noise", &noise, {20}, FadingPreset::None, false}};
  for (const auto& a : ale)
    for (FadingPreset f : {FadingPreset::None, FadingPreset::Moderate, FadingPreset::Poor})
      cases.push_back({"ALE words", &a, {40, 20, 10, 3}, f, false});
  int seed = 0;
  for (const Case& c : cases)
    for (double snr : c.snrs) {
      SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(snr) + " dB, fading " +
                   std::to_string(static_cast<int>(c.fading)) + ", case " + std::to_string(seed));
      LoopOptions o = noisy(snr, static_cast<uint64_t>(++seed));
      o.sim.fading = c.fading;
      const auto r = m110_receive(*c.air, o);
      EXPECT_EQ(r.rx_modes > 0 || r.stats.signal_blocks > 0, c.heard)
          << r.rx_modes << " receptions, " << r.stats.signal_blocks << " blocks heard";
    }
}

// Noise alone starts no reception.
TEST(M110RxEnd, NoiseAloneIsNoTransmission) {
  std::vector<float> air(static_cast<std::size_t>(30 * kM110SampleRate), 0.0f);
  air[0] = 1;  // the channel measures the signal power on this: the noise is then set against it
  const auto r = m110_receive(air, noisy(0, 11));
  EXPECT_EQ(r.stats.data_starts, 0);
  EXPECT_EQ(r.final_state, M110Receiver::State::Search);
}

}  // namespace
}  // namespace vesk
