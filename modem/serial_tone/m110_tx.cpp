// Serial-tone transmitter.
#include "modem/serial_tone/m110_tx.h"

#include <cmath>

namespace vesk {

namespace {

// 2 pi as a float, for wrapping the carrier phase.
constexpr float kTwoPi = 6.2831855f;

// A preamble symbol is appended as its 32 scrambled tribits' 8-PSK points, unshaped; shape() is
// applied when it is sent.
void append_symbol(std::vector<M110Complex>& out, int s) {
  for (uint8_t t : m110_preamble_symbol_tribits(s)) out.push_back(kM110Constellation[t]);
}

}  // namespace

// Message bits plus the 32-bit end-of-message pattern and the flush bits, rounded up to whole
// interleaver blocks. For example, 10 bytes in 600S give 80 + 32 + 144 = 256, rounded up to 360.
int64_t m110_message_bits(int mode, std::size_t bytes) {
  const int64_t block = m110_mode_info(mode).bits_per_block;
  const int64_t core = 8 * static_cast<int64_t>(bytes) + 32 + kM110FlushBits;
  return (core + block - 1) / block * block;
}

// One 480-symbol chunk per preamble segment and per bits_per_chunk of message bits, plus 16
// symbols (the two runs of eight zero symbols), at four samples each. For 10 bytes in 600S: 3 +
// 360 / 120 = 6 chunks, so 4 x (16 + 2880) = 11584 samples.
int64_t m110_message_samples(int mode, std::size_t bytes) {
  if (bytes == 0) return 0;
  const M110ModeInfo& m = m110_mode_info(mode);
  const int64_t chunks = m.segments + m110_message_bits(mode, bytes) / m.bits_per_chunk;
  return kM110SamplesPerSymbol * (16 + chunks * kM110ChunkSymbols);
}

// The carrier here is fixed at 1800 Hz over 9600 Hz, not taken from the station settings. Setting
// mode 0 gives info_ and the preamble before any send.
M110Transmitter::M110Transmitter() : step_(static_cast<float>(2.0 * M_PI * 1800.0 / kM110SampleRate)) {
  set_mode(0);
}

// An invalid mode keeps the current one. Each segment is 15 symbols (nine sync symbols, D1, D2,
// three counts and 0) of 32 points, that is 480 points, one kM110SegmentSymbols.
void M110Transmitter::set_mode(int mode) {
  if (!m110_mode_valid(mode)) return;
  mode_ = mode;
  info_ = &m110_mode_info(mode);
  // Preamble: per segment the sync symbols, D1, D2, the three count symbols and symbol 0;
  // the counts run down to 0.
  preamble_.clear();
  for (int count = info_->segments - 1; count >= 0; --count) {
    for (uint8_t s : kM110SyncSymbols) append_symbol(preamble_, s);
    append_symbol(preamble_, info_->d1);
    append_symbol(preamble_, info_->d2);
    for (int c : m110_count_symbols(count)) append_symbol(preamble_, c);
    append_symbol(preamble_, 0);
  }
  d1_probe_ = m110_probe_tribits(info_->d1);
  d2_probe_ = m110_probe_tribits(info_->d2);
  for (auto& il : interleaver_) il.set(mode, M110Interleaver<uint8_t>::Side::Transmit);
}

// The sink always returns true, so the bool result can be dropped.
std::vector<float> M110Transmitter::send(const uint8_t* data, std::size_t length) {
  std::vector<float> all;
  all.reserve(static_cast<std::size_t>(m110_message_samples(mode_, length)));
  send(data, length, [&all](const float* s, int n) {
    all.insert(all.end(), s, s + n);
    return true;
  });
  return all;
}

// An empty message sends nothing. When the sink returns false, sending stops at once, state_ goes
// back to Idle, and the call returns false.
bool M110Transmitter::send(const uint8_t* data, std::size_t length, const Sink& sink) {
  if (length == 0) return true;
  // Each message starts with empty interleavers at row 0, column 0, whatever the last one left.
  set_mode(mode_);
  state_ = State::Idle;
  const int n = info_->bits_per_chunk;
  const int64_t total = m110_message_bits(mode_, length);
  const int64_t message_bits = 8 * static_cast<int64_t>(length);
  std::vector<uint8_t> bits(static_cast<std::size_t>(n));
  auto flush = [&] {
    const bool go_on = out_.empty() || sink(out_.data(), static_cast<int>(out_.size()));
    out_.clear();
    if (!go_on) state_ = State::Idle;
    return go_on;
  };
  // Past the message come the end-of-message bits, most significant first, then zeros for the
  // flush and the padding to a whole block.
  for (int64_t pos = 0; pos < total; pos += n) {
    for (int i = 0; i < n; ++i) {
      const int64_t b = pos + i;
      uint8_t bit = 0;
      if (b < message_bits) bit = static_cast<uint8_t>((data[b / 8] >> (7 - b % 8)) & 1);
      else if (b < message_bits + 32) bit = static_cast<uint8_t>((kM110EndOfMessage >> (31 - (b - message_bits))) & 1);
      bits[static_cast<std::size_t>(i)] = bit;
    }
    chunk(bits.data());
    if (!flush()) return false;
  }
  // The last blocks are read out after the bits have run out.
  while (state_ != State::Idle) {
    chunk(nullptr);
    if (!flush()) return false;
  }
  return true;
}

void M110Transmitter::chunk(const uint8_t* bits) {
  const int n = info_->bits_per_chunk;
  switch (state_) {
    // The first chunk resets the coder and the counters, and sends eight zero symbols so the
    // shaping line starts empty. It loads the bits into interleaver 0 and sends the first preamble
    // segment.
    case State::Idle:
      if (bits == nullptr) return;
      coder_.reset();
      fill_ = 0;
      read_ = 1;
      frame_counter_ = 0;
      data_symbols_ = 0;
      shape_zeros();
      encode_and_load(bits, n);
      preamble_pos_ = 0;
      scrambler_pos_ = 0;
      for (int i = 0; i < kM110SegmentSymbols; ++i) shape(preamble_[static_cast<std::size_t>(preamble_pos_++)]);
      state_ = State::Preamble;
      // A preamble of one segment would end here; every mode has three or more.
      return;
    // Each later chunk sends the next segment and loads one more chunk. Interleaver 0 fills after
    // as many chunks as there are segments, by the table. Loading then moves to interleaver 1
    // while interleaver 0 is read out in the same call.
    case State::Preamble:
      if (bits == nullptr) return;
      for (int i = 0; i < kM110SegmentSymbols; ++i) shape(preamble_[static_cast<std::size_t>(preamble_pos_++)]);
      encode_and_load(bits, n);
      if (interleaver_[fill_].full()) {
        state_ = State::Data;
        fill_ = 1;
        read_ = 0;
        send_data(n);
      }
      return;
    case State::Data:
      if (bits != nullptr) encode_and_load(bits, n);
      if (!interleaver_[0].empty() || !interleaver_[1].empty()) {
        // Loading switches interleaver only once the current one is full; reading switches inside
        // send_data() once its interleaver is empty.
        if (interleaver_[fill_].full()) fill_ = 1 - fill_;
        send_data(n);
      } else {
        shape_zeros();
        state_ = State::Idle;
      }
      return;
  }
}

// With expansion 1 the bits are loaded uncoded; otherwise each bit goes through m110_load_coded
// with the mode's expansion.
void M110Transmitter::encode_and_load(const uint8_t* bits, int n) {
  M110Interleaver<uint8_t>& il = interleaver_[fill_];
  for (int i = 0; i < n; ++i) {
    if (info_->expansion == 1) {
      il.load(bits[i]);
      continue;
    }
    m110_load_coded(coder_, bits[i], info_->expansion, il);
  }
}

// Sends one chunk's symbols from the read interleaver. At 75 bit/s, each data bit's slot takes two
// coded bits into one 32-symbol sequence. In other modes it sends n x expansion / bits per symbol
// data symbols with a probe every data_per_frame. For 2400S that is 480 x 2 / 3 = 320 data symbols
// plus 10 probes of 16, which makes 480.
void M110Transmitter::send_data(int n) {
  M110Interleaver<uint8_t>& il = interleaver_[read_];
  auto data_symbol = [&](int tribit) {
    send_tribit(tribit);
    if (++data_symbols_ == info_->data_per_frame) {
      data_symbols_ = 0;
      send_probe();
    }
  };
  switch (info_->symbols) {
    case M110Symbols::Walsh:
      for (int i = 0; i < n; ++i) {
        const int b1 = il.fetch(), b2 = il.fetch();
        const int seq = kM110WalshOfDibit[2 * b1 + b2];
        const uint8_t* group = kM110WalshNormal[seq];
        // Here data_symbols_ counts sequences; the last one of each interleaver block comes from
        // the exceptional set.
        if (++data_symbols_ == info_->frames_per_block) {
          group = kM110WalshExceptional[seq];
          data_symbols_ = 0;
        }
        for (int k = 0; k < 32; ++k) send_tribit(group[k % 8]);
      }
      break;
    default: {
      // Symbols per 200 ms: the block's coded bits over the bits a symbol carries.
      const int bits = info_->symbols == M110Symbols::Bpsk ? 1 : info_->symbols == M110Symbols::Qpsk ? 2 : 3;
      for (int i = 0; i < n * info_->expansion / bits; ++i)
        data_symbol(m110_next_data_tribit(info_->symbols, info_->expansion == 1, il));
      break;
    }
  }
  // A drained interleaver hands reading to the other, and the frame count restarts.
  if (il.empty()) {
    read_ = 1 - read_;
    data_symbols_ = 0;
  }
}

// The known symbols after each frame: zeros, except D1 and D2 in the last two frames of every
// interleaver block.
void M110Transmitter::send_probe() {
  // frame_counter_ counts frames in the block. The next-to-last frame's probe is D1 and the last
  // frame's is D2, and then the count restarts. For 2400S these are frames 29 and 30.
  ++frame_counter_;
  const uint8_t* probe = nullptr;
  if (frame_counter_ + 1 == info_->frames_per_block) {
    probe = d1_probe_.data();
  } else if (frame_counter_ == info_->frames_per_block) {
    probe = d2_probe_.data();
    frame_counter_ = 0;
  }
  for (int k = 0; k < info_->probe_per_frame; ++k) send_tribit(probe != nullptr ? probe[k] : 0);
}

void M110Transmitter::send_tribit(int tribit) {
  // Adding the scrambler tribit modulo 8 turns the point by a multiple of 45 degrees; the position
  // cycles through all 160.
  const int u = (tribit + m110_scrambler_tribits()[static_cast<std::size_t>(scrambler_pos_)]) % 8;
  scrambler_pos_ = (scrambler_pos_ + 1) % kM110ScramblerLength;
  shape(kM110Constellation[static_cast<std::size_t>(u)]);
}

void M110Transmitter::shape_zeros() {
  for (int i = 0; i < 8; ++i) shape(M110Complex(0, 0));
}

void M110Transmitter::shape(M110Complex symbol) {
  // Slides the eight-symbol delay line (oldest at index 0) and adds the new symbol. It then forms
  // four samples, one per shaping phase, each the real part of (e + jf) times the carrier's exp(j
  // phase).
  for (int k = 0; k < 7; ++k) line_[static_cast<std::size_t>(k)] = line_[static_cast<std::size_t>(k + 1)];
  line_[7] = symbol;
  for (int j = 0; j < 4; ++j) {
    float e = 0, f = 0;
    for (int k = 0; k < 8; ++k) {
      e += line_[static_cast<std::size_t>(k)].real() * kM110TxShaping[j][k];
      f += line_[static_cast<std::size_t>(k)].imag() * kM110TxShaping[j][k];
    }
    out_.push_back(std::cos(phase_) * e - std::sin(phase_) * f);
    phase_ += step_;
    // The phase is kept within one turn so the float keeps its precision over long messages.
    if (phase_ >= kTwoPi) phase_ -= kTwoPi;
  }
}

}  // namespace vesk
