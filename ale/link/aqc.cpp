/*
 * Builds the word sequences of AQC-ALE frames and starts the operations that send them. Every
 * address goes out as a pair: a first word with three characters and a data element, then a FROM
 * word with the next three and a second data element. Soundings, scanning calls, calls, responses,
 * acknowledgements and in-link frames differ only in their preambles, pair counts and data
 * elements. Operations write flags and codes into the shared aqc_tx_settings(), set the called
 * list and queue any traffic first. Only then do they start a link timer, whose event builds the
 * frame from that state.
 */
#include "ale/link/state_machine_linked.h"
#include "ale/link/aqc.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ale/engine/events.h"
#include "ale/engine/timer.h"
#include "ale/frames/frame_sections.h"
#include "ale/link/call_setup.h"
#include "ale/link/channel_quality.h"
#include "ale/link/link_state.h"
#include "ale/words/word_build.h"
#include "db/database.h"
#include "db/options.h"
#include "db/scan.h"
#include "db/tables.h"
#include "platform/station.h"

namespace vesk {

namespace {

// The link timer event fires this long after an operation has written its settings and queued its
// traffic, never before.
constexpr int kOperationDelayMs = 100;
// A REQ's reply wait; the receiving side stops this timer when an ACK or NAK operator text comes
// back.
constexpr int kReqResponseWaitMs = 25000;

// Linking protection: each pair is a calling cycle of its own, its first word under a new
// seed (word 0), its FROM word under the same seed's word 1; message words after an in-link
// pair go on from there. Untagged, the words would find no seed and nothing would go out.
constexpr int kPairFirstTag = 1;
constexpr int kPairFromTag = 2;
constexpr int kOrderWordTag = 5;

// For the address's six-character form, characters 0-2 go under `preamble` with `first_de`, and
// characters 3-5 go in the FROM word with `second_de`.
void send_pair(int preamble, std::string_view address, int first_de, int second_de) {
  const std::string six = aqc_six_chars(address);
  ale_builder_tx_word(
      ale_word_with_tag(aqc_address_word(preamble, std::string_view(six).substr(0, 3), first_de), kPairFirstTag));
  ale_builder_tx_word(
      ale_word_with_tag(aqc_address_word(ALE_FROM, std::string_view(six).substr(3, 3), second_de), kPairFromTag));
}

int channel_quality() { return aqc_channel_quality(db_current_channel_index()); }

void sounding(int preamble, const char* own) {
  // The data elements count down from n to 1; the receiver ends a sounding frame at element 1 or
  // at its second pair. Each pair carries the channel quality in its second element.
  const int n = std::min(aqc_sounding_pairs(db_count_group_channels()), kAqcDeMax);
  const int quality = channel_quality();
  for (int de = n; de >= 1; --de) send_pair(preamble, own, de, quality);
}

// The called list of a request, as the frame addresses.
void set_called(const char* const* addresses, int count) {
  // Null and empty entries are skipped, so the called count can be lower than `count`.
  AddressList list;
  for (int i = 0; i < count; ++i)
    if (addresses[i] != nullptr && addresses[i][0] != '\0') list.emplace_back(addresses[i]);
  ale_set_called_list(list);
}

// A call to the called list: individual for one address, group for several.
void start_call() {
  ale_begin_operation_call();
  // The called count decides between a group call (more than one address) and an individual call.
  timer_start(TimerOwner::Link, ale_called_count() > 1 ? EV_INITIATE_GROUP_CALL : EV_INITIATE_INDIVIDUAL_CALL, kOperationDelayMs);
}

// An ack request sets the first flag and clears no-reply. The second flag stays 1 because a
// receiver takes a clear second flag as the end of the link.
void order_flags(int ack) {
  AqcTxSettings& s = aqc_tx_settings();
  s.first_flag = ack != 0 ? 1 : 0;
  ale_no_reply_set(ack != 0 ? 0 : 1);
  s.second_flag = 1;
  s.second_code = AQC_CODE_DATA;
}

void queue_order_words(const AleWord* words, int count) {
  // The section passes to the traffic queue; when the push returns 0 it is not taken and is
  // deleted here.
  auto* section = new FrameSection;
  section->kind = SECTION_WORDS;
  // Enciphered under linking protection, as the message words around them are.
  for (int i = 0; i < count; ++i) section->words.push_back(ale_word_with_tag(words[i], kOrderWordTag));
  if (ale_section_push_traffic(section) == 0) delete section;
}

// With the OPERATOR code the receiver expects exactly one message group, holding this text.
void operator_text(const char* text, int first_flag) {
  AqcTxSettings& s = aqc_tx_settings();
  s.second_flag = 1;
  s.first_flag = first_flag;
  s.second_code = AQC_CODE_OPERATOR;
  ale_no_reply_set(1);
  ale_queue_traffic_text(text);
}

// The returned pointers point into `r.addresses` and stay valid only while `r` lives unchanged.
const char* const* request_list(const AqcOrderRequest& r, std::array<const char*, kAqcRequestAddressesMax>& out) {
  for (int i = 0; i < kAqcRequestAddressesMax; ++i) out[static_cast<std::size_t>(i)] = r.addresses[static_cast<std::size_t>(i)].c_str();
  return out.data();
}

}  // namespace

// ---- builders ----

void aqc_build_tis_sounding(const char* own) { sounding(ALE_TIS, own); }
void aqc_build_twas_sounding(const char* own) { sounding(ALE_TWAS, own); }

void aqc_build_scanning_call(const char* called, const char* own, int channels) {
  // At least as long as the called station's scan cycle, taken to be this station's own: a
  // shorter call is missed by a station that is on the other channels while it lasts.
  const int m = std::min(std::max(aqc_scanning_call_pairs(channels),
                                  aqc_scanning_call_cover_pairs(channels, db_get_scan_dwell_ms())),
                         kAqcDeMax);
  for (int de = m; de >= 1; --de) send_pair(ALE_TO, called, de, 0);
  // The closing TIS pair uses the highest data element and reports channel quality.
  send_pair(ALE_TIS, own, kAqcDeMax, channel_quality());
}

void aqc_build_call(const char* const* addresses, int count, const char* own) {
  for (int i = 0; i < count; ++i)
    if (addresses[i] != nullptr && addresses[i][0] != '\0') send_pair(ALE_TO, addresses[i], count == 1 ? 0 : count, 0);
  send_pair(ALE_TIS, own, kAqcDeMax, channel_quality());
}

void aqc_build_response(const char* called, const char* own) {
  send_pair(ALE_TO, called, 0, 0);
  send_pair(ALE_TIS, own, 0, 0);
}

void aqc_build_ack(const char* own) { send_pair(ALE_TIS, own, 0, 0); }

void aqc_build_inlink(const char* const* addresses, int count, const char* own) {
  // Addresses count down, so three addresses carry 3, 2 and 1; a single address carries 0.
  int de = count == 1 ? 0 : count;
  for (int i = 0; i < count; ++i) {
    if (addresses[i] == nullptr || addresses[i][0] == '\0') continue;
    send_pair(ALE_TO, addresses[i], de, 0);
    if (de > 0) --de;
  }
  const AqcTxSettings& s = aqc_tx_settings();
  // Bit 3 of each data element is a flag and the low three bits a code. For example, first_code 2
  // with first_flag 1 sends 10; the receiver reads two expected groups and an ack request.
  send_pair(ALE_THRU, own, s.first_code + 8 * s.first_flag, s.second_code + 8 * s.second_flag);
}

// ---- orderwire ----

std::array<AleWord, 3> aqc_channel_definition_words(const AqcChannelDefinition& d) {
  // A mode of 0 sets its bit, and parsing reads a zero field back as mode 1. Only modes 0 and 1
  // survive the round trip.
  const uint32_t rx_lsb = d.rx_mode == 0 ? 1 : 0, tx_lsb = d.tx_mode == 0 ? 1 : 0;
  const AleWord cmd = static_cast<uint32_t>(ALE_CMD) << kAlePreambleShift | kAqcCommandChannel << 16 |
                      (static_cast<uint32_t>(d.channel) & 0xFF) << 8 | rx_lsb << 6 | tx_lsb << 4;
  // Frequencies travel in 100 Hz units within 21 bits: 7,100,050 Hz goes as 71000 and comes back
  // as 7,100,000 Hz.
  const AleWord rx = static_cast<uint32_t>(ALE_DATA) << kAlePreambleShift | (static_cast<uint32_t>(d.rx_hz / 100) & 0x1FFFFF);
  const AleWord tx = static_cast<uint32_t>(ALE_REP) << kAlePreambleShift | (static_cast<uint32_t>(d.tx_hz / 100) & 0x1FFFFF);
  return {cmd, rx, tx};
}

// The command code sits in bits 16-20 of a command word.
int aqc_command_code(AleWord word) { return static_cast<int>((word >> 16) & 0x1F); }

bool aqc_parse_channel_definition(const AleWord* words, int count, AqcChannelDefinition* out) {
  if (count < 3 || ale_word_type(words[0]) != ALE_CMD || aqc_command_code(words[0]) != kAqcCommandChannel) return false;
  out->channel = static_cast<int>((words[0] >> 8) & 0xFF);
  out->rx_mode = ((words[0] >> 6) & 3) == 0 ? 1 : 0;
  out->tx_mode = ((words[0] >> 4) & 3) == 0 ? 1 : 0;
  out->rx_hz = static_cast<int>(words[1] & 0x1FFFFF) * 100;
  out->tx_hz = static_cast<int>(words[2] & 0x1FFFFF) * 100;
  return true;
}

AleWord aqc_slot_assignment_word(int slot, int value) {
  // The slot is kept in bits 11-15 (0-31) and the value in bits 0-10 (0-2047); higher bits are
  // masked off.
  return static_cast<uint32_t>(ALE_CMD) << kAlePreambleShift | kAqcCommandSlot << 16 |
         (static_cast<uint32_t>(slot) & 0x1F) << 11 | (static_cast<uint32_t>(value) & 0x7FF);
}

bool aqc_parse_slot_assignment(AleWord word, int* slot, int* value) {
  if (ale_word_type(word) != ALE_CMD || aqc_command_code(word) != kAqcCommandSlot) return false;
  *slot = static_cast<int>((word >> 11) & 0x1F);
  *value = static_cast<int>(word & 0x7FF);
  return true;
}

// ---- operations ----

void aqc_send_nak() {
  operator_text("NAK", 0);
  timer_start(TimerOwner::Link, EV_INITIATE_INDIVIDUAL_CALL, kOperationDelayMs);
}

void aqc_send_ack() {
  // The operator answered the request: no automatic NAK follows.
  timer_stop(EV_TWACK_TIMER);
  operator_text("ACK", 0);
  timer_start(TimerOwner::Link, EV_INITIATE_INDIVIDUAL_CALL, kOperationDelayMs);
}

void aqc_send_req(const char* address) {
  if (address == nullptr || address[0] == '\0') return;
  ale_set_called(address);
  // The first flag set asks the called station to reply; the response timer below bounds the wait.
  operator_text("REQ", 1);
  timer_start(TimerOwner::Link, EV_INITIATE_INDIVIDUAL_CALL, kOperationDelayMs);
  timer_start(TimerOwner::Link, EV_TWACK_RESP_TIMER, kReqResponseWaitMs);
}

void aqc_terminate_other(const char* address) {
  if (address == nullptr || address[0] == '\0') return;
  ale_set_called(address);
  AqcTxSettings& s = aqc_tx_settings();
  s.second_flag = 1;
  s.first_flag = 0;
  s.second_code = AQC_CODE_TERMINATE;
  ale_no_reply_set(1);
  // The station told to leave is no longer linked here; with none left the link ends once
  // the frame has gone out.
  if (ale_linked_has(address) != 0) {
    ale_linked_remove(address);
    ale_link_cleared(address);
  }
  timer_start(TimerOwner::Link, EV_INITIATE_INDIVIDUAL_CALL, kOperationDelayMs);
}

void aqc_terminate_own() {
  AqcTxSettings& s = aqc_tx_settings();
  s.second_flag = 0;
  s.first_flag = 0;
  // Second flag 0 tells each peer this station is leaving the link. The end-link flag and the
  // clear event then take it down.
  ale_set_called("?@?");
  s.second_code = AQC_CODE_TERMINATE;
  ale_no_reply_set(0);
  ale_end_link_set(1);
  ale_sm_clear_asked();
  timer_start(TimerOwner::Link, EV_INITIATE_CLEAR, kOperationDelayMs);
}

void aqc_call_with_amd(const char* const* addresses, int count, const char* text, int ack) {
  AqcTxSettings& s = aqc_tx_settings();
  s.first_flag = ack != 0 ? 1 : 0;
  ale_no_reply_set(ack != 0 ? 0 : 1);
  s.second_flag = 1;
  set_called(addresses, count);
  // The text is a string of dictionary codes: it goes out as coded AMD words, which the
  // receiver expands, not as characters of an ordinary AMD.
  if (text != nullptr && text[0] != '\0') {
    auto* section = new FrameSection;
    section->kind = SECTION_CODED;
    section->bytes.assign(text, text + std::strlen(text));
    if (ale_section_push_traffic(section) == 0) delete section;
  }
  s.second_code = AQC_CODE_DATA;
  start_call();
}

void aqc_send_channel_command(const AqcOrderRequest& request) {
  std::array<const char*, kAqcRequestAddressesMax> list{};
  set_called(request_list(request, list), request.count);
  const std::array<AleWord, 3> words = aqc_channel_definition_words(request.channel);
  queue_order_words(words.data(), 3);
  // Channel 0 is also rewritten in this station's own database, and a channel return is armed.
  if (request.channel.channel == 0) {
    ChannelRecord rec{};
    db_copy_channel(0, &rec);
    rec.rx_freq_hz = request.channel.rx_hz;
    rec.tx_freq_hz = request.channel.tx_hz;
    rec.rx_mode = request.channel.rx_mode;
    rec.tx_mode = request.channel.tx_mode;
    db_store_channel(0, rec);
    ale_channel_return_arm();
  }
  order_flags(request.ack);
  start_call();
}

void aqc_send_slot_assignment(const AqcOrderRequest& request) {
  std::array<const char*, kAqcRequestAddressesMax> list{};
  set_called(request_list(request, list), request.count);
  const AleWord word = aqc_slot_assignment_word(request.slot, request.slot_value);
  // A single command word makes up the whole order group for a slot assignment.
  queue_order_words(&word, 1);
  order_flags(request.ack);
  start_call();
}

}  // namespace vesk
