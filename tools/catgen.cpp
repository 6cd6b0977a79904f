// catgen: prints the bytes that a radio type sends for one operation, and the pauses between
// them, as the station's own drivers build them on simulated time.
//
//   catgen --list                       the radio types, one a line
//   catgen TYPE freq HZ                 set the frequency
//   catgen TYPE mode MODE               set the mode (keyword such as USB-D, or its number)
//   catgen TYPE tune HZ MODE            frequency, then mode
//   catgen TYPE tune-channel HZ MODE    the radio control panel's tuning of such a channel
//   catgen TYPE ptt-on [MODE]           key (MODE: the transmit mode, default USB)
//   catgen TYPE ptt-off                 unkey
//   catgen TYPE identify REPLY          a Kenwood identity reply such as "ID019;"
//   catgen TYPE setup                   the radio set-up (ports on a recording fake, no radio
//                                       answering; its log lines as "# " lines)
//
// TYPE is a number 0 to 154 or an options keyword (IC7000, KENWOOD, TK90 ...). Each command
// is one line: "+MS" (milliseconds since the previous command, or since the start), the
// bytes in hexadecimal, and the bytes as text with '.' for what is not printable.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "db/log.h"
#include "db/options.h"
#include "platform/clock.h"
#include "platform/serial_fake.h"
#include "platform/station.h"
#include "platform/version.h"
#include "radio/drivers/cat_contract.h"
#include "radio/drivers/driver_steps.h"
#include "radio/drivers/radio_types.h"
#include "radio/makes/kenwood/kenwood_identify.h"
#include "radio/makes/kenwood/kenwood_record.h"
#include "radio/radio_setup.h"
#include "radio/serial_queue.h"
#include "radio/timer_steps.h"

namespace {

using namespace vesk;

// How long the station runs on after the operation, for what its timers send.
constexpr int kSettleMs = 3000;

// The usage on standard error with status 2, or on standard output with 0 (--help).
int usage(std::FILE* out = stderr) {
  std::fprintf(out,
               "usage: catgen --list   (the radio types: number, options dialog name, command name, ...)\n"
               "       catgen TYPE freq HZ | mode MODE | tune HZ MODE | tune-channel HZ MODE | ptt-on [MODE] | ptt-off |\n"
               "                   identify REPLY | setup\n"
               "       catgen --version\n");
  return out == stderr ? 2 : 0;
}

bool parse_number(const char* s, long long& out) {
  if (s == nullptr || *s == '\0') return false;
  char* end = nullptr;
  out = std::strtoll(s, &end, 10);
  return *end == '\0';
}

int parse_type(const char* s) {
  long long n = 0;
  if (parse_number(s, n)) return radio_type_valid(static_cast<int>(n)) ? static_cast<int>(n) : -1;
  const int t = radio_type_from_options_keyword(s);
  return t > 0 ? t : -1;
}

int parse_mode(const char* s) {
  long long n = 0;
  if (parse_number(s, n)) return static_cast<int>(n);
  const int m = mode_code_from_keyword(s);
  return m == MODE_UNKNOWN_KEYWORD ? -1 : m;
}

bool parse_hz(const char* s, uint32_t& hz) {
  long long n = 0;
  if (!parse_number(s, n) || n < 0 || n > 0xFFFFFFFFLL) return false;
  hz = static_cast<uint32_t>(n);
  return true;
}

void list_types() {
  std::printf("%3s  %-14s %-14s %-24s %s\n", "NUM", "OPTIONS NAME", "COMMAND NAME", "REPORT NAME", "MAKE AND MODEL");
  for (const RadioTypeRow& r : radio_type_table()) {
    std::printf("%3d  %-14s %-14s %-24s %s\n", r.number, radio_type_options_text(r.number),
                r.command_keyword != nullptr ? r.command_keyword : "-",
                r.report_name != nullptr ? r.report_name : "-", r.make_model);
  }
}

// --help, --version, --list or a command line too short: the exit status, or nothing when a
// type's operation is to run.
std::optional<int> answer_without_type(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::string(argv[i]) == "--help" || std::string(argv[i]) == "-h") return usage(stdout);
  for (int i = 1; i < argc; ++i)
    if (std::string(argv[i]) == "--version") {
      std::printf("%s %s\n", "catgen", vesk::vesk_version());
      return 0;
    }
  if (argc == 2 && std::strcmp(argv[1], "--list") == 0) {
    list_types();
    return 0;
  }
  if (argc < 3) {
    std::fprintf(stderr, "catgen: %s\n", argc == 2 && argv[1][0] == '-' ? ("unknown option " + std::string(argv[1])).c_str() : "a radio type and an operation are needed");
    return usage();
  }
  return std::nullopt;
}

// The engine's timers on simulated time: the radio queue's pacing and the models' own timers
// (keys sent one by one, watchdogs) run while the operation's pauses and the wait at the end
// pass.
class SimTimers {
 public:
  explicit SimTimers(SimClock* sim) : sim_(sim), tick_(sim->make_tick_source()) {
    serial_timer_hooks().start = [this](int id, int ms) { timers_[id] = sim_->mono_ns() + int64_t{ms} * 1000000; };
    serial_timer_hooks().stop = [this](int id) { timers_.erase(id); };
    tick_->start(1000000, [this] {
      for (auto it = timers_.begin(); it != timers_.end(); ++it) {
        if (it->second <= sim_->mono_ns()) {
          const int id = it->first;
          timers_.erase(it);
          if (!serial_queue_route_timer(id)) radio_timer_step(id);
          break;
        }
      }
    });
  }
  void stop() { tick_->stop(); }

 private:
  SimClock* sim_;
  std::map<int, int64_t> timers_;
  std::unique_ptr<TickSource> tick_;
};

// Each command as "+MS HEX  TEXT", MS since the one before; printed before every log line
// and at the end, so that commands and log lines keep their order.
class CatPrinter {
 public:
  explicit CatPrinter(SimClock* sim) : last_ms_(sim->mono_ms()) { cat_record().on = true; }
  void print_sent() {
    CatRecord& record = cat_record();
    std::lock_guard<std::mutex> g(record.lock);
    for (; printed_ < record.sent.size(); ++printed_) {
      const CatRecord::Sent& c = record.sent[printed_];
      std::printf("+%lld", static_cast<long long>(c.ms - last_ms_));
      last_ms_ = c.ms;
      for (uint8_t b : c.bytes) std::printf(" %02X", b);
      std::printf("  ");
      for (uint8_t b : c.bytes) std::putchar(b >= 0x20 && b < 0x7F ? b : '.');
      std::printf("\n");
    }
  }
  // Log lines from here on are printed after the commands sent before them.
  void print_log_lines() {
    log_set_sink([this](LogText, const std::string& line) {
      print_sent();
      std::printf("# %s", line.c_str());
    });
  }

 private:
  int64_t last_ms_;
  std::size_t printed_ = 0;
};

// The operation `op` of the command line on the radio type `type`: the number of commands it
// sent (0 none), or a negative exit status when it is refused.
int run_operation(const std::string& op, int argc, char** argv, int type, CatPrinter& printer) {
  const SerialLane lane = SerialLane::here();
  uint32_t hz = 0;
  if (op == "freq" && argc == 4 && parse_hz(argv[3], hz)) return driver_step_set_freq(lane, hz);
  if (op == "mode" && argc == 4 && parse_mode(argv[3]) >= 0) return driver_step_set_mode(lane, parse_mode(argv[3]));
  if (op == "tune" && argc == 5 && parse_hz(argv[3], hz) && parse_mode(argv[4]) >= 0)
    return driver_step_tune(lane, hz, parse_mode(argv[4]));
  if (op == "tune-channel" && argc == 5 && parse_hz(argv[3], hz) && parse_mode(argv[4]) >= 0)
    return driver_step_tune_channel(lane, hz, parse_mode(argv[4]));
  if (op == "ptt-on" && (argc == 3 || (argc == 4 && parse_mode(argv[3]) >= 0)))
    return driver_step_ptt_on(key_pass_outside_the_station(), lane, argc == 4 ? parse_mode(argv[3]) : MODE_USB);
  if (op == "ptt-off" && argc == 3) return driver_step_ptt_off(key_pass_outside_the_station(), lane);
  if (op == "identify" && argc == 4) {
    if (kenwood_group_of(type) == KenwoodGroup::None) {
      std::fprintf(stderr, "catgen: %s is no Kenwood type\n", argv[1]);
      return -2;
    }
    printer.print_log_lines();
    const std::string reply = argv[3];
    kenwood_handle_reply(lane, reinterpret_cast<const uint8_t*>(reply.c_str()), static_cast<int>(reply.size()));
    return 1;
  }
  if (op == "setup" && argc == 3) {
    FakeSerialBackend::install();
    db_set_option_int(opt::EMULATION_ENABLED, 0);
    printer.print_log_lines();
    radio_setup();
    return 1;
  }
  std::fprintf(stderr, "catgen: %s: no such operation, or its arguments do not fit\n", op.c_str());
  return -usage();
}

}  // namespace

int main(int argc, char** argv) {
  if (const std::optional<int> status = answer_without_type(argc, argv)) return *status;
  const int type = parse_type(argv[1]);
  if (type < 0) {
    std::fprintf(stderr, "catgen: unknown radio type %s\n", argv[1]);
    return 2;
  }
  const std::string op = argv[2];

  auto clock = std::make_unique<SimClock>();
  SimClock* sim = clock.get();
  sim->set_auto_advance(true);
  Station st(std::filesystem::temp_directory_path(), std::move(clock));
  StationScope scope(st);
  db_set_radio_type(type);
  SimTimers timers(sim);
  CatPrinter printer(sim);
  const int sent = run_operation(op, argc, argv, type, printer);
  if (sent < 0) return -sent;
  sim->sleep_ms(kSettleMs);
  timers.stop();
  printer.print_sent();
  if (sent == 0) std::printf("# %s sends nothing for %s\n", radio_type_options_text(type), op.c_str());
  return 0;
}
