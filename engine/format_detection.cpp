#include "format_detection.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "conversion_error.h"
#include "texts.h"

namespace korvalt {

namespace {

constexpr std::size_t kSignatureBytes = 12;

// Reads up to kSignatureBytes from the start of the file; the descriptor is
// closed on every path.
std::size_t readSignature(const std::filesystem::path& source, unsigned char (&buffer)[kSignatureBytes]) {
  const int fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw std::filesystem::filesystem_error("open", source, std::error_code(errno, std::generic_category()));
  std::size_t got = 0;
  while (got < kSignatureBytes) {
    const ssize_t n = ::read(fd, buffer + got, kSignatureBytes - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      throw std::filesystem::filesystem_error("read", source, std::error_code(error, std::generic_category()));
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return got;
}

bool isCode(const unsigned char* bytes, const char* code) {
  for (int i = 0; i < 4; ++i) {
    if (bytes[i] >= 0x80 || bytes[i] != static_cast<unsigned char>(code[i])) return false;
  }
  return true;
}

// The name without its last dot and what follows; a leading dot alone is
// part of the name.
std::string baseName(const std::filesystem::path& source) {
  const std::string name = source.filename().string();
  const auto dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return name;
  return name.substr(0, dot);
}

}  // namespace

bool detectFormat(const std::filesystem::path& source) {
  unsigned char bytes[kSignatureBytes] = {};
  if (readSignature(source, bytes) < kSignatureBytes) throw ConversionError::unsupported(tr("file is too short"));
  if (isCode(bytes, "RIFF")) return false;
  if (isCode(bytes, "FORM")) return true;
  throw ConversionError::unsupported(tr("neither WAV nor AIFF"));
}

std::filesystem::path standardizedPath(const std::filesystem::path& path) {
  std::error_code ec;
  auto absolute = std::filesystem::absolute(path, ec);
  if (ec) absolute = path;
  return absolute.lexically_normal();
}

bool entryExists(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

std::filesystem::path outputLocation(const std::filesystem::path& source, bool isAiff, bool useSubfolder,
                                     bool overwrite) {
  std::filesystem::path folder = source.parent_path();
  if (useSubfolder) folder /= isAiff ? "WAV" : "AIFF";
  const std::string base = baseName(source);
  const std::string ext = isAiff ? ".wav" : ".aif";
  const std::string sourcePath = standardizedPath(source).string();

  std::filesystem::path candidate = folder / (base + ext);
  for (std::uint64_t n = 1;; ++n) {
    if (!entryExists(candidate)) return candidate;
    if (overwrite && standardizedPath(candidate).string() != sourcePath) return candidate;
    candidate = folder / (base + " (" + std::to_string(n) + ")" + ext);
  }
}

}  // namespace korvalt
