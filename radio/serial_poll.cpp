#include "radio/serial_poll.h"

#include <algorithm>
#include <string>

#include "db/log.h"
#include "platform/station.h"
#include "radio/radio_setup.h"
#include "radio/reply_dispatch.h"
#include "radio/serial_queue.h"

namespace vesk {

namespace {

SerialPollState& poll_state() { return station().state<SerialPollState>(); }

// Cuts the bytes of one read into frames. The terminator test comes before the restart, so
// a terminator as the last byte the buffer holds still makes a whole frame.
template <class Handler>
void frame_bytes(const uint8_t* bytes, int n, uint8_t* frame, int& fill, int capacity, ReplyTerminators t,
                 Handler&& handle) {
  for (int i = 0; i < n; ++i) {
    const uint8_t b = bytes[i];
    frame[fill++] = b;
    if (b == t.first || b == t.second) {
      frame[fill] = 0;
      const int count = fill;
      fill = 0;  // before the call: a handler that fails leaves no half frame behind
      handle(frame, count);
    } else if (fill >= capacity) {
      fill = 0;
    }
  }
}

// Reads every waiting byte of the port in blocks, passing each block on. False when the
// port failed (closed, or the read failed).
template <class Consumer>
bool read_all(SerialPort& port, uint8_t* block, Consumer&& consume) {
  const int waiting = port.in_buffer_count();
  if (waiting <= 0) return waiting == 0;
  for (;;) {
    const int n = port.input(block, kTncBlockBytes);
    if (n < 0) return false;
    if (n == 0) return true;
    consume(block, n);
    if (n < kTncBlockBytes) return true;
  }
}

void watch_lost_ports(SerialPollState& s) {
  SerialPort* ports = station().state<SerialControlsState>().ports;
  int64_t now = -1;  // read at the first lost port: a port not lost has nothing to report or reopen
  for (int role = 0; role < SERIAL_ROLE_COUNT; ++role) {
    SerialPort& port = ports[role];
    if (!port.lost()) continue;
    if (now < 0) now = station().clock().mono_ns();
    ResourceLife& life = serial_resource(static_cast<SerialPortRole>(role)).life;
    std::string reason;
    if (port.take_loss_report(&reason)) {
      // A port that had worked a while before its loss is tried again after the first wait.
      life.carried(now);
      life.went_out(ResourceState::Lost, now);
      if (s.hooks.port_lost) s.hooks.port_lost(static_cast<SerialPortRole>(role));
      log_printf("[%s][%s][SERIAL PORT ERROR: %s. Port closed until the device is back.]\n", log_time_stamp().c_str(),
                 log_current_channel_stamp().c_str(), reason.c_str());
    }
    if (!port.lost() || !life.retry_due(now)) continue;
    life.opening();
    if (!port.reopen_lost()) {
      life.retry_failed(now);
      continue;
    }
    life.ready(now);
    log_printf("[%s][%s][SERIAL PORT: %s is back and open again]\n", log_time_stamp().c_str(),
               log_current_channel_stamp().c_str(), port.device_path().c_str());
    serial_queue_report_unsent_while_lost(static_cast<SerialPortRole>(role));
    if (s.hooks.port_back) s.hooks.port_back(static_cast<SerialPortRole>(role));
  }
}

}  // namespace

void serial_set_reply_terminators(SerialPortRole role, uint8_t first, uint8_t second) {
  poll_state().terminators[role] = static_cast<uint16_t>(first | second << 8);
}

ReplyTerminators serial_reply_terminators(SerialPortRole role) {
  const uint16_t pair = poll_state().terminators[role].load();
  return ReplyTerminators{static_cast<uint8_t>(pair & 0xFF), static_cast<uint8_t>(pair >> 8)};
}

SerialPollHooks& serial_poll_hooks() { return poll_state().hooks; }

void tnc_handle_input(const uint8_t* bytes, int count) {
  if (count <= 0) return;
  log_tnc_write(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(count));
}

bool port_input_wait_fds(std::vector<WakeFd>* fds) {
  fds->clear();
  bool all = true;
  const bool emulation = serial_opt_emulation_enabled() == 1;
  for (SerialPortRole role : {SERIAL_ROLE_RADIO, SERIAL_ROLE_ATU, SERIAL_ROLE_TNC, SERIAL_ROLE_RADIO_EMUL}) {
    if (role == SERIAL_ROLE_RADIO_EMUL && !emulation) continue;
    int fd = -1;
    bool output_pending = false;
    const int r = serial_control(role).wait_fd(&fd, &output_pending);
    if (r > 0) fds->push_back(WakeFd{fd, output_pending});
    if (r < 0) all = false;
  }
  return all;
}

int64_t port_reopen_due_ns() {
  int64_t due = kResourceNever;
  for (int role = 0; role < SERIAL_ROLE_COUNT; ++role) {
    if (!serial_control(static_cast<SerialPortRole>(role)).lost()) continue;
    // A loss not reported yet is looked at at once.
    const ResourceLife& life = serial_resource(static_cast<SerialPortRole>(role)).life;
    due = std::min(due, life.out() ? life.retry_due_ns() : 0);
  }
  due = std::min(due, radio_setup_retry_due_ns());
  return due == kResourceNever ? kWakeNever : due;
}

void port_poll_input() {
  SerialPollState& s = poll_state();
  watch_lost_ports(s);
  radio_setup_retry_missing();

  // Radio CAT port.
  read_all(serial_control(SERIAL_ROLE_RADIO), s.block, [&](const uint8_t* b, int n) {
    frame_bytes(b, n, s.radio_frame, s.radio_fill, kRadioFrameBytes, serial_reply_terminators(SERIAL_ROLE_RADIO),
                [&](const uint8_t* f, int c) {
                  if (s.hooks.radio_frame) s.hooks.radio_frame(f, c);
                  else radio_reply_dispatch(f, c);
                });
  });

  // Tuner port: read so its receive buffer never fills, and dropped.
  read_all(serial_control(SERIAL_ROLE_ATU), s.block, [](const uint8_t*, int) {});

  // TNC port: each read whole to the TNC text; during a link, once per read, the
  // link-activity timer restarts.
  SerialPort& tnc = serial_control(SERIAL_ROLE_TNC);
  if (tnc.is_open() && tnc.in_buffer_count() > 0) {
    if (radio_flags().radio_linked_flag.load() == 1 && s.hooks.timer_start_twa) s.hooks.timer_start_twa();
    read_all(tnc, s.block, [](const uint8_t* b, int n) { tnc_handle_input(b, n); });
  }

  // Radio emulation port, while emulation is enabled (a port with nothing to read is passed
  // over before the database is asked).
  SerialPort& emul = serial_control(SERIAL_ROLE_RADIO_EMUL);
  if (emul.nothing_to_read() || serial_opt_emulation_enabled() != 1) return;
  read_all(emul, s.block, [&](const uint8_t* b, int n) {
    frame_bytes(b, n, s.emul_frame, s.emul_fill, kEmulFrameBytes, serial_reply_terminators(SERIAL_ROLE_RADIO_EMUL),
                [&](const uint8_t* f, int c) {
                  if (s.hooks.emul_frame) s.hooks.emul_frame(f, c);
                });
  });
}

}  // namespace vesk
