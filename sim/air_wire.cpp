#include "sim/air_wire.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "db/options.h"
#include "db/tables.h"
#include "radio/drivers/radio_types.h"
#include "radio/makes/alinco_skanti/alinco_skanti_record.h"
#include "radio/makes/framed/framed_record.h"
#include "radio/makes/harris/harris_record.h"
#include "radio/makes/harris/harris_records.h"
#include "radio/makes/icom/icom_civ_record.h"
#include "radio/makes/icom/icom_marine_record.h"
#include "radio/makes/kenwood/kenwood_record.h"
#include "radio/makes/tentec/tentec_record.h"
#include "radio/makes/text/text_radio_record.h"
#include "radio/makes/text/text_radio_records.h"
#include "radio/makes/yaesu/yaesu_record.h"
#include "radio/family_ops.h"

#include <map>
#include <sstream>
#include <utility>

namespace vesk {

namespace {

// The plain modes' names by the station's mode numbers.
constexpr std::pair<int, const char*> kPlainModes[] = {
    {MODE_LSB, "LSB"}, {MODE_USB, "USB"}, {MODE_CW, "CW"}, {MODE_FM, "FM"}, {MODE_AM, "AM"}};

// A text radio's set as the monitor reads it, from the set its drivers write by: its frequency
// command, and each mode text with the plain modes it stands for (the set's text for a mode it
// does not list stands for each plain mode not listed).
CatTextSet text_set_of(const TextCommandSet& set, bool ek89x_channels) {
  CatTextSet out;
  out.head = set.head;
  out.tail = set.tail;
  if (set.freq.head != nullptr) {
    out.freq_head = set.freq.head;
    out.freq_unit_hz = set.freq.format != nullptr ? set.freq.unit : set.freq.divisor;
  } else if (ek89x_channels) {
    out.freq_head = "A00F";  // the channel command: "A00F<hz>,<mode>"
  }
  const auto text_of = [&](int mode) -> const char* {
    for (const TextModeText& m : set.modes)
      if (m.mode == mode) return m.text;
    return set.other_mode;
  };
  std::vector<std::string> texts;
  for (const TextModeText& m : set.modes)
    if (m.text != nullptr) texts.push_back(m.text);
  if (set.other_mode != nullptr) texts.push_back(set.other_mode);
  for (std::string text : texts) {
    std::string names;
    for (const auto& [mode, name] : kPlainModes)
      if (const char* t = text_of(mode); t != nullptr && text == t) names += (names.empty() ? "" : "/") + std::string(name);
    // A set whose texts carry their own end (";"): the frame's end is not part of the command.
    if (set.tail[0] == '\0' && !text.empty() && text.back() == ';') text.pop_back();
    bool known = false;
    for (const auto& [seen, _] : out.modes) known = known || seen == text;
    if (!known) out.modes.emplace_back(text, names);
  }
  return out;
}

// The text sets of the radios whose drivers write by builders of their own, not by a set: the
// command head, the receive frequency command and its unit, the transmit frequency command, and
// the mode texts ("text:names|..."); each command ends with CR.
struct TextRow {
  int types[3];
  const char* head;
  const char* rx;
  double unit_hz;
  const char* tx;
  const char* modes;
  const char* starts = "";   // CatTextSet::starts
  const char* channel = "";  // CatTextSet::channel_head
  const char* tail = "\r";
  int freq_digits = 0, mode_at = 0;                   // CatTextSet's
  int rx_field = -1, tx_field = -1, mode_field = -1;  // CatTextSet's
  char checksum = 0;
  bool keys_anywhere = false;  // CatTextSet's
};
constexpr const char* kHarrisModes = "MODE LS:LSB|MODE US:USB|MODE CW:CW|MODE AM:AM";
constexpr const char* kDigitModes = "D6:LSB|D7:USB|D3:CW|D2:FM|D1:AM";
constexpr TextRow kTextRows[] = {
    {{99}, "$1", "F", 1e6, "", "M2:LSB|M1:USB|M4:CW|M3:AM"},   // RF-350 KWT
    {{100}, "", "RXF ", 10, "TXF ", kHarrisModes},              // RF-5022
    {{138}, "", "RXFREQ ", 1e6, "TXFREQ ", kHarrisModes},       // RF-5800
    {{123}, "$1,", "F", 1e6, "", kDigitModes},                  // RF-590A
    {{118, 119, 120}, "$1", "F ", 1e6, "", kDigitModes},        // RX-330, RX-331, RX-340
    {{3}, "", "AL0A", 1, "", "AL2G0:LSB|AL2G1:USB|AL2G2:CW|AL2G4:AM|AL2G5:FM"},  // DX-77T
    // Skanti 8250: ":" receive, ";" transmit frequency in hundreds of hertz, between commands of a
    // byte; no mode command (it is tuned by whole channels).
    {{126}, "", ":", 100, ";", "", ":;"},
    // RF3200: tuned by its channel ("CH 07"), no mode command.
    {.types = {154}, .head = "", .rx = "", .unit_hz = 1, .tx = "", .modes = "", .channel = "CH "},
    // PCR-1000, PCR-1500: "K0", ten digits of hertz, the mode's two digits, the filter's, "00", LF.
    {.types = {112, 113}, .head = "", .rx = "K0", .unit_hz = 1, .tx = "", .modes = "00:LSB|01:USB|03:CW|05:FM|02:AM|06:",
     .tail = "\n", .freq_digits = 10, .mode_at = 12},
    // RF-350 ALK: "F" and seven digits of tens of hertz, "M" and a mode digit, "C" and a memory
    // channel, each ended by LF, among poll letters and commands of its own; keyed by "K" and
    // unkeyed by "U" wherever they fall.
    {.types = {97, 98}, .head = "", .rx = "F", .unit_hz = 10, .tx = "", .modes = "M2:LSB|M1:USB|M4:CW|M3:AM|M6:",
     .starts = "FMC", .channel = "C", .tail = "\n", .keys_anywhere = true},
    // LCR-2000: STX "001", "F" and eight digits of hertz or "M" and the mode's letter, CR.
    {.types = {145}, .head = "\x02" "001", .rx = "F", .unit_hz = 1, .tx = "", .modes = "ML:LSB|MU:USB|MC:CW|MF:FM|MA:AM|MI:"},
    // SEA 235: "$PSEAS,15,,<rx>,<tx>,,R,H,<U or L>*<sum>", in hertz; its "L" is every mode but USB.
    {.types = {153}, .head = "$PSEAS,15,", .rx = "", .unit_hz = 1, .tx = "", .modes = "U:USB|L:LSB/CW/FM/AM",
     .rx_field = 1, .tx_field = 2, .mode_field = 6, .checksum = '*'},
};

CatTextSet text_set_of(const TextRow& row) {
  CatTextSet out;
  out.head = row.head;
  out.tail = row.tail;
  out.freq_head = row.rx;
  out.freq_unit_hz = row.unit_hz;
  out.tx_freq_head = row.tx;
  out.starts = row.starts;
  out.channel_head = row.channel;
  out.freq_digits = row.freq_digits, out.mode_at = row.mode_at;
  out.rx_field = row.rx_field, out.tx_field = row.tx_field, out.mode_field = row.mode_field;
  out.checksum = row.checksum;
  out.keys_anywhere = row.keys_anywhere;
  std::istringstream modes(row.modes);
  for (std::string mode; std::getline(modes, mode, '|');)
    out.modes.emplace_back(mode.substr(0, mode.find(':')), mode.substr(mode.find(':') + 1));
  return out;
}

// The Icom marine sentences: "$PICOA,90,0<id>," and the fields, perhaps "*" and a checksum,
// then CR LF; receive and transmit frequency in MHz.
CatTextSet marine_set(char id) {
  CatTextSet out;
  out.head = std::string("$PICOA,90,0") + id + ",";
  out.tail = "\r\n";
  out.freq_head = "RXF,";
  out.freq_unit_hz = 1e6;
  out.tx_freq_head = "TXF,";
  out.modes = {{"MODE,LSB", "LSB"}, {"MODE,USB", "USB"}, {"MODE,A1A", "CW"}, {"MODE,H3A", "AM"}, {"MODE,FSK", ""}};
  out.joins.clear();
  out.checksum = '*';
  return out;
}

// The text radios read by their sets, by radio type (built once from the constant tables).
const std::map<int, CatTextSet>& text_sets() {
  static const std::map<int, CatTextSet> sets = [] {
    std::map<int, CatTextSet> out;
    for (const TextRow& row : kTextRows)
      for (int type : row.types)
        if (type != 0) out.emplace(type, text_set_of(row));
    for (int type = 0; type < radio_type_count(); ++type) {
      const RadioTypeRow& row = radio_type_row(type);
      const FamilyOps* ops = row.family.ops;
      if (ops == &kIcomMarineOps && marine_record(row).set == MarineSet::Marine) out.emplace(type, marine_set(marine_record(row).id));
      if (ops != &kTextRadioOps && ops != &kJrcReceiverOps && ops != &kChannelRadioOps) continue;
      const TextRadioRecord& record = text_record(row);
      if (record.set == nullptr || &record == &kTextRadioJst245) continue;
      CatTextSet set = text_set_of(*record.set, record.channel_set == ChannelSet::Ek89x);
      if (!set.freq_head.empty()) out.emplace(type, std::move(set));
    }
    return out;
  }();
  return sets;
}

}  // namespace

const CatTextSet* sim_text_set(int radio_type) {
  const auto found = text_sets().find(radio_type);
  return found == text_sets().end() ? nullptr : &found->second;
}

namespace {

// The bytes a private copy of a plug-in library sends while it is asked one thing (its send
// function takes no context: the copy is driven on one thread at a time).
thread_local std::string* plugin_sent = nullptr;
extern "C" void plugin_record(const uint8_t* bytes, int length) {
  if (plugin_sent != nullptr && length > 0) plugin_sent->append(reinterpret_cast<const char*>(bytes), length);
}
extern "C" void plugin_done(int) {}

}  // namespace

std::optional<CatKeyBytes> sim_plugin_key_bytes(const std::string& file) {
  // As the station finds it: a bare name beside the program, else an absolute path.
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path path = file;
  if (!file.empty() && path.filename() == path) path = fs::read_symlink("/proc/self/exe", ec).parent_path() / path;
  if (file.empty() || !path.is_absolute() || !fs::is_regular_file(path, ec)) return std::nullopt;
  // A copy under another name is loaded apart from the station's own, its state its own.
  char copy[] = "/tmp/vesk-sim-plugin-XXXXXX";
  const int fd = mkstemp(copy);
  if (fd < 0) return std::nullopt;
  ::close(fd);
  fs::copy_file(path, copy, fs::copy_options::overwrite_existing, ec);
  void* handle = ec ? nullptr : dlopen(copy, RTLD_NOW | RTLD_LOCAL);
  fs::remove(copy, ec);
  using EntryPoint = int (*)(int, void*);
  const auto entry = handle != nullptr ? reinterpret_cast<EntryPoint>(dlsym(handle, "EntryPoint")) : nullptr;
  if (entry == nullptr) return std::nullopt;  // the copy stays loaded: a library may run threads of its own
  // Its set-up as the station gives it (terminator, send, done, then 10 and 8), then key and unkey.
  std::string sent;
  plugin_sent = &sent;
  uint8_t terminator = 0;
  entry(4, &terminator);
  entry(5, reinterpret_cast<void*>(&plugin_record));
  entry(6, reinterpret_cast<void*>(&plugin_done));
  entry(10, nullptr);
  entry(8, nullptr);
  CatKeyBytes keys;
  sent.clear();
  entry(1, nullptr);
  keys.key = sent;
  sent.clear();
  entry(2, nullptr);
  keys.unkey = sent;
  plugin_sent = nullptr;
  if (keys.key.empty() || keys.unkey.empty()) return std::nullopt;
  return keys;
}

void sim_plugin_keys(SimInstallation& inst, const CatKeyBytes* keys) {
  if (keys == nullptr || radio_type_row(inst.radio_type).family.ops != &kPluginLibraryOps) return;
  inst.family = CatFamily::KeyBytes;
  inst.keys = keys;
  inst.reads_key = inst.keys_by_command;
}

// The Harris and framed radios other than the RF-5022 and the SGC-2000 are not read, nor the text
// radios whose frequency command is not plain text: of these only the key commands listed in
// sim/cat_wire.cpp are read.
CatFamily sim_cat_family(int radio_type) {
  const RadioTypeRow& row = radio_type_row(radio_type);
  const FamilyOps* ops = row.family.ops;
  if (ops == &kKenwoodOps) return CatFamily::Kenwood;
  if (ops == &kKenwoodTkOps) return CatFamily::KenwoodTk;
  if (ops == &kYaesuAsciiOps) return CatFamily::YaesuText;
  if (ops == &kYaesuFiveByteOps && cat_five_byte_set(radio_type) != nullptr) return CatFamily::YaesuFiveByte;
  if (ops == &kIcomCivOps) return CatFamily::IcomCiv;
  if (cat_tentec_set(radio_type) != nullptr) return CatFamily::TenTec;
  if (ops == &kChannelRadioOps && text_record(row).channel_set == ChannelSet::Hf90m) return CatFamily::Hf90m;
  if (sim_text_set(radio_type) != nullptr) return CatFamily::TextSet;
  if (ops == &kIcomMarineOps) return CatFamily::IcomMarine;
  if (ops == &kFramedBinaryOps && framed_record(row).set == FramedSet::Sgc2000) return CatFamily::Sgc;
  if (ops == &kFramedBinaryOps && framed_record(row).set == FramedSet::K505dsp) return CatFamily::Kachina;
  if (ops == &kFramedBinaryOps && framed_record(row).set == FramedSet::Micom) return CatFamily::Micom;
  // The WJCSMA's frames are CI-V's (FE FE 10 F1 ... FD), its frequency and mode commands 00 and 01.
  if (ops == &kFramedBinaryOps && framed_record(row).set == FramedSet::Wjcsma) return CatFamily::IcomCiv;
  if (cat_key_bytes(radio_type) != nullptr) return CatFamily::KeyBytes;
  if (ops == &kHarrisOps && harris_record(row).set == HarrisSet::Rf5022) return CatFamily::HarrisText;
  if (ops == &kHarrisOps && harris_record(row).set == HarrisSet::Rf590) return CatFamily::Rf590;
  if (ops == &kJrcReceiverOps && &text_record(row) == &kTextRadioJst245) return CatFamily::Jrc;
  return CatFamily::Other;
}

SimInstallation sim_installation() {
  SimInstallation inst;
  inst.radio_type = db_get_radio_type();
  inst.radio_port = db_get_radio_port();
  inst.family = sim_cat_family(inst.radio_type);
  inst.five = inst.family == CatFamily::YaesuFiveByte ? cat_five_byte_set(inst.radio_type) : nullptr;
  inst.keys = inst.family == CatFamily::KeyBytes || inst.family == CatFamily::IcomCiv || inst.family == CatFamily::TextSet ||
                      inst.family == CatFamily::Kachina || inst.family == CatFamily::Micom
                  ? cat_key_bytes(inst.radio_type)
                  : nullptr;
  inst.text = inst.family == CatFamily::TextSet ? sim_text_set(inst.radio_type) : nullptr;
  inst.tentec = inst.family == CatFamily::TenTec ? cat_tentec_set(inst.radio_type) : nullptr;
  const RadioTypeRow& row = radio_type_row(inst.radio_type);
  inst.keys_by_command = row.ptt_command;
  inst.reads_key = inst.keys_by_command && inst.family != CatFamily::Other;
  const FamilyOps& ops = radio_ops(row);
  inst.tunes_by_command = ops.built && (ops.set_freq != nullptr || ops.channel_freq_mode != nullptr ||
                                        ops.tune_channel != nullptr || ops.set_freq_mode != nullptr);
  // A Harris radio of no command set (the RF-350) is sent no frequency or mode: its operator tunes it.
  if (row.family.ops == &kHarrisOps && harris_record(row).set == HarrisSet::None) inst.tunes_by_command = false;
  inst.reads_tuning = inst.tunes_by_command && (cat_family_reads_tuning(inst.family) || inst.tentec != nullptr);
  const int alt = db_get_alt_ptt_port();
  inst.line_port = alt == 0 ? inst.radio_port : alt;
  inst.rts = db_get_rts_ptt() == 1;
  inst.dtr = db_get_dtr_ptt() == 1;
  // The Skanti 8250 is keyed by its radio port's RTS, whatever the keying options.
  if (row.family.ops == &kAlincoSkantiOps && alinco_record(row).skanti_commands && inst.line_port == inst.radio_port) {
    inst.rts = true;
    inst.reads_key = inst.keys_by_command;
  }
  inst.by_sound = !inst.keys_by_command && !inst.rts && !inst.dtr;
  // A tune's commands leave the radio queue one every 50 ms or so, with the pauses of its steps
  // (an antenna, a tuner); a radio keyed like its front panel takes a key every 150 ms, and
  // keys an entry it has begun (up to nine keys) before the frequency asked (nine more).
  inst.tune_ms = inst.tentec != nullptr && inst.tentec->form == CatTenTecSet::Keys ? 3000 : 1000;
  return inst;
}

namespace {

// Why a radio type's frequencies and modes are not read from its wire, where it is known.
const char* unread_tuning_reason(const RadioTypeRow& row) {
  if (row.family.ops == &kGenericFileOps) return "its commands are its command file's own";
  if (row.family.ops == &kPluginLibraryOps) return "its commands are its plug-in library's own";
  if (row.family.ops == &kFramedBinaryOps && framed_record(row).set == FramedSet::Ar7030)
    return "its tuning word steps 2.66 Hz, too coarse to give back the hertz it was told";
  return nullptr;
}

}  // namespace

std::string sim_unwatched(const SimInstallation& inst) {
  const bool key = inst.keys_by_command && !inst.reads_key;
  const bool tuning = inst.tunes_by_command && !inst.reads_tuning;
  if (!key && !tuning) return {};
  const char* name = radio_type_options_text(inst.radio_type);
  const char* reason = tuning ? unread_tuning_reason(radio_type_row(inst.radio_type)) : nullptr;
  return "radio type " + std::string(name != nullptr ? name : "?") + " (" + std::to_string(inst.radio_type) + "): " +
         (key && tuning ? "its key, frequency and mode" : key ? "its key" : "its frequency and mode") +
         " not read from its wire" + (reason != nullptr ? std::string(" (") + reason + ")" : "");
}

int sim_plain_mode(const std::string& name) {
  static const std::pair<const char*, int> kModes[] = {{"LSB", 0}, {"USB", 1}, {"CW", 2}, {"FM", 3}, {"AM", 5}};
  for (const auto& [text, mode] : kModes)
    if (name == text) return mode;
  return -1;
}

void SimWireWatch::Told::set_up(const SimInstallation& inst) {
  vfo_hz[0] = vfo_hz[1] = -1;
  rx_vfo = inst.five != nullptr && inst.five->receives_on_b ? 1 : 0;
  split = (inst.five != nullptr && inst.five->split_at_setup) || (inst.tentec != nullptr && inst.tentec->transmits_on_b);
  tx_vfo = split ? 1 - rx_vfo : rx_vfo;
  mode[0].clear(), mode[1].clear();
}

void SimWireWatch::Told::take(const CatTold& c) {
  switch (c.kind) {
    case CatTold::SetUp: break;  // the caller sets up again
    case CatTold::Freq: vfo_hz[c.vfo] = c.hz; break;
    case CatTold::TxVfo:
      tx_vfo = c.vfo;
      split = tx_vfo != rx_vfo;
      break;
    case CatTold::RxVfo:
      rx_vfo = c.vfo;
      tx_vfo = split ? 1 - rx_vfo : rx_vfo;
      break;
    case CatTold::Split:
      split = c.vfo != 0;
      tx_vfo = split ? 1 - rx_vfo : rx_vfo;
      break;
    case CatTold::Mode: mode[c.vfo] = c.mode.empty() ? "?" : c.mode; break;
    case CatTold::Channel: {
      // A memory the wire never wrote holds the station's channel, as its operator stored it.
      ChannelRecord ch{};
      if (db_copy_channel(c.vfo, &ch) < 0 || ch.in_use == 0) break;
      vfo_hz[0] = ch.rx_freq_hz, vfo_hz[1] = ch.tx_freq_hz;
      split = ch.tx_freq_hz != ch.rx_freq_hz;
      tx_vfo = split ? 1 - rx_vfo : rx_vfo;
      mode[0] = mode[1] = "?";
      for (const auto& [number, name] : kPlainModes) {
        if (number == ch.rx_mode) mode[0] = name;
        if (number == ch.tx_mode) mode[1] = name;
      }
      break;
    }
    case CatTold::Key: keyed = true; break;
    case CatTold::Unkey: keyed = false; break;
  }
}

SimWireWatch::Told& SimWireWatch::told_on(int port, const SimInstallation& inst) {
  Told& t = told_[port];
  if (t.radio_type != inst.radio_type) {
    // Another radio: nothing is known of what it was told. A key the last one was given stays
    // on until an unkey is read.
    const bool keyed = t.keyed;
    t = Told{};
    t.radio_type = inst.radio_type;
    t.reader = CatWireReader(inst.family, inst.five, inst.keys, inst.text, inst.tentec);
    t.keyed = keyed;
    t.set_up(inst);
  }
  return t;
}

bool SimWireWatch::tuned(const SimInstallation& inst, int nowhere, int* rx_hz, int* tx_hz) const {
  if (!inst.reads_tuning) return false;
  const auto told = told_.find(inst.radio_port);
  if (told == told_.end() || told->second.radio_type != inst.radio_type) {
    *rx_hz = *tx_hz = nowhere;
    return true;
  }
  const Told& t = told->second;
  *rx_hz = t.vfo_hz[t.rx_vfo] >= 0 ? static_cast<int>(t.vfo_hz[t.rx_vfo]) : nowhere;
  *tx_hz = t.vfo_hz[t.tx_vfo] >= 0 ? static_cast<int>(t.vfo_hz[t.tx_vfo]) : nowhere;
  return true;
}

void SimWireWatch::read(const std::vector<FakeSerialBackend::Event>& events, int64_t origin_ns,
                        const SimInstallation& inst, const SimKeyFacts& facts, bool flag_keyed, int64_t now_ms,
                        SimAirMonitor& monitor, int index) {
  using Kind = FakeSerialBackend::Kind;
  for (const FakeSerialBackend::Event& e : events) {
    switch (e.kind) {
      case Kind::Rts: lines_[e.port].rts = e.value != 0; break;
      case Kind::Dtr: lines_[e.port].dtr = e.value != 0; break;
      case Kind::Close: lines_[e.port] = {}; break;
      case Kind::Write: {
        if (e.port != inst.radio_port) continue;
        Told& t = told_on(e.port, inst);
        for (const CatTold& c : t.reader.read(e.bytes)) c.kind == CatTold::SetUp ? t.set_up(inst) : t.take(c);
        break;
      }
      default: continue;
    }
    update((origin_ns + e.t_ms * 1000000) / 1000000, inst, facts, flag_keyed, monitor, index);
  }
  flag_cat_keyed_ = inst.keys_by_command && !inst.reads_key && flag_keyed;
  update(now_ms, inst, facts, flag_keyed, monitor, index);
}

void SimWireWatch::update(int64_t ms, const SimInstallation& inst, const SimKeyFacts& facts, bool,
                          SimAirMonitor& monitor, int index) {
  const auto lines = lines_.find(inst.line_port);
  const bool rts = inst.rts && lines != lines_.end() && lines->second.rts;
  const bool dtr = inst.dtr && lines != lines_.end() && lines->second.dtr;
  bool cat = flag_cat_keyed_;
  for (const auto& [port, t] : told_) cat = cat || t.keyed;
  // A line that keyed the radio keys it until it drops, whatever the options say meanwhile: the
  // radio stays wired as it was, so an unkey sent on the wire the options name now leaves it keyed.
  const auto held = lines_.find(wire_.line_port);
  const bool still = keyed_ && held != lines_.end() &&
                     ((wire_.rts && held->second.rts) || (wire_.dtr && held->second.dtr));
  const bool keyed = rts || dtr || cat || still;
  if (keyed == keyed_) return;
  keyed_ = keyed;
  if (!keyed) {
    monitor.released(index, ms, wire_);
    return;
  }
  wire_ = SimKeyWire{.radio_type = inst.radio_type, .radio_port = inst.radio_port,
                     .line_port = rts || dtr ? inst.line_port : 0, .rts = rts, .dtr = dtr};
  SimKeyFacts f = facts;
  f.told_hz = 0;
  f.told_other_hz = 0;
  f.told_mode = SimKeyFacts::kModeNoCommand;
  if (inst.reads_tuning) {
    const auto found = told_.find(inst.radio_port);
    const Told* t = found != told_.end() && found->second.radio_type == inst.radio_type ? &found->second : nullptr;
    f.told_hz = t != nullptr && t->vfo_hz[t->tx_vfo] >= 0 ? static_cast<int>(t->vfo_hz[t->tx_vfo])
                                                          : SimKeyFacts::kFreqNotTold;
    // The mode of the VFO it receives on, where the station shows the channel's receive mode.
    const std::string mode = t != nullptr ? t->mode[t->rx_vfo] : "";
    const bool takes_modes = inst.text == nullptr || !inst.text->modes.empty();
    if (takes_modes && (f.shown_mode == 0 || f.shown_mode == 1 || f.shown_mode == 2 || f.shown_mode == 3 || f.shown_mode == 5)) {
      // A command that stands for several modes ("LSB/CW") tells the one the station shows, if it
      // is among them.
      int told = SimKeyFacts::kModeOther;
      std::istringstream names(mode);
      for (std::string name; std::getline(names, name, '/');)
        if (sim_plain_mode(name) >= 0 && (told == SimKeyFacts::kModeOther || sim_plain_mode(name) == f.shown_mode))
          told = sim_plain_mode(name);
      f.told_mode = mode.empty() ? SimKeyFacts::kModeNotTold : told;
    }
  }
  monitor.keyed(index, ms, wire_, f);
}

}  // namespace vesk
