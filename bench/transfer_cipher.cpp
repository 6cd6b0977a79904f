// The file-transfer cipher's speed: enciphering and deciphering a frame of 500,000 bytes (the
// largest file-transfer frame), three DES block operations a byte.
#include <chrono>
#include <cstdio>
#include <vector>

#include "bench/bench_args.h"
#include "ale/messages/transfer_cipher.h"

int main(int argc, char** argv) {
  vesk::bench_args(argc, argv,
                   "The file-transfer cipher's speed: enciphering and deciphering a frame of 500,000 bytes "
                   "(the largest file-transfer frame), three DES block operations a byte.",
                   "", 0);
  using namespace vesk;
  const uint8_t keys[24] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF, 0xFE, 0xDC, 0xBA, 0x98,
                            0x76, 0x54, 0x32, 0x10, 0x13, 0x34, 0x57, 0x79, 0x9B, 0xBC, 0xDF, 0xF1};
  std::vector<uint8_t> bytes(500000);
  // Each byte is i*31+7 cut to eight bits, so the frame varies instead of repeating one value: i=1
  // gives 38, and i=9 gives 286, which wraps to 30.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 31 + 7);
  // The copy is kept to check that deciphering gives back every byte.
  const std::vector<uint8_t> original = bytes;
  auto t0 = std::chrono::steady_clock::now();
  // The context is built inside the timed span, so its set-up counts toward the enciphering time.
  TransferCipherContext enc(keys);
  for (uint8_t& b : bytes) b = enc.encrypt(b);
  const double enc_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  t0 = std::chrono::steady_clock::now();
  // Deciphering gets its own context, made from the same 24 key bytes as enc and timed the same
  // way.
  TransferCipherContext dec(keys);
  for (uint8_t& b : bytes) b = dec.decrypt(b);
  const double dec_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf("500,000 bytes: enciphered in %.3f s (%.2f us a byte), deciphered in %.3f s; round trip %s\n", enc_s,
              enc_s / 500000 * 1e6, dec_s, bytes == original ? "exact" : "WRONG");
  // The exit status is 1 when the round trip did not restore the frame, so a wrong cipher fails
  // the benchmark.
  return bytes == original ? 0 : 1;
}
