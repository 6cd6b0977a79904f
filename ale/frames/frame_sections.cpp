/*
 * Keeps the sections of the frames this station sends, composes them into words, plays a sound
 * ahead of a frame, and holds the frame's own, called and destination addresses. Sections are
 * pushed onto per-kind locked queues (call, traffic, acknowledgement, poll, link message) and wait
 * there until a composer peeks each in turn, builds its words into the frame through a builder or
 * a hook, and pops and frees it. The filters below walk a queue by popping each section once and
 * pushing it back, which keeps the order and lets them drop or set aside sections by kind,
 * recipient or message block. All the state lives in the station's FrameSectionState and
 * FrameFlags, reached through frame_sections() and frame_flags().
 */
#include "ale/frames/frame_sections.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <utility>

#include "ale/frames/address_match.h"
#include "ale/frames/frame_build.h"
#include "ale/words/aqc_word.h"
#include "ale/words/word_build.h"
#include "db/scan.h"
#include "ale/words/linking_protection.h"
#include "db/locked_queue.h"
#include "db/log.h"
#include "db/options.h"
#include "db/tables.h"
#include "db/log_lines.h"
#include "modem/wav_player.h"
#include "platform/station.h"
#include "platform/wav.h"
#include "platform/thread.h"
#include "radio/transmitter.h"

namespace vesk {

namespace {

// Copies at most 15 characters and always terminates, so `dst` needs room for 16; a null or empty
// source leaves an empty string.
void copy16(char* dst, const char* src) {
  const std::size_t n = src == nullptr ? 0 : strnlen(src, 15);
  if (n > 0) std::memcpy(dst, src, n);
  dst[n] = '\0';
}

void log_frame_error(const char* what) {
  log_printf("[%s][%s][FRAME ERROR: %s]\n", log_time_stamp().c_str(), log_current_channel_stamp().c_str(), what);
}

void free_section(FrameSection* s) { delete s;  /* a MessageBlock it points at stays its layer's */ }

// Pops until the queue returns null, freeing each section; a null queue is a no-op.
void drain(LockedQueue* q) {
  if (q == nullptr) return;
  while (auto* s = static_cast<FrameSection*>(queue_pop(q))) free_section(s);
}

// The acknowledgements owed are dropped unsent: the blocks they acknowledge are not taken.
void drain_acks() {
  LockedQueue* q = frame_sections().queues[SECTIONS_ACK];
  if (q == nullptr) return;
  const FrameSectionHooks& hooks = frame_sections().hooks;
  while (auto* s = static_cast<FrameSection*>(queue_pop(q))) {
    // Only a DTM control section reports its drop through the hook, with its value; a DBM
    // acknowledgement is freed without a report.
    if (s->kind == SECTION_DTM_CONTROL && hooks.dtm_ack_dropped) hooks.dtm_ack_dropped(s->value);
    free_section(s);
  }
}

// The most words a section can write; -1 for a kind this station does not build.
int word_bound(const FrameSection& s) {
  switch (s.kind) {
    // Text packs three characters to a word, rounded up, plus two words; for example 7 characters
    // give (7 + 2) / 3 = 3, plus 2, a bound of 5.
    case SECTION_AMD: return static_cast<int>((s.text.size() + 2) / 3) + 2;
    case SECTION_CODED: return static_cast<int>((s.bytes.size() + 2) / 3) + 2;
    case SECTION_CHECK: return 1;
    case SECTION_LQA: return 2;
    case SECTION_WORDS: return static_cast<int>(s.words.size());
    case SECTION_DTM_CONTROL: return 2;
    case SECTION_LP_TIME: return 3;
    case SECTION_DTM_BLOCK: {
      const auto* b = static_cast<const MessageBlock*>(s.block);
      if (b == nullptr) return 0;
      const int n = static_cast<int>(b->data.size());
      // An empty block is bounded at 2 words; otherwise the DTM data word count for its header and
      // length, plus 2.
      return n == 0 ? 2 : dtm_data_words(message_header_text(b->header), n) + 2;
    }
    // DBM sections put no words in the frame, as they hand their words to the transmitter
    // themselves.
    case SECTION_DBM_BLOCK:
    case SECTION_DBM_ACK: return 0;
    default: return -1;
  }
}

// Builds one section into `out`: the words written, or -1 when they do not fit.
int build_section(const FrameSection& s, std::span<AleWord> out) {
  // The bound is checked before any builder runs, so no builder is handed a span shorter than the
  // section may need; a kind bounded at -1 always passes this check.
  const FrameSectionHooks& hooks = frame_sections().hooks;
  const int bound = word_bound(s);
  if (bound > static_cast<int>(out.size())) return -1;
  switch (s.kind) {
    case SECTION_AMD: return ale_build_amd_words(s.text.c_str(), out);
    case SECTION_CODED: {
      std::vector<uint8_t> codes(s.bytes.size());
      // Each byte is cut to its low seven bits before it is coded.
      for (std::size_t i = 0; i < codes.size(); ++i) codes[i] = s.bytes[i] & 0x7F;
      return ale_build_coded_amd_words(codes, out);
    }
    case SECTION_CHECK: return ale_check_word(out.data());
    case SECTION_LQA: return ale_build_lqa_word(s.address, s.value, out);
    case SECTION_WORDS: return ale_copy_prepared_words(s.words, out);
    // A missing hook gives 0 words, which the composer counts as success: the section is popped
    // and freed with nothing sent.
    case SECTION_DTM_CONTROL: return hooks.dtm_ack ? hooks.dtm_ack(s.value, out) : 0;
    case SECTION_LP_TIME: return lp_build_time_words(s.value, out.data(), static_cast<int>(out.size()));
    case SECTION_DTM_BLOCK:
      return s.block == nullptr || !hooks.dtm_block ? 0
                                                    : hooks.dtm_block(*static_cast<const MessageBlock*>(s.block), out);
    // These queue their words themselves (a DBM body is raw groups, not words).
    case SECTION_DBM_ACK: return hooks.dbm_ack ? hooks.dbm_ack(s.value) : 0;
    case SECTION_DBM_BLOCK:
      if (s.block != nullptr && hooks.dbm_block) hooks.dbm_block(*static_cast<const MessageBlock*>(s.block));
      return 0;
    default: return 0;
  }
}

}  // namespace

// `n` is the write position in `frame` and `sent` the count of its words already handed to the
// transmitter; both carry across calls, so several queues can be composed into one frame in turn.
void ale_compose_into(int queue, std::span<AleWord> frame, int& n, int& sent) {
  if (queue < 0 || queue >= kSectionQueueCount) return;
  LockedQueue* q = frame_sections().queues[static_cast<std::size_t>(queue)];
  if (q == nullptr) return;
  const int first = n;
  // Peeking, not popping, leaves a section that does not fit at the head of its queue for the next
  // frame.
  while (auto* s = static_cast<FrameSection*>(queue_peek(q))) {
    // A DBM section sends its own words, so the words built so far are handed over first to keep
    // them ahead of it, and `sent` catches up with `n`.
    if (s->kind == SECTION_DBM_BLOCK || s->kind == SECTION_DBM_ACK) {
      ale_tx_word_array(frame.data() + sent, n - sent);
      sent = n;
    }
    const int written = build_section(*s, frame.subspan(static_cast<std::size_t>(n)));
    // Reached only when the section's bound is larger than the room left in the frame.
    if (written < 0) {
      const int bound = word_bound(*s);
      // A section that could fit an empty frame stops composing here, so it and everything behind
      // it keep their order for the next frame.
      if (bound <= kFrameWordsMax && bound >= 0) {
        // It fits a frame of its own: it goes with the next one, and so does everything after it.
        log_frame_error("FRAME FULL, SECTION KEPT FOR THE NEXT FRAME");
        break;
      }
      // A section without a known bound is kept only when this frame already has words from this
      // queue; otherwise it is dropped below.
      if (bound < 0 && n > first) {
        log_frame_error("FRAME FULL, SECTION KEPT FOR THE NEXT FRAME");
        break;
      }
      // Its bound exceeds a whole frame, so it can never be sent: it is popped, freed, and
      // composing goes on with the next section.
      log_frame_error("SECTION TOO LONG FOR A FRAME, DROPPED");
      free_section(static_cast<FrameSection*>(queue_pop(q)));
      continue;
    }
    // The popped section is the one just peeked; for example, a 10-word section built at n = 4
    // moves n to 14.
    queue_pop(q);
    n += written;
    // The block is flagged so that its owner can tell that it went into a frame; the block itself
    // is not freed with the section.
    if ((s->kind == SECTION_DTM_BLOCK || s->kind == SECTION_DBM_BLOCK) && s->block != nullptr)
      static_cast<MessageBlock*>(s->block)->in_frame = true;
    free_section(s);
  }
}

FrameSectionState::~FrameSectionState() {
  // The thread holds a reference to this state and stores into it when it ends, so it is joined
  // before the queues are torn down.
  if (sound_thread.joinable()) sound_thread.join();
  for (LockedQueue*& q : queues) {
    drain(q);
    queue_destroy(q);
    q = nullptr;
  }
}

FrameSectionState& frame_sections() {
  Station& st = station();
  // The player's state is made first, so it outlives the thread that plays the lead-in sound.
  st.state<WavPlayerState>();
  return st.state<FrameSectionState>();
}

// Each accessor reads or writes one atomic field of the station's frame flags.
FrameFlags& frame_flags() { return station().state<FrameFlags>(); }
int ale_ack_in_frame() { return frame_flags().ack_in_frame.load(); }
void ale_ack_in_frame_set() { frame_flags().ack_in_frame = 1; }
void ale_ack_in_frame_clear() { frame_flags().ack_in_frame = 0; }
void ale_no_reply_set(int value) { frame_flags().no_reply = value; }
int ale_no_reply() { return frame_flags().no_reply.load(); }
void ale_end_link_set(int value) { frame_flags().end_link = value; }
int ale_end_link() { return frame_flags().end_link.load(); }

namespace {

void log_lead_sound_refused(const std::string& file, const std::string& why) {
  log_printf("[%s][%s][TUNE SOUND: %s not played: %s]\n", log_time_stamp().c_str(),
             log_current_channel_stamp().c_str(), file.c_str(), why.c_str());
}

// A sound file that is missing or that no reader takes is refused here, on the caller's
// thread, so the frame behind it goes at once (and a simulated station does not wait for the
// player's thread to find it out).
bool lead_sound_readable(const std::string& file) {
  std::filesystem::path path(file);
  // A relative name is taken from the station's directory.
  if (path.is_relative()) path = station().dir() / path;
  std::error_code ec;
  // The error-code overload does not throw; a failed check counts as a missing file.
  if (!std::filesystem::exists(path, ec)) {
    log_file_not_found(file.c_str());
    return false;
  }
  WavReader reader;
  // The reader's open gives 1 when it takes the file; anything else is refused with the reader's
  // own error text.
  if (reader.open(path.string()) == 1) return true;
  log_lead_sound_refused(file, reader.error());
  return false;
}

}  // namespace

// Gives 0, without calling `handed`, when a sound is already playing, the player is busy or the
// file is refused; gives 1 once the playing thread has started.
int ale_play_lead_sound(const std::string& file, std::function<void()> handed) {
  FrameSectionState& s = frame_sections();
  if (s.sound_active.load() || wav_player_busy()) return 0;
  if (!lead_sound_readable(file)) return 0;
  // Assigning a new thread to a joinable std::thread would call std::terminate, so the previous
  // one is joined first.
  if (s.sound_thread.joinable()) s.sound_thread.join();  // the previous sound's, already ended
  auto once = std::make_shared<std::once_flag>();
  // The player and the thread's own end may both call `fire`; the shared once_flag makes `handed`
  // run only once.
  std::function<void()> fire = [once, handed] { std::call_once(*once, handed); };
  // Set before the thread starts, so a second call made at once is refused at the busy check.
  s.sound_active.store(true);
  Station* st = &station();
  s.sound_thread = std::thread([st, &s, file, fire] {
    StationScope scope(*st);
    set_thread_name("lead-sound");
    // Nothing may end this thread by an exception: the frame behind the sound must still go,
    // so the transmitter keyed for it is released at its end.
    try {
      const int result = transmitter_play_frame_sound(file, fire);
      std::error_code ec;
      // A missing file is logged only when the path under the station's directory is really
      // absent; a finished or busy play is not logged.
      if (result == WAV_PLAY_NO_FILE && !std::filesystem::exists(st->dir() / file, ec))
        log_file_not_found(file.c_str());
      else if (result != WAV_PLAY_DONE && result != WAV_PLAY_BUSY)
        log_lead_sound_refused(file, wav_player_last_error());
    } catch (const std::exception& e) {
      log_lead_sound_refused(file, e.what());
    }
    fire();  // not played, or cut short: the frame goes all the same
    s.sound_active.store(false);
  });
  return 1;
}

// Blocks until the sound thread has ended, by which time its `handed` call has run.
void ale_lead_sound_wait() {
  FrameSectionState& s = frame_sections();
  if (s.sound_thread.joinable()) s.sound_thread.join();
}

// Every queue is drained and made anew, and the called list and call ending return to none and
// TIS.
void ale_section_queues_init() {
  FrameSectionState& s = frame_sections();
  for (LockedQueue*& q : s.queues) {
    if (q != nullptr) {
      drain(q);
      queue_destroy(q);
    }
    q = queue_create(kSectionQueueSize);
  }
  s.called_count = 0;
  s.ending = ALE_ENDING_TIS;
}

void ale_sections_flush() {
  // The acknowledgements go first so that each dropped DTM acknowledgement is reported; the drain
  // of all queues after it finds that queue empty.
  drain_acks();
  for (LockedQueue* q : frame_sections().queues) drain(q);
}

void ale_ack_sections_flush() { drain_acks(); }

void ale_link_message_sections_flush() { drain(frame_sections().queues[SECTIONS_LINK_MESSAGE]); }

// Drops only AMD sections whose text equals `text` exactly; an empty text drops nothing.
void ale_call_text_sections_drop(const std::string& text) {
  if (text.empty()) return;
  for (int i : {SECTIONS_CALL, SECTIONS_POLL}) {
    LockedQueue* q = frame_sections().queues[static_cast<std::size_t>(i)];
    if (q == nullptr) continue;
    // Pops every section once and puts back, in order, those that do not carry the text.
    for (int n = queue_count(q); n > 0; --n) {
      auto* s = static_cast<FrameSection*>(queue_pop(q));
      if (s == nullptr) break;
      if ((s->kind == SECTION_AMD && s->text == text) || queue_push(q, s) == nullptr) free_section(s);
    }
  }
}

// Keeps the first `keep` in queue order and drops the rest, reporting each dropped DTM
// acknowledgement; for example, 5 sections with keep 2 leave the first 2, and keep 0 or less drops
// all.
void ale_ack_sections_keep(int keep) {
  LockedQueue* q = frame_sections().queues[SECTIONS_ACK];
  if (q == nullptr) return;
  const FrameSectionHooks& hooks = frame_sections().hooks;
  // Pops every section once and puts back, in order, the first `keep`.
  for (int n = queue_count(q), i = 0; i < n; ++i) {
    auto* s = static_cast<FrameSection*>(queue_pop(q));
    if (s == nullptr) break;
    if (i < keep && queue_push(q, s) != nullptr) continue;
    if (s->kind == SECTION_DTM_CONTROL && hooks.dtm_ack_dropped) hooks.dtm_ack_dropped(s->value);
    free_section(s);
  }
}

namespace {

bool is_ack(const FrameSection& s) { return s.kind == SECTION_DTM_CONTROL || s.kind == SECTION_DBM_ACK; }

// The test runs both ways, so a name cut to six characters matches the longer name it came from.
bool same_station(const std::string& a, const std::string& b) {
  // An AQC-ALE frame names a station by its first six characters.
  return a == b || aqc_strip_fill(aqc_six_chars(a)) == b || aqc_strip_fill(aqc_six_chars(b)) == a;
}

// Whether the frame about to be sent reaches `station`: it calls it, or a net it is a member of.
bool reaches(const std::vector<const char*>& called, const std::string& station) {
  // A called address that is a known net reaches each of that net's other members too.
  for (const char* c : called) {
    if (same_station(c, station)) return true;
    const int net = db_find_net_index(c);
    if (net < 0) continue;
    for (const std::string& member : db_net_other_members(net))
      if (same_station(member, station)) return true;
  }
  return false;
}

template <typename Owed>
void drop_acks_unless(Owed owed) {
  LockedQueue* q = frame_sections().queues[SECTIONS_ACK];
  if (q == nullptr) return;
  const FrameSectionHooks& hooks = frame_sections().hooks;
  // Pops every section once and puts back, in order, those that stay.
  for (int n = queue_count(q); n > 0; --n) {
    auto* s = static_cast<FrameSection*>(queue_pop(q));
    if (s == nullptr) break;
    const bool elsewhere = is_ack(*s) && !s->to.empty() && !owed(s->to);
    if (!elsewhere && queue_push(q, s) != nullptr) continue;
    if (s->kind == SECTION_DTM_CONTROL && hooks.dtm_ack_dropped) hooks.dtm_ack_dropped(s->value);
    free_section(s);
  }
}

}  // namespace

// Gives each acknowledgement that has no recipient yet to `sender`; one already owed to another
// station keeps its recipient. An empty sender changes nothing.
void ale_ack_sections_owed_to(const std::string& sender) {
  LockedQueue* q = frame_sections().queues[SECTIONS_ACK];
  if (q == nullptr || sender.empty()) return;
  // Pops every section once and puts each back, in order.
  for (int n = queue_count(q); n > 0; --n) {
    auto* s = static_cast<FrameSection*>(queue_pop(q));
    if (s == nullptr) break;
    if (is_ack(*s) && s->to.empty()) s->to = sender;
    if (queue_push(q, s) == nullptr) free_section(s);
  }
}

// Keeps the acknowledgements owed to a station the current called list reaches, directly or
// through a net.
void ale_ack_sections_drop_owed_elsewhere() {
  const std::vector<const char*> called = ale_called_pointers();
  drop_acks_unless([&called](const std::string& owner) { return reaches(called, owner); });
}

void ale_ack_sections_drop_not_owed_to(const std::string& peer) {
  drop_acks_unless([&peer](const std::string& owner) { return same_station(owner, peer); });
}

// The link message queue is not counted here.
int ale_sections_pending() {
  const auto& q = frame_sections().queues;
  for (int i : {SECTIONS_CALL, SECTIONS_TRAFFIC, SECTIONS_ACK, SECTIONS_POLL})
    if (q[static_cast<std::size_t>(i)] != nullptr && queue_count(q[static_cast<std::size_t>(i)]) > 0) return 1;
  return 0;
}

// Matches by block pointer alone.
void ale_section_drop_block(const void* block) {
  LockedQueue* q = frame_sections().queues[SECTIONS_TRAFFIC];
  if (q == nullptr || block == nullptr) return;
  // Pops every section once and puts back, in order, those that do not carry the block.
  for (int n = queue_count(q); n > 0; --n) {
    auto* s = static_cast<FrameSection*>(queue_pop(q));
    if (s == nullptr) break;
    if (s->block == block || queue_push(q, s) == nullptr) free_section(s);
  }
}

int ale_traffic_pending() { return ale_section_count(SECTIONS_TRAFFIC) > 0 ? 1 : 0; }

// The walk puts every section back in order; the block returned still belongs to its section in
// the queue.
const MessageBlock* ale_traffic_first_block() {
  LockedQueue* q = frame_sections().queues[SECTIONS_TRAFFIC];
  if (q == nullptr) return nullptr;
  const MessageBlock* first = nullptr;
  // Pops every section once and puts each back, in order.
  for (int n = queue_count(q); n > 0; --n) {
    auto* s = static_cast<FrameSection*>(queue_pop(q));
    if (s == nullptr) break;
    if (first == nullptr && s->block != nullptr) first = static_cast<const MessageBlock*>(s->block);
    if (queue_push(q, s) == nullptr) free_section(s);
  }
  return first;
}

// Takes out the traffic whose block has a destination missing from the called list (compared
// exactly, not by six characters), and with `arq_too` every block whose header asks for ARQ;
// sections without a block stay. The caller holds what is set aside until it is put back or freed.
std::vector<FrameSection*> ale_traffic_set_aside(bool arq_too) {
  std::vector<FrameSection*> aside;
  LockedQueue* q = frame_sections().queues[SECTIONS_TRAFFIC];
  if (q == nullptr) return aside;
  const std::vector<const char*> called = ale_called_pointers();
  auto called_here = [&](const char* destination) {
    for (const char* c : called)
      if (std::strcmp(c, destination) == 0) return true;
    return false;
  };
  for (int n = queue_count(q); n > 0; --n) {
    auto* s = static_cast<FrameSection*>(queue_pop(q));
    if (s == nullptr) break;
    const auto* block = static_cast<const MessageBlock*>(s->block);
    if (block != nullptr && ((block->destination[0] != '\0' && !called_here(block->destination)) ||
                             (arq_too && message_header_arq(block->header))))
      aside.push_back(s);
    else if (queue_push(q, s) == nullptr)
      free_section(s);
  }
  return aside;
}

// Set-aside sections go back at the tail, behind what stayed; one that the queue refuses, or that
// has no queue, is freed.
void ale_traffic_put_back(const std::vector<FrameSection*>& sections) {
  LockedQueue* q = frame_sections().queues[SECTIONS_TRAFFIC];
  for (FrameSection* s : sections)
    if (q == nullptr || queue_push(q, s) == nullptr) free_section(s);
}
// Sets aside each link message with a recipient other than the first called address; a message
// with no recipient stays.
std::vector<FrameSection*> ale_link_messages_set_aside() {
  std::vector<FrameSection*> aside;
  LockedQueue* q = frame_sections().queues[SECTIONS_LINK_MESSAGE];
  const char* first = ale_first_called_address();
  if (q == nullptr) return aside;
  for (int n = queue_count(q); n > 0; --n) {
    auto* s = static_cast<FrameSection*>(queue_pop(q));
    if (s == nullptr) break;
    if (!s->to.empty() && (first == nullptr || s->to != first))
      aside.push_back(s);
    else if (queue_push(q, s) == nullptr)
      free_section(s);
  }
  return aside;
}

void ale_link_messages_put_back(const std::vector<FrameSection*>& sections) {
  LockedQueue* q = frame_sections().queues[SECTIONS_LINK_MESSAGE];
  for (FrameSection* s : sections)
    if (q == nullptr || queue_push(q, s) == nullptr) free_section(s);
}

// True when any queued link message names a recipient; the queue is left in its order.
bool ale_link_message_waiting() {
  LockedQueue* q = frame_sections().queues[SECTIONS_LINK_MESSAGE];
  bool waiting = false;
  if (q == nullptr) return false;
  for (int n = queue_count(q); n > 0; --n) {
    auto* s = static_cast<FrameSection*>(queue_pop(q));
    if (s == nullptr) break;
    waiting = waiting || !s->to.empty();
    if (queue_push(q, s) == nullptr) free_section(s);
  }
  return waiting;
}

LockedQueue* ale_ack_section_queue() { return frame_sections().queues[SECTIONS_ACK]; }

int ale_section_count(int queue) {
  if (queue < 0 || queue >= kSectionQueueCount) return 0;
  LockedQueue* q = frame_sections().queues[static_cast<std::size_t>(queue)];
  return q == nullptr ? 0 : queue_count(q);
}

// Gives 1 when the queue took the section; on 0 the caller still owns it, as the two traffic
// helpers below show by deleting it.
int ale_section_push(int queue, FrameSection* section) {
  if (section == nullptr || queue < 0 || queue >= kSectionQueueCount) return 0;
  LockedQueue* q = frame_sections().queues[static_cast<std::size_t>(queue)];
  return q != nullptr && queue_push(q, section) != nullptr ? 1 : 0;
}

int ale_section_push_call(FrameSection* s) { return ale_section_push(SECTIONS_CALL, s); }
int ale_section_push_traffic(FrameSection* s) { return ale_section_push(SECTIONS_TRAFFIC, s); }
int ale_section_push_ack(FrameSection* s) { return ale_section_push(SECTIONS_ACK, s); }
int ale_section_push_poll(FrameSection* s) { return ale_section_push(SECTIONS_POLL, s); }
int ale_section_push_link_message(FrameSection* s) { return ale_section_push(SECTIONS_LINK_MESSAGE, s); }

// An empty or null text queues nothing.
int ale_queue_traffic_text(const char* text) {
  if (text == nullptr || text[0] == '\0') return 0;
  auto* s = new FrameSection;
  s->kind = SECTION_AMD;
  s->text = text;
  if (ale_section_push_traffic(s)) return 1;
  delete s;
  return 0;
}

int ale_queue_traffic_binary(const uint8_t* data, int length) {
  if (data == nullptr || length <= 0) return 0;
  auto* s = new FrameSection;
  s->kind = SECTION_CODED;
  s->bytes.assign(data, data + length);
  // The bytes are copied here and cut to seven bits only when the section is built.
  s->data_element = kAqcBinaryDataElement;
  if (ale_section_push_traffic(s)) return 1;
  delete s;
  return 0;
}

// ---- frame addresses ----

void ale_set_own_address(const char* text) {
  FrameSectionState& s = frame_sections();
  copy16(s.own_address, text);
}

void ale_load_own_address() {
  const std::string own = ale_channel_own_address();
  // A channel without its own address gets kNoOwnAddress.
  ale_set_own_address(own.empty() ? kNoOwnAddress : own.c_str());
}

const char* ale_own_address_text() { return frame_sections().own_address; }

int ale_set_called_list(const AddressList& addresses) {
  const int count = static_cast<int>(addresses.size());
  // A list that is too long is refused whole, and the previous called list stays as it was.
  if (count > kCalledListMax) {
    log_printf("[%s][%s][CALL ERROR: %d ADDRESSES, AT MOST %d MAY BE CALLED]\n", log_time_stamp().c_str(),
               log_current_channel_stamp().c_str(), count, kCalledListMax);
    return 0;
  }
  FrameSectionState& s = frame_sections();
  // Each address is cut to 15 characters by copy16.
  for (int i = 0; i < count; ++i) copy16(s.called[static_cast<std::size_t>(i)].data(), addresses[static_cast<std::size_t>(i)].c_str());
  s.called_count = count;
  return 1;
}

void ale_set_called(const char* address) { ale_set_called_list({address}); }

std::vector<const char*> ale_called_pointers() {
  FrameSectionState& s = frame_sections();
  std::vector<const char*> out;
  for (int i = 0; i < s.called_count; ++i) out.push_back(s.called[static_cast<std::size_t>(i)].data());
  return out;
}

// Gives the first slot whatever the count, so with an empty list it holds an earlier address or an
// empty string.
const char* ale_first_called_address() { return frame_sections().called[0].data(); }
int ale_called_count() { return frame_sections().called_count; }

// Each address is followed by a space, the last one too; no addresses give an empty string.
std::string ale_called_list_text() {
  std::string out;
  for (const char* a : ale_called_pointers()) {
    out += a;
    out += ' ';
  }
  return out;
}

void ale_end_calls_with_tis() { frame_sections().ending = ALE_ENDING_TIS; }
void ale_end_calls_with_twas() { frame_sections().ending = ALE_ENDING_TWAS; }
int ale_call_ending() { return frame_sections().ending; }
void xfer_set_dest_address(const char* text) { copy16(frame_sections().dest_address, text); }
const char* xfer_dest_address() { return frame_sections().dest_address; }

// ---- composer ----

int ale_compose_sections(int queue, std::span<AleWord> out) {
  // For example, if 6 words were handed over ahead of a DBM section and n ends at 10, the 4 words
  // left are moved to the front and 4 is returned.
  int n = 0, sent = 0;
  ale_compose_into(queue, out, n, sent);
  // Words already handed over ahead of a section that queued its own are not returned.
  if (sent > 0) std::copy(out.begin() + sent, out.begin() + n, out.begin());
  return n - sent;
}

void ale_tx_word_array(const AleWord* words, int count) {
  // Through the builders' hand-over, so the words of a frame held during the lead-in sound
  // stay in order with its address words.
  for (int i = 0; i < count; ++i) ale_builder_tx_word(words[i]);
}

}  // namespace vesk
