// PID-framed payloads: the data path and the dispatch of received ones.
#include "ale/frames/pid_dispatch.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "ale/engine/requests.h"
#include "ale/frames/frame_sections.h"
#include "db/log.h"
#include "db/options.h"
#include "platform/station.h"

namespace vesk {

// Path and hooks live in one per-station record, so a path chosen by one caller stays in force for
// every later send until changed.
XferState& xfer_state() { return station().state<XferState>(); }

void xfer_select_dtm_path() { xfer_state().path = XFER_PATH_DTM; }
void xfer_select_dbm_path() { xfer_state().path = XFER_PATH_DBM; }
void xfer_select_modem_path() { xfer_state().path = XFER_PATH_MODEM; }
int xfer_path() { return xfer_state().path; }

namespace {

// The payload is copied into the request, so the caller's buffer may be reused once this returns;
// the result is the engine's acceptance of the request.
int post_data(const char* destination, DataBlocks blocks, DataForm form, const uint8_t* data, std::size_t length) {
  return engine_request(QueueData{blocks, form, destination, std::vector<uint8_t>(data, data + length)});
}

}  // namespace

int xfer_send_payload(const uint8_t* data, std::size_t length, int id) {
  return xfer_send_payload_to(xfer_dest_address(), data, length, id);
}

int xfer_send_payload_to(const char* destination, const uint8_t* data, std::size_t length, int id) {
  return xfer_send_payload_on(xfer_path(), destination, data, length, id);
}

// The first byte is the PID and picks the treatment per path; anything the path cannot carry
// returns 0 without queuing. For example, a PID 0 file frame on the DTM path is refused, while
// "\x04HELLO" goes as DTM text "HELLO".
int xfer_send_payload_on(int path, const char* destination, const uint8_t* data, std::size_t length, int id) {
  if (data == nullptr || length == 0 || destination == nullptr) return 0;
  const int pid = data[0];
  switch (path) {
    case XFER_PATH_DTM:
      return pid == PID_TEXT ? post_data(destination, DataBlocks::Dtm, DataForm::Text, data + 1, length - 1) : 0;
    case XFER_PATH_DBM:
      switch (pid) {
        // The null block after the message makes the receiver hand it on at once; the two are
        // queued together or not at all.
        case PID_FILE_FRAME: return post_data(destination, DataBlocks::Dbm, DataForm::BinaryEnded, data, length);
        // A file report on the DBM path still goes out as DTM blocks, PID byte included.
        case PID_FILE_REPORT: return post_data(destination, DataBlocks::Dtm, DataForm::BinaryEnded, data, length);
        // Text drops its PID byte here too; only file frames and reports keep theirs.
        case PID_TEXT: return post_data(destination, DataBlocks::Dbm, DataForm::Text, data + 1, length - 1);
        default: return 0;
      }
    // The modem path gets the whole payload with its PID byte and the caller's id; with no hook
    // bound nothing is sent.
    case XFER_PATH_MODEM: {
      const XferHooks& h = xfer_state().hooks;
      return h.modem_payload ? h.modem_payload(destination, data, length, id) : 0;
    }
    default: return 0;
  }
}

std::string xfer_modem_path_refusal() {
  if (db_get_twx_mode() == 0) return "SERIAL-TONE MODEM NOT IN THE SOUND PATH (TWX MODE OFF)";
  return {};
}

const char* xfer_path_name() {
  switch (xfer_path()) {
    case XFER_PATH_DTM: return "DTM";
    case XFER_PATH_DBM: return "DBM";
    default: return "FS-1052";
  }
}

// Only the first byte at or above 0x80 is named; a UTF-8 "é" gives "CHARACTER 0xC3 NOT ALLOWED".
std::string xfer_text_refusal(const std::string& text) {
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x80) continue;
    char what[48];
    std::snprintf(what, sizeof what, "CHARACTER 0x%.2X NOT ALLOWED", c);
    return what;
  }
  return {};
}

bool xfer_text_check(const std::string& text, const char* kind) {
  const std::string why = xfer_text_refusal(text);
  if (why.empty()) return true;
  log_printf("[%s][%s][%s ERROR: %s]\n", log_time_stamp().c_str(), log_current_channel_stamp().c_str(), kind, why.c_str());
  return false;
}

// Text longer than 10,000 characters is cut, not refused; `end_flag` travels as the modem path's
// id.
int xfer_send_text(const char* text, int end_flag) {
  if (text == nullptr) return 0;
  std::string payload(1, static_cast<char>(PID_TEXT));
  payload.append(text, strnlen(text, kXferTextMax));
  if (!xfer_text_check(payload.substr(1), xfer_path_name())) return 0;
  return xfer_send_payload(reinterpret_cast<const uint8_t*>(payload.data()), payload.size(), end_flag);
}

// File payloads reach their hook with the PID byte; text is written without it, and PIDs 2 and 3
// are dropped silently.
void xfer_dispatch_pid(const uint8_t* data, std::size_t length, const char* from) {
  if (data == nullptr || length == 0) return;
  switch (data[0]) {
    case PID_FILE_FRAME:
    case PID_FILE_REPORT:
      if (xfer_state().hooks.file_payload) xfer_state().hooks.file_payload(data, length, from);
      break;
    case 2:
    case 3:
      break;
    case PID_TEXT:
      log_frame_write(reinterpret_cast<const char*>(data + 1), length - 1);
      break;
    default:
      log_printf("Unknown PID received %.2X\n", data[0]);
      break;
  }
}

}  // namespace vesk
