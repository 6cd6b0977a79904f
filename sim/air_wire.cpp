#include "sim/air_wire.h"

#include "db/options.h"
#include "radio/drivers/radio_types.h"
#include "radio/makes/harris/harris_record.h"
#include "radio/makes/harris/harris_records.h"
#include "radio/makes/icom/icom_civ_record.h"
#include "radio/makes/icom/icom_marine_record.h"
#include "radio/makes/kenwood/kenwood_record.h"
#include "radio/makes/tentec/tentec_record.h"
#include "radio/makes/text/text_radio_record.h"
#include "radio/makes/text/text_radio_records.h"
#include "radio/makes/yaesu/yaesu_record.h"

namespace vesk {

// The five-byte Yaesu radios are not read: their sets differ from model to model (the decoder
// reads the FT-817's); nor are the Ten-Tec receivers and the Pegasus (their "#1" is no key, their
// binary frames are not read), nor the Harris and text radios other than the RF-5022 and JST-245.
CatFamily sim_cat_family(int radio_type) {
  const RadioTypeRow& row = radio_type_row(radio_type);
  const FamilyOps* ops = row.family.ops;
  if (ops == &kKenwoodOps) return CatFamily::Kenwood;
  if (ops == &kKenwoodTkOps) return CatFamily::KenwoodTk;
  if (ops == &kYaesuAsciiOps) return CatFamily::YaesuText;
  if (ops == &kIcomCivOps) return CatFamily::IcomCiv;
  if (ops == &kIcomMarineOps) return CatFamily::IcomMarine;
  if (ops == &kTenTecOps) return CatFamily::TenTec;
  if (ops == &kHarrisOps && harris_record(row).set == HarrisSet::Rf5022) return CatFamily::HarrisText;
  if (ops == &kJrcReceiverOps && &text_record(row) == &kTextRadioJst245) return CatFamily::Jrc;
  return CatFamily::Other;
}

SimInstallation sim_installation() {
  SimInstallation inst;
  inst.radio_type = db_get_radio_type();
  inst.radio_port = db_get_radio_port();
  inst.family = sim_cat_family(inst.radio_type);
  inst.keys_by_command = radio_type_row(inst.radio_type).ptt_command;
  const int alt = db_get_alt_ptt_port();
  inst.line_port = alt == 0 ? inst.radio_port : alt;
  inst.rts = db_get_rts_ptt() == 1;
  inst.dtr = db_get_dtr_ptt() == 1;
  return inst;
}

int sim_plain_mode(const std::string& name) {
  static const std::pair<const char*, int> kModes[] = {{"LSB", 0}, {"USB", 1}, {"CW", 2}, {"FM", 3}, {"AM", 5}};
  for (const auto& [text, mode] : kModes)
    if (name == text) return mode;
  return -1;
}

SimWireWatch::Told& SimWireWatch::told_on(int port, const SimInstallation& inst) {
  Told& t = told_[port];
  if (t.radio_type != inst.radio_type) {
    // Another radio: nothing is known of what it was told. A key the last one was given stays
    // on until an unkey is read.
    const bool keyed = t.keyed;
    t = Told{};
    t.radio_type = inst.radio_type;
    t.reader = CatWireReader(inst.family);
    t.keyed = keyed;
  }
  return t;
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
        for (const CatTold& c : t.reader.read(e.bytes)) {
          switch (c.kind) {
            case CatTold::SetUp:
              t.vfo_hz[0] = t.vfo_hz[1] = -1;
              t.tx_vfo = 0;
              t.mode_told = false;
              break;
            case CatTold::Freq: t.vfo_hz[c.vfo] = c.hz; break;
            case CatTold::TxVfo: t.tx_vfo = c.vfo; break;
            case CatTold::Mode:
              t.mode_told = true;
              t.mode = c.mode.empty() ? "?" : c.mode;
              break;
            case CatTold::Key: t.keyed = true; break;
            case CatTold::Unkey: t.keyed = false; break;
          }
        }
        break;
      }
      default: continue;
    }
    update((origin_ns + e.t_ms * 1000000) / 1000000, inst, facts, flag_keyed, monitor, index);
  }
  flag_cat_keyed_ = inst.keys_by_command && inst.family == CatFamily::Other && flag_keyed;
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
  const auto told = told_.find(inst.radio_port);
  if (told != told_.end() && told->second.radio_type == inst.radio_type &&
      cat_family_reads_tuning(told->second.reader.family())) {
    const Told& t = told->second;
    f.told_hz = t.vfo_hz[t.tx_vfo] >= 0 ? static_cast<int>(t.vfo_hz[t.tx_vfo]) : SimKeyFacts::kFreqNotTold;
    // A CI-V radio's VFOs are not told apart: a frequency given to either is one it has.
    if (t.reader.family() == CatFamily::IcomCiv && t.vfo_hz[1 - t.tx_vfo] >= 0) {
      f.told_other_hz = static_cast<int>(t.vfo_hz[1 - t.tx_vfo]);
      if (f.told_hz == SimKeyFacts::kFreqNotTold) std::swap(f.told_hz, f.told_other_hz);
    }
    const bool shown_plain = f.shown_mode == 0 || f.shown_mode == 1 || f.shown_mode == 2 || f.shown_mode == 3 ||
                             f.shown_mode == 5;
    if (shown_plain)
      f.told_mode = !t.mode_told ? SimKeyFacts::kModeNotTold
                    : sim_plain_mode(t.mode) >= 0 ? sim_plain_mode(t.mode)
                                                  : SimKeyFacts::kModeOther;
  }
  monitor.keyed(index, ms, wire_, f);
}

}  // namespace vesk
