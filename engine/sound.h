#pragma once
// A sampled sound as every reader gives it and every writer fits it to its
// format: the samples' shape, loops, markers, instrument data, text and the
// chunks no writer carries. Values are kept as the source states them; each
// writer limits them to what its format can hold.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/chunk_entry.h"
#include "engine/chunk_walker.h"
#include "engine/sound_format.h"

namespace korvalt {

// How each sample is stored in the source.
struct SampleEncoding {
  std::int64_t bits = 0;            // significant bits
  std::int64_t containerBytes = 0;  // bytes one sample takes, 1 to 4; 4 or 8 for floating point
  ByteOrder byteOrder = ByteOrder::littleEndian;
  // IEEE 754 numbers of 32 or 64 bits (bits and containerBytes say which),
  // carried bit for bit; whole numbers otherwise.
  bool floatingPoint = false;
};

// Where the sample data lies in the source file.
struct SampleData {
  std::int64_t offset = -1;  // file offset of the first frame
  std::int64_t length = 0;   // bytes present from offset
  // The source never set the data's size; it runs to the end of the file.
  bool sizeUnset = false;
};

enum class LoopMode {
  forward,
  alternating,  // forward, then backward
  backward,
  unknown,  // a number the source's format does not define; see SoundLoop::storedMode
};

struct SoundLoop {
  std::uint64_t start = 0;  // the loop's first frame
  std::uint64_t end = 0;    // the frame after the loop's last one
  LoopMode mode = LoopMode::forward;
  // The number the source stores for the mode: a WAV loop type, an AIFF
  // play mode as an unsigned 16-bit number.
  std::uint32_t storedMode = 0;
  std::uint32_t playCount = 0;  // 0 for endlessly
  std::uint32_t number = 0;     // its place in the source, from 1: WAV smpl order, AIFF 1 sustain, 2 release
  std::int64_t id = 0;          // the WAV loop's cue id; 0 for AIFF
  std::string name;             // the loop's own name; empty for none
  // An AIFF loop's begin and end marker ids and the names of those markers
  // (of the last marker of each id, the one a reader of markers keeps).
  std::optional<std::int16_t> startMarker, endMarker;
  std::string startMarkerName, endMarkerName;
  // A marker the loop names is not in the file: start and end are 0.
  bool markersMissing = false;
};

// A WAV cue point or an AIFF marker.
struct SoundMarker {
  std::int64_t id = 0;           // the source's cue id or marker id
  std::uint64_t position = 0;    // the frame it stands before
  std::string name;              // its label or marker name; empty for none
  std::uint64_t regionLength = 0;  // frames of the region it starts; 0 for none
};

// A name or text the source attaches to a point by its id (a WAV labl or
// ltxt text). A writer names those it leaves out.
struct PointText {
  std::int64_t id = 0;
  std::string text;  // UTF-8
};

// The pitch of the recording as WAV smpl states it: a note and how far the
// recorded pitch lies above it.
struct RecordedPitch {
  std::uint32_t note = 0;
  std::uint32_t fraction = 0;  // 1/2^32 semitone above note
};

// Root key, tuning and playing range, as WAV inst and AIFF INST state them.
struct Instrument {
  std::int64_t rootKey = 0;
  std::int64_t detune = 0;  // cents that tune the sound to rootKey
  std::int64_t lowNote = 0, highNote = 0;
  std::int64_t lowVelocity = 0, highVelocity = 0;
  std::int64_t gain = 0;  // dB
};

// Which text field a text chunk or INFO entry fills.
enum class TextField {
  title,
  artist,
  copyright,
  comment,
};

struct SoundText {
  // UTF-8; empty when the source has none.
  std::string title, artist, copyright, comment;
  // Further texts of a field that say something else than the one kept, in
  // field order, then file order.
  std::vector<std::string> extra;
  // The chunks whose texts lost unreadable characters on reading, by id, in
  // field order.
  std::vector<std::string> junkDropped;

  std::string& operator[](TextField field);
  const std::string& operator[](TextField field) const;
};

inline constexpr TextField kTextFields[] = {TextField::title, TextField::artist, TextField::copyright,
                                            TextField::comment};

struct Sound {
  SoundFormat format = SoundFormat::wav;
  bool aifc = false;  // an AIFF source of the form type AIFC
  std::int64_t channels = 0;
  double sampleRate = 0.0;  // exactly as stored; a writer that needs a whole number rounds it
  SampleEncoding encoding;
  SampleData data;
  std::uint64_t frames = 0;  // the whole frames present, at most those declared
  std::vector<SoundLoop> loops;        // source order
  std::vector<SoundMarker> markers;    // file order; an AIFF loop's markers among them
  std::vector<PointText> pointTexts;   // file order
  std::optional<RecordedPitch> recordedPitch;
  std::optional<Instrument> instrument;
  SoundText text;
  // Chunks (and LIST or INFO entries) no writer carries, by name.
  std::vector<std::string> notCarried;
  std::vector<ChunkEntry> chunks;  // every top-level chunk in file order
  std::uint64_t chunksNotListed = 0;  // chunks past kMaxListedChunks
};

// Cents above the note: a pitch fraction counts 1/2^32 of a semitone.
std::int64_t pitchFractionCents(std::uint32_t fraction);

// The highest MIDI note and velocity.
inline constexpr std::int64_t kMaxMidi = 127;

// The note nearest to a recorded pitch (its note at most kMaxMidi) and
// the detune in cents that tunes the sound to that note.
struct NearestKey {
  std::int64_t rootKey = 0;
  std::int64_t detune = 0;
};
NearestKey nearestKey(const RecordedPitch& pitch);

}  // namespace korvalt
