// The station folder's lock: one running program holds a folder. The lock is an advisory
// flock on "ALE.LOCK" in the folder, so the kernel drops it when its holder ends, however it
// ends; the file keeps the holder's process number and program name for the one refused.
#pragma once

#include <filesystem>
#include <string>

namespace vesk {

inline constexpr const char* kFolderLockName = "ALE.LOCK";

struct FolderLock {
  int fd = -1;           // held while open (for the process's life); -1 when not taken
  int holder_pid = 0;    // refused: the holder's process number (0 when it cannot be read)
  std::string holder;    // refused: the holder's program name, when it wrote one
  std::string error;     // not taken for another reason than a holder: what failed, and why
};

// Takes the folder's lock for `program` without waiting.
FolderLock folder_lock_take(const std::filesystem::path& dir, const std::string& program);

}  // namespace vesk
