// Binds the hooks between the ale folders.
#include "ale/dispatch/layer_hooks.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "ale/engine/engine_queue.h"
#include "ale/frames/frame_events.h"
#include "ale/frames/frame_sections.h"
#include "ale/frames/pid_dispatch.h"
#include "ale/frames/rx_parser.h"
#include "ale/link/ale_timing.h"
#include "ale/link/aqc_rx.h"
#include "ale/link/call_setup.h"
#include "ale/link/heard_net_call.h"
#include "ale/link/link_state.h"
#include "ale/link/scan_monitor.h"
#include "ale/link/state_machine.h"
#include "ale/messages/dbm.h"
#include "ale/messages/dtm.h"
#include "ale/messages/file_transfer.h"
#include "ale/messages/send_queue.h"
#include "ale/words/aqc_word.h"
#include "ale/words/word_queue.h"
#include "db/database.h"
#include "db/tables.h"

namespace vesk {

namespace {

// The sender a frame's data blocks are delivered under: its caller as named, or, when that is
// no address the operator entered, the one entered address it begins (a caller whose last word
// was lost), so that the block's repeat in a frame heard whole is known as the same sender's.
std::string block_sender(const std::string& caller) {
  if (caller.empty()) return caller;
  std::string begun;
  int begins = 0;
  DbLock lock(DbLock::kReading);
  for (const OtherAddressRecord& r : lock.db().other) {
    if (r.in_use == 0 || r.learned != 0) continue;
    const std::string a(r.address, strnlen(r.address, sizeof r.address));
    if (a == caller) return caller;
    if (a.size() > caller.size() && a.compare(0, caller.size(), caller) == 0) {
      begun = a;
      ++begins;
    }
  }
  return begins == 1 ? begun : caller;
}

// The send queue asks the link to carry its traffic and who must acknowledge it.
void bind_send_queue_hooks() {
  SendQueueHooks& send = send_queue_state().hooks;
  send.send_traffic = [](const char* address, bool asks_ack) { ale_send_in_link({address}, "", asks_ack ? 1 : 0); };
  send.acks_expected = [](const char* address) {
    // In AQC-ALE one member answers for the net (the net's slots hold no in-link answer): its
    // acknowledgement is the net's.
    const bool net = db_find_net_index(address) >= 0 && ale_signalling_mode() != ALE_SIGNALLING_ALTERNATE;
    if (!net) return std::vector<std::string>{};
    // The net's members that are linked: a station linked by another call (a second net's
    // member) is not sent the block and never answers it.
    AddressList members = {address};
    (void)ale_classify_call(members);
    std::vector<std::string> due;
    for (const std::string& linked : ale_linked_name_list())
      if (std::find(members.begin(), members.end(), linked) != members.end()) due.push_back(linked);
    return due;
  };
  send.answers_for = [](const char* address, const char* sender) {
    if (std::strcmp(address, sender) == 0) return true;
    // A net's block in AQC-ALE: one member answers for the net.
    if (db_find_net_index(address) < 0) return false;
    const std::vector<std::string> linked = ale_linked_name_list();
    return std::find(linked.begin(), linked.end(), sender) != linked.end();
  };
  send.unconfirmed_by = [](const char* address, const char* sender) {
    // Only an AQC-ALE net's block is confirmed by one member for the others: those linked kept
    // silent, and those that never answered the call were not linked to hear it.
    std::vector<std::string> silent;
    const int net = db_find_net_index(address);
    if (net < 0 || ale_signalling_mode() != ALE_SIGNALLING_ALTERNATE) return silent;
    for (const std::string& member : db_net_other_members(net))
      if (member != sender && aqc_strip_fill(aqc_six_chars(member)) != sender) silent.push_back(member);
    return silent;
  };
}

// The receive parser hands message words and frame ends to the message layers.
void bind_rx_parser_hooks() {
  RxParserHooks& parser = rx_parser_state().hooks;
  parser.aqc_word = aqc_rx_word;
  parser.dbm_group = dbm_rx_group;
  parser.dtm_header = dtm_rx_header;
  parser.dtm_data_word = dtm_rx_data_word;
  parser.dtm_check_word = dtm_rx_check_word;
  parser.dbm_header = dbm_rx_header;
  parser.message_words_clear = [] {
    dtm_rx_clear_words();
    dbm_rx_clear();
    // An acknowledgement in a frame cut off before its sender was heard is not counted.
    dtm_dbm_frame_acks_from("");
  };
  parser.dbm_cut_off = dbm_rx_cut_off;
  parser.frame_ending = [] {
    // The data blocks of the frame are delivered under the caller its ending named, unless
    // another station's words took the frame over after its DTM block: that ending may be the
    // other station's, so the block has no known sender.
    const FrameContext& c = ale_frame_context();
    const std::string caller = c.endings_seen > 0 ? c.caller.data() : "";
    const std::string sender = block_sender(caller);
    const bool ending_sure = !ale_rx_ending_doubtful();
    dtm_rx_frame_end(sender, ending_sure);
    dbm_rx_frame_end(sender);
    // An acknowledgement counts only from the caller as named, and the frame's blocks are
    // acknowledged to it alone.
    dtm_dbm_frame_acks_from(ending_sure ? caller.c_str() : "");
    ale_ack_sections_owed_to(ending_sure ? caller : "");
  };
  parser.frame_ended = xfer_frame_ended;
}

}  // namespace

void ale_bind_layer_hooks() {
  // The word layer's events (received words, frame begins and ends, underruns) go on the
  // engine's queue, in the order posted with everything else.
  word_queue_state().hooks.post_event = engine_queue_post_word;
  FrameEventHooks& frames = frame_event_state().hooks;
  frames.frame_kind = ale_set_frame_kind;
  frames.link_event = ale_link_event;
  frames.scanning = [] { return ale_scan_mode() == ALE_SCAN_MODE_SCANNING; };
  frames.aqc_frame_start = aqc_rx_frame_start;
  frames.heard_call_ended = [](int event) {
    ale_heard_call_ended(event);
    if (event == EV_FRAME_NOT_FOR_ME || event == EV_FRAME_NOT_FOR_ME_CLEAR) ale_scan_monitor_event(event);
  };
  frames.frame_unanswered = ale_sm_frame_for_me_unanswered;
  frames.slots_net = [](int net, const char* caller) {
    ale_swt_net(net, caller);
    ale_twan_net(net, caller);
  };
  frames.slots_group = [](const AddressList& list, const char* caller) {
    ale_swt_group(list, caller);
    ale_twan_group(list, caller);
  };
  frames.slots_anycall = [] {
    ale_swt_random();
    ale_twan_anycall();
  };
  frames.slots_aqc = [](int slot) {
    ale_swt_aqc_slot(slot);
    ale_twan_aqc_slot(slot);
  };
  bind_send_queue_hooks();
  FrameSectionHooks& sections = frame_sections().hooks;
  sections.dtm_block = dtm_transmit;
  sections.dtm_ack = dtm_build_ack;
  sections.dtm_ack_dropped = dtm_rx_ack_dropped;
  sections.dbm_block = dbm_transmit;
  sections.dbm_ack = dbm_build_ack;
  bind_rx_parser_hooks();
  xfer_state().hooks.file_payload = xfer_receive;
  XferFileHooks& file = xfer_file_state().hooks;
  file.call_unless_linked = [](const char* address) {
    if (ale_link_ready() == 0) ale_place_call({address}, "");
  };
}

}  // namespace vesk
