// Transmitter keying: CAT and line keying as the serial fake sees them, the line port
// choice, the transmit frequency before a transmission, and the closed-port rules.
#include "radio/keying.h"
#include "radio/keying_wire.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "db/log.h"
#include "db/options.h"
#include "db/scan.h"
#include "db/tables.h"
#include "radio/channel.h"
#include "radio/dispatch.h"
#include "radio/drivers/radio_types.h"
#include "radio/makes/kenwood/kenwood_identify.h"
#include "radio/port_reopen.h"
#include "radio/radio_hooks.h"
#include "radio/muting.h"
#include "radio/radio_setup.h"
#include "radio/transmitter.h"
#include "tests/radio/radio_fixture.h"

namespace vesk {
namespace {

class KeyingTest : public test::RadioFixture {
 protected:
  KeyingTest() {
    test::select_channel_one();
    SerialPollHooks& poll = serial_poll_hooks();
    poll.timer_start_twa = [this] { ++twa_restarts; };
    open(SERIAL_ROLE_RADIO, 1);
  }
  int twa_restarts = 0;
};

TEST_F(KeyingTest, RtsKeyingStillSendsTheCatUnkey) {
  db_set_radio_type(DB_IC7000);
  db_set_rts_ptt(1);
  EXPECT_EQ(trace_of([&] {
              EXPECT_EQ(ptt_on(key_pass_outside_the_station()), 1);
              run_ms(500);
              ptt_off(key_pass_outside_the_station());
            }),
            "0 ms COM1 RTS on\n"
            "500 ms COM1 write FE FE 70 E0 1C 00 00 FD\n"
            "500 ms COM1 RTS off\n");
  EXPECT_TRUE(log_has("[RADIO: PTT now ACTIVE]\n"));
  EXPECT_TRUE(log_has("[RADIO: PTT now RELEASED]\n"));
  EXPECT_EQ(ptt_is_active(), 0);
  EXPECT_EQ(twa_restarts, 1);  // ptt_on restarts the link-activity timer, ptt_off does not
}

// A keying line that the device does not carry (a failed line change) is told with the device
// and the reason, both ways, and the key is never logged as active.
TEST_F(KeyingTest, AKeyingLineTheDeviceRefusesIsReported) {
  db_set_radio_type(DB_IC7000);
  for (const bool dtr : {false, true}) {
    SCOPED_TRACE(dtr ? "DTR" : "RTS");
    db_set_rts_ptt(dtr ? 0 : 1);
    db_set_dtr_ptt(dtr ? 1 : 0);
    fake().set_lines_fail(1, true);
    clear();
    EXPECT_EQ(ptt_on(key_pass_outside_the_station()), 1);
    run_ms(100);
    ptt_off(key_pass_outside_the_station());
    run_ms(100);
    const std::string line = dtr ? "DTR" : "RTS";
    EXPECT_TRUE(log_has("[PTT ERROR: " + line + " not raised. No PTT (")) << log_text();
    EXPECT_TRUE(log_has("[PTT ERROR: " + line + " not dropped. Unkey not sent (")) << log_text();
    EXPECT_FALSE(log_has("PTT now ACTIVE")) << log_text();
    fake().set_lines_fail(1, false);
  }
}

// The Harris transceivers with key commands: without a keying line the key goes out, with one
// only the lines key, and the unkey goes out in both cases; the operator's keying likewise.
TEST_F(KeyingTest, HarrisTransceiversAreKeyedByCommand) {
  const struct {
    int type;
    const char* key;
    const char* unkey;
  } cases[] = {
      {DB_RF5022, "4B 20 4F 6E 0D", "4B 20 4F 66 66 0D"},        // "K On", "K Off"
      {DB_RF350KWT, "24 31 2C 4B 31 0D", "24 31 2C 4B 30 0D"},  // "$1,K1", "$1,K0"
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    db_set_radio_type(c.type);
    db_set_rts_ptt(0);
    const std::string by_command =
        std::string("0 ms COM1 write ") + c.key + "\n200 ms COM1 write " + c.unkey + "\n";
    EXPECT_EQ(trace_of([&] { ptt_on(key_pass_outside_the_station()), run_ms(200), ptt_off(key_pass_outside_the_station()); }), by_command);
    EXPECT_EQ(trace_of([&] { ptt_on_manual(key_pass_outside_the_station()), run_ms(200), ptt_off_manual(key_pass_outside_the_station()); }), by_command);
    db_set_rts_ptt(1);
    EXPECT_EQ(trace_of([&] { ptt_on(key_pass_outside_the_station()), run_ms(200), ptt_off(key_pass_outside_the_station()); }),
              std::string("0 ms COM1 RTS on\n200 ms COM1 write ") + c.unkey + "\n200 ms COM1 RTS off\n");
  }
}

// The RF-350 ALK keyed by command: 400 ms between ",0" and "K" on the wire, also when ",0"
// had to wait behind a command the radio did not answer.
TEST_F(KeyingTest, Rf350AlkKeyingKeepsItsPauseOnTheWire) {
  db_set_radio_type(DB_RF350ALK);
  db_set_rts_ptt(0);
  fake().clear_events();
  const uint8_t earlier[] = {'X', '\n'};
  radio_send(SerialLane::here(), earlier, 2);
  ptt_on(key_pass_outside_the_station());
  run_ms(500);
  const auto writes = fake().writes(1);
  ASSERT_GE(writes.size(), 3u);
  EXPECT_EQ(writes[1].second, ",0\n");
  EXPECT_EQ(writes[2].second, "K\n");
  EXPECT_GE(writes[2].first - writes[1].first, 400);
  ptt_off(key_pass_outside_the_station());
}

// Keying sequences and the line pulses of the tuner and the antenna switch: the caller (the
// engine's worker) goes on at once, and the wire sees every pause, the lines included.
TEST_F(KeyingTest, SequencesKeepTheirPausesWithoutHoldingTheCaller) {
  db_set_atu_port(4);
  open(SERIAL_ROLE_ATU, 4);
  db_set_ant_switch_port(5);
  open(SERIAL_ROLE_ANT_SWITCH, 5);
  db_set_ant_switch_type(ANT_RS232_LINES);
  const auto alk = [](int rts) {
    db_set_radio_type(DB_RF350ALK);
    db_set_rts_ptt(rts);
  };
  const struct {
    const char* name;
    std::function<void()> set_up, what;
    const char* trace;
  } cases[] = {
      {"AT200PC tune", [] { db_set_radio_type(DB_IC7000), db_set_rts_ptt(0); }, [] { atu_at200pc_tune(SerialLane::here(), 7000000, 100); },
       "0 ms COM4 RTS on\n50 ms COM4 RTS off\n100 ms COM4 write 2D\n200 ms COM4 RTS on\n250 ms COM4 RTS off\n"
       "300 ms COM4 write 3A\n400 ms COM4 RTS on\n450 ms COM4 RTS off\n500 ms COM4 write 43 0B 6D\n"},
      {"tuner DTR pulse", [] { db_set_atu_dtr_delay(300); }, [] { atu_dtr_pulse(SerialLane::here()); },
       "0 ms COM4 DTR on\n300 ms COM4 DTR off\n"},
      // The switch's lines, then the radio's frequency and mode.
      {"RS-232 antenna switch", [] {},
       [] {
         ChannelRecord ch{};
         ch.number = 2, ch.in_use = 1, ch.permission = CHANNEL_BX;
         ch.rx_freq_hz = ch.tx_freq_hz = 7100000, ch.rx_mode = ch.tx_mode = MODE_USB;
         ch.antenna_port = 2;
         db_store_channel(2, ch);
         radio_set_channel(2, ch);
       },
       "0 ms COM5 RTS off\n100 ms COM5 DTR on\n200 ms COM1 write FE FE 70 E0 05 00 00 10 07 00 FD\n"
       "250 ms COM1 write FE FE 70 E0 06 01 FD\n"},
      {"RF-350 ALK keyed by the line", [&] { alk(1); }, [] { ptt_on(key_pass_outside_the_station()); },
       "0 ms COM1 write 2C 30 0A\n200 ms COM1 write 27 31 0A\n400 ms COM1 write 22 31 0A\n600 ms COM1 RTS on\n"},
      // "U" and the poll letter that restarts the keep-alive; each pause runs from its write.
      {"RF-350 ALK released", [&] { alk(1); }, [] { ptt_off(key_pass_outside_the_station()); },
       "0 ms COM1 write 55\n50 ms COM1 write 55\n250 ms COM1 write 22 30 0A\n400 ms COM1 RTS off\n"},
      {"RF-350 ALK keyed by the operator", [&] { alk(0); }, [] { ptt_on_manual(key_pass_outside_the_station()); },
       "0 ms COM1 write 2C 30 0A\n200 ms COM1 write 27 31 0A\n400 ms COM1 write 22 31 0A\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.set_up();
    const std::string trace = trace_of(
        [&] {
          const int64_t t = clock().mono_ns();
          c.what();
          EXPECT_EQ(clock().mono_ns(), t) << "the caller waited";
        },
        800);
    EXPECT_EQ(trace, c.trace);
  }
}

TEST_F(KeyingTest, KeyingOnTheReopenedAlternatePort) {
  db_set_radio_type(DB_IC7000);
  db_set_rts_ptt(1);
  db_set_dtr_ptt(1);
  ASSERT_EQ(alt_ptt_port_reopen(5), 0);
  EXPECT_EQ(db_get_alt_ptt_port(), 5);
  EXPECT_EQ(trace_of([&] {
              ptt_on(key_pass_outside_the_station());
              run_ms(300);
              ptt_off(key_pass_outside_the_station());
            }),
            "0 ms COM5 RTS on\n"
            "0 ms COM5 DTR on\n"
            "300 ms COM1 write FE FE 70 E0 1C 00 00 FD\n"
            "300 ms COM5 RTS off\n"
            "300 ms COM5 DTR off\n");
}

// A keying line that an older file also gives to muting is neither raised to mute nor dropped to
// unmute under a key: the key ends as every key ends, its sound first.
TEST_F(KeyingTest, AKeyingLineAlsoForMutingIsLeftToTheKey) {
  db_set_radio_type(DB_IC746);
  db_set_rts_ptt(1);
  db_set_rts_mute(1);
  SerialPort& port = serial_control(SERIAL_ROLE_RADIO);
  radio_mute_lines_on();
  EXPECT_FALSE(port.rts());
  ASSERT_EQ(ptt_on(key_pass_outside_the_station()), 1);
  run_ms(200);
  ASSERT_TRUE(port.rts());
  radio_mute_lines_off();
  run_ms(200);
  EXPECT_TRUE(port.rts());
  transmitter_end(SerialLane::here());
  run_ms(200);
  EXPECT_FALSE(port.rts());
}

// The radio moved to port 3 (COM 3) where the alternate port is: the lines key on the radio port.
TEST_F(KeyingTest, LinesOnTheRadioPortWhenTheAlternatePortIsTheRadioPorts) {
  db_set_radio_type(kRadioTypeDefault);
  db_set_alt_ptt_port(3);
  ASSERT_EQ(radio_port_reopen(3), 0);
  EXPECT_EQ(trace_of([&] { ptt_on(key_pass_outside_the_station()); }, 0), "0 ms COM3 RTS on\n");
}

TEST_F(KeyingTest, ClosedRadioPortKeysNothingAndSaysSo) {
  db_set_radio_type(DB_IC7000);
  serial_control(SERIAL_ROLE_RADIO).close();
  int keyed = -1, keyed_manually = -1;
  EXPECT_EQ(trace_of([&] {
              keyed = ptt_on(key_pass_outside_the_station());
              ptt_off(key_pass_outside_the_station());
              keyed_manually = ptt_on_manual(key_pass_outside_the_station());
              ptt_off_manual(key_pass_outside_the_station());
            }),
            "");
  EXPECT_EQ(keyed, 0);
  EXPECT_EQ(keyed_manually, 0);
  EXPECT_EQ(ptt_is_active(), 0);
  EXPECT_EQ(twa_restarts, 2);  // ptt_on and ptt_off_manual
  EXPECT_FALSE(log_has("PTT now"));
  EXPECT_TRUE(log_has("[PTT ERROR: No PTT. Radio port closed.]\n"));
}

// Nothing keys, and no transmission may begin, while the radio port the station keys through is
// not there; a radio type that opens no port, with no keying line, is keyed by its own VOX and
// needs none. The key itself answers which it was: keyed on the wire, keyed by the sound (a
// frame's or a burst's sound may go out at once), or nothing keyed (none of the sound may).
TEST_F(KeyingTest, ATransmissionBeginsOnlyWithTheRadioPortItKeysThrough) {
  const struct {
    const char* what;
    int type;
    bool rts;
    bool open;
    bool may_key;
    int key;
  } cases[] = {
      // The fixture's port open first, then closed for the rest.
      {"keyed by command, port open", DB_IC7000, false, true, true, 1},
      {"keyed by command, port closed", DB_IC7000, false, false, false, 0},
      {"keyed by RTS, port closed", DB_IC7000, true, false, false, 0},
      {"no radio type, keyed by RTS", 0, true, false, false, 0},
      {"no radio type, no keying line (VOX)", 0, false, false, true, kKeyedBySound},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    db_set_radio_type(c.type);
    db_set_rts_ptt(c.rts ? 1 : 0);
    db_set_dtr_ptt(0);
    if (!c.open) serial_control(SERIAL_ROLE_RADIO).close();  // the fixture's is open
    std::string why;
    EXPECT_EQ(ptt_can_key(&why), c.may_key);
    EXPECT_EQ(why, c.may_key ? "" : kRadioPortNotReady);
    EXPECT_EQ(transmitter_key_frame(), c.key);
    transmitter_end(SerialLane::here());
    int lead_ms = -2;
    transmitter_key_burst([&](int lead) { lead_ms = lead; });
    transmitter_end(SerialLane::here());
    if (c.key == kKeyedBySound) EXPECT_EQ(lead_ms, 0);
    else if (c.key == 0) EXPECT_EQ(lead_ms, -1);
    else EXPECT_GE(lead_ms, 0);
    EXPECT_EQ(ptt_is_active(), 0);
  }
}

TEST_F(KeyingTest, ReceiveOnlyChannelIsNeverKeyed) {
  db_set_radio_type(DB_IC7000);
  ChannelRecord rx_only{};
  db_copy_channel(1, &rx_only);
  rx_only.permission = CHANNEL_RX;
  db_store_channel(1, rx_only);
  db_select_channel(1);
  EXPECT_EQ(trace_of([&] {
              EXPECT_EQ(ptt_on(key_pass_outside_the_station()), 0);
              EXPECT_EQ(ptt_on_manual(key_pass_outside_the_station()), 0);
            }, 0),
            "");
  EXPECT_EQ(twa_restarts, 0);
}

TEST_F(KeyingTest, ManualKeyingOfADataModeChannelSwapsToVoiceAndBack) {
  db_set_radio_type(DB_IC7200);
  db_set_rts_ptt(0);
  ChannelRecord ch{};
  db_copy_channel(1, &ch);
  ch.tx_mode = MODE_USB_D;
  ch.scan_groups = 1;
  db_store_channel(1, ch);
  db_next_scan_channel();
  const std::string t = trace_of([&] {
    ptt_on_manual(key_pass_outside_the_station());
    run_ms(200);
    ptt_off_manual(key_pass_outside_the_station());
  }, 200);
  // USB, key; unkey, then USB-D again (USB and the radio's data-mode frame).
  EXPECT_EQ(t,
            "0 ms COM1 write FE FE 76 E0 06 01 FD\n"
            "50 ms COM1 write FE FE 76 E0 1C 00 01 FD\n"
            "200 ms COM1 write FE FE 76 E0 1C 00 00 FD\n"
            "250 ms COM1 write FE FE 76 E0 06 01 FD\n"
            "300 ms COM1 write FE FE 76 E0 1A 04 01 01 FD\n");
  EXPECT_TRUE(log_has("[RADIO: PTT now RELEASED] \n"));
}

TEST_F(KeyingTest, Ic746TransmitVfoIsPreparedOnlyWhenTheFrequencyChanges) {
  db_set_radio_type(DB_IC746);
  radio_flags().radio_last_tx_freq = 0;
  const std::string first = trace_of([] { radio_prepare_tx_freq(SerialLane::here()); });
  EXPECT_EQ(first,
            "0 ms COM1 write FE FE 56 E0 07 01 FD\n"
            "100 ms COM1 write FE FE 56 E0 05 00 00 10 07 00 FD\n"
            "200 ms COM1 write FE FE 56 E0 06 01 FD\n"
            "300 ms COM1 write FE FE 56 E0 07 00 FD\n");
  EXPECT_EQ(trace_of([] { radio_prepare_tx_freq(SerialLane::here()); }), "");
  EXPECT_EQ(radio_flags().radio_last_tx_freq.load(), 7100000);
}

TEST_F(KeyingTest, KenwoodModelsFourAndFiveOnlyRecordTheFrequency) {
  db_set_radio_type(DB_KENWOOD);
  kenwood_set_model(4);
  radio_flags().radio_last_tx_freq = 0;
  EXPECT_EQ(trace_of([] { radio_prepare_tx_freq(SerialLane::here()); }), "");
  EXPECT_EQ(radio_flags().radio_last_tx_freq.load(), 7100000);
}

// A program on the emulation port puts a frequency on the Kenwood's VFO A: while the radio
// transmits on VFO A the hand key's lines show that frequency and it is the transmit frequency
// on the radio; once a transmit preparation has put the radio on VFO B, a frequency set on A
// leaves the key on the channel's transmit frequency.
TEST_F(KeyingTest, TheHandKeyShowsTheFrequencyAProgramPutOnTheVfoItTransmitsOn) {
  db_set_radio_type(DB_KENWOOD);
  db_set_rts_ptt(0);
  kenwood_set_model(9);  // one with split VFOs
  db_set_option_int(opt::FREQ_DISPLAY, 1);
  log_hooks().tuned_tx_freq_hz = radio_tuned_tx_freq;  // as the station wires it
  struct Step {
    bool prepared_first;
    int told_hz;
    const char* stamp;
    int last_tx_hz;
  };
  for (const Step& s : {Step{false, 14070000, "[FRQ 14070000]", 14070000}, Step{true, 10140000, "[FRQ 07100000]", 7100000}}) {
    SCOPED_TRACE(s.told_hz);
    clear();
    if (s.prepared_first) radio_prepare_tx_freq(SerialLane::here());
    ASSERT_TRUE(radio_set_freq(s.told_hz));
    EXPECT_EQ(radio_flags().radio_last_tx_freq.load(), s.last_tx_hz);
    EXPECT_EQ(ptt_on_manual(key_pass_outside_the_station()), 1);
    run_ms(500);
    ptt_off_manual(key_pass_outside_the_station());
    run_ms(500);
    EXPECT_TRUE(log_has(std::string(s.stamp) + "[RADIO: PTT now ACTIVE]")) << log();
    EXPECT_TRUE(log_has(std::string(s.stamp) + "[RADIO: PTT now RELEASED]")) << log();
  }
}

// The model a Kenwood identified as is the Kenwood family's: another type configured after it
// still prepares its transmit frequency.
TEST_F(KeyingTest, AKenwoodModelLeftFromAnEarlierRadioDoesNotStopAnotherTypesPreparation) {
  db_set_radio_type(DB_IC746);
  kenwood_set_model(4);
  radio_flags().radio_last_tx_freq = 0;
  EXPECT_EQ(trace_of([] { radio_prepare_tx_freq(SerialLane::here()); }),
            "0 ms COM1 write FE FE 56 E0 07 01 FD\n"
            "100 ms COM1 write FE FE 56 E0 05 00 00 10 07 00 FD\n"
            "200 ms COM1 write FE FE 56 E0 06 01 FD\n"
            "300 ms COM1 write FE FE 56 E0 07 00 FD\n");
  EXPECT_EQ(radio_flags().radio_last_tx_freq.load(), 7100000);
}

// Every key, unkey and end is the transmitter's consumer's: with its thread running, a frame's key,
// the hand key and their ends asked from another thread are made on that thread, one at a time
// in the order asked, each requester waiting for its own; with the thread stopped, the requester's
// thread runs them. The wire sees each key ended before the next.
TEST_F(KeyingTest, RequestsFromAnyThreadAreMadeByTheOneConsumerInTheirOrder) {
  db_set_radio_type(DB_IC7000);
  db_set_rts_ptt(1);
  std::mutex mutex;
  std::vector<std::string> made_on;  // the thread that logged each PTT line
  log_set_sink([&](LogText, const std::string& line) {
    if (line.find("PTT now") == std::string::npos) return;
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    std::lock_guard<std::mutex> lock(mutex);
    made_on.push_back(std::string(line.find("ACTIVE") != std::string::npos ? "key on " : "unkey on ") + name);
  });
  ASSERT_TRUE(transmitter_run_thread());
  EXPECT_FALSE(transmitter_run_thread());
  const std::string trace = trace_of([&] {
    for (int round = 0; round < 3; ++round) {
      std::thread requester([&] {
        StationScope scope(station());
        EXPECT_EQ(round % 2 == 0 ? transmitter_key_frame() : transmitter_key_by_hand(SerialLane::here()), 1);
        transmitter_end(SerialLane::here());
      });
      requester.join();
      run_ms(100);
    }
  });
  transmitter_stop_thread();
  EXPECT_FALSE(transmitter_thread_running());
  EXPECT_EQ(trace,
            "0 ms COM1 RTS on\n0 ms COM1 write FE FE 70 E0 1C 00 00 FD\n0 ms COM1 RTS off\n"
            "100 ms COM1 RTS on\n100 ms COM1 write FE FE 70 E0 1C 00 00 FD\n100 ms COM1 RTS off\n"
            "200 ms COM1 RTS on\n200 ms COM1 write FE FE 70 E0 1C 00 00 FD\n200 ms COM1 RTS off\n");
  // Afterwards the requester's own thread is the consumer.
  char own[16] = {};
  pthread_getname_np(pthread_self(), own, sizeof own);
  EXPECT_EQ(transmitter_key_frame(), 1);
  transmitter_end(SerialLane::here());
  std::lock_guard<std::mutex> lock(mutex);
  const std::vector<std::string> want = {"key on transmitter", "unkey on transmitter", "key on transmitter",
                                         "unkey on transmitter", "key on transmitter", "unkey on transmitter",
                                         "key on " + std::string(own), "unkey on " + std::string(own)};
  EXPECT_EQ(made_on, want);
}

// The fake's devices, each line change named with the thread that made it.
class LineThreadsBackend : public SerialBackend {
 public:
  explicit LineThreadsBackend(std::shared_ptr<SerialBackend> fake) : fake_(std::move(fake)) {}
  std::unique_ptr<SerialDevice> open(int port_number, std::string* error) override {
    std::unique_ptr<SerialDevice> device = fake_->open(port_number, error);
    if (!device) return nullptr;
    return std::make_unique<Device>(std::move(device), this);
  }
  std::vector<std::string> take() {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::exchange(made_on_, {});
  }

 private:
  struct Device : SerialDevice {
    Device(std::unique_ptr<SerialDevice> d, LineThreadsBackend* b) : device(std::move(d)), backend(b) {}
    int configure(const SerialSettings& s, int handshaking) override { return device->configure(s, handshaking); }
    int write_some(const uint8_t* bytes, int count) override { return device->write_some(bytes, count); }
    int read(uint8_t* bytes, int max) override { return device->read(bytes, max); }
    int waiting() override { return device->waiting(); }
    int clear(bool input, bool output) override { return device->clear(input, output); }
    bool count_unread(std::atomic<int>* unread) override { return device->count_unread(unread); }
    int set_line(SerialLine line, bool on) override {
      char name[16] = {};
      pthread_getname_np(pthread_self(), name, sizeof name);
      {
        std::lock_guard<std::mutex> lock(backend->mutex_);
        backend->made_on_.push_back(std::string(line == SerialLine::Rts ? "RTS" : "DTR") + " on " + name);
      }
      return device->set_line(line, on);
    }
    std::unique_ptr<SerialDevice> device;
    LineThreadsBackend* backend;
  };
  std::shared_ptr<SerialBackend> fake_;
  std::mutex mutex_;
  std::vector<std::string> made_on_;
};

// Every line of the radio's ports is set by the transmitter's consumer: the lines another use sets
// (the set-up, muting, a line the ports' sequence sets, both lines dropped at a close), asked from
// another thread while its thread runs, are set on that thread, the asker waiting for them; so
// are the keying lines.
TEST_F(KeyingTest, TheLinesOfTheRadiosPortsAreSetByTheConsumer) {
  db_set_radio_type(DB_IC7000);
  db_set_rts_ptt(1);
  db_set_dtr_mute(1);
  auto lines = std::make_shared<LineThreadsBackend>(serial_backend());
  serial_set_backend(lines);
  SerialPort& port = serial_control(SERIAL_ROLE_RADIO);
  port.close();
  open(SERIAL_ROLE_RADIO, 1);
  lines->take();
  ASSERT_TRUE(transmitter_run_thread());
  const struct {
    const char* what;
    std::function<void()> set;
    std::vector<std::string> want;
  } cases[] = {
      {"a set-up's line", [&] { EXPECT_EQ(transmitter_setup_line(port, SerialLine::Dtr, true), 0); },
       {"DTR on transmitter"}},
      {"the keying line held down at a set-up", [&] { transmitter_setup_line(port, SerialLine::Rts, true); },
       {"RTS on transmitter"}},
      {"muting", [] { radio_mute_lines_on(); }, {"DTR on transmitter"}},
      {"a line of the ports' sequence",
       [] { serial_line_then(SerialLane::here(), SERIAL_ROLE_RADIO, SerialLine::Dtr, false); }, {"DTR on transmitter"}},
      {"both lines down", [&] { transmitter_lines_low(port); }, {"RTS on transmitter", "DTR on transmitter"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::thread asker([&] {
      StationScope scope(station());
      c.set();
    });
    asker.join();
    EXPECT_EQ(lines->take(), c.want);
  }
  // The keying line of a key and of its end is the consumer's too: set in its step where nothing
  // goes before it (keyed by RTS), and where a radio's keying sequence runs first (an RF-350 ALK
  // keyed by the line), whichever thread runs the sequence on to it.
  for (const int type : {DB_IC7000, DB_RF350ALK}) {
    SCOPED_TRACE(type);
    db_set_radio_type(type);
    EXPECT_EQ(transmitter_key_frame(), 1);
    run_ms(800);
    transmitter_end(SerialLane::here());
    run_ms(800);
    EXPECT_EQ(lines->take(), (std::vector<std::string>{"RTS on transmitter", "RTS on transmitter"}));
  }
  transmitter_stop_thread();
  EXPECT_FALSE(port.rts());
}

// A serial-tone burst's key puts the transmit frequency on the radio first, as an ALE frame's
// does: a Kenwood transmits on VFO B while scanning, and its key went out with VFO B never given
// the channel's frequency.
TEST_F(KeyingTest, ASerialToneBurstPutsTheTransmitFrequencyOnTheRadioBeforeItsKey) {
  db_set_radio_type(DB_KENWOOD);
  db_set_rts_ptt(0);
  radio_flags().radio_last_tx_freq = 0;
  fake().clear_events();
  int lead_ms = -1;
  transmitter_key_burst([&](int lead) { lead_ms = lead; });
  ASSERT_GE(lead_ms, 0);
  run_ms(2000);
  const std::string wire = fake().written(1);
  ASSERT_NE(wire.find("TX;"), std::string::npos) << wire;
  EXPECT_LT(wire.find("FB00007100000;"), wire.find("TX;")) << wire;
  EXPECT_LT(wire.rfind("FT1;"), wire.find("TX;")) << wire;
  ptt_off(key_pass_outside_the_station());
}

// Before every transmission, in every link state, scanning or not (a call from scanning too).
TEST_F(KeyingTest, TransmitPreparationInEveryLinkState) {
  db_set_radio_type(DB_IC746);
  int state = 0;
  radio_hooks().link_state = [&] { return state; };
  struct Case {
    int scan_active;
    int state;
    bool prepares;
  };
  const Case cases[] = {{1, 2, true}, {1, 1, true}, {1, 5, true}, {1, 7, true},
                        {0, 6, true}, {0, 2, true}, {0, 31, true}};
  for (const Case& c : cases) {
    c.scan_active ? db_set_scan_active() : db_clear_scan_active();
    state = c.state;
    radio_flags().radio_last_tx_freq = 0;
    atu_tune_before_tx();
    EXPECT_EQ(radio_flags().radio_last_tx_freq.load() == 7100000, c.prepares) << c.scan_active << " " << c.state;
    run_ms(500);
  }
  EXPECT_TRUE(log_has("[SCANNING: SENDING TIS SOUNDING] \n"));
}

}  // namespace
}  // namespace vesk
