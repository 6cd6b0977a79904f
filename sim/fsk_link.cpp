// Harness pieces for the 8-FSK modem: see fsk_link.h.
#include "sim/fsk_link.h"

#include <algorithm>
#include <cmath>

#include "ale/engine/engine_queue.h"
#include "ale/engine/events.h"
#include "modem/fsk8.h"
#include "modem/sound_card.h"

namespace vesk {

void sim_fsk_modulate(const uint8_t* symbols, int count, int rate, float amplitude,
                      std::vector<float>& out) {
  // Each symbol takes rate / 125 samples, so 8,000 Hz gives 64; the cosine restarts at phase 0 in
  // every symbol.
  const int per_symbol = rate / 125;
  for (int k = 0; k < count; ++k) {
    const int v = symbols[k];
    // Silence, and any value above the tune symbol, adds one symbol time of zeros.
    if (v == FSK_SILENCE_SYMBOL || v > FSK_TUNE_SYMBOL) {
      out.insert(out.end(), static_cast<std::size_t>(per_symbol), 0.0f);
      continue;
    }
    const double f = v == FSK_TUNE_SYMBOL ? 750.0 : kFskToneHz[v];
    const double a = v == FSK_TUNE_SYMBOL ? amplitude * 0.5 : amplitude;
    for (int n = 0; n < per_symbol; ++n)
      out.push_back(static_cast<float>(a * std::cos(2 * 3.14159265358979323846 * f * n / rate)));
  }
}

void sim_fsk_modulate_words(const std::vector<AleWord>& words, int rate, float amplitude,
                            std::vector<float>& out) {
  uint8_t symbols[ALE_WORD_SYMBOLS];
  for (AleWord w : words) {
    // Only the low 24 bits of each word are encoded.
    ale_encode_word_symbols(w & 0xFFFFFF, symbols);
    sim_fsk_modulate(symbols, ALE_WORD_SYMBOLS, rate, amplitude, out);
  }
}

void sim_fsk_receive(SimFskReceiver& rx, const float* x, int count,
                     const std::function<void(const SimRxWord&)>& word, int block) {
  // Clamping keeps each block within the pcm buffer below.
  block = std::clamp(block, 1, FSK_RX_BLOCK_SAMPLES);
  int16_t pcm[FSK_RX_BLOCK_SAMPLES];
  for (int i = 0; i < count; i += block) {
    const int n = std::min(block, count - i);
    for (int k = 0; k < n; ++k) {
      // Rounds to int16 and saturates out-of-range input: 1.2 gives 39,320, which is clamped to
      // 32,767.
      const long q = std::lround(static_cast<double>(x[i + k]) * 32767.0);
      pcm[k] = static_cast<int16_t>(std::clamp(q, -32768L, 32767L));
    }
    snd_fsk_rx_block(pcm, n);
    // The count is raised before the events are taken, so a word carries the sample count at the
    // end of the block that posted it.
    rx.samples += n;
    EngineEvent e;
    // Drains every queued event after each block and drops the kinds not handled here.
    while (engine_queue_take_event(&e)) {
      if (e.event == EV_ALE_WORD) {
        if (word) word(SimRxWord{rx.samples, e.record});
      } else if (e.event == EV_ALE_TX_UNDERUN) {
        ++rx.underruns;
      }
    }
  }
}

}  // namespace vesk
