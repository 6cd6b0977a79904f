/*
 * Keeps a per-channel quality estimate. The audio thread adds values to one mutex-guarded sum, and
 * each update empties that sum and folds its mean into the channel's slow average and decaying
 * peak. The data element rates that average against the smallest average of the scan group, with a
 * bonus for the peak-to-average ratio.
 */
#include "ale/link/channel_quality.h"

#include <array>
#include <cmath>
#include <mutex>

#include "db/scan.h"
#include "platform/station.h"

namespace vesk {

namespace {

struct ChannelQualityState {
  // Guards the accumulator: the audio thread adds to it, the engine's worker takes it.
  std::mutex lock;
  double sum = 0;
  long long count = 0;
  std::array<ChannelQualityPair, kChannelQualityChannels> table{};  // engine only
};

ChannelQualityState& cq() { return station().state<ChannelQualityState>(); }

bool valid(int channel) { return channel >= 0 && channel < kChannelQualityChannels; }

// The base value of the data element by q, the channel's average over the group's smallest in
// dB; each row is "above this, up to the next row".
int base_value(double q) {
  // For example, q = 50 dB passes the rows above 100, 80 and 60 and stops at "above 40", giving 9.
  if (q > 100) return 14;
  if (q > 80) return 13;
  if (q > 60) return 12;
  if (q > 40) return 9;
  if (q > 15) return 6;
  if (q > 6) return 3;
  return 0;
}

}  // namespace

void aqc_snr_add(const float* values, int count) {
  if (count <= 0) return;
  ChannelQualityState& s = cq();
  std::lock_guard<std::mutex> g(s.lock);
  for (int i = 0; i < count; ++i) s.sum += values[i];
  s.count += count;
}

void aqc_channel_quality_update(int channel) {
  ChannelQualityState& s = cq();
  double sum = 0;
  long long count = 0;
  {
    std::lock_guard<std::mutex> g(s.lock);
    sum = s.sum;
    count = s.count;
    // The accumulator is emptied before the channel check, so a negative channel only discards
    // what was added.
    s.sum = 0;
    s.count = 0;
  }
  if (!valid(channel) || count == 0) return;
  const double m = sum / static_cast<double>(count);
  ChannelQualityPair& p = s.table[static_cast<std::size_t>(channel)];
  // A higher mean replaces the peak; otherwise the peak decays by 0.9999 per update.
  p.peak = m > p.peak ? static_cast<float>(m) : static_cast<float>(p.peak * 0.9999);
  // With weight 0.0001, an average of 0 and a mean of 10 give 0.001.
  p.average = static_cast<float>(p.average * 0.9999 + m * 0.0001);
}

int aqc_channel_quality_of(ChannelQualityPair pair, double group_min_average) {
  // The negated tests also reject NaN.
  if (!(pair.average > 0) || !(group_min_average > 0)) return 0;
  // For example, an average of 20 over a group minimum of 2 gives 20 dB, so the base is 6.
  const double q = 20 * std::log10(pair.average / group_min_average);
  const int base = base_value(q);
  if (base >= 12 || !(pair.peak > 0)) return base;
  const double r = 20 * std::log10(pair.peak / pair.average);
  // A peak four times the average gives about 12.04 dB, so the result is base + 2.
  if (r >= 12) return base + 2;
  if (r >= 6) return base + 1;
  return base;
}

int aqc_channel_quality(int channel) {
  if (!valid(channel)) return 0;
  ChannelQualityState& s = cq();
  double group_min = 100000000.0;
  // Channel 0 is never counted. With no channel in use and in the group, the minimum stays 1e8.
  for (int n = 1; n < kChannelQualityChannels; ++n)
    if (db_channel_in_use(n) && db_channel_in_group(n) && s.table[static_cast<std::size_t>(n)].average < group_min)
      group_min = s.table[static_cast<std::size_t>(n)].average;
  return aqc_channel_quality_of(s.table[static_cast<std::size_t>(channel)], group_min);
}

ChannelQualityPair aqc_channel_quality_pair(int channel) {
  return valid(channel) ? cq().table[static_cast<std::size_t>(channel)] : ChannelQualityPair{};
}

void aqc_channel_quality_set_pair(int channel, ChannelQualityPair pair) {
  if (valid(channel)) cq().table[static_cast<std::size_t>(channel)] = pair;
}

}  // namespace vesk
