// Test support: start a program with arguments, collect its standard output, signal it,
// wait for it with a time limit.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

namespace vesk::test {

class ChildProcess {
 public:
  // Starts `argv[0]` with the arguments; standard output and error go to one pipe.
  explicit ChildProcess(const std::vector<std::string>& argv, const std::string& stdin_text = "");
  ~ChildProcess();
  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  void signal(int sig);
  // The limits below are stretched by the patience factor (tests/support/waits.h).
  // Waits for the exit at most `limit_ms`; returns the exit code, 128+signal when killed by
  // a signal, or -1 on time-out (the child is then killed).
  int wait(int limit_ms);
  // Everything the child wrote so far (reads what is waiting without blocking).
  const std::string& output();
  // Waits until the output contains `text`, at most `limit_ms`.
  bool wait_for_output(const std::string& text, int limit_ms);

 private:
  void drain(int timeout_ms);
  std::vector<std::string> argv_;
  pid_t pid_ = -1;
  int out_fd_ = -1;
  std::string out_;
};

// Told, when a ChildProcess goes, of the program's arguments and all it wrote (a monitor of the
// test's runs installs it).
using ChildEndedObserver = void (*)(const std::vector<std::string>& argv, const std::string& output);
void set_child_ended_observer(ChildEndedObserver observer);

// Asked, as a ChildProcess starts, for variables to set in the program's environment (a monitor
// of the test's runs installs it: the stations of its radios run with the modem-line stand-in).
using ChildStartingObserver = std::vector<std::pair<std::string, std::string>> (*)(const std::vector<std::string>& argv);
void set_child_starting_observer(ChildStartingObserver observer);

// The path of a built program of the project.
std::string program_path(const std::string& relative);
// The path of `program` on PATH, or empty when it is not installed.
std::string find_program(const std::string& program);
// A fresh temporary folder, removed with the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace vesk::test
