/*
 * Decides whether a received DTM or DBM block is new or a repeat, using the KD1 and KD2 toggles
 * that each sender's text and binary sequences expect and a digest of the block's words, and marks
 * blocks delivered. A receiver calls a take function for each whole block, then the matching
 * delivered function once the block is shown. A block taken but never marked leaves the expected
 * KD1 unchanged, so it is taken again. Blocks from frames with no known sender pass through the
 * unowned sequences, and their digests are kept so a named sender's later repeat is claimed and
 * not shown twice. The file also builds the ARQ answer and sets header flags before a block is
 * sent.
 */
#include "ale/messages/message_sequence.h"

#include <algorithm>
#include <string>

#include "ale/engine/host_reports.h"
#include "ale/frames/frame_sections.h"
#include "ale/frames/rx_parser.h"
#include "ale/frames/message_block.h"
#include "ale/words/aqc_word.h"

namespace vesk {

namespace {

// Turns 0 into 1 and 1 into 0; the unknown value 2 also becomes 1.
void flip(int& value) { value = value == 1 ? 0 : 1; }

MessageSequence& sequence_of(MessageSequences& sequences, int header) {
  return message_header_text(header) ? sequences.text : sequences.binary;
}

}  // namespace

bool message_sequence_take(MessageSequences& sequences, int header, uint32_t digest) {
  MessageSequence& seq = sequence_of(sequences, header);
  const int kd1 = (header & kKd1) ? 1 : 0;
  const int kd2 = (header & kKd2) ? 1 : 0;
  if (seq.block == kSequenceUnknown) {
    // After a reset, hearing the last delivered block again with the same KD1, KD2 and digest
    // means the sender is repeating it, so it is refused.
    if (seq.delivered && seq.delivered_toggles == (header & kKdToggles) && seq.delivered_digest == digest)
      return false;
    // The message toggle is set to the other KD2 so this first block continues its message instead
    // of starting one: KD2=1 gives message 0, and the test below does not match.
    seq.block = kd1;
    seq.message = kd2 ? 0 : 1;
  }
  if (kd1 != seq.block) {
    // A repeat carries the block delivered last. Another block under the toggle expected is
    // new all the same: the sender's toggles moved on with blocks for other stations while
    // this station stayed in its link (its toggles were never forgotten), and it starts again.
    if (seq.delivered && seq.delivered_digest == digest) return false;
    seq.block = kd1;
    seq.message = kd2 ? 0 : 1;
  }
  // seq.message holds the KD2 a new message would carry; a match starts one, so binary data
  // gathered from the previous message is flushed first.
  if (kd2 == seq.message) {
    if (!message_header_text(header)) ale_rx_data_flush();
    flip(seq.message);
  }
  return true;
}

void message_sequence_delivered(MessageSequences& sequences, int header, uint32_t digest) {
  MessageSequence& seq = sequence_of(sequences, header);
  // The next block expected carries the other KD1: after block 0 is delivered, 1 is expected.
  flip(seq.block);
  seq.delivered = true;
  seq.delivered_toggles = header & kKdToggles;
  seq.delivered_digest = digest;
}

MessageSequences& message_sequences_of(MessageSenders& senders, const std::string& sender) {
  auto& list = senders.senders;
  // An empty name with no sender yet falls through and creates an entry under the empty name.
  if (sender.empty() && !list.empty()) return list.back().second;
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (it->first != sender) continue;
    // Keeps the sender heard last at the back, so eviction at the front drops the longest unheard.
    // A reference returned earlier may afterwards point at another sender, or dangle after
    // emplace_back.
    if (it + 1 != list.end()) std::rotate(it, it + 1, list.end());
    return list.back().second;
  }
  if (list.size() >= kMessageSendersMax) list.erase(list.begin());
  list.emplace_back(sender, MessageSequences{});
  return list.back().second;
}

void message_senders_reset(MessageSenders& senders) {
  for (auto& [name, sequences] : senders.senders) message_sequences_reset(sequences);
  message_sequences_reset(senders.unowned);
}

bool message_unowned_take(MessageSenders& senders, int header, uint32_t digest) {
  const auto& kept = senders.unowned_digests;
  // A block is refused when its digest matches a kept unowned delivery, or the last delivered
  // block of the same kind from any named sender.
  if (std::find(kept.begin(), kept.end(), digest) != kept.end()) return false;
  for (auto& [name, sequences] : senders.senders) {
    const MessageSequence& seq = sequence_of(sequences, header);
    if (seq.delivered && seq.delivered_digest == digest) return false;
  }
  return message_sequence_take(senders.unowned, header, digest);
}

void message_unowned_delivered(MessageSenders& senders, int header, uint32_t digest) {
  message_sequence_delivered(senders.unowned, header, digest);
  auto& kept = senders.unowned_digests;
  // Only the newest eight digests are kept; the oldest goes first.
  if (kept.size() >= kUnownedBlocksMax) kept.erase(kept.begin());
  kept.push_back(digest);
}

bool message_unowned_claim(MessageSenders& senders, uint32_t digest) {
  auto& kept = senders.unowned_digests;
  const auto it = std::find(kept.begin(), kept.end(), digest);
  if (it == kept.end()) return false;
  kept.erase(it);
  return true;
}

bool message_block_take(MessageSenders& senders, MessageSequences* sender, int header, uint32_t digest) {
  if (sender == nullptr) return message_unowned_take(senders, header, digest);
  if (!message_sequence_take(*sender, header, digest)) return false;
  // The block was shown earlier as unowned: the claim drops its digest, and marking it delivered
  // moves this sender's KD1 on as if it had been shown here.
  if (!message_unowned_claim(senders, digest)) return true;
  message_sequence_delivered(*sender, header, digest);
  return false;
}

void message_block_delivered(MessageSenders& senders, MessageSequences* sender, int header, uint32_t digest) {
  if (sender == nullptr)
    message_unowned_delivered(senders, header, digest);
  else
    message_sequence_delivered(*sender, header, digest);
}

void message_sequences_reset(MessageSequences& sequences) {
  for (MessageSequence* seq : {&sequences.text, &sequences.binary}) {
    seq->block = kSequenceUnknown;
    seq->message = kSequenceUnknown;
  }
}

// Only the low 24 bits of each word count, high byte first.
uint32_t message_block_digest(const uint32_t* words, int count) {
  uint32_t h = 2166136261u;  // FNV-1a over the three bytes of each word
  for (int i = 0; i < count; ++i)
    for (int shift : {16, 8, 0}) {
      h ^= (words[i] >> shift) & 0xFFu;
      h *= 16777619u;
    }
  return h;
}

void message_sequence_null_block(MessageSequences& sequences, int header) {
  MessageSequence& seq = sequence_of(sequences, header);
  if (message_header_text(header))
    ale_rx_text_flush();
  else
    ale_rx_data_flush();
  // The null block used up a KD1, and the next block opens a new message.
  flip(seq.block);
  flip(seq.message);
}

void message_send_answer(int section_kind, const char* name, int header, bool nak) {
  aqc_set_second_word_flag(1);
  aqc_set_second_word_code(AQC_CODE_TEXT);
  auto* s = new FrameSection;
  s->kind = section_kind;
  s->value = (header & kKdToggles) | (nak ? kKd4 : 0);
  // A section the acknowledgement queue did not take is freed here; a section it took belongs to
  // the queue.
  if (ale_section_push_ack(s) == 0) delete s;
  ale_host_report_progress((std::string(name) + (nak ? " ARQ SENDING NAK" : " ARQ SENDING ACK")).c_str());
}

int message_tx_begin(int header) {
  aqc_set_second_word_flag(1);
  aqc_set_second_word_code(AQC_CODE_TEXT);
  // A block that is not ARQ asks for no reply.
  ale_no_reply_set(message_header_arq(header) ? 0 : 1);
  return header & (kKdAck | kKd3);
}

}  // namespace vesk
