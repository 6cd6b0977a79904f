#include "platform/station_files.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/station.h"

namespace vesk {

namespace {

// The components of a station-relative name; false for an absolute name or one that climbs.
bool split_name(const std::string& name, std::vector<std::string>& parts) {
  parts.clear();
  if (name.empty() || name[0] == '/') return false;
  std::size_t at = 0;
  while (at <= name.size()) {
    const std::size_t slash = std::min(name.find('/', at), name.size());
    const std::string part = name.substr(at, slash - at);
    if (part == "..") return false;
    if (!part.empty() && part != ".") parts.push_back(part);
    at = slash + 1;
  }
  return !parts.empty();
}

// Opens the folder that holds the last component of `name`, making the folders on the way and
// following no link among them; the last component goes to `leaf`. -1 with errno set.
int open_parent(const std::string& name, std::string& leaf) {
  std::vector<std::string> parts;
  if (!split_name(name, parts)) {
    errno = EINVAL;
    return -1;
  }
  int fd = ::open(station().dir().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (std::size_t i = 0; fd >= 0 && i + 1 < parts.size(); ++i) {
    if (::mkdirat(fd, parts[i].c_str(), 0755) != 0 && errno != EEXIST) {
      const int e = errno;
      ::close(fd);
      errno = e;
      return -1;
    }
    const int next = ::openat(fd, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const int e = errno;
    ::close(fd);
    errno = e;
    fd = next;
  }
  leaf = parts.back();
  return fd;
}

// The folder part of a station-relative name, with its slash ("" for a file of the folder itself).
std::string folder_of(const std::string& name) {
  const std::size_t slash = name.find_last_of('/');
  return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

// Why a file of this type is no file the station reads or writes.
const char* not_a_file(mode_t mode) {
  return S_ISDIR(mode) ? "it is a folder, not a file" : S_ISFIFO(mode) ? "it is a FIFO, not a file" : "it is not a regular file";
}

}  // namespace

int open_regular_file(const std::filesystem::path& path, bool& missing, std::string& reason, bool follow_links) {
  missing = false;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (follow_links ? 0 : O_NOFOLLOW));
  if (fd < 0) {
    struct stat link {};
    if (!follow_links && ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
      struct stat target {};
      reason = ::stat(path.c_str(), &target) != 0 ? "it is a symbolic link to nothing, not a file"
                                                  : "it is a symbolic link, not a file";
    } else if (errno == ENOENT) {
      missing = true;
    } else {
      reason = std::strerror(errno);
    }
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    reason = not_a_file(st.st_mode);
    ::close(fd);
    return -1;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

NamedFileRead read_named_file(const std::filesystem::path& path, std::uint64_t max_bytes, std::string& bytes) {
  NamedFileRead r;
  bytes.clear();
  const int fd = open_regular_file(path, r.missing, r.reason);
  if (fd < 0) {
    if (r.missing) r.reason = "there is no such file";
    return r;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    r.reason = std::strerror(errno);
    ::close(fd);
    return r;
  }
  r.size = static_cast<std::uint64_t>(st.st_size);
  if (r.size > max_bytes) {
    r.too_large = true;
    r.reason = "it holds " + std::to_string(r.size) + " bytes, more than " + std::to_string(max_bytes);
    ::close(fd);
    return r;
  }
  // The file may grow while it is read: no more than the limit is taken.
  bytes.resize(static_cast<std::size_t>(r.size));
  std::size_t got = 0;
  for (;;) {
    if (got == bytes.size()) {
      if (bytes.size() >= max_bytes) break;
      bytes.resize(std::min<std::uint64_t>(max_bytes, bytes.size() + 4096));
    }
    const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      r.reason = std::strerror(errno);
      ::close(fd);
      bytes.clear();
      return r;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  bytes.resize(got);
  r.read = true;
  return r;
}

std::string station_file_problem(const std::string& name, bool follow_links) {
  bool missing = false;
  std::string reason;
  const int fd = open_regular_file(station().path(name), missing, reason, follow_links);
  if (fd >= 0) ::close(fd);
  return reason;
}

bool station_disk_has_room(std::uint64_t more) {
  struct statvfs v {};
  if (::statvfs(station().dir().c_str(), &v) != 0) return true;
  const std::uint64_t free_bytes = static_cast<std::uint64_t>(v.f_bavail) * v.f_frsize;
  return free_bytes >= kStationDiskReserve + more;
}

int station_open_for_write(const std::string& name, int flags, std::string* reason) {
  std::string leaf;
  const int dir = open_parent(name, leaf);
  if (dir < 0) {
    if (reason != nullptr) *reason = std::strerror(errno);
    return -1;
  }
  // Opened without blocking: a FIFO at the name would hold the open until a reader came (a
  // device, for ever). Only a regular file is taken.
  int fd = ::openat(dir, leaf.c_str(), flags | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0644);
  int e = errno;
  struct stat st {};
  const bool stated = fd >= 0 ? ::fstat(fd, &st) == 0
                              : (e == ENXIO || e == ELOOP || e == EISDIR) && ::fstatat(dir, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
  std::string why = fd >= 0 ? std::string() : std::strerror(e);
  if (stated && S_ISLNK(st.st_mode)) {
    why = "it is a symbolic link, not a file";
  } else if (stated && !S_ISREG(st.st_mode)) {
    why = not_a_file(st.st_mode);
    if (fd >= 0) ::close(fd);
    fd = -1;
    e = ENXIO;
  }
  if (fd >= 0) {
    const int fl = ::fcntl(fd, F_GETFL);
    if (fl >= 0) ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  }
  ::close(dir);
  if (reason != nullptr) *reason = why;
  errno = e;
  return fd;
}

int station_create_fresh(const std::string& name) {
  std::string leaf;
  const int dir = open_parent(name, leaf);
  if (dir < 0) return -1;
  ::unlinkat(dir, leaf.c_str(), 0);  // a link goes itself; a folder stays and the create fails
  const int fd = ::openat(dir, leaf.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0644);
  const int e = errno;
  ::close(dir);
  errno = e;
  return fd;
}

namespace {

int rename_in_folder(const std::string& from, const std::string& to, bool replace) {
  std::string from_leaf, to_leaf;
  const int dir = open_parent(to, to_leaf);
  if (dir < 0) return -1;
  if (folder_of(from) != folder_of(to)) {
    ::close(dir);
    errno = EXDEV;
    return -1;
  }
  from_leaf = from.substr(folder_of(from).size());
  int r = ::renameat2(dir, from_leaf.c_str(), dir, to_leaf.c_str(), replace ? 0 : RENAME_NOREPLACE);
  // A file system without the no-replace rename: a hard link fails on an existing name too.
  if (r != 0 && !replace && errno == EINVAL) {
    r = ::linkat(dir, from_leaf.c_str(), dir, to_leaf.c_str(), 0);
    if (r == 0) ::unlinkat(dir, from_leaf.c_str(), 0);
  }
  const int e = errno;
  ::close(dir);
  errno = e;
  return r;
}

}  // namespace

int station_rename(const std::string& from, const std::string& to) { return rename_in_folder(from, to, true); }

int station_rename_no_replace(const std::string& from, const std::string& to) {
  return rename_in_folder(from, to, false);
}

}  // namespace vesk
