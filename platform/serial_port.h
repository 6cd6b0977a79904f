// SerialPort: one serial-port control of the station, over termios.
//
// It keeps the control's properties (port number, settings text such as "9600,N,8,1",
// handshaking, RTS, DTR) whether the port is open or not, so a reopen applies them again.
// The port is raw (no character translation) and non-blocking: `output` never stalls the
// calling thread (the audio thread releases the transmitter through it); bytes the device
// cannot take at once wait in the port and leave on the next output or input call.
//
// Port number N names a device: lines "N PATH" of the station folder's "PORTS.MAP" choose it,
// otherwise /dev/ttyS<N-1>. A device is opened by one port at a time in the process (an
// exclusive flock on the open file). A line change or break that the device cannot carry (a
// pseudo-terminal answers ENOTTY) succeeds as a no-op.
//
// Devices come from the station's SerialBackend: termios by default, or a test's fake
// (platform/serial_fake.h).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/key_pass.h"

// termios.h stays out of this header: its macros (ECHO, B0, ...) clash with other names.
struct termios;

namespace vesk {

// A parsed settings text "baud,parity,data bits,stop bits".
struct SerialSettings {
  int baud = 9600;
  char parity = 'N';     // N, O, E, M or S
  int data_bits = 8;     // 5 to 8
  int stop_halves = 2;   // stop bits times two: 2, 3 (1.5) or 4
};

// Parses "9600,N,8,1" (parity in either case, stop bits 1, 1.5 or 2). Returns 0, or -1 for a
// malformed text or a speed the layer refuses (0, or one termios does not have).
int serial_parse_settings(const std::string& text, SerialSettings* out);
// The settings as text, e.g. "9600,N,8,1".
std::string serial_settings_text(const SerialSettings& s);
// Fills a raw-mode termios (no translation, reads that never wait) for the settings and the
// handshaking. 0, or -1 for settings termios cannot express.
int serial_make_termios(const SerialSettings& s, int handshaking, ::termios* out);

// Handshaking values of the serial control.
enum SerialHandshake : int {
  SERIAL_HANDSHAKE_NONE = 0,
  SERIAL_HANDSHAKE_XON_XOFF = 1,
  SERIAL_HANDSHAKE_RTS = 2,
  SERIAL_HANDSHAKE_RTS_XON_XOFF = 3,
};

enum class SerialLine { Rts, Dtr, Break };

// One opened device.
class SerialDevice {
 public:
  virtual ~SerialDevice() = default;
  virtual int configure(const SerialSettings& settings, int handshaking) = 0;  // 0 or -1
  // Bytes taken (0 when the device can take none now), or -1 on failure.
  virtual int write_some(const uint8_t* bytes, int count) = 0;
  // Bytes read (0 when none wait), or -1 on failure.
  virtual int read(uint8_t* bytes, int max) = 0;
  virtual int waiting() = 0;  // bytes waiting, or -1
  virtual int set_line(SerialLine line, bool on) = 0;  // 0 or -1
  // The system's reason (errno) why the last line change was not carried, though `set_line`
  // took it as done (a device without that line); 0 when it was carried.
  virtual int line_refused() const { return 0; }
  virtual int clear(bool input, bool output) = 0;      // 0 or -1
  // The descriptor a reader can block on until input comes; -1 when the device has none.
  virtual int wait_fd() const { return -1; }
  // The path the device was opened by; empty when it has none (a test's fake).
  virtual std::string path() const { return {}; }
  // A device that knows when it holds no input (a test's fake) keeps the number of its unread
  // inputs in `*unread` from now until it is destroyed, and returns true; the port then passes
  // over it without its lock while that is 0. Others return false and are asked each time.
  virtual bool count_unread(std::atomic<int>* /*unread*/) { return false; }
};

class SerialBackend {
 public:
  virtual ~SerialBackend() = default;
  // Opens port `port_number`; null with a reason in `error` when it cannot be opened.
  virtual std::unique_ptr<SerialDevice> open(int port_number, std::string* error) = 0;
};

// The device path of port N: "PORTS.MAP" of the current station's folder (lines "N PATH";
// blank lines and lines beginning with "#" are passed over), else /dev/ttyS<N-1>. A map that
// cannot be read, or a line of it that is none of these, sets `*map_error` (when given) to
// what is wrong ("PORTS.MAP line 2 cannot be read: ..."): no port opens until it is mended.
std::string serial_device_path(int port_number, std::string* map_error = nullptr);
// "PORTS.MAP" larger than this is not read (a map names at most 255 ports).
inline constexpr std::uint64_t kPortsMapMax = 64 * 1024;
class SerialPort;
// Why port N (`port`'s number) failed, for an error line: "PATH: the system's reason" when it
// did not open, "PATH: the device refused a set-up step" when it opened.
std::string serial_port_failure_reason(const SerialPort& port, int port_number);

// The termios back end (the default of every station).
std::shared_ptr<SerialBackend> serial_termios_backend();
// The back end that the current station's ports open their devices through.
std::shared_ptr<SerialBackend> serial_backend();
// Replaces it for the current station (ports already open keep their device).
void serial_set_backend(std::shared_ptr<SerialBackend> backend);

// What the station's ports tell the layer above; empty members do nothing.
struct SerialPortHooks {
  // A port's device failed a write or a read and the port counts as lost. Called on the
  // thread that found it, under that port's lock (the hook must not call the port back): the
  // thread that reports losses and reopens lost ports is woken, so it never has to look.
  std::function<void()> device_lost;
};
SerialPortHooks& serial_port_hooks();

class SerialPort {
 public:
  // Bytes of output the port keeps for a device that cannot take them at once.
  static constexpr std::size_t kMaxPendingOutput = 1 << 20;

  SerialPort() = default;
  ~SerialPort();
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  void set_port_number(int n);
  int port_number() const;
  // Stores the settings (applied at once when open). -1 leaves them as they were.
  int set_settings(const std::string& text);
  std::string settings() const;
  // Handshaking 0 to 3 (SerialHandshake); -1 for another value.
  int set_handshaking(int handshaking);
  int handshaking() const;

  // Opens the device of the port number with the stored settings, then puts RTS and DTR to
  // their stored states. 0, or -1 (already open, no device, device busy, settings refused).
  int open();
  int close();  // 0, or -1 when not open
  bool is_open() const;
  // The reason of the last failed open.
  std::string last_error() const;
  // The device the port has open, or had open when it was lost; when neither, the device its
  // number names now ("PORTS.MAP" may have changed since the port was opened).
  std::string device_path() const;

  // Writes the bytes (or keeps what the device cannot take yet). 0, or -1 when the port is
  // closed or the device failed.
  int output(const uint8_t* bytes, int count);
  // Bytes waiting to be read; -1 when closed or failed (a device that is gone makes the port
  // lost, as a failed read does).
  int in_buffer_count();
  // True when a read would surely find nothing and change nothing: the port is closed, or its
  // device counts its unread input (`SerialDevice::count_unread`), has none, and no output
  // waits to leave. Without the lock: the poll passes over such a port every millisecond in
  // the simulator.
  bool nothing_to_read() const;
  // Reads up to `max` waiting bytes; -1 when closed or failed.
  int input(uint8_t* bytes, int max);

  // Line states are stored and, when open, applied. 0, or -1 when the device failed. A lost
  // port keeps both lines down: a line raised while its device is gone (a key that raced the
  // loss) is not replayed when the device is back. Either line may key a transmitter: only the
  // transmitter's pass sets one (platform/key_pass.h).
  int set_rts(bool on, KeyPass);
  int set_dtr(bool on, KeyPass);
  bool rts() const;
  bool dtr() const;
  // Sets RTS or DTR as `set_rts` and `set_dtr` do, and tells whether the device carried the
  // change; when not, "PATH: reason" is in `why`. `NoLine`: the port is not open or its device
  // has no such line (a terminal without modem lines), so no line of the port is raised either;
  // `Failed`: the device failed the change.
  enum class LineChange { Carried, NoLine, Failed };
  LineChange set_line_carried(SerialLine line, bool on, std::string* why, KeyPass);
  int set_break(bool on);  // -1 when closed
  // Discards what waits in the input or output buffers. -1 when closed.
  int clear_input();
  int clear_output();

  // What a reader blocks on until input comes: 0 when closed (nothing to wait for), 1 with the
  // device's descriptor in `fd` (and whether output still waits to leave), -1 when the
  // device has no descriptor and must be polled.
  int wait_fd(int* fd, bool* output_pending);

  // A device that failed a write or a read, or whose waiting count says it is gone
  // (unplugged, its far end closed), is closed and the port counts as lost: not open, until
  // `reopen_lost` finds the device back.
  bool lost() const;
  // Once per loss: "PATH: reason" (the device path and the system's reason).
  bool take_loss_report(std::string* text);
  // Opens a lost port's device again with its stored settings, both lines down; true when it
  // is back.
  bool reopen_lost();

 private:
  int flush_pending_locked();
  bool counted_and_idle() const;
  int open_locked(SerialBackend& backend);
  void mark_lost_locked(int err);
  void set_device_locked(std::unique_ptr<SerialDevice> device);
  std::string path_locked() const;

  // Keeps apart the engine's worker (it polls the input, sends, opens, closes and reopens)
  // and the threads that release the transmitter through the port at once (the audio thread's
  // end of a transmission, the shut-down).
  mutable std::mutex mutex_;
  // Whether a device is open and whether the port is lost, written under the lock and read
  // without it: the worker's poll of every port, every millisecond in the simulator, passes
  // over closed ports and ports not lost without taking the lock.
  std::atomic<bool> open_{false};
  std::atomic<bool> lost_{false};
  // The same for `nothing_to_read`: whether the device counts its unread input, the count it
  // keeps (the device writes it under a lock of its own), whether output waits in `pending_`.
  std::atomic<bool> counted_{false};
  std::atomic<int> unread_{0};
  std::atomic<bool> output_waits_{false};
  int port_number_ = 1;
  SerialSettings settings_{};
  int handshaking_ = SERIAL_HANDSHAKE_NONE;
  bool rts_ = false;  // low until asked: RTS may key a transmitter
  bool dtr_ = false;
  std::unique_ptr<SerialDevice> device_;
  std::vector<uint8_t> pending_;
  std::string last_error_;
  bool loss_reported_ = false;
  std::string loss_reason_;
  std::string opened_path_;  // the device last opened
};

}  // namespace vesk
