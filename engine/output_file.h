#pragma once
// A new output file that appears at its place only when it is complete: it is
// written as an unnamed file in the output's own folder (O_TMPFILE), or where
// the file system cannot do that under a hidden name there, and linked or
// renamed into place at the end. A failed, cancelled or killed conversion
// leaves whatever stood there untouched and, with an unnamed file, nothing
// behind at all.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>

#include "engine/file_descriptor.h"

namespace korvalt {

// Where an output is published. With replace an entry at path is replaced
// (the overwrite choice); without it an existing entry is never replaced:
// when one appeared at path since it was chosen, nextName gives the next
// name to try, and so on until one is free, or with skipWhenTaken the output
// is dropped and OutputExists names the taken name.
struct PendingOutput;

struct OutputTarget {
  std::filesystem::path path;
  bool replace = true;
  std::function<std::filesystem::path()> nextName;
  bool skipWhenTaken = false;
  // When set, commit() only starts the disk on the file and hands it over to
  // later, whose publish() flushes and publishes it: a batch can then flush
  // many finished files with few waits for the disk.
  PendingOutput* later = nullptr;

  // Exactly at path, replacing what is there.
  OutputTarget(std::filesystem::path exactly) : path(std::move(exactly)) {}  // NOLINT: implicit on purpose
  OutputTarget(std::filesystem::path first, bool replaceExisting, std::function<std::filesystem::path()> next)
      : path(std::move(first)), replace(replaceExisting), nextName(std::move(next)) {}
};

class OutputFile {
 public:
  // A folder at the target path is refused (writeFailed), then the output's
  // folder is created with its missing parents (the system's error on
  // failure), then the file with header as its contents (writeFailed on
  // failure).
  OutputFile(OutputTarget target, std::span<const std::uint8_t> header);
  // Removes the file unless commit() succeeded.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  // The file goes with the new object; the old one then owns nothing.
  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&&) = delete;

  // Writes all of bytes; the system's error (a full disk, a size limit) on failure.
  void append(std::span<const std::uint8_t> bytes);

  // Leaves room for length bytes after the file's end, to be filled with
  // writeAt before the commit; returns the offset of the room.
  std::uint64_t reserve(std::uint64_t length);

  // Writes all of bytes at offset within reserved room; the system's error on
  // failure. Several threads may write at once, each its own range.
  void writeAt(std::uint64_t offset, std::span<const std::uint8_t> bytes) const;

  // Tells that the bytes below end are written: the disk starts on every few
  // MiB as soon as they are, so that it works while the rest is converted.
  // Only a hint; the flush in commit() makes the data durable.
  void startWriteback(std::uint64_t end);

  // Bytes written or reserved so far, the header included.
  std::uint64_t size() const { return size_; }

  // True while the file has no name in the folder (O_TMPFILE).
  bool unnamed() const { return hidden_.empty() && fd_; }

  // Flushes the file to the disk, closes it, puts it at the target and
  // flushes the folder, so that its name is durable, and returns where it
  // went. The system's error on failure. With target.later set: starts the
  // disk on the file, hands it over to later and returns the target path,
  // where later->publish() will put it unless that name was taken meanwhile.
  std::filesystem::path commit();

  // commit() without the folder's flush: the name is in place but durable
  // only once flushFolder has run on its folder after this returned.
  std::filesystem::path place();

  // Flushes the file to the disk now, so that commit() need not wait for it;
  // the system's error on failure. Nothing may be written after it.
  void flush();

 private:
  void writeAll(std::span<const std::uint8_t> bytes);
  std::filesystem::path publishWithoutReplacing(const std::filesystem::path& from);

  static constexpr std::uint64_t kWritebackBytes = 8 * 1024 * 1024;

  OutputTarget target_;
  std::filesystem::path hidden_;  // empty for an unnamed file
  FileDescriptor fd_;
  std::uint64_t size_ = 0;
  std::uint64_t writebackStarted_ = 0;  // the disk was asked for the bytes below
  bool committed_ = false;
  bool flushed_ = false;
};

// A finished output not yet published. Dropped unpublished, it leaves
// nothing behind, as a failed conversion does.
struct PendingOutput {
  std::unique_ptr<OutputFile> file;

  // OutputFile::flush, for several pending outputs at once on several threads.
  void flush();
  // Flushes the file to the disk unless flush() did and puts it at its
  // target (OutputFile::place): the caller flushes the folder before it tells
  // anyone of the name, once for all the outputs it put there meanwhile.
  std::filesystem::path publish();
};

namespace detail {
// For tests: false makes every output a hidden named file, as on a file
// system without O_TMPFILE.
void allowUnnamedOutputFiles(bool allowed);
}  // namespace detail

}  // namespace korvalt
