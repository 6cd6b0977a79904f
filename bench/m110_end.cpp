// Where a serial-tone reception ends: messages of 1 and 200 bytes through the station's
// transmitter, the channel simulator (AWGN and the CCIR poor channel, each at a low and a high
// SNR: signal power over the noise in 3 kHz) and the receiver, with six seconds of noise after
// each, for every mode and a number of seeds. Per row: the receptions that ended on their
// end-of-message pattern and those lost without it (the signal gone first), the decodes that
// are the message exactly, the fewest and the most bytes delivered beside the bytes the signal
// carries (the message, the pattern, the flush and the fill to the interleaver block's end),
// and the decodes that ran past that. Prints its figures; asserts nothing.
//
//   m110_end [SEEDS]   seeds per row (default 5)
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

std::vector<uint8_t> random_bytes(std::size_t n, unsigned seed) {
  std::vector<uint8_t> m(n);
  for (auto& b : m) b = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 16);
  return m;
}

struct Channel {
  const char* name;
  FadingPreset fading;
  double snr;
};

struct Decode {
  std::vector<uint8_t> bytes;
  M110RxStats stats;
};

Decode decode(int mode, const std::vector<uint8_t>& msg, const Channel& ch, uint64_t seed) {
  M110Transmitter tx;
  tx.set_mode(mode);
  const std::vector<float> signal = tx.send(msg.data(), msg.size());
  std::vector<float> air(4800, 0.0f);
  air.insert(air.end(), signal.begin(), signal.end());
  air.insert(air.end(), 6 * kM110SampleRate, 0.0f);
  ChannelSim sim;
  ChannelSimConfig cfg;
  cfg.sample_rate = kM110SampleRate;
  cfg.snr_db = ch.snr;
  cfg.fading = ch.fading;
  cfg.seed = seed;
  cfg.signal_power = channel_measure_power(signal.data(), static_cast<int>(signal.size()), kM110SampleRate);
  channel_sim_init(sim, cfg);
  std::vector<float> out;
  channel_sim_process(sim, air.data(), static_cast<int>(air.size()), out);
  Decode d;
  M110RxConfig rc;
  rc.on_byte = [&d](int b) { d.bytes.push_back(static_cast<uint8_t>(b)); };
  M110Receiver rx(rc);
  rx.rx_samples(out.data(), static_cast<int>(out.size()));
  d.stats = rx.stats();
  return d;
}

}  // namespace

int main(int argc, char** argv) {
  bench_args(argc, argv,
             "Where serial-tone receptions end: 1- and 200-byte messages in every mode over AWGN and the CCIR "
             "poor channel at a low and a high SNR, per seed: ended on the end pattern or lost without it, "
             "exact decodes, fewest and most bytes delivered beside the bytes the signal carries, and decodes "
             "past the signal.",
             "[SEEDS]", 1);
  const int seeds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const Channel channels[] = {{"AWGN", FadingPreset::None, 6},
                              {"AWGN", FadingPreset::None, 25},
                              {"CCIR poor", FadingPreset::Poor, 15},
                              {"CCIR poor", FadingPreset::Poor, 25}};
  std::printf("%d seeds per row; signal: the bytes the transmission carries\n\n", seeds);
  std::printf("%-6s %-10s %4s %5s %6s %8s %5s %6s %6s %6s %7s %11s\n", "mode", "channel", "SNR", "sent", "heard",
              "pattern", "lost", "exact", "fewest", "most", "signal", "past signal");
  int all = 0, all_pattern = 0, all_lost = 0, all_past = 0;
  for (int mode = 0; mode < kM110ModeCount; ++mode) {
    const M110ModeInfo& m = m110_mode_info(mode);
    for (const Channel& ch : channels) {
      for (std::size_t sent : {std::size_t{1}, std::size_t{200}}) {
        const int64_t signal = m110_message_bits(mode, sent) / 8;
        int heard = 0, pattern = 0, lost = 0, exact = 0, past = 0;
        std::size_t fewest = SIZE_MAX, most = 0;
        for (int s = 1; s <= seeds; ++s) {
          const std::vector<uint8_t> msg = random_bytes(sent, static_cast<unsigned>(s * 7919 + mode));
          const Decode d = decode(mode, msg, ch, static_cast<uint64_t>(s));
          if (d.stats.data_starts == 0) continue;
          ++heard;
          pattern += d.stats.ends_at_pattern;
          lost += d.stats.ends_lost;
          exact += d.bytes == msg ? 1 : 0;
          fewest = std::min(fewest, d.bytes.size());
          most = std::max(most, d.bytes.size());
          past += static_cast<int64_t>(d.bytes.size()) > signal ? 1 : 0;
        }
        all += heard;
        all_pattern += pattern;
        all_lost += lost;
        all_past += past;
        std::printf("%-6s %-10s %4.0f %5zu %6d %8d %5d %6d %6zu %6zu %7lld %11d\n", m.short_name, ch.name, ch.snr, sent,
                    heard, pattern, lost, exact, heard > 0 ? fewest : 0, most, static_cast<long long>(signal), past);
        std::fflush(stdout);
      }
    }
  }
  std::printf("\nall: %d receptions, %d ended on the pattern, %d lost without it, %d past the signal\n", all,
              all_pattern, all_lost, all_past);
  return 0;
}
