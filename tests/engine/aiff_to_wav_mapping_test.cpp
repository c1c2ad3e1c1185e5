/*
 * Tests how AIFF markers and instrument data become the records for the WAV smpl, inst and cue
 * chunks. The tests fill an AiffInfo, run mapAiffMetadata on it and serialise the result with the
 * production chunk writers in written(). decodeSmpl and decodeCue then parse those bytes with a
 * small reader of their own, so expectations are stated as stored values, not as internal records.
 * Warnings are compared as exact text and in order, and two of the table tests also check
 * summaryOf against the same cases.
 */
#include "engine/aiff_to_wav_mapping.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "engine/wav_metadata_chunks.h"

namespace korvalt {
namespace {

// The mapping's records as the writer puts them into the file.
struct WrittenChunks {
  std::optional<Bytes> smplData;
  std::optional<Bytes> instData;
  std::optional<Bytes> cueData;
};

// A chunk stays unset when its record is absent, and the cue chunk also when there are no points,
// so a test can tell a chunk that is not written from one with a count of zero.
WrittenChunks written(const WavMetadata& meta) {
  WrittenChunks chunks;
  if (meta.sampler) chunks.smplData = smplChunkData(*meta.sampler, meta.samplePeriod);
  if (meta.instrument) chunks.instData = instChunkData(*meta.instrument);
  if (!meta.cuePoints.empty()) chunks.cueData = cueChunkData(meta.cuePoints);
  return chunks;
}

using Strings = std::vector<std::string>;

// Reads the chunk data back field by field, independently of the writer.
class LittleEndianReader {
 public:
  explicit LittleEndianReader(const Bytes& bytes) : bytes_(bytes) {}
  std::uint32_t u32() {
    // A short read fails the test without throwing. Moving to the end makes atEnd() true, which
    // stops the record loops in the decoders, so a damaged count cannot keep them running.
    if (pos_ + 4 > bytes_.size()) {
      ADD_FAILURE() << "read past the end at " << pos_;
      pos_ = bytes_.size();
      return 0;
    }
    std::uint32_t v = 0;
    // The highest byte is stored last, so it is taken first and shifted up: 2C 01 00 00 gives
    // 0x0000012C, which is 300.
    for (int i = 3; i >= 0; --i) v = (v << 8) | bytes_[pos_ + static_cast<std::size_t>(i)];
    pos_ += 4;
    return v;
  }
  std::string code() {
    std::string s;
    for (int i = 0; i < 4 && pos_ < bytes_.size(); ++i) s += static_cast<char>(bytes_[pos_++]);
    return s;
  }
  bool atEnd() const { return pos_ == bytes_.size(); }

 private:
  const Bytes& bytes_;
  std::size_t pos_ = 0;
};

// type is 0 for a forward and 1 for an alternating loop. end is the last frame played, so markers
// at 100 and 200 give start 100 and end 199.
struct SmplLoopRecord {
  std::uint32_t type, start, end;
  bool operator==(const SmplLoopRecord&) const = default;
};

struct DecodedSmpl {
  std::uint32_t samplePeriod = 0, unityNote = 0, pitchFraction = 0;
  std::vector<SmplLoopRecord> loops;
};

// Returns the fields that vary between cases and checks the fixed ones on the spot. The reads must
// stay in file order, since a field is located solely by the reads before it.
DecodedSmpl decodeSmpl(const Bytes& data) {
  LittleEndianReader r(data);
  DecodedSmpl out;
  EXPECT_EQ(r.u32(), 0u);  // manufacturer
  EXPECT_EQ(r.u32(), 0u);  // product
  out.samplePeriod = r.u32();
  out.unityNote = r.u32();
  out.pitchFraction = r.u32();
  EXPECT_EQ(r.u32(), 0u);  // SMPTE format
  EXPECT_EQ(r.u32(), 0u);  // SMPTE offset
  const std::uint32_t count = r.u32();
  EXPECT_EQ(r.u32(), 0u);  // sampler data size
  // Nine 32-bit fields make the header and six make a loop, so two loops need 84 bytes.
  EXPECT_EQ(data.size(), 36u + 24u * count);
  for (std::uint32_t k = 0; k < count && !r.atEnd(); ++k) {
    EXPECT_EQ(r.u32(), k);  // cue point identifier
    SmplLoopRecord loop{};
    loop.type = r.u32();
    loop.start = r.u32();
    loop.end = r.u32();
    EXPECT_EQ(r.u32(), 0u);  // fraction
    EXPECT_EQ(r.u32(), 0u);  // play count: endless
    out.loops.push_back(loop);
  }
  EXPECT_TRUE(r.atEnd());
  return out;
}

// Cue point positions in order; checks ids 1, 2, 3 … and the fixed fields.
std::vector<std::uint32_t> decodeCue(const Bytes& data) {
  LittleEndianReader r(data);
  const std::uint32_t count = r.u32();
  EXPECT_EQ(data.size(), 4u + 24u * count);
  std::vector<std::uint32_t> positions;
  for (std::uint32_t i = 0; i < count && !r.atEnd(); ++i) {
    EXPECT_EQ(r.u32(), i + 1);
    const std::uint32_t position = r.u32();
    EXPECT_EQ(r.code(), "data");
    EXPECT_EQ(r.u32(), 0u);
    EXPECT_EQ(r.u32(), 0u);
    EXPECT_EQ(r.u32(), position);  // sample offset
    positions.push_back(position);
  }
  EXPECT_TRUE(r.atEnd());
  return positions;
}

// The note and velocity values are valid, so they cause no clamping of their own. An AiffLoop is
// given as play mode, begin marker id and end marker id; an empty one means no loop.
AiffInstrument instrument(AiffLoop sustain, AiffLoop release = {}, std::int16_t gain = 0) {
  AiffInstrument inst;
  inst.baseNote = 60;
  inst.highNote = 127;
  inst.lowVelocity = 1;
  inst.highVelocity = 127;
  inst.gain = gain;
  inst.sustainLoop = sustain;
  inst.releaseLoop = release;
  return inst;
}

std::vector<AiffMarker> markers(std::initializer_list<std::pair<std::int16_t, std::uint32_t>> idAndPosition) {
  std::vector<AiffMarker> out;
  for (const auto& [id, position] : idAndPosition) out.push_back({id, position, "m" + std::to_string(id)});
  return out;
}

struct LoopCase {
  const char* name;
  // Limit for positions: a marker exactly at this value can still be a cue point, one beyond it is
  // dropped, and loop markers beyond it are pulled back to it.
  std::uint32_t framesUsed;
  std::vector<AiffMarker> markers;
  std::optional<AiffInstrument> inst;
  std::vector<SmplLoopRecord> loops;  // expected; no `smpl` chunk without inst
  std::vector<std::uint32_t> cues;    // expected positions; no `cue ` chunk when empty
  Strings warnings;
};

// Markers that a written loop refers to are taken out of the cue points; those left over keep
// their order in the list and are not sorted by position. A loop that is switched off or skipped
// claims nothing, so its markers can still become cue points.
TEST(MapAiffMetadata, LoopsAndCuePoints) {
  // With 4000 frames, a loop from 100 to 5000 is cut to 4000 and stored as 100 to 3999. For a
  // repeated id the loop takes the last marker, so 300 wins over 100, and neither marker with that
  // id becomes a cue point. If no loop uses the id, both do.
  const LoopCase cases[] = {
      {"nothing", 4000, {}, std::nullopt, {}, {}, {}},
      {"markers only", 4000, markers({{5, 100}, {3, 200}, {9, 5000}, {1, 4000}, {5, 0}}), std::nullopt, {},
       {100, 200, 4000, 0}, {}},
      {"no loops played: every marker a cue point", 4000, markers({{1, 100}, {2, 200}}),
       instrument({0, 1, 2}, {0, 1, 2}), {}, {100, 200}, {}},
      {"sustain loop", 4000, markers({{1, 100}, {2, 200}}), instrument({1, 1, 2}), {{0, 100, 199}}, {}, {}},
      {"sustain and alternating release", 4000, markers({{1, 100}, {2, 200}, {3, 300}}),
       instrument({1, 1, 2}, {2, 1, 2}), {{0, 100, 199}, {1, 100, 199}}, {300}, {}},
      {"no markers at all", 4000, {}, instrument({1, 1, 2}), {}, {},
       {"Sustain loop: the associated markers are missing – skipped."}},
      {"end marker missing", 4000, markers({{1, 100}, {3, 300}}), instrument({1, 1, 2}), {}, {100, 300},
       {"Sustain loop: the associated markers are missing – skipped."}},
      {"begin marker missing from the release loop", 4000, markers({{2, 200}}), instrument({0, 0, 0}, {2, 1, 2}), {},
       {200}, {"Release loop: the associated markers are missing – skipped."}},
      {"empty loop", 4000, markers({{1, 500}, {2, 500}}), instrument({1, 1, 2}), {}, {500, 500},
       {"Sustain loop is invalid (start 500, end 500) – skipped."}},
      {"backward loop", 4000, markers({{1, 600}, {2, 500}}), instrument({0, 0, 0}, {1, 1, 2}), {}, {600, 500},
       {"Release loop is invalid (start 600, end 500) – skipped."}},
      {"positions past the frames used", 4000, markers({{1, 100}, {2, 5000}, {3, 5000}, {4, 4000}, {5, 4001}}),
       instrument({1, 1, 2}), {{0, 100, 3999}}, {4000}, {}},
      {"both markers past the frames used", 4000, markers({{1, 4500}, {2, 5000}}), instrument({1, 1, 2}), {}, {},
       {"Sustain loop is invalid (start 4000, end 4000) – skipped."}},
      {"duplicate id used by a loop: the last wins", 4000, markers({{1, 100}, {1, 300}, {2, 400}, {7, 50}}),
       instrument({1, 1, 2}), {{0, 300, 399}}, {50}, {}},
      {"duplicate id unused: both cue points", 4000, markers({{1, 100}, {2, 400}, {3, 100}, {3, 300}}),
       instrument({1, 1, 2}), {{0, 100, 399}}, {100, 300}, {}},
      {"unknown play modes", 4000, markers({{1, 10}, {2, 20}, {3, 30}}), instrument({-1, 1, 2}, {3, 2, 3}),
       {{0, 10, 19}, {0, 20, 29}}, {},
       {"Sustain loop: unknown play mode -1 – converted to a forward loop.",
        "Release loop: unknown play mode 3 – converted to a forward loop."}},
      {"warnings in order: sustain, release, gain", 4000, markers({{1, 10}, {2, 10}}),
       instrument({1, 1, 2}, {1, 1, 9}, 200), {}, {10, 10},
       {"Sustain loop is invalid (start 10, end 10) – skipped.",
        "Release loop: the associated markers are missing – skipped.",
        "A gain of 200 dB does not fit into the WAV inst chunk – clamped."}},
      {"negative marker ids", 4000, markers({{-32768, 0}, {-1, 4000}}), instrument({1, -32768, -1}), {{0, 0, 3999}}, {},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AiffInfo info;
    info.markers = c.markers;
    info.instrument = c.inst;
    // An entry already in the list shows that the mapping appends and keeps what the caller
    // collected before.
    Strings warnings{"earlier warning"};
    const WavMetadata meta = mapAiffMetadata(info, c.framesUsed, 44100, warnings);
    const WrittenChunks chunks = written(meta);
    const MetadataSummary summary = summaryOf(meta);

    Strings expectedWarnings{"earlier warning"};
    expectedWarnings.insert(expectedWarnings.end(), c.warnings.begin(), c.warnings.end());
    EXPECT_EQ(warnings, expectedWarnings);

    // With an instrument the smpl chunk is written even without loops, as it also carries the root
    // note and tuning.
    ASSERT_EQ(chunks.smplData.has_value(), c.inst.has_value());
    ASSERT_EQ(chunks.instData.has_value(), c.inst.has_value());
    EXPECT_EQ(summary.rootKey.has_value(), c.inst.has_value());
    if (chunks.smplData) {
      EXPECT_EQ(decodeSmpl(*chunks.smplData).loops, c.loops);
    }
    EXPECT_EQ(summary.loops, static_cast<std::int64_t>(c.loops.size()));

    ASSERT_EQ(chunks.cueData.has_value(), !c.cues.empty());
    if (chunks.cueData) {
      EXPECT_EQ(decodeCue(*chunks.cueData), c.cues);
    }
    EXPECT_EQ(summary.cuePoints, static_cast<std::int64_t>(c.cues.size()));
  }
}

// The smpl fraction cannot be negative, so detune 10 on note 60, a unity pitch of 59.9, is stored
// as note 59 and 0.9 × 2^32 = 3865470566. The inst chunk can hold a signed tuning and keeps note
// 60 with 10. Detune is first limited to -50 to 50, so 100 acts as 50.
struct TuningCase {
  const char* name;
  std::int8_t baseNote, detune;
  std::uint32_t rate;
  // The sample period is in nanoseconds, rounded to the nearest with halves going up: 10^9 / 44100
  // = 22675.7 gives 22676, and 12.5 gives 13.
  std::uint32_t unityNote, pitchFraction, samplePeriod;
  std::uint8_t unshiftedNote;
  std::int8_t fineTune;
};

// Note 0 is the edge case: a positive detune would need note -1, so the smpl note and fraction
// stay 0 while the inst chunk still holds the detune. Negative base notes count as 0.
TEST(MapAiffMetadata, RootKeyTuningAndSamplePeriod) {
  const TuningCase cases[] = {
      {"raised 10 cents", 60, 10, 44100, 59, 3865470566, 22676, 60, 10},
      {"lowered 10 cents", 60, -10, 48000, 60, 429496730, 20833, 60, -10},
      {"in tune", 60, 0, 8000, 60, 0, 125000, 60, 0},
      {"raised 1 cent", 60, 1, 1, 59, 4252017623, 1000000000, 60, 1},
      {"raised 49 cents", 60, 49, 44100, 59, 2190433321, 22676, 60, 49},
      {"raised 50 cents", 60, 50, 44100, 59, 2147483648, 22676, 60, 50},
      {"lowered 50 cents", 60, -50, 44100, 60, 2147483648, 22676, 60, -50},
      {"raised past the range", 60, 100, 44100, 59, 2147483648, 22676, 60, 50},
      {"lowered past the range", 60, -128, 44100, 60, 2147483648, 22676, 60, -50},
      {"lowest note cannot go down", 0, 20, 44100, 0, 0, 22676, 0, 20},
      {"lowest note raised past the range", 0, 127, 44100, 0, 0, 22676, 0, 50},
      {"negative base note", -5, 0, 44100, 0, 0, 22676, 0, 0},
      {"negative base note raised", -5, 20, 44100, 0, 0, 22676, 0, 20},
      {"negative base note lowered", -128, -20, 44100, 0, 858993459, 22676, 0, -20},
      {"note 1 raised", 1, 1, 44100, 0, 4252017623, 22676, 1, 1},
      {"highest note", 127, -1, 44100, 127, 42949673, 22676, 127, -1},
      {"period halfway rounds up", 60, 0, 400000000, 60, 0, 3, 60, 0},
      {"period 12.5 rounds up", 60, 0, 80000000, 60, 0, 13, 60, 0},
      {"fastest rate", 60, 0, 4294967295, 60, 0, 0, 60, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AiffInfo info;
    AiffInstrument inst = instrument({});
    inst.baseNote = c.baseNote;
    inst.detune = c.detune;
    info.instrument = inst;
    Strings warnings;
    const WavMetadata meta = mapAiffMetadata(info, 1000, c.rate, warnings);
    const WrittenChunks chunks = written(meta);
    const MetadataSummary summary = summaryOf(meta);
    EXPECT_TRUE(warnings.empty());
    ASSERT_TRUE(chunks.smplData && chunks.instData);
    const DecodedSmpl smpl = decodeSmpl(*chunks.smplData);
    EXPECT_EQ(smpl.unityNote, c.unityNote);
    EXPECT_EQ(smpl.pitchFraction, c.pitchFraction);
    EXPECT_EQ(smpl.samplePeriod, c.samplePeriod);
    EXPECT_TRUE(smpl.loops.empty());
    ASSERT_EQ(chunks.instData->size(), 7u);
    EXPECT_EQ((*chunks.instData)[0], c.unshiftedNote);
    EXPECT_EQ(static_cast<std::int8_t>((*chunks.instData)[1]), c.fineTune);
    // The summary shows the note and cents of the inst chunk, so 60 and 10 rather than the shifted
    // 59.
    EXPECT_EQ(summary.rootKey, std::optional<std::int64_t>(c.unshiftedNote));
    EXPECT_EQ(summary.cents, c.fineTune);
    EXPECT_FALSE(chunks.cueData.has_value());
  }
}

// The inst chunk limits gain to -128 to 127, notes to 0 to 127 and velocities to 1 to 127, so a
// velocity of 0 or -3 becomes 1.
struct RangeCase {
  std::int16_t gain;
  std::int8_t lowNote, highNote, lowVelocity, highVelocity;
  std::array<int, 5> expected;  // gain, low note, high note, low velocity, high velocity as stored
  bool gainWarning;
};

// Gains of 127 and -128 pass unchanged, and values beyond them are clamped with a warning. Notes
// and velocities are clamped without one.
TEST(MapAiffMetadata, InstChunkLimits) {
  const RangeCase cases[] = {
      {200, 0, 127, 1, 127, {127, 0, 127, 1, 127}, true},
      {-129, 0, 127, 1, 127, {-128, 0, 127, 1, 127}, true},
      {32767, 0, 127, 1, 127, {127, 0, 127, 1, 127}, true},
      {-32768, 0, 127, 1, 127, {-128, 0, 127, 1, 127}, true},
      {127, 0, 127, 1, 127, {127, 0, 127, 1, 127}, false},
      {-128, 0, 127, 1, 127, {-128, 0, 127, 1, 127}, false},
      {-6, -1, 127, 0, -3, {-6, 0, 127, 1, 1}, false},
      {0, -128, -128, -128, -128, {0, 0, 0, 1, 1}, false},
      {0, 36, 84, 20, 100, {0, 36, 84, 20, 100}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.gain);
    AiffInfo info;
    AiffInstrument inst = instrument({});
    inst.detune = 7;
    inst.gain = c.gain;
    inst.lowNote = c.lowNote;
    inst.highNote = c.highNote;
    inst.lowVelocity = c.lowVelocity;
    inst.highVelocity = c.highVelocity;
    info.instrument = inst;
    Strings warnings;
    const WavMetadata meta = mapAiffMetadata(info, 1000, 44100, warnings);
    const WrittenChunks chunks = written(meta);
    ASSERT_TRUE(chunks.instData.has_value());
    const Bytes& d = *chunks.instData;
    ASSERT_EQ(d.size(), 7u);
    EXPECT_EQ(d[0], 60);
    EXPECT_EQ(static_cast<std::int8_t>(d[1]), 7);
    // Gain is a signed byte, so -6 is stored as 250 and needs the cast.
    EXPECT_EQ(static_cast<std::int8_t>(d[2]), c.expected[0]);
    EXPECT_EQ(d[3], c.expected[1]);
    EXPECT_EQ(d[4], c.expected[2]);
    EXPECT_EQ(d[5], c.expected[3]);
    EXPECT_EQ(d[6], c.expected[4]);
    const Strings expected = c.gainWarning ? Strings{"A gain of " + std::to_string(c.gain) +
                                                     " dB does not fit into the WAV inst chunk – clamped."}
                                           : Strings{};
    EXPECT_EQ(warnings, expected);
  }
}

// A full marker chunk where one id, used by the loop, recurs all along.
TEST(MapAiffMetadata, FullMarkerChunk) {
  AiffInfo info;
  std::vector<std::uint32_t> expectedCues;
  for (std::uint32_t i = 0; i < 65535; ++i) {
    // Indexes divisible by 3 get id 1, the others i - 32768, which stays within 16 bits. The last
    // such index is 65532, and since the last marker with an id wins, the loop starts there.
    const auto id = static_cast<std::int16_t>(i % 3 == 0 ? 1 : static_cast<std::int32_t>(i) - 32768);
    info.markers.push_back({id, i, ""});
    // Both ids of the loop are left out. Id 2 already turns up at i = 32770, and that marker is no
    // cue point either, although the loop end comes from the later one at 70000.
    if (id != 1 && id != 2) expectedCues.push_back(i);
  }
  info.markers.push_back({2, 70000, "end"});
  info.instrument = instrument({1, 1, 2});
  Strings warnings;
  const WavMetadata meta = mapAiffMetadata(info, 100000, 44100, warnings);
  const WrittenChunks chunks = written(meta);
  EXPECT_TRUE(warnings.empty());
  ASSERT_TRUE(chunks.smplData && chunks.cueData);
  EXPECT_EQ(decodeSmpl(*chunks.smplData).loops, (std::vector<SmplLoopRecord>{{0, 65532, 69999}}));
  EXPECT_EQ(decodeCue(*chunks.cueData), expectedCues);
}

}  // namespace
}  // namespace korvalt
