// The data link's items on the engine's queue.
//
// The FED-STD-1052 link sits above the engine (datalink/) and runs on the engine's worker: its
// work (the operations, received bytes, the end of its own transmissions, the ticks at which it
// acts) and the indications it raises are posted to the engine's queue as the types below, in
// order with everything else, and the worker hands each to the link's binding through
// DataLinkQueueHooks. The engine reads none of their fields.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

namespace vesk {

// The ten stored configuration values, in their stored order.
struct DataLinkConfigure {
  std::array<int32_t, 10> values{};
};
// A message for the link to send (priority, the caller's id, broadcast flag).
struct DataLinkSend {
  std::vector<uint8_t> data;
  int priority = 0;
  int id = 0;
  int broadcast = 0;
};
struct DataLinkAddress {
  enum Which { Own, Remote } which = Own;
  std::string text;
};
// CallFailed: an ALE call failed; an inactive link fails the messages that wait for it.
enum class DataLinkControl { Enable, Disable, Reset, CallFailed, NewLink, Kill };
// The modem found a new transmission.
struct DataLinkRxBegin {};
struct DataLinkRxByte {
  uint8_t byte = 0;
};
// The modem has sent a transmission the link started: played to its end (`whole`), or cut
// short with those queued behind it.
struct DataLinkTxComplete {
  bool whole = true;
};
// The modem can no longer send (why: the reason the line gives).
struct DataLinkModemWithdrawn {
  std::string why;
};
// The tick at which the link acts has come.
struct DataLinkTicksDue {};

using DataLinkRequest = std::variant<DataLinkConfigure, DataLinkSend, DataLinkAddress, DataLinkControl, DataLinkRxBegin,
                                     DataLinkRxByte, DataLinkTxComplete, DataLinkModemWithdrawn, DataLinkTicksDue>;

// Work for the link: the ticks counted before it was posted are played on the link first, so
// ticks and work reach the link in the order they came.
struct DataLinkWork {
  uint64_t ticks_before = 0;
  DataLinkRequest request;
};

// What the link reports (a link made or cleared, a message received, confirmed or failed);
// `type` is the link's own indication number.
struct DataLinkIndication {
  int type = 0;
  int value = 0;        // priority
  int id = 0;           // the message's id: this station's, or the peer's
  int done = 0;         // progress: bytes acknowledged, or received in order
  int total = 0;        // the message's bytes
  int first_byte = -1;  // a confirmed message's first byte: what kind of payload it was
  bool last_part_aired = false;  // a failed message: its last part had gone on the air (the peer may hold it)
  std::vector<uint8_t> data;
  std::string first;   // the remote address (a connect indication: the frame's destination)
  std::string second;  // the own address (a connect indication: the frame's source)
};

// Where the worker hands the link's items; bound by the station's wiring.
struct DataLinkQueueHooks {
  std::function<void(DataLinkWork& work)> work;
  std::function<void(DataLinkIndication& indication)> indication;
};

DataLinkQueueHooks& data_link_queue_hooks();

}  // namespace vesk
