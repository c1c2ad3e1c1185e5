#pragma once
// The sources of every batch that runs or waits in this process. An output
// never replaces one of them: a re-run over a folder that holds both Pad.wav
// and Pad.aif must not turn either original into the other's round trip.

#include <filesystem>
#include <vector>

#include "batch/audio_files.h"
#include "engine/file_identity.h"

namespace korvalt {

// Registers sources for as long as it lives; by file identity, so any
// spelling of a path, a link or a linked folder leads to the same entry.
class BatchSources {
 public:
  explicit BatchSources(const std::vector<std::filesystem::path>& sources);
  explicit BatchSources(const std::vector<CollectedFile>& sources);
  ~BatchSources();
  BatchSources(const BatchSources&) = delete;
  BatchSources& operator=(const BatchSources&) = delete;

 private:
  void add(const std::filesystem::path& source);
  void registerAll();

  std::vector<FileIdentity> registered_;
};

// True while a living BatchSources holds the file. Safe from any thread.
bool isBatchSource(const FileIdentity& identity);

// The outputs a running batch has written, for as long as it lives: its later
// files count their names as taken, overwrite or not, so that no output of
// the batch replaces another.
class BatchOutputs {
 public:
  BatchOutputs() = default;
  ~BatchOutputs();
  BatchOutputs(const BatchOutputs&) = delete;
  BatchOutputs& operator=(const BatchOutputs&) = delete;

  // Registers the file at output (by identity) until this object goes.
  void add(const std::filesystem::path& output);

 private:
  std::vector<FileIdentity> registered_;
};

// True while a living BatchOutputs holds the file. Safe from any thread.
bool isBatchOutput(const FileIdentity& identity);

// A source or an output of a living batch: a file no output may replace.
bool isBatchFile(const FileIdentity& identity);

}  // namespace korvalt
