#pragma once
// A whole conversion per fuzz input: the bytes become a memory-backed file,
// the converter writes into a private folder in memory (/dev/shm where there
// is one), and the folder is emptied again. A ConversionError or a system
// error is an answer; afterwards the folder must hold the finished output
// alone, or nothing when the conversion failed.

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "engine/conversion_error.h"
#include "engine/conversion_types.h"
#include "engine/mapped_file.h"
#include "fuzz/fuzz_check.h"

namespace korvalt::fuzz {

class ConversionBench {
 public:
  ConversionBench() {
    std::error_code ec;
    std::filesystem::path base = "/dev/shm";
    if (!std::filesystem::is_directory(base, ec)) base = std::filesystem::temp_directory_path();
    folder_ = base / ("korvalt-fuzz-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder_, ec);
    std::filesystem::create_directories(folder_);
    fd_ = ::memfd_create("korvalt-fuzz-input", MFD_CLOEXEC);
    require(fd_ >= 0, "a memory file for the input");
    input_ = "/proc/self/fd/" + std::to_string(fd_);
  }
  ~ConversionBench() {
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
    if (fd_ >= 0) ::close(fd_);
  }

  const std::filesystem::path& input() const { return input_; }
  std::filesystem::path output(const char* name) const { return folder_ / name; }

  void load(const std::uint8_t* data, std::size_t size) {
    require(::ftruncate(fd_, 0) == 0, "the input file can be emptied");
    std::size_t done = 0;
    while (done < size) {
      const ssize_t n = ::pwrite(fd_, data + done, size - done, static_cast<off_t>(done));
      require(n > 0, "the input file takes the bytes");
      done += static_cast<std::size_t>(n);
    }
  }

  // Runs convert(input, output); true when it returned a result.
  template <typename Convert>
  bool run(const std::filesystem::path& output, Convert convert) {
    bool converted = false;
    try {
      const ConversionResult result = convert(input_, output, [](double fraction) {
        require(fraction >= 0.0 && fraction <= 1.0, "progress between 0 and 1");
      });
      require(result.outputURL == output, "the result names the output");
      for (const auto& warning : result.warnings) require(!warning.empty(), "no empty warning");
      converted = true;
    } catch (const ConversionError&) {
    } catch (const std::system_error&) {
    }
    std::size_t entries = 0;
    bool onlyOutput = true;
    for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
      ++entries;
      onlyOutput = onlyOutput && entry.path() == output;
    }
    require(converted ? entries == 1 && onlyOutput : entries == 0,
            "the output alone after a conversion, nothing after a failure");
    return converted;
  }

  void clear() {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder_)) std::filesystem::remove_all(entry, ec);
  }

 private:
  std::filesystem::path folder_;
  std::filesystem::path input_;
  int fd_ = -1;
};

inline ConversionBench& bench() {
  static ConversionBench instance;
  return instance;
}

}  // namespace korvalt::fuzz
