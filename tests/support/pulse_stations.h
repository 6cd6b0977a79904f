// Test support: two headless stations in real time over a sound server. A private PulseAudio
// server, or PipeWire's PulseAudio service, (its own runtime folder, no system daemon) holds two null sinks, "ab" and "ba";
// station A plays into "ab" and records "ba.monitor", station B the other way round. Each
// station runs vesk-ale-headless on ALSA's pulse device with the default levels, a Kenwood
// radio on a pseudo-terminal (the test plays it) so that it keys, and a host port for commands.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/pty.h"

namespace vesk::test {

// Which server serves the PulseAudio clients: PulseAudio itself, or PipeWire with its session
// manager and its PulseAudio service (on a session bus of its own).
enum class ServerKind { PulseAudio, PipeWire };

class PulseServer {
 public:
  // The name of the first program missing (pulseaudio, pactl), or empty.
  static std::string missing_program(ServerKind kind = ServerKind::PulseAudio);
  // Makes the server's folder in `dir` and points this process's clients at it; starts the
  // server (waiting, bounded, until it takes clients) unless `start_now` is false.
  explicit PulseServer(const std::string& dir, bool start_now = true, ServerKind kind = ServerKind::PulseAudio);
  ~PulseServer();
  // Empty when started, else what went wrong.
  const std::string& error() const { return error_; }
  // Kills the server at once (as a crash would), with the clients still connected.
  void kill();
  // Starts it again, in the same folder and on the same socket; false (error() says why) when
  // it does not come up.
  bool start();
  // Stops the server as a hung one stands (SIGSTOP), and lets it go on (SIGCONT).
  void pause();
  void resume();
  // Unloads the null sink `name` (the device leaves the server), or loads it again; true when
  // pactl did it.
  bool unload_sink(const std::string& name);
  bool load_sink(const std::string& name);
  // Suspends the sink `name` and its monitor (neither takes nor gives samples while the server
  // runs on), or lets it go on; true when pactl did it.
  bool suspend_sink(const std::string& name, bool suspended);
  // The name of the sink that the stream of the client with this PID plays into; empty when
  // it has none.
  std::string sink_of_client(int pid) const;
  // Records the monitor of `sink` into a raw 48 kHz mono 16-bit file until the object ends.
  std::unique_ptr<ChildProcess> record(const std::string& sink, const std::string& path) const;

 private:
  std::string dir_;
  std::string error_;
  std::unique_ptr<ChildProcess> server_;
  ServerKind kind_;
  // PipeWire: the session bus, the server and its session manager (server_ is the PulseAudio
  // service), stopped after it in the reverse order.
  std::vector<std::unique_ptr<ChildProcess>> helpers_;
  bool start_pipewire();
};

// The monitor of a sink, recorded with the time each piece reached the test: parec writes into
// a FIFO that a reader thread empties as soon as anything arrives.
class StampedRecorder {
 public:
  // Records the monitor of `sink` of the running server, through a FIFO made at `fifo`.
  StampedRecorder(const std::string& sink, const std::string& fifo);
  ~StampedRecorder();
  // Empty when recording, else what went wrong.
  const std::string& error() const { return error_; }
  // The samples so far (48 kHz mono).
  std::vector<int16_t> samples();
  // The latest steady time (ms) at which the sink can have rendered sample `index`: the sink
  // renders at the sample rate, and every sample had been rendered when the read that brought
  // it returned, so each later read bounds it by its time less the samples in between. -1
  // before the sample arrived.
  double rendered_by_ms(std::size_t index);
  // The samples that had arrived by steady time `at_ms`: each was rendered before then.
  std::size_t received_by_ms(double at_ms);
  // When the latest read returned (steady ms), -1 before any.
  double latest_read_ms();

 private:
  struct Read {
    std::size_t end;  // samples received once the read returned
    double at_ms;     // when it returned
  };
  std::string error_;
  int fd_ = -1;
  std::unique_ptr<ChildProcess> parec_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::string bytes_;
  std::vector<Read> reads_;
  std::thread reader_;
};

// How a station reaches the server: ALSA's pulse device (the server's device named through
// PULSE_SINK and PULSE_SOURCE), or the server's own client library by the device names; or
// ALSA's default device (a new station folder's), which a configuration of the station's own
// makes the server's only while the server runs (ALSA's configuration hook of the pulse plugin,
// as a system's is), else a card that is not there.
enum class SoundPath { Alsa, Server, AlsaDefault };

// What keys a station's transmitter: a Kenwood on a pseudo-terminal that the test plays, or the
// transmitter's own VOX (no radio type, no keying line, no serial port: its sound keys it).
enum class Keying { Kenwood, Vox };

class PulseStation {
 public:
  // A station folder `dir` for `own` knowing `other`, one scanned channel; started playing into
  // `sink` and recording `source`.
  PulseStation(const std::string& dir, const std::string& own, const std::string& other, const std::string& sink,
               const std::string& source, SoundPath path = SoundPath::Alsa, Keying keying = Keying::Kenwood);
  // The station's process id.
  int pid() const;
  ~PulseStation();
  const std::string& error() const { return error_; }
  // Sends a command line over the host port (as "CMD line"); true when it was taken.
  bool command(const std::string& line);
  // Everything the station printed so far.
  const std::string& output();
  // Number of times `text` occurs in the output.
  std::size_t count(const std::string& text);
  // Stops the station (SIGTERM) and waits for it.
  int stop();
  // The radio's end of the station's radio port: every byte the station sent it, stamped (a
  // Kenwood-keyed station's only).
  PtyPeer& radio() { return *radio_; }

 private:
  std::string error_;
  int port_ = 0;
  std::size_t answered_ = 0;  // identity queries of the radio answered
  std::unique_ptr<PtyPeer> radio_;
  std::unique_ptr<ChildProcess> station_;
};

// Reads every station's output until `done` holds (true) or `limit_ms` passed (false); all
// are read all along, so none waits on a full pipe.
bool wait_for_stations(const std::vector<PulseStation*>& stations, const std::function<bool()>& done, int limit_ms);
// Reads every station's output for `ms` (a pause of that long, not stretched).
void read_stations_for(const std::vector<PulseStation*>& stations, int ms);

}  // namespace vesk::test
