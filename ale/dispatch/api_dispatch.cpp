// The engine's dispatcher: see api_dispatch.h.
#include "ale/dispatch/api_dispatch.h"

#include <algorithm>
#include <string>
#include <utility>
#include <variant>

#include "ale/engine/overloaded.h"
#include "ale/engine/requests.h"
#include "ale/engine/timer.h"
#include "ale/frames/frame_sections.h"
#include "ale/frames/pid_dispatch.h"
#include "ale/link/amd_retry.h"
#include "ale/link/aqc.h"
#include "ale/link/call_setup.h"
#include "ale/engine/host_reports.h"
#include "ale/link/link_state.h"
#include "ale/link/state_machine.h"
#include "ale/frames/voice_id.h"
#include "ale/messages/file_transfer.h"
#include "ale/messages/send_queue.h"
#include "db/database.h"
#include "ale/engine/events.h"
#include "db/log.h"
#include "db/log_lines.h"
#include "db/options.h"
#include "db/lqa.h"
#include "db/scan.h"
#include "db/tables.h"
#include "platform/hook.h"
#include "radio/muting.h"
#include "radio/serial_queue.h"
#include "radio/timer_steps.h"

namespace vesk {

namespace {

// Addresses come from other threads and programs: each is cut to its field and the list bounded.
AddressList bounded(AddressList addresses) {
  // The list is cut to its first kApiMaxAddresses entries before the per-address loop, so no time
  // is spent on entries that are dropped anyway. Each address keeps at most kAddressFieldSize - 1
  // characters, leaving one byte of the field free.
  if (addresses.size() > static_cast<std::size_t>(kApiMaxAddresses)) addresses.resize(kApiMaxAddresses);
  for (std::string& a : addresses)
    if (a.size() > kAddressFieldSize - 1) a.resize(kAddressFieldSize - 1);
  return addresses;
}

// This is the single-address form of the cut in bounded: a shorter address, including an empty
// one, is returned unchanged.
std::string address_field(std::string address) {
  if (address.size() > kAddressFieldSize - 1) address.resize(kAddressFieldSize - 1);
  return address;
}

// Pairs a table with its record count and its delete function, so that delete_record can check the
// index against the right table.
struct TableSize {
  DbTable table;
  int size;
  int (*remove)(int index);
};
// A table missing from this list makes delete_record do nothing, and it logs nothing either.
constexpr TableSize kTableSizes[] = {
    {DbTable::Channels, kChannelCount, db_delete_channel},
    {DbTable::OwnAddresses, kOwnAddressCount, db_delete_own_address},
    {DbTable::OtherAddresses, kOtherAddressCount, db_delete_other_address},
    {DbTable::Nets, kNetCount, db_delete_net},
};

void delete_record(const DeleteRecord& r) {
  for (const TableSize& t : kTableSizes) {
    if (t.table != r.table) continue;
    // Valid indices run from 0 to size - 1. For example, an index equal to kChannelCount is
    // rejected for Channels, and so is -1; the request is logged and dropped.
    if (r.index < 0 || r.index >= t.size) {
      log_printf("Database request dropped: index %d out of range\n", r.index);
      return;
    }
    // The table values in kTableSizes are distinct, so at most one entry ever matches. The
    // removal's result is ignored.
    t.remove(r.index);
  }
}

// DTM or DBM data go to the queue of their kind of data: text, the last part of a binary
// message, or another part.
void queue_data(const QueueData& d) {
  using Queue = int (*)(const uint8_t* data, int n, const char* destination);
  // Any value of blocks other than Dtm selects the DBM functions. Any form other than Text or
  // BinaryEnded goes to the plain binary queue. For example, Dbm with BinaryEnded selects
  // dbm_queue_binary_ended.
  const bool dtm = d.blocks == DataBlocks::Dtm;
  const Queue queue = d.form == DataForm::Text          ? (dtm ? dtm_queue_text : dbm_queue_text)
                      : d.form == DataForm::BinaryEnded ? (dtm ? dtm_queue_binary_ended : dbm_queue_binary_ended)
                                                        : (dtm ? dtm_queue_binary : dbm_queue_binary);
  // The cut address is held in a local string so that its c_str stays valid for the whole queue
  // call.
  const std::string destination = address_field(d.destination);
  queue(d.data.data(), static_cast<int>(d.data.size()), destination.c_str());
}

// These are two separate tests: Tis and Twas each end the calls their own way, and any other
// ending leaves calls as they are.
void end_calls(CallEnding ending) {
  if (ending == CallEnding::Tis) ale_end_calls_with_tis();
  if (ending == CallEnding::Twas) ale_end_calls_with_twas();
}

// Each action calls this twice, once before (after = false) and once after (after = true), so a
// non-empty line is logged exactly once, on the side its flag names.
void note(const ActionNote& n, bool after) {
  if (!n.line.empty() && n.after == after) log_stamped_line(n.line);
}

// The order is: end earlier calls, write the early note, place the call only when r.call is set,
// then write the late note. The addresses are moved out of the request.
void place_call(PlaceCall& r) {
  end_calls(r.ending);
  note(r.note, false);
  if (r.call) ale_place_call(bounded(std::move(r.addresses)), r.message.c_str());
  note(r.note, true);
}

void clear_link(ClearLink& r) {
  note(r.note, false);
  // With no addresses, no link is terminated, but both notes are still written.
  if (!r.addresses.empty()) ale_terminate_link(bounded(std::move(r.addresses)), r.message.c_str());
  note(r.note, true);
}

void clear_individual(const ClearIndividual& r) {
  // The AQC-ALE state is read once, before the second-word flag is cleared below. It decides both
  // whether the AMD is queued (only outside AQC-ALE) and which log line is written.
  const bool aqc = aqc_rx_word_is_aqc() == 1;
  if (!r.amd.empty() && !aqc) ale_queue_message(r.amd.c_str(), ale_section_push_traffic);
  aqc_set_second_word_flag(0);
  log_stamped_line(aqc ? "RADIO: AQC-ALE INDIVIUAL CLEAR LINK" : "RADIO: ALE INDIVIUAL CLEAR LINK");
  // The link is terminated with the single cut address and an empty message.
  ale_terminate_link(AddressList{address_field(r.address)}, "");
}

// The allcall and anycall forms: a selector names the selective one.
template <class Call>
void special_call(Call& r, bool anycall) {
  // The own address is loaded, if asked for, before earlier calls end and before the early note.
  if (r.load_own_address) ale_load_own_address();
  end_calls(r.ending);
  note(r.note, false);
  // An empty selector gives the global form. A non-empty one, cut to the field, gives the
  // selective form with that selector.
  const std::string selector = address_field(r.selector);
  if (anycall) {
    if (selector.empty()) ale_global_anycall(r.channel, r.text.c_str());
    else ale_selective_anycall(r.channel, selector.c_str(), r.text.c_str());
  } else {
    if (selector.empty()) ale_global_allcall(r.channel, r.text.c_str());
    else ale_selective_allcall(r.channel, selector.c_str(), r.text.c_str());
  }
  note(r.note, true);
}

void amd_message(const SendAmdMessage& r) {
  const bool aqc = r.aqc;
  if (!r.text.empty()) {
    // When not idle, the text goes as a linked AMD, sent to "?@?" when no address was given. When
    // idle, a call with the text goes out only if an address is given. Empty text sends nothing.
    if (ale_is_idle() != 1) {
      const std::string to = r.address.empty() ? "?@?" : address_field(r.address);
      const bool linked = ale_link_state() == ALE_STATE_LINKED_IDLE;
      log_stamped_line(aqc ? (linked ? "RADIO: AQC-ALE AMD MESSAGE SENDING" : "RADIO: AQC-ALE INDIVIDUAL CALL LINK")
                           : (linked ? "RADIO: ALE AMD MESSAGE SENDING" : "RADIO: ALE INDIVIDUAL CALL LINK"));
      aqc_set_second_word_flag(1);
      ale_end_calls_with_tis();
      ale_send_amd_linked(to.c_str(), r.text.c_str());
    } else if (!r.address.empty()) {
      // The "initiated" line is written only while scan is not active; the call itself goes out
      // either way.
      if (db_get_scan_active() != 1)
        log_stamped_line(aqc ? "RADIO: AQC-ALE INDIVIDUAL LINKING CALL INITIATED"
                             : "RADIO: ALE INDIVIDUAL LINKING CALL INITIATED");
      ale_end_calls_with_tis();
      ale_call_address(address_field(r.address).c_str(), r.text.c_str());
    }
  }
  // The counter is set to 0 on every path, even when nothing was sent; the ARQ and data-message
  // paths set it to -1 instead.
  ale_set_amd_retry_counter(0);
}

void arq_text(const SendArqText& r) {
  const bool dbm = r.blocks == DataBlocks::Dbm;
  // Its call waits for an exchange under way to end: so do the blocks, which its return to
  // scan would drop.
  if (ale_hold_text_with_call(dbm, r.destination, r.text)) return;
  xfer_set_dest_address(address_field(r.destination).c_str());
  if (dbm) db_set_dbm_arq();
  else db_set_dtm_arq();
  // Linked TWX is switched on only when it is off, and logged only on that change.
  if (db_get_linked_twx() == 0) {
    db_set_linked_twx(1);
    log_printf("[%s][%s][OPTIONS: LINKED TWX AUTOMATICALLY ENABLED FOR %s]\n", log_time_stamp().c_str(),
               log_current_channel_stamp().c_str(), dbm ? "DBM ARQ" : "DTM ARQ");
  }
  if (dbm) xfer_select_dbm_path();
  else xfer_select_dtm_path();
  ale_set_amd_retry_counter(-1);
  // The text is sent without the trailing newline that data_message appends.
  xfer_send_text(r.text.c_str(), 0);
}

void data_message(const SendDataMessage& r) {
  // With empty text or no address nothing is sent, but the AMD retry counter is still set to -1.
  if (!r.text.empty() && !r.address.empty()) {
    const bool dtm = r.blocks == DataBlocks::Dtm;
    const std::string kind = dtm ? "DTM" : "DBM";
    // A broadcast turns linked TWX off and clears the AQC first-word flag; an ARQ message turns
    // linked TWX on and sets that flag.
    if (r.broadcast) {
      if (db_get_linked_twx() == 1) {
        db_set_linked_twx(0);
        log_stamped_line("OPTIONS: LINKED TWX AUTOMATICALLY DISABLED FOR " + kind + " BRD");
      }
      aqc_set_first_word_flag(0);
      dtm ? db_set_dtm_broadcast() : db_set_dbm_broadcast();
    } else {
      if (db_get_linked_twx() == 0) {
        db_set_linked_twx(1);
        log_stamped_line("OPTIONS: LINKED TWX AUTOMATICALLY ENABLED FOR " + kind + " ARQ");
      }
      aqc_set_first_word_flag(1);
      dtm ? db_set_dtm_arq() : db_set_dbm_arq();
    }
    // The AQC-ALE words of the call carry the acknowledgement choice and "data follows".
    aqc_set_second_word_flag(1);
    const std::string& address = r.address;
    xfer_set_dest_address(address.c_str());
    // When idle, the call goes out before the hold check below, so a call held behind an exchange
    // under way can keep this text.
    if (ale_is_idle() == 1) {
      log_stamped_line(kind + " IMMEDIATE MODE INDIVIDUAL CALL LINK");
      ale_end_calls_with_tis();
      ale_call_address(address.c_str(), "");
    }
    // A call held until an exchange under way ends holds its text too, a broadcast or one that
    // clears the link once sent as well: queued now, its blocks were dropped at the return to
    // scan that ends the exchange, before the call went out.
    if (ale_hold_dialog_text_with_call(
            {{address}, r.text, dtm ? HeldKind::DtmText : HeldKind::DbmText, true, r.broadcast, r.terminate, r.aqc}))
      return;
    // The "message sending" line is logged only when the link is already up and idle.
    if (ale_link_state() == ALE_STATE_LINKED_IDLE)
      log_stamped_line(std::string(r.aqc ? "AQC-ALE " : "ALE ") + kind + " MESSAGE SENDING");
    dtm ? xfer_select_dtm_path() : xfer_select_dbm_path();
    // A newline is appended to the text before it is sent.
    xfer_send_text((r.text + "\n").c_str(), 0);
    // The hook receives r.terminate; what it does with that is up to the hook.
    call_hook(api_state().hooks.clear_when_sent, r.terminate);
  }
  ale_set_amd_retry_counter(-1);
}

void enter_linked(const EnterLinked& r) {
  // With only_when_stopped set, the request is ignored unless scanning has stopped.
  if (r.only_when_stopped && ale_link_state() != ALE_STATE_SCANNING_STOPPED) return;
  // A remote name first goes to the data-link hook, then the modem path is selected for transfers.
  if (!r.remote.empty()) {
    call_hook(api_state().hooks.data_link_remote, r.remote);
    xfer_select_modem_path();
  }
  // Radio control is told of the link before the link state enters linked; the note is logged
  // last.
  radio_on_linked();
  ale_enter_linked();
  if (!r.note.empty()) log_stamped_line(r.note);
}

void file_transfer(const PrepareFileTransfer& r) {
  // A route other than Dbm or Modem leaves the file path's carrier as it was.
  if (r.route == FileRoute::Dbm) {
    xfer_use_dbm_for_ftp();
    ale_set_amd_retry_counter(-1);  // a file send ends an armed automatic AMD retry
  } else if (r.route == FileRoute::Modem) {
    xfer_use_modem_for_ftp();
  }
  // An empty path or destination keeps the one already set, and a send is requested only when
  // r.send is set.
  if (!r.path.empty()) xfer_set_file_path(r.path.c_str());
  if (!r.destination.empty()) xfer_set_dest_address(address_field(r.destination).c_str());
  if (r.send) xfer_request_send();
}

// The order's fields as the AQC-ALE sender takes them (at most 16 addresses).
AqcOrderRequest aqc_request(const AqcOrderFields& o) {
  // Addresses beyond kAqcRequestAddressesMax are dropped silently. The same two fields fill both
  // the channel and the slot parts; which part is used depends on the order that reads it.
  AqcOrderRequest r;
  for (const std::string& a : o.addresses) {
    if (r.count >= kAqcRequestAddressesMax) break;
    r.addresses[static_cast<std::size_t>(r.count++)] = a;
  }
  r.ack = o.ack;
  r.channel.channel = o.channel_or_slot;
  r.channel.rx_mode = o.rx_mode_or_width;
  r.channel.tx_mode = o.tx_mode;
  r.channel.rx_hz = o.rx_freq_hz;
  r.channel.tx_hz = o.tx_freq_hz;
  r.slot = o.channel_or_slot;
  r.slot_value = o.rx_mode_or_width;
  return r;
}

void aqc_order(const AqcOrder& order) {
  const AqcOrderFields& o = order.fields;
  // Empty when the order carries no addresses; the single-address orders then pass an empty
  // string.
  const std::string first = o.addresses.empty() ? "" : o.addresses.front();
  switch (order.kind) {
    case AqcOrderKind::DictionaryAmd: {
      // The pointers refer to o.addresses' own strings and stay valid only for the call below.
      std::vector<const char*> list;
      for (const std::string& a : o.addresses) list.push_back(a.c_str());
      aqc_set_second_word_flag(1);
      aqc_call_with_amd(list.data(), static_cast<int>(list.size()), order.coded.c_str(), o.ack);
      break;
    }
    case AqcOrderKind::ChannelCommand: aqc_send_channel_command(aqc_request(o)); break;
    case AqcOrderKind::SlotAssignment: aqc_send_slot_assignment(aqc_request(o)); break;
    case AqcOrderKind::AckRequest: aqc_send_req(first.c_str()); break;
    case AqcOrderKind::TerminateOther: aqc_terminate_other(first.c_str()); break;
    case AqcOrderKind::AckConfirm: aqc_send_ack(); break;
    case AqcOrderKind::TerminateOwn: aqc_terminate_own(); break;
  }
}

}  // namespace

void api_dispatch_timer(TimerOwner owner, int n) {
  switch (owner) {
    case TimerOwner::Link: ale_link_event(n); break;
    case TimerOwner::VoiceId: ale_voice_id_due(); break;
    // Radio control tells its own timers apart: its ports' and its set-up steps'.
    case TimerOwner::Radio:
      // The serial queue is offered the number first, and the set-up steps only when the queue
      // does not claim it; a number neither claims is logged.
      if (!serial_queue_route_timer(n) && !radio_timer_step(n)) log_printf("UNKNOWN TIMER EVENT ID %d\n", n);
      break;
    case TimerOwner::LqaAgeing:
      // Entries are aged before the sounding schedule runs, so the schedule sees this minute's
      // ageing.
      db_age_minute();
      db_run_sounding_schedule();
      break;
    case TimerOwner::RemoteReply: ale_remote_command_reply(n); break;
    case TimerOwner::AmdRetry: ale_amd_auto_retry_send(); break;
    // Through the state machine, which keys only while the frame it keyed for is still to go.
    case TimerOwner::KeyTransmitter: ale_sm_key_transmitter(); break;
    case TimerOwner::FileTransferReport: xfer_report_timer(); break;
  }
}

// The request is taken non-const because several handlers move its address lists out.
void api_dispatch(EngineRequest& request) {
  std::visit(
      Overloaded{
          [](PlaceCall& r) { place_call(r); },
          [](ClearLink& r) { clear_link(r); },
          [](ClearIndividual& r) { clear_individual(r); },
          [](Allcall& r) { special_call(r, false); },
          [](Anycall& r) { special_call(r, true); },
          [](SendAmd& r) { ale_send_amd(bounded(std::move(r.addresses)), r.text.c_str()); },
          [](SendAmdMessage& r) { amd_message(r); },
          [](HostAmd& r) { call_hook(api_state().hooks.host_amd, r.text); },
          [](SetCalledList& r) { ale_set_called_list(r.addresses); },
          [](SendArqText& r) { arq_text(r); },
          [](PrepareFileTransfer& r) { file_transfer(r); },
          [](AqcOrder& r) { aqc_order(r); },
          [](SendDataMessage& r) { data_message(r); },
          [](SendModemText& r) { call_hook(api_state().hooks.modem_text, r); },
          [](EnterLinked& r) { enter_linked(r); },
          [](DataBarSend& r) { call_hook(api_state().hooks.data_bar_send, r); },
          [](QueueData& r) { queue_data(r); },
          // Queued transfers and the link notices they follow.
          [](QueueTransfer& r) { call_hook(api_state().hooks.queued_transfer, r); },
          [](TransferNotice& r) {
            // LinkUp maps to 0, LinkDown to 1, and any other notice to 2.
            const int event = r.notice == LinkNotice::LinkUp ? 0 : r.notice == LinkNotice::LinkDown ? 1 : 2;
            call_hook(api_state().hooks.transfer_event, event);
          },
          [](SendFile& r) { xfer_send_file(address_field(r.destination), r.path); },
          [](StoreChannel& r) { db_add_channel(r.record); },
          [](AddOwnAddress& r) { db_add_own_address(address_field(r.address).c_str()); },
          [](AddOtherAddress& r) {
            // Only the address is cut to its field; the learned flag and times pass as given.
            db_add_other_address(address_field(r.address).c_str(), r.learned, r.twr_ms, r.tt_ms);
          },
          [](StoreNet& r) { db_store_net(r.record); },
          [](DeleteRecord& r) { delete_record(r); },
          [](StartScanning&) { ale_link_event(EV_START_SCAN); },
          [](StopScanning&) { ale_link_event(EV_STOP_SCAN); },
          [](ToggleScanning&) { ale_link_event(EV_TOGGLE_SCANNING); },
          [](AbortLink&) { ale_abort(); },
          [](VoiceDetected&) { ale_link_event(EV_VOICE_DETECTED); },
          [](ResetModem&) { ale_reset_modem(); },
          [](SoundOutputLost& r) { ale_transmission_cut(r.keying_refused); },
          [](TransmissionCut& r) { ale_transmission_cut(r.keying_refused); },
          [](SoundDeviceChanged& r) {
            // The transmission is cut only when the device was lost, but the status bar is
            // refreshed on every change.
            if (r.lost) ale_transmission_cut();
            ale_refresh_status_bar();
          },
      },
      request);
}

void engine_request_wait(EngineRequest request) {
  api_note_asked(request);
  uint64_t ticket = 0;
  // The ticket starts at 0 and is passed by pointer so the hand-over can fill it in.
  const HandOver how = engine_hand_over_post(WaitedRequest{0, request}, &ticket);
  // Any result other than Here or Queued returns at once, without running or waiting.
  if (how == HandOver::Here) {
    // Run here as the worker would run it: what it posts is the engine's own.
    const EngineItemScope scope;
    api_dispatch(request);
  } else if (how == HandOver::Queued) {
    engine_hand_over_wait(ticket);
  }
}

// The ticket is marked in a destructor so that it is also marked when api_dispatch leaves by an
// exception.
void api_run_waited(WaitedRequest& waited) {
  // Marked run however the request ends, so its caller never waits on.
  struct Done {
    uint64_t ticket;
    ~Done() { engine_hand_over_done(ticket); }
  } done{waited.ticket};
  api_dispatch(waited.request);
}

}  // namespace vesk
