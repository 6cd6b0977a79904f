// The ALE engine's runtime: the worker that runs the engine's queue (ale/engine/engine_queue.h)
// and reads the serial ports, and its stop. The station's start-up, which brings every module
// up in its fixed order before the worker starts, is the station's wiring (ui/station_wiring.h).
//
// The worker's work is one step function. In real time a StationThread runs it again while
// work is queued and otherwise blocks until a post wakes it or a serial port has input; a
// simulation harness starts the engine without the thread and calls ale_engine_step itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ale/engine/engine_queue.h"
#include "platform/thread.h"
#include "platform/wake.h"

namespace vesk {

struct EngineCalls;

inline constexpr int kCommandLineMaxFlags = 20;
// How long the stop waits for the worker's current pass to end.
inline constexpr int64_t kEngineStopLimitMs = 5000;
// How often the worker reads ports it cannot block on: a device without a descriptor, and
// one whose descriptor reports a hang-up.
inline constexpr int64_t kEngineFakePortPollMs = 1;
inline constexpr int64_t kEngineHungPortPollMs = 10;

enum class EngineRun { Thread, Stepped };

struct EngineState {
  bool started = false;
  bool stepped = false;  // started without a worker thread
  // The command-line parameters kept for ale_apply_command_line: the flags (the text after
  // '-') in the order given, and one plain parameter.
  std::vector<std::string> command_line_flags;
  std::string command_line_plain;
  bool command_line_plain_kept = false;
  // The worker's serial descriptors of the last wait, and those that reported a hang-up.
  bool worker_announced = false;  // the worker thread has taken the handed work over
  std::vector<WakeFd> wait_fds;
  std::vector<int> hung_fds;
};

// The worker thread, in a state of its own that is created after every module the start-up
// initialises, so that a station taken down without a stop joins the worker first.
struct EngineWorker {
  StationThread thread;
  // Taken down without a stop: the worker ends, and work handed to it is not run.
  EngineCalls* calls = nullptr;
  ~EngineWorker();
};

EngineState& engine();

// Starts the worker thread with EngineRun::Thread; with EngineRun::Stepped nothing runs on its
// own (the harness steps the worker). Returns the worker (null when stepped). Runs once; a
// second call returns what the first started.
StationThread* ale_engine_start_worker(EngineRun run = EngineRun::Thread);
// One pass of the worker: the items queued when it starts, oldest first, then one serial poll.
// While a radio set-up runs, requests and handed work stay queued in their order (the gate).
void ale_engine_step();
// Runs one item of the engine's queue by its type.
void ale_engine_run(EngineItem item);
// The worker thread's loop body: a step, then, when nothing more is queued, the wait.
void ale_engine_pass();
// Handles one engine event on the worker thread.
void ale_engine_dispatch_event(const EngineEvent& event);
// Ends the worker, waiting at most kEngineStopLimitMs for its current pass. Returns 1 when no
// worker is left running.
int ale_engine_stop();

// Adds one command-line parameter as the program's parser found it: "-X..." is a flag, the
// first other parameter is kept as the plain one. Returns 1 when the parameter was taken.
int ale_command_line_add(const std::string& arg);
// Applies the collected parameters: the flags and the plain parameter are written to the log
// (the programs take their own options, the host port's -P among them, before the start).
void ale_apply_command_line();

}  // namespace vesk
