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

struct TimerRouteRow {
  int first, last;
  TimerRoute route;
};

// Timer numbers and their owners; a number in no row is unknown.
constexpr TimerRouteRow kTimerRoutes[] = {
    {1, 1, TimerRoute::Nothing},
    {EV_INITIATE_FRAME, EV_INITIATE_GROUP_CALL, TimerRoute::LinkStateMachine},
    {EV_INITIATE_ALLCALL, EV_START_SCAN, TimerRoute::LinkStateMachine},
    {EV_SCAN_TIMER, EV_KEYUP_TIMER, TimerRoute::LinkStateMachine},
    {EV_VOICE_ID_TIMER, EV_VOICE_ID_TIMER, TimerRoute::VoiceId},
    {EV_TWACK_TIMER, EV_TWACK_RESP_TIMER, TimerRoute::LinkStateMachine},
    {EV_RADIO_TIMEOUT, EV_RADIO_TIMEOUT, TimerRoute::RadioPort},
    {EV_RADIO_SCAN_COMMAND_SENT, EV_INACTIVITY_TIMEOUT, TimerRoute::LinkStateMachine},
    {EV_LQA_AGE_TIMER, EV_LQA_AGE_TIMER, TimerRoute::LqaAgeing},
    {EV_RADIO_CONFIG_TIMER, EV_SKANTI_TX_POLL_TIMER, TimerRoute::RadioPort},
    {EV_RADIO_TX_POLL_TIMER, EV_RADIO_TX_POLL_TIMER, TimerRoute::RadioKeepAlive},
    {EV_ATU_TIMEOUT, EV_ATU_CONFIG_TIMER, TimerRoute::TunerPort},
    {EV_ANT_TIMEOUT, EV_ANT_SPARE_TIMER, TimerRoute::AntennaSwitchPort},
    {EV_TNC_TIMEOUT, EV_TNC_SPARE_TIMER, TimerRoute::TncPort},
    {EV_AMD_REMOTE_PROTOCOL_NOT_SUPPPORTED_TIMER, EV_AMD_REMOTE_MILMODEM_ERROR_TIMER, TimerRoute::RemoteCommandReply},
    {EV_SGC_SETUP_BREAK_TIMER, EV_SGC_MEMORIES_PROMPT_TIMER, TimerRoute::SgcSetupStep},
    {EV_AMD_RETRY_TIMER, EV_AMD_RETRY_TIMER, TimerRoute::AmdRetry},
    {EV_KEY_TRANSMITTER_TIMER, EV_KEY_TRANSMITTER_TIMER, TimerRoute::KeyTransmitter},
    {EV_ALK_FREQ_LOAD_TIMER, EV_ALK_FREQ_LOAD_TIMER, TimerRoute::DelayedFrequencyLoad},
    {EV_ALK_MEMORY_TIMER, EV_ALK_MEMORY_TIMER, TimerRoute::MemoriesPrompt},
    {EV_RADIO_EMULATION_TIMEOUT, EV_RADIO_EMULATION_SPARE_TIMER, TimerRoute::EmulationPort},
    {EV_XFER_REPORT_TIMER, EV_XFER_REPORT_TIMER, TimerRoute::FileTransferReport},
    {EV_SERIAL_SEQUENCE_TIMER, EV_SERIAL_SEQUENCE_TIMER, TimerRoute::RadioPort},
};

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

TimerRoute api_timer_route(int event_number) {
  for (const auto& row : kTimerRoutes)
    if (event_number >= row.first && event_number <= row.last) return row.route;
  return TimerRoute::Unknown;
}

void api_dispatch_timer(int n) {
  switch (api_timer_route(n)) {
    case TimerRoute::Nothing: break;
    case TimerRoute::LinkStateMachine: ale_link_event(n); break;
    case TimerRoute::VoiceId: ale_voice_id_due(); break;
    case TimerRoute::RadioPort:
    case TimerRoute::TunerPort:
    case TimerRoute::AntennaSwitchPort:
    case TimerRoute::TncPort:
    case TimerRoute::EmulationPort: serial_queue_route_timer(n); break;
    case TimerRoute::FileTransferReport: xfer_report_timer(); break;
    case TimerRoute::LqaAgeing:
      db_age_minute();
      db_run_sounding_schedule();
      break;
    case TimerRoute::AmdRetry: ale_amd_auto_retry_send(); break;
    // Through the state machine, which keys only while the frame it keyed for is still to go.
    case TimerRoute::KeyTransmitter: ale_sm_key_transmitter(); break;
    case TimerRoute::RemoteCommandReply: ale_remote_command_reply(n); break;
    case TimerRoute::RadioKeepAlive:
    case TimerRoute::SgcSetupStep:
    case TimerRoute::DelayedFrequencyLoad:
    case TimerRoute::MemoriesPrompt: radio_timer_step(n); break;
    case TimerRoute::Unknown: log_printf("UNKNOWN TIMER EVENT ID %d\n", n); break;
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
