// The plug-in radio library (type 136): a shared library the operator names, reached through
// its exported "EntryPoint" (int command, void* argument). The station lends it the radio
// port's send and completion functions and hands it every reply frame; the calls come from
// several threads and are serialised here. The library is looked for in the program's folder
// first and never in the working folder.
#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "db/options.h"
#include "platform/station.h"
#include "platform/station_files.h"
#include "radio/drivers/cat_contract.h"
#include "radio/drivers/driver_steps.h"
#include "radio/family_ops.h"
#include "radio/generic_radio.h"
#include "radio/radio_hooks.h"
#include "radio/radio_setup.h"
#include "radio/serial_output.h"
#include "radio/serial_poll.h"
#include "radio/serial_queue.h"

namespace vesk {

namespace {

using EntryPoint = int (*)(int, void*);

struct PluginState {
  std::recursive_mutex call;  // one call into the library at a time
  std::mutex lock;
  EntryPoint entry = nullptr;
  char settings[40] = {};
  uint8_t terminator = 0;
  // The call into the library in progress (nested calls counted): its thread and lane.
  int calls = 0;
  std::thread::id caller;
  SerialLane lane;
  // The radio's own key and unkey are whatever the library sends when told to key (command 1)
  // or release (2); kept from its last such call, so a raw command can be known for one of them.
  // Before the station has keyed, the library is asked for them once: told to key and release
  // with what it sends kept and not sent (`asking`), and its completions then passed over.
  int keying_call = 0;  // the command whose sends are being kept, 0 for none
  bool asking = false;
  bool asked = false;  // since the library was loaded
  std::vector<uint8_t> sent_in_call, key_sent, unkey_sent;
};
PluginState& plugin() { return station().state<PluginState>(); }

std::filesystem::path program_folder() {
  char buf[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  buf[n] = '\0';
  return std::filesystem::path(buf).parent_path();
}

// The library sends during a call into it, in the lane of the operation that called; from a
// thread of its own, in that thread's own ordinary lane.
extern "C" void vesk_plugin_send(const uint8_t* bytes, int length) {
  PluginState& p = plugin();
  SerialLane lane = SerialLane::here();
  {
    std::lock_guard<std::mutex> g(p.lock);
    if (p.calls > 0 && p.caller == std::this_thread::get_id()) {
      lane = p.lane;
      if (p.keying_call != 0) p.sent_in_call.insert(p.sent_in_call.end(), bytes, bytes + (length > 0 ? length : 0));
      if (p.asking) return;
    }
  }
  cat_send(lane, bytes, length);
}
extern "C" void vesk_plugin_done(int result) {
  PluginState& p = plugin();
  {
    // Nothing was sent while the library was asked for its key: no answer is owed to it.
    std::lock_guard<std::mutex> g(p.lock);
    if (p.asking && p.calls > 0 && p.caller == std::this_thread::get_id()) return;
  }
  result == 1 ? cat_ack() : cat_nak();
}

}  // namespace

bool radio_plugin_load(const std::string& file) {
  PluginState& p = plugin();
  {
    std::lock_guard<std::mutex> g(p.lock);
    p.entry = nullptr;
    p.key_sent.clear(), p.unkey_sent.clear();
    p.asked = false;
  }
  void* handle = nullptr;
  const std::filesystem::path name(file);
  // Only a regular file is loaded: a FIFO in its place would hold the radio's set-up.
  auto load = [](const std::filesystem::path& path) -> void* {
    bool missing = false;
    std::string reason;
    const int fd = open_regular_file(path, missing, reason);
    if (fd < 0) {
      if (!missing) radio_log_line(("RADIO: " + path.string() + " cannot be loaded (" + reason + ")").c_str());
      return nullptr;
    }
    ::close(fd);
    return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  };
  if (!file.empty() && name.filename() == name) {
    // A bare name: the program's folder, then the system's search (which has no working folder).
    const std::filesystem::path beside = program_folder() / name;
    std::error_code ec;
    if (std::filesystem::exists(beside, ec)) handle = load(beside);
    if (handle == nullptr) handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  } else if (name.is_absolute()) {
    handle = load(name);
  }
  EntryPoint entry = handle != nullptr ? reinterpret_cast<EntryPoint>(dlsym(handle, "EntryPoint")) : nullptr;
  if (entry == nullptr) {
    radio_message_box("Unable to load Radio DLL ");
    return false;
  }
  std::lock_guard<std::mutex> g(p.lock);
  p.entry = entry;  // the library stays loaded for the rest of the run
  return true;
}

int radio_plugin_call(SerialLane lane, int command, void* argument) {
  PluginState& p = plugin();
  std::lock_guard<std::recursive_mutex> one_call(p.call);
  EntryPoint entry;
  SerialLane outer;
  {
    std::lock_guard<std::mutex> g(p.lock);
    entry = p.entry;
    outer = p.lane;
    p.lane = lane;
    p.caller = std::this_thread::get_id();
    ++p.calls;
  }
  const int result = entry != nullptr ? entry(command, argument) : 0;
  std::lock_guard<std::mutex> g(p.lock);
  p.lane = outer;
  --p.calls;
  return result;
}

namespace {

void channel(SerialLane lane, const RadioTypeRow&, const ChannelRecord& ch) {
  ChannelRecord copy = ch;
  radio_plugin_call(lane, 0, &copy);
}
// Key (1) or release (2), keeping what the library sent for it (the calls are one at a time, so
// only this call's own sends are kept); `asking`: kept only, nothing reaches the radio.
void keying_call(SerialLane lane, int command, bool asking = false) {
  PluginState& p = plugin();
  std::lock_guard<std::recursive_mutex> one_call(p.call);
  {
    std::lock_guard<std::mutex> g(p.lock);
    p.keying_call = command;
    p.asking = asking;
    p.sent_in_call.clear();
  }
  radio_plugin_call(lane, command, nullptr);
  std::lock_guard<std::mutex> g(p.lock);
  if (!p.sent_in_call.empty()) (command == 1 ? p.key_sent : p.unkey_sent) = p.sent_in_call;
  p.keying_call = 0;
  p.asking = false;
}
void ptt_on(KeyPass, SerialLane lane, const RadioTypeRow&, int) { keying_call(lane, 1); }
void ptt_off(KeyPass, SerialLane lane, const RadioTypeRow&) { keying_call(lane, 2); }
// The library's own key or unkey as it last sent them, or as it answered when asked (once, when
// a raw command comes before the station has keyed); one command sent for both keys a released
// radio and releases a keyed one.
int raw_key(const RadioTypeRow&, const uint8_t* bytes, int length) {
  PluginState& p = plugin();
  bool ask = false;
  {
    std::lock_guard<std::mutex> g(p.lock);
    ask = p.entry != nullptr && !p.asked && (p.key_sent.empty() || p.unkey_sent.empty());
    p.asked = p.asked || ask;
  }
  if (ask) {
    keying_call(SerialLane::here(), 1, true);
    keying_call(SerialLane::here(), 2, true);
  }
  CatCommand key, unkey;
  {
    std::lock_guard<std::mutex> g(p.lock);
    for (uint8_t b : p.key_sent) key.put(b);
    for (uint8_t b : p.unkey_sent) unkey.put(b);
  }
  if (key.length > 0 && key == unkey) return cat_raw_key(bytes, length, key, {}) != 0 ? kRawKeyToggles : 0;
  return cat_raw_key(bytes, length, key, unkey);
}

// Load the library and ask it for the port's settings (command 3); without a library the
// radio port stays closed.
int port_settings(SerialLane lane, std::string& settings) {
  PluginState& p = plugin();
  if (!radio_plugin_load(db_get_plugin_file())) return -1;
  char buffer[40] = {};
  radio_plugin_call(lane, 3, buffer);
  buffer[sizeof buffer - 1] = '\0';
  settings = buffer;
  std::lock_guard<std::mutex> g(p.lock);
  std::memcpy(p.settings, buffer, sizeof buffer);
  return 1;
}

void setup_commands(SerialLane lane, const RadioTypeRow&, const RadioSetupRow&) {
  uint8_t terminator = 0;
  radio_plugin_call(lane, 4, &terminator);
  radio_plugin_call(lane, 5, reinterpret_cast<void*>(&vesk_plugin_send));
  radio_plugin_call(lane, 6, reinterpret_cast<void*>(&vesk_plugin_done));
  serial_set_reply_terminators(SERIAL_ROLE_RADIO, terminator, terminator);
  radio_plugin_call(lane, 10, nullptr);
  radio_plugin_call(lane, 8, nullptr);
  radio_setup_line("DLL RADIO being initialized");
}

// A reply frame, with a zero byte after it (the library is given no length).
void on_reply(SerialLane lane, const uint8_t* frame, int length) {
  std::vector<uint8_t> copy(frame, frame + (length > 0 ? length : 0));
  copy.push_back(0);
  radio_plugin_call(lane, 7, copy.data());
}

void shutdown(SerialLane lane, const RadioTypeRow&) { radio_plugin_call(lane, 9, nullptr); }

}  // namespace

const FamilyOps kPluginLibraryOps{
    .built = true,
    .ptt_on = ptt_on,
    .ptt_off = ptt_off,
    .raw_key = raw_key,
    .channel_freq_mode = channel,
    .tune_channel = channel,
    .port_settings = port_settings,
    .setup_commands = setup_commands,
    .shutdown = shutdown,
    .on_reply = on_reply,
};

}  // namespace vesk
