// DBM receive figures: the time to de-interleave, decode and check a message of 445 data blocks
// (3,560 groups, 21,805 code words), and the success rate of one-block DBM messages against SNR
// through the station's own 8-FSK modem, word receiver, frame parser and DBM receiver (AWGN
// and CCIR poor). A message counts when its 71 bytes are delivered whole from one copy.
//
// Usage: dbm_blocks [messages per point (40)] [seed (1)]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ale/engine/engine_queue.h"
#include "bench/bench_args.h"
#include "ale/engine/events.h"
#include "ale/frames/frame_events.h"
#include "ale/frames/frame_sections.h"
#include "ale/frames/rx_parser.h"
#include "ale/link/link_state.h"
#include "ale/messages/dbm.h"
#include "ale/words/word_queue.h"
#include "ale/words/word_rx.h"
#include "db/database.h"
#include "db/options.h"
#include "db/tables.h"
#include "modem/fsk8.h"
#include "modem/sound_card.h"
#include "platform/station.h"
#include "sim/channel.h"
#include "sim/fsk_link.h"

using namespace vesk;

namespace {

// Peak amplitude of the modulated tones; run_point turns it into the channel's signal power as
// A²/2, 0.1 × 0.1 / 2 = 0.005, so the simulator can scale its noise to the requested SNR.
constexpr float kAmplitude = 0.1f;

// Sets up one station in its own folder under a simulated clock, opens its database with own
// address ABC, and initialises the 8-FSK modem and the word and section queues. It then binds the
// hooks so sound-card symbols go to the word receiver, parsed DBM words go to the DBM receiver,
// and frame events go to the link. The destructor deletes the folder.
struct Rig {
  explicit Rig(const std::string& dir) : path(dir) {
    std::filesystem::create_directories(path);
    station = std::make_unique<Station>(path.string(), std::make_unique<SimClock>());
    scope = std::make_unique<StationScope>(*station);
    db_open();
    // The TO words that run_point builds spell the same ABC.
    db_set_own_address_at("ABC", 0);
    // The tone tables are built only here; run_point reruns fsk_init for each SNR point but not
    // the table build.
    fsk_build_tone_tables(fsk_state());
    fsk_init(fsk_state());
    ale_word_io_init();
    word_queue_state().hooks.post_event = engine_queue_post_word;
    ale_section_queues_init();
    sound_card().rx_hooks.symbol = ale_rx_symbol;
    // The parser hands the DBM words to their receiver, and the frame events go to the link,
    // as the station's wiring binds them.
    RxParserHooks& parser = rx_parser_state().hooks;
    parser.dbm_header = dbm_rx_header;
    parser.dbm_group = dbm_rx_group;
    parser.message_words_clear = dbm_rx_clear;
    parser.dbm_cut_off = dbm_rx_cut_off;
    frame_event_state().hooks.frame_kind = ale_set_frame_kind;
    frame_event_state().hooks.link_event = ale_link_event;
    dbm_rx_init();
  }
  ~Rig() {
    // The scope is made from the station, so it is released first.
    scope.reset();
    station.reset();
    std::error_code ec;
    // The error_code overload reports a failed delete in ec instead of throwing, so the destructor
    // cannot throw.
    std::filesystem::remove_all(path, ec);
  }
  std::filesystem::path path;
  std::unique_ptr<Station> station;
  std::unique_ptr<StationScope> scope;
};

// Feeds the largest message's header, groups and frame end straight into the DBM receiver, with no
// modem or channel in between, and prints the mean time of 20 rounds.
void decode_timing() {
  Rig rig("/tmp/dbm_blocks_bench_decode");
  db_set_listen_mode(1);
  const int blocks = kDbmBlocksMax;
  // At the 445 blocks the heading gives, (588 × 445 − 16) / 8 = 261,644 / 8 = 32,705 bytes.
  std::vector<uint8_t> data(static_cast<std::size_t>((588 * blocks - 16) / 8));
  // A repeating, non-constant byte pattern; i × 37 + 11 wraps modulo 256 in the cast.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 37 + 11);
  const std::vector<uint8_t> bits =
      dbm_interleave(dbm_body_values(false, data.data(), static_cast<int>(data.size()), blocks));
  // Each group takes the next ALE_WORD_BITS interleaved bits as its raw bits; any tail shorter
  // than one group is dropped.
  std::vector<RxWordRecord> groups(bits.size() / ALE_WORD_BITS);
  for (std::size_t g = 0; g < groups.size(); ++g) {
    groups[g].sinad = 10;
    for (int b = 0; b < ALE_WORD_BITS; ++b) groups[g].raw_bits[static_cast<std::size_t>(b)] = bits[g * ALE_WORD_BITS + static_cast<std::size_t>(b)];
  }
  RxWordRecord header;
  // The block count is ORed into the header word's low bits.
  header.word = kDbmHeaderWord | static_cast<AleWord>(blocks);
  const int rounds = 20;
  double total = 0;
  std::size_t delivered = 0;
  for (int r = 0; r < rounds; ++r) {
    // Buffers and per-sender state are cleared so that each round starts from nothing left by the
    // one before.
    ale_rx_buffers_reset();
    dbm_rx_state().senders = {};
    const auto t0 = std::chrono::steady_clock::now();
    dbm_rx_header(header);
    for (const RxWordRecord& g : groups) dbm_rx_group(g);
    dbm_rx_frame_end("SENDER");
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // Only the last round's delivered size is printed.
    delivered = rx_parser_state().data.size();
  }
  std::printf("DBM message of %d blocks (%zu groups, %zu bytes): %.2f ms to collect, decode, check and deliver"
              " (%d rounds; delivered %zu bytes)\n",
              blocks, groups.size(), data.size(), total / rounds * 1e3, rounds, delivered);
}

// Success rate of one SNR point.
double run_point(FadingPreset fading, double snr_db, int messages, uint64_t seed) {
  ChannelSimConfig cfg;
  cfg.snr_db = snr_db;
  cfg.signal_power = kAmplitude * kAmplitude / 2;
  cfg.fading = fading;
  cfg.seed = seed;
  ChannelSim sim;
  channel_sim_init(sim, cfg);
  fsk_init(fsk_state());
  ale_reset_receiver();
  SimRandom rng;
  // Each point gets its own data stream. For example, seed 1 at −9 dB arrives from main as 1 +
  // (−9) + 100 = 92, and 92 × 7919 + 17 = 728,565.
  rng.seed(seed * 7919 + 17);
  SimFskReceiver rx;
  bool begun = false;
  // The first word heard in each message raises one frame-begin event before it is passed on;
  // begun is cleared again before each message.
  const auto on_word = [&](const SimRxWord& w) {
    if (!begun) {
      ale_frame_event(EV_RX_FRAME_BEGIN);
      begun = true;
    }
    ale_rx_word(w.record);
  };
  int good = 0;
  std::vector<float> audio, out;
  for (int m = 0; m < messages; ++m) {
    std::vector<uint8_t> data(71);
    for (uint8_t& b : data) b = static_cast<uint8_t>(rng.next());
    // Three TO words, the header (broadcast binary), the 8 groups, three TIS words.
    std::vector<uint8_t> symbols;
    auto add_word = [&symbols](AleWord w) {
      uint8_t s[ALE_WORD_SYMBOLS];
      ale_encode_word_symbols(w, s);
      symbols.insert(symbols.end(), s, s + ALE_WORD_SYMBOLS);
    };
    for (int i = 0; i < 3; ++i) add_word(ale_make_word(ALE_TO, 'A', 'B', 'C'));
    // This header carries dbm_data_count for 71 bytes, not a block count as in decode_timing.
    add_word(kDbmHeaderWord | static_cast<AleWord>(dbm_data_count(false, 71)));
    const std::vector<uint8_t> bits = dbm_interleave(dbm_body_values(false, data.data(), 71, 1));
    // Body groups are packed from the raw interleaved bits and do not go through
    // ale_encode_word_symbols as the TO and TIS words do.
    for (std::size_t at = 0; at < bits.size(); at += ALE_WORD_BITS) {
      uint8_t s[ALE_WORD_SYMBOLS];
      ale_tx_pack_raw_bits(&bits[at], s);
      symbols.insert(symbols.end(), s, s + ALE_WORD_SYMBOLS);
    }
    for (int i = 0; i < 3; ++i) add_word(ale_make_word(ALE_TIS, 'X', 'Y', 'Z'));
    // One second of silence, FSK_SAMPLE_RATE samples, comes before the first symbol.
    audio.assign(FSK_SAMPLE_RATE, 0.0f);
    sim_fsk_modulate(symbols.data(), static_cast<int>(symbols.size()), FSK_SAMPLE_RATE, kAmplitude, audio);
    // Two more seconds of silence after the last word give the channel and receiver samples to run
    // past the end.
    audio.resize(audio.size() + 2 * FSK_SAMPLE_RATE, 0.0f);
    ale_rx_buffers_reset();
    // The previous message's parser data is cleared, so a stale copy cannot match the new bytes.
    dbm_rx_init();
    begun = false;
    out.clear();
    channel_sim_process(sim, audio.data(), static_cast<int>(audio.size()), out);
    sim_fsk_receive(rx, out.data(), static_cast<int>(out.size()), on_word);
    // A message counts only when the parser's bytes equal all 71 sent bytes.
    if (rx_parser_state().data == data) ++good;
    ale_parser_reset();
    ale_reset_receiver();
  }
  // messages is at least 1 (see main), so the division is defined.
  return static_cast<double>(good) / messages;
}

}  // namespace

int main(int argc, char** argv) {
  vesk::bench_args(argc, argv,
                   "DBM receive figures: the time to de-interleave, decode and check a message of 445 data "
                   "blocks (3,560 groups, 21,805 code words), and the success rate of one-block DBM messages"
                   " against SNR through the station's own 8-FSK modem, word receiver, frame parser and DBM "
                   "receiver (AWGN and CCIR poor).",
                   "[MESSAGES [SEED]]", 2);
  // A non-numeric or zero argument gives atoi 0, which max raises to 1.
  const int messages = argc > 1 ? std::max(1, std::atoi(argv[1])) : 40;
  const uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1;
  // The timing runs alone, before the two SNR threads start.
  decode_timing();
  const std::vector<int> snrs = {-9, -6, -3, 0, 3, 6, 9, 12};
  struct Run {
    const char* name;
    FadingPreset fading;
    std::vector<double> curve;
  };
  std::vector<Run> runs = {{"AWGN", FadingPreset::None, {}}, {"CCIR poor", FadingPreset::Poor, {}}};
  std::vector<std::thread> threads;
  for (std::size_t r = 0; r < runs.size(); ++r)
    threads.emplace_back([&runs, &snrs, r, messages, seed] {
      Rig rig("/tmp/dbm_blocks_bench_" + std::to_string(r));
      for (int snr : snrs) runs[r].curve.push_back(run_point(runs[r].fading, snr, messages, seed + static_cast<uint64_t>(snr + 100)));
    });
  // The curves are read only after both threads are joined.
  for (auto& t : threads) t.join();
  std::printf("\nDBM block success (71 bytes, one copy), %d messages a point, seed %llu\n", messages,
              static_cast<unsigned long long>(seed));
  std::printf(" SNR dB    AWGN    CCIR poor\n");
  for (std::size_t i = 0; i < snrs.size(); ++i)
    std::printf("  %+3d    %6.3f   %6.3f\n", snrs[i], runs[0].curve[i], runs[1].curve[i]);
  return 0;
}
