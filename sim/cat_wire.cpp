#include "sim/cat_wire.h"

#include <cstdint>
#include <cstdlib>
#include <sstream>

namespace vesk {

namespace {

bool digits(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// The plain modes' names by their codes on each set; the others are not named.
std::string mode_name(const std::string& table, const std::string& code) {
  std::istringstream in(table);
  for (std::string pair; in >> pair;)
    if (pair.substr(0, pair.find(':')) == code) return pair.substr(pair.find(':') + 1);
  return {};
}
const char* const kKenwoodModes = "1:LSB 2:USB 3:CW 4:FM 5:AM";
const char* const kYaesuModes = "01:LSB 02:USB 03:CW 04:FM 05:AM";
const char* const kCivModes = "0:LSB 1:USB 2:AM 3:CW 5:FM";

// Each decoder reads the whole frames at the start of `wire` (the bytes `at` counts from) and
// returns how many bytes they took: what is left begins a frame still to come.

// The text sets: the Kenwood's ("FA" and "FB" with 11 digits, "MDn;", "TX;" keys, "RX;" unkeys)
// and the Yaesu's ("FA" with 8 digits, "MD0n;", "TX1;" keys, "TX0;" unkeys).
std::size_t text_told(const std::string& wire, bool yaesu, std::vector<CatTold>& out) {
  const std::size_t digits_of_freq = yaesu ? 8 : 11;
  std::size_t start = 0;
  for (std::size_t end; (end = wire.find(';', start)) != std::string::npos; start = end + 1) {
    const std::string frame = wire.substr(start, end - start);
    const std::string name = frame.substr(0, 2), arg = frame.size() > 2 ? frame.substr(2) : "";
    if (frame == "ID") out.push_back({CatTold::SetUp, start});
    else if ((name == "FA" || name == "FB") && arg.size() == digits_of_freq && digits(arg))
      out.push_back({CatTold::Freq, start, name == "FB" ? 1 : 0, std::atoll(arg.c_str())});
    else if (name == "FT" && (arg == "0" || arg == "1") && !yaesu) out.push_back({CatTold::TxVfo, start, arg[0] - '0'});
    else if (name == "MD" && (yaesu ? arg.size() == 2 && arg[0] == '0' : arg.size() == 1 && digits(arg)))
      out.push_back({CatTold::Mode, start, 0, 0, mode_name(yaesu ? kYaesuModes : kKenwoodModes, arg)});
    else if (yaesu ? frame == "TX1" : frame == "TX" || frame == "TX0" || frame == "TX1") out.push_back({CatTold::Key, start});
    else if (yaesu ? frame == "TX0" : frame == "RX") out.push_back({CatTold::Unkey, start});
  }
  return start;
}

// The binary frames of the Icom CI-V set: FE FE <to> <from> <command> [data] FD. A frequency
// (05, or 00) is five BCD bytes (four on the older radios), least significant first; a mode 06 (or 01); 07 00 and 07 01
// select VFO A and B, which the frequencies that follow go to; 1C 00 01 keys, 1C 00 00 unkeys.
// Nothing marks a set-up: what was told counts from the start of the wire.
std::size_t civ_told(const std::string& wire, int& vfo, std::vector<CatTold>& out) {
  std::size_t at = wire.find("\xFE\xFE");
  for (; at != std::string::npos; at = wire.find("\xFE\xFE", at + 2)) {
    const std::size_t end = wire.find('\xFD', at);
    if (end == std::string::npos) return at;
    if (end < at + 5) continue;
    const std::string body = wire.substr(at + 4, end - at - 4);  // the command and its data
    const auto byte = [&](std::size_t i) { return static_cast<uint8_t>(body[i]); };
    if ((byte(0) == 0x05 || byte(0) == 0x00) && (body.size() == 6 || body.size() == 5)) {
      long long hz = 0;
      bool bcd = true;
      for (std::size_t i = body.size() - 1; i >= 1; --i) {
        if ((byte(i) >> 4) > 9 || (byte(i) & 0x0F) > 9) bcd = false;
        hz = hz * 100 + (byte(i) >> 4) * 10 + (byte(i) & 0x0F);
      }
      if (bcd) out.push_back({CatTold::Freq, at, vfo, hz});
    } else if ((byte(0) == 0x06 || byte(0) == 0x01) && body.size() >= 2) {
      out.push_back({CatTold::Mode, at, 0, 0, mode_name(kCivModes, std::to_string(byte(1)))});
    } else if (byte(0) == 0x07 && body.size() == 2 && byte(1) <= 0x01) {
      vfo = byte(1);
    } else if (byte(0) == 0x1C && body.size() == 3 && byte(1) == 0x00 && byte(2) <= 0x01) {
      out.push_back({byte(2) == 0x01 ? CatTold::Key : CatTold::Unkey, at});
    }
    at = end - 1;
  }
  // A last FE may begin the next frame.
  return !wire.empty() && wire.back() == '\xFE' ? wire.size() - 1 : wire.size();
}

// The five-byte Yaesu set (FT-817, FT-857, FT-897): four parameter bytes, then the command.
// 01 sets the frequency (four BCD bytes, tens of hertz, most significant first), 07 the mode
// (its first byte), 08 keys and 88 unkeys. Nothing marks a set-up.
std::size_t five_byte_told(const std::string& wire, std::vector<CatTold>& out) {
  static const char* const kModes = "0:LSB 1:USB 2:CW 4:AM 8:FM";
  std::size_t at = 0;
  for (; at + 5 <= wire.size(); at += 5) {
    const auto byte = [&](std::size_t i) { return static_cast<uint8_t>(wire[at + i]); };
    switch (byte(4)) {
      case 0x01: {
        long long hz = 0;
        bool bcd = true;
        for (std::size_t i = 0; i < 4; ++i) {
          if ((byte(i) >> 4) > 9 || (byte(i) & 0x0F) > 9) bcd = false;
          hz = hz * 100 + (byte(i) >> 4) * 10 + (byte(i) & 0x0F);
        }
        if (bcd) out.push_back({CatTold::Freq, at, 0, hz * 10});
        break;
      }
      case 0x07: out.push_back({CatTold::Mode, at, 0, 0, mode_name(kModes, std::to_string(byte(0)))}); break;
      case 0x08: out.push_back({CatTold::Key, at}); break;
      case 0x88: out.push_back({CatTold::Unkey, at}); break;
      default: break;
    }
  }
  return at;
}

// The Ten-Tec sets, frames ended by CR: "*A" and four bytes of frequency (binary, most
// significant first) where the radio takes it so (the Pegasus is tuned by factors, "N" and six
// bytes, which are not read); "*M" and the receive and transmit modes; the keys "#1" (Argonaut),
// "Q1" (Pegasus), "*1" (Omni VII) and their unkeys with 0.
std::size_t tentec_told(const std::string& wire, std::vector<CatTold>& out) {
  static const char* const kModes = "0:AM 1:USB 2:LSB 3:CW 4:FM";
  std::size_t at = 0;
  while (at < wire.size()) {
    const auto byte = [&](std::size_t i) { return static_cast<uint8_t>(wire[at + i]); };
    std::size_t end;
    // A frame of binary bytes is read whole, its end come or not.
    if (wire.compare(at, 2, "*A") == 0 || (wire.size() - at < 2 && wire[at] == '*')) {
      if (at + 7 > wire.size()) break;
      end = at + 6;
      out.push_back({CatTold::Freq, at, 0,
                     (static_cast<long long>(byte(2)) << 24) | (byte(3) << 16) | (byte(4) << 8) | byte(5)});
    } else if (wire[at] == 'N' && (at + 8 > wire.size() || wire[at + 7] == '\r')) {
      if (at + 8 > wire.size()) break;
      end = at + 7;
    } else {
      end = wire.find('\r', at);
      if (end == std::string::npos) break;
      const std::string frame = wire.substr(at, end - at);
      if (frame == "#1" || frame == "Q1" || frame == "*1") out.push_back({CatTold::Key, at});
      else if (frame == "#0" || frame == "Q0" || frame == "*0") out.push_back({CatTold::Unkey, at});
      else if (frame.size() == 4 && frame.compare(0, 2, "*M") == 0)
        out.push_back({CatTold::Mode, at, 0, 0, mode_name(kModes, frame.substr(3, 1))});
    }
    at = end + 1;
  }
  return at;
}

// The sets whose frames are text lines that key and unkey by a frame of their own (the rest of
// their lines are not read): the Kenwood TK-80 and TK-90 ("TX", "RX", ended by ";" or CR), the
// JRC JST-245 ("X1", "X0") and the Harris RF-5022 ("K On", "K Off"), ended by CR, and the Icom
// marine sentences ("...,TRX,TX" and "...,TRX,RX", ended by CR LF).
std::size_t key_frames_told(CatFamily family, const std::string& wire, std::vector<CatTold>& out) {
  struct KeyFrames {
    CatFamily family;
    const char* key;
    const char* unkey;
    bool ends_with;  // the frame ends with the key text (a sentence's last fields)
  };
  static const KeyFrames kSets[] = {
      {CatFamily::KenwoodTk, "TX", "RX", false},
      {CatFamily::Jrc, "X1", "X0", false},
      {CatFamily::HarrisText, "K On", "K Off", false},
      {CatFamily::IcomMarine, ",TRX,TX", ",TRX,RX", true},
  };
  std::size_t start = 0;
  for (const KeyFrames& set : kSets) {
    if (set.family != family) continue;
    const auto is = [&](const std::string& frame, const std::string& text) {
      return set.ends_with ? frame.size() >= text.size() && frame.compare(frame.size() - text.size(), text.size(), text) == 0
                           : frame == text;
    };
    const char* ends = set.family == CatFamily::KenwoodTk ? "\r;" : "\r";
    for (std::size_t end; (end = wire.find_first_of(ends, start)) != std::string::npos; start = end + 1) {
      std::string frame = wire.substr(start, end - start);
      if (!frame.empty() && frame[0] == '\n') frame.erase(0, 1);  // a sentence's LF
      if (is(frame, set.key)) out.push_back({CatTold::Key, start});
      else if (is(frame, set.unkey)) out.push_back({CatTold::Unkey, start});
    }
  }
  return start;
}

}  // namespace

std::vector<CatTold> CatWireReader::read(const std::string& bytes) {
  std::vector<CatTold> out;
  if (family_ == CatFamily::Other) return out;
  pending_ += bytes;
  std::size_t taken = 0;
  switch (family_) {
    case CatFamily::Kenwood: taken = text_told(pending_, false, out); break;
    case CatFamily::YaesuText: taken = text_told(pending_, true, out); break;
    case CatFamily::IcomCiv: taken = civ_told(pending_, civ_vfo_, out); break;
    case CatFamily::YaesuFiveByte: taken = five_byte_told(pending_, out); break;
    case CatFamily::TenTec: taken = tentec_told(pending_, out); break;
    case CatFamily::KenwoodTk:
    case CatFamily::Jrc:
    case CatFamily::HarrisText:
    case CatFamily::IcomMarine: taken = key_frames_told(family_, pending_, out); break;
    case CatFamily::Other: break;
  }
  for (CatTold& t : out) t.at += base_;
  pending_.erase(0, taken);
  base_ += taken;
  return out;
}

std::vector<CatTold> cat_wire_told(CatFamily family, const std::string& wire) {
  CatWireReader reader(family);
  return reader.read(wire);
}

bool cat_family_reads_tuning(CatFamily family) {
  return family == CatFamily::Kenwood || family == CatFamily::YaesuText || family == CatFamily::IcomCiv ||
         family == CatFamily::YaesuFiveByte;
}

}  // namespace vesk
