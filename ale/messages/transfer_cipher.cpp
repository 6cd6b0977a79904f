/*
 * Enciphers and deciphers transfer bytes one at a time when the secure-transfers option is on. It
 * runs an 8-bit feedback mode over a three-key DES encrypt-decrypt-encrypt block cipher. The two
 * outer encrypt stages use OpenSSL's DES with keys one and three. The middle decrypt stage uses
 * the local DES code (tables, permute, feistel, crypt) with a round-key schedule built here, so
 * that one of its round keys can be edited. xfer_encrypt and xfer_decrypt read the option and 24
 * key bytes from the options database, build a fresh context and run it over the buffer.
 */
#include "ale/messages/transfer_cipher.h"

#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/des.h>

#include <cstring>

#include "db/options.h"

namespace vesk {

namespace {

// The FIPS 46-3 tables, bit numbers from 1 (most significant bit first).
constexpr uint8_t kIp[64] = {58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,
                             62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,
                             57, 49, 41, 33, 25, 17, 9,  1, 59, 51, 43, 35, 27, 19, 11, 3,
                             61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7};
constexpr uint8_t kFp[64] = {40, 8, 48, 16, 56, 24, 64, 32, 39, 7, 47, 15, 55, 23, 63, 31,
                             38, 6, 46, 14, 54, 22, 62, 30, 37, 5, 45, 13, 53, 21, 61, 29,
                             36, 4, 44, 12, 52, 20, 60, 28, 35, 3, 43, 11, 51, 19, 59, 27,
                             34, 2, 42, 10, 50, 18, 58, 26, 33, 1, 41, 9,  49, 17, 57, 25};
constexpr uint8_t kE[48] = {32, 1,  2,  3,  4,  5,  4,  5,  6,  7,  8,  9,  8,  9,  10, 11,
                            12, 13, 12, 13, 14, 15, 16, 17, 16, 17, 18, 19, 20, 21, 20, 21,
                            22, 23, 24, 25, 24, 25, 26, 27, 28, 29, 28, 29, 30, 31, 32, 1};
constexpr uint8_t kP[32] = {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
                            2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};
constexpr uint8_t kPc1[56] = {57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18,
                              10, 2,  59, 51, 43, 35, 27, 19, 11, 3,  60, 52, 44, 36,
                              63, 55, 47, 39, 31, 23, 15, 7,  62, 54, 46, 38, 30, 22,
                              14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};
constexpr uint8_t kPc2[48] = {14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10, 23, 19, 12, 4,
                              26, 8,  16, 7,  27, 20, 13, 2,  41, 52, 31, 37, 47, 55, 30, 40,
                              51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};
constexpr uint8_t kShifts[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};
constexpr uint8_t kS[8][64] = {
    {14, 4, 13, 1, 2, 15, 11, 8, 3, 10, 6, 12, 5, 9, 0, 7, 0, 15, 7, 4, 14, 2, 13, 1, 10, 6, 12, 11, 9, 5, 3, 8,
     4, 1, 14, 8, 13, 6, 2, 11, 15, 12, 9, 7, 3, 10, 5, 0, 15, 12, 8, 2, 4, 9, 1, 7, 5, 11, 3, 14, 10, 0, 6, 13},
    {15, 1, 8, 14, 6, 11, 3, 4, 9, 7, 2, 13, 12, 0, 5, 10, 3, 13, 4, 7, 15, 2, 8, 14, 12, 0, 1, 10, 6, 9, 11, 5,
     0, 14, 7, 11, 10, 4, 13, 1, 5, 8, 12, 6, 9, 3, 2, 15, 13, 8, 10, 1, 3, 15, 4, 2, 11, 6, 7, 12, 0, 5, 14, 9},
    {10, 0, 9, 14, 6, 3, 15, 5, 1, 13, 12, 7, 11, 4, 2, 8, 13, 7, 0, 9, 3, 4, 6, 10, 2, 8, 5, 14, 12, 11, 15, 1,
     13, 6, 4, 9, 8, 15, 3, 0, 11, 1, 2, 12, 5, 10, 14, 7, 1, 10, 13, 0, 6, 9, 8, 7, 4, 15, 14, 3, 11, 5, 2, 12},
    {7, 13, 14, 3, 0, 6, 9, 10, 1, 2, 8, 5, 11, 12, 4, 15, 13, 8, 11, 5, 6, 15, 0, 3, 4, 7, 2, 12, 1, 10, 14, 9,
     10, 6, 9, 0, 12, 11, 7, 13, 15, 1, 3, 14, 5, 2, 8, 4, 3, 15, 0, 6, 10, 1, 13, 8, 9, 4, 5, 11, 12, 7, 2, 14},
    {2, 12, 4, 1, 7, 10, 11, 6, 8, 5, 3, 15, 13, 0, 14, 9, 14, 11, 2, 12, 4, 7, 13, 1, 5, 0, 15, 10, 3, 9, 8, 6,
     4, 2, 1, 11, 10, 13, 7, 8, 15, 9, 12, 5, 6, 3, 0, 14, 11, 8, 12, 7, 1, 14, 2, 13, 6, 15, 0, 9, 10, 4, 5, 3},
    {12, 1, 10, 15, 9, 2, 6, 8, 0, 13, 3, 4, 14, 7, 5, 11, 10, 15, 4, 2, 7, 12, 9, 5, 6, 1, 13, 14, 0, 11, 3, 8,
     9, 14, 15, 5, 2, 8, 12, 3, 7, 0, 4, 10, 1, 13, 11, 6, 4, 3, 2, 12, 9, 5, 15, 10, 11, 14, 1, 7, 6, 0, 8, 13},
    {4, 11, 2, 14, 15, 0, 8, 13, 3, 12, 9, 7, 5, 10, 6, 1, 13, 0, 11, 7, 4, 9, 1, 10, 14, 3, 5, 12, 2, 15, 8, 6,
     1, 4, 11, 13, 12, 3, 7, 14, 10, 15, 6, 8, 0, 5, 9, 2, 6, 11, 13, 8, 1, 4, 10, 7, 9, 5, 0, 15, 14, 2, 3, 12},
    {13, 2, 8, 4, 6, 15, 11, 1, 10, 9, 3, 14, 5, 0, 12, 7, 1, 15, 13, 8, 10, 3, 7, 4, 12, 5, 6, 11, 0, 14, 9, 2,
     7, 11, 4, 1, 9, 12, 14, 2, 0, 6, 10, 13, 15, 3, 5, 8, 2, 1, 14, 7, 4, 10, 8, 13, 15, 12, 9, 0, 3, 5, 6, 11},
};

// Permutes: output bit i (from the top of an `out_bits` value) is input bit table[i] (1-based
// from the top of an `in_bits` value).
template <std::size_t N>
uint64_t permute(uint64_t in, int in_bits, const uint8_t (&table)[N]) {
  // Each step shifts the result left and appends one chosen bit, so table[0] lands in the top bit
  // of the N-bit result. Entry e picks bit in_bits - e counted from bit 0; for example, entry 1 of
  // a 64-bit input is bit 63.
  uint64_t out = 0;
  for (std::size_t i = 0; i < N; ++i) out = out << 1 | ((in >> (in_bits - table[i])) & 1);
  return out;
}

// Big-endian: byte 0 becomes bits 63-56, so table bit 1 is the top bit of the first byte.
uint64_t load(const DesBlock& b) {
  uint64_t v = 0;
  for (uint8_t x : b) v = v << 8 | x;
  return v;
}

// The inverse of load: the lowest eight bits go to byte 7, then each next eight bits go to the
// byte before it.
DesBlock store(uint64_t v) {
  DesBlock b{};
  for (int i = 7; i >= 0; --i, v >>= 8) b[static_cast<std::size_t>(i)] = static_cast<uint8_t>(v);
  return b;
}

// Expands r to 48 bits, XORs in the 48-bit round key, and passes six bits to each of the eight
// boxes, box 0 taking the top six (bits 47-42).
uint32_t feistel(uint32_t r, uint64_t key) {
  const uint64_t x = permute(r, 32, kE) ^ key;
  uint32_t s = 0;
  for (int box = 0; box < 8; ++box) {
    const int six = static_cast<int>((x >> (42 - 6 * box)) & 0x3F);
    // The outer two bits choose the row and the middle four the column: six = 0b100001 gives row
    // 3, column 0, entry 48.
    const int row = (six & 0x20) >> 4 | (six & 1);
    const int col = (six >> 1) & 0xF;
    s = s << 4 | kS[box][row * 16 + col];
  }
  return static_cast<uint32_t>(permute(s, 32, kP));
}

// Decryption runs the same rounds with the round keys taken in reverse order.
uint64_t crypt(uint64_t block, const DesRoundKeys& keys, bool decrypt) {
  const uint64_t ip = permute(block, 64, kIp);
  uint32_t l = static_cast<uint32_t>(ip >> 32), r = static_cast<uint32_t>(ip);
  for (int round = 0; round < 16; ++round) {
    const uint64_t k = keys[static_cast<std::size_t>(decrypt ? 15 - round : round)];
    const uint32_t next = l ^ feistel(r, k);
    l = r;
    r = next;
  }
  // The halves are put back with r on top before the final permutation, which cancels the swap
  // made by the last round.
  return permute(static_cast<uint64_t>(r) << 32 | l, 64, kFp);
}

// The top bit of a 48-bit round key, which is the first bit that kPc2 selects.
constexpr uint64_t kRoundKeyFirstBit = 1ull << 47;

}  // namespace

// Holds the OpenSSL schedules of the first and third keys; the context owns it through outer_ and
// deletes it in its destructor.
struct TransferCipher {
  DES_key_schedule k1, k3;
};

// kPc1 keeps 56 of the 64 key bits and splits them into two 28-bit halves. Each round rotates both
// halves left by kShifts[i] on top of the earlier rounds' rotations, and kPc2 then picks 48 bits
// for that round's key.
DesRoundKeys des_key_schedule(const uint8_t key[8]) {
  DesBlock k{};
  std::memcpy(k.data(), key, 8);
  const uint64_t cd = permute(load(k), 64, kPc1);
  uint32_t c = static_cast<uint32_t>(cd >> 28) & 0xFFFFFFF, d = static_cast<uint32_t>(cd) & 0xFFFFFFF;
  DesRoundKeys out{};
  for (int i = 0; i < 16; ++i) {
    for (int s = 0; s < kShifts[i]; ++s) {
      // A 28-bit rotation: bit 27 wraps to bit 0, and the mask drops what moved into bit 28.
      c = ((c << 1) | (c >> 27)) & 0xFFFFFFF;
      d = ((d << 1) | (d >> 27)) & 0xFFFFFFF;
    }
    out[static_cast<std::size_t>(i)] = permute(static_cast<uint64_t>(c) << 28 | d, 56, kPc2);
  }
  return out;
}

DesBlock des_encrypt_block(const DesBlock& in, const DesRoundKeys& keys) { return store(crypt(load(in), keys, false)); }
DesBlock des_decrypt_block(const DesBlock& in, const DesRoundKeys& keys) { return store(crypt(load(in), keys, true)); }

// Key bytes 0-7 drive the first encrypt stage, 8-15 the middle decrypt stage and 16-23 the last
// encrypt stage. The unchecked setter applies no parity or weak-key test.
TransferCipherContext::TransferCipherContext(const uint8_t keys[24]) : outer_(new TransferCipher) {
  DES_cblock k1, k3;
  std::memcpy(k1, keys, 8);
  std::memcpy(k3, keys + 16, 8);
  DES_set_key_unchecked(&k1, &outer_->k1);
  DES_set_key_unchecked(&k3, &outer_->k3);
  k2_ = des_key_schedule(keys + 8);
  // Clearing this bit means the middle stage is not plain DES under bytes 8-15, so it cannot be
  // swapped for OpenSSL's schedule. Both ends of a transfer must use this same schedule.
  k2_[0] &= ~kRoundKeyFirstBit;
}

TransferCipherContext::~TransferCipherContext() { delete outer_; }

DesBlock TransferCipherContext::ede(const DesBlock& in) const {
  DES_cblock a, b;
  std::memcpy(a, in.data(), 8);
  DES_ecb_encrypt(&a, &b, &outer_->k1, DES_ENCRYPT);
  DesBlock mid{};
  std::memcpy(mid.data(), b, 8);
  mid = des_decrypt_block(mid, k2_);
  std::memcpy(a, mid.data(), 8);
  DES_ecb_encrypt(&a, &b, &outer_->k3, DES_ENCRYPT);
  DesBlock out{};
  std::memcpy(out.data(), b, 8);
  return out;
}

// The first byte of the enciphered register is XORed with the plain byte. The register then holds
// the old first byte in all eight places, with the new cipher byte in front: {a,b,c,...} with
// cipher x gives {x,a,a,a,a,a,a,a}.
uint8_t TransferCipherContext::encrypt(uint8_t plain) {
  const uint8_t c = static_cast<uint8_t>(plain ^ ede(enc_register_)[0]);
  enc_register_.fill(enc_register_[0]);
  enc_register_[0] = c;
  return c;
}

// The register is fed the received cipher byte, not the plain byte, so it follows the encrypting
// side byte for byte. Because the register after each byte depends only on the last two cipher
// bytes, one corrupted cipher byte garbles that plain byte and the next two.
uint8_t TransferCipherContext::decrypt(uint8_t cipher) {
  const uint8_t p = static_cast<uint8_t>(cipher ^ ede(dec_register_)[0]);
  dec_register_.fill(dec_register_[0]);
  dec_register_[0] = cipher;
  return p;
}

// The buffer is left unchanged unless the option is exactly 1. A new context per call means each
// buffer starts from the initial register, so decryption must cover the same bytes in a single
// call.
void xfer_encrypt(uint8_t* bytes, std::size_t length) {
  if (db_get_secure_transfers() != 1 || bytes == nullptr) return;
  uint8_t keys[24];
  db_get_transfer_keys(keys);
  TransferCipherContext ctx(keys);
  for (std::size_t i = 0; i < length; ++i) bytes[i] = ctx.encrypt(bytes[i]);
}

// This mirrors xfer_encrypt, with the same option test and key bytes, and a fresh register for
// each call.
void xfer_decrypt(uint8_t* bytes, std::size_t length) {
  if (db_get_secure_transfers() != 1 || bytes == nullptr) return;
  uint8_t keys[24];
  db_get_transfer_keys(keys);
  TransferCipherContext ctx(keys);
  for (std::size_t i = 0; i < length; ++i) bytes[i] = ctx.decrypt(bytes[i]);
}

}  // namespace vesk
