/*
 * Runs the configured radio's basic steps: set frequency, set mode, tune, key, unkey and keying
 * lead. Each step reads `configured_radio()` and its family's operations. It calls the operation
 * only when the row allows the step and the family supplies it, returning 1 when called and 0
 * otherwise. Keying first offers the family's own keying sequence and falls back to the row's key
 * command. Raw commands have trailing CR/LF stripped before the family or the row's key texts
 * classify them.
 */
#include "radio/drivers/driver_steps.h"

#include <cstring>

#include "radio/family_ops.h"

namespace vesk {

int driver_step_set_freq(SerialLane lane, uint32_t hz) {
  const RadioTypeRow& row = configured_radio();
  const FamilyOps& ops = radio_ops(row);
  if (!row.freq_mode_steps || ops.set_freq == nullptr) return 0;
  ops.set_freq(lane, row, hz);
  return 1;
}

int driver_step_set_mode(SerialLane lane, int mode) {
  const RadioTypeRow& row = configured_radio();
  const FamilyOps& ops = radio_ops(row);
  if (!row.freq_mode_steps || ops.set_mode == nullptr) return 0;
  ops.set_mode(lane, row, mode);
  return 1;
}

int driver_step_tune(SerialLane lane, uint32_t hz, int mode) {
  const int f = driver_step_set_freq(lane, hz);
  const int m = driver_step_set_mode(lane, mode);
  // Both steps always run, since neither call is skipped; a family with only a frequency operation
  // gives 1 | 0 = 1.
  return f | m;
}

int driver_step_tune_channel(SerialLane lane, uint32_t hz, int mode) {
  const RadioTypeRow& row = configured_radio();
  const FamilyOps& ops = radio_ops(row);
  if (ops.tune_channel == nullptr) return 0;
  ChannelRecord ch{};
  // Receive and transmit get the same frequency and mode, so the family tunes a channel that is
  // not split.
  ch.rx_freq_hz = ch.tx_freq_hz = static_cast<int32_t>(hz);
  ch.rx_mode = ch.tx_mode = mode;
  ops.tune_channel(lane, row, ch);
  return 1;
}

int driver_step_ptt_on(KeyPass pass, SerialLane lane, int tx_mode) {
  const RadioTypeRow& row = configured_radio();
  const FamilyOps& ops = radio_ops(row);
  // A keying hook that returns false declines, and the row's key command is tried instead; the
  // fourth argument is true for key here and false for unkey below.
  if (ops.keying != nullptr && ops.keying(pass, lane, row, true, false)) return 1;  // the family's own sequence
  if (!row.ptt_command || ops.ptt_on == nullptr) return 0;
  ops.ptt_on(pass, lane, row, tx_mode);
  return 1;
}

// Reads the options' current radio; the three-argument overload lets a caller unkey the radio it
// actually keyed.
int driver_step_ptt_off(KeyPass pass, SerialLane lane) { return driver_step_ptt_off(pass, lane, configured_radio()); }

int driver_step_ptt_off(KeyPass pass, SerialLane lane, const RadioTypeRow& row) {
  const FamilyOps& ops = radio_ops(row);
  if (ops.keying != nullptr && ops.keying(pass, lane, row, false, false)) return 1;
  if (!row.ptt_command || ops.ptt_off == nullptr) return 0;
  ops.ptt_off(pass, lane, row);
  return 1;
}

bool driver_step_hand_key_by_command() { return configured_radio().manual_ptt_command; }

int driver_step_keying_lead_ms() {
  const RadioTypeRow& row = configured_radio();
  const FamilyOps& ops = radio_ops(row);
  // A family without a lead hook keys at once.
  return ops.keying_lead_ms != nullptr ? ops.keying_lead_ms(row) : 0;
}

namespace {
// Needs the whole length to match, so a command that only begins with the key text is not taken
// for it; a null text never matches.
bool same_text(const char* text, const uint8_t* bytes, int length) {
  return text != nullptr && std::strlen(text) == static_cast<std::size_t>(length) &&
         std::memcmp(text, bytes, static_cast<std::size_t>(length)) == 0;
}
}  // namespace

int driver_step_raw_key(const uint8_t* bytes, int length) {
  while (length > 0 && (bytes[length - 1] == '\r' || bytes[length - 1] == '\n')) --length;
  // A command of only line ends, or none, is never a key.
  if (length <= 0) return 0;
  const RadioTypeRow& row = configured_radio();
  const FamilyOps& ops = radio_ops(row);
  // The family's answer is returned as it is, including `kRawKeyToggles`, and the row's key texts
  // are then not consulted.
  if (ops.raw_key != nullptr) return ops.raw_key(row, bytes, length);
  if (same_text(row.ptt_on_text, bytes, length)) return 1;
  if (same_text(row.ptt_off_text, bytes, length)) return -1;
  return 0;
}

}  // namespace vesk
