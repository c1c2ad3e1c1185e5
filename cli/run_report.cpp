/*
 * Turns a run's absolute paths back into the user's spelling and writes each file's report as one
 * entry of a JSON array. GivenPaths holds a map from absolute to given path, which source() looks
 * up; output() respells against the output folder, or, without one, against what source() returns.
 * The write functions take paths as they are handed in and pass the index or the final count on to
 * the array helpers.
 */
#include "cli/run_report.h"

#include <utility>

#include "cli/json_array.h"
#include "platform/path_text.h"

namespace korvalt::cli {

namespace {

// path spelled from given instead of from base when it lies below base.
std::filesystem::path spelledFrom(const std::filesystem::path& path, const std::filesystem::path& base,
                                  const std::filesystem::path& given) {
  if (base.empty()) return path;
  const std::filesystem::path relative = path.lexically_relative(base);
  // Empty means the two paths cannot be related, a leading ".." that path lies outside base; both
  // keep it absolute. With base /w/in given as "in", /w/in/sub/a.wav becomes in/sub/a.wav.
  if (relative.empty() || *relative.begin() == "..") return path;
  if (relative == ".") return given;
  return given.empty() ? relative : given / relative;
}

}  // namespace

GivenPaths::GivenPaths(const std::vector<std::filesystem::path>& given,
                       const std::vector<std::filesystem::path>& absolute, std::filesystem::path outputDir,
                       std::filesystem::path absoluteOutputDir)
    : outputDir_(std::move(outputDir)), absoluteOutputDir_(std::move(absoluteOutputDir)) {
  // emplace keeps the first spelling when two given paths share an absolute form.
  for (std::size_t i = 0; i < given.size() && i < absolute.size(); ++i) given_.emplace(absolute[i], given[i]);
}

std::filesystem::path GivenPaths::source(const CollectedFile& file) const {
  // Without a root the file's own path is the key, and the given spelling comes back whole.
  const std::filesystem::path& location = file.root.empty() ? file.source : file.root;
  const auto found = given_.find(location);
  if (found == given_.end()) return file.source;
  return spelledFrom(file.source, location, found->second);
}

std::filesystem::path GivenPaths::output(const CollectedFile& file, const std::filesystem::path& output) const {
  if (!absoluteOutputDir_.empty()) return spelledFrom(output, absoluteOutputDir_, outputDir_);
  return spelledFrom(output, file.source.parent_path(), source(file).parent_path());
}

void writeRunJsonEntry(std::ostream& out, std::size_t index, const std::filesystem::path& source,
                       const FileReport& report, const std::filesystem::path& output) {
  Json entry;
  entry["source"] = pathText(source);
  if (!output.empty()) entry["output"] = pathText(output);
  if (report.converted) {
    entry["summary"] = report.summary;
    entry["warnings"] = report.warnings;
    entry["warningCodes"] = warningCodes(report.warnings);
  }
  entry["skipped"] = report.skipped;
  // Only a file neither converted nor skipped gets error keys.
  if (!report.converted && !report.skipped) {
    entry["error"] = report.error;
    entry["errorCode"] = report.errorCode.empty() ? "unknown" : report.errorCode;
  }
  writeJsonArrayEntry(out, index, entry);
}

void writeRunJsonEnd(std::ostream& out, std::size_t count) { writeJsonArrayEnd(out, count); }

}  // namespace korvalt::cli
