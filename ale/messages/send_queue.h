// Sending data messages: cutting a message into DTM or DBM blocks that fit the configured
// maximum frame time, four send queues (DTM text, DTM binary, DBM text, DBM binary), and the
// sending side of ARQ: one block of each type waits for its acknowledgement, is handed to the
// link again until acknowledged or until the retries are used up, and is released by the
// matching acknowledgement. The link state machine drives the sending while linked.
//
// A message enters its queue whole or not at all: one that does not fit is refused with a log
// line and changes no toggle. All functions run on the engine worker thread.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ale/frames/message_block.h"

namespace vesk {

struct LockedQueue;

inline constexpr int kSendQueueSize = 100;
inline constexpr int kSendQueueLowWater = 5;  // fewer free entries than this: "nearly full"

enum SendQueueIndex : int { SEND_DTM_TEXT = 0, SEND_DTM_BINARY = 1, SEND_DBM_TEXT = 2, SEND_DBM_BINARY = 3 };

// What the send queues tell the station; the station's wiring binds it.
struct SendQueueHooks {
  // A message to `address` has been sent (its last block acknowledged, or sent as a broadcast).
  // Empty: the message-sent line only.
  std::function<void(const char* address)> message_sent;
  // A block has been queued as traffic for `address`: the link sends it in a linked AMD frame.
  // `asks_ack`: the block is sent with ARQ, so each station's reply carries its acknowledgement.
  std::function<void(const char* address, bool asks_ack)> send_traffic;
  // The stations that must each acknowledge a block sent to `address`: the linked members
  // when it is a net; none (one acknowledgement is enough) otherwise.
  std::function<std::vector<std::string>(const char* address)> acks_expected;
  // Whether `sender`'s acknowledgement counts for a block sent to `address` (unbound: the
  // sender is the address).
  std::function<bool(const char* address, const char* sender)> answers_for;
  // The members of the net `address` whose acknowledgement `sender`'s does not stand for: in
  // AQC-ALE one member answers for a net while the others keep silent, so whether they showed
  // the block is not known (unbound: none).
  std::function<std::vector<std::string>(const char* address, const char* sender)> unconfirmed_by;
};

struct SendQueueState {
  SendQueueState() = default;
  ~SendQueueState();
  SendQueueState(const SendQueueState&) = delete;
  SendQueueState& operator=(const SendQueueState&) = delete;

  std::array<LockedQueue*, 4> queues{};
  MessageBlock* waiting_dtm = nullptr;
  MessageBlock* waiting_dbm = nullptr;
  // The queue whose message has blocks taken and more to come, for each type (DTM, DBM); -1:
  // none. Its next block goes before any other message's.
  std::array<int, 2> continuing{-1, -1};
  int dtm_retries = 0;
  int dbm_retries = 0;
  std::array<int, 4> block_toggle{};
  std::array<int, 4> message_toggle{};
  SendQueueHooks hooks;
};

SendQueueState& send_queue_state();

// The block lengths a message of `n` bytes is cut into, with maximum frame time `t` seconds.
std::vector<int> dtm_text_block_lengths(int n, int t);
std::vector<int> dtm_binary_block_lengths(int n, int t);
std::vector<int> dbm_text_block_lengths(int n, int t);
std::vector<int> dbm_binary_block_lengths(int n, int t);

// Cut `n` bytes into blocks and queue them (n = 0 queues one null block). 1 when fewer than 5
// of the queue's entries are free afterwards, 0 otherwise, -1 when the message was refused
// (it does not fit the free entries; nothing was queued). The blocks go to `destination`, or
// when it is null to the transfer destination (xfer_dest_address).
int dtm_queue_text(const uint8_t* text, int n, const char* destination = nullptr);
int dtm_queue_binary(const uint8_t* data, int n, const char* destination = nullptr);
int dbm_queue_text(const uint8_t* text, int n, const char* destination = nullptr);
int dbm_queue_binary(const uint8_t* data, int n, const char* destination = nullptr);
// The same for a binary message followed by a null block of its own (the receiver hands the
// message on at once), both or neither.
int dtm_queue_binary_ended(const uint8_t* data, int n, const char* destination = nullptr);
int dbm_queue_binary_ended(const uint8_t* data, int n, const char* destination = nullptr);
// 1 when a binary DBM message of `n` bytes and its null block fit the free entries of their
// queue now; otherwise the refusal is logged and the result is 0.
int dbm_binary_ended_fits(int n);

// One send step (LINKED IDLE, on the send poll timer with no traffic pending).
void dtm_dbm_send_next();
// Acknowledgement matches (from the receivers): an acknowledgement of the waiting block's
// toggles was heard; whose it is, its frame's end tells.
void dtm_ack_received(int header);
void dbm_ack_received(int header);
// The frame that brought the acknowledgements heard since the last call ended, sent by `sender`
// (empty: not known): a block to one station counts as sent when the acknowledgement came from
// that station; from another, or from a sender not known, it is repeated as unanswered.
void dtm_dbm_frame_acks_from(const char* sender);
// The reply that carried the acknowledgements heard since the last call came from `caller`: a
// block sent to a net counts as sent once every member expected has acknowledged it.
void dtm_dbm_acks_from(const char* caller);
void dtm_dbm_queues_init();
// The waiting blocks composed into the frame on the air: its transmission ended whole (they
// count as aired), or it was cut short or a new frame begins (they do not).
void dtm_dbm_transmission_complete();
void dtm_dbm_transmission_cut();
// A message whose unsent blocks were dropped.
struct DroppedMessage {
  const char* type;  // "DTM" or "DBM"
  std::string destination;
  bool aired = false;  // its last block went on the air whole: sent, its acknowledgement missing
  // A net's block waiting for its members' acknowledgements: those not heard (" BRAVO CHARLIE").
  std::string unacknowledged;
};
// Frees the waiting blocks and everything queued; returns the messages dropped, each once
// (a file's null end block counts with the data before it), in queue order.
std::vector<DroppedMessage> dtm_dbm_flush();
// Logs one line for each dropped message: "[DATA: UNSENT DTM MESSAGE TO BRAVO DROPPED<why>]",
// or, for one aired whole, "[DATA: DTM MESSAGE TO BRAVO SENT, NOT CONFIRMED<why>]".
void log_dropped_messages(const std::vector<DroppedMessage>& dropped, const char* why);
int send_queue_count(int queue);

}  // namespace vesk
