#include "ale/messages/send_queue.h"

#include <algorithm>
#include <cstring>

#include "ale/engine/timer.h"
#include "ale/frames/frame_sections.h"
#include "ale/words/aqc_word.h"
#include "ale/messages/dbm.h"
#include "ale/messages/dtm.h"
#include "ale/engine/events.h"
#include "db/locked_queue.h"
#include "db/log.h"
#include "db/log_lines.h"
#include "db/options.h"
#include "platform/station.h"

namespace vesk {

namespace {

constexpr int kDtmTextMax = 1053;
constexpr int kDbmTextMax = 37293;
constexpr int kSendPollStartMs = 100;

int round_up3(int v) { return (v + 2) / 3 * 3; }

void free_queue(LockedQueue* q) {
  if (q == nullptr) return;
  while (auto* b = static_cast<MessageBlock*>(queue_pop(q))) delete b;
}

struct QueueKind {
  int index;
  int section;      // the frame-section kind
  AleWord first;    // header word
  bool text;
  int mode;         // 1 ARQ, 2 broadcast
};

// Whether `blocks` more blocks fit queue `index`; a message that does not is refused aloud.
bool room_for(int index, int blocks) {
  LockedQueue* q = send_queue_state().queues[static_cast<std::size_t>(index)];
  if (q == nullptr) return false;
  const int free_entries = kSendQueueSize - queue_count(q);
  if (blocks <= free_entries) return true;
  log_printf("[%s][%s][DATA ERROR: MESSAGE OF %d BLOCKS REFUSED, %d SEND QUEUE ENTRIES FREE]\n",
             log_time_stamp().c_str(), log_current_channel_stamp().c_str(), blocks, free_entries);
  return false;
}

// Queues the blocks of one message, all or none.
int queue_message(const QueueKind& k, const uint8_t* data, const char* destination,
                  const std::vector<int>& lengths) {
  SendQueueState& s = send_queue_state();
  LockedQueue* q = s.queues[static_cast<std::size_t>(k.index)];
  if (!room_for(k.index, static_cast<int>(lengths.size()))) return -1;
  aqc_set_second_word_code(AQC_CODE_TEXT);  // text follows
  int at = 0;
  int& block_toggle = s.block_toggle[static_cast<std::size_t>(k.index)];
  int& message_toggle = s.message_toggle[static_cast<std::size_t>(k.index)];
  for (std::size_t i = 0; i < lengths.size(); ++i) {
    const int len = lengths[i];
    auto* b = new MessageBlock;
    b->kind = k.section;
    if (len > 0) b->data.assign(data + at, data + at + len);
    b->header = static_cast<int>(k.first) | (k.text ? kKd3 : 0) | (block_toggle ? kKd1 : 0) |
                (message_toggle ? kKd2 : 0) | (k.mode == 1 ? kKd4 : 0);
    const char* dest = destination != nullptr ? destination : xfer_dest_address();
    std::strncpy(b->destination, dest == nullptr ? "" : dest, sizeof b->destination - 1);
    b->more_follow = i + 1 < lengths.size() ? 1 : 0;
    if (queue_push(q, b) == nullptr) {  // cannot happen: the room was counted
      delete b;
      log_printf("[%s][%s][DATA ERROR: SEND QUEUE FULL]\n", log_time_stamp().c_str(),
                 log_current_channel_stamp().c_str());
      return -1;
    }
    block_toggle ^= 1;
    at += len;
  }
  message_toggle ^= 1;
  if (s.waiting_dtm == nullptr && s.waiting_dbm == nullptr) timer_start(TimerOwner::Link, EV_SM_POLL_TIMER, kSendPollStartMs);
  return kSendQueueSize - queue_count(q) < kSendQueueLowWater ? 1 : 0;
}

void hand_to_link(MessageBlock* b) {
  auto* section = new FrameSection;
  section->kind = b->kind;
  section->block = b;
  if (ale_section_push_traffic(section) == 0) {
    delete section;
    return;  // the next send step tries again
  }
  const SendQueueHooks& hooks = send_queue_state().hooks;
  if (hooks.send_traffic) hooks.send_traffic(b->destination, message_header_arq(b->header));
}

void release(MessageBlock*& b) {
  ale_section_drop_block(b);
  delete b;
  b = nullptr;
}

// The next block of a type: the rest of its message under way first, else the first queue's
// next message, else the second's. `continuing` follows the message taken from.
MessageBlock* take(int first, int second, int& continuing) {
  SendQueueState& s = send_queue_state();
  for (int i : {continuing, first, second}) {
    if (i < 0) continue;
    LockedQueue* q = s.queues[static_cast<std::size_t>(i)];
    if (q == nullptr) continue;
    if (auto* b = static_cast<MessageBlock*>(queue_pop(q))) {
      continuing = b->more_follow != 0 ? i : -1;
      return b;
    }
  }
  continuing = -1;
  return nullptr;
}

// Whether a message of this type is under way: a block waits for its acknowledgement, or its
// message has blocks still queued.
bool under_way(const MessageBlock* waiting, int continuing) { return waiting != nullptr || continuing >= 0; }

void message_sent(const char* destination) {
  const SendQueueHooks& hooks = send_queue_state().hooks;
  if (hooks.message_sent)
    hooks.message_sent(destination);
  else
    log_msg_sent(destination);
}

// The members of a net whose acknowledgement of `b` is still missing (b waits for them).
std::string unacknowledged(const MessageBlock& b) {
  std::string missing;
  for (const std::string& member : b.acks_due)
    if (std::find(b.acked_by.begin(), b.acked_by.end(), member) == b.acked_by.end()) missing += " " + member;
  return missing;
}

// Names the members of a net (`members`, each after a space) that did not acknowledge a
// message to it; nothing when there are none.
void log_not_acknowledged(const char* type, const char* destination, const std::string& members) {
  if (members.empty()) return;
  log_printf("[%s][%s][DATA: %s MESSAGE TO %s NOT ACKNOWLEDGED BY%s]\n", log_time_stamp().c_str(),
             log_current_channel_stamp().c_str(), type, destination, members.c_str());
}

// Frees the waiting blocks and everything queued. Each queue's blocks (a waiting block first,
// in front of the rest of its message) are read as messages, which end at a block with nothing
// more to follow; the messages dropped are returned, except the one holding `skip`.
std::vector<DroppedMessage> dtm_dbm_flush_except(const MessageBlock* skip) {
  SendQueueState& s = send_queue_state();
  std::array<std::vector<MessageBlock*>, 4> blocks;
  auto queue_of = [](const MessageBlock* b) {
    const bool dtm = b->kind == SECTION_DTM_BLOCK;
    const bool text = message_header_text(b->header);
    return dtm ? (text ? SEND_DTM_TEXT : SEND_DTM_BINARY) : (text ? SEND_DBM_TEXT : SEND_DBM_BINARY);
  };
  for (MessageBlock* w : {s.waiting_dtm, s.waiting_dbm})
    if (w != nullptr) blocks[static_cast<std::size_t>(queue_of(w))].push_back(w);
  for (std::size_t i = 0; i < s.queues.size(); ++i) {
    if (s.queues[i] == nullptr) continue;
    while (auto* b = static_cast<MessageBlock*>(queue_pop(s.queues[i]))) blocks[i].push_back(b);
  }
  std::vector<DroppedMessage> dropped;
  for (const std::vector<MessageBlock*>& list : blocks) {
    bool skipping = false;
    bool any = false;
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
      const MessageBlock* b = list[i];
      skipping = skipping || b == skip;
      bytes += b->data.size();
      const bool last = b->more_follow == 0 || i + 1 == list.size();
      if (!last) continue;
      // A null block after a message is that message's end mark, not a message of its own.
      if (!skipping && !(bytes == 0 && any))
        dropped.push_back({b->kind == SECTION_DTM_BLOCK ? "DTM" : "DBM", b->destination, b->aired, unacknowledged(*b)});
      any = true;
      skipping = false;
      bytes = 0;
    }
  }
  const MessageBlock* waiting_dtm = s.waiting_dtm;
  const MessageBlock* waiting_dbm = s.waiting_dbm;
  for (MessageBlock** w : {&s.waiting_dtm, &s.waiting_dbm})
    if (*w != nullptr) release(*w);
  for (std::vector<MessageBlock*>& list : blocks)
    for (MessageBlock* b : list)
      if (b != waiting_dtm && b != waiting_dbm) delete b;
  s.dtm_retries = 0;
  s.dbm_retries = 0;
  s.continuing = {-1, -1};
  return dropped;
}

std::vector<std::string> acks_expected(const MessageBlock& b) {
  const SendQueueHooks& hooks = send_queue_state().hooks;
  return hooks.acks_expected ? hooks.acks_expected(b.destination) : std::vector<std::string>{};
}

// The step for one type: true when it handed a block to the link.
enum class Step { Nothing, Released, Handed, Failed };

// `other_under_way`: the other type's message is under way, and no message of this type starts
// before it has ended (the receiver would show their blocks interleaved).
Step step(MessageBlock*& waiting, int& retries, int& continuing, bool other_under_way, int retries_option,
          void (*fail_line)(), int text_q, int binary_q) {
  if (waiting != nullptr) {
    if (!message_header_arq(waiting->header)) {
      if (waiting->more_follow == 0) message_sent(waiting->destination);
      release(waiting);
      return Step::Released;
    }
    if (++retries >= retries_option) {
      fail_line();
      // The FAIL line names no message: each message dropped, the failed one first among those
      // of its queue, has its own line that names its addressee.
      log_dropped_messages(dtm_dbm_flush(), "");
      return Step::Failed;
    }
    hand_to_link(waiting);
    return Step::Handed;
  }
  if (other_under_way && continuing < 0) return Step::Nothing;
  waiting = take(text_q, binary_q, continuing);
  if (waiting == nullptr) return Step::Nothing;
  retries = 0;
  waiting->acks_due = acks_expected(*waiting);
  hand_to_link(waiting);
  return Step::Handed;
}


// An acknowledgement carries the block's toggles only: whose it is, the end of the frame that
// brought it tells (its sender), and only the block's addressee's counts.
void ack_match(MessageBlock*& waiting, int header) {
  if (waiting == nullptr || (header & kKd4) != 0) return;
  if ((header & kKdToggles) != (waiting->header & kKdToggles)) return;
  waiting->ack_heard = true;
}

bool answers_for(const MessageBlock& b, const char* sender) {
  const SendQueueHooks& hooks = send_queue_state().hooks;
  if (hooks.answers_for) return hooks.answers_for(b.destination, sender);
  return std::strcmp(b.destination, sender) == 0;
}

// The frame that brought an acknowledgement of a block to one station ended, sent by `sender`
// (empty: not known).
void frame_ack_from(MessageBlock*& waiting, int& retries, const char* sender) {
  if (waiting == nullptr || !waiting->ack_heard || !waiting->acks_due.empty()) return;
  waiting->ack_heard = false;
  if (sender == nullptr || sender[0] == '\0' || !answers_for(*waiting, sender)) return;
  if (waiting->more_follow == 0) {
    message_sent(waiting->destination);
    // The members the answer did not stand for are named, as a net's missing acknowledgements
    // are: a block they never showed is not confirmed for them.
    const SendQueueHooks& hooks = send_queue_state().hooks;
    std::string silent;
    if (hooks.unconfirmed_by)
      for (const std::string& member : hooks.unconfirmed_by(waiting->destination, sender)) silent += " " + member;
    log_not_acknowledged(waiting->kind == SECTION_DTM_BLOCK ? "DTM" : "DBM", waiting->destination, silent);
  }
  release(waiting);
  retries = 0;
}

void ack_from(MessageBlock*& waiting, int& retries, const char* caller) {
  if (waiting == nullptr || !waiting->ack_heard) return;
  waiting->ack_heard = false;
  std::vector<std::string>& by = waiting->acked_by;
  if (std::find(by.begin(), by.end(), caller) == by.end()) by.emplace_back(caller);
  // A member that joined the link after the block went out (its call answered meanwhile) never
  // had it: confirmed now, the text would count as shown there. It is owed the block too, which
  // the next send step repeats to the net.
  std::vector<std::string>& due = waiting->acks_due;
  if (!due.empty())
    for (const std::string& member : acks_expected(*waiting))
      if (std::find(due.begin(), due.end(), member) == due.end()) due.push_back(member);
  for (const std::string& member : waiting->acks_due)
    if (std::find(by.begin(), by.end(), member) == by.end()) return;
  if (waiting->more_follow == 0) message_sent(waiting->destination);
  release(waiting);
  retries = 0;
}

}  // namespace

SendQueueState::~SendQueueState() {
  for (LockedQueue*& q : queues) {
    free_queue(q);
    queue_destroy(q);
    q = nullptr;
  }
  delete waiting_dtm;
  delete waiting_dbm;
}

SendQueueState& send_queue_state() {
  // The section queues outlive this state: its flush reads them.
  (void)frame_sections();
  return station().state<SendQueueState>();
}

std::vector<int> dtm_text_block_lengths(int n, int t) {
  std::vector<int> out;
  if (n <= 0) return {0};
  const int limit = (t * 1000 / 392) * 21 / 7;
  while (n > 0) {
    int len = n;
    if (n > kDtmBasicTextMax) len = std::min({round_up3(n - kDtmBasicTextMax), round_up3(limit), kDtmTextMax});
    len = std::max(len, std::min(3, n));
    out.push_back(len);
    n -= len;
  }
  return out;
}

std::vector<int> dtm_binary_block_lengths(int n, int t) {
  std::vector<int> out;
  if (n <= 0) return {0};
  const int limit = (t * 1000 / 392) * 21;
  while (n > 0) {
    int len = n;
    if (n > kDtmBasicBinaryMax) {
      len = kDtmBasicBinaryMax;
      for (int m = 43; m >= 1; --m)
        if (21 * m <= n && 168 * m <= limit) {
          len = 21 * m;
          break;
        }
    }
    out.push_back(len);
    n -= len;
  }
  return out;
}

std::vector<int> dbm_text_block_lengths(int n, int t) {
  std::vector<int> out;
  if (n <= 0) return {0};
  const int limit = (t * 1000 / 3136) * 588 / 7;
  while (n > 0) {
    int len = n;
    if (n > kDbmBasicTextMax) {
      len = kDbmTextMax;
      int previous = kDbmBasicTextMax;
      for (int l = kDbmBasicTextMax; l <= kDbmTextMax; l += 84) {
        if (l > n) {
          len = previous;
          break;
        }
        if (n - l <= kDbmBasicTextMax || l >= limit) {
          len = l;
          break;
        }
        previous = l;
      }
    }
    out.push_back(len);
    n -= len;
  }
  return out;
}

std::vector<int> dbm_binary_block_lengths(int n, int t) {
  std::vector<int> out;
  if (n <= 0) return {0};
  const int limit = (t * 1000 / 3136) * 588;
  while (n > 0) {
    int len = n;
    if (n > kDbmBasicBinaryMax) {
      len = kDbmBasicBinaryMax;
      for (int blocks = 444; blocks >= 2; blocks -= 2) {
        const int bits = 588 * blocks - 16;
        if (bits <= 8 * n && bits <= limit) {
          len = bits / 8;
          break;
        }
      }
    }
    out.push_back(len);
    n -= len;
  }
  return out;
}

int dtm_queue_text(const uint8_t* text, int n, const char* destination) {
  n = std::max(n, 0);
  return queue_message({SEND_DTM_TEXT, SECTION_DTM_BLOCK, kDtmHeaderWord, true, db_get_dtm_mode()}, text, destination,
                       dtm_text_block_lengths(n, db_get_dtm_max_frame_time()));
}

int dtm_queue_binary(const uint8_t* data, int n, const char* destination) {
  n = std::max(n, 0);
  return queue_message({SEND_DTM_BINARY, SECTION_DTM_BLOCK, kDtmHeaderWord, false, db_get_dtm_mode()}, data, destination,
                       dtm_binary_block_lengths(n, db_get_dtm_max_frame_time()));
}

int dbm_queue_text(const uint8_t* text, int n, const char* destination) {
  n = std::max(n, 0);
  return queue_message({SEND_DBM_TEXT, SECTION_DBM_BLOCK, kDbmHeaderWord, true, db_get_dbm_mode()}, text, destination,
                       dbm_text_block_lengths(n, db_get_dbm_max_frame_time()));
}

int dbm_queue_binary(const uint8_t* data, int n, const char* destination) {
  n = std::max(n, 0);
  return queue_message({SEND_DBM_BINARY, SECTION_DBM_BLOCK, kDbmHeaderWord, false, db_get_dbm_mode()}, data, destination,
                       dbm_binary_block_lengths(n, db_get_dbm_max_frame_time()));
}

int dtm_queue_binary_ended(const uint8_t* data, int n, const char* destination) {
  n = std::max(n, 0);
  const int blocks = static_cast<int>(dtm_binary_block_lengths(n, db_get_dtm_max_frame_time()).size()) + 1;
  if (!room_for(SEND_DTM_BINARY, blocks)) return -1;
  if (dtm_queue_binary(data, n, destination) < 0) return -1;
  return dtm_queue_binary(nullptr, 0, destination);
}

int dbm_queue_binary_ended(const uint8_t* data, int n, const char* destination) {
  if (dbm_binary_ended_fits(n) == 0) return -1;
  if (dbm_queue_binary(data, n, destination) < 0) return -1;
  return dbm_queue_binary(nullptr, 0, destination);
}

int dbm_binary_ended_fits(int n) {
  const int blocks = static_cast<int>(dbm_binary_block_lengths(std::max(n, 0), db_get_dbm_max_frame_time()).size()) + 1;
  return room_for(SEND_DBM_BINARY, blocks) ? 1 : 0;
}

void dtm_dbm_send_next() {
  SendQueueState& s = send_queue_state();
  // One text at a time: a message of one type starts only once the other type's has ended, so
  // a repeated block never shares its frame with the blocks of another text.
  const Step dtm = step(s.waiting_dtm, s.dtm_retries, s.continuing[0], under_way(s.waiting_dbm, s.continuing[1]),
                        db_get_dtm_retries(), log_dtm_fail, SEND_DTM_TEXT, SEND_DTM_BINARY);
  // A DTM block taken from its queue goes alone; a repeat, a release or a failure lets the DBM
  // step run too.
  if (dtm == Step::Handed && s.dtm_retries == 0) return;
  if (dtm == Step::Failed) return;
  (void)step(s.waiting_dbm, s.dbm_retries, s.continuing[1], under_way(s.waiting_dtm, s.continuing[0]),
             db_get_dbm_retries(), log_dbm_fail, SEND_DBM_TEXT, SEND_DBM_BINARY);
}

void dtm_ack_received(int header) { ack_match(send_queue_state().waiting_dtm, header); }

void dbm_ack_received(int header) { ack_match(send_queue_state().waiting_dbm, header); }

void dtm_dbm_frame_acks_from(const char* sender) {
  SendQueueState& s = send_queue_state();
  frame_ack_from(s.waiting_dtm, s.dtm_retries, sender);
  frame_ack_from(s.waiting_dbm, s.dbm_retries, sender);
}

void dtm_dbm_acks_from(const char* caller) {
  SendQueueState& s = send_queue_state();
  ack_from(s.waiting_dtm, s.dtm_retries, caller);
  ack_from(s.waiting_dbm, s.dbm_retries, caller);
}

void dtm_dbm_queues_init() {
  SendQueueState& s = send_queue_state();
  (void)dtm_dbm_flush();
  for (LockedQueue*& q : s.queues)
    if (q == nullptr) q = queue_create(kSendQueueSize);
  s.block_toggle = {};
  s.message_toggle = {};
}

void dtm_dbm_transmission_complete() {
  SendQueueState& s = send_queue_state();
  for (MessageBlock* w : {s.waiting_dtm, s.waiting_dbm}) {
    if (w == nullptr) continue;
    // A net's members linked when the block went out were sent it and owe it an
    // acknowledgement, also those that linked after it was taken from its queue (it is taken
    // before the link is set up, and the net's members may join between its repeats).
    if (w->in_frame)
      for (const std::string& member : acks_expected(*w))
        if (std::find(w->acks_due.begin(), w->acks_due.end(), member) == w->acks_due.end())
          w->acks_due.push_back(member);
    w->aired = w->aired || w->in_frame;
    w->in_frame = false;
  }
}

void dtm_dbm_transmission_cut() {
  SendQueueState& s = send_queue_state();
  for (MessageBlock* w : {s.waiting_dtm, s.waiting_dbm})
    if (w != nullptr) w->in_frame = false;
}

std::vector<DroppedMessage> dtm_dbm_flush() { return dtm_dbm_flush_except(nullptr); }

void log_dropped_messages(const std::vector<DroppedMessage>& dropped, const char* why) {
  // A message that went on the air whole may have been received: only its acknowledgement is
  // missing, and an operator who sends it again may deliver it twice.
  for (const DroppedMessage& m : dropped) {
    if (m.aired)
      log_printf("[%s][%s][DATA: %s MESSAGE TO %s SENT, NOT CONFIRMED%s]\n", log_time_stamp().c_str(),
                 log_current_channel_stamp().c_str(), m.type, m.destination.c_str(), why);
    else
      log_printf("[%s][%s][DATA: UNSENT %s MESSAGE TO %s DROPPED%s]\n", log_time_stamp().c_str(),
                 log_current_channel_stamp().c_str(), m.type, m.destination.c_str(), why);
    // A net's members that acknowledged the block showed it; the others are named.
    log_not_acknowledged(m.type, m.destination.c_str(), m.unacknowledged);
  }
}

int send_queue_count(int queue) {
  if (queue < 0 || queue > 3) return 0;
  LockedQueue* q = send_queue_state().queues[static_cast<std::size_t>(queue)];
  return q == nullptr ? 0 : queue_count(q);
}

}  // namespace vesk
