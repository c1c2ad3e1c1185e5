#pragma once
// What korvalt-convert --json prints for a conversion: one JSON array with an
// object per file, in the order of the report lines, written as each file's
// report arrives.

#include <cstddef>
#include <filesystem>
#include <map>
#include <ostream>
#include <vector>

#include "batch/audio_files.h"
#include "batch/report_line.h"

namespace korvalt::cli {

// The paths of a run as the user spelled them: a source below a folder given
// as "in" is "in/sub/take.wav", not its absolute path, and so is an output
// beside it or below an output folder given as a relative path.
class GivenPaths {
 public:
  // The paths as given and their absolute forms, in the same order; the
  // output folder as given and absolute, both empty when there is none.
  GivenPaths(const std::vector<std::filesystem::path>& given, const std::vector<std::filesystem::path>& absolute,
             std::filesystem::path outputDir, std::filesystem::path absoluteOutputDir);

  // The file's source as the user spelled it.
  std::filesystem::path source(const CollectedFile& file) const;
  // An output of the file, written at output (absolute), spelled alike.
  std::filesystem::path output(const CollectedFile& file, const std::filesystem::path& output) const;

 private:
  std::map<std::filesystem::path, std::filesystem::path> given_;  // by absolute path
  std::filesystem::path outputDir_;
  std::filesystem::path absoluteOutputDir_;
};

// The entry of one file's report (index 0 opens the array): "source",
// "output", "summary", "warnings" with "warningCodes", "skipped", "error" with
// "errorCode"; the keys a file has nothing for are left out.
void writeRunJsonEntry(std::ostream& out, std::size_t index, const std::filesystem::path& source,
                       const FileReport& report, const std::filesystem::path& output);
// The end of the array after count entries.
void writeRunJsonEnd(std::ostream& out, std::size_t count);

}  // namespace korvalt::cli
