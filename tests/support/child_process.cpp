/*
 * Runs a program as a forked child whose standard output and error share one non-blocking pipe,
 * collected into out_ by drain. wait and wait_for_output poll that pipe in short slices until
 * their stretched limit. The destructor kills and reaps a child still running, reads what is left
 * and passes the arguments and output to the ended observer. A starting observer, read before each
 * fork, can add variables to the child's environment.
 */
#include "tests/support/child_process.h"

#include "tests/support/waits.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

namespace vesk::test {

namespace {
// Function pointers held atomically; nullptr means no observer is called.
std::atomic<ChildEndedObserver> child_ended_observer{nullptr};
std::atomic<ChildStartingObserver> child_starting_observer{nullptr};

// This process's environment with `set` put in, as "NAME=VALUE" texts.
std::vector<std::string> environment_with(const std::vector<std::pair<std::string, std::string>>& set) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    bool replaced = false;
    // A variable present in both keeps only the value from `set`, which is appended after the
    // inherited entries.
    for (const auto& [n, v] : set) replaced = replaced || n == name;
    if (!replaced) env.push_back(entry);
  }
  for (const auto& [n, v] : set) env.push_back(n + "=" + v);
  return env;
}
}  // namespace

void set_child_ended_observer(ChildEndedObserver observer) { child_ended_observer = observer; }
void set_child_starting_observer(ChildStartingObserver observer) { child_starting_observer = observer; }

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::string& stdin_text) : argv_(argv) {
  int out[2], in[2];
  // On failure pid_ stays -1, so started() is false and wait returns -1.
  if (pipe(out) != 0 || pipe(in) != 0) return;
  // Built before the fork: the child only execs.
  std::vector<std::string> env;
  if (const ChildStartingObserver observer = child_starting_observer.load())
    if (const auto set = observer(argv); !set.empty()) env = environment_with(set);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_ = fork();
  if (pid_ == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(out[1], 2);
    close(in[0]);
    close(in[1]);
    close(out[0]);
    close(out[1]);
    // Signals blocked in the test runner would stay blocked in the child.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (env.empty()) execv(args[0], args.data());
    else execve(args[0], args.data(), envp.data());
    // Reached only when exec fails; 127 is the exit code wait then reports.
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  if (!stdin_text.empty()) {
    ssize_t ignored = write(in[1], stdin_text.data(), stdin_text.size());
    (void)ignored;
  }
  // Closing the write end gives the child end-of-file on its standard input.
  close(in[1]);
  out_fd_ = out[0];
  // Non-blocking, so drain's read loop stops at an empty pipe instead of waiting for more output.
  fcntl(out_fd_, F_SETFL, O_NONBLOCK);
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    // Reaping first means nothing more can arrive, so the drain below collects all that is left.
    waitpid(pid_, nullptr, 0);
  }
  drain(0);
  if (out_fd_ >= 0) close(out_fd_);
  if (const ChildEndedObserver observer = child_ended_observer.load()) observer(argv_, out_);
}

void ChildProcess::signal(int sig) {
  if (pid_ > 0) kill(pid_, sig);
}

void ChildProcess::drain(int timeout_ms) {
  if (out_fd_ < 0) return;
  pollfd p{out_fd_, POLLIN, 0};
  // Waits at most timeout_ms for data; zero only checks what is already there.
  if (poll(&p, 1, timeout_ms) <= 0) return;
  char buf[4096];
  for (;;) {
    ssize_t n = read(out_fd_, buf, sizeof buf);
    // Zero is end-of-file; -1 is also the empty non-blocking pipe.
    if (n <= 0) break;
    out_.append(buf, static_cast<size_t>(n));
  }
}

const std::string& ChildProcess::output() {
  drain(0);
  return out_;
}

bool ChildProcess::wait_for_output(const std::string& text, int limit_ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(patient_ms(limit_ms));
  while (out_.find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() >= end) return false;
    drain(20);
  }
  return true;
}

int ChildProcess::wait(int limit_ms) {
  if (pid_ <= 0) return -1;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(patient_ms(limit_ms));
  for (;;) {
    int status = 0;
    pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
      pid_ = -1;
      drain(0);
      if (WIFEXITED(status)) return WEXITSTATUS(status);
      // For example, a child killed by SIGTERM (15) gives 143.
      if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
      return -1;
    }
    if (std::chrono::steady_clock::now() >= end) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
      return -1;
    }
    // Draining while waiting keeps a child that writes a lot from blocking on a full pipe.
    drain(10);
  }
}

std::string program_path(const std::string& relative) { return std::string(VESK_BINARY_DIR) + "/" + relative; }

std::string find_program(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');)
    if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0) return dir + "/" + program;
  return {};
}

TempDir::TempDir() {
  char tmpl[] = "/tmp/vesk-test-XXXXXX";
  const char* p = mkdtemp(tmpl);
  // mkdtemp fills in the X's; on failure path_ is empty and the destructor removes nothing.
  path_ = p ? p : "";
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code form keeps a failed removal from throwing out of the destructor.
  if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

}  // namespace vesk::test
