// The station's own files: opening them for reading safely (a name that holds a FIFO, a device
// or a folder instead of a file is refused instead of blocking the open or the read), creating
// them in the station folder without following a symbolic link that someone planted there, and
// the free space every write into the folder leaves for the database.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace vesk {

// Free space a write into the station folder must leave on its disk, so "ALE.DAT" can always
// be saved.
inline constexpr std::uint64_t kStationDiskReserve = 8 * 1024 * 1024;

// Opens `path` read-only without blocking and accepts only a regular file. Returns the
// descriptor (blocking reads from here on), or -1: `missing` is set when there is no such
// file, else `reason` says why it cannot be read. With `follow_links` false a symbolic link
// is refused too (`reason` tells a link to nothing from one to a file).
int open_regular_file(const std::filesystem::path& path, bool& missing, std::string& reason, bool follow_links = true);

// The whole of a file named from outside (a command line, a dialog), read only once it is
// known to be a regular file of at most `max_bytes`: a FIFO, a device or a folder is refused
// before any read (nothing waits for a writer), and a larger file before a byte of it is read.
struct NamedFileRead {
  bool read = false;     // `bytes` holds the whole file
  bool missing = false;  // no such file
  bool too_large = false;
  std::uint64_t size = 0;  // the file's size, when it is a regular file
  std::string reason;      // why it was not read (empty when read)
};
NamedFileRead read_named_file(const std::filesystem::path& path, std::uint64_t max_bytes, std::string& bytes);

// Why the station file `name` (relative to the station folder) exists but cannot be read,
// or empty when it can be read or does not exist. With `follow_links` false a symbolic link
// in its place is a problem too.
std::string station_file_problem(const std::string& name, bool follow_links = true);

// Whether `more` bytes can still be written into the station folder leaving the reserve.
// True when the free space cannot be read (a failed write then tells).
bool station_disk_has_room(std::uint64_t more);

// Opens `name` (relative to the station folder, "/"-separated) for writing with `flags`
// (O_WRONLY or O_RDWR with O_CREAT, O_EXCL, O_TRUNC, O_APPEND as wanted; mode 0644), making
// its folders, and following no symbolic link on the way: neither the file nor any folder
// between it and the station folder may be a link, and only a regular file is taken (a FIFO or
// a device at the name is refused, never waited on). Returns the descriptor, or -1 with errno
// set (ELOOP or ENOTDIR for a link in the way, ENXIO for no regular file) and `reason`, when
// given, saying why.
int station_open_for_write(const std::string& name, int flags, std::string* reason = nullptr);

// Creates `name` anew for writing: whatever is at the name (a file left by a crash, a planted
// link) is removed first, never followed, and the file is made with O_EXCL, so it is the one
// just made. Returns the descriptor, or -1 with errno set.
int station_create_fresh(const std::string& name);

// Renames the station file `from` to `to` (both relative to the station folder, in the same
// folder), following no link in the folders on the way; a link at `to` is replaced, never
// followed. 0, or -1 with errno set.
int station_rename(const std::string& from, const std::string& to);
// The same, but never over an existing `to` (of any kind): -1 with errno EEXIST then.
int station_rename_no_replace(const std::string& from, const std::string& to);

}  // namespace vesk
