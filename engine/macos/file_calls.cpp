#include "engine/posix/file_calls.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

namespace korvalt::detail {

// No unnamed files: outputs are hidden files until they are complete.
int openUnnamedFile(const char*) {
  errno = EOPNOTSUPP;
  return -1;
}

int renameWithoutReplacing(const char* from, const char* to) { return ::renamex_np(from, to, RENAME_EXCL); }

// No call starts writing without waiting; the flush in commit() does it all.
void startWritingRange(int, std::uint64_t, std::uint64_t) {}

// fsync leaves the data in the drive's cache; F_FULLFSYNC empties that too.
// File systems that cannot (some network ones) still get an fsync.
int flushToDisk(int fd) {
  if (::fcntl(fd, F_FULLFSYNC) == 0) return 0;
  return ::fsync(fd);
}

}  // namespace korvalt::detail
