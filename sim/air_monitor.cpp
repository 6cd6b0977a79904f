#include "sim/air_monitor.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <map>
#include <cstdlib>
#include <functional>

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
  stations_.push_back({std::move(name), {}, {}, {}, {}, {}, {}});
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

void SimAirMonitor::heard(int index, int sender, int64_t from, int64_t to, int rx_hz, double snr_db) {
  Station& s = stations_[static_cast<std::size_t>(index)];
  // Its level over the last blocks (about kLevelBlocks of them), as a power ratio; a
  // transmission (after 0.1 s without it) starts its own.
  Level& level = s.levels[sender];
  const double ratio = std::pow(10.0, snr_db / 10.0);
  if (from > level.to + kRate / 10 || from < level.to - kRate)
    level.mean = ratio;
  else
    level.mean = level.mean * (1.0 - 1.0 / kLevelBlocks) + ratio / kLevelBlocks;
  level.to = to;
  if (level.mean < std::pow(10.0, kHeardSnrDb / 10.0)) return;
  std::vector<HeardSpan>& spans = s.heard;
  // One transmission: what follows its last sample within 0.1 s (the blocks of several senders
  // come in turn, so the sender's own last span is looked for among the latest).
  for (std::size_t n = spans.size(), k = n; k > 0 && k + 8 > n; --k) {
    HeardSpan& h = spans[k - 1];
    if (h.sender != sender || h.hz != rx_hz) continue;
    if (from >= h.from && from <= h.to + kRate / 10) {
      h.to = std::max(h.to, to);
      return;
    }
    break;
  }
  spans.push_back({sender, from, to, rx_hz});
}

void SimAirMonitor::addressed(int index, int64_t ms, bool data_link) {
  std::vector<AddressedSpan>& spans = stations_[static_cast<std::size_t>(index)].addressed;
  if (!spans.empty() && spans.back().data_link == data_link && ms <= spans.back().to_ms + 10) {
    spans.back().to_ms = std::max(spans.back().to_ms, ms);
    return;
  }
  spans.push_back({ms, ms, data_link});
}

void SimAirMonitor::keyed(int index, int64_t ms, const SimKeyWire& wire, const SimKeyFacts& facts) {
  Station& s = stations_[static_cast<std::size_t>(index)];
  s.keys.push_back({ms, kOpen, wire, facts});
  if (facts.told_hz > 0 && facts.shown_tx_hz > 0 && facts.told_hz != facts.shown_tx_hz)
    s.wire_faults.push_back({"frequency", s.name, ms,
                             "keyed at " + seconds(static_cast<double>(ms)) + " s with " + std::to_string(facts.told_hz) +
                                 " Hz last put on the radio to transmit on, the channel's transmit frequency " +
                                 std::to_string(facts.shown_tx_hz) + " Hz"});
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

void SimAirMonitor::check_listening(const Station& s, int64_t end_ms,
                                    const std::function<void(SimViolation)>& report) const {
  const std::vector<KeySpan>& keys = s.keys;
  for (std::size_t k = 0; k < keys.size(); ++k) {
    const KeySpan& key = keys[k];
    const int64_t t = key.from_ms;
    if (key.facts.by_hand || t >= end_ms) continue;
    const int64_t previous_key = k > 0 ? keys[k - 1].from_ms : INT64_MIN;
    const int64_t previous_unkey = k > 0 ? keys[k - 1].to_ms : INT64_MIN;
    // Its answer: the first key after a frame addressed to it was heard.
    bool answer = false;
    for (const AddressedSpan& a : s.addressed) {
      const int64_t last = std::min(a.to_ms, t);
      if (a.from_ms <= t && last > previous_key && t - last <= kAnswerWindowMs) answer = true;
    }
    for (const HeardSpan& h : s.heard) {
      if (h.hz != key.facts.rx_hz || ms_of(h.from) >= static_cast<double>(t)) continue;
      // Heard from where it began, or from this station's own last unkey (it does not hear
      // while it transmits).
      const double from = std::max(ms_of(h.from), static_cast<double>(previous_unkey));
      const double to = ms_of(h.to);
      const std::string sender = stations_[static_cast<std::size_t>(h.sender)].name;
      const std::string keyed_at = "keyed at " + seconds(static_cast<double>(t)) + " s on " +
                                   std::to_string(key.facts.rx_hz) + " Hz ";
      if (static_cast<double>(t) <= to + 100.0) {
        if (static_cast<double>(t) - from <= kListenMs) continue;
        // Inside a serial-tone burst of its own link an answer waits too.
        bool own_burst = false;
        for (const AddressedSpan& a : s.addressed)
          own_burst = own_burst || (a.data_link && static_cast<double>(a.to_ms) >= ms_of(h.from) && a.from_ms <= t);
        if (answer && !own_burst) continue;
        report({"listen", s.name, t,
                keyed_at + seconds(static_cast<double>(t) - from) + " s into " + sender + "'s transmission heard " +
                    seconds(ms_of(h.from)) + "-" + seconds(to) + " s" +
                    (answer ? " (an answer, inside a burst of its own link)" : "")});
      } else if (static_cast<double>(t) - to <= kListenMs && !answer) {
        report({"listen", s.name, t,
                keyed_at + seconds(static_cast<double>(t) - to) + " s after " + sender + "'s transmission heard " +
                    seconds(ms_of(h.from)) + "-" + seconds(to) + " s, answering no frame addressed to it"});
      }
    }
  }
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
    // Each key against the sound it carried (up to the run's end) and what the radio was told.
    std::size_t first = 0;
    for (const KeySpan& key : keys) {
      const SimKeyFacts& f = key.facts;
      const int64_t key_to = key.to_ms == kOpen ? end_ms : key.to_ms + kMarginMs;
      while (first < s.sounds.size() && ms_of(s.sounds[first].to) < static_cast<double>(key.from_ms - kMarginMs)) ++first;
      bool heard = false;
      int other_hz = 0;
      double sound_from = 0, sound_to = 0, sound_ms = 0;
      for (std::size_t j = first; j < s.sounds.size() && ms_of(s.sounds[j].from) <= static_cast<double>(key_to); ++j) {
        const double a = std::max(ms_of(s.sounds[j].from), static_cast<double>(key.from_ms));
        const double b = std::min(ms_of(s.sounds[j].to), static_cast<double>(std::min(key_to, end_ms)));
        if (!heard) sound_from = a;
        heard = true;
        sound_to = std::max(sound_to, b);
        if (b > a) sound_ms += b - a;
        if (f.told_hz != 0 && s.sounds[j].hz != f.told_hz && s.sounds[j].hz != f.told_other_hz && other_hz == 0)
          other_hz = s.sounds[j].hz;
      }
      const std::string keyed_at = "keyed at " + seconds(static_cast<double>(key.from_ms)) + " s";
      if (key.to_ms == kOpen) {
        report({"key-left-up", s.name, key.from_ms,
                keyed_at + " on " + key.wire.text() + ", never released (" +
                    (heard ? "its sound ended at " + seconds(sound_to) + " s" : "no sound") + ")"});
      } else if (!heard && !f.by_hand && !f.tune && key.to_ms >= end_ms) {
        // Released in the shut-down (read from the wire, at the run's last time or after): its
        // sound may not have been due yet.
        if (end_ms - key.from_ms > f.lead_ms)
          report({"key-lead", s.name, key.from_ms,
                  keyed_at + " on " + key.wire.text() + ", no sound by the run's end " +
                      seconds(static_cast<double>(end_ms - key.from_ms)) + " s later (the lead allowed: " +
                      seconds(f.lead_ms) + " s)"});
      } else if (!heard && !f.by_hand && !f.tune && key.to_ms - key.from_ms > f.lead_ms) {
        // A key ended within its lead was cut before its sound was due (an end at once).
        report({"key-silent", s.name, key.from_ms,
                "keyed " + seconds(static_cast<double>(key.from_ms)) + "-" + seconds(static_cast<double>(key.to_ms)) +
                    " s on " + key.wire.text() + " with no sound"});
      }
      if (heard && !f.by_hand && !f.tune) {
        // Up to the run's end: a key released in the shut-down is looked at as it was then.
        const double held_to = static_cast<double>(key.to_ms == kOpen ? end_ms : std::min(key.to_ms, end_ms));
        const double lead = sound_from - static_cast<double>(key.from_ms);
        const double held = held_to - static_cast<double>(key.from_ms);
        if (lead > f.lead_ms)
          report({"key-lead", s.name, key.from_ms,
                  keyed_at + " on " + key.wire.text() + ", its sound began " + seconds(lead) +
                      " s later (the lead allowed: " + seconds(f.lead_ms) + " s)"});
        else if (key.to_ms != kOpen && held > sound_ms + f.lead_ms + kTailMs)
          report({"key-left-up", s.name, key.from_ms,
                  keyed_at + " on " + key.wire.text() + ", held " + seconds(held) + " s" +
                      (key.to_ms > end_ms ? " to the run's end" : "") + " for " + seconds(sound_ms) +
                      " s of sound (its last at " + seconds(sound_to) + " s)"});
      }
      if (other_hz != 0)
        report({"frequency", s.name, key.from_ms,
                keyed_at + " with " +
                    (f.told_hz == SimKeyFacts::kFreqNotTold ? std::string("no frequency put on the radio since its set-up")
                                                            : std::to_string(f.told_hz) + " Hz last put on the radio") +
                    ", heard on " +
                    std::to_string(other_hz) + " Hz"});
      if (f.told_mode != SimKeyFacts::kModeNoCommand && f.told_mode != f.shown_mode && key.from_ms < end_ms)
        report({"mode", s.name, key.from_ms,
                keyed_at + " with " +
                    (f.told_mode == SimKeyFacts::kModeNotTold ? std::string("no mode put on the radio since its set-up")
                     : f.told_mode == SimKeyFacts::kModeOther ? std::string("a mode other than LSB, USB, CW, FM or AM last put on the radio")
                                                              : "mode " + std::to_string(f.told_mode) +
                                                                    " last put on the radio") +
                    ", the station showing mode " + std::to_string(f.shown_mode)});
    }
  }
  for (const Station& s : stations_) check_listening(s, end_ms, report);
  for (const auto& [what, n] : counts)
    if (n > 3)
      out.push_back({what.first, what.second, 0, std::to_string(n - 3) + " more of the same at this station"});
  return out;
}

}  // namespace vesk
