#include "sim/link_monitor.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <sstream>

namespace vesk {

namespace {

// An address as the monitor compares it: upper case, without its field's padding.
std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The addresses in the bracket field that starts at `at`, up to its "]" (a clear of several
// stations names each, apart by spaces).
std::vector<std::string> names_at(const std::string& line, std::size_t at) {
  const std::size_t end = line.find(']', at);
  std::istringstream in(upper(line.substr(at, end == std::string::npos ? std::string::npos : end - at)));
  std::vector<std::string> names;
  for (std::string name; in >> name;) names.push_back(name);
  return names;
}

}  // namespace

void SimLinkMonitor::add_station(const std::string& name) {
  std::lock_guard<std::mutex> hold(mutex_);
  stations_[name];
}

void SimLinkMonitor::linked(const std::string& station, int64_t ms, const std::vector<std::string>& peers) {
  std::lock_guard<std::mutex> hold(mutex_);
  Station& s = stations_[station];
  std::set<std::string> now;
  for (const std::string& p : peers) now.insert(upper(p));
  if (s.tables.empty() ? now.empty() : s.tables.back().peers == now) return;
  s.tables.push_back({ms, std::move(now)});
}

void SimLinkMonitor::logged(const std::string& station, int64_t ms, const std::string& line) {
  std::lock_guard<std::mutex> hold(mutex_);
  for (const char* mark : {"[CLEARED ][", "[TIME OUT]["})
    if (const std::size_t at = line.find(mark); at != std::string::npos) {
      stations_[station].ends.push_back({ms, mark[1] == 'T', names_at(line, at + 11)});
      return;
    }
}

void SimLinkMonitor::operator_end(const std::string& station, int64_t ms) {
  std::lock_guard<std::mutex> hold(mutex_);
  stations_[station].operator_ends.push_back(ms);
}

void SimLinkMonitor::nets(const std::string& station, const std::map<std::string, std::vector<std::string>>& nets) {
  std::lock_guard<std::mutex> hold(mutex_);
  std::map<std::string, std::vector<std::string>>& known = stations_[station].nets;
  for (const auto& [net, members] : nets)
    for (const std::string& m : members) known[upper(net)].push_back(upper(m));
}

void SimLinkMonitor::clearing(const std::string& station, const std::vector<std::string>& addresses, bool whole_link) {
  std::lock_guard<std::mutex> hold(mutex_);
  Station& s = stations_[station];
  s.clearing = true;
  s.clearing_all = whole_link;
  for (const std::string& a : addresses) s.clearing_addresses.push_back(upper(a));
}

bool SimLinkMonitor::names(const Station& s, const std::string& address, const std::string& peer) {
  if (address == peer) return true;
  const auto net = s.nets.find(address);
  return net != s.nets.end() && std::find(net->second.begin(), net->second.end(), peer) != net->second.end();
}

bool SimLinkMonitor::held_at(const Station& s, const std::string& peer, int64_t ms) {
  const Change* last = nullptr;
  for (const Change& c : s.tables) {
    if (c.ms > ms) break;
    last = &c;
  }
  return last != nullptr && last->peers.count(peer) != 0;
}

bool SimLinkMonitor::said(const Station& s, const std::string& peer, int64_t ms, int64_t until_ms) {
  // The operator's KILL ends every link, a clear still waiting for its turn with it.
  for (int64_t asked : s.operator_ends)
    if (asked >= ms - kSaidMs && asked <= until_ms) return true;
  for (const EndLine& e : s.ends) {
    if (e.ms < ms - kSaidMs) continue;
    if (e.ms > until_ms) break;
    // The link's own time-out names no station and ends every link as it runs out.
    if (e.time_out && e.named.empty() && e.ms <= ms + kSaidMs) return true;
    for (const std::string& n : e.named)
      if (e.time_out ? n == peer : names(s, n, peer)) return true;
  }
  return false;
}

std::vector<SimViolation> SimLinkMonitor::finish() {
  std::lock_guard<std::mutex> hold(mutex_);
  std::vector<SimViolation> found;
  // The stations by their addresses as tables hold them.
  std::map<std::string, std::pair<std::string, const Station*>> by_address;
  for (const auto& [name, s] : stations_) by_address[upper(name)] = {name, &s};
  for (const auto& entry : stations_) {
    // Not a structured binding: the lambda below takes `s`, which some compilers refuse of one.
    const std::string& name = entry.first;
    const Station& s = entry.second;
    const std::string own = upper(name);
    for (std::size_t k = 0; k < s.tables.size(); ++k) {
      const std::set<std::string> before = k == 0 ? std::set<std::string>() : s.tables[k - 1].peers;
      const int64_t ms = s.tables[k].ms;
      for (const std::string& peer : before) {
        if (s.tables[k].peers.count(peer) != 0) continue;
        const auto other = by_address.find(peer);
        if (other == by_address.end() || !held_at(*other->second.second, own, ms)) continue;
        // Said by the time the peer next leaves the table: a clear put off (a call or an
        // exchange under way) goes once the station linked with the peer again.
        int64_t until_ms = INT64_MAX;
        for (std::size_t j = k + 1; j < s.tables.size() && until_ms == INT64_MAX; ++j)
          if (s.tables[j - 1].peers.count(peer) != 0 && s.tables[j].peers.count(peer) == 0)
            until_ms = s.tables[j].ms + kSaidMs;
        if (said(s, peer, ms, until_ms)) continue;
        if (until_ms == INT64_MAX && s.clearing &&
            (s.clearing_all || std::any_of(s.clearing_addresses.begin(), s.clearing_addresses.end(),
                                           [&](const std::string& a) { return names(s, a, peer); })))
          continue;
        // How long the peer went on counting the link.
        int64_t kept_until = -1;
        for (const Change& c : other->second.second->tables)
          if (c.ms > ms && c.peers.count(own) == 0) {
            kept_until = c.ms;
            break;
          }
        char text[200];
        if (kept_until < 0)
          std::snprintf(text, sizeof text, "left its link with %s without a word; %s stayed linked with it to the end",
                        other->second.first.c_str(), other->second.first.c_str());
        else
          std::snprintf(text, sizeof text, "left its link with %s without a word; %s stayed linked with it %.1f s more",
                        other->second.first.c_str(), other->second.first.c_str(),
                        static_cast<double>(kept_until - ms) / 1000.0);
        found.push_back({kSimLinkDroppedSilently, name, ms, text});
      }
    }
  }
  std::stable_sort(found.begin(), found.end(),
                   [](const SimViolation& a, const SimViolation& b) { return a.at_ms < b.at_ms; });
  counted_ = static_cast<int>(found.size());
  return found;
}

}  // namespace vesk
