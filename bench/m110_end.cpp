// Where a serial-tone reception ends: 200-byte messages through the station's transmitter, the
// channel simulator on AWGN at SNRs from -6 to 25 dB (signal power over the noise in 3 kHz) and
// the receiver, with six seconds of noise after each. Per mode, the decodes whose length equals
// the message's, those shorter (the message lost in part), those longer (the end-of-message
// pattern missed) and the most bytes over, beside the bound: the pattern, the flush and one
// interleaver block. Decodes over the bound are counted as such. Prints its figures; asserts
// nothing.
//
//   m110_end [SEEDS]   seeds per SNR point (default 2)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/bench_args.h"
#include "modem/serial_tone/m110_rx.h"
#include "modem/serial_tone/m110_tx.h"
#include "sim/channel.h"

namespace {

using namespace vesk;

constexpr std::size_t kMessage = 200;

std::vector<uint8_t> random_bytes(std::size_t n, unsigned seed) {
  std::vector<uint8_t> m(n);
  for (auto& b : m) b = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 16);
  return m;
}

std::size_t decoded_length(int mode, double snr, uint64_t seed) {
  const auto msg = random_bytes(kMessage, static_cast<unsigned>(seed));
  M110Transmitter tx;
  tx.set_mode(mode);
  const std::vector<float> signal = tx.send(msg.data(), msg.size());
  std::vector<float> air(4800, 0.0f);
  air.insert(air.end(), signal.begin(), signal.end());
  air.insert(air.end(), 6 * kM110SampleRate, 0.0f);
  ChannelSim sim;
  ChannelSimConfig cfg;
  cfg.sample_rate = kM110SampleRate;
  cfg.snr_db = snr;
  cfg.seed = seed;
  cfg.signal_power = channel_measure_power(signal.data(), static_cast<int>(signal.size()), kM110SampleRate);
  channel_sim_init(sim, cfg);
  std::vector<float> out;
  channel_sim_process(sim, air.data(), static_cast<int>(air.size()), out);
  std::size_t got = 0;
  M110RxConfig rc;
  rc.on_byte = [&got](int) { ++got; };
  M110Receiver rx(rc);
  rx.rx_samples(out.data(), static_cast<int>(out.size()));
  return got;
}

}  // namespace

int main(int argc, char** argv) {
  bench_args(argc, argv,
             "Decoded length of 200-byte serial-tone messages over AWGN at -6 to 25 dB, every mode: equal, "
             "shorter, longer than sent, and the most bytes over beside the bound (pattern, flush, one "
             "interleaver block).",
             "[SEEDS]", 1);
  const int seeds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2;
  const double snrs[] = {-6, -3, 0, 3, 6, 10, 15, 20, 25};
  std::printf("%-6s %8s %6s %8s %7s %10s %7s %11s\n", "mode", "decodes", "equal", "shorter", "longer", "most over",
              "bound", "over bound");
  int total = 0, total_longer = 0, total_over = 0;
  for (int mode = 0; mode < kM110ModeCount; ++mode) {
    const M110ModeInfo& m = m110_mode_info(mode);
    const int bound = (32 + kM110FlushBits + m.bits_per_block) / 8;
    int decodes = 0, equal = 0, shorter = 0, longer = 0, over = 0, most = 0;
    for (double snr : snrs) {
      for (int s = 1; s <= seeds; ++s) {
        const std::size_t n = decoded_length(mode, snr, static_cast<uint64_t>(s));
        if (n == 0) continue;
        ++decodes;
        if (n == kMessage) ++equal;
        if (n < kMessage) ++shorter;
        if (n > kMessage) {
          ++longer;
          most = std::max(most, static_cast<int>(n - kMessage));
          if (static_cast<int>(n - kMessage) > bound) ++over;
        }
      }
    }
    total += decodes;
    total_longer += longer;
    total_over += over;
    std::printf("%-6s %8d %6d %8d %7d %10d %7d %11d\n", m.short_name, decodes, equal, shorter, longer, most, bound, over);
    std::fflush(stdout);
  }
  std::printf("all    %8d decodes, %d longer than sent, %d over the bound\n", total, total_longer, total_over);
  return 0;
}
