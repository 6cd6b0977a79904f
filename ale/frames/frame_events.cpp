// Frame events: the frame context and the protocol events raised from it.
#include "ale/frames/frame_events.h"

#include <algorithm>
#include <cstring>

#include "ale/frames/address_match.h"
#include "db/ale_chars.h"
#include "ale/frames/amd_store.h"
#include "ale/frames/cmd_words.h"
#include "ale/engine/events.h"
#include "ale/frames/rx_parser.h"
#include "ale/words/word_rx.h"
#include "db/database.h"
#include "db/log_lines.h"
#include "db/lqa.h"
#include "db/options.h"
#include "db/scan.h"
#include "db/tables.h"
#include "platform/station.h"

namespace vesk {

namespace {

// LQA report word: bits 9-5 SINAD, 4-0 BER errors (31: no value in either), bit 13 asks for
// LQA exchange.
constexpr uint32_t kLqaFieldNoValue = 31;
constexpr uint32_t kLqaExchangeBit = 1u << 13;

FrameContext& ctx() { return frame_event_state().ctx; }
const FrameEventHooks& hooks() { return frame_event_state().hooks; }

template <std::size_t N>
void set_text(std::array<char, N>& dst, const char* src) {
  dst.fill('\0');
  if (src != nullptr) std::strncpy(dst.data(), src, N - 1);
}

template <std::size_t N>
bool text_equal(const std::array<char, N>& a, const std::array<char, N>& b) {
  return std::strncmp(a.data(), b.data(), N) == 0;
}

// A text field of the database, which may lack its NUL.
std::string field(const char* f, std::size_t size) { return std::string(f, strnlen(f, size)); }

void raise(int event) {
  // An AQC-ALE frame leaves the kind to the state machine.
  if ((event < EV_AQC_FRAME_BEGIN || event > EV_AQC_TWS_SOUND_PROBE) && hooks().frame_kind)
    hooks().frame_kind(ctx().kind);
  if (hooks().link_event) hooks().link_event(event);
}

int current_channel() { return db_current_channel_index(); }

bool scan_running() { return hooks().scanning && hooks().scanning(); }

// This station's answer slot and acknowledgement wait, from the link timing.
void slots_net(int net, const char* caller) {
  if (hooks().slots_net) hooks().slots_net(net, caller);
}
void slots_anycall() {
  if (hooks().slots_anycall) hooks().slots_anycall();
}

// ---- called list ----

bool called_has(const char* text) {
  const FrameContext& c = ctx();
  for (int i = 0; i < c.called_count; ++i)
    if (std::strncmp(c.called[static_cast<std::size_t>(i)].data(), text, kAddressFieldSize) == 0) return true;
  return false;
}

void called_clear() {
  FrameContext& c = ctx();
  c.called = {};
  c.called_count = 0;
  c.called_next = 0;
}

void called_add(const char* text) {
  FrameContext& c = ctx();
  set_text(c.called[static_cast<std::size_t>(c.called_next)], text);
  c.called_next = (c.called_next + 1) % kFrameCalledMax;
  if (c.called_count < kFrameCalledMax) ++c.called_count;
}

AddressList called_list() {
  const FrameContext& c = ctx();
  AddressList out;
  for (int i = 0; i < c.called_count; ++i) out.emplace_back(c.called[static_cast<std::size_t>(i)].data());
  return out;
}

std::string called_text() { return ale_frame_called_text(); }

// Whether `name` is one word that begins a longer name of `names`: the repeated first word of
// a scanning call ("ALF" of ALFA), not an address called.
bool first_word_of_another(const std::string& name, const AddressList& names) {
  if (name.size() != 3) return false;
  for (const std::string& n : names)
    if (n.size() > 3 && n.compare(0, 3, name) == 0) return true;
  return false;
}

bool listed(const AddressList& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// The whole calling cycle at the message section. The list holds the names heard since the
// last repeat; a name whose word was lost there was heard only in the cycle that repeat closed,
// between the repeated name's two occurrences (the frame's first word lost: TO BRAVO, TO ALFA,
// TO BRAVO of a call to ALFA and BRAVO lists BRAVO alone). Such names join the list where they
// were heard in that cycle, the list's last name kept last (it was heard last before the
// message), which gives back the cycle as sent. Names heard before the repeated name's first
// occurrence are no part of the cycle (a scanning call's first words, words of another
// station's frame), nor is a scanning call's repeated first word heard in it.
AddressList calling_cycle() {
  const AddressList last = called_list();
  const AddressList& closed = ctx().closed_cycle;
  const auto repeated = last.empty() ? closed.end() : std::find(closed.begin(), closed.end(), last.front());
  if (repeated == closed.end()) return last;
  // The closed cycle from the repeated name on, turned to end with the list's last name.
  AddressList order(repeated, closed.end());
  const auto end_of_last = std::find(order.begin(), order.end(), last.back());
  if (end_of_last != order.end()) std::rotate(order.begin(), end_of_last + 1, order.end());
  AddressList heard = order;
  heard.insert(heard.end(), last.begin(), last.end());
  AddressList cycle;
  std::size_t next = 0;
  auto take_lost_up_to = [&](std::size_t end) {
    for (; next < end; ++next) {
      const std::string& name = order[next];
      if (!listed(last, name) && !listed(cycle, name) && !first_word_of_another(name, heard)) cycle.push_back(name);
    }
  };
  for (const std::string& name : last) {
    const auto at = std::find(order.begin(), order.end(), name);
    if (at != order.end()) take_lost_up_to(std::max(next, static_cast<std::size_t>(at - order.begin()) + 1));
    cycle.push_back(name);
  }
  take_lost_up_to(order.size());
  // The list holds the last kFrameCalledMax names.
  if (cycle.size() > static_cast<std::size_t>(kFrameCalledMax))
    cycle.erase(cycle.begin(), cycle.end() - kFrameCalledMax);
  return cycle;
}

// ---- address lookups ----

bool is_own_address(const char* text) {
  char copy[kAddressFieldSize] = {};
  std::strncpy(copy, text, sizeof copy - 1);
  return ale_own_address_match(copy, 0) != 0;
}

// Whether the text begins an own address: the repeated first word of a scanning call
// ("BRA" of BRAVO) is this station's when it begins one of its addresses.
bool begins_own_address(const char* text) {
  char copy[kAddressFieldSize] = {};
  std::strncpy(copy, text, sizeof copy - 1);
  return ale_own_address_match(copy, 1) != 0 || is_own_address(text);
}

// Whether an in-use net's address begins with the text.
bool net_starts_with(const char* text) {
  const std::size_t n = std::strlen(text);
  if (n == 0 || n > kAddressFieldSize) return false;
  DbLock lock;
  for (const NetRecord& net : lock.db().nets)
    if (net.in_use != 0 && std::strncmp(net.address, text, n) == 0) return true;
  return false;
}

// The net's address and own index, when the net is in use.
bool net_info(int net_index, std::string* address, int* own_index) {
  DbLock lock;
  const NetRecord* net = db_get_net(lock, net_index);
  if (net == nullptr || net->in_use == 0) return false;
  if (address != nullptr) *address = field(net->address, sizeof net->address);
  if (own_index != nullptr) *own_index = net->own_index;
  return true;
}

void set_own_from_channel() {
  const std::string own = ale_channel_own_address();
  ctx().own_index = own.empty() ? -1 : db_find_own_address_index(own.c_str());
}

// ---- scores and records ----

void compute_scores() {
  FrameContext& c = ctx();
  c.sinad_score = lqa_sinad_score(ale_rx_frame_sinad());
  c.ber_score = lqa_ber_score(ale_rx_frame_ber());
}

void record_heard(int noise) {
  FrameContext& c = ctx();
  db_lqa_heard(c.caller.data(), current_channel(), c.sinad_score, c.ber_score, noise);
}

// The LQA report word of the frame, merged for the caller on the current channel.
void store_lqa_report() {
  FrameContext& c = ctx();
  if (c.lqa_word == 0) return;
  const uint32_t sinad = (c.lqa_word >> 5) & 0x1F;
  const uint32_t errors = c.lqa_word & 0x1F;
  const int ber = errors == kLqaFieldNoValue ? static_cast<int>(kLqaFieldNoValue) : 30 - static_cast<int>(errors);
  db_lqa_update_reported(c.caller.data(), current_channel(), static_cast<int>(sinad), ber);
  if ((c.lqa_word & kLqaExchangeBit) != 0) db_enable_lqa();
}

// ---- events ----

void frame_begin(int event, const char*) {
  FrameContext& c = ctx();
  // The receiver found a new frame: a frame the parser still holds open was cut off (the
  // receiver was reset before that frame's end was heard, as when the station keys) and is
  // over. Left open, it would take the new frame's first words as errors.
  if (ale_parser_state() != PARSER_IDLE) ale_parser_reset();
  // The caller, the addresses and the scores stay readable until the next frame says otherwise.
  c.kind = FRAME_KIND_NONE;
  c.for_me = 0;
  c.addressed = 0;
  c.end_handled = 0;
  c.own_index = c.net_index = c.other_index = -1;
  c.endings_seen = 0;
  c.caller_named = 0;
  c.calling_cycles = 0;
  c.closed_cycle.clear();
  c.lqa_word = 0;
  c.slot_width_heard = 0;
  c.previous_caller = {};
  c.callers_mixed = 0;
  c.text_damaged = 0;
  called_clear();
  c.amd_texts = {};
  c.amd_count = 0;
  // The last AMD belongs to the frame it came in: a heard call never shows an older one.
  c.last_amd = {};
  c.last_amd_flag = 0;
  ale_data_message_clear();
  ale_cmd_reset();
  c.aqc.first_word = event == EV_AQC_FRAME_BEGIN ? 1 : 0;
  if (event == EV_AQC_FRAME_BEGIN && hooks().aqc_frame_start) hooks().aqc_frame_start();
  raise(event);
}

// TO and THRU: a repeated address closes a calling cycle.
void called_address(const char* text, bool not_for_me_test) {
  if (called_has(text)) {
    ++ctx().calling_cycles;
    if (not_for_me_test) {
      bool mine = false;
      for (const std::string& a : called_list())
        if (begins_own_address(a.c_str()) || net_starts_with(a.c_str())) mine = true;
      if (!mine) raise(EV_FRAME_NOT_FOR_ME);
    }
    ctx().closed_cycle = called_list();
    called_clear();
  }
  called_add(text);
}

void wildcard(const char* text) {
  FrameContext& c = ctx();
  c.own_index = db_find_own_address_index(text);
  called_address(text, false);
}

// Whether the names heard cannot be told from the tail of another station's frame followed by
// this one: a leading call names every address twice, so several addresses of which none was
// heard twice (a scanning call's repeated first word aside) make no known calling cycle. Two
// stations keyed at once give that: TO ALFA of one frame, then TO CHARLIE and a message of the
// other, which ALFA would take as a group call from the second caller.
bool cycle_unknown(const AddressList& cycle) {
  if (ctx().calling_cycles > 0) return false;
  int addresses = 0;
  for (const std::string& a : cycle)
    if (!first_word_of_another(a, cycle)) ++addresses;
  return addresses > 1;
}

void message_section(int, const char*) {
  FrameContext& c = ctx();
  // Every name of the cycle counts: a member whose own name was heard in the frame is called,
  // also when its word was lost in the cycle's last pass.
  const AddressList cycle = calling_cycle();
  called_clear();
  for (const std::string& a : cycle) called_add(a.c_str());
  if (cycle_unknown(cycle)) return;
  for (const std::string& a : called_list()) {
    if (!is_own_address(a.c_str())) continue;
    c.own_index = db_find_own_address_index(a.c_str());
    set_text(c.addressed_own, a.c_str());
    c.for_me = 1;
    if (c.called_count > 1) {
      c.kind = FRAME_KIND_GROUP;
    } else if (c.kind == FRAME_KIND_NONE || c.kind == FRAME_KIND_INDIVIDUAL) {
      c.kind = FRAME_KIND_INDIVIDUAL;
    }
    return;
  }
  for (const std::string& a : called_list()) {
    const int net = db_find_net_index(a.c_str());
    if (net < 0) continue;
    c.net_index = net;
    set_text(c.addressed_own, a.c_str());
    c.kind = FRAME_KIND_NET;
    c.for_me = 1;
    return;
  }
}

// Whether the ending heard names another known station than the one before it in an addressed
// frame (noise decoded after the last word names none).
void note_caller(FrameContext& c, const char* text) {
  if (c.addressed != 0 && c.previous_caller[0] != '\0' && std::strncmp(c.previous_caller.data(), text, c.previous_caller.size()) != 0 &&
      db_find_other_address_index(text) >= 0 && db_find_other_address_index(c.previous_caller.data()) >= 0)
    c.callers_mixed = 1;
}

void this_is(int, const char* text) {
  FrameContext& c = ctx();
  note_caller(c, text);
  ++c.endings_seen;
  c.caller_named = 1;
  set_text(c.caller, text);
  c.caller_words = static_cast<int>((std::strlen(c.caller.data()) + 2) / 3);
  c.ending = kEndingTis;
  switch (c.kind) {
    case FRAME_KIND_NET: {
      std::string net_address;
      int own = -1;
      if (net_info(c.net_index, &net_address, &own)) {
        slots_net(c.net_index, c.caller.data());
        c.own_index = own;
        // A member answers from its own address in the net, not from the net's name: the
        // caller links with the members, and the slot widths fit the answers.
        DbLock lock;
        const OwnAddressRecord* rec = db_get_own_address(lock, own);
        if (rec != nullptr && rec->in_use != 0)
          set_text(c.addressed_own, field(rec->address, sizeof rec->address).c_str());
      }
      break;
    }
    case FRAME_KIND_GROUP: {
      const AddressList list = called_list();
      if (hooks().slots_group) hooks().slots_group(list, c.caller.data());
      break;
    }
    case FRAME_KIND_ANYCALL:
      slots_anycall();
      break;
    default:
      break;
  }
  store_lqa_report();
  // A sounding repeats its TIS address; the third of the same caller is enough.
  if (scan_running() && c.addressed == 0 && c.endings_seen >= 3 && text_equal(c.caller, c.previous_caller)) {
    compute_scores();
    record_heard(kFrameNoise141a);
    log_sounding_tis(c.caller.data(), c.ber_score, c.sinad_score);
    raise(EV_RX_THIS_IS_SOUND);
    c.endings_seen = 0;
  }
  c.previous_caller = c.caller;
}

void this_was(int, const char* text) {
  FrameContext& c = ctx();
  note_caller(c, text);
  ++c.endings_seen;
  c.caller_named = 1;
  set_text(c.caller, text);
  c.caller_words = static_cast<int>((std::strlen(c.caller.data()) + 2) / 3);
  c.ending = kEndingTwas;
  if (scan_running() && c.addressed == 0 && c.endings_seen == 2) {
    if (text_equal(c.caller, c.previous_caller)) {
      compute_scores();
      record_heard(kFrameNoise141a);
      log_sounding_tws(c.caller.data(), c.ber_score, c.sinad_score);
      raise(EV_RX_THIS_WAS_SOUND);
    }
    return;  // previous_caller stays
  }
  c.previous_caller = c.caller;
}

void frame_end(int, const char*) {
  FrameContext& c = ctx();
  if (c.end_handled != 0) {
    raise(EV_RX_FRAME_END);
  } else {
    c.end_handled = 1;
    int event = EV_RX_FRAME_END;
    const bool tis = c.ending == kEndingTis;
    if (c.endings_seen > 0 && c.addressed != 0) {
      compute_scores();
      record_heard(kFrameNoise141a);
      if (c.for_me != 0 && (c.callers_mixed != 0 || (c.text_damaged != 0 && tis))) {
        // Two stations' frames mixed on the air, or a text that arrived damaged (another
        // station's sound over it, most often) in a frame that asks an answer: neither answered
        // nor shown (its text, if any, may be lost, altered or another's), so its sender does
        // not count this station as having it, and sends it again or reports it failed.
        c.amd_texts = {};
        c.amd_count = 0;
      } else if (c.for_me != 0) {
        ++frame_event_state().frames_for_me;
        if (tis) {
          event = EV_FRAME_FOR_ME;
          c.call_lqa = c.lqa_word != 0 ? 1 : 0;
        } else if (c.kind == FRAME_KIND_ANYCALL || c.kind == FRAME_KIND_ALLCALL || c.kind == FRAME_KIND_INLINK) {
          event = EV_FRAME_GLOBAL_CLEAR;
        } else {
          event = EV_FRAME_FOR_ME_CLEAR;
        }
        if ((event == EV_FRAME_FOR_ME || event == EV_FRAME_FOR_ME_CLEAR) && hooks().heard_call_ended)
          hooks().heard_call_ended(event);
      } else if (c.endings_seen == 1) {
        const std::string called = called_text();
        const char* amd = c.last_amd_flag != 0 ? c.last_amd.data() : nullptr;
        if (tis) {
          log_call_heard_tis(called.c_str(), c.caller.data(), c.ber_score, c.sinad_score, amd);
        } else {
          log_call_heard_tws(called.c_str(), c.caller.data(), c.ber_score, c.sinad_score, amd);
        }
        event = tis ? EV_FRAME_NOT_FOR_ME : EV_FRAME_NOT_FOR_ME_CLEAR;
        // The end of a heard call: the scan monitor follows it (once per frame).
        if (hooks().heard_call_ended) hooks().heard_call_ended(event);
      }
      c.other_index = db_find_other_address_index(c.caller.data());
    }
    if (c.addressed == 0 && !scan_running() && c.endings_seen > 1 && text_equal(c.caller, c.previous_caller)) {
      compute_scores();
      record_heard(kFrameNoise141a);
      if (tis) {
        log_sounding_tis(c.caller.data(), c.ber_score, c.sinad_score);
      } else {
        log_sounding_tws(c.caller.data(), c.ber_score, c.sinad_score);
      }
      event = tis ? EV_RX_THIS_IS_SOUND : EV_RX_THIS_WAS_SOUND;
    }
    // Texts are shown only from a frame that ended with its caller's address: one cut off
    // before it is not answered, so its sender sends the text again or reports it failed. Nor
    // are they shown from a frame that asks an answer this station does not give.
    if (c.for_me != 0 && c.amd_count > 0 && event == EV_FRAME_FOR_ME && hooks().frame_unanswered &&
        hooks().frame_unanswered()) {
      c.amd_texts = {};
      c.amd_count = 0;
    }
    if (c.for_me != 0 && c.amd_count > 0 && c.endings_seen > 0) ale_amd_store_flush();
    else if (c.for_me != 0 && c.callers_mixed == 0) ale_amd_repeat_clear(c.caller.data());
    c.previous_caller = {};
    c.endings_seen = 0;
    raise(event);
  }
  ale_reset_receiver();
  c.for_me = 0;
}

void amd(int, const char* text) {
  FrameContext& c = ctx();
  if (ale_rx_amd_damaged()) c.text_damaged = 1;
  if (c.for_me != 0 && c.amd_count < kFrameAmdMax) set_text(c.amd_texts[static_cast<std::size_t>(c.amd_count++)], text);
  set_text(c.last_amd, text);
  c.last_amd_flag = 1;
}

// An AQC-ALE net call: the slot of this station in the net.
void aqc_net_timing(const AqcProbeInfo& p) {
  if (p.net_call == 0) return;
  slots_net(p.net_index, ctx().caller.data());
}

// TO and THRU: an individual or a group call names an address.
void to_address(int, const char* text) {
  FrameContext& c = ctx();
  c.kind = FRAME_KIND_INDIVIDUAL;
  c.addressed = 1;
  called_address(text, true);
}

void thru_address(int, const char* text) {
  FrameContext& c = ctx();
  c.kind = FRAME_KIND_GROUP;
  c.addressed = 1;
  called_address(text, true);
}

void wildcard_address(int, const char* text) {
  FrameContext& c = ctx();
  c.addressed = 1;
  if (db_get_wildcards() != 0) {
    c.kind = FRAME_KIND_ANYCALL;
    wildcard(text);
  }
}

void from_address(int, const char* text) {
  FrameContext& c = ctx();
  if (c.for_me != 0) {
    set_text(c.from, text);
  } else {
    raise(EV_FRAME_NOT_FOR_ME);
  }
}

// An anycall or an allcall to every station, taken when the options accept that kind.
void global_call(int event, const char*) {
  FrameContext& c = ctx();
  c.addressed = 1;
  const bool anycall = event == EV_RX_ANYCALL;
  if ((anycall ? db_get_anycalls() : db_get_allcalls()) != 0) {
    c.kind = anycall ? FRAME_KIND_ANYCALL : FRAME_KIND_ALLCALL;
    c.for_me = 1;
    set_own_from_channel();
  } else {
    raise(EV_FRAME_NOT_FOR_ME);
  }
}

void selective_call(int event, const char* text) {
  FrameContext& c = ctx();
  c.addressed = 1;
  const bool anycall = event == EV_RX_SELECTIVE_ANYCALL;
  if ((anycall ? db_get_anycalls() : db_get_allcalls()) != 0) {
    c.kind = anycall ? FRAME_KIND_ANYCALL : FRAME_KIND_ALLCALL;
    wildcard(text);
  }
}

void inlink_address(int, const char*) {
  FrameContext& c = ctx();
  c.addressed = 1;
  c.kind = FRAME_KIND_INLINK;
  c.for_me = 1;
  set_own_from_channel();
}

// A word the frame cannot hold: the receiver starts over, and the frame ends with what it
// had. Left open, nothing would end it (the receiver's next word starts a new frame only once
// it finds one), and a caller waiting for a response would wait for good.
void parser_error(int event, const char* text) { frame_end(event, text); }

void pass_on(int event, const char*) { raise(event); }

void aqc_frame_end(int event, const char*) {
  raise(event);
  ale_reset_receiver();
}

void aqc_call_probe(int event, const char*) {
  FrameContext& c = ctx();
  set_text(c.caller, c.aqc.caller.c_str());
  aqc_net_timing(c.aqc);
  raise(event);
}

void aqc_inlink(int event, const char*) {
  FrameContext& c = ctx();
  set_text(c.caller, c.aqc.caller.c_str());
  if (c.aqc.net_call != 0) {
    aqc_net_timing(c.aqc);
  } else {
    if (hooks().slots_aqc) hooks().slots_aqc(c.aqc.slot);
  }
  raise(event);
}

void aqc_global_probe(int event, const char*) {
  FrameContext& c = ctx();
  set_text(c.caller, c.aqc.caller.c_str());
  if (event == EV_AQC_ANYCALL_PROBE) slots_anycall();
  raise(event);
}

void aqc_sound_probe(int event, const char*) {
  FrameContext& c = ctx();
  set_text(c.caller, c.aqc.caller.c_str());
  compute_scores();
  record_heard(c.aqc.noise);
  if (event == EV_AQC_TIS_SOUND_PROBE) {
    log_aqc_sounding_tis(c.caller.data(), c.ber_score, c.sinad_score, c.aqc.noise);
  } else {
    log_aqc_sounding_tws(c.caller.data(), c.ber_score, c.sinad_score, c.aqc.noise);
  }
  raise(event);
}

// What each event of the word receiver does to the frame; an event not listed does nothing.
struct FrameEventRow {
  int event;
  void (*handle)(int event, const char* text);
};

constexpr FrameEventRow kFrameEventRows[] = {
    {EV_RX_FRAME_BEGIN, frame_begin},
    {EV_AQC_FRAME_BEGIN, frame_begin},
    {EV_RX_TO, to_address},
    {EV_RX_WILD, wildcard_address},
    {EV_RX_WILD_NO_MATCH, wildcard_address},
    {EV_RX_THRU, thru_address},
    {EV_RX_MESSAGE_SECTION, message_section},
    {EV_RX_FROM, from_address},
    {EV_RX_AMD, amd},
    {EV_RX_QAMD, amd},
    {EV_RX_THIS_IS, this_is},
    {EV_RX_THIS_WAS, this_was},
    {EV_RX_FRAME_END, frame_end},
    {EV_RX_ANYCALL, global_call},
    {EV_RX_ALLCALL, global_call},
    {EV_RX_SELECTIVE_ANYCALL, selective_call},
    {EV_RX_SELECTIVE_ALLCALL, selective_call},
    {EV_RX_INLINK_ADDRESS, inlink_address},
    {EV_PARSER_ERROR, parser_error},
    {EV_AQC_FRAME_END, aqc_frame_end},
    {EV_AQC_CALL_PROBE, aqc_call_probe},
    {EV_AQC_CALL_HANDSHAKE, pass_on},
    {EV_AQC_NOT_FOR_ME, pass_on},
    {EV_AQC_INLINK, aqc_inlink},
    {EV_AQC_ALLCALL_PROBE, aqc_global_probe},
    {EV_AQC_ANYCALL_PROBE, aqc_global_probe},
    {EV_AQC_TIS_SOUND_PROBE, aqc_sound_probe},
    {EV_AQC_TWS_SOUND_PROBE, aqc_sound_probe},
};

}  // namespace

FrameEventState& frame_event_state() { return station().state<FrameEventState>(); }
int ale_data_message() { return frame_event_state().data_message.load(); }
void ale_data_message_set() { frame_event_state().data_message = 1; }
void ale_data_message_clear() { frame_event_state().data_message = 0; }

void ale_frame_event(int event) {
  ale_frame_event_text(event, ale_rx_accumulator());
}

void ale_frame_event_text(int event, const char* text) {
  if (text == nullptr) text = "";
  for (const FrameEventRow& row : kFrameEventRows) {
    if (row.event != event) continue;
    row.handle(event, text);
    return;
  }
}

const char* ale_frame_caller() { return ctx().caller.data(); }

bool ale_frame_is_scanning_call() { return ctx().calling_cycles > 1; }

int ale_frame_for_me() { return ctx().for_me; }
const char* ale_frame_last_amd() { return ctx().last_amd_flag != 0 ? ctx().last_amd.data() : nullptr; }
int ale_frame_call_lqa() { return ctx().call_lqa; }
int ale_frame_lqa_report_flag() { return (ctx().lqa_word & kLqaExchangeBit) != 0 ? 1 : 0; }
int ale_frame_peer_index() { return ctx().other_index; }
void ale_frame_set_lqa_word(uint32_t word) { ctx().lqa_word = word; }
const FrameContext& ale_frame_context() { return ctx(); }

}  // namespace vesk
