// CALECommandLineInfo: the command line of the windowed and the headless program. The host
// port's "-P<port>" is taken here, for this run only (0 turns the port off); a malformed one
// is refused like any malformed option. The
// program's own options ("--dir DIR", "--audio-in DEVICE", "--audio-out DEVICE", "--smtp-port N",
// "--pop3-port N", "--idle-timeout S"), and one of them typed with a single dash ("-dir") is
// refused; so is any other flag and a second plain parameter: the one plain parameter is the
// document whose text becomes the monitor text (a "/" begins a path, not a flag).
#pragma once

#include <string>
#include <vector>

namespace vesk {

inline constexpr int kCommandLineFlagsKept = 20;

struct CALECommandLineInfo {
  std::vector<std::string> m_astrFlagParams;  // without the leading "-", at most 20
  std::string m_strPlainParam;
  int m_bPlainParam = 0;
  int m_nFlagParams = 0;

  std::string dir;  // empty: the working folder
  std::string audio_in, audio_out;
  int smtp_port = -1, pop3_port = -1;  // --smtp-port, --pop3-port (-1: not given)
  int idle_timeout_s = -1;             // --idle-timeout (-1: not given)
  int host_port = -1;                  // -P<port> for this run (-1: not given, 0: off)
  bool help = false;
  bool version = false;  // --version
  std::string error;  // a malformed program option

  // One parameter as the parser found it.
  void ParseParam(const std::string& text, bool flag, bool last);
  // The program options' usage lines, shared by both programs.
  static const char* options_usage();
  // Reads the whole command line; false (with `error`) on a malformed program option.
  bool parse(int argc, char** argv);
  // The station's parameters for the engine start, flags first ("-P23"), then the document.
  std::vector<std::string> station_args() const;
  // Hands the host and mail ports and the idle time chosen here to their servers.
  void apply_port_choices() const;
};

}  // namespace vesk
