// The operations of Icom's marine transceivers (types 41 to 46, NMEA sentences) and of the
// PCR-1000 and PCR-1500 receivers.
#include <cstring>
#include <string>

#include "db/tables.h"
#include "radio/channel.h"
#include "radio/dispatch.h"
#include "radio/drivers/cat_contract.h"
#include "radio/family_ops.h"
#include "radio/makes/icom/icom_marine.h"
#include "radio/makes/icom/icom_marine_record.h"
#include "radio/radio_setup.h"
#include "radio/serial_output.h"

namespace vesk {

namespace {

// Channel frequencies are held as int. A negative value would wrap to a large unsigned one here.
uint32_t hz_of(int hz) { return static_cast<uint32_t>(hz); }
// Both PCR sets count as PCR. A row of another family reads the defaults, which are Marine.
bool is_pcr(const RadioTypeRow& row) { return marine_record(row).set != MarineSet::Marine; }

// The sentences are built in a slot of the radio port's ring and queued from there.
void send_slot(SerialLane lane, const CatCommand& c) {
  if (c.overflow) {
    cat_send(lane, c);  // refused with its line
    return;
  }
  // The bytes are copied into a ring slot, and cat_send gets the slot's pointer and length rather
  // than the temporary command.
  uint8_t* slot = cat_slot_next();
  for (int i = 0; i < c.length; ++i) slot[i] = c.bytes[i];
  cat_send(lane, slot, c.length);
}
void sentence(SerialLane lane, const RadioTypeRow& row, const std::string& body, bool checksum = false) {
  send_slot(lane, icmarine_sentence(marine_record(row).id, body, checksum));
}
void rx_freq(SerialLane lane, const RadioTypeRow& row, uint32_t hz) { sentence(lane, row, "RXF," + icmarine_freq(hz)); }
void tx_freq(SerialLane lane, const RadioTypeRow& row, uint32_t hz) { sentence(lane, row, "TXF," + icmarine_freq(hz)); }
void marine_mode(SerialLane lane, const RadioTypeRow& row, int mode) {
  // A mode with no marine text sends nothing, so the radio keeps its previous mode.
  if (const char* m = icmarine_mode(mode)) sentence(lane, row, std::string("MODE,") + m);
}

// A level outside 0 to 100 is held at the nearer end: the volume byte would wrap otherwise.
void pcr_volume(SerialLane lane, int level) {
  level = level < 0 ? 0 : level > 100 ? 100 : level;
  // The 0..100 level is scaled to one byte: 50 gives 127.5 truncated to 127, sent as "J407F".
  cat_send(lane, pcr_hex("J40", static_cast<int>(level * 2.55)));
}

void set_freq(SerialLane lane, const RadioTypeRow& row, uint32_t hz) {
  // For a PCR this sends nothing, because its frequency always goes out with a mode in
  // pcr_freq_mode.
  if (!is_pcr(row)) rx_freq(lane, row, hz);
}
// The transmit frequency alone (the retune for TNC data sets receive and transmit apart).
void set_tx_freq(SerialLane lane, const RadioTypeRow& row, uint32_t hz) {
  if (!is_pcr(row)) tx_freq(lane, row, hz);
}
void set_mode(SerialLane lane, const RadioTypeRow& row, int mode) {
  if (!is_pcr(row)) {
    marine_mode(lane, row, mode);
    return;
  }
  // A whole-channel receiver: the scratch channel 0 carries the mode at the emulator's
  // frequency.
  ChannelRecord ch{};
  ch.rx_mode = ch.tx_mode = mode;
  ch.rx_freq_hz = ch.tx_freq_hz = radio_vfo_freq();
  // Channel 0 is overwritten on each PCR mode change, and the frequency sent is the one stored
  // there.
  db_store_channel(0, ch);
  cat_send(lane, pcr_freq_mode(hz_of(ch.rx_freq_hz), mode));
}

// The int argument is ignored; keying is a single TRX sentence.
void ptt_on(KeyPass, SerialLane lane, const RadioTypeRow& row, int) { sentence(lane, row, "TRX,TX"); }
void ptt_off(KeyPass, SerialLane lane, const RadioTypeRow& row) { sentence(lane, row, "TRX,RX"); }
// A sentence whose fields end in the key's or the unkey's.
int raw_key(const RadioTypeRow&, const uint8_t* bytes, int length) {
  // Only the text before '*' is compared, which drops the checksum. "...,TRX,TX*hh" gives 1,
  // "...,TRX,RX" gives -1, anything else gives 0. Without a '*' the whole text is compared, so a
  // trailing CR LF matches neither tail.
  const std::string s(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
  const std::size_t star = s.find('*');
  const std::string fields = s.substr(0, star);
  const auto ends = [&fields](const char* tail) {
    const std::size_t n = std::strlen(tail);
    return fields.size() >= n && fields.compare(fields.size() - n, n, tail) == 0;
  };
  return ends(",TRX,TX") ? 1 : ends(",TRX,RX") ? -1 : 0;
}

void channel_freq_mode(SerialLane lane, const RadioTypeRow& row, const ChannelRecord& ch) {
  if (is_pcr(row)) {
    cat_send(lane, pcr_freq_mode(hz_of(ch.rx_freq_hz), ch.rx_mode));
    return;
  }
  rx_freq(lane, row, hz_of(ch.rx_freq_hz));
  // The receive mode goes out only when radio_mode_due allows it, and is then remembered. While
  // scanning, the transmit frequency and mode are skipped.
  if (radio_mode_due(ch)) marine_mode(lane, row, ch.rx_mode), radio_mode_remember(ch);
  if (!radio_channel_scanning()) {
    tx_freq(lane, row, hz_of(ch.tx_freq_hz));
    if (radio_mode_due(ch)) marine_mode(lane, row, ch.tx_mode), radio_mode_remember(ch);
  }
}

void tune_channel(SerialLane lane, const RadioTypeRow& row, const ChannelRecord& ch) {
  if (is_pcr(row)) {
    cat_send(lane, pcr_freq_mode(hz_of(ch.rx_freq_hz), ch.rx_mode));
    return;
  }
  // The 200 ms pauses space the sentences. The transmit side is set to the receive frequency, not
  // to tx_freq_hz.
  rx_freq(lane, row, hz_of(ch.rx_freq_hz)), radio_pause_ms(lane, 200), marine_mode(lane, row, ch.rx_mode), radio_pause_ms(lane, 200);
  tx_freq(lane, row, hz_of(ch.rx_freq_hz));
}

void set_freq_mode(SerialLane lane, const RadioTypeRow& row, const ChannelRecord& ch) {
  if (is_pcr(row)) return;
  // Unlike channel_freq_mode, both modes are sent unconditionally here, with no pauses between
  // sentences.
  rx_freq(lane, row, hz_of(ch.rx_freq_hz)), marine_mode(lane, row, ch.rx_mode);
  tx_freq(lane, row, hz_of(ch.tx_freq_hz)), marine_mode(lane, row, ch.tx_mode);
}

void split_freq_mode(SerialLane lane, const RadioTypeRow& row, const ChannelRecord& w) {
  if (is_pcr(row)) return;
  // This is the same order as tune_channel but with 100 ms pauses, and the transmit frequency is
  // the channel's own.
  rx_freq(lane, row, hz_of(w.rx_freq_hz)), radio_pause_ms(lane, 100), marine_mode(lane, row, w.rx_mode), radio_pause_ms(lane, 100);
  tx_freq(lane, row, hz_of(w.tx_freq_hz));
}

// The trailing flag is ignored, and a PCR gets nothing.
void prepare_tx(SerialLane lane, const RadioTypeRow& row, int tx_hz, int tx_mode, bool) {
  if (is_pcr(row)) return;
  tx_freq(lane, row, hz_of(tx_hz)), marine_mode(lane, row, tx_mode);
}

void attenuator(SerialLane lane, const RadioTypeRow& row, bool on) {
  // Only the PCR has an attenuator command here; a marine radio is sent nothing.
  if (is_pcr(row)) cat_send(lane, pcr_text(on ? "J4701" : "J4700"));
}

void af_gain(SerialLane lane, const RadioTypeRow& row, int level) {
  if (is_pcr(row)) {
    pcr_volume(lane, level);
    return;
  }
  char digits[8];
  // The marine level is held to 0..999 and padded to three digits, so 5 gives "AFG,005".
  std::snprintf(digits, sizeof digits, "%03d", level < 0 ? 0 : level > 999 ? 999 : level);
  sentence(lane, row, std::string("AFG,") + digits);
}

// Marine radios switch their speaker; the PCR sets its volume to 0 or full.
void mute(SerialLane lane, const RadioTypeRow& row, bool on, int) {
  if (is_pcr(row)) cat_send(lane, pcr_text(on ? "J4000" : "J407F"));
  else sentence(lane, row, on ? "SP,OFF" : "SP,ON");
}

int tuner(SerialLane lane, const RadioTypeRow& row, TunerStep step) {
  // Returns 0 when nothing was sent (a PCR) and 1 otherwise. Any step other than On or Start sends
  // TUNER,OFF.
  if (is_pcr(row)) return 0;
  sentence(lane, row, step == TunerStep::On ? "TUNER,ON" : step == TunerStep::Start ? "TUNER,TUNE" : "TUNER,OFF");
  return 1;
}

// ---- set-up ----

void setup_start(SerialLane lane, const RadioTypeRow& row, int) {
  // Marine sets send nothing at start.
  if (marine_record(row).set == MarineSet::Pcr1000) {
    cat_send(lane, pcr_text("H101")), cat_send(lane, pcr_text("J407F"));
  } else if (marine_record(row).set == MarineSet::Pcr1500) {
    // These go out in this order with no pauses between them.
    for (const char* c : {"H100", "H1?", "H101", "G105", "J5100", "J5000", "J4500", "J4600", "J4700", "J407F", "J4100"})
      cat_send(lane, pcr_text(c));
  }
}

void setup_commands(SerialLane lane, const RadioTypeRow& row, const RadioSetupRow&) {
  if (is_pcr(row)) {
    // No switch test: the receivers' set-up always goes out.
    const bool p1000 = marine_record(row).set == MarineSet::Pcr1000;
    const std::string label = row.setup_label;
    auto step = [lane](const std::string& text, const CatCommand& c) {
      radio_setup_line(text);
      cat_send(lane, c);
      radio_pause_ms(lane, kSequencePauseMs);
    };
    radio_setup_line(label + " being initialized");
    // The two PCR models get opposite attenuator commands behind the same filter line.
    step(label + " Filter set to 2800hz", pcr_text(p1000 ? "J4701" : "J4700"));
    // Both models are sent J4501, while their lines report different preamp states.
    step(label + (p1000 ? " PREAMP set to OFF" : " PREAMP set to ON"), pcr_text("J4501"));
    // AGC and, below, IF SHIFT only write a line; no command is sent for them, though AGC still
    // takes its pause.
    radio_setup_line(label + " AGC set to ON"), radio_pause_ms(lane, kSequencePauseMs);
    // 140 becomes "J438C".
    step(label + " SPEAKER OUT set to 50 percent, adjust using MCRA", pcr_hex("J43", 140));
    radio_setup_line(label + " IF SHIFT set to CENTER");
    radio_setup_line(label + " has been initialized");
    return;
  }
  const std::string label = row.setup_label;
  radio_setup_line(label + " being initialized");
  // When preconfiguration is disabled, only the message lines appear and no sentence is sent.
  if (driver_preconfig_disabled() != 0) {
    radio_setup_line(kPreconfigDisabledLine);
  } else {
    // Each sentence first, then the pause, then its line.
    const struct {
      const char* body;
      bool checksum;
      const char* text;
    } steps[] = {{"SQLC,OFF", true, " SQUELCH set to OFF"},
                 {"NB,OFF", false, " NB set to OFF"},
                 {"AGC,ON", true, " AGC set to ON"},
                 {"TUNER,OFF", false, " ATU set to OFF"}};
    for (const auto& s : steps) {
      sentence(lane, row, s.body, s.checksum);
      radio_pause_ms(lane, kSequencePauseMs);
      radio_setup_line(label + s.text);
    }
  }
  radio_setup_line(label + " has been initialized");
}

// The PCR's answers acknowledge; the marine radios' commands leave at the reply timer's pace.
void on_reply(SerialLane, const uint8_t*, int) {
  // The row is the configured radio type's, not one tied to the lane. Without reply_acks, nothing
  // is acknowledged here.
  if (radio_type_row(driver_radio_type()).reply_acks) cat_ack();
}

}  // namespace

// Operations not named here keep FamilyOps' defaults.
const FamilyOps kIcomMarineOps{
    .built = true,
    .set_freq = set_freq,
    .set_mode = set_mode,
    .ptt_on = ptt_on,
    .ptt_off = ptt_off,
    .raw_key = raw_key,
    .channel_freq_mode = channel_freq_mode,
    .tune_channel = tune_channel,
    .set_freq_mode = set_freq_mode,
    .split_freq_mode = split_freq_mode,
    .prepare_tx = prepare_tx,
    .attenuator = attenuator,
    .set_af_gain = af_gain,
    .mute = mute,
    .tuner = tuner,
    .setup_start = setup_start,
    .setup_commands = setup_commands,
    .on_reply = on_reply,
    .set_tx_freq = set_tx_freq,
};

}  // namespace vesk
