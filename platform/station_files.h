// Opening the station's own files (database, scripts) safely: a name that holds a FIFO, a
// device or a folder instead of a file is refused instead of blocking the open or the read.
#pragma once

#include <filesystem>
#include <string>

namespace vesk {

// Opens `path` read-only without blocking and accepts only a regular file. Returns the
// descriptor (blocking reads from here on), or -1: `missing` is set when there is no such
// file, else `reason` says why it cannot be read.
int open_regular_file(const std::filesystem::path& path, bool& missing, std::string& reason);

// Why the station file `name` (relative to the station folder) exists but cannot be read,
// or empty when it can be read or does not exist.
std::string station_file_problem(const std::string& name);

}  // namespace vesk
