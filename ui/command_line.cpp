/*
 * Reads the program's command line into CALECommandLineInfo and hands its choices on. parse checks
 * every argument in one pass and stores the options, the -P host port and the one plain parameter
 * through ParseParam. station_args rebuilds the parameters for the engine start.
 * apply_port_choices gives the host and mail servers the chosen ports and idle time, so it only
 * has meaning after parse.
 */
#include "ui/command_line.h"

#include "command/host_port.h"
#include "command/mail_port.h"
#include "modem/sound_card.h"
#include "platform/number_text.h"

namespace vesk {

// Flags beyond kCommandLineFlagsKept are dropped without an error. After the first plain
// parameter, any later one is ignored here.
void CALECommandLineInfo::ParseParam(const std::string& text, bool flag, bool) {
  if (flag) {
    if (m_nFlagParams >= kCommandLineFlagsKept) return;
    m_astrFlagParams.push_back(text);
    ++m_nFlagParams;
  } else if (m_bPlainParam == 0) {
    m_strPlainParam = text;
    m_bPlainParam = 1;
  }
}

namespace {

// A number 0 to 65535 (a port, 0: any free one; or seconds); -1 for anything else.
int number_0_65535(const std::string& text) {
  long long n = 0;
  // The digit check turns away signs, spaces and empty text, such as "-1" or " 25".
  // read_whole_number is then given the bounds 0 to 65535.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || !read_whole_number(text, 0, 65535, &n))
    return -1;
  return static_cast<int>(n);
}

// Each name here typed with one dash, such as "-dir", is refused with a hint naming the two-dash
// form.
constexpr const char* kLongOptions[] = {"dir", "audio-in", "audio-out", "smtp-port", "pop3-port", "idle-timeout", "help", "version"};

}  // namespace

const char* CALECommandLineInfo::options_usage() {
  return "Options:\n"
         "  --dir DIR            the station folder (default: the working folder; only its last\n"
         "                       folder is made); one running program holds a folder\n"
         "  --audio-in DEVICE    capture device: pulse:NAME (a source of the sound server),\n"
         "                       alsa:NAME, null or wav:PATH (default: the options')\n"
         "  --audio-out DEVICE   playback device, the same forms\n"
         "  -P<port>             the TCP host port for this run; -P0 keeps it off (otherwise the\n"
         "                       options decide: @OPTIONS HOSTPORT, HOSTADDRESS, HOSTENABLED)\n"
         "  --smtp-port N        the mail intake's port (default 25)\n"
         "  --pop3-port N        the POP3 port (default 110)\n"
         "  --idle-timeout S     seconds after which a network client that sends nothing is\n"
         "                       dropped (the host port's only while another waits; default 300)\n"
         "  --help               print this usage\n"
         "  --version            print the version\n"
         "Commands and dialog lines: docs/commands.md; option fields: docs/options.md\n"
         "(share/vesk-ale/ once installed).\n";
}

bool CALECommandLineInfo::parse(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // `last` means no argument follows, so an option that wants a value cannot read one.
    const bool last = i + 1 == argc;
    // This check runs before all others, so "-help" is refused rather than taken as -h.
    for (const char* option : kLongOptions)
      if (arg == std::string("-") + option) {
        error = "unknown option " + arg + " (--" + option + " is meant?)";
        return false;
      }
    // A value option given last falls through to the "--" branch, so "--smtp-port" at the end is
    // reported as an unknown option.
    if ((arg == "--smtp-port" || arg == "--pop3-port" || arg == "--idle-timeout") && !last) {
      const int n = number_0_65535(argv[++i]);
      // Ports may be 0 (any free port), but the idle time may not: "--idle-timeout 0" is refused.
      if (n < 0 || (arg == "--idle-timeout" && n == 0)) {
        error = arg + " wants a number from " + (arg == "--idle-timeout" ? "1" : "0") + " to 65535";
        return false;
      }
      (arg == "--smtp-port" ? smtp_port : arg == "--pop3-port" ? pop3_port : idle_timeout_s) = n;
    } else if (arg == "--dir" && !last) {
      dir = argv[++i];
    } else if ((arg == "--audio-in" || arg == "--audio-out") && !last) {
      const std::string spec = argv[++i];
      if (!snd_device_spec_valid(spec)) {
        error = "not a sound device: " + spec;
        return false;
      }
      (arg == "--audio-in" ? audio_in : audio_out) = spec;
    } else if (arg == "--help" || arg == "-h") {
      help = true;
    } else if (arg == "--version") {
      version = true;
    } else if (arg.rfind("--", 0) == 0) {
      error = "unknown option " + arg;
      return false;
    } else if (arg.size() >= 2 && arg[0] == '-' && (arg[1] == 'P' || arg[1] == 'p')) {
      const int n = number_0_65535(arg.substr(2));
      if (n < 0) {
        error = arg + ": the host port wants -P and a number from 1 to 65535 (0: off), as in -P2300";
        return false;
      }
      host_port = n;
    } else if (arg.size() > 1 && arg[0] == '-') {
      error = "unknown option " + arg;
      return false;
    } else if (m_bPlainParam != 0) {
      error = "unexpected argument " + arg + " (one document at most)";
      return false;
    } else {
      ParseParam(arg, false, last);
    }
  }
  return true;
}

std::vector<std::string> CALECommandLineInfo::station_args() const {
  std::vector<std::string> out;
  // Flags get back their leading dash and come first, followed by the plain parameter if one was
  // taken.
  for (const std::string& f : m_astrFlagParams) out.push_back("-" + f);
  if (m_bPlainParam != 0) out.push_back(m_strPlainParam);
  return out;
}

void CALECommandLineInfo::apply_port_choices() const {
  // A value of -1 means not given and leaves that server as it is; host_port 0 is passed on.
  if (host_port >= 0) host_set_port_choice(host_port);
  // When only one mail port is given, the other is passed as -1.
  if (smtp_port >= 0 || pop3_port >= 0) mail_set_ports(smtp_port, pop3_port);
  if (idle_timeout_s > 0) {
    // Seconds become milliseconds: 300 gives 300000, and the 65535 maximum gives 65535000, which
    // fits in an int.
    host_set_idle_timeout_ms(idle_timeout_s * 1000);
    mail_set_idle_timeout_ms(idle_timeout_s * 1000);
  }
}

}  // namespace vesk
