#pragma once
// The sources of every batch that runs or waits in this process. An output
// never replaces one of them: a re-run over a folder that holds both Pad.wav
// and Pad.aif must not turn either original into the other's round trip.

#include <filesystem>
#include <vector>

#include "audio_files.h"
#include "file_identity.h"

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

}  // namespace korvalt
