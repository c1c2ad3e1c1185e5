#pragma once
// Which file a path leads to: device and inode, so that two spellings, a
// link or a linked folder on the way all lead to the same identity.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

namespace korvalt {

struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  auto operator<=>(const FileIdentity&) const = default;
};

// The identity of the file at path after following links; empty when there
// is none or it cannot be found out.
std::optional<FileIdentity> fileIdentity(const std::filesystem::path& path);

// True for the identity of a file that must not be replaced (a source of a
// batch that runs or waits).
using ProtectedFileCheck = std::function<bool(const FileIdentity&)>;

}  // namespace korvalt
