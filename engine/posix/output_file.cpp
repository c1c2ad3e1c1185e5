#include "engine/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <random>
#include <string>
#include <system_error>

#include "engine/conversion_error.h"
#include "engine/conversion_types.h"
#include "engine/output_folder.h"
#include "engine/posix/file_calls.h"

namespace korvalt {

namespace {

[[noreturn]] void throwSystemError(const char* what, const std::filesystem::path& path, int error) {
  throw WriteError(what, path, std::error_code(error, std::system_category()));
}

std::atomic<bool> unnamedAllowed{true};

// Longest file name most file systems take.
constexpr std::size_t kMaxNameBytes = 255;
constexpr std::size_t kSuffixLength = 6;
// Names tried for a hidden file, and further names after a taken one.
constexpr int kHiddenAttempts = 100;
constexpr int kPublishAttempts = 10000;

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

std::mt19937_64 seededRandom() {
  return std::mt19937_64(std::random_device{}() ^ static_cast<std::uint64_t>(::getpid()));
}

std::filesystem::path folderOf(const std::filesystem::path& output) {
  const auto parent = output.parent_path();
  return parent.empty() ? std::filesystem::path(".") : parent;
}

// An unnamed file is linked into place through /proc; without it the file
// could be written but never published.
bool canLinkUnnamed() { return ::access("/proc/self/fd", X_OK) == 0; }

std::string descriptorPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// No replacing rename on this file system: link + unlink, or last of all a
// rename after a check (the file systems that have neither, a few network
// and foreign ones, leave a short window).
enum class Placed { done, taken };

Placed moveWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (detail::renameWithoutReplacing(from.c_str(), to.c_str()) == 0) return Placed::done;
  if (errno == EEXIST) return Placed::taken;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) throwSystemError("cannot rename file", to, errno);
  if (::link(from.c_str(), to.c_str()) == 0) {
    ::unlink(from.c_str());
    return Placed::done;
  }
  if (errno == EEXIST) return Placed::taken;
  if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP && errno != EXDEV) {
    throwSystemError("cannot rename file", to, errno);
  }
  struct stat st {};
  if (::lstat(to.c_str(), &st) == 0) return Placed::taken;
  if (std::rename(from.c_str(), to.c_str()) != 0) throwSystemError("cannot rename file", to, errno);
  return Placed::done;
}

// Gives the unnamed file behind fd a hidden name beside output.
std::filesystem::path linkUnderHiddenName(int fd, const std::filesystem::path& output) {
  std::mt19937_64 random = seededRandom();
  for (int attempt = 0; attempt < kHiddenAttempts; ++attempt) {
    auto candidate = hiddenCandidate(output, random);
    if (::linkat(AT_FDCWD, descriptorPath(fd).c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      return candidate;
    }
    if (errno != EEXIST) throwSystemError("cannot write file", output, errno);
  }
  throwSystemError("cannot write file", output, EEXIST);
}

}  // namespace

namespace detail {
void allowUnnamedOutputFiles(bool allowed) { unnamedAllowed = allowed; }
}  // namespace detail

OutputFile::OutputFile(OutputTarget target, std::span<const std::uint8_t> header) : target_(std::move(target)) {
  const std::filesystem::path& output = target_.path;
  std::error_code ec;
  // The entry itself, not a link's target: a link is replaced like a file.
  if (std::filesystem::symlink_status(output, ec).type() == std::filesystem::file_type::directory) {
    throw ConversionError::writeFailed(output.string(), std::error_code(EISDIR, std::system_category()));
  }
  if (const auto parent = output.parent_path(); !parent.empty()) createOutputFolder(parent);

  // Mode 0666 rather than mkstemp's 0600: the file gets the permissions a
  // plain create gives (umask, default ACLs), without touching the umask.
  if (unnamedAllowed && canLinkUnnamed()) {
    do {
      fd_ = FileDescriptor(detail::openUnnamedFile(folderOf(output).c_str()));
    } while (!fd_ && errno == EINTR);
  }
  if (!fd_) {
    // No O_TMPFILE here (or an error it will repeat): a hidden file.
    std::mt19937_64 random = seededRandom();
    for (int attempt = 0; attempt < kHiddenAttempts && !fd_; ++attempt) {
      hidden_ = hiddenCandidate(output, random);
      fd_ = FileDescriptor(::open(hidden_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
      if (!fd_ && errno != EEXIST && errno != EINTR) break;
    }
    if (!fd_) {
      const int error = errno;
      hidden_.clear();
      throw ConversionError::writeFailed(output.string(), std::error_code(error, std::system_category()));
    }
  }
  try {
    writeAll(header);
  } catch (const std::system_error& e) {
    // The file with its header is the created file: failing here is failing
    // to create it.
    fd_.reset();
    if (!hidden_.empty()) ::unlink(hidden_.c_str());
    hidden_.clear();
    throw ConversionError::writeFailed(output.string(), e.code());
  }
}

OutputFile::~OutputFile() {
  fd_.reset();
  if (!committed_ && !hidden_.empty()) ::unlink(hidden_.c_str());
}

void OutputFile::startWriteback(std::uint64_t end) {
  if (!fd_ || end < writebackStarted_ + kWritebackBytes) return;
  end -= end % kWritebackBytes;
  // No waiting here: the writes go on while the disk takes the earlier ones.
  detail::startWritingRange(fd_.get(), writebackStarted_, end - writebackStarted_);
  writebackStarted_ = end;
}

// pwrite rather than write: the room reserve() leaves is skipped over, and
// writers on several threads need no shared file position.
void OutputFile::writeAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) const {
  if (!fd_) throwSystemError("cannot write file", target_.path, EBADF);
  const std::uint8_t* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t written = ::pwrite(fd_.get(), p, left, static_cast<off_t>(offset));
    if (written < 0) {
      if (errno == EINTR) continue;
      throwSystemError("cannot write file", target_.path, errno);
    }
    // A regular file takes at least one byte or reports why not; treat the
    // odd zero like a full disk rather than spin.
    if (written == 0) throwSystemError("cannot write file", target_.path, ENOSPC);
    p += written;
    left -= static_cast<std::size_t>(written);
    offset += static_cast<std::uint64_t>(written);
  }
}

std::filesystem::path OutputFile::commit() {
  if (!fd_ || committed_) throwSystemError("cannot finish file", target_.path, EBADF);
  if (PendingOutput* later = target_.later) {
    target_.later = nullptr;
    // The rest of the file goes to the disk now; the flush waits for it later.
    if (size_ > writebackStarted_) detail::startWritingRange(fd_.get(), writebackStarted_, size_ - writebackStarted_);
    std::filesystem::path path = target_.path;
    later->file = std::make_unique<OutputFile>(std::move(*this));
    return path;
  }
  std::filesystem::path published = place();
  flushFolder(folderOf(published));
  return published;
}

std::filesystem::path OutputFile::place() {
  if (!fd_ || committed_) throwSystemError("cannot finish file", target_.path, EBADF);
  // On the disk before it is published: a crash must not leave a short file
  // at the output path in place of the old one.
  if (!flushed_) flush();

  std::filesystem::path published = target_.path;
  if (hidden_.empty()) {
    if (target_.replace) {
      // Straight to its name when that is free, so that no moment leaves the
      // output under another name.
      const bool linked =
          ::linkat(AT_FDCWD, descriptorPath(fd_.get()).c_str(), AT_FDCWD, published.c_str(), AT_SYMLINK_FOLLOW) == 0;
      if (!linked && errno != EEXIST) throwSystemError("cannot write file", published, errno);
      if (!linked) {
        // A link cannot replace: a hidden name first, renamed over the entry.
        hidden_ = linkUnderHiddenName(fd_.get(), published);
        if (std::rename(hidden_.c_str(), published.c_str()) != 0) throwSystemError("cannot rename file", published, errno);
      }
      fd_.reset();
    } else {
      published = publishWithoutReplacing({});
      fd_.reset();
    }
  } else {
    // EINTR from close still releases the descriptor on Linux, and the data is
    // already synced.
    if (::close(fd_.release()) != 0 && errno != EINTR) throwSystemError("cannot close file", target_.path, errno);
    if (target_.replace) {
      if (std::rename(hidden_.c_str(), target_.path.c_str()) != 0) throwSystemError("cannot rename file", target_.path, errno);
    } else {
      published = publishWithoutReplacing(hidden_);
    }
  }
  committed_ = true;
  return published;
}

// Tries the target's name and, while each is taken, the next ones; from is
// the hidden file, or empty for the unnamed one.
std::filesystem::path OutputFile::publishWithoutReplacing(const std::filesystem::path& from) {
  std::filesystem::path to = target_.path;
  for (int attempt = 0; attempt < kPublishAttempts; ++attempt) {
    Placed placed;
    if (from.empty()) {
      const bool linked =
          ::linkat(AT_FDCWD, descriptorPath(fd_.get()).c_str(), AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW) == 0;
      if (!linked && errno != EEXIST) throwSystemError("cannot write file", to, errno);
      placed = linked ? Placed::done : Placed::taken;
    } else {
      placed = moveWithoutReplacing(from, to);
    }
    if (placed == Placed::done) return to;
    if (target_.skipWhenTaken) throw OutputExists{to};
    if (!target_.nextName) break;
    to = target_.nextName();
  }
  throwSystemError("cannot write file", to, EEXIST);
}

void OutputFile::flush() {
  if (!fd_) throwSystemError("cannot write file", target_.path, EBADF);
  int result;
  do {
    result = detail::flushToDisk(fd_.get());
  } while (result != 0 && errno == EINTR);
  if (result != 0) throwSystemError("cannot write file", target_.path, errno);
  flushed_ = true;
}

}  // namespace korvalt
