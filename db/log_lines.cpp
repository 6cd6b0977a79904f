/*
 * Writes the station's fixed-form event lines: links, acknowledgements, command and file errors,
 * message boxes, soundings, heard calls, received AMD messages, the LQA trace and the AMD retry
 * notes. Each public writer picks a format and hands its arguments to stamped, plain or time_only.
 * stamped puts the time and working-channel stamps in front of the caller's fields. Every argument
 * goes through field_of, which escapes outside text and passes the station's own strings and
 * numbers unchanged. log_printf then puts the line in front of the monitor text; a few writers
 * also add a frame line, ring bells or post the linked station.
 */
#include "db/log_lines.h"

#include <string>

#include "db/database.h"
#include "db/log.h"
#include "db/lqa.h"
#include "db/options.h"

namespace vesk {

namespace {

// Lookups into the station options.
int opt_bells() { return db_get_bells(); }
int opt_display_soundings() { return db_get_display_soundings(); }

// A null text is read as empty, so the escaping and posting below always get a valid string.
const char* text(const char* s) { return s != nullptr ? s : ""; }

// The fields of these lines: a `const char*` is a text that came from outside (an address
// heard on the air, a word or file name from a command line or a script), escaped by
// log_field_text so it can neither drive a terminal, start a line nor end its field; a
// std::string is a text the station made itself (a stamp, a level name, an already escaped
// field) and a number is a number, both passed as they are.
struct OutsideField {
  // The escaped copy belongs to the field object, and arg() points into it. The temporary lives
  // until the end of the full expression, so the pointer stays valid for the whole log_printf
  // call.
  std::string escaped;
  const char* arg() const { return escaped.c_str(); }
};
struct OwnField {
  // Only a reference is held, so the string must outlive the call. The caller's strings and
  // temporaries such as lp_level_name() live to the end of the caller's statement.
  const std::string& own;
  const char* arg() const { return own.c_str(); }
};
struct NumberField {
  int value;
  int arg() const { return value; }
};
// Overload resolution picks the kind of field: a char pointer or literal is escaped, a std::string
// is passed by reference, and an int stays a number (it must match a %d in the format).
OutsideField field_of(const char* s) { return {log_field_text(text(s))}; }
OwnField field_of(const std::string& s) { return {s}; }
NumberField field_of(int v) { return {v}; }

// Stamped lines: the time stamp and the working channel's stamp, then the caller's fields.
template <class... Args>
void stamped(const char* format, const Args&... args) {
  // The format must begin with two %s for the stamps, then one specifier for each argument, in
  // order.
  log_printf(format, log_time_stamp().c_str(), log_current_channel_stamp().c_str(), field_of(args).arg()...);
}

// Plain lines: the caller's fields alone.
template <class... Args>
void plain(const char* format, const Args&... args) {
  log_printf(format, field_of(args).arg()...);
}

// Time-only lines: "[%s] * ..." with the time stamp.
void time_only(const char* format) { log_printf(format, log_time_stamp().c_str()); }

// Three BEL characters go out as a line only when the bells option is exactly 1. The address is
// then posted unescaped.
void bells_and_linked_station(const char* address) {
  if (opt_bells() == 1) log_printf("\a\a\a");
  display_post_linked_station(text(address));
}

// The linking-protection level the heard words were read at.
std::string lp_level_name() {
  const LogHooks& h = log_hooks();
  // With no lp_level hook bound, level 0 is named.
  return display_lp_level_name(h.lp_level ? h.lp_level() : 0);
}

void sounding(const char* format, const char* address, int ber_score, int sinad) {
  // Soundings are dropped without trace while the display-soundings option is 0.
  if (opt_display_soundings() == 0) return;
  stamped(format, address, lp_level_name(), log_ber_score_text(ber_score), sinad);
}

void aqc_sounding(const char* format, const char* address, int ber_score, int sinad, int noise) {
  if (opt_display_soundings() == 0) return;
  stamped(format, address, lp_level_name(), log_ber_score_text(ber_score), sinad, noise);
}

void call_heard(const char* format, const char* called, const char* calling, int ber_score, int sinad,
                const char* amd_text) {
  // A given AMD text becomes "[AMD]" and its escaped form. As a std::string it passes through
  // field_of unchanged, so it is not escaped twice. A null AMD leaves the trailing %s empty.
  const std::string amd = amd_text != nullptr ? std::string("[AMD]") + log_field_text(amd_text) : std::string();
  stamped(format, called, calling, lp_level_name(), log_ber_score_text(ber_score), sinad, amd);
}

}  // namespace

// ---- link events ----

void log_linked(const char* address) {
  // One time stamp and one escaped address are shared, so the frame line and the monitor line show
  // the same values.
  const std::string ts = log_time_stamp(), cs = log_current_channel_stamp(), shown = log_field_text(text(address));
  // Only the frame copy carries the date.
  log_frame_printf("[%s][%s][%s][LINKED  ][%-15s]\n", log_date_stamp().c_str(), ts.c_str(), cs.c_str(),
                   shown.c_str());
  log_printf("[%s][%s][LINKED  ][%-15s]\n", ts.c_str(), cs.c_str(), shown.c_str());
  bells_and_linked_station(address);
}

void log_aqc_linked(const char* address) {
  // AQC addresses are padded to 6 columns, not 15.
  stamped("[%s][%s][AQC LINKED  ][%-6s]\n", address);
  bells_and_linked_station(address);
}

void log_cleared(const char* address) {
  stamped("[%s][%s][CLEARED ][%-15s]\n", address);
}

void log_time_out(const char* address) {
  stamped("[%s][%s][TIME OUT][%-15s]\n", address);
}

void log_call_failed(const char* address) { stamped("[%s][%s][FAILED  ][%-15s]\n", address); }
void log_polled(const char* address) { stamped("[%s][%s][POLLED  ][%-15s]\n", address); }
void log_respond(const char* address) { stamped("[%s][%s][RESPOND ][%-15s]\n", address); }
void log_msg_sent(const char* address) { stamped("[%s][%s][MSG SENT][%-15s]\n", address); }
void log_dbm_fail() { stamped("[%s][%s][DBM FAIL]\n"); }
void log_dtm_fail() { stamped("[%s][%s][DTM FAIL]\n"); }

// Here the address is written unpadded, after the text.
void log_unknown_address(const char* address) { stamped("[%s][%s][FAILED  ] - UNKNOWN ADDRESS %s\n", address); }

// ---- AQC-ALE acknowledgements ----

void log_nak(const char* address) { stamped("[%s][%s][NAK][%-6s]\n", address); }
void log_ack(const char* address) { stamped("[%s][%s][ACK][%-6s]\n", address); }
void log_operator_nak(const char* address) { stamped("[%s][%s][OPERATOR NAK][%-6s]\n", address); }
void log_operator_ack(const char* address) { stamped("[%s][%s][OPERATOR ACK][%-6s]\n", address); }
void log_send_operator_ack_now(const char* address) {
  stamped("[%s][%s][SEND OPERATOR ACK NOW][%-6s]\n", address);
}

// ---- command and table errors ----

void log_mmi_no_command(const char* word) {
  stamped("[%s][%s][MMI CHANGE SYNTAX ERROR: NO MMI COMMAND => %s]\n", word);
}
void log_mmi_ambiguous() { stamped("[%s][%s][MMI CHANGE ERROR: AMBIGUOUS COMMAND]\n"); }
void log_mmi_not_enough_params() { stamped("[%s][%s][MMI CHANGE ERROR: NOT ENOUGH PARAMETERS]\n"); }
void log_mmi_too_many_params() { stamped("[%s][%s][MMI CHANGE ERROR: TOO MANY PARAMETERS]\n"); }
void log_mmi_unknown_own_address(const char* t) { stamped("[%s][%s][MMI CHANGE: UNKNOWN OWN ADDRESS => %s]\n", t); }
void log_mmi_unknown_net_address(const char* t) { stamped("[%s][%s][MMI CHANGE: UNKNOWN NET ADDRESS => %s]\n", t); }
void log_add_net_invalid(const char* t) { stamped("[%s][%s][ADD NET: INVALID NET ADDRESS => %s]\n", t); }
void log_file_not_found(const char* file_name) { stamped("[%s][%s][FILE NOT FOUND ERROR: %s]\n", file_name); }
void log_file_unreadable(const char* file_name, const std::string& reason) {
  stamped("[%s][%s][FILE ERROR: %s CANNOT BE READ (%s)]\n", file_name, reason);
}
void log_file_unwritable(const char* file_name, const std::string& reason) {
  stamped("[%s][%s][FILE ERROR: %s CANNOT BE WRITTEN (%s)]\n", file_name, reason);
}

void log_channel_not_in_group() {
  // This line carries a time stamp only, with no channel stamp.
  time_only("[%s][MMI CHANGE ERROR: REQUESTD CHANNEL NOT IN USE WITH CURRENT SCAN GROUP]\n");
}

// A plain line has no stamps; the dashes show where the escaped text starts and ends, even when it
// is empty.
void log_unknown_other_address(const char* t) { plain("UNKNOWN OTHER ADDRESS -%s-\n", t); }
void log_not_in_use() { log_printf("* NOT IN USE\n"); }
void log_my_address_not_set() { log_printf("* MY ADDRESS NOT SET\n"); }
void log_my_address(const char* address) { plain("* MY ADDRESS %s\n", address); }

// ---- message boxes ----

void display_one_own_address_box(const char* second_own_address) {
  // The second address is escaped before it joins the box text.
  display_message_box(std::string("Only One OWN Address Allowed ") + log_field_text(text(second_own_address)));
}
void display_missing_own_address_box() { display_message_box("Missing OWN Address"); }
void display_missing_net_address_box() { display_message_box("Missing NET Address"); }
void display_other_in_use_box() { display_message_box("OTHER Address In Use"); }
void display_own_in_use_box() { display_message_box("OWN Address In Use"); }

// ---- soundings and heard calls ----

std::string log_ber_score_text(int score) {
  if (score == 49) return " -";
  if (score == 50) return " F";
  if (score < 0 || score > 99) return "??";
  // Two digits and the terminating NUL fit in four bytes.
  char buf[4];
  std::snprintf(buf, sizeof buf, "%2d", score);
  return buf;
}

void log_sounding_tws(const char* address, int ber_score, int sinad) {
  // SINAD is printed with at least two digits, so 7 shows as "07".
  sounding("[%s][%s][SND][               ][TWS][%-15s][%s] BER %s SN %.2d\n", address, ber_score, sinad);
}
void log_sounding_tis(const char* address, int ber_score, int sinad) {
  sounding("[%s][%s][SND][               ][TIS][%-15s][%s] BER %s SN %.2d\n", address, ber_score, sinad);
}
void log_aqc_sounding_tws(const char* address, int ber_score, int sinad, int noise) {
  // The extra noise field also has at least two digits.
  aqc_sounding("[%s][%s][AQC SND][               ][TWS][%-15s][%s] BER %s SN %.2d NOISE %.2d\n", address,
               ber_score, sinad, noise);
}
void log_aqc_sounding_tis(const char* address, int ber_score, int sinad, int noise) {
  aqc_sounding("[%s][%s][AQC SND][               ][TIS][%-15s][%s] BER %s SN %.2d NOISE %.2d\n", address,
               ber_score, sinad, noise);
}

void log_call_heard_tis(const char* called, const char* calling, int ber_score, int sinad, const char* amd_text) {
  // Two-way calls and individual calls differ only in the tag between the called and the calling
  // address.
  call_heard("[%s][%s][TO ][%-15s][TIS][%-15s][%s] BER %s SN %.2d %s\n", called, calling, ber_score, sinad,
             amd_text);
}
void log_call_heard_tws(const char* called, const char* calling, int ber_score, int sinad, const char* amd_text) {
  call_heard("[%s][%s][TO ][%-15s][TWS][%-15s][%s] BER %s SN %.2d %s\n", called, calling, ber_score, sinad,
             amd_text);
}

// ---- received AMD messages and the LQA trace ----

namespace {
// A fixed text field of a stored record, read without passing the field's end.
template <std::size_t N>
std::string field(const char (&f)[N]) {
  // Counting stops at the first NUL or at N, so a field filled to its end without a NUL is read as
  // exactly N bytes.
  std::size_t n = 0;
  while (n < N && f[n] != '\0') ++n;
  return std::string(f, n);
}
}  // namespace

void log_amd_entry(const AmdStoreEntry& entry) {
  // The stamp and the escaped fields are made once and shared by the monitor line and the frame
  // line.
  const std::string ts = log_time_stamp(), sender = log_field_text(field(entry.sender)),
                    message = log_field_text(field(entry.text));
  // The channel stamp is the one stored with the entry, not the working channel's.
  log_printf("[%s][%s][AMD][%-15s][%s]\n", ts.c_str(), log_channel_stamp(entry.channel).c_str(), sender.c_str(),
             message.c_str());
  log_frame_printf("[%s]<<[%s]%s\n", ts.c_str(), sender.c_str(), message.c_str());
}

void log_aqc_amd(const AmdStoreEntry& entry, int check_state) {
  std::string message = field(entry.text);
  // A coded text is expanded only when its first byte is 0x80 and the hook is bound; otherwise it
  // is escaped as stored.
  if (!message.empty() && static_cast<unsigned char>(message[0]) == 0x80) {
    const LogHooks& hooks = log_hooks();
    if (hooks.expand_coded_amd) message = hooks.expand_coded_amd(message);
  }
  // Escaping comes after expansion, so the expanded words are escaped too.
  message = log_field_text(message);
  const std::string ts = log_time_stamp(), sender = log_field_text(field(entry.sender));
  // check_state 1 is OK and 2 is BAD; any other value is tagged as having no CRC.
  const char* tag = check_state == 1 ? "[CRC OK]" : check_state == 2 ? "[CRC BAD]" : "[NO CRC]";
  log_printf("[%s][%s][AMD][%-6s][%s]%s\n", ts.c_str(), log_channel_stamp(entry.channel).c_str(), sender.c_str(),
             message.c_str(), tag);
  // Received text, stamped as an ALE AMD's is: never a bare line that could pass for the station's own.
  log_frame_printf("[%s]<<[%s]%s\n", ts.c_str(), sender.c_str(), message.c_str());
}

void log_lqa_line(int address_index, int channel, const LqaRecord& lqa) {
  // The trace is written only in listing style 2, the upload form.
  if (display_listing_style() != 2) return;
  // The measured figures and their age come first, then the reported figures and their age, each
  // split by the lqa_ accessors.
  log_printf("[ L %.2d %d %d %d %d %d %d %d %d %d ]\n", address_index, channel, lqa_ber(lqa.measured),
             lqa_sinad(lqa.measured), lqa_multipath(lqa.measured), lqa.measured_age, lqa_ber(lqa.reported),
             lqa_sinad(lqa.reported), lqa_multipath(lqa.reported), lqa.reported_age);
}

// ---- AMD retry ----

void log_handshake_failed() { time_only("[%s] * HANDSHAKE FAILED\n"); }
// A time_only format must hold exactly one %s, the time stamp.
void log_amd_auto_retry_armed() { time_only("[%s] * AMD AUTO RETRY IN 3 SECONDS\n"); }
void log_amd_auto_retry_sending() { time_only("[%s] * AMD AUTO RETRY SENDING\n"); }

}  // namespace vesk
