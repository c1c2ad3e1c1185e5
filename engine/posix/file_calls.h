#pragma once
// The calls of the output file that Linux and macOS spell differently.
// Each returns what the system call returns and leaves errno set.

#include <cstdint>

namespace korvalt::detail {

// An unnamed file in folder, linked into place later; -1 with EOPNOTSUPP
// where the system has none (O_TMPFILE is Linux's).
int openUnnamedFile(const char* folder);

// Renames from to to unless an entry is at to (EEXIST then).
int renameWithoutReplacing(const char* from, const char* to);

// Asks the disk to start writing a range without waiting for it; only a hint.
void startWritingRange(int fd, std::uint64_t offset, std::uint64_t length);

// Flushes the file's data through every cache to the disk itself.
int flushToDisk(int fd);

}  // namespace korvalt::detail
