#pragma once
// A fresh folder under the system's temporary folder, removed at the end.

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace korvalt::test {

inline long processId() {
#ifdef _WIN32
  return ::_getpid();
#else
  return ::getpid();
#endif
}

class TempDir {
 public:
  TempDir() {
    std::random_device rd;
    const auto base = std::filesystem::temp_directory_path();
    for (;;) {
      path_ = base / ("korvalt-test-" + std::to_string(processId()) + "-" + std::to_string(rd()));
      if (std::filesystem::create_directory(path_)) break;
    }
  }
  ~TempDir() {
    std::error_code ec;
    // Restore permissions that a test may have taken away, then remove.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ec);
    }
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

inline void writeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline void writeFile(const std::filesystem::path& path, const std::string& text) {
  writeFile(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

// Whether a symbolic link can be made in folder: Windows lets only some
// users make them, and Wine none.
inline bool symlinksPossible(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::create_symlink(folder / "nowhere", folder / ".symlink-probe", ec);
  if (ec) return false;
  std::filesystem::remove(folder / ".symlink-probe", ec);
  return true;
}

// path relative to folder, with "/" between folders, as UTF-8.
inline std::string relativeText(const std::filesystem::path& path, const std::filesystem::path& folder) {
  const std::u8string name = path.lexically_relative(folder).generic_u8string();
  return std::string(name.begin(), name.end());
}

// Every entry below folder (hidden ones too), as relativeText, sorted.
inline std::vector<std::string> entriesBelow(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    names.push_back(relativeText(entry.path(), folder));
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Entries a writer might have left in folder: its hidden ones, by name.
inline std::vector<std::string> hiddenEntries(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const auto name = entry.path().filename().string();
    if (!name.empty() && name[0] == '.') names.push_back(name);
  }
  return names;
}

inline std::vector<std::uint8_t> readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace korvalt::test
