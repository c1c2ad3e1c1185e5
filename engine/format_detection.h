#pragma once
// Which way a file is converted, decided by its first bytes, and where the
// output goes.

#include <filesystem>

namespace korvalt {

// True for an AIFF source ("FORM"), false for a WAV source ("RIFF"). Reads
// at most 12 bytes. Fails with the system's error when the file cannot be
// read, or with `unsupported`.
bool detectFormat(const std::filesystem::path& source);

// The output file: next to the source or in its "AIFF"/"WAV" subfolder, named
// after the source with the other format's extension; with overwrite off the
// first free name of base.ext, base (1).ext, …; the source itself is never the
// output. Creates nothing and never fails.
std::filesystem::path outputLocation(const std::filesystem::path& source, bool isAiff, bool useSubfolder,
                                     bool overwrite);

// Lexically normalized absolute path, so two spellings of one place compare
// equal as text.
std::filesystem::path standardizedPath(const std::filesystem::path& path);

// True when any entry (file, folder, link, even a dangling one) is at path;
// false when that cannot be found out.
bool entryExists(const std::filesystem::path& path);

}  // namespace korvalt
