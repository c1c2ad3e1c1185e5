/*
 * Wraps the Linux system calls for writing and renaming files.
 */
#include "engine/posix/file_calls.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

namespace korvalt::detail {

// Without O_EXCL the nameless file can still be linked to a name later.
int openUnnamedFile(const char* folder) { return ::open(folder, O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666); }

int renameWithoutReplacing(const char* from, const char* to) {
  return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
}

// Starts write-back and ignores errors; only flushToDisk makes the data durable.
void startWritingRange(int fd, std::uint64_t offset, std::uint64_t length) {
  ::sync_file_range(fd, static_cast<off_t>(offset), static_cast<off_t>(length), SYNC_FILE_RANGE_WRITE);
}

int flushToDisk(int fd) { return ::fsync(fd); }

}  // namespace korvalt::detail
