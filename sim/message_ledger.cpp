#include "sim/message_ledger.h"

#include <algorithm>
#include <cctype>
#include <sstream>

namespace vesk {

namespace {

// A text as the stations compare it: upper case, single spaces, none at either end.
std::string normal(const std::string& text) {
  std::string out;
  for (char c : text) {
    const char u = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (u == ' ' || u == '\n' || u == '\r' || u == '\t') {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += u;
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  // A text typed in quotes is the text inside them.
  if (out.size() >= 2 && out.front() == '"' && out.back() == '"') out = out.substr(1, out.size() - 2);
  return out;
}

std::vector<std::string> words_of(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The name in a padded bracket field that starts at `at`, up to its "]".
std::string field_at(const std::string& line, std::size_t at) {
  const std::size_t end = line.find(']', at);
  std::string name = line.substr(at, end == std::string::npos ? std::string::npos : end - at);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return name;
}

std::string seconds(int64_t ms) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3f", static_cast<double>(ms) / 1000.0);
  return buf;
}

}  // namespace

void SimMessageLedger::add_station(const std::string& name) { stations_[name]; }

void SimMessageLedger::typed(const std::string& station, int64_t ms, const std::string& line) {
  const std::vector<std::string> w = words_of(line);
  if (w.empty()) return;
  const std::string verb = upper(w[0]);
  // "DTMARQ TO TEXT...", "DBMARQ TO TEXT..."; "@DTM TO ARQ|BRD [CLEAR] TEXT..."; "AMD TO... TEXT".
  if ((verb == "DTMARQ" || verb == "DBMARQ") && w.size() >= 3) {
    std::string text;
    for (std::size_t i = 2; i < w.size(); ++i) text += w[i] + " ";
    messages_.push_back({station, upper(w[1]), normal(text), verb.substr(0, 3), ms, true});
  } else if ((verb == "@DTM" || verb == "@DBM") && w.size() >= 4) {
    std::size_t i = 3;
    if (upper(w[i]) == "CLEAR") ++i;
    std::string text;
    for (; i < w.size(); ++i) text += w[i] + " ";
    if (!text.empty()) messages_.push_back({station, upper(w[1]), normal(text), verb.substr(1, 3), ms, upper(w[2]) == "ARQ"});
  } else if (verb == "AMD" && w.size() >= 3) {
    for (std::size_t i = 1; i + 1 < w.size(); ++i)
      messages_.push_back({station, upper(w[i]), normal(w.back()), "AMD", ms, false});
  }
}

void SimMessageLedger::shown(const std::string& station, int64_t ms, const std::string& text, const char* kind) {
  Station& at = stations_[station];
  const int times = ++at.shown[text];
  int meant = 0, typed = 0;
  const Message* sample = nullptr;
  for (const Message& m : messages_) {
    const bool same_kind = (m.kind == "AMD") == (std::string(kind) == "AMD");
    if (!same_kind || m.text != text || m.at_ms > ms) continue;
    ++typed;
    sample = &m;
    // A net, or a station not on the air, may stand for this one.
    if (m.to == station || !is_station(m.to) || m.from == station) ++meant;
  }
  if (typed == 0) return;  // not a text typed at a station (a file's, a test's own)
  if (meant == 0) {
    found_.push_back({"shown-elsewhere", station, ms,
                      std::string(kind) + " \"" + text + "\" typed at " + sample->from + " for " + sample->to +
                          " at " + seconds(sample->at_ms) + " s, shown at " + station});
  } else if (times > meant) {
    found_.push_back({"shown-twice", station, ms,
                      std::string(kind) + " \"" + text + "\" from " + sample->from + " shown " + std::to_string(times) +
                          " times, typed for it " + std::to_string(meant)});
  }
}

void SimMessageLedger::logged(const std::string& station, int64_t ms, const std::string& line) {
  auto it = stations_.find(station);
  if (it == stations_.end()) return;
  Station& s = it->second;
  // A DTM or DBM text shown: a line per line of it and per block it came in. The pieces are
  // joined until they make a text typed somewhere; a piece that cannot go on any typed text
  // starts anew.
  if (const std::size_t at = line.find("]<< "); at != std::string::npos) {
    const std::string piece = line.substr(at + 4);
    for (int attempt = 0; attempt < 2; ++attempt) {
      s.pending = attempt == 0 ? s.pending + piece : piece;
      const std::string text = normal(s.pending);
      bool whole = false, begun = false;
      for (const Message& m : messages_) {
        if (m.kind == "AMD") continue;
        whole = whole || m.text == text;
        begun = begun || m.text.compare(0, text.size(), text) == 0;
      }
      if (whole) {
        s.pending.clear();
        shown(station, ms, text, "DTM/DBM");
        break;
      }
      if (begun) break;
      s.pending.clear();
    }
    return;
  }
  if (const std::size_t at = line.find("][AMD]["); at != std::string::npos) {
    const std::size_t text_at = line.find("][", at + 7);
    if (text_at != std::string::npos) shown(station, ms, normal(field_at(line, text_at + 2)), "AMD");
    return;
  }
  if (const std::size_t at = line.find("[MSG SENT]["); at != std::string::npos) {
    ++s.confirmed[field_at(line, at + 11)];
    return;
  }
  // "[DATA: UNSENT DTM MESSAGE TO X DROPPED...]", "[DATA: DTM MESSAGE TO X SENT, NOT CONFIRMED...]".
  if (const std::size_t at = line.find(" MESSAGE TO "); at != std::string::npos && line.find("[DATA: ") != std::string::npos) {
    const std::size_t from = at + 12;
    const std::size_t end = line.find(' ', from);
    if (end != std::string::npos) ++s.failed[line.substr(from, end - from)];
    return;
  }
  // "[HELD DTM DROPPED AT KILL][X              ][TEXT]": a text held with its call, dropped.
  if (const std::size_t at = line.find("[HELD "); at != std::string::npos && line.find(" DROPPED", at) != std::string::npos) {
    const std::size_t to = line.find("][", at);
    if (to != std::string::npos) ++s.failed[field_at(line, to + 2)];
    return;
  }
  // Failures that name no addressee: retries spent, a text refused as it was typed.
  for (const char* mark : {"[DTM FAIL]", "[DBM FAIL]", "[DATA ERROR: SEND QUEUE FULL]", "[DATA ERROR: MESSAGE OF ",
                           "[DTM ERROR: ", "[DBM ERROR: "})
    if (line.find(mark) != std::string::npos) {
      ++s.unaddressed_fails;
      return;
    }
}

std::vector<SimViolation> SimMessageLedger::finish() {
  std::vector<SimViolation> out = found_;
  // Texts with acknowledgement for each sender and addressee, against what ended them: shown
  // there, or a failure line at the sender (one that names no addressee may end any of its
  // texts). A confirmation does not say which text it confirms (a file's is alike), so a text
  // never shown and never reported failed is named as such, confirmed or not; and a sender
  // with fewer confirmations and failures than texts left some with no line.
  std::map<std::pair<std::string, std::string>, std::vector<const Message*>> typed;
  for (const Message& m : messages_)
    if (m.arq && m.kind != "AMD" && is_station(m.to) && m.to != m.from) typed[{m.from, m.to}].push_back(&m);
  std::map<std::string, int> spare;
  for (const auto& [name, s] : stations_) spare[name] = s.unaddressed_fails;
  auto count = [](const std::map<std::string, int>& m, const std::string& key) {
    const auto it = m.find(key);
    return it == m.end() ? 0 : it->second;
  };
  for (const auto& [pair, list] : typed) {
    const auto& [from, to] = pair;
    const Station& s = stations_[from];
    const Station& there = stations_[to];
    std::map<std::string, int> left;  // shows at `to` not yet taken, by text
    int unshown = 0;
    for (const Message* m : list) {
      const auto it = left.try_emplace(m->text, count(there.shown, m->text)).first;
      if (it->second > 0) --it->second;
      else ++unshown;
    }
    const int failed = count(s.failed, to), confirmed = count(s.confirmed, to);
    const int lost = unshown - failed - spare[from];
    spare[from] = std::max(0, spare[from] - std::max(0, unshown - failed));
    const Message& last = *list.back();
    const std::string what = " of " + std::to_string(list.size()) + " texts from " + from + " for " + to;
    if (lost > 0)
      out.push_back({confirmed > 0 ? "confirmed-unshown" : "no-end", from, last.at_ms,
                     std::to_string(lost) + what + " never shown there nor reported failed (" +
                         std::to_string(confirmed) + " confirmations; the last typed at " + seconds(last.at_ms) +
                         " s: \"" + last.text + "\")"});
    else if (static_cast<int>(list.size()) > confirmed + failed + s.unaddressed_fails)
      out.push_back({"no-end", from, last.at_ms,
                     std::to_string(static_cast<int>(list.size()) - confirmed - failed - s.unaddressed_fails) + what +
                         " ended with no line (the last typed at " + seconds(last.at_ms) + " s: \"" + last.text +
                         "\")"});
  }
  return out;
}

}  // namespace vesk
