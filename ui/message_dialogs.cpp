/*
 * Checks and sends what the message dialogs and the AQC-ALE order dialogs hold when OK is pressed.
 * Each *_ok function checks its fields and either returns a DialogOutcome with a warning caption
 * and text, or posts the work to the engine or the window task queue and returns an empty outcome.
 * AQC-ALE orders are also stored as the last order under the shared AqcOrders mutex, and the
 * FS-1052 report is armed, cleared and taken under its own mutex. Quick AMD text is kept coded as
 * it is typed and expanded for display, and AddressSlots holds the called stations.
 */
#include "ui/message_dialogs.h"

#include <unistd.h>

#include <cctype>
#include <cstring>

#include "ale/engine/requests.h"
#include "ale/frames/dictionaries.h"
#include "ale/frames/frame_sections.h"
#include "ale/frames/pid_dispatch.h"
#include "ale/link/amd_retry.h"
#include "ale/link/aqc.h"
#include "ale/link/call_setup.h"
#include "ale/link/link_state.h"
#include "command/interpreter.h"
#include "db/ale_chars.h"
#include "db/database.h"
#include "db/log.h"
#include "db/log_lines.h"
#include "db/options.h"
#include "db/tables.h"
#include "ale/messages/file_transfer.h"
#include "platform/station.h"
#include "platform/station_files.h"
#include "radio/muting.h"
#include "radio/serial_queue.h"
#include "ui/data_bar.h"
#include "ui/window_tasks.h"

namespace vesk {

namespace {

// strnlen stops at size, so a field that fills its array with no terminator still gives exactly
// size characters.
std::string field_text(const char* field, std::size_t size) { return std::string(field, strnlen(field, size)); }

bool aqc_mode() { return db_get_aqc_mode() == 1; }

DialogOutcome warn(const char* caption, const std::string& text) { return {false, caption, text, false}; }

// Keeps the order as the last one handed to the engine, for the operator's record.
void aqc_order_record(const char* kind, const AqcOrderFields& fields) {
  // Both stores happen under one lock, so a reader never pairs the fields of one order with the
  // kind of another.
  AqcOrders& o = aqc_orders();
  std::lock_guard<std::mutex> lock(o.mutex);
  o.last = fields;
  o.last_kind = kind;
}

// A whole decimal number in [min, max]; false for anything else.
bool read_number(const std::string& text, long min, long max, long* out) {
  // Allowing at most nine digits keeps n from overflowing a long before the range test. Signs,
  // spaces and empty text all fail, while "1500000" passes any range that contains it.
  if (text.empty() || text.size() > 9) return false;
  long n = 0;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    n = n * 10 + (c - '0');
  }
  if (n < min || n > max) return false;
  *out = n;
  return true;
}

// A message text with a byte outside 7-bit ASCII: the text paths carry 7-bit characters, so
// the byte would arrive changed.
std::string non_ascii_text(const std::string& why) {
  return "The message cannot be sent: " + why + " (the text must be 7-bit ASCII).";
}

// Checks each byte against the ALE 64-character set; an empty string passes.
bool all_in_64set(const std::string& s) {
  for (char c : s)
    if (!ale_char_in_64set(static_cast<unsigned char>(c))) return false;
  return true;
}

}  // namespace

MessageAddresses message_dialog_addresses(bool own_fallback, bool with_global) {
  MessageAddresses m;
  // While idle, the entries are the other addresses and nothing is preset. While linked, the first
  // linked station is preset and the rest are listed, plus "@?@" when with_global is set.
  // Otherwise only own address 0 is offered, and only when own_fallback is set.
  if (ale_is_idle() == 1) {
    m.entries = dialog_other_addresses(false);
    return m;
  }
  const std::vector<std::string> linked = dialog_linked_stations();
  if (!linked.empty()) {
    m.preset = linked.front();
    m.entries.assign(linked.begin() + 1, linked.end());
    if (with_global) m.entries.push_back("@?@");
  } else if (own_fallback) {
    DbLock lock;
    if (const OwnAddressRecord* r = db_get_own_address(lock, 0); r != nullptr)
      m.entries.push_back(field_text(r->address, sizeof r->address));
  }
  return m;
}

AqcRestriction message_dialog_restriction(MessageDialog which) {
  // Nothing is restricted outside AQC mode or while linked idle. The MIL-110 dialog is restricted
  // with no caption or text.
  if (!aqc_mode() || ale_link_state() == ALE_STATE_LINKED_IDLE) return {};
  switch (which) {
    case MessageDialog::SendAmd:
      return {true, "AQC-ALE Send AMD Warning", "Send AMD Message is not supported by AQC-ALE at linking"};
    case MessageDialog::Dtm: return {true, "AQC-ALE DTM Warning", "DTM is not supported by AQC-ALE at linking"};
    case MessageDialog::Dbm: return {true, "AQC-ALE DBM Warning", "DBM is not supported by AQC-ALE at linking"};
    case MessageDialog::FileTransfer:
      return {true, "AQC-ALE DBM FTP Warning", "FTP is not supported by AQC-ALE at linking"};
    case MessageDialog::Mil110: return {true, {}, {}};
  }
  return {};
}

DialogOutcome send_amd_ok(const std::string& address, const std::string& text) {
  if (!all_in_64set(text))
    return warn("Send AMD Message", "The AMD text holds characters outside the ALE 64-character set.");
  // An AMD to no station, or to one the engine does not know, is refused with its text kept.
  const bool idle = ale_is_idle() == 1;
  // An empty text skips the address check. While idle the address is checked even when empty;
  // while linked it is checked only when one is typed.
  if (!text.empty() && (idle || !address.empty()))
    if (DialogOutcome refused = dialog_address_refused("Send AMD Message", address, !idle); !refused.close)
      return refused;
  mmi_post_engine_request(SendAmdMessage{address, text, aqc_mode()});
  return {};
}

DialogOutcome transfer_message_ok(bool dtm, const std::string& text, const std::string& address, bool broadcast,
                                  bool terminate) {
  // The size is checked before the characters, so an overlong text gets the length warning even
  // when it also holds non-ASCII bytes.
  if (text.size() > kTransferTextMax)
    return warn(dtm ? "Enter DTM Message" : "Enter DBM Message",
                "The message holds " + std::to_string(text.size()) + " characters; at most 10000 can be sent.");
  if (const std::string why = xfer_text_refusal(text); !why.empty())
    return warn(dtm ? "Enter DTM Message" : "Enter DBM Message", non_ascii_text(why));
  mmi_post_engine_request(
      SendDataMessage{dtm ? DataBlocks::Dtm : DataBlocks::Dbm, address, text, broadcast, terminate, aqc_mode()});
  return {};
}

// Splits the text into pieces of at most kTncPieceMax bytes, so a text 2.5 times that size becomes
// three text pieces. TNC types 0 to 3 wrap the text, with a newline added, in two-byte control
// sequences and a carriage return. Types 4 to 9 send the text, a carriage return and a closing
// sequence. Any other type gives an empty list.
std::vector<std::string> tnc_message_pieces(int tnc_type, const std::string& text) {
  std::vector<std::string> pieces;
  auto add_text = [&](const std::string& t) {
    for (std::size_t at = 0; at < t.size(); at += kTncPieceMax) pieces.push_back(t.substr(at, kTncPieceMax));
  };
  if (tnc_type >= 0 && tnc_type <= 3) {
    // The length is passed explicitly. "\x03" and "E" are split because "\x03E" would read as the
    // single hex escape 0x3E.
    pieces.push_back(std::string("\x03T", 2));
    add_text(text + "\n");
    pieces.push_back("\r");
    pieces.push_back(std::string("\x03" "E", 2));
  } else if (tnc_type >= 4 && tnc_type <= 9) {
    add_text(text);
    pieces.push_back("\r");
    pieces.push_back(std::string("\x04\r", 2));
  }
  return pieces;
}

DialogOutcome tnc_message_ok(const std::string& text) {
  // An empty text gets its own outcome before the TNC port is checked.
  if (text.empty()) return {true, "No Message!", "TNC Message", false};
  if (!serial_control(SERIAL_ROLE_TNC).is_open())
    return warn("Enter TNC Message", "The TNC port is closed: the message cannot be sent.");
  window_post(TncText{tnc_message_pieces(db_get_tnc_type(), text)});
  return {};
}

bool file_transfer_modem_offered() { return xfer_modem_path_refusal().empty(); }

DialogOutcome file_transfer_ok(const std::string& address, const std::string& path, bool use_dbm) {
  // A file with nowhere to go would be dropped by the engine without a word: refused here.
  if (address.empty()) return warn("File Transfer Dialog", "No station address: choose or type the station to send the file to.");
  // The modem route is accepted only when xfer_modem_path_refusal gives no reason.
  if (!use_dbm && !file_transfer_modem_offered())
    return warn("File Transfer Dialog",
                "FS-1052 cannot send: the serial-tone modem is not in the sound path (TWX mode OFF). Choose ALE DBM.");
  if (path.empty()) return warn("File Transfer Dialog", "No file chosen.");
  // Only its kind is checked here (nothing is read): the send sizes it against a frame.
  bool missing = false;
  std::string why;
  const int fd = open_regular_file(path, missing, why);
  if (fd < 0) return warn("File Transfer Dialog", "Cannot read the file " + path + (why.empty() ? "." : ": " + why + "."));
  ::close(fd);
  // A file send by DBM ends an armed automatic AMD retry.
  mmi_post_engine_request(PrepareFileTransfer{address, path, use_dbm ? FileRoute::Dbm : FileRoute::Modem, true});
  return {};
}

Fs1052Report& fs1052_report() { return station().state<Fs1052Report>(); }

void fs1052_report_arm(const std::string& address) {
  Fs1052Report& r = fs1052_report();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.address = address;
  r.pending = 1;
}

void fs1052_report_clear() {
  Fs1052Report& r = fs1052_report();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.pending = 0;
}

// Hands the armed report over once. It matches when the armed address is "@?@" or equals peer by
// ale_address_equal. Clearing pending means a second call returns false, and a report never armed
// (pending 0 or less) never matches.
bool fs1052_report_take(const std::string& peer, std::string* address) {
  Fs1052Report& r = fs1052_report();
  std::lock_guard<std::mutex> lock(r.mutex);
  if (r.pending <= 0) return false;
  if (r.address != "@?@" && !ale_address_equal(r.address, peer)) return false;
  r.pending = 0;
  if (address != nullptr) *address = r.address;
  return true;
}

DialogOutcome mil110_ok(const std::string& text, const std::string& address, bool broadcast, bool terminate) {
  if (text.size() > kTransferTextMax)
    return warn("Enter MIL-STD 188-110 Message", "The message holds " + std::to_string(text.size()) +
                                                     " characters; at most 10000 can be sent.");
  if (const std::string why = xfer_text_refusal(text); !why.empty())
    return warn("Enter MIL-STD 188-110 Message", non_ascii_text(why));
  // Data-link mode 0 is asynchronous; the 15-character address limit applies only to the other
  // modes.
  const bool async = db_get_data_link_mode() == 0;
  if (!async && address.size() > kMil110AddressMax)
    return warn("Enter MIL-STD 188-110 Message", "The address holds more than 15 characters.");
  window_post(Mil110Text{text, address, broadcast, terminate, async});
  return {};
}

void mil110_rx(const std::string& address) {
  // Enters the linked state with the given address and sends nothing.
  mmi_post_engine_request(EnterLinked{address, false, "FS-1052 VESK IMMEDIATE LINK STATE RX"});
}

DialogOutcome mil110_tx(const std::string& text, const std::string& address, bool broadcast) {
  // Enters the linked state with no address, then sends the text with terminate always true.
  mmi_post_engine_request(EnterLinked{"", false, "FS-1052 VESK IMMEDIATE LINK STATE TX"});
  return mil110_ok(text, address, broadcast, true);
}

// ---- address slots ----

bool AddressSlots::add(const std::string& address) {
  // Fills the first empty slot and allows duplicates; false when the address is empty or no slot
  // is free.
  if (address.empty()) return false;
  for (std::string& s : slots)
    if (s.empty()) {
      s = address;
      return true;
    }
  return false;
}

void AddressSlots::remove(const std::string& address) {
  // Clears every matching slot but leaves the others where they are, so gaps can appear, and add
  // fills the first gap.
  for (std::string& s : slots)
    if (s == address) s.clear();
}

// Each used slot adds a leading space: slots "A", "", "B" give " A B".
std::string AddressSlots::line() const {
  std::string out;
  for (const std::string& s : slots)
    if (!s.empty()) out += " " + s;
  return out;
}

std::vector<std::string> AddressSlots::called() const {
  std::vector<std::string> out;
  for (const std::string& s : slots)
    if (!s.empty()) out.push_back(s);
  // When no address is chosen, the call goes to "?@?".
  if (out.empty()) out.push_back("?@?");
  return out;
}

int AddressSlots::used() const {
  int n = 0;
  for (const std::string& s : slots) n += s.empty() ? 0 : 1;
  return n;
}

namespace {
DialogOutcome too_many(const AddressSlots& slots, const char* caption) {
  return warn(caption, "At most 15 addresses can be called; " + std::to_string(slots.used()) + " are chosen.");
}
}  // namespace

// ---- Quick AMD ----

void QuickAmdText::type(char c) {
  // Each typed character takes two bytes, the character followed by 0x80. It is refused when those
  // bytes would pass kQuickAmdCodedMax or when it is outside the 64-character set.
  if (coded.size() + 2 > kQuickAmdCodedMax || !ale_char_in_64set(static_cast<unsigned char>(c))) return;
  coded += c;
  coded += '\x80';
}

void QuickAmdText::undo() {
  if (!coded.empty()) coded.pop_back();
}

void QuickAmdText::add_word(int index) {
  // Word index 0 to 29 is stored as code 2+index, the same codes quick_amd_dictionary(0) lists, so
  // a list position is the index passed here.
  if (index < 0 || index > 29 || coded.size() + 3 > kQuickAmdCodedMax) return;
  coded += static_cast<char>(2 + index);
  coded += '\x20';
  coded += '\x80';
}

void QuickAmdText::add_phrase(int dictionary, int index) {
  // Dictionary 1 or 2 is marked by a 0x80 or 0x81 byte, followed by phrase code 96+index; index 0
  // to 31 gives codes 96 to 127, matching quick_amd_dictionary.
  if ((dictionary != 1 && dictionary != 2) || index < 0 || index > 31 || coded.size() + 4 > kQuickAmdCodedMax) return;
  coded += static_cast<char>(dictionary == 1 ? 0x80 : 0x81);
  coded += static_cast<char>(96 + index);
  coded += '\x20';
  coded += '\x80';
}

std::string QuickAmdText::shown() const {
  return amd_expand_coded_text(reinterpret_cast<const uint8_t*>(coded.data()), coded.size());
}

std::vector<std::string> quick_amd_dictionary(int dictionary) {
  std::vector<std::string> out;
  if (dictionary == 0)
    for (int code = 2; code <= 31; ++code) out.push_back(amd_phrase_text(1, code));
  else
    for (int code = 96; code <= 127; ++code) out.push_back(amd_phrase_text(dictionary, code));
  return out;
}

DialogOutcome quick_amd_ok(const QuickAmdText& text, const AddressSlots& slots, bool ack) {
  // Too many addresses is checked before the text, and an empty text returns an empty outcome with
  // nothing sent.
  if (slots.used() > kDialogCalledMax) return too_many(slots, "Quick AMD Message");
  if (text.coded.empty()) return {};
  AqcOrderFields r;
  r.addresses = slots.called();
  r.ack = ack ? 1 : 0;
  // The engine's AQC-ALE AMD call queues the coded text itself, without reading the
  // binary-message flag; the flag is left alone, so no later call carries a stale binary message.
  aqc_order_record("DICTIONARY AMD", r);
  mmi_post_engine_request(AqcOrder{AqcOrderKind::DictionaryAmd, r, text.coded});
  return {};
}

// ---- AQC-ALE orders ----

AqcOrders& aqc_orders() { return station().state<AqcOrders>(); }

DialogOutcome meet_me_ok(const std::string& rx_hz, bool rx_lsb, const std::string& tx_hz, bool tx_lsb,
                         const AddressSlots& slots, bool ack) {
  long rx = 0, tx = 0;
  const std::string range = "Enter a frequency from 1000000 to 30000000 Hz, in steps of 100 Hz.";
  // The value must be in range and a multiple of 100: "14100000" passes, while "14100050" fails on
  // the step.
  if (!read_number(rx_hz, kMeetMeFreqMin, kMeetMeFreqMax, &rx) || rx % 100 != 0) return warn("Meet Me", range);
  if (!read_number(tx_hz, kMeetMeFreqMin, kMeetMeFreqMax, &tx) || tx % 100 != 0) return warn("Meet Me", range);
  if (slots.used() > kDialogCalledMax) return too_many(slots, "Meet Me");
  AqcOrderFields r;
  r.addresses = slots.called();
  r.ack = ack ? 1 : 0;
  r.channel_or_slot = 0;
  // LSB gives 0 and any other choice gives 1. The channel is 0 because the frequencies are given
  // directly.
  r.rx_mode_or_width = rx_lsb ? 0 : 1;
  r.tx_mode = tx_lsb ? 0 : 1;
  r.rx_freq_hz = static_cast<int>(rx);
  r.tx_freq_hz = static_cast<int>(tx);
  aqc_order_record("MEET ME", r);
  mmi_post_engine_request(AqcOrder{AqcOrderKind::ChannelCommand, r});
  return {};
}

std::vector<std::string> order_channels() {
  std::vector<std::string> out;
  DbLock lock;
  // Lists channels 1 to 256 that are in use. %.2d pads to two digits, so channel 7 shows as "07
  // RX ...".
  for (int n = 1; n <= 256; ++n) {
    const ChannelRecord* c = db_get_channel(lock, n);
    if (c == nullptr || c->in_use != 1) continue;
    char line[80];
    std::snprintf(line, sizeof line, "%.2d  RX %9ldHz - TX %9ldHz", n, static_cast<long>(c->rx_freq_hz),
                  static_cast<long>(c->tx_freq_hz));
    out.emplace_back(line);
  }
  return out;
}

DialogOutcome channel_definition_ok(const std::string& channel, const AddressSlots& slots, bool ack) {
  bool empty = false;
  const int n = dialog_channel_number(channel, &empty);
  AqcOrderFields r;
  {
    DbLock lock;
    // A channel number of 0 counts as no channel. The record's fields are copied while DbLock is
    // held, because c points into the database.
    const ChannelRecord* c = n == 0 ? nullptr : db_get_channel(lock, n);
    if (c == nullptr || c->in_use != 1) {
      DialogOutcome o = warn("Channel Definition", "Choose a channel in use, 1 to 256.");
      // Besides the warning, the outcome also marks the channel field.
      o.focus_channel = true;
      return o;
    }
    r.channel_or_slot = n;
    r.rx_mode_or_width = c->rx_mode;
    r.tx_mode = c->tx_mode;
    r.rx_freq_hz = c->rx_freq_hz;
    r.tx_freq_hz = c->tx_freq_hz;
  }
  if (slots.used() > kDialogCalledMax) return too_many(slots, "Channel Definition");
  r.addresses = slots.called();
  r.ack = ack ? 1 : 0;
  aqc_order_record("CHANNEL DEFINITION", r);
  mmi_post_engine_request(AqcOrder{AqcOrderKind::ChannelCommand, r});
  return {};
}

DialogOutcome slot_assignment_ok(const std::string& slot, const std::string& width, const AddressSlots& slots,
                                 bool ack) {
  long s = 0, w = 0;
  if (!read_number(slot, 0, kSlotNumberMax, &s)) return warn("Slot Assignment", "Enter a slot number from 0 to 31.");
  if (!read_number(width, 0, kSlotWidthMax, &w)) return warn("Slot Assignment", "Enter a slot width from 0 to 2047.");
  if (slots.used() > kDialogCalledMax) return too_many(slots, "Slot Assignment");
  AqcOrderFields r;
  r.addresses = slots.called();
  r.ack = ack ? 1 : 0;
  r.channel_or_slot = static_cast<int>(s);
  r.rx_mode_or_width = static_cast<int>(w);
  // More than one address is recorded as a group assignment; with none chosen, the single "?@?"
  // gives a plain slot assignment.
  aqc_order_record(r.addresses.size() > 1 ? "GROUP SLOT ASSIGNMENT" : "SLOT ASSIGNMENT", r);
  mmi_post_engine_request(AqcOrder{AqcOrderKind::SlotAssignment, r});
  return {};
}

namespace {
DialogOutcome one_address_order(const char* kind, const char* caption, const std::string& address,
                                AqcOrderKind order) {
  // The address may be at most kAqcAddressMax characters; an empty address is accepted.
  if (address.size() > static_cast<std::size_t>(kAqcAddressMax))
    return warn(caption, "An AQC-ALE address has at most 6 characters.");
  AqcOrderFields r;
  r.addresses = {address};
  aqc_order_record(kind, r);
  mmi_post_engine_request(AqcOrder{order, r});
  return {};
}
}  // namespace

DialogOutcome operator_ack_request_ok(const std::string& address) {
  return one_address_order("OPERATOR ACK REQUEST", "Operator ACK Request", address, AqcOrderKind::AckRequest);
}
DialogOutcome terminate_other_ok(const std::string& address) {
  return one_address_order("TERMINATE OTHER", "Terminate Other Address", address, AqcOrderKind::TerminateOther);
}
DialogOutcome operator_ack_confirm_ok() {
  aqc_order_record("OPERATOR ACK", AqcOrderFields{});
  mmi_post_engine_request(AqcOrder{AqcOrderKind::AckConfirm});
  return {};
}
DialogOutcome terminate_own_ok() {
  // The record names "?@?" as the address, while the order posted to the engine carries no fields.
  aqc_order_record("TERMINATE OWN", AqcOrderFields{{"?@?"}});
  mmi_post_engine_request(AqcOrder{AqcOrderKind::TerminateOwn});
  return {};
}

}  // namespace vesk
