#pragma once
// The types every conversion shares: its progress report, how it is
// cancelled and what it produced.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace korvalt {

// Whether marker names, cue labels and the title, artist, copyright and
// comment texts are carried over.
enum class NamesAndText {
  dropped,
  kept,
};

// Whether floating-point samples and the RF64, BW64 and RIFX containers are
// read, or refused as files of other encodings are.
enum class ExtraFormats {
  refused,
  read,
};

// Told the written fraction (0.0 to 1.0) of the current file's sample data.
using ProgressCallback = std::function<void(double)>;

// Thrown by a progress callback to stop the running conversion; the writer
// removes its temporary file and the batch lets it pass.
struct ConversionCancelled {};

// Thrown by runConversion, before anything is written, when the choices skip
// existing outputs and the output's name is taken.
struct OutputExists {
  std::filesystem::path output;  // the entry at the output's name
};

// What a conversion of a file would carry and report, found without writing.
struct ConversionPreview {
  std::string summary;                // the summary of the file it would write
  std::vector<std::string> warnings;  // as the conversion would give them
  std::uint64_t frames = 0;           // the whole frames it would carry
};

struct ConversionResult {
  std::filesystem::path outputURL;    // where the output was written
  std::string summary;                // one line describing the written file
  std::vector<std::string> warnings;  // one finished sentence each, in the order met
};

}  // namespace korvalt
