#pragma once
// Which of the locations a user hands in are audio files to convert.

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "engine/conversion_types.h"

namespace korvalt {

// Whether FLAC files are sources: never (unless FLAC is chosen as a format),
// only when named on their own (by content), or also inside folders, by the
// extension "flac", with the "FLAC" subfolders left out.
enum class FlacFiles { leftOut, whenNamed, collected };

// The lower-cased extensions of candidate files: "wav", "wave", "aif", "aiff", "aifc".
const std::vector<std::string>& supportedExtensions();

// Further extensions taken when RF64 and BW64 files are read: "rf64", "bw64".
const std::vector<std::string>& extraExtensions();

// Subfolders not searched inside a folder: the output subfolders "AIFF" and
// "WAV", compared exactly; where the file system ignores case, also the
// folder these names lead to ("aiff", which takes the outputs there).
const std::vector<std::string>& skippedFolderNames();

// True when the lower-cased extension of the name is supported.
bool hasSupportedExtension(const std::filesystem::path& path);

// The candidate files among locations, in their order: a file by its
// extension, a folder searched depth-first with each folder's entries in name
// order (nameOrderLess), without hidden entries, without its "AIFF" and "WAV"
// subfolders and without following links inside it. What does not exist or
// cannot be read is left out silently. Duplicates stay. With extra read,
// files named with extraExtensions are taken too.
std::vector<std::filesystem::path> collectAudioFiles(const std::vector<std::filesystem::path>& locations,
                                                     FlacFiles flac = FlacFiles::leftOut,
                                                     ExtraFormats extra = ExtraFormats::refused);

// Why location cannot be used as a batch's location: it does not exist (a
// dangling link included), or it cannot be read (a folder that cannot be
// listed, a file without read permission). An empty code when it can.
std::error_code locationError(const std::filesystem::path& location);

// One file of a batch and the folder location it was found in; root is empty
// for a file that was itself one of the locations.
struct CollectedFile {
  std::filesystem::path source;
  std::filesystem::path root;
  bool operator==(const CollectedFile&) const = default;
};

// How a file that is itself one of the locations is recognised: by its
// extension as inside folders, or also by its first bytes, so that a WAV
// file called take.raw is taken when it is named.
enum class NamedFiles { byExtension, byContent };

// The files collectAudioFiles finds, in the same order, each with its root.
// A folder below a location that is outputTree (by file identity) is not
// searched: it holds the outputs of earlier runs, not sources. A file named
// by content is recognised by the forms extra reads; with extra read, files
// named with extraExtensions are taken as the others are.
std::vector<CollectedFile> collectBatchFiles(const std::vector<std::filesystem::path>& locations, NamedFiles named,
                                             const std::filesystem::path& outputTree = {},
                                             ExtraFormats extra = ExtraFormats::refused,
                                             FlacFiles flac = FlacFiles::leftOut);

}  // namespace korvalt
