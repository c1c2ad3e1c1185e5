#pragma once
// What a sample file carries, read without converting it: its format, loops,
// markers, instrument data, text and chunks, and what a conversion would say.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/chunk_entry.h"
#include "engine/conversion_types.h"
#include "engine/sound_format.h"

namespace korvalt {

struct LoopDescription {
  std::uint64_t start = 0;  // the first frame of the loop
  std::uint64_t end = 0;    // the frame after the loop's last one
  // The WAV loop type (0 forward, 1 alternating, 2 backward), or the AIFF
  // play mode mapped to those (1 forward, 2 alternating); others as they are.
  std::uint32_t type = 0;
  std::optional<std::string> typeName;  // "forward", "alternating", "backward" for the known types
  std::uint32_t playCount = 0;          // 0 for endlessly, and for every AIFF loop
  bool operator==(const LoopDescription&) const = default;
};

// A WAV cue point or an AIFF marker.
struct MarkerDescription {
  std::int64_t id = 0;
  std::uint64_t position = 0;        // the frame it stands before
  std::optional<std::string> name;   // the cue point's label, the marker's name
  bool operator==(const MarkerDescription&) const = default;
};

struct InstrumentDescription {
  std::int64_t rootKey = 0;
  std::int64_t fineTune = 0;  // cents
  // From a WAV file's inst chunk or the AIFF INST chunk; absent for a WAV
  // file with smpl alone.
  std::optional<std::int64_t> gain;  // dB
  std::optional<std::int64_t> lowNote, highNote, lowVelocity, highVelocity;
  bool operator==(const InstrumentDescription&) const = default;
};

// LIST/INFO INAM, IART, ICOP, ICMT, or the AIFF NAME, AUTH, "(c) " and ANNO
// chunks (with the COMT comments); absent when empty.
struct TextDescription {
  std::optional<std::string> title, artist, copyright, comment;
  bool operator==(const TextDescription&) const = default;
};

struct FileDescription {
  std::filesystem::path path;
  std::string format;  // "WAV", "AIFF" or "AIFF-C"; empty when the file could not be read
  std::optional<SoundFormat> container;  // absent when the file could not be read
  std::int64_t channels = 0;
  std::int64_t bitsPerSample = 0;
  bool floatingPoint = false;  // IEEE 754 samples of bitsPerSample bits
  std::string form;            // "RF64", "BW64" or "RIFX" for those forms of WAV; empty for RIFF and FORM
  // The encoding of a file Korvalt does not convert, when it is one it names
  // ("IMA ADPCM (format tag 17)"); empty otherwise.
  std::string encoding;
  double sampleRate = 0.0;
  std::uint64_t frames = 0;  // the whole frames a conversion would carry
  std::vector<LoopDescription> loops;
  std::vector<MarkerDescription> markers;
  std::optional<InstrumentDescription> instrument;
  TextDescription text;
  std::vector<ChunkEntry> chunks;
  std::uint64_t chunksNotListed = 0;  // chunks past the listed ones
  // What a conversion would say, without and with names and text kept.
  std::vector<std::string> warnings;
  std::vector<std::string> warningsKeepingText;
  // Why the file cannot be read or converted; what was read before stays.
  std::optional<std::string> error;
  std::optional<std::string> errorCode;  // the error's identifier (errorCode)
};

// Reads source as a conversion would; never fails: a failure is its error.
// A file only extra formats convert is described either way; without them
// its error is the one converting it would give.
FileDescription describeFile(const std::filesystem::path& source, ExtraFormats extra = ExtraFormats::refused);

}  // namespace korvalt
