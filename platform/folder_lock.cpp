/*
 * Takes a folder's lock as an exclusive flock that never waits, held by keeping the descriptor
 * open. On refusal it reads back the holder's note, "pid program"; on success it writes its own.
 */
#include "platform/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace vesk {

FolderLock folder_lock_take(const std::filesystem::path& dir, const std::string& program) {
  FolderLock lock;
  const std::filesystem::path path = dir / kFolderLockName;
  // Never truncated on open: a holder's note stays readable for the one refused.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) {
    lock.error = "cannot create " + path.string() + " (" + std::strerror(errno) + ")";
    return lock;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    if (err == EWOULDBLOCK) {
      char text[256] = {};
      // At most 255 bytes keep the buffer NUL-terminated; "4182 station\n" gives holder_pid 4182
      // and holder "station".
      const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
      if (n > 0) {
        char* end = nullptr;
        lock.holder_pid = static_cast<int>(std::strtol(text, &end, 10));
        while (end != nullptr && *end == ' ') ++end;
        if (end != nullptr) lock.holder.assign(end, std::strcspn(end, "\n"));
      }
    } else {
      lock.error = "cannot lock " + path.string() + " (" + std::strerror(err) + ")";
    }
    ::close(fd);
    return lock;
  }
  const std::string note = std::to_string(::getpid()) + " " + program + "\n";
  // Truncating first keeps a longer note of an earlier holder from leaving its tail behind the new
  // one.
  if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, note.data(), note.size(), 0) != static_cast<ssize_t>(note.size())) {
    lock.error = "cannot write " + path.string() + " (" + std::strerror(errno) + ")";
    ::close(fd);
    return lock;
  }
  lock.fd = fd;
  return lock;
}

}  // namespace vesk
