// The few calls of macOS's C library that glibc lacks, declared as macOS
// declares them, so that the macOS units are checked against the POSIX
// headers here (scripts/check-macos). Nothing is linked against them.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// <stdio.h>
#define RENAME_EXCL 0x00000004
int renamex_np(const char* from, const char* to, unsigned int flags);

// <fcntl.h>
#define F_FULLFSYNC 51

#ifdef __cplusplus
}
#endif
