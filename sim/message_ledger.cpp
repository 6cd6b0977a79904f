#include "sim/message_ledger.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <tuple>

#include "ale/engine/overloaded.h"
#include "command/interpreter.h"
#include "db/log.h"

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

// The words of a command line as the interpreter splits them (a quoted text is one word).
std::vector<std::string> words_of(const std::string& line) {
  std::vector<char> text(line.begin(), line.end());
  text.push_back('\0');
  std::vector<char*> words(kMmiMaxWords);
  bool overflow = false;
  const int n = mmi_tokenize(text.data(), words.data(), kMmiMaxWords, &overflow);
  return std::vector<std::string>(words.begin(), words.begin() + n);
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

// What a shown text is compared with: AMD texts, files (by name) and the other texts apart.
int category(const std::string& kind) { return kind == "AMD" ? 0 : kind == "FILE" ? 1 : 2; }

// The number after `mark` in the line (`mark` found at `at`), or -1.
int number_after(const std::string& line, std::size_t at, std::size_t mark_size, std::size_t* end) {
  std::size_t i = at + mark_size;
  int n = 0;
  bool digits = false;
  for (; i < line.size() && std::isdigit(static_cast<unsigned char>(line[i])); ++i) {
    n = n * 10 + (line[i] - '0');
    digits = true;
    if (n > 1000000000) return -1;
  }
  *end = i;
  return digits ? n : -1;
}

// A station's name from `at` to the first of `stops`.
std::string name_at(const std::string& line, std::size_t at, const char* stops) {
  const std::size_t end = line.find_first_of(stops, at);
  return line.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// A file's text as the receiver shows it: a line for each of its lines (ended by LF or CR LF),
// each with its control and non-ASCII bytes and backslashes written as escapes.
std::string as_received(const std::string& text) {
  std::string out, line;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      out += log_escape_text(line, text.size() * 4 + 16) + "\n";
      line.clear();
    } else {
      line += text[i];
    }
  }
  return out;
}

std::string seconds(int64_t ms) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3f", static_cast<double>(ms) / 1000.0);
  return buf;
}

}  // namespace

void SimMessageLedger::add_station(const std::string& name) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  stations_[name];
}

void SimMessageLedger::add(const std::string& from, int64_t ms, const std::string& to, const std::string& text,
                           const std::string& kind, bool arq) {
  if (!text.empty()) messages_.push_back({from, upper(to), text, kind, ms, arq, {}});
}

void SimMessageLedger::add_amd(const std::string& from, int64_t ms, const AddressList& to, const std::string& text) {
  // As the stations log it: a bracket or a control byte in its field written as an escape.
  const std::string t = normal(log_field_text(text));
  for (const std::string& address : to) {
    add(from, ms, address, t, "AMD", false);
    if (to.size() > 1 && !t.empty())
      for (const std::string& member : to) messages_.back().group.push_back(upper(member));
  }
}

void SimMessageLedger::requested(const std::string& station, int64_t ms, const EngineRequest& request, bool fs1052) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  const auto at = stations_.find(station);
  if (at == stations_.end()) return;
  Station& s = at->second;
  // A host port AMD kept for the next call goes with it (CALLTI:) or after it (the link's report).
  const auto host_kept_goes = [&](const std::string& text, const AddressList& to) {
    for (auto it = s.host_kept.begin(); it != s.host_kept.end(); ++it) {
      Message& m = messages_[*it];
      if (m.text != normal(log_field_text(text))) continue;
      m.to = to.empty() ? std::string() : upper(to[0]);
      s.host_kept.erase(it);
      return true;
    }
    return false;
  };
  const auto data_kind = [](DataBlocks b) { return std::string(b == DataBlocks::Dtm ? "DTM" : "DBM"); };
  std::visit(Overloaded{
                 [&](const PlaceCall& r) {
                   if (r.call && !r.message.empty() && !host_kept_goes(r.message, r.addresses))
                     add_amd(station, ms, r.addresses, r.message);
                 },
                 [&](const SendAmd& r) {
                   if (!host_kept_goes(r.text, r.addresses)) add_amd(station, ms, r.addresses, r.text);
                 },
                 [&](const SendAmdMessage& r) { add_amd(station, ms, {r.address.empty() ? "?@?" : r.address}, r.text); },
                 // Sent at once to the host port's station while linked, else kept: its addressee
                 // is the station that shows it, or the call that takes it.
                 [&](const HostAmd& r) {
                   if (r.text.empty()) return;
                   s.host_kept.push_back(messages_.size());
                   add(station, ms, "", normal(log_field_text(r.text)), "AMD", false);
                 },
                 [&](const Allcall& r) { add_amd(station, ms, {"@?@"}, r.text); },
                 [&](const ClearLink& r) {
                   s.cuts.push_back(ms);
                   add_amd(station, ms, r.addresses, r.message);
                 },
                 [&](const ClearIndividual& r) {
                   s.cuts.push_back(ms);
                   add_amd(station, ms, {r.address}, r.amd);
                 },
                 [&](const SendArqText& r) { add(station, ms, r.destination, normal(r.text), data_kind(r.blocks), true); },
                 [&](const SendDataMessage& r) {
                   add(station, ms, r.address, normal(r.text), data_kind(r.blocks), !r.broadcast);
                 },
                 [&](const SendModemText& r) {
                   add(station, ms, r.destination, normal(as_received(r.text)), "FS-1052", fs1052 && !r.broadcast);
                 },
                 [&](const DataBarSend& r) {
                   if (r.mode == DataBarMode::Amd) add_amd(station, ms, {r.address}, r.text);
                   else if (r.mode == DataBarMode::Dtm || r.mode == DataBarMode::Dbm)
                     add(station, ms, r.address, normal(r.text), r.mode == DataBarMode::Dtm ? "DTM" : "DBM", !r.broadcast);
                   else if (r.mode == DataBarMode::Fs1052)
                     add(station, ms, r.address, normal(as_received(r.text)), "FS-1052", fs1052 && !r.broadcast);
                 },
                 [&](const AbortLink&) { s.cuts.push_back(ms); },
                 [&](const PrepareFileTransfer& r) {
                   if (!r.destination.empty()) s.file_for = upper(r.destination);
                 },
                 [](const auto&) {},
             },
             request);
}

void SimMessageLedger::typed(const std::string& station, int64_t ms, const std::string& line,
                             const std::string& file_text, bool acknowledged) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  const std::vector<std::string> w = words_of(line);
  if (w.empty()) return;
  const std::string verb = upper(w[0]);
  // "DBMFTP TO NAME": the file the next send carries goes to TO. "@MIL110 TO FILE": the file's text.
  if (verb == "DBMFTP" && w.size() >= 3) {
    stations_[station].file_for = upper(w[1]);
    return;
  }
  if (verb == "@MIL110" && w.size() >= 3) {
    const std::string text = normal(as_received(file_text));
    if (!text.empty()) messages_.push_back({station, upper(w[1]), text, "FS-1052", ms, acknowledged, {}});
    return;
  }
  // "DTMARQ TO TEXT...", "DBMARQ TO TEXT..."; "@DTM TO ARQ|BRD [CLEAR] TEXT..."; "AMD TO... TEXT".
  if ((verb == "DTMARQ" || verb == "DBMARQ") && w.size() >= 3) {
    std::string text;
    for (std::size_t i = 2; i < w.size(); ++i) text += w[i] + " ";
    messages_.push_back({station, upper(w[1]), normal(text), verb.substr(0, 3), ms, true, {}});
  } else if ((verb == "@DTM" || verb == "@DBM") && w.size() >= 4) {
    std::size_t i = 3;
    if (upper(w[i]) == "CLEAR") ++i;
    std::string text;
    for (; i < w.size(); ++i) text += w[i] + " ";
    if (!text.empty()) messages_.push_back({station, upper(w[1]), normal(text), verb.substr(1, 3), ms, upper(w[2]) == "ARQ", {}});
  } else if (verb == "AMD" && w.size() >= 3) {
    std::vector<std::string> group;
    for (std::size_t i = 1; i + 1 < w.size() && w.size() > 3; ++i) group.push_back(upper(w[i]));
    for (std::size_t i = 1; i + 1 < w.size(); ++i)
      messages_.push_back({station, upper(w[i]), normal(w.back()), "AMD", ms, false, group});
  }
}

void SimMessageLedger::shown(const std::string& station, int64_t ms, const std::string& text, const char* kind) {
  Station& at = stations_[station];
  int meant = 0, typed = 0;
  const Message* sample = nullptr;
  for (const Message& m : messages_) {
    const bool same_kind = category(m.kind) == category(kind);
    if (!same_kind || m.text != text || m.at_ms > ms) continue;
    ++typed;
    sample = &m;
    // A net, or a station not on the air, may stand for this one.
    if (m.to == station || !is_station(m.to) || m.from == station) ++meant;
  }
  // A listening station shows the texts it hears between others: none was delivered to it.
  if (typed > 0 && meant == 0 && at.listens) return;
  const int times = ++at.shown[text];
  at.shown_times[text].push_back(ms);
  if (typed == 0) return;  // not a text typed at a station (a file's, a test's own)
  // A text or file with acknowledgement shown at its addressee: its sender's confirmation may follow.
  if (category(kind) != category("AMD"))
    for (const Message& m : messages_)
      if (category(m.kind) == category(kind) && m.text == text && m.at_ms <= ms && m.to == station && m.from != station) {
        at.shown_from[m.from].push_back(ms);
        break;
      }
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
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  auto it = stations_.find(station);
  if (it == stations_.end()) return;
  Station& s = it->second;
  if (line.find("[OPTIONS: LISTEN MODE ENABLED]") != std::string::npos ||
      line.find("[OPTIONS: LISTEN MODE DISABLED]") != std::string::npos) {
    s.listens = line.find("ENABLED]") != std::string::npos;
    return;
  }
  if (logged_data_text(s, station, ms, line) || logged_link(s, ms, line) || logged_fs1052_end(s, station, ms, line) ||
      logged_file(s, station, ms, line) || logged_amd(s, station, ms, line))
    return;
  logged_data_end(s, ms, line);
}

bool SimMessageLedger::logged_data_text(Station& s, const std::string& station, int64_t ms, const std::string& line) {
  // A DTM or DBM text shown: a line per line of it and per block it came in. The pieces are
  // joined until they make a text typed somewhere; a piece that cannot go on any typed text
  // starts anew.
  // A piece goes on the text shown so far directly (a block's end) or after a space (a
  // line's end).
  const std::size_t at = line.find("]<< ");
  if (at == std::string::npos) return false;
  const std::string piece = line.substr(at + 4);
  const std::string so_far = s.pending;
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (attempt < 2 && so_far.empty()) attempt = 2;
    s.pending = attempt == 0 ? so_far + piece : attempt == 1 ? so_far + " " + piece : piece;
    const std::string text = normal(s.pending);
    bool whole = false, begun = false;
    for (const Message& m : messages_) {
      if (category(m.kind) != category("DTM")) continue;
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
  return true;
}

bool SimMessageLedger::logged_link(Station& s, int64_t ms, const std::string& line) {
  // The station's links: a LINKED line (a plain or an AQC-ALE link), a CLEARED or TIME OUT line
  // (one naming no station ends every link), the return to scanning.
  if (const std::size_t at = line.find("LINKED  ]["); at != std::string::npos && at > 0 &&
      (line[at - 1] == '[' || line[at - 1] == ' ')) {
    s.link_lines.push_back({ms, upper(field_at(line, at + 10)), true, at >= 4 && line.compare(at - 4, 4, "AQC ") == 0});
    if (s.collecting) s.answers.emplace_back(ms, upper(field_at(line, at + 10)));
    return true;
  }
  if (const std::size_t at = line.find("[RESPOND ]["); at != std::string::npos) {
    if (s.collecting) s.answers.emplace_back(ms, upper(field_at(line, at + 11)));
    return true;
  }
  if (line.rfind("STATUS 1: ", 0) == 0) {
    // Answers to its own call are heard waiting for responses (from scanning) or in a handshake
    // inside the link; a LINKED line as it waits for a caller's acknowledgement is not one.
    s.collecting = line.rfind("STATUS 1: WAIT RESP", 0) == 0 || line.rfind("STATUS 1: HANDSHAKING", 0) == 0;
    if (line.rfind("STATUS 1: LINKED", 0) == 0) s.settled.push_back(ms);
  }
  for (const char* mark : {"[CLEARED ][", "[TIME OUT]["})
    if (const std::size_t at = line.find(mark); at != std::string::npos) {
      s.link_lines.push_back({ms, upper(field_at(line, at + 11)), false});
      return true;
    }
  if (line.rfind("STATUS 1: SCANNING", 0) == 0) {
    s.link_lines.push_back({ms, "", false});
    s.settled.push_back(ms);
    return true;
  }
  return false;
}

bool SimMessageLedger::logged_fs1052_end(Station& s, const std::string& station, int64_t ms, const std::string& line) {
  // FED-STD-1052 messages' ends at their sender, by number. (A message being received that is
  // dropped is named by the sender's number: "... bytes received, dropped", "... from X dropped".)
  if (const std::size_t at = line.find("[FS-1052 Message Confirm ID "); at != std::string::npos) {
    std::size_t end = 0;
    const int id = number_after(line, at, 28, &end);
    if (id >= 0 && end < line.size() && line[end] == ' ') fs1052_end(s, station, ms, id, name_at(line, end + 1, "]"), true, line);
    return true;
  }
  if (const std::size_t at = line.find("[FS-1052 Message ID "); at != std::string::npos) {
    std::size_t end = 0;
    const int id = number_after(line, at, 20, &end);
    if (id < 0) return true;
    const std::string rest = line.substr(end);
    if (rest.rfind(" failed ", 0) == 0 && rest.find(" bytes received, dropped") == std::string::npos)
      fs1052_end(s, station, ms, id, name_at(rest, 8, "]"), false, line);
    else if (rest.rfind(" not confirmed ", 0) == 0)
      fs1052_end(s, station, ms, id, name_at(rest, 15, "]"), false, line);
    else if (rest.rfind(" for ", 0) == 0)
      fs1052_end(s, station, ms, id, name_at(rest, 5, " ]"), false, line);
    return true;
  }
  if (const std::size_t at = line.find("[TRANSFER FAILED: MESSAGE "); at != std::string::npos) {
    std::size_t end = 0;
    const int id = number_after(line, at, 26, &end);
    if (id >= 0 && line.compare(end, 5, " FOR ") == 0) fs1052_end(s, station, ms, id, name_at(line, end + 5, " ]"), false, line);
    return true;
  }
  return false;
}

bool SimMessageLedger::logged_file(Station& s, const std::string& station, int64_t ms, const std::string& line) {
  // Files: sent (its bytes read as it goes), saved (under another name when one was there; its
  // bytes against the sent file's), the receiver's failure.
  if (const std::size_t at = line.find("[LOCAL][SENDING] "); at != std::string::npos) {
    const std::string path = line.substr(at + 17);
    std::string name = path;
    if (const std::size_t slash = name.find_last_of('/'); slash != std::string::npos) name = name.substr(slash + 1);
    if (s.file_for.empty()) return true;
    messages_.push_back({station, s.file_for, "FILE " + upper(name), "FILE", ms, true, {}});
    if (std::string bytes; read_file_ && read_file_(station, path, &bytes)) sent_bytes_[messages_.size() - 1] = bytes;
    return true;
  }
  if (const std::size_t at = line.find("[LOCAL]FTP file download/"); at != std::string::npos) {
    const std::size_t there = line.find(" already there: saved as ", at);
    if (there != std::string::npos) s.saved_name = upper(line.substr(at + 25, there - at - 25));
    return true;
  }
  if (const std::size_t at = line.find("[LOCAL][SAVED] download/"); at != std::string::npos) {
    const std::string path = line.substr(at + 15);
    const std::string name = s.saved_name.empty() ? upper(line.substr(at + 24)) : s.saved_name;
    s.saved_name.clear();
    shown(station, ms, "FILE " + name, "FILE");
    saved_bytes(station, ms, "FILE " + name, path);
    return true;
  }
  if (line.find("[REMOTE][TRANSFER] FAIL ") != std::string::npos) {
    if (!s.file_for.empty()) count_failure(s, s.file_for, ms, line);
    return true;
  }
  return false;
}

void SimMessageLedger::saved_bytes(const std::string& station, int64_t ms, const std::string& text,
                                   const std::string& path) {
  std::string saved;
  if (!read_file_ || !read_file_(station, path, &saved)) return;
  // The file sent as the one saved this often here (the last sent where it was saved more often).
  const int k = stations_[station].shown[text];
  const Message* sent = nullptr;
  const std::string* bytes = nullptr;
  int n = 0;
  for (const auto& [index, b] : sent_bytes_) {
    const Message& m = messages_[index];
    if (m.text != text || m.to != station || m.at_ms > ms) continue;
    sent = &m;
    bytes = &b;
    if (++n == k) break;
  }
  if (sent == nullptr || *bytes == saved) return;
  std::size_t same = 0;
  while (same < saved.size() && same < bytes->size() && saved[same] == (*bytes)[same]) ++same;
  found_.push_back({"file-bytes", station, ms,
                    text.substr(5) + " from " + sent->from + " saved at " + station + " as " + path + ": " +
                        std::to_string(saved.size()) + " bytes against the " + std::to_string(bytes->size()) +
                        " sent, the same for the first " + std::to_string(same)});
}

bool SimMessageLedger::logged_amd(Station& s, const std::string& station, int64_t ms, const std::string& line) {
  // AMD failures at the sender: failed, refused, held and dropped (with their text), a call
  // that carried one failed or was dropped held (its text not named).
  for (const char* mark : {"[AMD FAILED][", "[AMD REFUSED][", "[HELD AMD DROPPED"})
    if (const std::size_t at = line.find(mark); at != std::string::npos) {
      const std::size_t to = line.find("][", at + 1);
      const std::size_t text = to == std::string::npos ? to : line.find("][", to + 2);
      if (std::string(mark) == "[HELD AMD DROPPED")
        for (Station::HeldText& h : s.amd_held)
          if (h.goes_ms == -1) h.goes_ms = -2;
      if (text == std::string::npos) return true;
      s.amd_failed.emplace_back(field_at(line, to + 2), normal(field_at(line, text + 2)));
      if (excused(s, upper(field_at(line, to + 2)), ms, line) ||
          cut_at_addressee(upper(field_at(line, to + 2)), s.amd_failed.back().second, ms))
        s.amd_excused.push_back(s.amd_failed.back());
      return true;
    }
  if (const std::size_t at = line.find("[AMD HELD]["); at != std::string::npos && line.find("] GOES NOW", at) != std::string::npos) {
    const std::string to = upper(field_at(line, at + 11));
    for (Station::HeldText& h : s.amd_held)
      if (h.goes_ms == -1 && h.to == to) {
        h.goes_ms = ms;
        break;
      }
    return true;
  }
  if (const std::size_t at = line.find("[AMD HELD]["); at != std::string::npos && line.find("] UNTIL ", at) != std::string::npos) {
    const std::size_t text = line.find("][", at + 11);
    if (text != std::string::npos) s.amd_held.push_back({ms, upper(field_at(line, at + 11)), normal(field_at(line, text + 2))});
    return true;
  }
  if (const std::size_t at = line.find("[FAILED  ] - UNKNOWN ADDRESS "); at != std::string::npos) {
    s.amd_failed.emplace_back(upper(line.substr(at + 29, 15)), "");
    return true;
  }
  for (const char* mark : {"[FAILED  ][", "[HELD CALL DROPPED"})
    if (const std::size_t at = line.find(mark); at != std::string::npos) {
      const std::size_t to = line.find("][", at + 1);
      if (to != std::string::npos) s.amd_failed.emplace_back(field_at(line, to + 2), "");
      return true;
    }
  if (const std::size_t at = line.find("][AMD]["); at != std::string::npos) {
    const std::size_t text_at = line.find("][", at + 7);
    // An AQC-ALE text whose check failed is shown marked so: damaged on the air, not delivered.
    if (text_at == std::string::npos || line.find("[CRC BAD]", text_at) != std::string::npos) return true;
    const std::string text = normal(field_at(line, text_at + 2));
    const bool typed = std::any_of(messages_.begin(), messages_.end(),
                                   [&text](const Message& m) { return m.kind == "AMD" && m.text == text; });
    if (!typed) s.untyped_amd.push_back({ms, upper(field_at(line, at + 7)), text});
    shown(station, ms, text, "AMD");
    return true;
  }
  return false;
}

void SimMessageLedger::logged_data_end(Station& s, int64_t ms, const std::string& line) {
  if (const std::size_t at = line.find("[MSG SENT]["); at != std::string::npos) {
    ++s.confirmed[field_at(line, at + 11)];
    s.sent.emplace_back(field_at(line, at + 11), ms);
    s.data_ends.push_back({upper(field_at(line, at + 11)), ms, true, true, {}});
    return;
  }
  // "[DATA: UNSENT DTM MESSAGE TO X DROPPED...]", "[DATA: DTM MESSAGE TO X SENT, NOT CONFIRMED...]";
  // after a net's, "[DATA: DTM MESSAGE TO TEAM NOT ACKNOWLEDGED BY BRAVO CHARLIE]" names the
  // members that did not acknowledge it (not an end of its own).
  if (const std::size_t at = line.find(" MESSAGE TO "); at != std::string::npos && line.find("[DATA: ") != std::string::npos) {
    const std::size_t from = at + 12;
    const std::size_t end = line.find(' ', from);
    if (end == std::string::npos) return;
    const std::string to = upper(line.substr(from, end - from));
    constexpr const char* kNamed = " NOT ACKNOWLEDGED BY ";
    if (line.compare(end, std::strlen(kNamed), kNamed) == 0) {
      std::istringstream names(line.substr(end + std::strlen(kNamed), line.find(']', end) - end - std::strlen(kNamed)));
      for (auto it = s.data_ends.rbegin(); it != s.data_ends.rend(); ++it) {
        if (it->to != to) continue;
        for (std::string name; names >> name;) it->named.push_back(upper(name));
        break;
      }
      return;
    }
    count_failure(s, line.substr(from, end - from), ms, line);
    s.data_ends.push_back({to, ms, false, line.find(" SENT, NOT CONFIRMED", end) != std::string::npos, {}});
    return;
  }
  // "[HELD DTM DROPPED AT KILL][X              ][TEXT]": a text held with its call, dropped.
  if (const std::size_t at = line.find("[HELD "); at != std::string::npos && line.find(" DROPPED", at) != std::string::npos) {
    const std::size_t to = line.find("][", at);
    if (to != std::string::npos) count_failure(s, field_at(line, to + 2), ms, line);
    return;
  }
  // Failures that name no addressee: a text refused as it was typed. (Retries spent, "[DTM FAIL]",
  // is followed by a line for each message dropped, which names it.)
  for (const char* mark : {"[DATA ERROR: SEND QUEUE FULL]", "[DATA ERROR: MESSAGE OF ",
                           "[DTM ERROR: ", "[DBM ERROR: "})
    if (line.find(mark) != std::string::npos) {
      ++s.unaddressed_fails;
      return;
    }
}

void SimMessageLedger::sound(const std::string& station, int64_t from_ms, int64_t to_ms) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  (void)from_ms;
  const auto it = stations_.find(station);
  if (it == stations_.end()) return;
  std::vector<int64_t>& ends = it->second.sound_ends;
  // The ether hands sound over block by block: a block that goes on from the last is one span.
  if (!ends.empty() && from_ms <= ends.back() + kSoundGapMs) ends.back() = std::max(ends.back(), to_ms);
  else ends.push_back(to_ms);
  any_sound_ = true;
}

void SimMessageLedger::fs1052_end(Station& s, const std::string& station, int64_t ms, int id, const std::string& peer,
                                  bool confirmed, const std::string& line) {
  std::string name = peer;
  while (!name.empty() && name.back() == ' ') name.pop_back();
  Station::Ends& e = s.ends[id];
  if (e.peer.empty()) e.peer = name;
  const auto ended_twice = [&e] { return e.confirmed > 1 || (e.confirmed > 0 && e.failed > 0); };
  const bool was = ended_twice();
  if (confirmed) {
    // A text's (the message dialog's gives a MSG SENT line too, a queued one does not) or a file's.
    if (++e.confirmed == 1) {
      ++s.confirmed[name];
      e.confirmed_by = name;
      e.confirmed_ms = ms;
    }
  } else if (++e.failed == 1) {
    // A failure is one end however many lines name it (the data link's and the queue's).
    count_failure(s, name, ms, line);
  }
  if (!was && ended_twice())
    found_.push_back({"two-ends", station, ms,
                      "FS-1052 message " + std::to_string(id) + " for " + e.peer + " ended twice (" +
                          std::to_string(e.confirmed) + " confirmations, " + std::to_string(e.failed) + " failure lines)"});
}

void SimMessageLedger::listening(const std::string& station, bool on) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  const auto it = stations_.find(station);
  if (it != stations_.end()) it->second.listens = on;
}

void SimMessageLedger::nets(const std::string& station, const std::map<std::string, std::vector<std::string>>& nets) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  const auto it = stations_.find(station);
  if (it == stations_.end()) return;
  for (const auto& [net, members] : nets) {
    std::vector<std::string>& list = it->second.nets[upper(net)];
    list.clear();
    for (const std::string& m : members) list.push_back(upper(m));
  }
}

int SimMessageLedger::link_at(const Station& s, const std::string& peer, int64_t ms) const {
  const auto names = [&s, &peer](const std::string& to) {
    if (to.empty() || to == peer) return true;
    const auto net = s.nets.find(to);
    return net != s.nets.end() && std::find(net->second.begin(), net->second.end(), peer) != net->second.end();
  };
  int link = 0;
  for (const Station::LinkLine& l : s.link_lines) {
    if (l.ms > ms) break;
    if (l.up ? !l.peer.empty() && names(l.peer) : names(l.peer)) link = !l.up ? 0 : l.aqc ? 2 : 1;
  }
  return link;
}

bool SimMessageLedger::cut_after_answer(const Station& s, const std::string& member, int64_t answer_ms) const {
  const auto there = stations_.find(member);
  if (there == stations_.end()) return false;
  int64_t settled = INT64_MAX;
  for (int64_t ms : s.settled)
    if (ms >= answer_ms) {
      settled = ms;
      break;
    }
  return std::any_of(there->second.cuts.begin(), there->second.cuts.end(),
                     [&](int64_t cut) { return cut >= answer_ms && cut <= settled; });
}

void SimMessageLedger::check_net_members(std::vector<SimViolation>& out) {
  for (const auto& [from, s] : stations_)
    for (const auto& [net, members] : s.nets) {
      // The sender's texts with acknowledgement to the net, and their ends, each in order.
      std::vector<const Message*> texts;
      for (const Message& m : messages_)
        if (m.from == from && m.to == net && m.arq && (m.kind == "DTM" || m.kind == "DBM")) texts.push_back(&m);
      std::vector<const Station::DataEnd*> ends;
      for (const Station::DataEnd& e : s.data_ends)
        if (e.to == net) ends.push_back(&e);
      for (std::size_t k = 0; k < texts.size() && k < ends.size(); ++k) {
        const Message& m = *texts[k];
        const Station::DataEnd& e = *ends[k];
        if (!e.aired) continue;  // never sent whole: no member was given it
        // When a member showed it after it was typed; it went out at the first.
        const auto first_shown = [&](const std::string& member) {
          int64_t first = INT64_MAX;
          const auto st = stations_.find(member);
          if (st == stations_.end()) return first;
          const auto times = st->second.shown_times.find(m.text);
          if (times != st->second.shown_times.end())
            for (int64_t t : times->second)
              if (t >= m.at_ms) first = std::min(first, t);
          return first;
        };
        int64_t went_out = e.ms;
        for (const std::string& member : members) went_out = std::min(went_out, first_shown(member));
        for (const std::string& member : members) {
          if (!is_station(member) || !linked_at(s, member, went_out) || !linked_at(s, member, e.ms)) continue;
          if (first_shown(member) != INT64_MAX) continue;
          if (std::find(e.named.begin(), e.named.end(), member) != e.named.end()) continue;
          out.push_back({"net-member-unshown", from, e.ms,
                         m.kind + " text \"" + m.text + "\" from " + from + " for " + net + " " +
                             (e.confirmed ? "reported sent" : "dropped, sent but not confirmed,") + " at " +
                             seconds(e.ms) + " s: " + member + ", linked with " + from + " when it went out (" +
                             seconds(went_out) + " s) and then, never showed it, and no line named it"});
        }
      }
    }
}

void SimMessageLedger::numbered(const std::string& station, int count, const std::map<int, std::string>& addressees) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  const auto it = stations_.find(station);
  if (it == stations_.end()) return;
  it->second.numbered = count;
  it->second.addressees = addressees;
}

namespace {

// Whether `shown` may be `typed` altered on the air: at most a word's three characters lost
// or changed, or only some of its words heard (a text goes three characters a word).
bool altered_from(const std::string& shown_line, const std::string& typed) {
  // A word that arrived damaged is shown as three marked characters, each written "\X95" in
  // the line: one character apiece.
  std::string shown = shown_line;
  for (std::size_t at = shown.find("\\X95"); at != std::string::npos; at = shown.find("\\X95", at + 1))
    shown.replace(at, 4, 1, '\x95');
  if (shown.size() >= 2)
    for (std::size_t at = 0; at < typed.size(); at += 3)
      if (typed.compare(at, shown.size(), shown) == 0) return true;
  if (shown.empty() || shown.size() + 3 < typed.size() || typed.size() + 3 < shown.size()) return false;
  std::size_t differ = std::max(shown.size(), typed.size()) - std::min(shown.size(), typed.size());
  for (std::size_t i = 0; i < std::min(shown.size(), typed.size()); ++i) differ += shown[i] != typed[i] ? 1 : 0;
  return differ <= 3;
}

// A caller's address as shown may have lost its last word ("ALF" for "ALFA").
bool names_caller(const std::string& shown, const std::string& caller) {
  return !shown.empty() && caller.compare(0, shown.size(), shown) == 0;
}

}  // namespace

int SimMessageLedger::shown_altered(const std::string& from, const std::vector<std::string>& members,
                                    const std::string& text, const std::vector<const Message*>& typings,
                                    std::map<std::string, std::vector<bool>>& used) {
  int n = 0;
  for (const Message* m : typings) {
    // Before the sender's next AMD text.
    int64_t next = INT64_MAX;
    for (const Message& other : messages_)
      if (other.from == from && other.kind == "AMD" && other.at_ms > m->at_ms) next = std::min(next, other.at_ms);
    bool found = false;
    // A net's text, or one for a station not on the air, is shown at any station but its sender.
    std::vector<std::string> where;
    for (const std::string& member : members) {
      if (is_station(member)) {
        where.push_back(member);
        continue;
      }
      for (const auto& station : stations_)
        if (station.first != from) where.push_back(station.first);
    }
    for (const std::string& member : where) {
      const auto at = stations_.find(member);
      if (at == stations_.end()) continue;
      std::vector<bool>& taken = used[member];
      taken.resize(at->second.untyped_amd.size());
      for (std::size_t i = 0; i < at->second.untyped_amd.size() && !found; ++i) {
        const Station::Untyped& u = at->second.untyped_amd[i];
        if (taken[i] || u.ms < m->at_ms || u.ms >= next || !names_caller(u.caller, from) || !altered_from(u.text, text))
          continue;
        taken[i] = found = true;
      }
      if (found) break;
    }
    n += found ? 1 : 0;
  }
  return n;
}

int64_t SimMessageLedger::amd_went_at(const Station& s, const Message& x) const {
  const std::string to = upper(x.to.substr(0, 15));
  int64_t went = x.at_ms;
  bool held = false;
  for (const Station::HeldText& h : s.amd_held) {
    if (h.to != to || h.text != x.text) continue;
    const bool first = !held && h.held_ms >= x.at_ms && h.held_ms <= x.at_ms + 1000;
    if (!first && !(held && went != INT64_MAX && h.held_ms >= went)) continue;
    held = true;
    went = h.goes_ms >= 0 ? h.goes_ms : INT64_MAX;
  }
  return went;
}

void SimMessageLedger::check_amd_ends(std::vector<SimViolation>& out) {
  std::map<std::string, std::vector<bool>> used;  // the altered shows taken, per station
  // Per sender, addressee (a group: its stations) and text: each typing, the last typing.
  std::map<std::tuple<std::string, std::string, std::string>, std::vector<const Message*>> typed;
  std::map<std::string, std::vector<std::string>> groups;
  for (const Message& m : messages_) {
    if (m.kind != "AMD" || m.to == m.from || m.text.empty()) continue;
    if (m.group.empty()) {
      typed[{m.from, m.to, m.text}].push_back(&m);
      continue;
    }
    // A group's text is one message, whatever the number of its stations.
    std::string key;
    for (const std::string& member : m.group) key += (key.empty() ? "" : " ") + member;
    groups[key] = m.group;
    std::vector<const Message*>& list = typed[{m.from, key, m.text}];
    if (list.empty() || list.back()->at_ms != m.at_ms) list.push_back(&m);
  }
  for (const auto& entry : typed) {
    // Plain references, not bindings: the lambdas below capture them.
    const std::vector<const Message*>& list = entry.second;
    const std::string& from = std::get<0>(entry.first);
    const std::string& to = std::get<1>(entry.first);
    const std::string& text = std::get<2>(entry.first);
    const auto group = groups.find(to);
    std::vector<std::string> members = group == groups.end() ? std::vector<std::string>{to} : group->second;
    // Shown at its addressee (a group's: at any of its stations); for a net or a station not on
    // the air, at any other station.
    const bool anywhere = std::any_of(members.begin(), members.end(), [this](const std::string& m) { return !is_station(m); });
    int shows = 0;
    for (const auto& [name, st] : stations_) {
      if (name == from || (!anywhere && std::find(members.begin(), members.end(), name) == members.end())) continue;
      const auto it = st.shown.find(text);
      if (it != st.shown.end()) shows += it->second;
    }
    int failures = 0;
    for (const auto& [failed_to, failed_text] : stations_[from].amd_failed)
      for (const std::string& member : members)
        if (failed_to == member.substr(0, 15) && (failed_text.empty() || failed_text == text)) {
          ++failures;
          break;
        }
    // Sent inside an AQC-ALE link with its addressee, in a frame that asks no answer: as it was
    // typed, or as it went after an exchange that held it (its own hold's end, not another
    // text's for the same station; INT64_MAX: held and never gone).
    const Station& sender = stations_[from];
    const int unanswered = static_cast<int>(std::count_if(list.begin(), list.end(), [&](const Message* m) {
      const int64_t went = amd_went_at(sender, *m);
      return members.size() == 1 &&
             (link_at(sender, to, m->at_ms) == 2 || (went != INT64_MAX && link_at(sender, to, went) == 2));
    }));
    // Answered, and its addressees' operators cut their links before the acknowledgement that
    // carries the text was over (each addressee whose answer its sender logged for it): the
    // text's end is theirs.
    const auto addressees = [&]() -> std::vector<std::string> {
      if (group != groups.end()) return members;
      const auto net = sender.nets.find(to);
      return net != sender.nets.end() ? net->second : members;
    }();
    const int cut_off = static_cast<int>(std::count_if(list.begin(), list.end(), [&](const Message* m) {
      int64_t next = INT64_MAX;
      for (const Message& other : messages_)
        if (other.from == from && other.kind == "AMD" && other.at_ms > m->at_ms) next = std::min(next, other.at_ms);
      bool any = false, all_cut = true;
      for (const auto& [ms, who] : sender.answers) {
        if (ms < amd_went_at(sender, *m) || ms >= next || std::find(addressees.begin(), addressees.end(), who) == addressees.end())
          continue;
        any = true;
        all_cut = all_cut && cut_after_answer(sender, who, ms);
      }
      return any && all_cut;
    }));
    int lost = static_cast<int>(list.size()) - shows - failures - unanswered - cut_off;
    if (lost > 0) lost -= shown_altered(from, members, text, list, used);
    // Failures that name the text, not the run's or the operator's end of it (see
    // check_shown_then_failed).
    int named = 0;
    for (const auto& [failed_to, failed_text] : stations_[from].amd_failed)
      named += failed_to == to.substr(0, 15) && failed_text == text ? 1 : 0;
    for (const auto& [failed_to, failed_text] : stations_[from].amd_excused)
      named -= failed_to == to.substr(0, 15) && failed_text == text ? 1 : 0;
    if (shows > 0 && named > 0 && shows + named > static_cast<int>(list.size()) && members.size() == 1 && is_station(to))
      out.push_back({"shown-then-failed", from, list.back()->at_ms,
                     "AMD text \"" + text + "\" from " + from + " for " + to + ": shown there " + std::to_string(shows) +
                         " times and reported failed in " + std::to_string(named) + " lines, typed " +
                         std::to_string(list.size()) + " times"});
    if (lost > 0)
      out.push_back({"amd-no-end", from, list.back()->at_ms,
                     std::to_string(lost) + " of " + std::to_string(list.size()) + " AMD texts \"" + text + "\" from " +
                         from + " for " + to + " never shown there nor reported failed (the last typed at " +
                         seconds(list.back()->at_ms) + " s)"});
  }
}

void SimMessageLedger::check_amd_members(std::vector<SimViolation>& out) {
  for (std::size_t i = 0; i < messages_.size(); ++i) {
    const Message& m = messages_[i];
    if (m.kind != "AMD" || m.text.empty()) continue;
    const Station& s = stations_[m.from];
    const auto net = s.nets.find(m.to);
    // A group's text once, at its first station; a net's, among the nets its sender knows.
    if (!m.group.empty() ? m.group.front() != m.to : net == s.nets.end()) continue;
    const std::vector<std::string>& members = m.group.empty() ? net->second : m.group;
    // A text held while an exchange went on goes when it is over (after the texts held before
    // it): the answers to that exchange (whose call it was never in) are not its own. One held
    // and never gone has no exchange.
    // One that went and was held again (another exchange came first as it waited for the
    // channel) goes when its last hold ends.
    const int64_t start = amd_went_at(s, m);
    // A held text goes once the exchange that held it has ended: that exchange's last answer,
    // logged in the same millisecond before the text went, is not the text's.
    const int64_t answers_from = start == m.at_ms ? start : start + 1;
    // The exchange's answers: from its start until the sender settles after the first of
    // them, before its next text goes.
    int64_t next = INT64_MAX;
    for (std::size_t k = i + 1; k < messages_.size(); ++k)
      if (messages_[k].from == m.from && messages_[k].at_ms > m.at_ms && amd_went_at(s, messages_[k]) > start)
        next = std::min(next, amd_went_at(s, messages_[k]));
    int64_t first = -1, end = next;
    for (const auto& [ms, who] : s.answers)
      if (ms >= answers_from && ms < next && std::find(members.begin(), members.end(), who) != members.end()) {
        first = ms;
        break;
      }
    if (first < 0) continue;
    for (int64_t ms : s.settled)
      if (ms >= first) {
        end = std::min(end, ms);
        break;
      }
    // Its failure reported names the group's first station or the net.
    bool failed = false;
    for (const auto& [failed_to, failed_text] : s.amd_failed)
      failed = failed || (failed_to == m.to.substr(0, 15) && (failed_text.empty() || failed_text == m.text));
    if (failed) continue;
    std::vector<std::string> named;
    for (const auto& [ms, who] : s.answers) {
      if (ms < first || ms > end || !is_station(who) || who == m.from) continue;
      if (std::find(members.begin(), members.end(), who) == members.end()) continue;
      if (std::find(named.begin(), named.end(), who) != named.end()) continue;
      named.push_back(who);
      if (cut_after_answer(s, who, ms)) continue;
      const auto there = stations_.find(who);
      const auto times = there->second.shown_times.find(m.text);
      bool shown = false;
      if (times != there->second.shown_times.end())
        for (int64_t t : times->second) shown = shown || t >= m.at_ms;
      // A text with no check may be shown altered on the air: it has reached the member all the same.
      for (const Station::Untyped& u : there->second.untyped_amd)
        shown = shown || (u.ms >= m.at_ms && names_caller(u.caller, m.from) && altered_from(u.text, m.text));
      if (shown) continue;
      out.push_back({"net-member-unshown", m.from, ms,
                     "AMD text \"" + m.text + "\" from " + m.from + " for " + m.to +
                         (m.group.empty() ? "" : " (a group)") + ": " + who + " answered its exchange at " +
                         seconds(ms) + " s and never showed it, and no line reported it failed"});
    }
  }
}

void SimMessageLedger::check_confirmations_heard(std::vector<SimViolation>& out) {
  for (const auto& [from, s] : stations_) {
    // The pairs whose confirmations are all acknowledgements: texts or files with acknowledgement
    // typed for the station, no broadcast (released without one).
    // A file's blocks are confirmed as two messages (its data, its end mark), before it is saved:
    // its pair's confirmations are not counted against the texts shown.
    std::map<std::string, bool> acknowledged, texts_only;
    for (const Message& m : messages_) {
      if (m.from != from || m.kind == "AMD") continue;
      const auto it = acknowledged.try_emplace(m.to, m.arq).first;
      it->second = it->second && m.arq;
      const auto t = texts_only.try_emplace(m.to, true).first;
      t->second = t->second && m.kind != "FILE";
    }
    std::map<std::string, int> ordinal;
    for (const auto& [to, ms] : s.sent) {
      const auto pair = acknowledged.find(to);
      if (pair == acknowledged.end() || !pair->second) continue;
      const int k = ++ordinal[to];
      if (is_station(to) && texts_only[to]) {
        const Station& there = stations_[to];
        const auto shows = there.shown_from.find(from);
        int before = 0, all = 0;
        if (shows != there.shown_from.end())
          for (int64_t at : shows->second) {
            before += at <= ms ? 1 : 0;
            ++all;
          }
        // Never shown at all: confirmed-unshown names it.
        if (all < k) continue;
        if (before < k) {
          out.push_back({"confirmed-unheard", from, ms,
                         "text " + std::to_string(k) + " from " + from + " for " + to + " reported sent at " + seconds(ms) +
                              " s, before " + to + " had shown it (" + std::to_string(before) + " of its texts shown then)"});
          continue;
        }
      }
      if (!any_sound_) continue;
      // The acknowledgement came in the addressee's transmission (a net member's), just ended.
      bool heard = false;
      for (const auto& [name, st] : stations_) {
        if (name == from || (is_station(to) && name != to)) continue;
        for (int64_t end : st.sound_ends) heard = heard || (end <= ms + kSoundGapMs && end >= ms - kAckHeardMs);
      }
      if (!heard)
        out.push_back({"confirmed-unheard", from, ms,
                       "text " + std::to_string(k) + " from " + from + " for " + to + " reported sent at " + seconds(ms) +
                           " s, with no transmission of " + (is_station(to) ? to : "a member") + " ending in the " +
                           std::to_string(kAckHeardMs / 1000) + " s before"});
    }
  }
}

bool SimMessageLedger::excused(const Station& s, const std::string& to, int64_t ms, const std::string& line) const {
  if (line.find("SHUT-DOWN") != std::string::npos || line.find("shut-down") != std::string::npos) return true;
  int64_t typed = INT64_MIN;  // the last text for `to` typed there by then
  for (const Message& m : messages_)
    if (m.to == upper(to) && m.at_ms <= ms && stations_.count(m.from) != 0 && &stations_.at(m.from) == &s)
      typed = std::max(typed, m.at_ms);
  for (int64_t cut : s.cuts)
    if (cut >= typed && cut <= ms) return true;
  return false;
}

bool SimMessageLedger::cut_at_addressee(const std::string& to, const std::string& text, int64_t ms) const {
  const auto at = stations_.find(to);
  if (at == stations_.end()) return false;
  const auto times = at->second.shown_times.find(text);
  if (times == at->second.shown_times.end()) return false;
  for (int64_t shown : times->second)
    for (int64_t cut : at->second.cuts)
      if (cut >= shown && cut <= ms) return true;
  return false;
}

void SimMessageLedger::count_failure(Station& s, const std::string& to, int64_t ms, const std::string& line) {
  ++s.failed[to];
  if (excused(s, to, ms, line)) ++s.excused[to];
}

void SimMessageLedger::check_shown_then_failed(std::vector<SimViolation>& out) {
  // Per sender and addressee (a station of the run), its texts with acknowledgement; a pair
  // that carries files is left to the file checks (a file's ends are two messages).
  std::map<std::pair<std::string, std::string>, std::vector<const Message*>> pairs;
  std::map<std::pair<std::string, std::string>, bool> files;
  for (const Message& m : messages_) {
    if (!m.arq || m.kind == "AMD" || !is_station(m.to) || m.to == m.from) continue;
    pairs[{m.from, m.to}].push_back(&m);
    files[{m.from, m.to}] = files[{m.from, m.to}] || m.kind == "FILE";
  }
  for (const auto& [pair, list] : pairs) {
    const auto& [from, to] = pair;
    if (files[pair]) continue;
    const auto shows_at = stations_[to].shown_from.find(from);
    const int shows = shows_at == stations_[to].shown_from.end() ? 0 : static_cast<int>(shows_at->second.size());
    // A failure reported at the shut-down, or after the operator cut the link the text went
    // on, is the end the run or the operator gave it, not the station's own.
    const std::string& addressee = to;  // a structured binding is not captured by every compiler
    const auto count = [&addressee](const std::map<std::string, int>& m) {
      const auto it = m.find(addressee);
      return it == m.end() ? 0 : it->second;
    };
    const int failed = count(stations_[from].failed) - count(stations_[from].excused);
    // More ends than texts: shown there and reported failed.
    if (shows == 0 || failed == 0 || shows + failed <= static_cast<int>(list.size())) continue;
    const Message& last = *list.back();
    out.push_back({"shown-then-failed", from, last.at_ms,
                   std::to_string(shows + failed - static_cast<int>(list.size())) + " of " + std::to_string(list.size()) +
                       " texts from " + from + " for " + to + " shown there and reported failed at " + from + " (" +
                       std::to_string(shows) + " shown, " + std::to_string(failed) + " failure lines; the last typed at " +
                       seconds(last.at_ms) + " s: \"" + last.text + "\")"});
  }
}

std::vector<SimViolation> SimMessageLedger::finish() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  std::vector<SimViolation> out = found_;
  check_amd_ends(out);
  check_confirmations_heard(out);
  check_net_members(out);
  check_amd_members(out);
  check_shown_then_failed(out);
  // Every FED-STD-1052 message a station numbered ended with a line at it.
  for (const auto& [name, s] : stations_) {
    std::string missing;
    int count = 0;
    for (int id = 0; id < s.numbered; ++id)
      if (s.ends.count(id) == 0) {
        missing += (missing.empty() ? "" : ", ") + std::to_string(id);
        ++count;
      }
    if (count > 0)
      out.push_back({"no-end", name, 0,
                     std::to_string(count) + " of the " + std::to_string(s.numbered) + " FS-1052 messages of " + name +
                         " ended with no line (numbers " + missing + ")"});
    // Each confirmed by the station it was handed over for.
    for (const auto& [id, e] : s.ends) {
      const auto to = s.addressees.find(id);
      if (e.confirmed == 0 || to == s.addressees.end() || to->second.empty() || e.confirmed_by == to->second) continue;
      out.push_back({"confirmed-elsewhere", name, e.confirmed_ms,
                     "FS-1052 message " + std::to_string(id) + " of " + name + " for " + to->second + " confirmed by " +
                         e.confirmed_by});
    }
  }
  // Texts with acknowledgement for each sender and addressee, against what ended them: shown
  // there, or a failure line at the sender (one that names no addressee may end any of its
  // texts). A confirmation does not say which text it confirms (a file's is alike), so a text
  // never shown and never reported failed is named as such, confirmed or not; and a sender
  // with fewer confirmations and failures than texts left some with no line.
  std::map<std::pair<std::string, std::string>, std::vector<const Message*>> typed;
  std::map<std::pair<std::string, std::string>, std::vector<const Message*>> files;
  for (const Message& m : messages_)
    if (m.arq && m.kind != "AMD" && is_station(m.to) && m.to != m.from)
      (m.kind == "FILE" ? files : typed)[{m.from, m.to}].push_back(&m);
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
  // Files for each sender and addressee: saved there, or a failure at the sender naming it.
  for (const auto& [pair, list] : files) {
    const auto& [from, to] = pair;
    const Station& there = stations_[to];
    std::map<std::string, int> left;
    int unsaved = 0;
    for (const Message* m : list) {
      const auto it = left.try_emplace(m->text, count(there.shown, m->text)).first;
      if (it->second > 0) --it->second;
      else ++unsaved;
    }
    const int lost = unsaved - count(stations_[from].failed, to) - stations_[from].unaddressed_fails;
    if (lost > 0)
      out.push_back({"no-end", from, list.back()->at_ms,
                     std::to_string(lost) + " of " + std::to_string(list.size()) + " files from " + from + " for " + to +
                         " never saved there nor reported failed (the last sent at " + seconds(list.back()->at_ms) +
                         " s: " + list.back()->text.substr(5) + ")"});
  }
  return out;
}

}  // namespace vesk
