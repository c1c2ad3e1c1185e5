#pragma once
// Runs korvalt-convert and reads what it reports; snapshots of folders to
// prove that sources stay untouched and nothing is left behind.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/interop/process.h"
#include "tests/support/chunk_builder.h"

namespace korvalt::interop {

std::filesystem::path converterPath();

// korvalt-convert with these arguments.
RunResult runConverter(const std::vector<std::string>& arguments, const RunOptions& options = {});

// One file's part of the report on standard output.
struct ReportEntry {
  bool converted = false;
  std::string source;   // the source's name
  std::string output;   // the output's name (converted only)
  std::string summary;  // between the brackets (converted only)
  std::string message;  // the reason (failed only)
  std::vector<std::string> warnings;
};

// The entries in order; a line that fits no pattern becomes a failed entry
// whose message says so, so that a test sees it.
std::vector<ReportEntry> parseReport(const std::string& out);

// The bytes of every regular file below folder, by path.
std::map<std::filesystem::path, test::Bytes> snapshot(const std::filesystem::path& folder);

// Entries below folder whose name starts with a dot: leftover temporary files.
std::vector<std::filesystem::path> hiddenEntries(const std::filesystem::path& folder);

// Chunks of a RIFF (little-endian) or FORM (big-endian) file, read without
// the engine: identifier, offset of the data, declared size.
struct FileChunk {
  std::string id;
  std::uint64_t dataOffset;
  std::uint32_t size;
};
std::vector<FileChunk> listChunks(const test::Bytes& file);
// Why the container does not add up (its size field, the chunk walk, the
// pad bytes); empty when it does.
std::string structureProblem(const test::Bytes& file);
// The data of the last chunk with this identifier (nullopt when there is none).
std::optional<test::Bytes> chunkData(const test::Bytes& file, const std::string& id);

}  // namespace korvalt::interop
