#pragma once
// The source files the interop tests convert: sample data written by SoX,
// FFmpeg and libsndfile in many formats, and files with loops, cue points,
// markers and instrument data. One table for the generator and the tests.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/chunk_builder.h"

namespace korvalt::interop {

enum class Writer { sox, ffmpeg, sndfile, builder };
std::string writerName(Writer writer);

struct SampleSource {
  std::string name;  // file name in the sources folder
  Writer writer;
  bool wav;      // RIFF/WAVE; otherwise FORM
  int bits;      // significant bits of a sample
  int channels;
  std::uint32_t rate;
  std::uint32_t frames;
  // AIFF-C compression type ("" for plain AIFF); for WAV built byte by byte
  // the container bytes of an extensible fmt chunk (0 = plain, by bits).
  std::string compression;
  int wavContainerBytes = 0;
  // Written to a pipe, so that no size could be set afterwards.
  bool streamed = false;
};

const std::vector<SampleSource>& sampleSources();
inline void PrintTo(const SampleSource& s, std::ostream* os) { *os << s.name; }

// Loop modes as both formats know them.
enum class LoopMode { forward, alternating, backward };

struct WavLoopSpec {
  std::uint32_t type;  // smpl loop type: 0 forward, 1 alternating, 2 backward, other unknown
  std::uint32_t start;
  std::uint32_t end;  // inclusive, as stored in smpl
  std::uint32_t playCount = 0;
};

struct WavInstSpec {
  std::uint8_t unshiftedNote;
  std::int8_t fineTune;
  std::int8_t gain;
  std::uint8_t lowNote, highNote, lowVelocity, highVelocity;
};

struct AiffLoopSpec {
  std::int16_t playMode = 0, begin = 0, end = 0;
};

struct AiffInstSpec {
  std::int8_t baseNote, detune, lowNote, highNote, lowVelocity, highVelocity;
  std::int16_t gain;
  AiffLoopSpec sustain, release;
};

// What a loop looks like to a user: its mode and the frames it spans, end
// exclusive (the AIFF end marker's position, libsndfile's end in both formats).
struct ViewLoop {
  LoopMode mode;
  std::uint32_t start;
  std::uint32_t end;
  bool operator==(const ViewLoop&) const = default;
};

// The sampler metadata of a file in terms both formats share.
struct MetaView {
  bool hasInstrument = false;
  int pitchCents = 0;  // the recorded pitch: 100 × MIDI note + cents
  int gain = 0;
  int lowNote = 0, highNote = 127, lowVelocity = 1, highVelocity = 127;
  std::vector<ViewLoop> loops;
  std::vector<std::uint32_t> cues;  // positions in file order
  bool operator==(const MetaView&) const = default;
};
std::string describe(const MetaView& view);

struct MetadataSource {
  std::string name;
  Writer writer = Writer::builder;  // builder or sndfile
  bool wav = true;
  int bits = 16, channels = 1;
  std::uint32_t rate = 44100;
  std::uint32_t frames = 0;
  std::string compression;  // AIFF-C type or ""

  // WAV side
  bool hasSmpl = false;
  std::uint32_t unityNote = 60, pitchFraction = 0;
  std::vector<WavLoopSpec> wavLoops;
  std::optional<WavInstSpec> wavInst;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> wavCues;  // id, frame
  std::uint32_t extraDataBytes = 0;  // bytes after the last whole frame

  // AIFF side
  std::vector<test::TestMarker> markers;
  std::optional<AiffInstSpec> aiffInst;
  double aiffRate = 0;  // a rate that is not whole; 0 = rate
  std::uint32_t declaredFrames = 0;  // COMM frames when more than are present; 0 = frames

  // What the first conversion reports and what libsndfile then reads back.
  std::vector<std::string> warnings;
  MetaView expected;
  std::uint32_t expectedRate = 0;  // 0 = rate
  std::uint32_t expectedFrames = 0;  // 0 = frames
  // True when the source's own metadata survives both hops unchanged.
  bool lossless = false;
  // What the way back gives where it differs from expected.
  std::optional<MetaView> roundTrip;
};

const std::vector<MetadataSource>& metadataSources();
inline void PrintTo(const MetadataSource& s, std::ostream* os) { *os << s.name; }

// A position and the name standing there: a cue point's label, a marker's name.
struct NamedPosition {
  std::uint32_t position = 0;
  std::string name;
  bool operator==(const NamedPosition&) const = default;
};
inline void PrintTo(const NamedPosition& n, std::ostream* os) { *os << n.position << " '" << n.name << "'"; }

// Title, artist, copyright and comment as libsndfile reads them.
struct TextFields {
  std::string title, artist, copyright, comment;
  bool operator==(const TextFields&) const = default;
};
inline void PrintTo(const TextFields& t, std::ostream* os) {
  *os << "{'" << t.title << "', '" << t.artist << "', '" << t.copyright << "', '" << t.comment << "'}";
}

// Files with names and text, as the peers and the builder write them, and
// what libsndfile reads from them and from their conversions with the names
// and texts kept. Names and texts are the bytes in the file: UTF-8 in WAV,
// Mac OS Roman in AIFF; libsndfile lists an AIFF file's markers (from its
// parse log when the file has INST) and a WAV file's labelled cue points.
struct TextSource {
  std::string name;
  Writer writer = Writer::builder;
  bool wav = true;
  std::uint32_t frames = 1000;
  std::vector<NamedPosition> names;  // in the source
  TextFields texts;
  std::vector<NamedPosition> convertedNames;  // in the output of korvalt-convert --keep-text
  TextFields convertedTexts;
  std::vector<std::string> warnings;
  // After converting the output back: the source's names and texts, unless
  // given here.
  std::optional<std::vector<NamedPosition>> roundTripNames;
  std::optional<TextFields> roundTripTexts;
};
const std::vector<TextSource>& textSources();
inline void PrintTo(const TextSource& s, std::ostream* os) { *os << s.name; }

// Files that peers write and the converter refuses, with the message it gives.
struct RefusedSource {
  std::string name;
  Writer writer;
  std::string message;
};
const std::vector<RefusedSource>& refusedSources();
inline void PrintTo(const RefusedSource& s, std::ostream* os) { *os << s.name; }

// Writes every source into folder (replacing what is there). Sources whose
// writer is not installed are left out, with "<name>.missing" saying why.
// Returns false (with a message on stderr) when a peer failed.
bool writeSources(const std::filesystem::path& folder);

// The folder the generator wrote, checked to be complete.
std::filesystem::path sourcesFolder();
// The path of one source, or the reason it is absent ("" when present).
std::string sourceMissing(const std::string& name);

// The random sample bytes of a source, as raw little-endian integers of
// (bits + 7) / 8 bytes (8-bit: unsigned for WAV, signed for AIFF).
test::Bytes rawSamples(const std::string& name, int bits, int channels, std::uint32_t frames, bool unsigned8);

}  // namespace korvalt::interop
