// The request types: what other threads ask the engine to do, one struct per operation, each
// with the fields it needs (ale/engine/requests.h posts them).
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "db/ale_chars.h"
#include "db/database.h"

namespace vesk {

inline constexpr int kApiMaxAddresses = 20;

// A call to the addresses (one station, a net or a group), with an AMD text or none.
struct PlaceCall {
  AddressList addresses;
  std::string message;
};
// The link to the addresses cleared, with an AMD text or none.
struct ClearLink {
  AddressList addresses;
  std::string message;
};
// An allcall or anycall on a channel; a selective one names its selector (one or two
// characters), a global one none.
struct Allcall {
  int channel = 0;
  std::string selector;
  std::string text;
};
struct Anycall {
  int channel = 0;
  std::string selector;
};
struct SendAmd {
  AddressList addresses;
  std::string text;
};
// Data for the DTM or DBM block queues: text, binary, or binary followed by a null block of
// its own (both queued or neither).
enum class DataBlocks { Dtm, Dbm };
enum class DataForm { Text, Binary, BinaryEnded };
struct QueueData {
  DataBlocks blocks = DataBlocks::Dbm;
  DataForm form = DataForm::Text;
  std::string destination;
  std::vector<uint8_t> data;
};
// A message for the queued-transfer layer to deliver over the data link.
struct QueueTransfer {
  std::string destination;
  std::vector<uint8_t> data;
  int priority = 0;
};
// A file sent to the destination by the selected data path.
struct SendFile {
  std::string destination;
  std::string path;
};
// The database's tables changed on the worker.
struct StoreChannel {
  ChannelRecord record;
};
struct AddOwnAddress {
  std::string address;
};
struct AddOtherAddress {
  std::string address;
  int learned = 0;
  int twr_ms = 0;
  int tt_ms = 0;
};
struct StoreNet {
  NetRecord record;
};
enum class DbTable { Channels, OwnAddresses, OtherAddresses, Nets };
struct DeleteRecord {
  DbTable table = DbTable::Channels;
  int index = 0;
};
// Scanning: each raises its event in the link state machine.
struct StartScanning {};
struct StopScanning {};
struct ToggleScanning {};
// KILL: the link and everything under way abandoned.
struct AbortLink {};
// What the link tells the queued-transfer layer.
enum class LinkNotice { LinkUp, LinkDown, CallFailed };
struct TransferNotice {
  LinkNotice notice = LinkNotice::LinkUp;
};
struct VoiceDetected {};

using EngineRequest =
    std::variant<PlaceCall, ClearLink, Allcall, Anycall, SendAmd, QueueData, QueueTransfer, SendFile, StoreChannel,
                 AddOwnAddress, AddOtherAddress, StoreNet, DeleteRecord, StartScanning, StopScanning, ToggleScanning,
                 AbortLink, TransferNotice, VoiceDetected>;

}  // namespace vesk
