/*
 * Carries out the data bar's ENTER and MILS BRD. data_bar_check runs on the window thread and
 * predicts, without side effects, whether ENTER acts and whether the text field empties.
 * data_bar_enter runs an MMI command line where it is called, or wraps the fields in a DataBarSend
 * request and waits for the engine's worker, which calls send_from_bar to check the fields again
 * and send by mode. DataBarState, one per station, holds the REUSE LAST line and the
 * terminate-when-done switch that ui_message_done reads after each message. refusal and mode_text
 * are shared by the check and the send, so both judge the same text.
 */
#include "ui/data_bar.h"

#include <cctype>
#include <cstring>
#include <mutex>

#include "ale/dispatch/api_dispatch.h"
#include "ale/engine/requests.h"
#include "ale/link/amd_retry.h"
#include "ale/link/ale_timing.h"
#include "ale/frames/frame_sections.h"
#include "ale/frames/pid_dispatch.h"
#include "ale/link/call_setup.h"
#include "ale/link/link_state.h"
#include "command/interpreter.h"
#include "db/ale_chars.h"
#include "db/database.h"
#include "db/log.h"
#include "db/log_lines.h"
#include "db/options.h"
#include "db/tables.h"
#include "datalink/fs1052_binding.h"
#include "platform/station.h"
#include "radio/muting.h"
#include "radio/serial_output.h"
#include "radio/serial_queue.h"
#include "ui/window_tasks.h"

namespace vesk {

// The station's own DataBarState, so every caller on every thread reaches the same last line and
// switch.
DataBarState& data_bar_state() { return station().state<DataBarState>(); }

namespace {

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Cuts at the first CR or LF, then to at most max characters; with no line break, find_first_of
// gives npos and substr keeps the whole string.
std::string first_line(const std::string& s, std::size_t max) {
  std::string out = s.substr(0, s.find_first_of("\r\n"));
  if (out.size() > max) out.resize(max);
  return out;
}

bool all_in_64set(const std::string& s) {
  for (char c : s)
    if (!ale_char_in_64set(static_cast<unsigned char>(c))) return false;
  return true;
}

// Callers pass the address already upper-cased; the length limit is the same 15 that first_line
// cuts one past in refusal.
bool valid_address(const std::string& s) {
  if (s.empty() || s.size() > kDataBarAddressMax) return false;
  for (char c : s)
    if (!ale_char_in_38set(static_cast<unsigned char>(c)) && c != '@' && c != '?') return false;
  return true;
}

// The text ENTER takes for the mode (the field's first line, up to the mode's limit).
std::string mode_text(const DataBarFields& f) {
  if (f.mode == DataBarMode::Amd) return first_line(f.text, kDataBarAmdMax);
  if (f.mode == DataBarMode::Tnc) return first_line(f.text, kDataBarLastLineMax);
  return f.text.substr(0, f.text.find_first_of("\r\n"));
}

// Why ENTER refuses the fields, or empty when it does not.
std::string refusal(const DataBarFields& f) {
  // Reads one character past the limit, so a 16-character address stays 16 long and valid_address
  // refuses it, instead of being cut to a valid 15.
  const std::string address = first_line(f.address, kDataBarAddressMax + 1);
  if (!valid_address(upper(address))) return "DATA BAR: ADDRESS " + address + " IS NO ALE ADDRESS";
  // With AQC mode 1 the limit drops to 6: a 7-character address passes valid_address but is
  // refused here.
  if (db_get_aqc_mode() == 1 && address.size() > kDataBarAqcAddressMax)
    return "DATA BAR: ADDRESS " + address + " LONGER THAN 6 CHARACTERS FOR AQC-ALE";
  switch (f.mode) {
    case DataBarMode::Amd:
      // Checked upper-cased because send_from_bar upper-cases the AMD text before sending it.
      if (!all_in_64set(upper(first_line(f.text, kDataBarAmdMax)))) return "DATA BAR: AMD TEXT OUTSIDE THE ALE 64 CHARACTER SET";
      break;
    case DataBarMode::Dtm:
    case DataBarMode::Dbm:
    case DataBarMode::Fs1052:
      // The size is that of the whole field, including lines after the first.
      if (f.text.size() > kDataBarTransferMax) return "DATA BAR: TEXT OVER 10000 CHARACTERS NOT SENT";
      if (const std::string why = xfer_text_refusal(mode_text(f)); !why.empty()) return "DATA BAR: " + why + ", TEXT NOT SENT";
      break;
    default: break;
  }
  return {};
}

// Only a change is stored and logged, so repeated sends in one mode write the OPTIONS line once.
void set_linked_twx(int on, const char* line) {
  if (db_get_linked_twx() == on) return;
  db_set_linked_twx(on);
  log_stamped_line(line);
}

void immediate_call(const std::string& address, const char* line) {
  // Does nothing unless the engine reports idle, so no line is logged and no call is placed while
  // a call or link is under way.
  if (ale_is_idle() == 0) return;
  log_stamped_line(line);
  ale_end_calls_with_tis();
  ale_call_address(address.c_str(), "");
}

}  // namespace

DataBarCheck data_bar_check(const DataBarFields& f) {
  DataBarCheck c;
  // A command line always acts and always empties the field, whatever the address.
  if (f.command) return {true, true};
  // An empty address makes ENTER do nothing, and the text stays.
  if (first_line(f.address, kDataBarAddressMax + 1).empty()) return c;
  // With no send mode ENTER acts (send_from_bar logs NO SEND MODE CHOSEN) but the text stays.
  if (f.mode == DataBarMode::None) return {true, false};
  if (mode_text(f).empty()) return c;
  c.acts = true;
  // The field empties only when send_from_bar will get past its refusal and the TNC port check,
  // the two cases that log a line and send nothing.
  c.clears_text = refusal(f).empty() &&
                  !(f.mode == DataBarMode::Tnc && !serial_control(SERIAL_ROLE_TNC).is_open());
  return c;
}

// Kept as the first line, cut to 1023 characters.
void data_bar_remember(const std::string& text) { data_bar_state().last_line = first_line(text, kDataBarLastLineMax); }
std::string data_bar_last_line() { return data_bar_state().last_line; }

namespace {

// What the bar sends: on the engine's worker, as it calls, sends in the link and queues.
void send_from_bar(const DataBarFields& f) {
  const std::string address = upper(first_line(f.address, kDataBarAddressMax + 1));
  // Runs before every check, so even an empty address or a refused text ends the calls.
  ale_end_calls_with_tis();
  if (address.empty()) return;
  if (f.mode == DataBarMode::None) {
    log_stamped_line("DATA BAR: NO SEND MODE CHOSEN");
    return;
  }
  std::string text = mode_text(f);
  if (text.empty()) return;
  // Checked again on the worker, which writes the refusal's line; data_bar_check only predicts.
  if (const std::string why = refusal(f); !why.empty()) {
    log_stamped_line(why);
    return;
  }
  bool sent = true;
  switch (f.mode) {
    case DataBarMode::Amd:
      text = upper(text);
      set_linked_twx(1, "OPTIONS: LINKED TWX AUTOMATICALLY ENABLED FOR AMD TWX");
      ale_set_amd_retry_counter(0);
      sent = ale_send_amd_linked(address.c_str(), text.c_str());
      // The newline is added after the send, only for the data pane's line.
      text += "\n";
      break;
    case DataBarMode::Dtm:
    case DataBarMode::Dbm: {
      const bool dtm = f.mode == DataBarMode::Dtm;
      xfer_set_dest_address(address.c_str());
      // A broadcast turns linked TWX off, an ARQ send turns it on; each writes its line only when
      // the setting changes.
      if (f.broadcast) {
        dtm ? db_set_dtm_broadcast() : db_set_dbm_broadcast();
        set_linked_twx(0, dtm ? "OPTIONS: LINKED TWX AUTOMATICALLY DISABLED FOR DTM BRD"
                              : "OPTIONS: LINKED TWX AUTOMATICALLY DISABLED FOR DBM BRD");
      } else {
        dtm ? db_set_dtm_arq() : db_set_dbm_arq();
        set_linked_twx(1, dtm ? "OPTIONS: LINKED TWX AUTOMATICALLY ENABLED FOR DTM ARQ"
                              : "OPTIONS: LINKED TWX AUTOMATICALLY ENABLED FOR DBM ARQ");
      }
      immediate_call(address, dtm ? "DTM IMMEDIATE MODE INDIVIDUAL CALL LINK" : "DBM IMMEDIATE MODE INDIVIDUAL CALL LINK");
      dtm ? xfer_select_dtm_path() : xfer_select_dbm_path();
      text += "\n";
      ale_set_amd_retry_counter(-1);
      sent = ui_transfer_send(text, 0);
      break;
    }
    case DataBarMode::Fs1052:
      xfer_set_dest_address(address.c_str());
      immediate_call(address, "FS-1052 IMMEDIATE MODE INDIVIDUAL CALL LINK");
      xfer_select_modem_path();
      text += "\n";
      if (f.broadcast) {
        fs1052_set_remote_address(address.c_str());
        ui_transfer_send(text, 1);
      } else {
        // While another station's link or message is under way the text waits for its end.
        xfer_send_modem_text_to(address, text);
      }
      break;
    case DataBarMode::Tnc: {
      text += "\n";
      if (!serial_control(SERIAL_ROLE_TNC).is_open()) {
        log_stamped_line("DATA BAR: TNC PORT CLOSED, TEXT NOT SENT");
        return;
      }
      // The text is framed by a two-byte start marker and, after a CR, a two-byte end marker.
      const uint8_t start[] = {0x03, 'T'}, cr[] = {0x0D}, end[] = {0x03, 'E'};
      const SerialLane lane = SerialLane::here();
      tnc_send(lane, start, 2);
      // Pieces in order: a 600-character text goes as 255, 255 and 90 bytes.
      for (std::size_t at = 0; at < text.size(); at += kTncPieceMax) {
        const std::size_t n = std::min(kTncPieceMax, text.size() - at);
        tnc_send(lane, reinterpret_cast<const uint8_t*>(text.data() + at), static_cast<int>(n));
      }
      tnc_send(lane, cr, 1);
      tnc_send(lane, end, 2);
      timer_start_twa();
      break;
    }
    case DataBarMode::None: break;
  }
  // Reset after every send that got this far; an early return leaves the switch as it was.
  data_bar_state().terminate_when_done = 0;
  // The data pane keeps what went out; a refusal is the monitor's line alone.
  if (sent) log_frame_printf("[%s]>>[%s] %s\n", log_time_stamp().c_str(), address.c_str(), text.c_str());
}

}  // namespace

void data_bar_enter(const DataBarFields& f) {
  if (f.command) {
    // The command line is upper-cased, cut to its first line of at most 90 characters, and runs
    // here on the caller's thread, not on the engine's worker.
    mmi_run_line(upper(first_line(f.text, kDataBarCommandMax)));
    return;
  }
  // Blocks until the worker has run send_from_bar with a copy of the fields.
  engine_request_wait(DataBarSend{f.address, f.text, f.mode, f.broadcast});
}

void data_bar_send_on_worker(const DataBarSend& r) { send_from_bar(DataBarFields{r.address, r.text, r.mode, r.broadcast}); }

bool ui_transfer_send(const std::string& text, int broadcast) {
  // True only when the send call returns 1.
  if (xfer_path() == XFER_PATH_MODEM) {
    return xfer_send_modem_text(text, broadcast) == 1;
  }
  return xfer_send_text(text.c_str(), 0) == 1;
}

bool data_bar_mils_brd_allowed() { return ale_link_state() == ALE_STATE_SCANNING_STOPPED; }

std::string data_bar_mils_brd() {
  std::string own;
  {
    DbLock lock;
    // Own address 0 is read under the lock; strnlen keeps the read inside the fixed field when the
    // name fills it with no terminator.
    if (OwnAddressRecord* r = db_get_own_address(lock, 0); r != nullptr)
      own.assign(r->address, strnlen(r->address, sizeof r->address));
  }
  // Posted after the lock's scope has ended.
  window_post(MilsBroadcast{});
  return own;
}

void ui_set_terminate_when_done(int flag) { data_bar_state().terminate_when_done = flag; }

void ui_message_sent(const char* address) { ui_message_done(address, true); }

void ui_message_done(const char* address, bool sent) {
  if (sent) log_msg_sent(address);
  // Only the value 1 ends the link; a failure is handled the same way as a send.
  if (data_bar_state().terminate_when_done.load() != 1) return;
  // A null address becomes an empty peer in the ClearLink request.
  const std::string peer = address != nullptr ? std::string(address) : std::string();
  // The clear belongs to the worker (where the confirmations are handled, so it runs at once).
  engine_request_wait(ClearLink{AddressList{peer}, ""});
}

}  // namespace vesk
