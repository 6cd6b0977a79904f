/*
 * Identifies a Kenwood radio from its reply to "ID;" and runs the matching preconfiguration as a
 * timed series of commands and log lines. kenwood_handle_reply takes every reply frame: it passes
 * non-identity frames to kenwood_on_reply, and it can defer an identity reply until a running
 * radio set-up has finished. kenwood_setup_plan matches the first five bytes against
 * kKenwoodModels for the lane's group and expands that model's Body steps into KenwoodSetupItems.
 * The items go into the station-wide KenwoodSetupRun. run_items sends them up to each pause, and
 * kenwood_setup_timer resumes them on EV_RADIO_CONFIG_TIMER. kenwood_identify_reset must run at
 * the start of each set-up; otherwise a repeat identity of the same model is ignored.
 */
#include "radio/makes/kenwood/kenwood_identify.h"

#include <cstring>
#include <string>

#include "db/log.h"
#include "platform/station.h"
#include "radio/drivers/cat_contract.h"
#include "radio/drivers/radio_types.h"
#include "radio/makes/kenwood/kenwood.h"
#include "radio/makes/kenwood/kenwood_record.h"
#include "radio/radio_events.h"
#include "radio/radio_setup.h"
#include "radio/serial_output.h"

namespace vesk {

namespace {

// One step of a model's body.
enum : int8_t { kAdvice = -1, kFilterPair = -2 };
// append_body reads a step in one of three ways, chosen by cmd: a command row, an advice line
// taken from kAdviceLines, or the filter pair.
struct BodyStep {
  int8_t cmd;       // KenwoodCmd row, or kAdvice / kFilterPair
  // Passed as the a argument of kenwood_send; int16_t is wide enough for the largest value used,
  // 2600.
  int16_t arg;
  int8_t advice;    // advice line number
  const char* text;
  bool short_prefix = false;  // "Kenwood TS-870" in place of the model's name
  bool pause_around = false;  // a pause before the line as well as after it
};

// Builds a command step; advice stays 0, because that field is read only for kAdvice steps.
constexpr BodyStep C(KenwoodCmd c, const char* text, int arg = 0, bool short_prefix = false, bool around = false) {
  return BodyStep{static_cast<int8_t>(c), static_cast<int16_t>(arg), 0, text, short_prefix, around};
}
// n indexes kAdviceLines; entry 0 has no text, so only 1 to 7 are usable.
constexpr BodyStep L(int n) { return BodyStep{kAdvice, 0, static_cast<int8_t>(n), nullptr}; }
// Carries no command or argument; run_items turns the filter_pair item into kenwood_select_filter
// with selectors 0 and 4.
constexpr BodyStep kFl{kFilterPair, 0, 0, "Selected FILTERS of THRU/2.4Khz"};

struct AdviceLine {
  const char* text;
  int pause_ms;
};
// Entry 0 is a placeholder, so L(n) maps straight to line n; pause_ms becomes the item's pause
// after the line.
constexpr AdviceLine kAdviceLines[] = {
    {nullptr, 0},
    {"Please select FILTERS of 2.4Khz or better", 0},
    {"Please set your AGC to FAST", 0},
    {"Please set your SPEECH PROCESSOR (PROC) to OFF", 0},
    {"Please set your NOTCH FILTER to OFF", 0},
    {"Please set your NOISE BLANKER to OFF", 0},
    {"Pleaes set your TS-2000 AGC for ALE", kSequencePauseMs},
    {"Please select your antenna port for ALE", kSequencePauseMs},
};

using K = KenwoodCmd;
// Shared command steps. Their text gets the model prefix and a space from append_body, for example
// "Kenwood TS-2000 SCAN set to OFF".
constexpr BodyStep kSc0 = C(K::ScanOff, "SCAN set to OFF");
constexpr BodyStep kRt0 = C(K::RitOff, "RIT set to OFF");
constexpr BodyStep kXt0 = C(K::XitOff, "XIT set to OFF");
constexpr BodyStep kSl00 = C(K::SlopeLowWide, "XIT SLOPE TUNE LOW set to WIDE");
constexpr BodyStep kSh00 = C(K::SlopeHighWide, "SLOPE TUNE HIGH set to WIDE");
constexpr BodyStep kSb0 = C(K::SubReceiverOff, "SUB RECEIVER set to OFF");
constexpr BodyStep kMx0 = C(K::AipOff, "AIP set to OFF");
constexpr BodyStep kAn1 = C(K::Ant1, "set to ANT 1");
constexpr BodyStep kBc0 = C(K::BeatCancellerOff, "BEAT CANCELLER set to OFF");
constexpr BodyStep kEq0 = C(K::TxEqOff, "TRANSMIT EQUALIZER set to OFF");
constexpr BodyStep kGt062 = C(K::AgcFast062, "AGC set to FAST");
constexpr BodyStep kGt255 = C(K::AgcFast255, "AGC set to FAST");
constexpr BodyStep kGt001 = C(K::AgcFast001, "AGC set to FAST");
constexpr BodyStep kDl000 = C(K::DnlOff, "DIGITAL NOISE LIMITER set to OFF");
constexpr BodyStep kAl000 = C(K::NotchFilterOff, "NOTCH FILTER set to OFF");
constexpr BodyStep kAm0 = C(K::AutoModeOff, "AUTO MODE set to OFF");
constexpr BodyStep kNr0 = C(K::NrOff, "NOISE REDUCTION to OFF");
constexpr BodyStep kNt0 = C(K::AutoNotchOff, "AUTO NOTCH to OFF");
constexpr BodyStep kPr0 = C(K::SpeechProcOff, "SPEECH PROC to OFF");
constexpr BodyStep kRa00 = C(K::AttenuatorOff, "ATTENUATOR to OFF");
// The arg is the number sent with the IS row; the text is only logged.
constexpr BodyStep kIs0300 = C(K::Is, "FILTER WIDTH to 300hz", 300);
constexpr BodyStep kFw2600 = C(K::FilterWidth, "FILTER WIDTH to 2600hz", 2600);
constexpr BodyStep kSl04 = C(K::DspLow, "DSP BW LOW END to 300hz", 4);
constexpr BodyStep kSh05 = C(K::DspHigh, "DSP BW HIGH END to 2600hz", 5);
// Both DSP high-end steps send 8; only the logged text differs.
constexpr BodyStep kSh08At3000 = C(K::DspHigh, "DSP BW HIGH END to 3000hz", 8);
constexpr BodyStep kSh08At2600 = C(K::DspHigh, "DSP BW HIGH END to 2600hz", 8);

// A view onto a static step array; it owns nothing and has no steps when steps is null.
struct Body {
  const BodyStep* steps = nullptr;
  int count = 0;
};
// Takes the count from the array type, so a body's length cannot drift from its array.
template <std::size_t N>
constexpr Body body(const BodyStep (&s)[N]) {
  return Body{s, static_cast<int>(N)};
}

// Steps run in array order, and advice lines are logged in that same order.
constexpr BodyStep kTs940s[] = {kSc0, kRt0, kXt0, kSl00, kSh00, L(1), L(2), L(3), L(4), L(5)};
constexpr BodyStep kPlain[] = {kSc0, kRt0, kXt0, L(1), L(2), L(3), L(4), L(5)};  // TS-440S, TS-140/680S, TS-850S, TS-50S
constexpr BodyStep kR5000Body[] = {kSc0, kRt0, kAn1, L(1), L(2), L(4), L(5)};
constexpr BodyStep kTs950s[] = {kSc0, kSb0, kMx0, kRt0, kXt0, L(1), L(2), L(3), L(4), L(5)};  // and TS-950SDX
constexpr BodyStep kTs450s[] = {kSc0, kRt0, kXt0, kMx0, kFl, L(2), L(3), L(4), L(5)};
constexpr BodyStep kTs690sBody[] = {kSc0, kRt0, kXt0, kMx0, L(1), L(2), L(3), L(4), L(5)};
// Differs from kTs870sK23 only in the AGC step, GT062 here against GT255.
constexpr BodyStep kTs870sK[] = {kSc0, kRt0, kXt0, kAn1, kBc0, kEq0, kGt062, L(5),
                                 kNr0, kNt0, kPr0, kIs0300, kFw2600, kRa00};
constexpr BodyStep kTs870sK23[] = {kSc0, kRt0, kXt0, kAn1, kBc0, kEq0, kGt255, L(5),
                                   kNr0, kNt0, kPr0, kIs0300, kFw2600, kRa00};
// The group-4 variant logs most lines with the "Kenwood TS-870" prefix, and its IS step sends 2600
// and pauses before its line as well as after it.
constexpr BodyStep kTs870sK4[] = {
    kSc0, kRt0, kXt0, kAn1,
    C(K::BeatCancellerOff, "BEAT CANCELLER set to OFF", 0, true),
    C(K::TxEqOff, "TRANSMIT EQUALIZER set to OFF", 0, true),
    C(K::AgcFast255, "AGC set to FAST", 0, true),
    L(5),
    C(K::NrOff, "NOISE REDUCTION to OFF", 0, true),
    C(K::AutoNotchOff, "AUTO NOTCH to OFF", 0, true),
    C(K::SpeechProcOff, "SPEECH PROC to OFF", 0, true),
    C(K::Is, "FILTER WIDTH to 2600hz", 2600, false, true),
    kFw2600,
    C(K::AttenuatorOff, "ATTENUATOR to OFF", 0, true)};
constexpr BodyStep kTs570dg[] = {kSc0, kRt0, kXt0, kBc0, L(5), kNr0, kSl04, kSh05, kAn1, L(1), L(2), L(3), L(4)};
constexpr BodyStep kTs570sg[] = {kSc0, kRt0, kXt0, kBc0, L(5), kNr0, kSl04, kSh05, kAn1, L(2), L(3), L(4)};
constexpr BodyStep kTs2000Body[] = {kSc0, kRt0, kXt0, kAl000, kAm0, kBc0, L(6), L(5),
                                    kNr0, kNt0, kPr0, kRa00, kSl04, kSh08At3000, L(7)};
constexpr BodyStep kTs480Body[] = {kSc0, kRt0, kXt0, kBc0, kDl000, kGt001, L(5),
                                   kNr0, kNt0, kPr0, kRa00, kSl04, kSh08At2600, kAn1};

// The models a Kenwood answers "ID;" with, and what each takes beyond the family's common
// steps: its quirks (read by the family's operations) and its preconfiguration.
struct KenwoodModelRow {
  // Value stored by kenwood_set_model and matched by model_row; codes are unique here, so the
  // first match is the only match.
  int32_t code;
  const char* id;    // the first five bytes of the identity reply
  const char* name;
  bool all_groups;   // known to every group, not to the KENWOOD group alone
  bool series;       // "series has been detected"
  KenwoodModelQuirks quirks;
  Body body;                   // the preconfiguration's commands and advice lines
  Body body_kenwood{};         // ... in the KENWOOD group, where it differs
  Body body_kenwood4{};        // ... in the KENWOOD4 group, where it differs
  bool auto_info_caps = false;     // "AUTO INFORMATION" line, no pause after it in the KENWOOD group
  bool preconfig_always = false;   // the KENWOOD group too logs the SPLIT MODE line and runs the
                                   // series with the preconfiguration off (an untried model)
};

// Bit masks of the groups that allow antenna selection, built by ORing group bits; kAntAll adds
// Kenwood4 to the other four.
constexpr uint8_t kAntKenwood = kenwood_group_bit(KenwoodGroup::Kenwood);
constexpr uint8_t kAntNotKenwood4 = kenwood_group_bit(KenwoodGroup::None) | kAntKenwood |
                                    kenwood_group_bit(KenwoodGroup::Kenwood3) |
                                    kenwood_group_bit(KenwoodGroup::Kenwood2);
constexpr uint8_t kAntAll = kAntNotKenwood4 | kenwood_group_bit(KenwoodGroup::Kenwood4);

// Quirk presets shared by several rows; the fields not named keep their defaults.
constexpr KenwoodModelQuirks kSlow{.slow_mode_switch = true};
constexpr KenwoodModelQuirks kNoSplit{.no_split = true};
constexpr KenwoodModelQuirks kFull{.full_featured = true, .antenna_groups = kAntNotKenwood4};
constexpr KenwoodModelQuirks kFullMic{.full_featured = true, .voice_on_mic = true, .antenna_groups = kAntAll};

// Rows whose all_groups is false are known only to the KENWOOD group; other groups fall back to
// the unknown-radio plan for them.
constexpr KenwoodModelRow kKenwoodModels[] = {
    {.code = 3, .id = "ID003", .name = "TS-940S", .all_groups = false, .series = false, .quirks = kSlow,
     .body = body(kTs940s)},
    {.code = 4, .id = "ID004", .name = "TS-440S", .all_groups = false, .series = false, .quirks = kNoSplit,
     .body = body(kPlain)},
    {.code = 5, .id = "ID005", .name = "R-5000", .all_groups = false, .series = false,
     .quirks = {.no_split = true, .antenna_groups = kAntKenwood}, .body = body(kR5000Body)},
    {.code = 6, .id = "ID006", .name = "TS-140/680S", .all_groups = false, .series = false, .quirks = kSlow,
     .body = body(kPlain)},
    {.code = 8, .id = "ID008", .name = "TS-950S", .all_groups = false, .series = false, .quirks = kSlow,
     .body = body(kTs950s)},
    {.code = 9, .id = "ID009", .name = "TS-850S", .all_groups = false, .series = false, .quirks = {},
     .body = body(kPlain)},
    {.code = 10, .id = "ID010", .name = "TS-450S", .all_groups = false, .series = false, .quirks = {},
     .body = body(kTs450s)},
    {.code = 11, .id = "ID011", .name = "TS-690S", .all_groups = false, .series = false, .quirks = {},
     .body = body(kTs690sBody), .preconfig_always = true},
    {.code = 12, .id = "ID012", .name = "TS-950SDX", .all_groups = false, .series = false, .quirks = kSlow,
     .body = body(kTs950s)},
    {.code = 13, .id = "ID013", .name = "TS-50S", .all_groups = false, .series = false, .quirks = {},
     .body = body(kPlain)},
    {.code = 15, .id = "ID015", .name = "TS-870S", .all_groups = true, .series = false, .quirks = kFull,
     .body = body(kTs870sK23), .body_kenwood = body(kTs870sK), .body_kenwood4 = body(kTs870sK4),
     .auto_info_caps = true},
    {.code = 17, .id = "ID017", .name = "TS-570DG", .all_groups = true, .series = false, .quirks = kFull,
     .body = body(kTs570dg)},
    {.code = 18, .id = "ID018", .name = "TS-570SG", .all_groups = true, .series = false, .quirks = kFull,
     .body = body(kTs570sg)},
    {.code = 19, .id = "ID019", .name = "TS-2000", .all_groups = true, .series = true, .quirks = kFull,
     .body = body(kTs2000Body)},
    {.code = 20, .id = "ID020", .name = "TS-480", .all_groups = true, .series = true, .quirks = kFullMic,
     .body = body(kTs480Body)},
    {.code = 21, .id = "ID021", .name = "TS-590", .all_groups = false, .series = true, .quirks = kFullMic,
     .body = body(kTs480Body)},
};

// What an unknown identity is set up as in the KENWOOD group.
constexpr int32_t kTs590 = 21;

// Linear search; returns nullptr for an unknown code, which every caller checks.
const KenwoodModelRow* model_row(int32_t code) {
  for (const KenwoodModelRow& r : kKenwoodModels) {
    if (r.code == code) return &r;
  }
  return nullptr;
}

// For example Kenwood2 with code 3 (TS-940S) gives false, and Kenwood2 with code 19 gives true; an
// unknown code is false in every group.
bool group_knows(KenwoodGroup g, int32_t code) {
  const KenwoodModelRow* r = model_row(code);
  if (r == nullptr) return false;
  return g == KenwoodGroup::Kenwood || (r->all_groups);
}

// An override is used only when its steps are set; TS-870S in Kenwood4 gets kTs870sK4, while in
// Kenwood2 it gets the default body.
Body model_body(KenwoodGroup g, const KenwoodModelRow& r) {
  if (g == KenwoodGroup::Kenwood && r.body_kenwood.steps != nullptr) return r.body_kenwood;
  if (g == KenwoodGroup::Kenwood4 && r.body_kenwood4.steps != nullptr) return r.body_kenwood4;
  return r.body;
}

// Leaves command at its default; run_items sends nothing for an item unless command is 0 or more,
// so that default has to stay negative.
KenwoodSetupItem line_item(std::string text, int pause_ms = 0) {
  KenwoodSetupItem it;
  it.line = std::move(text);
  it.pause_after_ms = pause_ms;
  return it;
}

KenwoodSetupItem command_item(int cmd, int arg, std::string text, int pause_ms) {
  KenwoodSetupItem it;
  it.command = cmd;
  it.arg = arg;
  it.line = std::move(text);
  it.pause_after_ms = pause_ms;
  return it;
}

// Command steps always get kSequencePauseMs after their line. Advice lines take the pause from
// their table entry, and the filter pair gets no pause.
void append_body(std::vector<KenwoodSetupItem>& out, const Body& b, const std::string& prefix, const std::string& short_prefix) {
  for (int i = 0; i < b.count; ++i) {
    const BodyStep& s = b.steps[i];
    if (s.cmd == kAdvice) {
      out.push_back(line_item(kAdviceLines[s.advice].text, kAdviceLines[s.advice].pause_ms));
    } else if (s.cmd == kFilterPair) {
      KenwoodSetupItem it = line_item(s.text);
      it.filter_pair = true;
      out.push_back(it);
    } else {
      const std::string& p = s.short_prefix ? short_prefix : prefix;
      KenwoodSetupItem it = command_item(s.cmd, s.arg, p + " " + s.text, kSequencePauseMs);
      if (s.pause_around) it.pause_before_line_ms = kSequencePauseMs;
      out.push_back(it);
    }
  }
}

constexpr const char* kUnknownPrefix = "UNKNOWN Kenwood radio";
constexpr const char* kDisabledLine = "Radio Setup Preconfiguration is Disabled";
// The fallback asks the operator to report the radio; the address is a placeholder.
constexpr const char* kReportLine =
    "Please e-mail your Kenwood radio type and its ID reply to radio-support@example.org";

}  // namespace

// Relaxed order: only the stored model value itself is exchanged, with no ordering against other
// data.
int32_t kenwood_model() { return station().state<KenwoodModelState>().model.load(std::memory_order_relaxed); }
void kenwood_set_model(int32_t model) {
  station().state<KenwoodModelState>().model.store(model, std::memory_order_relaxed);
}

KenwoodGroup kenwood_group_of(int radio_type) { return kenwood_record(radio_type_row(radio_type)).group; }

// kNone is static, so the reference returned for an unknown model stays valid; it has every quirk
// at its default.
const KenwoodModelQuirks& kenwood_model_quirks(int32_t model) {
  static constexpr KenwoodModelQuirks kNone{};
  const KenwoodModelRow* r = model_row(model);
  return r != nullptr ? r->quirks : kNone;
}

bool kenwood_model_full_featured() { return kenwood_model_quirks(kenwood_model()).full_featured; }

const char* kenwood_model_name(int32_t model) {
  const KenwoodModelRow* r = model_row(model);
  return r != nullptr ? r->name : nullptr;
}

// model is read and written. If the frame names no row the group knows, model keeps its incoming
// value, so a model that is already known is set up again. The result is empty for a group of None
// or a frame that does not start with "ID".
std::vector<KenwoodSetupItem> kenwood_setup_plan(int radio_type, const uint8_t* frame, int count, int32_t& model,
                                                 int preconfig_disabled) {
  std::vector<KenwoodSetupItem> out;
  const KenwoodGroup g = kenwood_group_of(radio_type);
  if (g == KenwoodGroup::None || frame == nullptr || count < 2 || frame[0] != 'I' || frame[1] != 'D') return out;

  // Only the first five bytes count; a shorter frame matches nothing.
  if (count >= 5) {
    // For example "ID019;" sets model to 19 in any group, but "ID003;" does so only in the KENWOOD
    // group.
    for (const KenwoodModelRow& r : kKenwoodModels) {
      if (group_knows(g, r.code) && std::memcmp(frame, r.id, 5) == 0) {
        model = r.code;
        break;
      }
    }
  }
  const bool kenwood_group = g == KenwoodGroup::Kenwood;

  if (group_knows(g, model)) {
    const KenwoodModelRow& r = *model_row(model);
    const std::string prefix = std::string("Kenwood ") + r.name;
    const char* series = r.series ? " series" : "";
    out.push_back(line_item(prefix + series + " has been detected"));
    if (!r.quirks.no_split) out.push_back(line_item(prefix + " supports SPLIT VFO for QS/S"));
    // The pause after this line is 0 only for a model with auto_info_caps in the KENWOOD group,
    // which here is the TS-870S.
    out.push_back(command_item(static_cast<int>(K::AutoInfoOff), 0,
                               prefix + (r.auto_info_caps ? " AUTO INFORMATION set to OFF" : " Auto Information set to OFF"),
                               r.auto_info_caps && kenwood_group ? 0 : kSequencePauseMs));
    // Only a tested model honours the disabled flag. An untried one, for example the TS-690S in
    // the KENWOOD group or any model in other groups, always logs SPLIT MODE and runs its body.
    const bool tested = kenwood_group && !r.preconfig_always;
    if (tested && preconfig_disabled != 0) {
      out.push_back(line_item(kDisabledLine));
    } else {
      if (!tested) out.push_back(line_item(prefix + " SPLIT MODE set to ON for QS/S"));
      append_body(out, model_body(g, r), prefix, "Kenwood TS-870");
    }
    out.push_back(line_item(prefix + series + " has been initialized"));
    return out;
  }

  // Fallback: an identity the group does not know.
  if (kenwood_group) model = kTs590;
  out.push_back(line_item("UNKNOWN Kenwood radio type has been detected"));
  out.push_back(line_item(kReportLine));
  out.push_back(line_item("UNKNOWN Kenwood will be treated as supporting SPLIT VFO for QS/S"));
  out.push_back(command_item(static_cast<int>(K::AutoInfoOff), 0,
                             std::string(kUnknownPrefix) + " Auto Information set to OFF", kSequencePauseMs));
  if (kenwood_group && preconfig_disabled != 0) {
    out.push_back(line_item(kDisabledLine));
  } else {
    if (!kenwood_group) out.push_back(line_item(std::string(kUnknownPrefix) + " SPLIT MODE set to ON for QS/S"));
    // The fallback always runs the TS-480 body, with the unknown-radio prefix used for every line.
    append_body(out, body(kTs480Body), kUnknownPrefix, kUnknownPrefix);
  }
  out.push_back(line_item(kenwood_group ? "UNKNOWN Kenwood radio initialized as a TS-590"
                                        : "UNKNOWN Kenwood radio initialized as TS-480"));
  return out;
}

namespace {

KenwoodSetupRun& setup_run() { return station().state<KenwoodSetupRun>(); }

// A pause of the series: true when the radio's timer will go on with it, false when the pause
// was slept here (no timer wired).
bool pause_series(SerialLane lane, int ms) {
  // true means the caller must return and wait for the timer event, which calls run_items again;
  // false means the pause has already been slept, so the loop can go on.
  if (driver_start_timer(ms)) return true;
  radio_pause_ms(lane, ms);
  return false;
}

// Hands out the series' items up to its next pause.
void run_items(SerialLane lane, KenwoodSetupRun& run) {
  while (run.next < run.items.size()) {
    const KenwoodSetupItem& it = run.items[run.next];
    if (!run.command_sent) {
      run.command_sent = true;
      if (it.filter_pair) {
        // Selectors 0 and 4 map to filter codes 1 and 7.
        kenwood_select_filter(lane, cat_slot_next(), 0, 4);
      } else if (it.command >= 0) {
        kenwood_send(lane, cat_slot_next(), it.command, it.arg);
      }
      if (it.pause_before_line_ms > 0 && pause_series(lane, it.pause_before_line_ms)) return;
    }
    log_printf("[%s][%s][Radio Setup: %s]\n", log_time_stamp().c_str(), log_current_channel_stamp().c_str(),
               it.line.c_str());
    // Cleared before advancing so the next item's command is sent when the loop reaches it.
    run.command_sent = false;
    ++run.next;
    if (it.pause_after_ms > 0 && pause_series(lane, it.pause_after_ms)) return;
  }
  // An empty list makes any later timer call return at once.
  run.items.clear();
  run.next = 0;
}

}  // namespace

void kenwood_handle_reply(SerialLane lane, const uint8_t* frame, int count) {
  if (frame == nullptr || count < 2 || frame[0] != 'I' || frame[1] != 'D') {
    kenwood_on_reply(frame, count);
    return;
  }
  // Called on each identity reply before any deferral, so a deferred reply calls it again when it
  // comes back through this function.
  setup_run().identity.answered();
  // An identity that comes while a radio set-up runs starts its series once the set-up's last
  // step has run: the set-up's own commands and lines come first, whichever was quicker.
  if (radio_setup_defer(lane, [reply = std::vector<uint8_t>(frame, frame + count)](SerialLane lane) {
        kenwood_handle_reply(lane, reply.data(), static_cast<int>(reply.size()));
      }))
    return;
  // An identity reply is not acknowledged: the "ID;" in flight leaves on its reply timeout.
  KenwoodSetupRun& run = setup_run();
  int32_t model = kenwood_model();
  // Kept so that a repeat reply naming the same model can be told apart from one naming a new
  // model.
  const int32_t before = model;
  std::vector<KenwoodSetupItem> plan =
      kenwood_setup_plan(driver_radio_type(), frame, count, model, driver_preconfig_disabled());
  // Once per radio set-up; a reply that names another model sets that model up.
  if (run.identified && model == before) return;
  kenwood_set_model(model);
  run.identified = true;
  // Replacing the items restarts the series from its first item, even if a previous series was
  // partway through.
  run.items = std::move(plan);
  run.next = 0;
  run.command_sent = false;
  run_items(lane, run);
}

// Clears both the identified flag and any pending series, so the next identity reply is set up in
// full.
void kenwood_identify_reset() {
  KenwoodSetupRun& run = setup_run();
  run.identified = false;
  run.identity.set_up_begins();
  run.items.clear();
  run.next = 0;
  run.command_sent = false;
}

void kenwood_identity_heard_or_told() { setup_run().identity.look("answer to ID;"); }

// Any other timer id is ignored; an empty series makes the call do nothing.
void kenwood_setup_timer(SerialLane lane, int timer_id) {
  if (timer_id != EV_RADIO_CONFIG_TIMER) return;
  run_items(lane, setup_run());
}

}  // namespace vesk
