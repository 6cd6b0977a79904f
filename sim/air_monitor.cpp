#include "sim/air_monitor.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <map>
#include <cstdlib>

namespace vesk {

namespace {

constexpr int64_t kRate = 48000;
constexpr int64_t kOpen = INT64_MAX;

// Sound spans closer than this (10 ms) are one: a tone's zero crossings at a block's edge
// leave short gaps that are not silence on the air.
constexpr int64_t kJoinSamples = kRate / 100;

double ms_of(int64_t sample) { return static_cast<double>(sample) * 1000.0 / kRate; }

std::string seconds(double ms) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3f", ms / 1000.0);
  return buf;
}

}  // namespace

std::string SimKeyWire::text() const {
  char buf[96];
  std::snprintf(buf, sizeof buf, "radio type %d on COM%d, %s", radio_type, radio_port,
                rts || dtr ? "" : "keyed by command");
  std::string out = buf;
  if (rts || dtr)
    out += std::string("keyed by ") + (rts ? "RTS" : "") + (rts && dtr ? "+" : "") + (dtr ? "DTR" : "") + " of COM" +
           std::to_string(line_port);
  return out;
}

std::string sim_violation_line(const SimViolation& v) {
  return "SIM MONITOR: " + v.check + " " + v.station + " " + seconds(static_cast<double>(v.at_ms)) + " s: " + v.text;
}

int SimAirMonitor::add_station(std::string name) {
  stations_.push_back({std::move(name), {}, {}, {}});
  return static_cast<int>(stations_.size()) - 1;
}

void SimAirMonitor::sound(int index, int64_t from, int64_t to, int hz) {
  std::vector<SoundSpan>& spans = stations_[static_cast<std::size_t>(index)].sounds;
  if (!spans.empty() && spans.back().hz == hz && from <= spans.back().to + kJoinSamples && from >= spans.back().from) {
    spans.back().to = std::max(spans.back().to, to);
    return;
  }
  spans.push_back({from, to, hz});
}

void SimAirMonitor::sound_taken_back(int index, int64_t from) {
  std::vector<SoundSpan>& spans = stations_[static_cast<std::size_t>(index)].sounds;
  while (!spans.empty() && spans.back().from >= from) spans.pop_back();
  if (!spans.empty() && spans.back().to >= from) spans.back().to = from - 1;
}

void SimAirMonitor::keyed(int index, int64_t ms, const SimKeyWire& wire, int told_hz, bool by_hand, bool tune) {
  stations_[static_cast<std::size_t>(index)].keys.push_back({ms, kOpen, wire, told_hz, by_hand, tune});
}

void SimAirMonitor::released(int index, int64_t ms, const SimKeyWire& wire) {
  Station& s = stations_[static_cast<std::size_t>(index)];
  if (s.keys.empty() || s.keys.back().to_ms != kOpen) return;
  KeySpan& k = s.keys.back();
  k.to_ms = ms;
  if (!(wire == k.wire))
    s.wire_faults.push_back({"key-wire", s.name, ms,
                             "keyed at " + seconds(static_cast<double>(k.from_ms)) + " s on " + k.wire.text() +
                                 ", released on " + wire.text()});
}

std::vector<SimViolation> SimAirMonitor::finish(int64_t end_ms) {
  std::vector<SimViolation> out;
  // At most a few of each check and station are named; the rest are counted.
  std::map<std::pair<std::string, std::string>, int> counts;
  auto report = [&](SimViolation v) {
    const int n = ++counts[{v.check, v.station}];
    if (n <= 3) out.push_back(std::move(v));
  };
  const int64_t end_sample = end_ms * kRate / 1000;
  for (Station& s : stations_) {
    for (const SimViolation& v : s.wire_faults) report(v);
    const std::vector<KeySpan>& keys = s.keys;
    // Sound outside every key (each widened by the margin), span by span.
    std::size_t k = 0;
    for (const SoundSpan& sp : s.sounds) {
      if (sp.from >= end_sample) break;
      const double from = ms_of(sp.from), to = ms_of(std::min(sp.to, end_sample));
      while (k < keys.size() && keys[k].to_ms != kOpen && static_cast<double>(keys[k].to_ms + kMarginMs) < from) ++k;
      double cursor = from;
      for (std::size_t j = k; j < keys.size() && cursor < to; ++j) {
        const double kf = static_cast<double>(keys[j].from_ms - kMarginMs);
        const double kt = keys[j].to_ms == kOpen ? 1e300 : static_cast<double>(keys[j].to_ms + kMarginMs);
        if (kf > cursor) {
          const double gap_to = std::min(kf, to);
          report({"sound-unkeyed", s.name, static_cast<int64_t>(cursor),
                  "sound " + seconds(cursor) + "-" + seconds(gap_to) + " s on " + std::to_string(sp.hz) +
                      " Hz while the radio was not keyed" +
                      (j > 0 ? " (released at " + seconds(static_cast<double>(keys[j - 1].to_ms)) + " s)" : "")});
          cursor = gap_to;
          if (cursor >= to) break;
        }
        cursor = std::max(cursor, kt);
      }
      if (cursor < to)
        report({"sound-unkeyed", s.name, static_cast<int64_t>(cursor),
                "sound " + seconds(cursor) + "-" + seconds(to) + " s on " + std::to_string(sp.hz) +
                    " Hz while the radio was not keyed" +
                    (!keys.empty() && keys.back().to_ms != kOpen
                         ? " (released at " + seconds(static_cast<double>(keys.back().to_ms)) + " s)"
                         : "")});
    }
    // Keys without sound, and sound on another frequency than the radio was told.
    std::size_t first = 0;
    for (const KeySpan& key : keys) {
      const int64_t key_to = key.to_ms == kOpen ? end_ms : key.to_ms + kMarginMs;
      while (first < s.sounds.size() && ms_of(s.sounds[first].to) < static_cast<double>(key.from_ms - kMarginMs)) ++first;
      bool heard = false;
      int other_hz = 0;
      for (std::size_t j = first; j < s.sounds.size() && ms_of(s.sounds[j].from) <= static_cast<double>(key_to); ++j) {
        heard = true;
        if (key.told_hz != 0 && s.sounds[j].hz != key.told_hz && other_hz == 0) other_hz = s.sounds[j].hz;
      }
      // A key still down at the run's end may yet carry its sound.
      if (!heard && key.to_ms != kOpen && !key.by_hand && !key.tune)
        report({"key-silent", s.name, key.from_ms,
                "keyed " + seconds(static_cast<double>(key.from_ms)) + "-" + seconds(static_cast<double>(key.to_ms)) +
                    " s on " + key.wire.text() + " with no sound"});
      if (other_hz != 0)
        report({"frequency", s.name, key.from_ms,
                "keyed at " + seconds(static_cast<double>(key.from_ms)) + " s with " + std::to_string(key.told_hz) +
                    " Hz last put on the radio, heard on " + std::to_string(other_hz) + " Hz"});
    }
  }
  for (const auto& [what, n] : counts)
    if (n > 3)
      out.push_back({what.first, what.second, 0, std::to_string(n - 3) + " more of the same at this station"});
  return out;
}

}  // namespace vesk
