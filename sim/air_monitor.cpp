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
  if (by_sound) return "radio type " + std::to_string(radio_type) + ", keyed by its own sound (VOX)";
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
  Station s;
  s.name = std::move(name);
  stations_.push_back(std::move(s));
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

void SimAirMonitor::sound_keyed(int index, int64_t from, int64_t to, int hz, const SimKeyWire& wire,
                                const SimKeyFacts& facts) {
  sound(index, from, to, hz);
  std::vector<KeySpan>& keys = stations_[static_cast<std::size_t>(index)].keys;
  const int64_t from_ms = from * 1000 / kRate, to_ms = (to * 1000 + kRate - 1) / kRate;
  if (!keys.empty() && keys.back().wire.by_sound && from_ms >= keys.back().from_ms &&
      from_ms <= keys.back().to_ms + kVoxHangMs) {
    keys.back().to_ms = std::max(keys.back().to_ms, to_ms);
    return;
  }
  // The key begins at the millisecond its first sample falls in.
  SimKeyFacts f = facts;
  f.lead_ms = std::max(f.lead_ms, 1);
  keys.push_back({from_ms, to_ms, wire, f});
}

void SimAirMonitor::sound_taken_back(int index, int64_t from) {
  Station& s = stations_[static_cast<std::size_t>(index)];
  std::vector<SoundSpan>& spans = s.sounds;
  while (!spans.empty() && spans.back().from >= from) spans.pop_back();
  if (!spans.empty() && spans.back().to >= from) spans.back().to = from - 1;
  // A VOX key lasts as long as the sound that stays on the air.
  const int64_t from_ms = from * 1000 / kRate;
  while (!s.keys.empty() && s.keys.back().wire.by_sound && s.keys.back().from_ms >= from_ms) s.keys.pop_back();
  if (!s.keys.empty() && s.keys.back().wire.by_sound && s.keys.back().to_ms > from_ms) s.keys.back().to_ms = from_ms;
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

void SimAirMonitor::listening(int index, int64_t ms, int shown_hz, int told_hz, int64_t tune_ms) {
  Station& s = stations_[static_cast<std::size_t>(index)];
  // A key ends it: a radio may transmit elsewhere, and is told the receive frequency after.
  const bool keyed = !s.keys.empty() && s.keys.back().to_ms == kOpen;
  if (keyed || shown_hz <= 0 || told_hz == shown_hz) {
    s.off_since_ms = INT64_MIN;
    return;
  }
  if (s.off_since_ms == INT64_MIN) {
    s.off_since_ms = ms;
    s.off_named = false;
  }
  if (s.off_named || ms - s.off_since_ms <= tune_ms) return;
  s.off_named = true;
  const std::string told = told_hz == SimKeyFacts::kFreqNotTold ? std::string("no frequency put on the radio since its set-up")
                                                                : std::to_string(told_hz) + " Hz last put on the radio";
  s.wire_faults.push_back({"rx-frequency", s.name, s.off_since_ms,
                           "listening on " + std::to_string(shown_hz) + " Hz at " + seconds(static_cast<double>(ms)) +
                               " s with " + told + " since " + seconds(static_cast<double>(s.off_since_ms)) +
                               " s (its tune allowed: " + seconds(static_cast<double>(tune_ms)) + " s)"});
}

void SimAirMonitor::slot(int index, int64_t ms, int64_t slot_ms) {
  // A slot at the frame's end is an answer at once.
  if (slot_ms <= 0) return;
  std::vector<AddressedSpan>& spans = stations_[static_cast<std::size_t>(index)].addressed;
  for (auto it = spans.rbegin(); it != spans.rend(); ++it) {
    if (it->data_link) continue;
    if (it->to_ms <= ms && ms - it->to_ms <= kAnswerMs) it->slot_ms = slot_ms;
    return;
  }
}

void SimAirMonitor::own_net_call(int index, int64_t ms) { stations_[static_cast<std::size_t>(index)].own_net_calls.push_back(ms); }

std::vector<std::vector<int64_t>> SimAirMonitor::slot_answers() const {
  std::vector<std::vector<int64_t>> out(stations_.size());
  for (std::size_t i = 0; i < stations_.size(); ++i) {
    const Station& s = stations_[i];
    out[i].assign(s.keys.size(), INT64_MIN);
    for (const AddressedSpan& a : s.addressed) {
      if (a.slot_ms < 0) continue;
      const int64_t slot = a.to_ms + a.slot_ms;
      // The first key from the call's end on, if it falls in the slot.
      for (std::size_t k = 0; k < s.keys.size(); ++k) {
        const KeySpan& key = s.keys[k];
        if (key.from_ms < a.to_ms) continue;
        if (key.from_ms >= slot - key.facts.lead_ms && key.from_ms <= slot + kSlotToleranceMs) out[i][k] = a.to_ms;
        break;
      }
    }
    // The caller's acknowledgement: its first key after its net call.
    for (int64_t call_end : s.own_net_calls)
      for (std::size_t k = 0; k < s.keys.size(); ++k)
        if (s.keys[k].from_ms >= call_end) {
          if (out[i][k] == INT64_MIN) out[i][k] = call_end;
          break;
        }
  }
  return out;
}

bool SimAirMonitor::is_answer(std::size_t index, std::size_t k, const std::vector<std::vector<int64_t>>& in_slot) const {
  const Station& s = stations_[index];
  const KeySpan& key = s.keys[k];
  const int64_t t = key.from_ms;
  const double heard_to_ms = static_cast<double>(t);
  // Inside a serial-tone burst of its own link (a transmission still heard that carried frames
  // addressed to it) no key is an answer.
  for (const HeardSpan& h : s.heard) {
    if (h.hz != key.facts.rx_hz || ms_of(h.from) >= heard_to_ms || ms_of(h.to) + 100.0 < heard_to_ms) continue;
    for (const AddressedSpan& a : s.addressed)
      if (a.data_link && static_cast<double>(a.to_ms) >= ms_of(h.from) && a.from_ms <= t) return false;
  }
  const int64_t previous_key = k > 0 ? s.keys[k - 1].from_ms : INT64_MIN;
  // Its first key within kAnswerMs after a frame that asked for an answer at once. A data
  // link's frame ends with the serial-tone transmission it came in (the series after the frame
  // that names the station is the peer's too): the first of those heard that ends.
  for (const AddressedSpan& a : s.addressed) {
    if (a.slot_ms >= 0 || a.to_ms > t || previous_key >= a.to_ms) continue;
    double end = static_cast<double>(a.to_ms);
    if (a.data_link) {
      double carried = 1e300;
      for (const HeardSpan& h : s.heard)
        if (h.hz == key.facts.rx_hz && ms_of(h.from) <= end && ms_of(h.to) + 100.0 >= end)
          carried = std::min(carried, ms_of(h.to));
      if (carried < 1e300) end = std::max(end, carried);
    }
    if (static_cast<double>(t) >= end && static_cast<double>(t) - end <= kAnswerMs) return true;
  }
  const int64_t call_end = in_slot[index][k];
  if (call_end == INT64_MIN) return false;
  // In its slot: what it heard since the call are that call's other answers, each in its own
  // slot (the first key of its sender after a call that ended about as this one did).
  const auto other_answer = [&](const HeardSpan& h) {
    const Station& sender = stations_[static_cast<std::size_t>(h.sender)];
    for (std::size_t j = 0; j < sender.keys.size(); ++j) {
      const KeySpan& y = sender.keys[j];
      const double y_to = y.to_ms == kOpen ? 1e300 : static_cast<double>(y.to_ms + kMarginMs);
      const int64_t its_call = in_slot[static_cast<std::size_t>(h.sender)][j];
      if (static_cast<double>(y.from_ms - kMarginMs) <= ms_of(h.from) && y_to >= ms_of(h.from) && its_call != INT64_MIN &&
          std::llabs(its_call - call_end) <= kAnswerMs)
        return true;
    }
    return false;
  };
  const auto since_call = [&](const HeardSpan& h) {
    return h.hz == key.facts.rx_hz && ms_of(h.to) > static_cast<double>(call_end) + 100.0 && ms_of(h.from) < heard_to_ms;
  };
  for (const HeardSpan& h : s.heard) {
    if (!since_call(h) || other_answer(h)) continue;
    // One begun inside another answer of the call is heard as that answer, a transmission begun
    // in its slot, until the answer ends: it can be told apart only from then on.
    const bool masked = std::any_of(s.heard.begin(), s.heard.end(), [&](const HeardSpan& g) {
      return &g != &h && since_call(g) && ms_of(g.from) <= ms_of(h.from) && ms_of(g.to) >= ms_of(h.from) &&
             heard_to_ms - ms_of(g.to) <= static_cast<double>(kHearMs) && other_answer(g);
    });
    if (!masked) return false;
  }
  // The caller's turn has no slot time of its own: it comes after the answers, never more than
  // kHearMs into one of them.
  if (std::find(s.own_net_calls.begin(), s.own_net_calls.end(), call_end) != s.own_net_calls.end())
    for (const HeardSpan& h : s.heard)
      if (since_call(h) && heard_to_ms - ms_of(h.from) > static_cast<double>(kHearMs) && heard_to_ms < ms_of(h.to))
        return false;
  return true;
}

void SimAirMonitor::check_listening(std::size_t index, int64_t end_ms, const std::vector<std::vector<int64_t>>& in_slot,
                                    const Report& report) const {
  const Station& s = stations_[index];
  const std::vector<KeySpan>& keys = s.keys;
  for (std::size_t k = 0; k < keys.size(); ++k) {
    const KeySpan& key = keys[k];
    const int64_t t = key.from_ms;
    if (key.facts.by_hand || t >= end_ms || is_answer(index, k, in_slot)) continue;
    const int64_t previous_unkey = k > 0 ? keys[k - 1].to_ms : INT64_MIN;
    for (const HeardSpan& h : s.heard) {
      if (h.hz != key.facts.rx_hz || ms_of(h.from) >= static_cast<double>(t)) continue;
      // Heard from where it began, or from this station's own last unkey (it does not hear
      // while it transmits).
      const double from = std::max(ms_of(h.from), static_cast<double>(previous_unkey));
      const double to = ms_of(h.to);
      const std::string sender = stations_[static_cast<std::size_t>(h.sender)].name;
      const std::string keyed_at = "keyed at " + seconds(static_cast<double>(t)) + " s on " +
                                   std::to_string(key.facts.rx_hz) + " Hz ";
      const std::string heard = sender + "'s transmission heard " + seconds(ms_of(h.from)) + "-" + seconds(to) + " s";
      // One line a key: the first transmission it went over.
      if (static_cast<double>(t) <= to + 100.0) {
        if (static_cast<double>(t) - from <= kHearMs) continue;
        report({"listen", s.name, t,
                keyed_at + seconds(static_cast<double>(t) - from) + " s into " + heard + ", answering no frame in its slot"});
        break;
      }
      if (static_cast<double>(t) - to <= kListenMs) {
        report({"listen", s.name, t,
                keyed_at + seconds(static_cast<double>(t) - to) + " s after " + heard + ", answering no frame in its slot"});
        break;
      }
    }
  }
}

void SimAirMonitor::check_sound(const Station& s, int64_t end_ms, const Report& report) {
  const std::vector<KeySpan>& keys = s.keys;
  const int64_t end_sample = end_ms * kRate / 1000;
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
}

namespace {

// What a key carried of its station's sound (up to the run's end).
struct Carried {
  bool heard = false;
  int other_hz = 0;  // sound on a frequency the radio was not told
  double from = 0, to = 0, ms = 0;
};

std::string told_frequency(const SimKeyFacts& f) {
  return f.told_hz == SimKeyFacts::kFreqNotTold ? std::string("no frequency put on the radio since its set-up")
                                                : std::to_string(f.told_hz) + " Hz last put on the radio";
}

std::string told_mode(const SimKeyFacts& f) {
  return f.told_mode == SimKeyFacts::kModeNotTold ? std::string("no mode put on the radio since its set-up")
         : f.told_mode == SimKeyFacts::kModeOther
             ? std::string("a mode other than LSB, USB, CW, FM or AM last put on the radio")
             : "mode " + std::to_string(f.told_mode) + " last put on the radio";
}

}  // namespace

void SimAirMonitor::check_keys(const Station& s, int64_t end_ms, const Report& report) {
  std::size_t first = 0;
  for (const KeySpan& key : s.keys) {
    const SimKeyFacts& f = key.facts;
    const int64_t key_to = key.to_ms == kOpen ? end_ms : key.to_ms + kMarginMs;
    while (first < s.sounds.size() && ms_of(s.sounds[first].to) < static_cast<double>(key.from_ms - kMarginMs)) ++first;
    Carried c;
    for (std::size_t j = first; j < s.sounds.size() && ms_of(s.sounds[j].from) <= static_cast<double>(key_to); ++j) {
      const double a = std::max(ms_of(s.sounds[j].from), static_cast<double>(key.from_ms));
      const double b = std::min(ms_of(s.sounds[j].to), static_cast<double>(std::min(key_to, end_ms)));
      if (!c.heard) c.from = a;
      c.heard = true;
      c.to = std::max(c.to, b);
      if (b > a) c.ms += b - a;
      if (f.told_hz != 0 && s.sounds[j].hz != f.told_hz && s.sounds[j].hz != f.told_other_hz && c.other_hz == 0)
        c.other_hz = s.sounds[j].hz;
    }
    const std::string keyed_at = "keyed at " + seconds(static_cast<double>(key.from_ms)) + " s";
    const bool automatic = !f.by_hand && !f.tune;
    if (key.to_ms == kOpen) {
      report({"key-left-up", s.name, key.from_ms,
              keyed_at + " on " + key.wire.text() + ", never released (" +
                  (c.heard ? "its sound ended at " + seconds(c.to) + " s" : "no sound") + ")"});
    } else if (!c.heard && automatic && key.to_ms >= end_ms) {
      // Released in the shut-down (read from the wire, at the run's last time or after): its
      // sound may not have been due yet.
      if (end_ms - key.from_ms > f.lead_ms)
        report({"key-lead", s.name, key.from_ms,
                keyed_at + " on " + key.wire.text() + ", no sound by the run's end " +
                    seconds(static_cast<double>(end_ms - key.from_ms)) + " s later (the lead allowed: " +
                    seconds(f.lead_ms) + " s)"});
    } else if (!c.heard && automatic && key.to_ms - key.from_ms > f.lead_ms) {
      // A key ended within its lead was cut before its sound was due (an end at once).
      report({"key-silent", s.name, key.from_ms,
              "keyed " + seconds(static_cast<double>(key.from_ms)) + "-" + seconds(static_cast<double>(key.to_ms)) +
                  " s on " + key.wire.text() + " with no sound"});
    }
    if (c.heard && automatic) {
      // Up to the run's end: a key released in the shut-down is looked at as it was then.
      const double held_to = static_cast<double>(key.to_ms == kOpen ? end_ms : std::min(key.to_ms, end_ms));
      const double lead = c.from - static_cast<double>(key.from_ms);
      const double held = held_to - static_cast<double>(key.from_ms);
      if (lead > f.lead_ms)
        report({"key-lead", s.name, key.from_ms,
                keyed_at + " on " + key.wire.text() + ", its sound began " + seconds(lead) +
                    " s later (the lead allowed: " + seconds(f.lead_ms) + " s)"});
      else if (key.to_ms != kOpen && held > c.ms + f.lead_ms + kTailMs)
        report({"key-left-up", s.name, key.from_ms,
                keyed_at + " on " + key.wire.text() + ", held " + seconds(held) + " s" +
                    (key.to_ms > end_ms ? " to the run's end" : "") + " for " + seconds(c.ms) +
                    " s of sound (its last at " + seconds(c.to) + " s)"});
    }
    if (c.other_hz != 0)
      report({"frequency", s.name, key.from_ms,
              keyed_at + " with " + told_frequency(f) + ", heard on " + std::to_string(c.other_hz) + " Hz"});
    if (f.told_mode != SimKeyFacts::kModeNoCommand && f.told_mode != f.shown_mode && key.from_ms < end_ms)
      report({"mode", s.name, key.from_ms,
              keyed_at + " with " + told_mode(f) + ", the station showing mode " + std::to_string(f.shown_mode)});
  }
}

int SimAirMonitor::counted(const std::string& check) const {
  const auto it = counted_.find(check);
  return it == counted_.end() ? 0 : it->second;
}

std::vector<SimViolation> SimAirMonitor::finish(int64_t end_ms) {
  std::vector<SimViolation> out;
  // At most a few of each check and station are named; the rest are counted.
  std::map<std::pair<std::string, std::string>, int> counts;
  counted_.clear();
  auto report = [&](SimViolation v) {
    ++counted_[v.check];
    const int n = ++counts[{v.check, v.station}];
    if (n <= 3) out.push_back(std::move(v));
  };
  for (const Station& s : stations_) {
    for (const SimViolation& v : s.wire_faults) report(v);
    check_sound(s, end_ms, report);
    check_keys(s, end_ms, report);
  }
  const std::vector<std::vector<int64_t>> in_slot = slot_answers();
  for (std::size_t i = 0; i < stations_.size(); ++i) check_listening(i, end_ms, in_slot, report);
  for (const auto& [what, n] : counts)
    if (n > 3)
      out.push_back({what.first, what.second, 0, std::to_string(n - 3) + " more of the same at this station"});
  return out;
}

}  // namespace vesk
