/*
 * Stores the monitor text as one length-prefixed byte string and reads it back. doc_archive_string
 * picks the shortest prefix form that can hold the length, and doc_read_archived_string walks the
 * same escape values with get_le. doc_save and doc_load wrap the two in file I/O. doc_open loads
 * the whole file into a local string before it touches the log, so a file that cannot be read
 * leaves the monitor as it was.
 */
#include "ui/document.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <system_error>

#include "db/log.h"
#include "platform/station_files.h"

namespace vesk {

namespace {

// Appends the low `bytes` bytes of value, least significant first; 0x1234 with 2 gives 0x34 then
// 0x12.
void put_le(std::string& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Tests `at` first so the subtraction cannot wrap when `at` is already past the end; on failure
// `at` and value are left as they were.
bool get_le(const std::string& in, std::size_t& at, int bytes, std::uint64_t& value) {
  if (at > in.size() || in.size() - at < static_cast<std::size_t>(bytes)) return false;
  value = 0;
  for (int i = 0; i < bytes; ++i) value |= static_cast<std::uint64_t>(static_cast<unsigned char>(in[at + i])) << (8 * i);
  at += static_cast<std::size_t>(bytes);
  return true;
}

}  // namespace

std::string doc_archive_string(const std::string& text) {
  std::string out;
  const std::uint64_t n = text.size();
  // An escape value cannot be a length, so a length equal to one moves up a width: 254 fits in one
  // byte, 255 does not, and 300 is written FF 2C 01 followed by the text.
  if (n < 0xFF) {
    put_le(out, n, 1);
  } else if (n < 0xFFFE) {
    put_le(out, 0xFF, 1);
    put_le(out, n, 2);
  } else if (n < 0xFFFFFFFFull) {
    put_le(out, 0xFF, 1);
    put_le(out, 0xFFFF, 2);
    put_le(out, n, 4);
  } else {
    put_le(out, 0xFF, 1);
    put_le(out, 0xFFFF, 2);
    put_le(out, 0xFFFFFFFFull, 4);
    put_le(out, n, 8);
  }
  return out + text;
}

bool doc_read_archived_string(const std::string& bytes, std::string& text) {
  std::size_t at = 0;
  std::uint64_t n = 0;
  if (!get_le(bytes, at, 1, n)) return false;
  if (n == 0xFF) {
    if (!get_le(bytes, at, 2, n)) return false;
    if (n == 0xFFFE) return false;  // the wide-character mark
    if (n == 0xFFFF) {
      if (!get_le(bytes, at, 4, n)) return false;
      // Only a 32-bit field of all ones leads on to the 64-bit length.
      if (n == 0xFFFFFFFFull && !get_le(bytes, at, 8, n)) return false;
    }
  }
  if (n > bytes.size() - at) return false;  // the length runs past the file
  text.assign(bytes, at, static_cast<std::size_t>(n));
  return true;
}

// Writing path plus ".tmp" and renaming it over path means a failed write or rename leaves the old
// document in place; the temporary file is removed on either failure.
bool doc_save(const std::filesystem::path& path, const std::string& monitor_text) {
  std::filesystem::path temp = path;
  temp += ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    const std::string bytes = doc_archive_string(monitor_text);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // The flush comes before the stream test so that an error while writing buffered bytes shows
    // up in `out`.
    out.flush();
    if (!out) {
      out.close();
      std::error_code ec;
      std::filesystem::remove(temp, ec);
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp, path, ec);
  if (!ec) return true;
  std::error_code ignored;
  std::filesystem::remove(temp, ignored);
  return false;
}

bool doc_load(const std::filesystem::path& path, std::string& monitor_text) {
  std::string bytes;
  if (!read_named_file(path, kDocumentMaxBytes, bytes).read) return false;
  return doc_read_archived_string(bytes, monitor_text);
}

void doc_new() { display_clear_monitor(); }

bool doc_open(const std::filesystem::path& path) {
  std::string text;
  if (!doc_load(path, text)) return false;
  log_open_document(text);
  return true;
}

}  // namespace vesk
