/*
 * Works out what each call and clear dialog offers and does on OK, apart from the window. Lists
 * are read from the database tables and the link state, field texts are checked, and each accepted
 * OK becomes one typed request posted with mmi_post_engine_request. Every OK returns a
 * DialogOutcome whose default closes the dialog. A refused field keeps the dialog open, and an own
 * address too long for AQC-ALE closes it with a warning box. The call OKs check the address or
 * channel, and in AQC-ALE mode the length of the current channel's own address, before anything is
 * posted.
 */
#include "ui/call_dialogs.h"

#include <cctype>
#include <cstring>

#include "ale/frames/address_match.h"
#include "ale/frames/frame_sections.h"
#include "ale/link/aqc.h"
#include "ale/link/call_setup.h"
#include "ale/link/link_state.h"
#include "ale/words/ale_word.h"
#include "command/interpreter.h"
#include "db/database.h"
#include "db/log.h"
#include "db/log_lines.h"
#include "db/options.h"
#include "db/tables.h"

namespace vesk {

namespace {

// Table fields are fixed-size char arrays that may fill their whole size without a terminating
// NUL. strnlen stops at `size`, so a 15-byte field holding 15 characters yields all 15 and nothing
// past it.
std::string field_text(const char* field, std::size_t size) { return std::string(field, strnlen(field, size)); }

// Only the option value 1 counts as AQC-ALE; any other value is plain ALE.
bool aqc_mode() { return db_get_aqc_mode() == 1; }

// The own address of the current channel has 1 to 6 characters (checked in AQC-ALE mode). Read
// from the tables: the frames' own address belongs to the worker, which may be calling with it.
bool own_address_fits_aqc() {
  const std::string own = ale_channel_own_address();
  // An empty own address is judged by the length of kNoOwnAddress instead.
  const std::size_t n = own.empty() ? std::strlen(kNoOwnAddress) : own.size();
  return n >= 1 && n <= 6;
}

// `close` stays true: the dialog closes and the AQC-ALE length warning box is shown with it.
DialogOutcome aqc_refused() { return {true, kAqcAddressCaption, kAqcAddressText, false}; }

// Only TIS keeps its own ending; Tws and any other value become TWAS.
CallEnding ending_of(Termination end) { return end == Termination::Tis ? CallEnding::Tis : CallEnding::Twas; }

// Keeps the filled fields in their order: {"K1", "", "K2"} gives {"K1", "K2"}.
std::vector<std::string> non_empty(const std::vector<std::string>& fields) {
  std::vector<std::string> out;
  for (const std::string& f : fields)
    if (!f.empty()) out.push_back(f);
  return out;
}

// The channel field's check: 0 with `outcome` set when the dialog must not call.
int checked_channel(const std::string& channel, DialogOutcome& outcome) {
  bool empty = false;
  const int n = dialog_channel_number(channel, &empty);
  // `outcome` is left at its default, so an empty channel field closes the dialog without a call
  // and without a box.
  if (empty) return 0;  // closes without a call
  // A field with text but no channel 1 to 256, e.g. "300", keeps the dialog open without a box and
  // moves the focus to the channel field.
  if (n == 0) outcome = {false, {}, {}, true};
  return n;
}

}  // namespace

std::vector<std::string> dialog_other_addresses(bool aqc_only_short) {
  std::vector<std::string> out;
  // The lock is held over the whole loop, so the list is one reading of the table. Slots that are
  // null, or whose in_use is not exactly 1, are skipped.
  DbLock lock;
  for (int i = 0; i < kOtherAddressCount; ++i) {
    const OtherAddressRecord* r = db_get_other_address(lock, i);
    if (r == nullptr || r->in_use != 1) continue;
    const std::string name = field_text(r->address, sizeof r->address);
    // With aqc_only_short, only names of at most 6 characters are offered, the AQC-ALE length
    // limit.
    if (!aqc_only_short || name.size() <= 6) out.push_back(name);
  }
  return out;
}

std::vector<std::string> dialog_nets() {
  std::vector<std::string> out;
  // This is the same one-lock reading as for the other addresses: a slot counts only when its
  // in_use is 1.
  DbLock lock;
  for (int i = 0; i < kNetCount; ++i) {
    const NetRecord* r = db_get_net(lock, i);
    if (r != nullptr && r->in_use == 1) out.push_back(field_text(r->address, sizeof r->address));
  }
  return out;
}

std::vector<std::string> dialog_channels() {
  std::vector<std::string> out;
  for (int n = 1; n <= 256; ++n) {
    // The scannable check runs before the lock is taken, and the lock covers only the two
    // frequency reads, not the formatting.
    if (db_channel_scannable(n) != 1) continue;
    long rx = 0, tx = 0;
    {
      DbLock lock;
      const ChannelRecord& c = lock.db().channels[static_cast<std::size_t>(n % kChannelCount)];
      rx = c.rx_freq_hz;
      tx = c.tx_freq_hz;
    }
    char line[80];
    // %.2d pads the number to two digits and %9ld right-aligns each frequency. Channel 5 at
    // 7100000 Hz both ways gives "05  RX   7100000Hz - TX   7100000Hz".
    std::snprintf(line, sizeof line, "%.2d  RX %9ldHz - TX %9ldHz", n, rx, tx);
    out.emplace_back(line);
  }
  return out;
}

std::vector<std::string> dialog_linked_stations() {
  // The buffer starts zeroed, so rows that ale_linked_names leaves unfilled read as empty. Only
  // the first n rows are used, and of them only the non-empty names.
  char names[kLinkedTableSize][kAddressFieldSize] = {};
  const int n = ale_linked_names(names, kLinkedTableSize);
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i)
    if (names[i][0] != '\0') out.emplace_back(names[i]);
  return out;
}

std::string dialog_stations_linked_text() {
  // Only an idle value of 1 gives NOT LINKED. When the link is not idle but no names come back,
  // the text is empty.
  if (ale_is_idle() == 1) return "NOT LINKED\r\n";
  std::string text;
  for (const std::string& s : dialog_linked_stations()) text += s + "\r\n";
  return text;
}

int dialog_channel_number(const std::string& field, bool* empty) {
  // Only spaces are skipped, not tabs. A field of nothing but spaces sets *empty and returns 0.
  std::size_t at = 0;
  while (at < field.size() && field[at] == ' ') ++at;
  if (empty != nullptr) *empty = at == field.size();
  long n = 0;
  std::size_t digits = 0;
  // At most four digits are read, and any non-digit after them is ignored: "  12 RX ..." gives 12,
  // and "0012" gives 12.
  for (; at < field.size() && std::isdigit(static_cast<unsigned char>(field[at])) && digits < 4; ++at, ++digits)
    n = n * 10 + (field[at] - '0');
  // No digit at all, or a fifth digit after four, gives 0: "abc" and "12345" both give 0, with
  // *empty false.
  if (digits == 0 || (at < field.size() && std::isdigit(static_cast<unsigned char>(field[at])))) return 0;
  // "257" reads as a number but lies outside 1 to 256, so it also gives 0.
  return n >= 1 && n <= 256 ? static_cast<int>(n) : 0;
}

bool dialog_selector_valid(const std::string& selector) {
  // "A1" passes, while "a1" and "A-" fail. The empty selector fails after the loop.
  for (char c : selector)
    if (!std::isupper(static_cast<unsigned char>(c)) && !std::isdigit(static_cast<unsigned char>(c))) return false;
  return !selector.empty();
}

DialogOutcome dialog_address_refused(const char* caption, const std::string& address, bool in_link) {
  // An empty address keeps the dialog open with the box and logs no FAILED line.
  if (address.empty()) return {false, caption, "No address: type or choose the station to call.", false};
  AddressList list{address};
  const int cls = ale_classify_call(list);
  // A callable class is accepted, but the in-link class only when in_link is set. Acceptance
  // returns the default outcome, whose close is true, so callers go on when close is true and
  // return the outcome otherwise.
  if (cls != CALL_CLASS_NOT_CALLABLE && (in_link || cls != CALL_CLASS_INLINK)) return {};
  // Only a non-empty address that is refused is logged, before the box text is returned.
  log_unknown_address(address.c_str());
  return {false, caption, "UNKNOWN ADDRESS " + address + ": no station, net or global address of this station.",
          false};
}

DialogOutcome individual_call_ok(const std::string& address, const std::string& amd, Termination end) {
  if (DialogOutcome refused = dialog_address_refused("Individual Call", address, false); !refused.close) return refused;
  const bool aqc = aqc_mode();
  // The note line is set only while scanning is off (scan value not 1); during a scan the request
  // carries no note line.
  const bool line = db_get_scan_active() != 1;
  const bool fits = !aqc || own_address_fits_aqc();
  PlaceCall call{{address}, amd, ending_of(end)};
  if (line) call.note.line = aqc ? "AQC-ALE INDIVIDUAL CALL LINK" : "ALE INDIVIDUAL CALL LINK";
  // The request is posted even when the own address is too long for AQC-ALE. `call` then carries
  // false, and the warning box is returned.
  call.call = fits;
  mmi_post_engine_request(std::move(call));
  return fits ? DialogOutcome{} : aqc_refused();
}

DialogOutcome net_call_ok(const std::string& net, const std::string& amd, Termination end) {
  if (DialogOutcome refused = dialog_address_refused("Net Call", net, false); !refused.close) return refused;
  const bool aqc = aqc_mode();
  // Unlike the individual call, the note line is set whatever the scan state.
  const bool fits = !aqc || own_address_fits_aqc();
  PlaceCall call{{net}, amd, ending_of(end), {aqc ? "AQC-ALE NET CALL LINK" : "ALE NET CALL LINK"}};
  call.call = fits;
  mmi_post_engine_request(std::move(call));
  return fits ? DialogOutcome{} : aqc_refused();
}

DialogOutcome group_call_ok(const std::vector<std::string>& fields, const std::string& amd, Termination end) {
  // No address check runs here, and empty fields are dropped. With no address left, the request is
  // still posted with `call` false and no note line, and the dialog closes.
  const AddressList list = non_empty(fields);
  PlaceCall call{list, amd, ending_of(end)};
  if (list.empty()) call.call = false;
  else call.note.line = "ALE GROUP CALL INITIATED";
  mmi_post_engine_request(std::move(call));
  return {};
}

DialogOutcome global_allcall_ok(const std::string& channel, const std::string& amd, Termination end) {
  const bool aqc = aqc_mode();
  // The length check comes before the channel, so a long own address gives the box even when the
  // channel field is empty.
  if (aqc && !own_address_fits_aqc()) return aqc_refused();
  DialogOutcome outcome;
  const int n = checked_channel(channel, outcome);
  if (n == 0) return outcome;
  // In AQC-ALE mode the ending is fixed to TWS: OK always places the call.
  const Termination ending = aqc ? Termination::Tws : end;
  // In AQC-ALE mode the AMD text is dropped and the ending is TWS, so a TIS choice still gets the
  // AQC-ALE note and the TWAS ending.
  Allcall call{n, "", aqc ? "" : amd, ending_of(ending), !aqc};
  call.note = {aqc                           ? "AQC-ALE GLOBAL ALLCALL LINK"
               : ending == Termination::Tis ? "ALE GLOBAL ALLCALL THIS IS LINK"
                                            : "ALE GLOBAL ALLCALL THIS WAS LINK",
               true};
  mmi_post_engine_request(std::move(call));
  return outcome;
}

DialogOutcome global_anycall_ok(const std::string& channel, const std::string& amd) {
  const bool aqc = aqc_mode();
  if (aqc && !own_address_fits_aqc()) return aqc_refused();
  DialogOutcome outcome;
  const int n = checked_channel(channel, outcome);
  if (n == 0) return outcome;
  // The ending is left unchanged, and in AQC-ALE mode the AMD is dropped, as for the allcall.
  mmi_post_engine_request(Anycall{n, "", aqc ? "" : amd, CallEnding::Unchanged, !aqc,
                                  {aqc ? "AQC-ALE GLOBAL ANYCALL LINK" : "ALE GLOBAL ANYCALL LINK", true}});
  return outcome;
}

namespace {

DialogOutcome selective_ok(bool anycall, const std::string& channel, const std::string& selector,
                           const std::string& amd, Termination end) {
  const bool aqc = aqc_mode();
  if (aqc && !own_address_fits_aqc()) return aqc_refused();
  DialogOutcome outcome;
  bool empty = false;
  // This first parse only learns whether the channel field is empty; the number is taken later by
  // checked_channel.
  dialog_channel_number(channel, &empty);
  // An empty channel or an empty selector closes the dialog without a call and without a box.
  if (empty || selector.empty()) return outcome;  // closes without a call
  const std::size_t max = anycall ? 2 : 1;
  // An anycall selector may have up to 2 characters and an allcall selector 1. "AB" passes for an
  // anycall but keeps an allcall dialog open, with no box and no channel focus.
  if (!dialog_selector_valid(selector) || selector.size() > max) return {false, {}, {}, false};
  const int n = checked_channel(channel, outcome);
  if (n == 0) return outcome;
  const std::string text = aqc ? "" : amd;
  // The anycall always uses the TIS ending; only the allcall uses `end`.
  if (anycall)
    mmi_post_engine_request(
        Anycall{n, selector, text, CallEnding::Tis, !aqc, {aqc ? "AQC-ALE ANYCALL LINK" : "ALE ANYCALL LINK"}});
  else
    mmi_post_engine_request(Allcall{n, selector, text, ending_of(end), !aqc,
                                    {aqc ? "AQC-ALE SELECTIVE ALLCALL LINK" : "ALE SELECTIVE ALLCALL LINK"}});
  return outcome;
}

}  // namespace

DialogOutcome selective_allcall_ok(const std::string& channel, const std::string& selector, const std::string& amd,
                                   Termination end) {
  return selective_ok(false, channel, selector, amd, end);
}

DialogOutcome selective_anycall_ok(const std::string& channel, const std::string& selector, const std::string& amd) {
  // The anycall branch of selective_ok does not read the ending passed here.
  return selective_ok(true, channel, selector, amd, Termination::Tis);
}

DialogOutcome individual_clear_ok(const std::string& address, const std::string& amd) {
  // Without an address the clear goes to "?@?", the stations of the link.
  const std::string target = address.empty() ? "?@?" : address;
  // The AMD and the clear as one action on the worker: the link cannot end between them.
  mmi_post_engine_request(ClearIndividual{target, amd});
  return {};
}

DialogOutcome group_clear_ok(const std::vector<std::string>& fields, const std::string& amd) {
  const AddressList list = non_empty(fields);
  // When every field is empty nothing is posted, but the dialog closes anyway.
  if (!list.empty()) mmi_post_engine_request(ClearLink{list, amd});
  return {};
}

DialogOutcome clear_net_ok(const std::string& net, const std::string& amd) {
  const bool aqc = aqc_mode();
  // In AQC-ALE mode the AMD is dropped. An empty net leaves the address list empty rather than
  // holding an empty name.
  ClearLink clear{{}, aqc ? "" : amd, {aqc ? "RADIO: AQC-ALE NET CLEAR LINK" : "RADIO: ALE NET CLEAR LINK", true}};
  if (!net.empty()) clear.addresses = {net};
  mmi_post_engine_request(std::move(clear));
  return {};
}

DialogOutcome clear_global_allcall_ok(const std::string& amd) {
  const bool aqc = aqc_mode();
  // The address is always "@?@", and the AMD is kept in both modes, unlike the net clear.
  mmi_post_engine_request(ClearLink{
      {"@?@"}, amd, {aqc ? "RADIO: AQC-ALE GLOBAL ALLCALL CLEAR LINK" : "RADIO: ALE GLOBAL ALLCALL CLEAR LINK", true}});
  return {};
}

}  // namespace vesk
