#pragma once
// What korvalt-convert --info prints for each file: a readable block, or one
// JSON array for all files with --json. Both are written piece by piece, so
// that a long text is never copied whole.

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "batch/file_description.h"
#include "engine/conversion_options.h"

namespace korvalt::cli {

// The block of one file: its path, then one indented line per fact and the
// warnings of a conversion without and with --keep-text, ending in a line
// feed; a file that cannot be read gets a failure line instead.
void writeInfoText(std::ostream& out, const FileDescription& file);
std::string infoText(const FileDescription& file);

// The JSON array of every file, two blanks a level, ending in a line feed.
// Keys a file has nothing for are left out; "warnings" holds those of a
// conversion with the options, which keep names and text with --keep-text.
// Text that is not UTF-8 has its bad bytes replaced by U+FFFD.
std::string infoJson(const std::vector<FileDescription>& files, const ConversionOptions& options);

// The same array an entry at a time: the file of the given index (0 opens
// the array), its texts moved into the entry; then the end after count files.
void writeInfoJsonEntry(std::ostream& out, std::size_t index, FileDescription file, const ConversionOptions& options);
void writeInfoJsonEnd(std::ostream& out, std::size_t count);

}  // namespace korvalt::cli
