// The station folder as a program takes it at its start: the folder is made when only its
// last part is missing (never a whole path, so a typing error in a path is not a new blank
// station), a folder the program cannot write is refused (its database and logs could not be
// kept), and the folder is held by this program alone until it ends.
#pragma once

#include <filesystem>
#include <string>

namespace vesk {

struct StationFolderClaim {
  std::filesystem::path dir;  // absolute
  bool made = false;          // the folder was made now
  int holder_pid = 0;         // refused: the process that holds the folder (0: unknown)
  std::string refusal;        // why the folder cannot be used; empty when it is held now
};

// Claims `dir` (empty: the working folder) for `program`. The lock is kept for the process's
// life. A refusal names the folder and the reason (the holder's program and process number).
StationFolderClaim station_folder_claim(const std::string& dir, const std::string& program);

}  // namespace vesk
