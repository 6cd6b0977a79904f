/*
 * Claims a station folder for one program: it resolves the path to an absolute one, makes the
 * folder only when its parent exists, checks write and search access, then takes the folder lock.
 * Each failure returns at once with the refusal set; an empty refusal means the lock is held.
 */
#include "ui/station_folder.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/folder_lock.h"

namespace vesk {

StationFolderClaim station_folder_claim(const std::string& dir, const std::string& program) {
  namespace fs = std::filesystem;
  StationFolderClaim claim;
  std::error_code ec;
  claim.dir = fs::absolute(dir.empty() ? fs::current_path(ec) : fs::path(dir), ec);
  if (ec) {
    claim.refusal = "cannot use station folder " + dir + " (" + ec.message() + ")";
    return claim;
  }
  const std::string name = claim.dir.string();
  const fs::file_status status = fs::status(claim.dir, ec);
  if (fs::exists(status) && !fs::is_directory(status)) {
    claim.refusal = "cannot use station folder " + name + " (it is a file, not a folder)";
    return claim;
  }
  if (!fs::exists(status)) {
    fs::path normal = claim.dir.lexically_normal();
    // A trailing separator leaves no filename: "/srv/st/" steps up to "/srv/st", whose parent
    // "/srv" is then checked.
    if (!normal.has_filename()) normal = normal.parent_path();  // "DIR/"
    const fs::path parent = normal.parent_path();
    if (!fs::is_directory(parent, ec)) {
      claim.refusal = "cannot make station folder " + name + " (the folder " + parent.string() +
                      " does not exist; only the last folder of the path is made)";
      return claim;
    }
    // The call returns false without an error when the folder already exists, so only a set error
    // refuses.
    if (!fs::create_directory(claim.dir, ec) && ec) {
      claim.refusal = "cannot make station folder " + name + " (" + ec.message() + ")";
      return claim;
    }
    claim.made = true;
  }
  if (::access(claim.dir.c_str(), W_OK | X_OK) != 0) {
    claim.refusal = "cannot write in station folder " + name + " (" + std::strerror(errno) +
                    "); the station keeps its database and logs there";
    return claim;
  }
  const FolderLock lock = folder_lock_take(claim.dir, program);
  if (lock.fd >= 0) return claim;
  // With no descriptor and no error, another process holds the lock.
  if (!lock.error.empty()) {
    claim.refusal = "cannot hold station folder " + name + ": " + lock.error;
    return claim;
  }
  claim.holder_pid = lock.holder_pid;
  claim.refusal = "station folder " + name + " is in use by " + (lock.holder.empty() ? "another program" : lock.holder) +
                  (lock.holder_pid > 0 ? " (PID " + std::to_string(lock.holder_pid) + ")" : std::string()) +
                  "; one program at a time runs a station folder";
  return claim;
}

}  // namespace vesk
