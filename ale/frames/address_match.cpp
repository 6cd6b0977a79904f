/*
 * Sorts a received TO address text into an AddressClass and, for the special forms, overwrites the
 * caller's buffer with the own address it was matched to. ale_rx_address_class first takes the
 * bare shape from ale_address_form, then hands the wildcard and selective forms to matchers that
 * each scan a copy of the own address table made by own_addresses. The global allcall and anycall
 * forms take the working channel's own address instead. The matchers walk the table in index order
 * and stop at the first own address that decides the result. The AQC-ALE helpers only consider own
 * addresses of at most six characters.
 */
#include "ale/frames/address_match.h"

#include <array>
#include <cstring>
#include <string_view>

#include "db/ale_chars.h"
#include "db/database.h"
#include "db/options.h"
#include "db/scan.h"
#include "db/tables.h"

namespace vesk {

namespace {

using OwnList = std::array<std::string, kOwnAddressCount>;

// The own addresses in table order, empty for records not in use. Copied out so that no
// database lock is held while matching.
OwnList own_addresses() {
  // The result is indexed like the table, so a missing or unused record leaves its string empty,
  // and every matcher skips empty strings.
  OwnList out;
  DbLock lock;
  for (int i = 0; i < kOwnAddressCount; ++i) {
    const OwnAddressRecord* r = db_get_own_address(lock, i);
    if (r == nullptr || r->in_use == 0) continue;
    // Stops at kAddressFieldSize - 1 characters, so a field with no terminator still gives a
    // bounded string.
    out[static_cast<std::size_t>(i)] = std::string(r->address, strnlen(r->address, kAddressFieldSize - 1));
  }
  return out;
}

// The text must hold kAddressFieldSize bytes. It is always terminated, and an empty address, such
// as a channel naming no own address in use, leaves the text empty.
void copy_address(char* text, std::string_view address) {
  const std::size_t n = std::min(address.size(), kAddressFieldSize - 1);
  std::memcpy(text, address.data(), n);
  text[n] = '\0';
}

// A null text reads as empty. A text with no terminator inside the field is cut at
// kAddressFieldSize characters.
std::string_view bounded(const char* text) {
  return text == nullptr ? std::string_view() : std::string_view(text, strnlen(text, kAddressFieldSize));
}

}  // namespace

std::string ale_channel_own_address() {
  const ChannelRecord ch = db_current_channel();
  DbLock lock;
  const OwnAddressRecord* r = db_get_own_address(lock, ch.own_index);
  if (r == nullptr || r->in_use == 0) return {};
  return std::string(r->address, strnlen(r->address, kAddressFieldSize - 1));
}

// The tests run in order, so "?@?" is settled before the wildcard test, and anything not starting
// with '@' is individual. Among the '@' forms left, "@A@" is a selective allcall, while "@AB" or a
// short "@A" is a selective anycall.
int ale_address_form(const char* text) {
  const std::string_view t = bounded(text);
  if (t.empty() || t.size() > kAleAddressMax) return ADDR_NONE;
  if (t == "?@?") return ADDR_INLINK;
  if (ale_address_is_wildcard(t)) return ADDR_WILD_MATCH;
  if (t[0] != '@') return ADDR_INDIVIDUAL;
  if (t == "@@@") return ADDR_NULL;
  if (t == "@?@") return ADDR_ALLCALL;
  if (t == "@@?") return ADDR_ANYCALL;
  if (t.size() >= 3 && t[2] == '@') return ADDR_SELECTIVE_ALLCALL;
  return ADDR_SELECTIVE_ANYCALL;
}

int ale_rx_address_class(char* text) {
  switch (ale_address_form(text)) {
    case ADDR_WILD_MATCH:
      // When the wildcards option is off, a wildcard text is not addressed to this station at all.
      if (db_get_wildcards() == 0) return ADDR_NONE;
      return ale_own_address_match(text, 0) ? ADDR_WILD_MATCH : ADDR_WILD_NO_MATCH;
    case ADDR_INDIVIDUAL: return ADDR_INDIVIDUAL;
    case ADDR_NULL: return ADDR_NULL;
    case ADDR_INLINK: return ADDR_INLINK;
    case ADDR_ALLCALL:
      copy_address(text, ale_channel_own_address());
      return ADDR_ALLCALL;
    case ADDR_ANYCALL:
      copy_address(text, ale_channel_own_address());
      return ADDR_ANYCALL;
    case ADDR_SELECTIVE_ALLCALL:
      return ale_match_selective_allcall(text) ? ADDR_SELECTIVE_ALLCALL : ADDR_NONE;
    case ADDR_SELECTIVE_ANYCALL:
      return ale_match_selective_anycall(text) ? ADDR_SELECTIVE_ANYCALL : ADDR_NONE;
    default: return ADDR_NONE;
  }
}

// Only a '?' in the received text is a wildcard, never one in an own address. For example, "AB?"
// with prefix_only matches own "ABCD" on its first three characters, and "A?C" without it matches
// "ABC" and turns the text into "ABC".
int ale_own_address_match(char* text, int prefix_only) {
  const std::string t(bounded(text));
  if (t.empty()) return 0;
  for (const std::string& own : own_addresses()) {
    if (own.empty()) continue;
    if (prefix_only) {
      const std::size_t n = std::min<std::size_t>(3, t.size());
      if (own.size() < n) continue;
      bool same = true;
      for (std::size_t i = 0; i < n && same; ++i) same = t[i] == '?' || t[i] == own[i];
      if (same) return 1;
    } else {
      if (own.size() != t.size()) continue;
      bool same = true;
      for (std::size_t i = 0; i < t.size() && same; ++i) same = t[i] == '?' || t[i] == own[i];
      if (same) {
        copy_address(text, own);
        return 1;
      }
    }
  }
  return 0;
}

// The character after '@' names the last character of an own address. "@A@" picks the first own
// address ending in 'A' and copies it into the text.
int ale_match_selective_allcall(char* text) {
  const std::string_view t = bounded(text);
  if (t.size() < 2) return 0;
  for (const std::string& own : own_addresses()) {
    if (own.empty() || own.back() != t[1]) continue;
    copy_address(text, own);
    return 1;
  }
  return 0;
}

// The first own address whose last character equals t[2] decides the result. For example, "@VA"
// matches "BRAVA", because 'A' is last and 'V' is second-to-last; a different second-to-last
// character returns 0 without trying later entries.
int ale_match_selective_anycall(char* text) {
  const std::string_view t = bounded(text);
  if (t.size() < 3) return 0;
  for (const std::string& own : own_addresses()) {
    if (own.empty() || own.back() != t[2]) continue;
    // A one-character own address has no second-to-last character: only "@@X" names it.
    const bool second_matches = t[1] == '@' || (own.size() >= 2 && own[own.size() - 2] == t[1]);
    if (!second_matches) return 0;
    copy_address(text, own);
    return 1;
  }
  return 0;
}

// `out` must hold kAddressFieldSize bytes. It receives the first own address of at most six
// characters that ends in `c`.
int aqc_own_address_by_last_char(char c, char* out) {
  for (const std::string& own : own_addresses()) {
    if (own.empty() || own.size() > 6 || own.back() != c) continue;
    copy_address(out, own);
    return 1;
  }
  return 0;
}

int aqc_is_own_address(const char* text) {
  const std::string_view t = bounded(text);
  for (const std::string& own : own_addresses())
    if (!own.empty() && own.size() <= 6 && own == t) return 1;
  return 0;
}

}  // namespace vesk
