#pragma once
// Where a batch puts its outputs when they go below a folder of the user's
// choice instead of beside their sources.

#include <filesystem>

#include "batch/audio_files.h"

namespace korvalt {

// The folder that takes the output of file below tree: a file found in a
// folder location keeps its folders below that location (F/sub/x.wav goes to
// tree/sub), a file that was itself a location goes to tree.
std::filesystem::path outputFolderInTree(const CollectedFile& file, const std::filesystem::path& tree);

}  // namespace korvalt
