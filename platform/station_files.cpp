#include "platform/station_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/station.h"

namespace vesk {

int open_regular_file(const std::filesystem::path& path, bool& missing, std::string& reason) {
  missing = false;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    if (errno == ENOENT) {
      missing = true;
    } else {
      reason = std::strerror(errno);
    }
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    reason = S_ISDIR(st.st_mode)    ? "it is a folder, not a file"
             : S_ISFIFO(st.st_mode) ? "it is a FIFO, not a file"
                                    : "it is not a regular file";
    ::close(fd);
    return -1;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

std::string station_file_problem(const std::string& name) {
  bool missing = false;
  std::string reason;
  const int fd = open_regular_file(station().path(name), missing, reason);
  if (fd >= 0) ::close(fd);
  return reason;
}

}  // namespace vesk
