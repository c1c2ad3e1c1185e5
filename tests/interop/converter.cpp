/*
 * Starts the converter program, turns its text report into entries, and inspects folders and
 * chunked audio files by reading them directly. The file checks share one chunk walk: listChunks
 * steps from header to header without checking that the data fits, so structureProblem and
 * chunkData each deal with a last chunk that runs past the end.
 */
#include "tests/interop/converter.h"

#include <sstream>

#include "tests/support/temp_dir.h"

#ifndef KORVALT_CONVERT
#define KORVALT_CONVERT "korvalt-convert"
#endif

namespace korvalt::interop {

namespace fs = std::filesystem;

fs::path converterPath() { return fs::path(KORVALT_CONVERT); }

RunResult runConverter(const std::vector<std::string>& arguments, const RunOptions& options) {
  std::vector<std::string> argv{converterPath().string()};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return runProgram(argv, options);
}

std::vector<ReportEntry> parseReport(const std::string& out) {
  static const std::string kWarning = "   \xE2\x9A\xA0\xEF\xB8\x8E ";
  static const std::string kFailed = "\xE2\x9C\x97 ";
  std::vector<ReportEntry> entries;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    // A warning belongs to the entry above it; one that comes before any entry falls through and
    // becomes an entry of its own.
    if (line.rfind(kWarning, 0) == 0 && !entries.empty()) {
      entries.back().warnings.push_back(line.substr(kWarning.size()));
      continue;
    }
    ReportEntry entry;
    if (line.rfind(kFailed, 0) == 0) {
      const std::string rest = line.substr(kFailed.size());
      // Only the first ": " splits, so a message with further colons stays whole. Without one,
      // source and message both hold the full rest.
      const auto colon = rest.find(": ");
      entry.source = rest.substr(0, colon);
      entry.message = colon == std::string::npos ? rest : rest.substr(colon + 2);
    } else if (const auto arrow = line.find(" => "); arrow != std::string::npos && line.back() == ']') {
      // For "a.wav => a.aif  [16-bit]" arrow is 5 and bracket 14, so output takes 5 characters
      // from 9 and summary 6 from 17. Without a bracket, output runs to the end of the line and
      // the entry counts as failed.
      const auto bracket = line.find("  [", arrow);
      entry.converted = bracket != std::string::npos;
      entry.source = line.substr(0, arrow);
      entry.output = line.substr(arrow + 4, bracket - arrow - 4);
      if (entry.converted) entry.summary = line.substr(bracket + 3, line.size() - bracket - 4);
    } else {
      entry.message = "unexpected report line: " + line;
    }
    entries.push_back(entry);
  }
  return entries;
}

std::map<fs::path, test::Bytes> snapshot(const fs::path& folder) {
  std::map<fs::path, test::Bytes> files;
  std::error_code ec;
  // With the error code, a folder that cannot be opened gives an empty map, and a failed step ends
  // the walk with the files found so far.
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (it->is_regular_file(ec)) files[it->path()] = test::readFile(it->path());
  }
  return files;
}

std::vector<fs::path> hiddenEntries(const fs::path& folder) {
  std::vector<fs::path> hidden;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (it->path().filename().string().front() == '.') hidden.push_back(it->path());
  }
  return hidden;
}

std::vector<FileChunk> listChunks(const test::Bytes& file) {
  std::vector<FileChunk> chunks;
  if (file.size() < 12) return chunks;
  const bool big = file[0] == 'F';
  auto u32 = [&](std::uint64_t at) {
    const std::uint32_t b0 = file[at], b1 = file[at + 1], b2 = file[at + 2], b3 = file[at + 3];
    return big ? (b0 << 24 | b1 << 16 | b2 << 8 | b3) : (b3 << 24 | b2 << 16 | b1 << 8 | b0);
  };
  std::uint64_t p = 12;
  // A tail shorter than a chunk header is not listed. The 64-bit position keeps a huge declared
  // size from wrapping.
  while (p + 8 <= file.size()) {
    const std::uint32_t size = u32(p + 4);
    chunks.push_back({std::string(file.begin() + static_cast<std::ptrdiff_t>(p),
                                  file.begin() + static_cast<std::ptrdiff_t>(p + 4)),
                      p + 8, size});
    // Odd data is followed by a pad byte that size leaves out: a 5-byte chunk at 12 puts the next
    // at 26.
    p += 8 + std::uint64_t{size} + (size & 1);
  }
  return chunks;
}

std::string structureProblem(const test::Bytes& file) {
  if (file.size() < 12) return "shorter than a container header";
  const bool big = file[0] == 'F';
  const std::uint32_t b4 = file[4], b5 = file[5], b6 = file[6], b7 = file[7];
  const std::uint64_t declared = big ? (b4 << 24 | b5 << 16 | b6 << 8 | b7) : (b7 << 24 | b6 << 16 | b5 << 8 | b4);
  // The size field does not count its own 8-byte header, so a 100-byte file declares 92.
  if (declared + 8 != file.size()) {
    return "the container size says " + std::to_string(declared + 8) + " bytes, the file has " +
           std::to_string(file.size());
  }
  std::uint64_t end = 12;
  for (const auto& c : listChunks(file)) {
    end = c.dataOffset + c.size + (c.size & 1);
    if ((c.size & 1) != 0 && end <= file.size() && file[end - 1] != 0) return "a pad byte after " + c.id + " is not 0";
  }
  // Catches both leftover bytes after the last chunk and a chunk that reaches beyond the file.
  if (end != file.size()) {
    return "the chunks end at " + std::to_string(end) + ", the file at " + std::to_string(file.size());
  }
  return {};
}

std::optional<test::Bytes> chunkData(const test::Bytes& file, const std::string& id) {
  std::optional<test::Bytes> found;
  for (const auto& c : listChunks(file)) {
    if (c.id != id) continue;
    // Data cut off by the end of the file is returned as far as it goes. Later matches overwrite
    // earlier ones, so the last wins.
    const std::uint64_t end = std::min<std::uint64_t>(file.size(), c.dataOffset + c.size);
    found = test::Bytes(file.begin() + static_cast<std::ptrdiff_t>(c.dataOffset),
                        file.begin() + static_cast<std::ptrdiff_t>(end));
  }
  return found;
}

}  // namespace korvalt::interop
