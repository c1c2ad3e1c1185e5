#include "output_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>
#include <string>
#include <system_error>

#include "conversion_error.h"

namespace korvalt {

namespace {

[[noreturn]] void throwSystemError(const char* what, const std::filesystem::path& path, int error) {
  throw std::filesystem::filesystem_error(what, path, std::error_code(error, std::system_category()));
}

// Longest file name most file systems take.
constexpr std::size_t kMaxNameBytes = 255;
constexpr std::size_t kSuffixLength = 6;

// ".<name>.XXXXXX": hidden, in the same folder (so the rename stays on one
// file system and is atomic), and short enough for the name limit.
std::filesystem::path hiddenCandidate(const std::filesystem::path& output, std::mt19937_64& random) {
  std::string name = output.filename().string();
  const std::size_t room = kMaxNameBytes - 2 - kSuffixLength;
  if (name.size() > room) {
    std::size_t cut = room;
    // Do not split a UTF-8 sequence.
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    name.resize(cut);
  }
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string suffix;
  for (std::size_t i = 0; i < kSuffixLength; ++i) suffix += kLetters[random() % (sizeof kLetters - 1)];
  return output.parent_path() / ("." + name + "." + suffix);
}

}  // namespace

OutputFile::OutputFile(const std::filesystem::path& output, std::span<const std::uint8_t> header) : output_(output) {
  std::error_code ec;
  // The entry itself, not a link's target: a link is replaced like a file.
  if (std::filesystem::symlink_status(output_, ec).type() == std::filesystem::file_type::directory) {
    throw ConversionError::writeFailed(output_.string());
  }
  if (const auto parent = output_.parent_path(); !parent.empty()) std::filesystem::create_directories(parent);

  // O_EXCL with mode 0666 rather than mkstemp: the file gets the permissions a
  // plain create gives (umask, default ACLs), without touching the umask.
  std::mt19937_64 random(std::random_device{}() ^ static_cast<std::uint64_t>(::getpid()));
  for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
    hidden_ = hiddenCandidate(output_, random);
    fd_ = ::open(hidden_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0 && errno != EEXIST && errno != EINTR) break;
  }
  if (fd_ < 0) {
    hidden_.clear();
    throw ConversionError::writeFailed(output_.string());
  }
  try {
    writeAll(header);
  } catch (const std::system_error&) {
    // The file with its header is the created file: failing here is failing
    // to create it.
    closeDescriptor();
    ::unlink(hidden_.c_str());
    hidden_.clear();
    throw ConversionError::writeFailed(output_.string());
  }
}

OutputFile::~OutputFile() {
  closeDescriptor();
  if (!committed_ && !hidden_.empty()) ::unlink(hidden_.c_str());
}

void OutputFile::append(std::span<const std::uint8_t> bytes) {
  writeAll(bytes);
  startWriteback(size_);
}

std::uint64_t OutputFile::reserve(std::uint64_t length) {
  const std::uint64_t offset = size_;
  size_ += length;
  return offset;
}

void OutputFile::startWriteback(std::uint64_t end) {
  if (fd_ < 0 || end < writebackStarted_ + kWritebackBytes) return;
  end -= end % kWritebackBytes;
  // No waiting here: the writes go on while the disk takes the earlier ones.
  ::sync_file_range(fd_, static_cast<off_t>(writebackStarted_), static_cast<off_t>(end - writebackStarted_),
                    SYNC_FILE_RANGE_WRITE);
  writebackStarted_ = end;
}

void OutputFile::writeAll(std::span<const std::uint8_t> bytes) {
  writeAt(size_, bytes);
  size_ += bytes.size();
}

// pwrite rather than write: the room reserve() leaves is skipped over, and
// writers on several threads need no shared file position.
void OutputFile::writeAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) const {
  if (fd_ < 0) throwSystemError("cannot write file", output_, EBADF);
  const std::uint8_t* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t written = ::pwrite(fd_, p, left, static_cast<off_t>(offset));
    if (written < 0) {
      if (errno == EINTR) continue;
      throwSystemError("cannot write file", output_, errno);
    }
    // A regular file takes at least one byte or reports why not; treat the
    // odd zero like a full disk rather than spin.
    if (written == 0) throwSystemError("cannot write file", output_, ENOSPC);
    p += written;
    left -= static_cast<std::size_t>(written);
    offset += static_cast<std::uint64_t>(written);
  }
}

void OutputFile::commit() {
  if (fd_ < 0 || committed_) throwSystemError("cannot finish file", output_, EBADF);
  // On the disk before the rename: a crash must not leave a short file at the
  // output path in place of the old one.
  int result;
  do {
    result = ::fsync(fd_);
  } while (result != 0 && errno == EINTR);
  if (result != 0) throwSystemError("cannot write file", output_, errno);
  const int fd = fd_;
  fd_ = -1;
  // EINTR from close still releases the descriptor on Linux, and the data is
  // already synced.
  if (::close(fd) != 0 && errno != EINTR) throwSystemError("cannot close file", output_, errno);
  if (std::rename(hidden_.c_str(), output_.c_str()) != 0) throwSystemError("cannot rename file", output_, errno);
  committed_ = true;
}

void OutputFile::closeDescriptor() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

}  // namespace korvalt
