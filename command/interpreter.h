// The command interpreter: one line of the command language at a time.
//
// Every source of commands ends in `mmi_run_line`: scripts, the TCP host port, the data bar,
// remote commands in AMD messages. A line is split into words, the first is looked up in the
// keyword table, the verb's handler runs with the whole word list, and the error that the
// handler left (if any) is reported afterwards. The error state belongs to the line, so
// lines run on different threads never report each other's errors; one re-entrant lock
// keeps two lines from interleaving (a handler may run further lines: MACRO, LOAD CONFIG).
#pragma once

#include <atomic>
#include <cstdint>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "ale/engine/request_types.h"
#include "radio/serial_lane.h"
#include "platform/thread.h"

namespace vesk {

// A window's task: a type of the layer above (ui/window_tasks.h), carried here by name only.
struct WindowTask;

inline constexpr int kMmiMaxWords = 50;
// Script lines are read into a buffer of this size (at most 999 characters and the end).
inline constexpr int kMmiScriptLineBuffer = 1000;
// Scripts that run scripts (MACRO, LOAD CONFIG) stop at this depth.
inline constexpr int kMmiMaxScriptDepth = 8;
// The script lines that one script run, nested scripts included, may run in all: the depth
// bounds nesting only, and a macro calling itself ten times would otherwise run 10^8 lines.
inline constexpr long kMmiMaxScriptLines = 100000;
// The scripts that one script may run in all, itself and those nested in it: a script that
// runs itself twice or more would otherwise be run thousands of times within the depth.
inline constexpr long kMmiMaxScriptRuns = 1000;
// A help topic's file larger than this is refused unread, and no more than this many of its
// lines are shown: a help text is a page or two, never a flood of the log and the host client.
inline constexpr std::uint64_t kMmiHelpFileMax = 64 * 1024;
inline constexpr long kMmiHelpLinesMax = 500;

enum MmiErrorKind {
  MMI_ERROR_NONE = 0,
  MMI_ERROR_NO_COMMAND = 1,
  MMI_ERROR_NOT_ENOUGH_PARAMETERS = 2,
  MMI_ERROR_AMBIGUOUS = 3,
  MMI_ERROR_TOO_MANY_PARAMETERS = 5,
};

// One line being run: its words (pointers into the caller's buffer, edited in place) and the
// error its handler leaves for the interpreter to report.
struct MmiLine {
  char* words[kMmiMaxWords] = {};
  int count = 0;
  int error_kind = MMI_ERROR_NONE;
  const char* error_word = "";
  // The line as typed, before its words were upper-cased, and where the buffer began: a file
  // name keeps its case.
  std::string typed;
  const char* base = nullptr;

  // A send the line asked for could not be queued (the port's output queue was full): the
  // line's caller tells whoever asked.
  bool refused = false;
  // The lane of what the line sends to the radio and its accessories: the ordinary lane of the
  // running thread's sequence, or the one its script was run in (the shut-down's urgent lane).
  SerialLane lane = SerialLane::here();

  void fail(int kind, const char* word = "") {
    error_kind = kind;
    error_word = word;
  }
  // Word i, or "" when the line has fewer words.
  const char* word(int i) const { return i >= 0 && i < count ? words[i] : ""; }
  // Word i with the case it was typed in ("" when the line has fewer words).
  std::string word_as_typed(int i) const {
    if (i < 0 || i >= count) return "";
    const std::string upper = words[i];
    if (base == nullptr || words[i] < base) return upper;
    const auto at = static_cast<std::size_t>(words[i] - base);
    return at + upper.size() <= typed.size() ? typed.substr(at, upper.size()) : upper;
  }
};

using MmiHandler = void (*)(MmiLine&);

struct CommandState {
  // Held for each whole line. Keeps apart the threads that run lines: the command executor,
  // the host port's listener (a client's lines) and the thread starting or stopping the station
  // (CONFIG.DAT, SHUTDOWN.DAT); re-entrant, as a line may run a script.
  std::recursive_mutex lock;
  int script_depth = 0;
  long script_lines = 0;       // lines run since the outermost script began
  long script_runs = 0;        // scripts run since the outermost script began, it included
  bool script_stopped = false; // the bound was reached: every nested script ends
  // The text-entry mode of the DTM and DBM verbs (never selected by the keyword rule).
  bool text_entry = false;
  std::string text_buffer;

  // Lines and scripts handed over by the engine's worker, run by the executor thread. Keeps
  // apart the executor and the threads that post to it or wait for it: the engine's worker (the
  // link's scripts), the window's thread (its tasks), the host port's listener (a drain) and
  // the thread that starts or stops it.
  std::mutex executor_mutex;
  struct ExecutorItem {
    bool script = false;         // text names a script file; otherwise it is one line
    std::string text;
    std::shared_ptr<const WindowTask> window_task{};  // set: hand this to the window's layer
    std::optional<EngineRequest> request{};  // set: hand this to the engine and wait for it
  };
  std::deque<ExecutorItem> executor_queue;
  // Its length, changed under the lock and read without it: the stepped station looks for
  // work every millisecond.
  std::atomic<std::size_t> executor_queued{0};
  std::condition_variable executor_cv;                      // work arrived, or stop
  StationThread executor;
  // Items posted and items run (a drain waits for the count it saw), and whether the
  // executor thread runs; the cv is notified after each item, at the stop and at the ending.
  uint64_t executor_posted = 0;
  uint64_t executor_done = 0;
  bool executor_live = false;
  std::condition_variable executor_done_cv;

  // The station is ending: scripts stop at their next line, DELAY returns, and the host port
  // runs no further lines, on every thread but the one running the shut-down.
  std::atomic<bool> ending{false};
  // Keeps apart the thread that begins the ending (the shut-down's, or the signal thread) and
  // the threads that ask whether to stop or wait in a DELAY (the command executor, the host
  // port's listener).
  std::mutex ending_mutex;
  std::thread::id shutdown_thread;  // guarded by ending_mutex
  std::condition_variable ending_cv;  // the ending began (a DELAY on the real clock waits on it)
};

CommandState& command_state();

// What the interpreter asks of the layer above: a line whose first word begins with "@" stands
// for a dialog's button; `dialog_line` runs it and returns false when it names no dialog.
// A window's task posted to the command executor (`mmi_post_window_task`) is run by
// `window_task`.
struct InterpreterHooks {
  std::function<bool(const std::string& line)> dialog_line;
  std::function<void(const WindowTask& task)> window_task;
};
InterpreterHooks& interpreter_hooks();  // the current station's

// Splits `line` in place into at most `max_words` words by the language's quote rules.
// Returns the number of words; sets `*overflow` when the line held more.
int mmi_tokenize(char* line, char** words, int max_words, bool* overflow);

// Word `i` of the line as a whole number from `min` to `max` (platform/number_text.h). True with
// `*out` set when it is one; otherwise false, nothing set, and one line names what the number is
// for (`what`, as "SET DCD") and the word: "[MMI ERROR: <what> OF <word> IS NOT A NUMBER]" or
// "... IS OUT OF RANGE]". Every verb reads its numbers through it, so a word that is no number or
// lies out of its range is refused alike, before anything changes.
bool mmi_word_number(const MmiLine& line, int i, const char* what, long long min, long long max, long long* out);
// The refusal line of a number from outside that is none (`a_number` false) or lies out of its
// range, in the form above (an empty word shown as ""); for readers of numbers that come in other
// than as a command's word.
void mmi_number_refused(const char* what, const std::string& word, bool a_number);

// Runs one line; the buffer is changed in place. 0, or -1 when a send the line asked for was
// refused (its log line says so).
int mmi_run_line(char* line);
int mmi_run_line(const std::string& line);
// The same, its sends in `lane`.
int mmi_run_line(SerialLane lane, char* line);

// The station is ending (a stop signal, the shut-down; any thread): the scripts and DELAYs in
// progress end at their next step. `here`: the calling thread runs the shut-down, and its own
// lines (the shut-down script) still run whole.
void mmi_request_stop(bool here);
// Whether the calling thread is to stop running command lines because the station is ending.
bool mmi_stop_requested();

// Turns the interpreter's text-entry mode off and empties its text buffer (engine start).
void mmi_clear_text_entry();

// Hands a line or a script to the command executor thread, so that the engine's worker never
// runs a slow command (DELAY, a long script) nor waits for the interpreter's lock.
void mmi_post_line(const std::string& line);
void mmi_post_script(const std::string& file_name);
// Whether the executor thread runs (not in a stepped harness).
bool mmi_executor_running();
// Hands a window's task to the same queue, so it runs in order with the lines and scripts;
// the executor runs it through the `window_task` hook.
void mmi_post_window_task(std::shared_ptr<const WindowTask> task);
// The same for a request to the engine (a window's call, clear or order): the executor hands
// it on to the engine's worker and waits for it there, so the window never waits, the link
// changes on the worker only, and the request runs in order with the lines before it.
void mmi_post_engine_request(EngineRequest request);
// Runs one queued line or script, if any; returns false when the queue was empty. The
// executor thread loops on it; a simulation harness calls it directly.
bool mmi_executor_step();
void mmi_executor_start();
void mmi_executor_stop();
// Waits until the executor thread has run everything posted before the call, so that what a
// command handed on has written its lines; returns at once when no executor thread runs, and
// early when the station is ending or `give_up` holds (looked at whenever
// mmi_executor_wake_waiters is called). Never on the executor thread itself.
void mmi_executor_drain(const std::function<bool()>& give_up);
void mmi_executor_wake_waiters();

}  // namespace vesk
