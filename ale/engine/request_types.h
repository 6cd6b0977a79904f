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

// How the calls that follow end: unchanged, THIS IS, or THIS WAS.
enum class CallEnding { Unchanged, Tis, Twas };
// The operator's record of an action: a stamped line the worker logs with it, before the
// action or after it (the window's wording); none when empty.
struct ActionNote {
  std::string line{};
  bool after = false;
};

// A call to the addresses (one station, a net or a group), with an AMD text or none, ending as
// asked. `call` false: the ending and the note only (a call the window refused).
struct PlaceCall {
  AddressList addresses{};
  std::string message{};
  CallEnding ending = CallEnding::Unchanged;
  ActionNote note{};
  bool call = true;
};
// The link to the addresses cleared, with an AMD text or none (no addresses: the note only).
struct ClearLink {
  AddressList addresses{};
  std::string message{};
  ActionNote note{};
};
// The window's individual clear: its AMD text goes as traffic of the link (not when the link
// runs in AQC-ALE signalling) and the link to the address is cleared, in one action.
struct ClearIndividual {
  std::string address{};
  std::string amd{};
};
// An allcall or anycall on a channel; a selective one names its selector (one or two
// characters), a global one none. `load_own_address`: the channel's own address loaded first.
struct Allcall {
  int channel = 0;
  std::string selector{};
  std::string text{};
  CallEnding ending = CallEnding::Unchanged;
  bool load_own_address = false;
  ActionNote note{};
};
struct Anycall {
  int channel = 0;
  std::string selector{};
  std::string text{};
  CallEnding ending = CallEnding::Unchanged;
  bool load_own_address = false;
  ActionNote note{};
};
struct SendAmd {
  AddressList addresses{};
  std::string text{};
};
// The Send AMD dialog's text: sent inside the link under way, or, while idle, carried by a
// call to the address; either way the automatic AMD retry is armed. `aqc`: AQC-ALE wording.
struct SendAmdMessage {
  std::string address{};
  std::string text{};
  bool aqc = false;
};
// The host port's AMD: sent to its current address at once when the link is up, kept by the
// host port for the link otherwise (the look and the send in one action).
struct HostAmd {
  std::string text{};
};
// The called list that the next call names.
struct SetCalledList {
  AddressList addresses{};
};
// Data for the DTM or DBM block queues: text, binary, or binary followed by a null block of
// its own (both queued or neither).
enum class DataBlocks { Dtm, Dbm };
enum class DataForm { Text, Binary, BinaryEnded };
struct QueueData {
  DataBlocks blocks = DataBlocks::Dbm;
  DataForm form = DataForm::Text;
  std::string destination{};
  std::vector<uint8_t> data{};
};
// A message for the queued-transfer layer to deliver over the data link.
struct QueueTransfer {
  std::string destination{};
  std::vector<uint8_t> data{};
  int priority = 0;
};
// A file sent to the destination by the selected data path.
struct SendFile {
  std::string destination{};
  std::string path{};
};
// A text sent with acknowledgement as DTM or DBM blocks to the destination (linked TWX turned
// on for it, the automatic AMD retry ended).
struct SendArqText {
  DataBlocks blocks = DataBlocks::Dbm;
  std::string destination{};
  std::string text{};
};
// The window's DTM or DBM message to the address, with acknowledgement or as a broadcast: the
// station calls the address first while idle; `terminate`: the link is cleared once the
// message is sent; `aqc`: AQC-ALE wording.
struct SendDataMessage {
  DataBlocks blocks = DataBlocks::Dbm;
  std::string address{};
  std::string text{};
  bool broadcast = false;
  bool terminate = false;
  bool aqc = false;
};
// A text sent by the serial-tone modem path to the destination (on the FED-STD-1052 link while
// idle: in an immediate-call request that calls it first; while linked with another station, or
// receiving from one, it waits in the transfer queue). `broadcast`: without acknowledgement.
struct SendModemText {
  std::string destination{};
  std::string text{};
  bool broadcast = false;
};
// The link entered by hand (the serial-tone dialogs' immediate link, the data bar's MIL-STD
// broadcast): `remote`, when given, is the data link's remote address, with the modem path
// chosen; `only_when_stopped`: only while scanning is stopped; `note` logged after.
struct EnterLinked {
  std::string remote{};
  bool only_when_stopped = false;
  std::string note{};
};
// The window's data bar: its text to the address in the chosen mode (AMD, DTM, DBM, TNC or the
// FED-STD-1052 modem), checked and sent by the window's layer on the worker.
enum class DataBarMode { None = -1, Amd = 0, Dtm = 1, Dbm = 2, Tnc = 3, Fs1052 = 4 };
struct DataBarSend {
  std::string address{};
  std::string text{};
  DataBarMode mode = DataBarMode::Amd;
  bool broadcast = false;
};
// A file transfer's set-up: the route (left as it is, DBM blocks, or the serial-tone modem),
// the file and the destination (each kept when empty), and `send`: the transfer asked for.
enum class FileRoute { Kept, Dbm, Modem };
struct PrepareFileTransfer {
  std::string destination{};
  std::string path{};
  FileRoute route = FileRoute::Kept;
  bool send = false;
};
// An AQC-ALE order: the fields each kind uses (the window's order dialogs).
enum class AqcOrderKind {
  DictionaryAmd,     // the coded text to the addresses
  ChannelCommand,    // meet me, channel definition: the channel and its frequencies
  SlotAssignment,    // the slot and its width
  AckRequest,        // an operator acknowledgement asked of the one address
  TerminateOther,    // the one address's link ended
  AckConfirm,        // the operator's acknowledgement
  TerminateOwn,      // this station's link ended
};
// What the order dialogs fill in: the called addresses, the acknowledgement asked, and the
// channel (its number, modes and frequencies) or the slot (its number and width).
struct AqcOrderFields {
  AddressList addresses{};
  int ack = 0;
  int channel_or_slot = 0;
  int rx_mode_or_width = 0;
  int tx_mode = 0;
  int rx_freq_hz = 0;
  int tx_freq_hz = 0;
};
struct AqcOrder {
  AqcOrderKind kind = AqcOrderKind::AckConfirm;
  AqcOrderFields fields{};
  std::string coded{};  // the dictionary AMD's coded text
};
// The database's tables changed on the worker.
struct StoreChannel {
  ChannelRecord record{};
};
struct AddOwnAddress {
  std::string address{};
};
struct AddOtherAddress {
  std::string address{};
  int learned = 0;
  int twr_ms = 0;
  int tt_ms = 0;
};
struct StoreNet {
  NetRecord record{};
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
// The modem's receive and transmit state reset (the link's event).
struct ResetModem {};
// The sound output is lost: what keys or sends is ended (`keying_refused`: a keying was refused
// for it just now).
struct SoundOutputLost {
  bool keying_refused = false;
};
// The station's transmission was ended from outside its course (the operator's unkey, the
// options reset, `keying_refused`: the radio refused the key): a call or sounding under way ends
// as cut.
struct TransmissionCut {
  bool keying_refused = false;
};
// A sound device was lost or came back: the status shows it, and a lost device (output or
// input) ends what sends.
struct SoundDeviceChanged {
  bool lost = false;
};

using EngineRequest =
    std::variant<PlaceCall, ClearLink, ClearIndividual, Allcall, Anycall, SendAmd, SendAmdMessage, HostAmd,
                 SetCalledList, QueueData, QueueTransfer, SendFile, SendArqText, SendDataMessage, SendModemText, PrepareFileTransfer, AqcOrder,
                 EnterLinked, DataBarSend,
                 StoreChannel, AddOwnAddress, AddOtherAddress, StoreNet, DeleteRecord, StartScanning, StopScanning,
                 ToggleScanning, AbortLink, TransferNotice, VoiceDetected, ResetModem, SoundOutputLost,
                 TransmissionCut, SoundDeviceChanged>;

}  // namespace vesk
