// AudioDevice: one direction of the sound card (capture or playback) at 48 kHz, mono,
// signed 16 bit, in the shape of a buffer-passing wave device.
//
// The owner hands the device buffers (to play, or to fill) and gets each one back through a
// completion function, in order, once it has been played or filled. Back ends:
//   - ALSA: a card, driven by an I/O thread of the device; an output buffer counts as done
//     when it has left the card (frames written minus the card's delay);
//   - null: silence in, nothing out;
//   - WAV: capture from a file (silence after its end), playback into a file;
//   - sound server: a sink or source of the desktop's sound server by its name, through the
//     server's own client library, on a stream the server may not move elsewhere (one the
//     server holds suspended is not opened, and is lost when it is suspended);
//   - loopback: playback into, and capture from, an AudioLoopback that a harness places
//     between two stations (through the channel simulator).
// The null, WAV and loopback back ends have no thread: they run on the station's clock and
// deliver what has fallen due whenever poll() is called, so simulated runs are repeatable.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vesk {

class Clock;

inline constexpr int kAudioRate = 48000;

// A buffer lent to a device. The owner keeps the memory; the device keeps the pointer from
// write()/add_buffer() until it hands it back through the completion function.
struct AudioBuffer {
  int16_t* samples = nullptr;
  int capacity = 0;   // frames the data area holds
  int frames = 0;     // output: frames to play; input: frames filled
  intptr_t user = 0;  // the owner's word
};

enum class AudioDirection { Input, Output };

// Open results; the numbers are those of the sound card's error table.
enum AudioResult : int {
  AUDIO_OK = 0,
  AUDIO_ERR_BADDEVICEID = 2,
  AUDIO_ERR_ALLOCATED = 4,
  AUDIO_ERR_NODRIVER = 6,
  AUDIO_ERR_NOMEM = 7,
  AUDIO_ERR_INVALPARAM = 11,
  AUDIO_ERR_BADFORMAT = 32,
  AUDIO_ERR_SYNC = 35,  // the device plays only synchronously
};

struct AudioCallbacks {
  // A finished buffer: played (output) or filled (input). Runs on the device's I/O thread or
  // inside poll(); it must only hand the buffer on.
  std::function<void(AudioBuffer*)> done;
  // A line for the station's log (overruns, underruns, device errors); may be empty.
  std::function<void(const std::string&)> log;
  // The device is gone (its sound server stopped, the card was unplugged): called once, with
  // the system's reason, from the device's I/O thread, which then ends. No completion runs
  // after it; the owner closes the device and may open a new one. May be empty.
  std::function<void(const std::string& reason)> lost;
  // Output: the device asked for more samples, a sign that it takes them however late it
  // hands buffers back (a sound server's request for data). May be empty; any thread.
  std::function<void()> taking;
};

class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  // Opens the device; an AudioResult.
  virtual int open(AudioCallbacks callbacks) = 0;
  // Output: queue a buffer for playing. Input: queue a buffer for filling. 1 on success.
  virtual int submit(AudioBuffer* buffer) = 0;
  // Starts the stream (input; output starts with its first buffer).
  virtual int start() = 0;
  // Stops and closes; once it returns no completion runs and no buffer is referenced.
  virtual void close() = 0;
  // Output: what the device holds and has not played yet is dropped (a transmission cut short):
  // its sound stops at once, and every buffer it holds comes back through the completion
  // function, in order, as though played. What is submitted afterwards plays from now. Input:
  // nothing. Any thread but the device's own.
  virtual void drop() {}
  // Clock-driven back ends deliver what has fallen due by now; threaded ones do nothing.
  virtual void poll() {}
  // Clock-driven back ends: the monotonic time (ns) at which poll() next has a buffer to
  // deliver; INT64_MAX when none is due (nothing queued, or a threaded back end).
  virtual int64_t next_due_ns() { return INT64_MAX; }
  // True for the back ends without a thread of their own, which deliver only inside poll().
  virtual bool clock_driven() const { return false; }
  // What the device is, for log lines ("alsa:default", "null", "wav:in.wav").
  virtual std::string name() const = 0;
  // Why the last open failed, in the system's words ("No such file or directory"); empty when
  // it did not fail or the back end gives no reason.
  virtual std::string error() const { return {}; }
  // Whether the device is a sound card of the machine (ALSA) or a sound server's device, whose
  // levels apply (on the card's controls, else to the samples); the null, WAV and loopback
  // devices play and record the samples as they are.
  virtual bool is_sound_card() const { return false; }
  // Once open: the control device of the card behind the device ("hw:0"); empty when the
  // device has no card of its own (a sound server such as pulse or pipewire, ALSA's null).
  virtual std::string card_mixer() const { return {}; }
  // Input: how many buffers the owner keeps queued for filling. A device that captures a long
  // period at a time wants more than one period's worth waiting.
  virtual int input_buffers_wanted() const { return 4; }
  // Input: frames captured that wait for a buffer of the owner's (a device whose owner fell
  // behind holds them); 0 for the back ends that capture only into the buffers. Any thread.
  virtual int64_t input_frames_waiting() const { return 0; }
};

// In-process audio path from one station's output to another's input, indexed by the
// sample time of the shared clock: what is played at sample n is heard at sample n. A
// channel function (noise, fading) may process the samples on their way, in order.
class AudioLoopback {
 public:
  void set_channel(std::function<void(int16_t* samples, int count)> channel);
  // Adds samples played from sample time `index` on.
  void write(int64_t index, const int16_t* samples, int count);
  // Takes back samples written from `index` on that are not heard yet (a playing device dropped
  // what it held).
  void take_back(int64_t index, const int16_t* samples, int count);
  // The samples heard from `index` on (silence where nothing was played); everything
  // before `index + count` is then forgotten.
  void read(int64_t index, int16_t* samples, int count);

 private:
  static constexpr std::size_t kMaxBacklog = 60 * kAudioRate;
  // Keeps apart the playing station's audio thread and the hearing station's.
  std::mutex mutex_;
  std::function<void(int16_t*, int)> channel_;
  std::deque<int32_t> pending_;  // sums of what was played from base_ on
  int64_t base_ = 0;
};

// A device from its description: "null", "wav:PATH" (input reads, output writes PATH),
// "alsa:NAME" (an ALSA PCM name, e.g. "alsa:default" or "alsa:hw:1,0"), "pulse:NAME" (a sink
// or source of the sound server, e.g. "pulse:ab" or "pulse:ab.monitor"). Null for a
// description that names no back end. Clock-driven back ends run on `clock`.
std::unique_ptr<AudioDevice> audio_device_create(const std::string& spec, AudioDirection dir, Clock& clock);
std::unique_ptr<AudioDevice> audio_null_device(AudioDirection dir, Clock& clock);
std::unique_ptr<AudioDevice> audio_wav_device(const std::string& path, AudioDirection dir, Clock& clock);
std::unique_ptr<AudioDevice> audio_loopback_device(std::shared_ptr<AudioLoopback> path, AudioDirection dir,
                                                   Clock& clock);
std::unique_ptr<AudioDevice> audio_alsa_device(const std::string& pcm_name, AudioDirection dir);
// A sink (Output) or source (Input) of the sound server, by the server's name for it.
std::unique_ptr<AudioDevice> audio_pulse_device(const std::string& device, AudioDirection dir);

// A clock-driven device whose samples go to `play` and come from `capture`, each given the
// sample time (48 kHz count on `clock`) of its first sample: the pacing of the null, WAV and
// loopback back ends for another medium, such as a simulated ether.
struct PacedSamples {
  std::string name;
  std::function<void(int64_t index, const int16_t* samples, int count)> play;
  std::function<void(int64_t index, int16_t* samples, int count)> capture;
  // Output dropped: what was played from sample time `from` on is taken back, never heard. May
  // be empty.
  std::function<void(int64_t from)> take_back;
};
std::unique_ptr<AudioDevice> audio_paced_device(PacedSamples samples, AudioDirection dir, Clock& clock);

// The ALSA PCM names that can capture (Input) or play (Output), in ALSA's order; device
// number N of the options is entry N.
std::vector<std::string> audio_alsa_pcm_names(AudioDirection dir);
// The name to open for device number `number`: "default" for -1, otherwise the Nth listed
// name in its plug form (so mono 16 bit works on any card); empty when there is no such
// device.
std::string audio_alsa_device_name(int number, AudioDirection dir);
// A device to choose by name: its ALSA name and what it is.
struct AudioDeviceChoice {
  std::string name;         // "plughw:CARD=PCH,DEV=0", "pulse"
  std::string description;  // "HDA Intel PCH, ALC892 Analog", "PulseAudio Sound Server"
};
// The devices a user knows, for the direction, in ALSA's order: each device of each card by
// the card's name, in its plug form (so mono 16 bit works on any card), and the sound servers
// (pulse, pipewire, jack); not ALSA's plugins. The default device is not among them.
std::vector<AudioDeviceChoice> audio_alsa_choices(AudioDirection dir);
// Tells when a lost device may be back, by its sound server's own word.
class AudioWatch {
 public:
  virtual ~AudioWatch() = default;
  // False once the watch has lost its server; a new watch is wanted to hear from the next one.
  virtual bool alive() const = 0;
};
// Watches for the device of `spec` ("pulse:NAME") to come back: `back` runs, on the watch's own
// thread, when the sound server announces a sink (Output) or source (Input) of that name, or
// has one already, that it does not hold suspended. Null for a device of no sound server, or a server that cannot be reached
// now (the caller then tries the device again on its own). No wait on the server: it answers
// later or never.
std::unique_ptr<AudioWatch> audio_watch_return(const std::string& spec, AudioDirection dir, std::function<void()> back);
std::unique_ptr<AudioWatch> audio_pulse_watch(const std::string& device, AudioDirection dir, std::function<void()> back);

// The sound server's sinks (Output) or sources (Input), each as "pulse:NAME" with the server's
// description; empty when no server answers within a few seconds.
std::vector<AudioDeviceChoice> audio_pulse_choices(AudioDirection dir);
// Whether the PCM opens for the direction at 48 kHz, mono, 16 bit (as the sound card opens it).
bool audio_alsa_pcm_opens(const std::string& pcm_name, AudioDirection dir);
// ALSA reads its configuration once in a process and keeps it; what it found then (a sound
// server not yet running, whose configuration hook makes it "default" only while it runs) would
// hold for every later open. Before a device is tried again the configuration is let go, so that
// the next open reads it afresh, as a new process would.
void audio_alsa_reread_config();

}  // namespace vesk
