/*
 * Answers remote AMD commands. mmi_remote_amd_command compares the received text with each listed
 * command after padding it through mmi_remote_command_text. When the configured TNC type can take
 * the protocol, it sends the switch through tnc_send, then files the sender under a reply timer.
 * When that timer expires, mmi_remote_command_reply takes its senders out of the shared waiting
 * map and sends each one the timer's reply text as an AMD. mmi_tnc_reset_on_clear sends the same
 * PACTOR switch after a link ends.
 */
#include "command/remote_amd.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

#include "ale/engine/timer.h"
#include "ale/link/amd_retry.h"
#include "ale/link/call_setup.h"
#include "command/host_port.h"
#include "db/log.h"
#include "db/log_lines.h"
#include "db/options.h"
#include "platform/station.h"
#include "radio/serial_output.h"
#include "radio/serial_queue.h"

namespace vesk {

RemoteAmdState& remote_amd_state() { return station().state<RemoteAmdState>(); }

namespace {

constexpr int kTimerNotSupported = EV_AMD_REMOTE_PROTOCOL_NOT_SUPPPORTED_TIMER;
constexpr int kTimerClover = EV_AMD_REMOTE_CLOVER_TIMER;
constexpr int kTimerRobustClover = EV_AMD_REMOTE_RCLOVER_TIMER;
constexpr int kTimerGtor = EV_AMD_REMOTE_GTOR_TIMER;
constexpr int kTimerPactor = EV_AMD_REMOTE_PACTOR_TIMER;
constexpr int kTimerModemNotActive = EV_AMD_REMOTE_MODEM_NOT_SUPPORTED_TIMER;

constexpr const char* kReplies[] = {
    "PROTOCOL REQUESTED NOT SUPPORTED",
    "CONFIRM CLOVER STANDBY",
    "CONFIRM ROBUST CLOVER STANDBY",
    "CONFIRM GTOR STANDBY",
    "CONFIRM PACTOR STANDBY",
    "CONFIRM PK232 ACTIVE",
    "CONFIRM HK232 ACTIVE",
    "CONFIRM PK900 ACTIVE",
    "CONFIRM DSP232 ACTIVE",
    "CONFIRM DSP1232 ACTIVE",
    "CONFIRM DSP2232 ACTIVE",
    "CONFIRM KAM E ACTIVE",
    "CONFIRM KAM PLUS ACTIVE",
    "CONFIRM KAM XL ACTIVE",
    "CONFIRM KAM 98 ACTIVE",
    "CONFIRM MFJ-1276 ACTIVE",
    "CONFIRM MFJ-1278B ACTIVE",
    "CONFIRM SCS PTCI ACTIVE",
    "CONFIRM SCS PTCII ACTIVE",
    "CONFIRM DXP-38 ACTIVE",
    "CONFIRM DSP-4100 ACTIVE",
    "CONFIRM UNKNOWN GENERIC ACTIVE",
    "EXTERNAL TNC/MODEM SUPPORT NOT ACTIVE",
    "CONFIRM MIL-STD-188-110 MODEM OFF",
    "CONFIRM MIL-STD-188-110 ACTIVE WHEN LINKED",
    "CONFIRM MIL-STD-188-110 ALWAYS ACTIVE",
    "ERROR REPORTING STATUS OF MIL-STD-1880110 MODEM",
};
// The table is indexed by timer number minus kRemoteReplyFirstTimer. Only the count is checked
// here, so each entry must also sit at its own timer's offset.
static_assert(std::size(kReplies) == kRemoteReplyLastTimer - kRemoteReplyFirstTimer + 1);

// The reply timer of ">>CMD MODEM<<" for each TNC type 0 to 16.
constexpr int kModemTimers[] = {
    EV_AMD_REMOTE_KAM_E_TIMER,        EV_AMD_REMOTE_KAM_PLUS_TIMER, EV_AMD_REMOTE_KAM_XL_TIMER,
    EV_AMD_REMOTE_KAM98_TIMER,        EV_AMD_REMOTE_PK232_TIMER,    EV_AMD_REMOTE_PK900_TIMER,
    EV_AMD_REMOTE_DSP232_TIMER,       EV_AMD_REMOTE_DSP1232_TIMER,  EV_AMD_REMOTE_DSP2232_TIMER,
    EV_AMD_REMOTE_HK232_TIMER,        EV_AMD_REMOTE_SCSPTCI_TIMER,  EV_AMD_REMOTE_SCSPTCII_TIMER,
    EV_AMD_REMOTE_MFJ1276_TIMER,      EV_AMD_REMOTE_MFJ1278B_TIMER, EV_AMD_REMOTE_HALDSP4100_TIMER,
    EV_AMD_REMOTE_HALDXP38_TIMER,     EV_AMD_REMOTE_GENERIC_TIMER};

// TNC types 0 to 3 take the KAM's typed command switch, and types 14 and 15 take two-byte binary
// commands, matching their places in kModemTimers.
bool kam(int type) { return type >= 0 && type <= 3; }
bool hal(int type) { return type == 14 || type == 15; }

// A sender already waiting on this timer is not added twice, so it gets one reply. The timer is
// started again on every request.
void start_reply(int timer, const std::string& sender) {
  std::vector<std::string>& senders = remote_amd_state().waiting[timer];
  if (std::find(senders.begin(), senders.end(), sender) == senders.end()) senders.push_back(sender);
  timer_start(TimerOwner::RemoteReply, timer, kRemoteReplyDelayMs);
}

// The initializer list is copied into a vector so tnc_send gets one contiguous buffer and its
// length.
void tnc(std::initializer_list<uint8_t> bytes) {
  const std::vector<uint8_t> message(bytes);
  tnc_send(SerialLane::here(), message.data(), static_cast<int>(message.size()));
}
void tnc(const char* text) { tnc_send(SerialLane::here(), reinterpret_cast<const uint8_t*>(text), static_cast<int>(std::strlen(text))); }

void log_remote_command(const std::string& to, const std::string& text, const std::string& from) {
  log_printf("[%s][REMOTE AMD TNC COMMAND:][%s][%s][%s]\r\n", log_time_stamp().c_str(), to.c_str(), text.c_str(),
             from.c_str());
}

void log_change(const char* what) {
  log_printf("[%s][%s][MMI CHANGE: TNC Remote Command: %s ]\n", log_time_stamp().c_str(),
             log_current_channel_stamp().c_str(), what);
}

// The KAM's switch to a protocol: Ctrl-C, "X", CR, then the protocol's command.
void kam_switch(const char* command) {
  tnc({0x03, 'X', '\r'});
  tnc(command);
}

}  // namespace

// For example, ">>CMD GTOR<<" has 12 characters and is left as is, while ">>CMD PACTOR<<" has 14
// and gets one blank to reach 15.
std::string mmi_remote_command_text(const std::string& command) {
  std::string padded = command;
  while (padded.size() % 3 != 0) padded.push_back(' ');
  return padded;
}

const char* mmi_remote_reply_text(int timer) {
  // A timer outside the table gives "", which mmi_remote_command_reply takes as no reply to send.
  if (timer < kRemoteReplyFirstTimer || timer > kRemoteReplyLastTimer) return "";
  return kReplies[timer - kRemoteReplyFirstTimer];
}

void mmi_remote_amd_command(const std::string& to, const std::string& from, const std::string& text) {
  auto is = [&](const char* command) { return text == mmi_remote_command_text(command); };
  // MILMODEM is answered whatever the TNC port. A mode of 0, 1 or 2 is added to the OFF timer to
  // pick OFF, ACTIVE WHEN LINKED or ALWAYS ACTIVE, and any other mode gets the error reply.
  if (is(">>CMD MILMODEM<<")) {
    const int mode = db_get_twx_mode();
    start_reply(mode >= 0 && mode <= 2 ? EV_AMD_REMOTE_MILMODEM_OFF_TIMER + mode : EV_AMD_REMOTE_MILMODEM_ERROR_TIMER, from);
  }
  const int type = db_get_tnc_type();
  // With TNC port 0, only the MODEM query is answered (support not active). Protocol commands are
  // dropped with no reply and nothing sent.
  if (db_get_tnc_port() == 0) {
    if (is(">>CMD MODEM<<")) start_reply(kTimerModemNotActive, from);
    return;
  }
  if (is(">>CMD MODEM<<")) {
    // For example, type 4 picks the PK232 timer, and a type above 16 or below 0 reports external
    // support not active.
    start_reply(type >= 0 && type <= 16 ? kModemTimers[type] : kTimerModemNotActive, from);
  } else if (is(">>CMD CLOVER<<") || is(">>CMD RCLOVER<<")) {
    const bool robust = is(">>CMD RCLOVER<<");
    // A type that cannot take the protocol gets the not-supported reply, and nothing reaches the
    // TNC. HAL types get 0x80, then 0x81 for robust or 0x80 for plain CLOVER.
    if (!hal(type)) return start_reply(kTimerNotSupported, from);
    log_remote_command(to, text, from);
    tnc({0x80, static_cast<uint8_t>(robust ? 0x81 : 0x80)});
    log_change(robust ? "Robust CLOVER" : "CLOVER");
    start_reply(robust ? kTimerRobustClover : kTimerClover, from);
  } else if (is(">>CMD GTOR<<")) {
    if (!kam(type)) return start_reply(kTimerNotSupported, from);
    log_remote_command(to, text, from);
    kam_switch("GTOR\r");
    log_change("GTOR");
    start_reply(kTimerGtor, from);
  } else if (is(">>CMD PACTOR<<")) {
    if (kam(type)) {
      log_remote_command(to, text, from);
      kam_switch("PACTOR\r");
    } else if (hal(type)) {
      // HAL types switch to PACTOR by the bytes 0x80 0x83.
      tnc({0x80, 0x83});
    } else {
      return start_reply(kTimerNotSupported, from);
    }
    log_change("PACTOR");
    start_reply(kTimerPactor, from);
  }
}

void mmi_remote_command_reply(int timer) {
  const char* reply = mmi_remote_reply_text(timer);
  if (*reply == '\0') return;
  // The senders are swapped out and the map entry erased before any AMD goes out. A sender who
  // asks again afterwards therefore starts a new list for a new timer run.
  std::vector<std::string> senders;
  {
    RemoteAmdState& s = remote_amd_state();
    auto it = s.waiting.find(timer);
    if (it == s.waiting.end()) return;
    senders.swap(it->second);
    s.waiting.erase(it);
  }
  const std::string text = std::string("<REMOTE CMD REPLY: ") + reply + ">";
  for (const std::string& sender : senders) {
    // As the AMD command does: no automatic retry counted yet, the AMD to the sender, and
    // the host port's acknowledgement to its client.
    ale_set_amd_retry_counter(0);
    ale_send_amd_address(sender.c_str(), text.c_str());
    host_send_text("OK\n");
  }
}

// Only KAM and HAL types have a reset. Any other type, or no TNC, leaves the port untouched and
// logs nothing.
void mmi_tnc_reset_on_clear() {
  const int type = db_get_tnc_type();
  if (!kam(type) && !hal(type)) return;
  // Nothing reaches a TNC whose port is closed: then nothing is sent and nothing is claimed.
  if (!serial_control(SERIAL_ROLE_TNC).is_open()) return;
  if (kam(type)) kam_switch("PACTOR\r");
  else tnc({0x80, 0x83});
  log_printf("[%s][%s][TNC CHANGE: TNC Reset to PACTOR at ALE Link Clear]\n", log_time_stamp().c_str(),
             log_current_channel_stamp().c_str());
}

}  // namespace vesk
