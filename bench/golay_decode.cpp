// Golay decoding speed: every 12-bit data word with every error pattern of up to three bits
// (4096 × 2325, about 9.5 million decodes).
#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "bench/bench_args.h"
#include "ale/words/golay.h"

int main(int argc, char** argv) {
  vesk::bench_args(argc, argv,
                   "Golay decoding speed: every 12-bit data word with every error pattern of up to three "
                   "bits (4096 × 2325, about 9.5 million decodes).",
                   "", 0);
  using namespace vesk;
  // Every 24-bit error pattern with at most three bits set: 1 + 24 + 276 + 2024 = 2325 patterns,
  // built once before timing starts.
  std::vector<int32_t> patterns;
  for (int32_t e = 0; e < (1 << 24); ++e)
    if (std::popcount(static_cast<uint32_t>(e)) <= 3) patterns.push_back(e);
  long long decodes = 0, wrong = 0, error_sum = 0;
  const auto t0 = std::chrono::steady_clock::now();
  for (int32_t d = 0; d < 4096; ++d) {
    const int32_t check = ale_golay_encode(d);
    for (int32_t e : patterns) {
      int32_t corrected, errors;
      // The pattern's high 12 bits flip the data word and its low 12 the check bits; e = 0x001001
      // flips data bit 0 and check bit 0.
      ale_golay_decode(d ^ (e >> 12), check ^ (e & 0xFFF), &corrected, &errors);
      wrong += corrected != d;
      error_sum += errors;
      ++decodes;
    }
  }
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf("%lld decodes in %.3f s = %.1f M decodes/s, %.2f ns each (wrong %lld, error sum %lld)\n", decodes, s,
              decodes / s / 1e6, s / decodes * 1e9, wrong, error_sum);
  // Exit status 1 when any decode returned a word other than the one encoded, so the bench fails.
  return wrong == 0 ? 0 : 1;
}
