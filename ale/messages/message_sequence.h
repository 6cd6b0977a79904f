// The KD flags of DTM and DBM blocks, handled alike for both: the block and message toggles of
// received blocks, the answer to an ARQ block, and the flags a sent block's header carries.
// A sender turns KD1 for each new block and KD2 for each new message; a block whose KD1 is not
// the one expected repeats a block already delivered (its acknowledgement was lost) and is not
// delivered again, unless its content differs from that block's (the sender's toggles count
// its blocks to every station, so they may move on while this station stays linked and
// remembers them). Text blocks and binary blocks keep a sequence each, for each sender: every
// station turns its toggles on its own, so two stations' first blocks may carry the same ones.
//
// A frame names its sender only at its end (the TIS of a 141A frame), so a block received whole
// is acknowledged at once but waits for its frame's end to be delivered under that sender.
//
// The toggles are forgotten on return to scan, so that the first block of a new link is taken;
// the last block delivered is remembered across it (its toggles and a digest of its content),
// so that a block repeated by a sender that still thinks itself linked is not shown again.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vesk {

inline constexpr int kSequenceUnknown = 2;  // a sequence value after a reset

// Expected block and message toggles of one kind of message (0, 1 or 2 = unknown).
struct MessageSequence {
  int block = kSequenceUnknown;
  int message = kSequenceUnknown;
  bool delivered = false;    // a block has been delivered since engine start
  int delivered_toggles = 0; // KD1 and KD2 of that block
  uint32_t delivered_digest = 0;
};

struct MessageSequences {
  MessageSequence text, binary;
};

inline constexpr std::size_t kMessageSendersMax = 16;  // the senders remembered, newest kept
inline constexpr std::size_t kUnownedBlocksMax = 8;    // unowned blocks remembered, newest kept

// The sequences of each sender heard, the one heard last at the back.
//
// A frame that another station's words took over after its block ends with that station's
// address, and a frame cut off before its ending (the station keyed over its tail, or the next
// frame began) names no one: the block is delivered as nobody's (through `unowned`) and its
// digest is kept, so that the real sender's repeat, heard whole later, is known as that block
// and not shown again.
struct MessageSenders {
  std::vector<std::pair<std::string, MessageSequences>> senders;
  MessageSequences unowned;
  std::vector<uint32_t> unowned_digests;  // newest at the back
};

// The sequences of `sender`; an empty name means the sender heard last.
MessageSequences& message_sequences_of(MessageSenders& senders, const std::string& sender);
// Return to scan: every sender's toggles become unknown.
void message_senders_reset(MessageSenders& senders);
// Whether the block (`header`, `digest`) of a frame whose sender is not known is to be
// delivered: not when it is the block a sender, or a frame of no known sender, delivered last.
bool message_unowned_take(MessageSenders& senders, int header, uint32_t digest);
// That block was delivered.
void message_unowned_delivered(MessageSenders& senders, int header, uint32_t digest);
// Whether a block a sender's frame brings was delivered before from a frame of no known sender;
// if so it is now that sender's (the caller marks it delivered) and no longer unowned.
bool message_unowned_claim(MessageSenders& senders, uint32_t digest);
// The two above for a block of `sender`'s sequences, or of no known sender when `sender` is
// null: whether it is to be shown (a sender's block shown already from a frame of no known
// sender is its repeat: marked delivered and not shown); and, once shown, its mark.
bool message_block_take(MessageSenders& senders, MessageSequences* sender, int header, uint32_t digest);
void message_block_delivered(MessageSenders& senders, MessageSequences* sender, int header, uint32_t digest);

// Whether the block with header `header` and content digest `digest` is to be delivered (it is
// no repeat). The first block after a reset sets the sequence, unless it is the last block
// delivered once more. A block that starts a new message ends the binary data of the last one.
bool message_sequence_take(MessageSequences& sequences, int header, uint32_t digest);
// The block taken was delivered: the next block carries the other KD1.
void message_sequence_delivered(MessageSequences& sequences, int header, uint32_t digest);
// Return to scan: the toggles become unknown; the last block delivered stays remembered.
void message_sequences_reset(MessageSequences& sequences);
// A digest of a block's header and content words (24 bits each).
uint32_t message_block_digest(const uint32_t* words, int count);
// A null block ends the message under way: its text or data is handed on, and the next block
// starts a new message.
void message_sequence_null_block(MessageSequences& sequences, int header);

// Answers the received ARQ block `header`: an ACK, or a NAK when `nak`, carrying the block's
// toggles, queued as the acknowledgement section `section_kind`; `name` ("DTM", "DBM") names
// the message in the host's progress line.
void message_send_answer(int section_kind, const char* name, int header, bool nak);

// Before a block's header word goes out: the second address word of an AQC-ALE frame says
// text follows, and a broadcast block asks for no reply. Returns the KD flags of the header.
int message_tx_begin(int header);

}  // namespace vesk
