#include "command/cmd_call.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "ale/dispatch/api_dispatch.h"
#include "ale/engine/requests.h"
#include "ale/frames/frame_sections.h"
#include "ale/frames/pid_dispatch.h"
#include "ale/messages/file_transfer.h"
#include "ale/link/amd_retry.h"
#include "ale/link/call_setup.h"
#include "ale/link/link_state.h"
#include "ale/engine/events.h"
#include "command/keyword_codes.h"
#include "command/keywords.h"
#include "db/log.h"
#include "db/log_lines.h"
#include "db/options.h"
#include "db/scan.h"
#include "db/tables.h"
#include "platform/station.h"

namespace vesk {


namespace {


void log_invalid_address(const char* address) {
  log_printf("[%s][%s][MMI CHANGE ERROR: INVALID ADDRESS => %s]\n", log_time_stamp().c_str(),
             log_current_channel_stamp().c_str(), address);
}

// Checks the addresses words[first] .. words[last] before anything is posted: at most 20,
// each 1 to 15 characters of the basic ALE set. Reports the refusal itself.
bool addresses_ok(MmiLine& line, int first, int last) {
  if (last - first + 1 > kApiMaxAddresses) {
    line.fail(MMI_ERROR_TOO_MANY_PARAMETERS);
    return false;
  }
  for (int i = first; i <= last; ++i) {
    if (!db_address_valid(line.words[i])) {
      log_invalid_address(line.words[i]);
      return false;
    }
  }
  return true;
}

AddressList addresses_of(MmiLine& line, int first, int last) {
  AddressList list;
  for (int i = first; i <= last; ++i) list.emplace_back(line.words[i]);
  return list;
}

// The text upper-cased and cut to 90 characters.
std::string command_text(const char* text) {
  std::string out;
  for (int n = 0; text[n] != '\0' && n < kMmiTextMax; ++n)
    out += static_cast<char>(std::toupper(static_cast<unsigned char>(text[n])));
  return out;
}

// The addresses after the command word, checked.
bool addresses_after_command(MmiLine& line, AddressList* out) {
  if (line.count < 2) {
    line.fail(MMI_ERROR_NOT_ENOUGH_PARAMETERS);
    return false;
  }
  if (!addresses_ok(line, 1, line.count - 1)) return false;
  *out = addresses_of(line, 1, line.count - 1);
  return true;
}

// GLOBAL and SELECTIVE: `channel_word` is the index of the channel word; SELECTIVE's selector
// is the word before it.
void allcall_anycall(MmiLine& line, int channel_word, int text_count) {
  const std::string selector = channel_word == 3 ? line.words[2] : "";
  const int code = mmi_lookup_keyword(line.words[1]);
  if (code == MMI_AMBIGUOUS) return line.fail(MMI_ERROR_AMBIGUOUS, line.words[1]);
  if (code != KW_ALLCALL && code != KW_ANYCALL) return line.fail(MMI_ERROR_NO_COMMAND, line.words[1]);
  // The channels the call dialogs offer, 1 to 256.
  long long channel = 0;
  const std::string what = std::string(line.words[0]) + " " + (code == KW_ALLCALL ? "ALLCALL" : "ANYCALL") + " CHANNEL";
  if (!mmi_word_number(line, channel_word, what.c_str(), 1, kChannelCount - 1, &channel)) return;
  if (code == KW_ALLCALL)
    engine_request(Allcall{static_cast<int>(channel), selector,
                           line.count == text_count ? command_text(line.words[text_count - 1]) : ""});
  else
    engine_request(Anycall{static_cast<int>(channel), selector});
}

void data_arq(MmiLine& line, bool dbm) {
  if (line.count < 2) return;
  std::string text;
  for (int i = 2; i < line.count; ++i) {
    text += line.words[i];
    text += ' ';
  }
  text += '\n';
  text += '\n';
  // Refused before any call is placed: a 7-bit text path would change the byte.
  if (!xfer_text_check(text, dbm ? "DBM" : "DTM")) return;
  if (ale_is_idle() == 1) {
    // Blocks queued while scanning would be dropped at the next return to scan: the station
    // calls the destination first, and the blocks wait for the link, as the dialogs do.
    if (!addresses_ok(line, 1, 1)) return;
    log_stamped_line(std::string(dbm ? "DBM" : "DTM") + " IMMEDIATE MODE INDIVIDUAL CALL LINK");
    // Taken before the text: a call held until an exchange under way ends holds its text too.
    engine_request_wait(PlaceCall{addresses_of(line, 1, 1), ""});
  }
  // The destination and the blocks are the worker's call state: they are set there.
  engine_request_wait(SendArqText{dbm ? DataBlocks::Dbm : DataBlocks::Dtm, line.words[1], text});
}

}  // namespace

void mmi_cmd_call(MmiLine& line) {
  AddressList addresses;
  if (addresses_after_command(line, &addresses)) engine_request(PlaceCall{std::move(addresses), ""});
}
void mmi_cmd_clear(MmiLine& line) {
  AddressList addresses;
  if (addresses_after_command(line, &addresses)) engine_request(ClearLink{std::move(addresses), ""});
}

void mmi_cmd_global(MmiLine& line) {
  if (line.count < 3) return line.fail(MMI_ERROR_NOT_ENOUGH_PARAMETERS);
  allcall_anycall(line, 2, 4);
}

void mmi_cmd_selective(MmiLine& line) {
  if (line.count < 4 || std::strlen(line.words[2]) > 2 || !db_address_valid(line.words[2]))
    return line.fail(MMI_ERROR_NOT_ENOUGH_PARAMETERS);
  allcall_anycall(line, 3, 5);
}

void mmi_cmd_amd(MmiLine& line) {
  if (line.count == 1) return db_list_amd_store();
  if (line.count < 3) return line.fail(MMI_ERROR_NOT_ENOUGH_PARAMETERS);
  if (!addresses_ok(line, 1, line.count - 2)) return;
  ale_set_amd_retry_counter(0);
  engine_request(SendAmd{addresses_of(line, 1, line.count - 2), command_text(line.words[line.count - 1])});
}

void mmi_cmd_dbmarq(MmiLine& line) { data_arq(line, true); }
void mmi_cmd_dtmarq(MmiLine& line) { data_arq(line, false); }

void process_msgdbmftp_command(MmiLine& line) {
  // Both words are read below: without them there is nothing to prepare.
  if (line.count < 3) return line.fail(MMI_ERROR_NOT_ENOUGH_PARAMETERS);
  // Its two progress lines are a trace, shown with command tracing on only.
  if (db_get_trace_commands() == 1) {
    const std::string t = log_time_stamp(), c = log_current_channel_stamp();
    log_printf("[%s][%s][process_msgdbmftp_command 1]\n", t.c_str(), c.c_str());
    log_printf("[%s][%s][process_msgdbmftp_command 2]\n", t.c_str(), c.c_str());
  }
  const std::string path = line.word_as_typed(2), to = line.words[1];
  // A file that can never go out is refused now, before anything is prepared or changed.
  if (const std::string why = xfer_file_refusal(path); !why.empty()) {
    log_printf("[%s][%s][MMI ERROR: FILE NOT PREPARED FOR TRANSFER => %s (%s)]\n", log_time_stamp().c_str(),
               log_current_channel_stamp().c_str(), log_field_text(path).c_str(), why.c_str());
    return;
  }
  // The file and its destination are the worker's transfer state: they are set there. A file
  // send ends an armed automatic AMD retry.
  engine_request_wait(PrepareFileTransfer{to, path, FileRoute::Dbm, false});
}

// The link state is the engine worker's: these run there, and the command waits for them.
void mmi_cmd_kill(MmiLine&) { engine_request_wait(AbortLink{}); }
void mmi_cmd_stop(MmiLine&) { engine_request_wait(StopScanning{}); }
void mmi_cmd_start(MmiLine&) { engine_request_wait(StartScanning{}); }

}  // namespace vesk
