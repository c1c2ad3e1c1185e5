#pragma once
// A folder's entries as the system lists them, with what the folder walk
// needs to know of each without asking the system again.

#include <filesystem>
#include <system_error>
#include <vector>

namespace korvalt::platform {

struct FolderEntry {
  std::filesystem::path name;  // the entry's own name, without its folder
  // A folder itself, not a link to one: the walk goes into it.
  bool folder = false;
  // Hidden by the system's own marks (Windows: the hidden or system
  // attribute, as "$RECYCLE.BIN" has), beside names beginning with a dot.
  bool hiddenBySystem = false;
};

// The entries of folder, without "." and "..", in the system's order. A
// folder that cannot be opened gives none and its error in ec; one that
// cannot be read to its end gives what it yielded so far and the error.
// On Windows the folder is listed through its \\?\ form, at any length.
std::vector<FolderEntry> listFolder(const std::filesystem::path& folder, std::error_code& ec);

}  // namespace korvalt::platform
