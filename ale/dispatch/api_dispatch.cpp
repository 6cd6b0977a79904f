// The engine's dispatcher: see api_dispatch.h.
#include "ale/dispatch/api_dispatch.h"

#include <algorithm>
#include <string>
#include <utility>
#include <variant>

#include "ale/engine/requests.h"
#include "ale/engine/timer.h"
#include "ale/link/amd_retry.h"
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
#include "db/lqa.h"
#include "db/scan.h"
#include "db/tables.h"
#include "platform/hook.h"
#include "radio/serial_queue.h"
#include "radio/timer_steps.h"

namespace vesk {

namespace {

template <class... Handlers>
struct Overloaded : Handlers... {
  using Handlers::operator()...;
};
template <class... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;

// Addresses come from other threads and programs: each is cut to its field and the list bounded.
AddressList bounded(AddressList addresses) {
  if (addresses.size() > static_cast<std::size_t>(kApiMaxAddresses)) addresses.resize(kApiMaxAddresses);
  for (std::string& a : addresses)
    if (a.size() > kAddressFieldSize - 1) a.resize(kAddressFieldSize - 1);
  return addresses;
}

std::string address_field(std::string address) {
  if (address.size() > kAddressFieldSize - 1) address.resize(kAddressFieldSize - 1);
  return address;
}

struct TableSize {
  DbTable table;
  int size;
  int (*remove)(int index);
};
constexpr TableSize kTableSizes[] = {
    {DbTable::Channels, kChannelCount, db_delete_channel},
    {DbTable::OwnAddresses, kOwnAddressCount, db_delete_own_address},
    {DbTable::OtherAddresses, kOtherAddressCount, db_delete_other_address},
    {DbTable::Nets, kNetCount, db_delete_net},
};

void delete_record(const DeleteRecord& r) {
  for (const TableSize& t : kTableSizes) {
    if (t.table != r.table) continue;
    if (r.index < 0 || r.index >= t.size) {
      log_printf("Database request dropped: index %d out of range\n", r.index);
      return;
    }
    t.remove(r.index);
  }
}

// DTM or DBM data go to the queue of their kind of data: text, the last part of a binary
// message, or another part.
void queue_data(const QueueData& d) {
  using Queue = int (*)(const uint8_t* data, int n, const char* destination);
  const bool dtm = d.blocks == DataBlocks::Dtm;
  const Queue queue = d.form == DataForm::Text          ? (dtm ? dtm_queue_text : dbm_queue_text)
                      : d.form == DataForm::BinaryEnded ? (dtm ? dtm_queue_binary_ended : dbm_queue_binary_ended)
                                                        : (dtm ? dtm_queue_binary : dbm_queue_binary);
  const std::string destination = address_field(d.destination);
  queue(d.data.data(), static_cast<int>(d.data.size()), destination.c_str());
}

}  // namespace

void api_dispatch_timer(TimerOwner owner, int n) {
  switch (owner) {
    case TimerOwner::Link: ale_link_event(n); break;
    case TimerOwner::VoiceId: ale_voice_id_due(); break;
    // Radio control tells its own timers apart: its ports' and its set-up steps'.
    case TimerOwner::Radio:
      if (!serial_queue_route_timer(n) && !radio_timer_step(n)) log_printf("UNKNOWN TIMER EVENT ID %d\n", n);
      break;
    case TimerOwner::LqaAgeing:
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

void api_dispatch(EngineRequest& request) {
  std::visit(
      Overloaded{
          [](PlaceCall& r) { ale_place_call(bounded(std::move(r.addresses)), r.message.c_str()); },
          [](ClearLink& r) { ale_terminate_link(bounded(std::move(r.addresses)), r.message.c_str()); },
          [](Allcall& r) {
            if (r.selector.empty()) ale_global_allcall(r.channel, r.text.c_str());
            else ale_selective_allcall(r.channel, address_field(r.selector).c_str(), r.text.c_str());
          },
          [](Anycall& r) {
            if (r.selector.empty()) ale_global_anycall(r.channel, "");
            else ale_selective_anycall(r.channel, address_field(r.selector).c_str(), "");
          },
          [](SendAmd& r) { ale_send_amd(bounded(std::move(r.addresses)), r.text.c_str()); },
          [](QueueData& r) { queue_data(r); },
          // Queued transfers and the link notices they follow.
          [](QueueTransfer& r) { call_hook(api_state().hooks.queued_transfer, r); },
          [](TransferNotice& r) {
            const int event = r.notice == LinkNotice::LinkUp ? 0 : r.notice == LinkNotice::LinkDown ? 1 : 2;
            call_hook(api_state().hooks.transfer_event, event);
          },
          [](SendFile& r) { xfer_send_file(address_field(r.destination), r.path); },
          [](StoreChannel& r) { db_add_channel(r.record); },
          [](AddOwnAddress& r) { db_add_own_address(address_field(r.address).c_str()); },
          [](AddOtherAddress& r) {
            db_add_other_address(address_field(r.address).c_str(), r.learned, r.twr_ms, r.tt_ms);
          },
          [](StoreNet& r) { db_store_net(r.record); },
          [](DeleteRecord& r) { delete_record(r); },
          [](StartScanning&) { ale_link_event(EV_START_SCAN); },
          [](StopScanning&) { ale_link_event(EV_STOP_SCAN); },
          [](ToggleScanning&) { ale_link_event(EV_TOGGLE_SCANNING); },
          [](AbortLink&) { ale_abort(); },
          [](VoiceDetected&) { ale_link_event(EV_VOICE_DETECTED); },
      },
      request);
}

void engine_request_wait(EngineRequest request) {
  engine_call([&request] { api_dispatch(request); });
}

}  // namespace vesk
