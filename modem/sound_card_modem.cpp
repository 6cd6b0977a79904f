// The serial-tone modem on the sound card: its transmit worker and receiver, its place in the
// sound path, and its two status texts.
#include <cstring>

#include "db/log.h"
#include "db/options.h"
#include "db/scan.h"
#include "modem/channel_access.h"
#include "modem/sound_card.h"
#include "platform/station.h"

namespace vesk {

namespace {

void post_texts(SoundCardState& sc) { display_post_modem_text(sc.modem_rx_text, sc.modem_tx_text); }

// Receiver status, on the audio thread.
void rx_status(M110Status status, float hz) {
  SoundCardState& sc = sound_card();
  switch (status) {
    case M110Status::RxMode:
      sc.modem_rx_text = std::string("RX ") + m110_mode_info(sc.m110_rx->rx_mode()).display_name;
      post_texts(sc);
      sc.modem_rx_channel = db_current_channel_index();
      sc.modem_rx_on = true;
      sc.modem_rx_for_link = m110_is_active() != 0;
      if (sc.modem_rx_for_link && sc.data_link_hooks.rx_start) sc.data_link_hooks.rx_start();
      break;
    case M110Status::RxEnd: {
      sc.modem_rx_text.clear();
      post_texts(sc);
      display_post_freq_offset(0.0f);
      if (sc.modem_rx_on.exchange(false)) sc.modem_rx_ended_ms = station().clock().mono_ms();
      const bool for_link = sc.modem_rx_for_link.exchange(false);
      if (!for_link) break;
      if (sc.data_link_hooks.rx_end) sc.data_link_hooks.rx_end();
      // After the received text: its end may be the pattern and the flush read as data, or it
      // may be cut short.
      if (sc.m110_rx->last_end() == M110RxEnd::Lost && sc.m110_rx->reception_bytes() > 0)
        log_printf("[%s][%s][MODEM ERROR: SERIAL-TONE RECEPTION LOST BEFORE ITS END-OF-MESSAGE PATTERN, %lld BYTES "
                   "RECEIVED]\n",
                   log_time_stamp().c_str(), log_current_channel_stamp().c_str(),
                   static_cast<long long>(sc.m110_rx->reception_bytes()));
      break;
    }
    case M110Status::SignalHeard:
      sc.modem_signal_channel = db_current_channel_index();
      sc.modem_signal_ms = station().clock().mono_ms();
      break;
    case M110Status::FreqOffset: display_post_freq_offset(hz); break;
    default: break;
  }
}

}  // namespace

void m110_setup() {
  SoundCardState& sc = sound_card();
  if (!sc.m110_tx) {
    sc.m110_tx_carrier_step = std::make_shared<std::atomic<float>>(m110_carrier_step_from_settings());
    M110TxWorkerConfig tx;
    tx.block_samples = kModemBlockSamples;
    tx.carrier_step = [step = sc.m110_tx_carrier_step] { return step->load(); };
    sc.m110_tx = std::make_unique<M110TxWorker>(std::move(tx));
  }
  if (!sc.m110_rx) {
    M110RxConfig rx;
    rx.on_byte = [](int byte) {
      SoundCardState& card = sound_card();
      if (card.modem_rx_for_link && card.data_link_hooks.rx_byte) card.data_link_hooks.rx_byte(byte);
    };
    rx.status = rx_status;
    rx.carrier_step = m110_carrier_step_from_settings;
    sc.m110_rx = std::make_unique<M110Receiver>(std::move(rx));
  }
  sc.m110_tx->set_enabled(true);
  sc.m110_rx->set_enabled(true);
  sc.last_submitted_idle = true;
  sc.modem_in_message = false;
  sc.last_finished_modem = false;
  sc.modem_rx_text.clear();
  sc.modem_tx_text.clear();
}

int m110_is_active() {
  switch (db_get_twx_mode()) {
    case 2: return 1;
    case 1: {
      SoundCardState& sc = sound_card();
      return sc.ale_hooks.link_ready && sc.ale_hooks.link_ready() ? 1 : 0;
    }
    default: return 0;
  }
}

bool m110_transmit(const uint8_t* data, std::size_t length, const std::string& mode, bool answer) {
  SoundCardState& sc = sound_card();
  const int m = m110_mode_from_name(mode);
  if (!sc.m110_tx || m < 0) return false;
  sc.m110_tx_carrier_step->store(m110_carrier_step_from_settings());
  if (answer) sc.modem_answer_until_ms = station().clock().mono_ms() + kModemAnswerSlotMs;
  return sc.m110_tx->send(data, length, m);
}

void m110_tx_abort() {
  SoundCardState& sc = sound_card();
  ++sc.modem_aborts;
  sc.modem_answer_until_ms = INT64_MIN;
  if (sc.m110_tx) sc.m110_tx->abort();
}

void m110_rx_reset() {
  SoundCardState& sc = sound_card();
  if (sc.m110_rx) sc.m110_rx->reset();
}

bool m110_heard_within(int channel, int64_t within_ms) {
  SoundCardState& sc = sound_card();
  const int64_t now = station().clock().mono_ms();
  // A transmission heard without its preamble is reported block by block (200 ms): it lasts
  // until three blocks have gone by without it.
  constexpr int64_t kSignalBlocksMs = 600;
  const int64_t signal = sc.modem_signal_ms.load();
  if (sc.modem_signal_channel.load() == channel && signal != INT64_MIN && now - signal < within_ms + kSignalBlocksMs)
    return true;
  if (sc.modem_rx_channel.load() != channel) return false;
  if (sc.modem_rx_on.load()) return true;
  const int64_t ended = sc.modem_rx_ended_ms.load();
  return ended != INT64_MIN && now - ended < within_ms;
}

bool m110_receiving(int channel) {
  const SoundCardState& sc = sound_card();
  return sc.modem_rx_channel.load() == channel && sc.modem_rx_on.load();
}

bool m110_receiving_for_link(int channel) {
  const SoundCardState& sc = sound_card();
  return m110_receiving(channel) && sc.modem_rx_for_link.load();
}

bool m110_tx_under_way() {
  SoundCardState& sc = sound_card();
  return sc.modem_on_air.load() || (sc.m110_tx && sc.m110_tx->busy());
}

bool snd_m110_listening() { return sound_card().m110_rx != nullptr; }

void snd_m110_rx_block(const int16_t* samples, int count) {
  // The caller found the receiver listening (snd_m110_listening) for this block.
  sound_card().m110_rx->rx_samples16(samples, count);
}

namespace {

// The modem is out of the sound path only for a while: the link stands, but an ALE frame is
// coming in or an exchange inside the link is under way. A message waits for its end.
bool modem_waits_for_link(const SoundCardState& sc) {
  return db_get_twx_mode() == 1 && m110_is_active() == 0 && sc.ale_hooks.in_link && sc.ale_hooks.in_link();
}

// The next message's ask for the channel (SoundCardState::modem_channel).
enum ModemChannel { kChannelNotAsked = 0, kChannelHeld, kChannelGo, kChannelGivenUp };

void withdraw_channel_ask(SoundCardState& sc) {
  if (sc.modem_channel.load() == kChannelHeld && sc.radio_hooks.withdraw_channel)
    sc.radio_hooks.withdraw_channel(sc.modem_channel_ticket);
  ++sc.modem_channel_asks;
  sc.modem_channel_ticket = 0;
  sc.modem_channel = kChannelNotAsked;
}

// Whether the next message waits for the channel: it asks the transmitter (an answer due to a
// transmission heard goes in its slot; one that opens an exchange waits for the channel to be
// free), and starts once it is let go. Given up, it is cut, with those queued after it (they
// would wait on the same channel), and their end is reported as a cut transmission's.
bool modem_waits_for_channel(SoundCardState& sc) {
  if (!sc.m110_tx->busy() || sc.modem_wait_aborts != sc.modem_aborts.load()) {
    sc.modem_wait_aborts = sc.modem_aborts.load();
    withdraw_channel_ask(sc);
    if (!sc.m110_tx->busy()) return false;
  }
  switch (sc.modem_channel.load()) {
    case kChannelHeld:
      return true;
    case kChannelGo:
      return false;
    case kChannelGivenUp:
      withdraw_channel_ask(sc);
      m110_tx_abort();
      sc.modem_wait_aborts = sc.modem_aborts.load();
      if (sc.data_link_hooks.tx_cut) sc.data_link_hooks.tx_cut();
      else if (sc.data_link_hooks.tx_end) sc.data_link_hooks.tx_end();
      return true;
    default:
      break;
  }
  if (!sc.radio_hooks.ask_channel) return false;
  const bool answer = station().clock().mono_ms() < sc.modem_answer_until_ms.load();
  const uint64_t ask = ++sc.modem_channel_asks;
  sc.modem_channel = kChannelHeld;
  sc.modem_channel_ticket = sc.radio_hooks.ask_channel(db_current_channel_index(), answer, [&sc, ask](bool go) {
    int held = kChannelHeld;
    if (sc.modem_channel_asks.load() == ask) sc.modem_channel.compare_exchange_strong(held, go ? kChannelGo : kChannelGivenUp);
  });
  return sc.modem_channel.load() != kChannelGo;
}

}  // namespace

// The next modem block for the feed, when one may go now. A message starts only once the
// transmission before it (ALE words or another message) has ended on the air, its release
// included, and after an idle block: so each is keyed after the release before it, heard with
// its own preamble and ended by itself. A block popped while the modem is out of the sound path
// is dropped; the end of its message is still reported.
bool snd_m110_next_block(float* block, M110TxWorker::BlockInfo* info) {
  SoundCardState& sc = sound_card();
  if (!sc.m110_tx) return false;
  if (!sc.modem_in_message && !(sc.last_submitted_idle && sc.audio_state.load() == AUDIO_RX)) return false;
  if (!sc.modem_in_message && modem_waits_for_link(sc)) return false;
  // Nor over what is heard on the channel, or into the answer due to it.
  if (!sc.modem_in_message && modem_waits_for_channel(sc)) return false;
  // Nothing keys while the input is lost (the station could not hear the answer): a message
  // waits for its return, as it waits for a lost output's.
  if (!sc.modem_in_message && snd_input_lost()) return false;
  // Nor while the radio port is not ready: the message's sound would go out with nothing keyed.
  if (!sc.modem_in_message && sc.radio_hooks.can_key && !sc.radio_hooks.can_key()) return false;
  // A harness on simulated time, and a message under way, wait for the worker's next block.
  const bool wait = !sc.threaded || sc.modem_in_message;
  if (!sc.m110_tx->pop_block(block, info, wait)) {
    sc.modem_in_message = false;  // none under way, or it was aborted
    return false;
  }
  sc.modem_in_message = !info->last;
  if (info->first) {
    sc.modem_answer_until_ms = INT64_MIN;  // the answer has its slot
    withdraw_channel_ask(sc);  // the next message asks anew
  }
  if (m110_is_active()) return true;
  if (info->first)
    log_printf("[%s][%s][MODEM ERROR: SERIAL-TONE MODEM NOT IN THE SOUND PATH (TWX MODE), TRANSMISSION NOT SENT]\n",
               log_time_stamp().c_str(), log_current_channel_stamp().c_str());
  if (info->last && sc.data_link_hooks.tx_end) sc.data_link_hooks.tx_end();
  return false;
}

// The start and the end of a modem transmission on the air.
void snd_m110_ask_key() {
  SoundCardState& sc = sound_card();
  const uint64_t ask = ++sc.burst_asks;
  if (!sc.radio_hooks.key_burst) {
    sc.burst_answer = 0;
    return;
  }
  sc.burst_answer = kBurstKeyPending;
  sc.radio_hooks.key_burst([&sc, ask](int lead_ms) {
    if (sc.burst_asks.load() == ask) sc.burst_answer = lead_ms;
  });
}

int snd_m110_tx_started(int mode, int lead_ms) {
  SoundCardState& sc = sound_card();
  if (lead_ms < 0) {
    // Nothing keyed: none of it plays, nor of those queued behind it, which go with it; the
    // data link hears of their end as of a cut transmission's (nothing of them is on the air).
    m110_tx_abort();
    sc.modem_in_message = false;
    sc.modem_on_air = false;
    sc.modem_tx_text.clear();
    post_texts(sc);
    if (sc.data_link_hooks.tx_cut) sc.data_link_hooks.tx_cut();
    else if (sc.data_link_hooks.tx_end) sc.data_link_hooks.tx_end();
    return -1;
  }
  sc.modem_on_air = true;
  sc.modem_tx_text = std::string("TX ") + m110_mode_info(mode).display_name;
  post_texts(sc);
  return lead_ms;
}

void snd_m110_tx_ended() {
  SoundCardState& sc = sound_card();
  sc.modem_on_air = false;
  sc.modem_tx_text.clear();
  post_texts(sc);
  if (sc.data_link_hooks.tx_end) sc.data_link_hooks.tx_end();
}

}  // namespace vesk
