/*
 * Describes the audio files that the interop tests convert and writes them to disk. Static tables
 * pair each file's format with the metadata, texts or messages expected of its conversion, and
 * writeSources walks the four tables, handing each entry to SoX, FFmpeg, libsndfile or a
 * byte-level chunk builder. Except in the text sources, the sample data is derived from the file
 * name by rawSamples, so a name decides content as well as location. A stamp file written last
 * marks the folder as complete, and sourceMissing checks it before looking for a single source.
 */
#include "tests/interop/sources.h"

#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

#include "tests/interop/process.h"
#include "tests/support/temp_dir.h"

#ifndef INTEROP_SOURCES_DIR
#define INTEROP_SOURCES_DIR ""
#endif

namespace korvalt::interop {

namespace fs = std::filesystem;
using test::Bytes;
using test::ByteOrder;
using test::ByteWriter;
using test::ChunkFile;

// These words become the first part of the generated file names. Changing one renames files and,
// as rawSamples hashes the name, changes their samples too.
std::string writerName(Writer writer) {
  switch (writer) {
    case Writer::sox: return "sox";
    case Writer::ffmpeg: return "ffmpeg";
    case Writer::sndfile: return "sndfile";
    case Writer::builder: return "builder";
  }
  return "?";
}

namespace {

// Name of an empty file in the sources folder; its presence alone is the message.
constexpr const char* kCompleteStamp = "complete";

// Gives names such as "sox_wav_8bit_1ch_8000.wav". The result must be unique within the folder,
// since a second source of the same name would overwrite the first.
std::string sourceName(Writer writer, const std::string& kind, int bits, int channels, std::uint32_t rate,
                       const std::string& extension) {
  return writerName(writer) + "_" + kind + "_" + std::to_string(bits) + "bit_" + std::to_string(channels) + "ch_" +
         std::to_string(rate) + "." + extension;
}

}  // namespace

const std::vector<SampleSource>& sampleSources() {
  // Built once, on the first call; later calls return the same vector, so references to its
  // entries stay valid for the rest of the run.
  static const std::vector<SampleSource> sources = [] {
    std::vector<SampleSource> s;
    const int bitDepths[] = {8, 16, 24, 32};
    const int channelCounts[] = {1, 2, 6};
    const std::uint32_t rates[] = {8000, 44100, 48000, 96000};
    // Every depth and channel count from both programs in both containers;
    // the rates rotate so that each depth meets each rate somewhere.
    for (Writer writer : {Writer::sox, Writer::ffmpeg}) {
      for (bool wav : {true, false}) {
        for (int b = 0; b < 4; ++b) {
          for (int c = 0; c < 3; ++c) {
            // SoX's 8-bit mono WAV has index 0 and gets 8000 Hz; FFmpeg's 24-bit six-channel AIFF
            // has (2 + 2 + 1 + 2) % 4 = 3 and gets 96000 Hz.
            const std::uint32_t rate = rates[(b + c + (writer == Writer::ffmpeg ? 1 : 0) + (wav ? 0 : 2)) % 4];
            const int bits = bitDepths[b];
            const int channels = channelCounts[c];
            // The odd frame count makes some data chunks odd in length, 1999 bytes for 8-bit mono
            // and 5997 for 24-bit mono, so the pad byte after such chunks is exercised. The last
            // number is wavContainerBytes, where 0 means a container just as wide as the sample
            // needs.
            s.push_back({sourceName(writer, wav ? "wav" : "aiff", bits, channels, rate, wav ? "wav" : "aif"), writer,
                         wav, bits, channels, rate, 1999, "", 0});
          }
        }
      }
    }
    // AIFF-C as the peers write it: FFmpeg's little-endian 16-bit, SoX's
    // "NONE", libsndfile's "sowt" and "twos". (libsndfile's little-endian
    // 24 and 32 bits are its own types "42n1" and "23ni", which are refused.)
    for (auto [channels, rate] : {std::pair{1, 44100u}, {2, 48000u}, {6, 96000u}}) {
      s.push_back({sourceName(Writer::ffmpeg, "sowt", 16, channels, rate, "aifc"), Writer::ffmpeg, false, 16,
                   channels, rate, 1999, "sowt", 0});
    }
    s.push_back({sourceName(Writer::sox, "aifc", 24, 2, 44100, "aifc"), Writer::sox, false, 24, 2, 44100, 1999,
                 "NONE", 0});
    s.push_back({sourceName(Writer::sndfile, "sowt", 16, 2, 48000, "aifc"), Writer::sndfile, false, 16, 2, 48000, 1999,
                 "sowt", 0});
    s.push_back({sourceName(Writer::sndfile, "twos", 16, 1, 8000, "aifc"), Writer::sndfile, false, 16, 1, 8000, 1999,
                 "twos", 0});
    // Forms that no peer writes, byte by byte.
    s.push_back({sourceName(Writer::builder, "in24", 24, 2, 44100, "aifc"), Writer::builder, false, 24, 2, 44100, 1999,
                 "in24", 0});
    s.push_back({sourceName(Writer::builder, "in32", 32, 1, 48000, "aifc"), Writer::builder, false, 32, 1, 48000, 1999,
                 "in32", 0});
    s.push_back({sourceName(Writer::builder, "none", 16, 6, 8000, "aifc"), Writer::builder, false, 16, 6, 8000, 1999,
                 "NONE", 0});
    // Depths that are not whole bytes: 12 bits occupy 2 bytes and 20 bits occupy 3, while COMM
    // states 12 and 20.
    s.push_back({sourceName(Writer::builder, "aiff", 12, 1, 44100, "aif"), Writer::builder, false, 12, 1, 44100, 1999,
                 "", 0});
    s.push_back({sourceName(Writer::builder, "aiff", 20, 2, 96000, "aif"), Writer::builder, false, 20, 2, 96000, 1999,
                 "", 0});
    // The trailing 4 is the container width in bytes: 24 valid bits in 32, so one byte of each
    // container carries no signal. The next three entries use 2, 2 and 3.
    s.push_back({sourceName(Writer::builder, "wav24in32", 24, 2, 48000, "wav"), Writer::builder, true, 24, 2, 48000,
                 1999, "", 4});
    s.push_back({sourceName(Writer::builder, "wav12in16", 12, 1, 44100, "wav"), Writer::builder, true, 12, 1, 44100,
                 1999, "", 2});
    s.push_back({sourceName(Writer::builder, "wav8in16", 8, 2, 8000, "wav"), Writer::builder, true, 8, 2, 8000, 1999,
                 "", 2});
    s.push_back({sourceName(Writer::builder, "wav20in24", 20, 6, 96000, "wav"), Writer::builder, true, 20, 6, 96000,
                 1999, "", 3});
    // Several pieces of sample data per file.
    s.push_back({"sox_wav_long_24bit_2ch_48000.wav", Writer::sox, true, 24, 2, 48000, 300001, "", 0});
    // 400001 frames of 4 bytes make 1600004 bytes of samples here, and 300001 frames of 6 bytes
    // make 1800006 in the WAV before it.
    s.push_back({"ffmpeg_aiff_long_16bit_2ch_44100.aif", Writer::ffmpeg, false, 16, 2, 44100, 400001, "", 0});
    // AIFF and AIFF-C written to a pipe: FORM, COMM frame count and SSND
    // sizes left 0, the samples to the end of the file.
    s.push_back({sourceName(Writer::ffmpeg, "streamed", 16, 2, 44100, "aif"), Writer::ffmpeg, false, 16, 2, 44100,
                 1999, "", 0, true});
    s.push_back({sourceName(Writer::ffmpeg, "streamed", 24, 1, 48000, "aif"), Writer::ffmpeg, false, 24, 1, 48000,
                 1999, "", 0, true});
    s.push_back({sourceName(Writer::ffmpeg, "streamed_sowt", 16, 6, 96000, "aifc"), Writer::ffmpeg, false, 16, 6,
                 96000, 1999, "sowt", 0, true});
    return s;
  }();
  return sources;
}

namespace {

// Builds the view of a file with an instrument. Pitch counts 100 cents per note, so 6025 is note
// 60 plus 25 cents, and loop ends are one past the last frame, unlike the inclusive ends in
// wavLoops.
MetaView view(int pitchCents, int gain, int lowNote, int highNote, int lowVelocity, int highVelocity,
              std::vector<ViewLoop> loops, std::vector<std::uint32_t> cues) {
  MetaView v;
  v.hasInstrument = true;
  v.pitchCents = pitchCents;
  v.gain = gain;
  v.lowNote = lowNote;
  v.highNote = highNote;
  v.lowVelocity = lowVelocity;
  v.highVelocity = highVelocity;
  v.loops = std::move(loops);
  v.cues = std::move(cues);
  return v;
}

// For files with markers or cue points but no instrument data: hasInstrument and the other
// instrument fields keep their defaults.
MetaView cuesOnly(std::vector<std::uint32_t> cues) {
  MetaView v;
  v.cues = std::move(cues);
  return v;
}

// Fills the fields that every entry needs; the table then sets chunks, warnings and expectations
// on the result. Fields left alone, such as declaredFrames or aiffRate, keep defaults that
// writeMetadataSource takes as "nothing special".
MetadataSource metadata(std::string name, Writer writer, bool wav, int bits, int channels, std::uint32_t rate,
                        std::uint32_t frames, std::string compression) {
  MetadataSource m;
  m.name = std::move(name);
  m.writer = writer;
  m.wav = wav;
  m.bits = bits;
  m.channels = channels;
  m.rate = rate;
  m.frames = frames;
  m.compression = std::move(compression);
  return m;
}

TextSource textSource(std::string name, Writer writer, bool wav) {
  TextSource t;
  t.name = std::move(name);
  t.writer = writer;
  t.wav = wav;
  return t;
}

constexpr LoopMode F = LoopMode::forward;
constexpr LoopMode A = LoopMode::alternating;

}  // namespace

// Each entry holds what goes into the file and, in expected, the view its first conversion must
// give. A change to loops, markers or tuning therefore needs the matching change in expected, and
// often in the exact warning texts.
const std::vector<MetadataSource>& metadataSources() {
  static const std::vector<MetadataSource> sources = [] {
    std::vector<MetadataSource> s;
    {
      // libsndfile's own smpl and cue chunks: two loops, three cue points.
      MetadataSource m = metadata("sndfile_loops_cues.wav", Writer::sndfile, true, 16, 1, 44100, 5000, "");
      m.hasSmpl = true;
      m.unityNote = 60;
      m.pitchFraction = 25;  // libsndfile's detune: cents above the note
      // Type, first frame and last frame, with the last frame included: {0, 100, 1099} is expected
      // as a forward loop 100-1100, and type 1 as an alternating one.
      m.wavLoops = {{0, 100, 1099}, {1, 2000, 2999}};
      m.wavCues = {{1, 50}, {2, 4000}, {3, 4999}};
      m.expected = view(6025, 0, 0, 127, 1, 127, {{F, 100, 1100}, {A, 2000, 3000}}, {50, 4000, 4999});
      m.lossless = true;
      s.push_back(m);
    }
    {
      // Three loops (the third stays as markers), a cue on a loop start, one
      // at the very end, one past it; inst agrees with smpl, so its tuning wins.
      MetadataSource m = metadata("builder_three_loops.wav", Writer::builder, true, 24, 2, 48000, 6000, "");
      m.hasSmpl = true;
      m.unityNote = 62;
      // The fraction counts in units of 1/2^32 of a semitone, so this is half a semitone. Note 62
      // plus 50 cents gives 6250, the same as inst with its tuning of -50: 6200 - (-50).
      m.pitchFraction = 0x80000000u;
      m.wavLoops = {{0, 10, 999}, {1, 1000, 1999}, {0, 3000, 3999}};
      m.wavInst = WavInstSpec{62, -50, -6, 36, 84, 20, 110};
      m.wavCues = {{7, 500}, {8, 10}, {9, 6000}, {10, 7000}};
      m.warnings = {"AIFF supports only 2 loops (sustain/release) – loop 3 and above are kept as markers only."};
      // The third loop leaves its two ends, 3000 and 4000, ahead of the cue points. Of those, the
      // one at 10 vanishes into the first loop's start, 6000 is kept because it equals the frame
      // count, and 7000 is beyond it and dropped.
      m.expected = view(6250, -6, 36, 84, 20, 110, {{F, 10, 1000}, {A, 1000, 2000}}, {3000, 4000, 500, 6000});
      s.push_back(m);
    }
    {
      // What AIFF cannot hold: a backward loop with a play count, an unknown
      // loop type, a loop that ends before it starts.
      MetadataSource m = metadata("builder_lossy_loops.wav", Writer::builder, true, 16, 1, 8000, 2000, "");
      m.hasSmpl = true;
      m.unityNote = 72;
      m.wavLoops = {{2, 100, 199, 3}, {7, 300, 399}, {0, 500, 400}};
      m.wavInst = WavInstSpec{72, 20, 0, 0, 127, 1, 127};
      m.warnings = {"Loop 1: AIFF has no backward loops – converted to a forward loop.",
                    "Loop 1: a play count of 3 cannot be stored in AIFF (the loop plays indefinitely).",
                    "Loop 2: unknown loop type 7 – converted to a forward loop.",
                    "Loop 3 is invalid (start 500, end 400) – skipped."};
      // The pitch comes from inst: 7200 - 20 = 7180. Loops 1 and 2 survive as forward loops with
      // exclusive ends, 199 + 1 and 399 + 1; loop 3 leaves nothing behind, not even markers.
      m.expected = view(7180, 0, 0, 127, 1, 127, {{F, 100, 200}, {F, 300, 400}}, {});
      s.push_back(m);
    }
    {
      MetadataSource m = metadata("builder_inst_only.wav", Writer::builder, true, 32, 2, 96000, 1000, "");
      m.wavInst = WavInstSpec{48, 10, 5, 40, 60, 1, 127};
      // The inst tuning is subtracted from the note: 4800 - 10 = 4790.
      m.expected = view(4790, 5, 40, 60, 1, 127, {}, {});
      m.lossless = true;
      s.push_back(m);
    }
    {
      // Cue points alone give markers and no instrument; the second cue at
      // the same frame adds nothing.
      MetadataSource m = metadata("builder_cues_only.wav", Writer::builder, true, 8, 1, 44100, 1000, "");
      m.wavCues = {{1, 0}, {2, 100}, {3, 100}, {4, 999}};
      m.expected = cuesOnly({0, 100, 999});
      s.push_back(m);
    }
    {
      MetadataSource m = metadata("builder_incomplete_frame.wav", Writer::builder, true, 16, 2, 44100, 1000, "");
      // A 16-bit stereo frame takes 4 bytes, so the data chunk holds 4001 bytes: 1000 frames and
      // one byte that belongs to none. expected is left at its default, as the file has no cues
      // and no instrument.
      m.extraDataBytes = 1;
      m.warnings = {"Incomplete last frame discarded."};
      m.lossless = true;
      s.push_back(m);
    }
    {
      // A sustain and a forward/backward release loop, two free markers, one
      // of them at the end of the sound.
      MetadataSource m = metadata("builder_sustain_release.aif", Writer::builder, false, 16, 2, 44100, 4000, "");
      m.markers = {{1, 100, "Attack"}, {2, 1100, "Loop end"}, {3, 2000, "Release"}, {4, 3000, "Release end"},
                   {5, 3500, "Hit"}, {7, 4000, "End"}};
      // The last two groups are the sustain and release loops as play mode, begin marker and end
      // marker. Sustain runs forward from marker 1 at 100 to marker 2 at 1100, release alternates
      // between markers 3 and 4. Markers 5 and 7 belong to no loop and become cues; the missing id
      // 6 shows that ids need not be consecutive.
      m.aiffInst = AiffInstSpec{60, 10, 36, 96, 1, 127, -3, {1, 1, 2}, {2, 3, 4}};
      m.expected = view(5990, -3, 36, 96, 1, 127, {{F, 100, 1100}, {A, 2000, 3000}}, {3500, 4000});
      m.lossless = true;
      s.push_back(m);
    }
    {
      // Little-endian 24-bit with what WAV cannot hold: an empty sustain
      // loop, an unknown play mode, a gain beyond 8 bits, a marker past the end.
      MetadataSource m = metadata("builder_sowt_lossy.aifc", Writer::builder, false, 24, 1, 48000, 3000, "sowt");
      m.markers = {{1, 200, "a"}, {2, 200, "b"}, {3, 500, "c"}, {4, 1500, "d"}, {9, 5000, "far"}, {10, 2999, "last"}};
      m.aiffInst = AiffInstSpec{61, -20, 0, 127, 10, 100, 200, {1, 1, 2}, {3, 3, 4}};
      m.warnings = {"Sustain loop is invalid (start 200, end 200) – skipped.",
                    "Release loop: unknown play mode 3 – converted to a forward loop.",
                    "A gain of 200 dB does not fit into the WAV inst chunk – clamped."};
      // The pitch is 6100 - (-20) = 6120 and the gain of 200 ends at 127. Since the sustain loop
      // is skipped, its markers 1 and 2 become two cues at 200; marker 9 at 5000 lies past the
      // 3000 frames and is dropped.
      m.expected = view(6120, 127, 0, 127, 10, 100, {{F, 500, 1500}}, {200, 200, 2999});
      // Two cue points at one frame become one marker.
      m.roundTrip = view(6120, 127, 0, 127, 10, 100, {{F, 500, 1500}}, {200, 2999});
      s.push_back(m);
    }
    {
      MetadataSource m = metadata("builder_markers_only.aif", Writer::builder, false, 8, 1, 8000, 1500, "");
      // The marker at 1500 equals the frame count, the position just after the last frame, and
      // must be kept.
      m.markers = {{1, 0, "Start"}, {2, 750, "Middle"}, {3, 1500, "End"}};
      m.expected = cuesOnly({0, 750, 1500});
      m.lossless = true;
      s.push_back(m);
    }
    {
      // A rate that is not whole and fewer frames than COMM declares.
      MetadataSource m = metadata("builder_rate_short.aif", Writer::builder, false, 16, 1, 22050, 1000, "");
      m.aiffRate = 22050.5;
      // Goes into COMM alone; SSND still holds the 1000 frames given above, which provokes the
      // first warning.
      m.declaredFrames = 1200;
      m.warnings = {"The SSND chunk contains less data than declared – 1000 instead of 1200 frames used.",
                    "Sample rate of 22050.5 Hz rounded to 22051 Hz (WAV only supports whole numbers)."};
      // Half a hertz rounds up: 22050.5 becomes 22051.
      m.expectedRate = 22051;
      s.push_back(m);
    }
    return s;
  }();
  return sources;
}

// names and texts are what the source itself holds, the converted fields what the first conversion
// gives, and the roundTrip fields what the way back gives. The strings are raw bytes, so one word
// appears in several encodings: the é of "Café" is E9 in Windows-1252, 8E in Mac OS Roman and C3
// A9 in UTF-8.
const std::vector<TextSource>& textSources() {
  static const std::vector<TextSource> sources = [] {
    std::vector<TextSource> s;
    const TextFields four{"Pad C3", "Someone", "(C) 2026 Someone", "Recorded dry"};
    {
      // libsndfile writes cue points without labels, and LIST/INFO.
      TextSource t = textSource("sndfile_texts.wav", Writer::sndfile, true);
      t.texts = t.convertedTexts = four;
      // Unnamed cue points become markers "Cue n", and those names come back.
      t.convertedNames = {{10, "Cue 1"}, {500, "Cue 2"}};
      // The positions 10 and 500 repeat the points that writeTextSource sets for a libsndfile WAV,
      // so both places must change together. names stays empty because the file carries no labels.
      t.roundTripNames = t.convertedNames;
      s.push_back(t);
    }
    {
      TextSource t = textSource("sndfile_markers.aif", Writer::sndfile, false);
      t.names = {{10, "Kick"}, {500, "Snare"}};
      t.convertedNames = t.names;
      t.texts = t.convertedTexts = four;
      s.push_back(t);
    }
    {
      TextSource t = textSource("ffmpeg_texts.wav", Writer::ffmpeg, true);
      t.texts = t.convertedTexts = four;
      t.warnings = {"Not carried: INFO ISFT."};  // FFmpeg names itself there
      s.push_back(t);
    }
    {
      // FFmpeg writes no AUTH chunk.
      TextSource t = textSource("ffmpeg_texts.aif", Writer::ffmpeg, false);
      // The artist is expected to be empty although writeTextSource passes the same, now empty,
      // value to FFmpeg.
      t.texts = t.convertedTexts = {four.title, "", four.copyright, four.comment};
      s.push_back(t);
    }
    {
      // SoX writes its comment into COMT, which libsndfile does not read.
      TextSource t = textSource("sox_comment.aif", Writer::sox, false);
      t.convertedTexts = {"", "", "", "Recorded dry"};
      t.roundTripTexts = t.convertedTexts;
      s.push_back(t);
    }
    {
      // Labels in both character sets, a region, a labelled loop, a cue at
      // the loop's start, INFO beside what AIFF has no place for.
      TextSource t = textSource("builder_labels.wav", Writer::builder, true);
      // Listed in the order of the cue chunk that writeTextSource builds, where the loop's cue
      // comes first. The literal is split before "e" because a hex escape takes in every hex digit
      // that follows, and "\xDFe" would be read as one oversized character.
      t.names = {{100, "Body"}, {10, "Gr\xFC\xDF" "e"}, {400, "Verse"}, {800, "Caf\xC3\xA9 \xE2\x82\xAC"}};
      t.texts = {four.title, four.artist, four.copyright, "Caf\xE9"};
      // The loop labelled "Body" becomes two markers, at its start 100 and its exclusive end 200.
      // The region at 400 is 150 frames long and gets a second marker at 550.
      t.convertedNames = {{100, "Body Start"}, {200, "Body End"}, {10, "Gr\x9F\xA7" "e"}, {400, "Verse"},
                          {550, "Verse End"}, {800, "Caf\x8E \xDB"}};
      t.convertedTexts = {four.title, four.artist, four.copyright, "Caf\x8E"};
      t.warnings = {"Not carried: bext, INFO ISFT."};
      // The cue at the loop's start is the loop; texts come back as UTF-8.
      t.roundTripNames = {{10, "Gr\xC3\xBC\xC3\x9F" "e"}, {400, "Verse"}, {800, "Caf\xC3\xA9 \xE2\x82\xAC"}};
      t.roundTripTexts = TextFields{four.title, four.artist, four.copyright, "Caf\xC3\xA9"};
      s.push_back(t);
    }
    {
      // Named loop markers, a region as two markers, a comment, and what
      // WAV has no place for; Cyrillic cannot be written back into AIFF.
      TextSource t = textSource("builder_names.aif", Writer::builder, false);
      // The order matters: writeTextSource numbers these markers from 1, and its INST chunk loops
      // from marker 1 to marker 2, so the two Body entries must stay in front.
      t.names = {{100, "Body Start"}, {200, "Body End"}, {10, "Hit"}, {400, "Verse"}, {550, "Verse End"},
                 {900, "Caf\x8E"}};
      t.texts = {"Name", "Author", "Copy", "Note"};
      // The loop's names ride on its cue id, the region's end on its ltxt:
      // libsndfile sees neither in WAV.
      t.convertedNames = {{10, "Hit"}, {400, "Verse"}, {900, "Caf\xC3\xA9"}};
      // The ANNO text and the COMT comment are joined by a line break into a single comment.
      t.convertedTexts = {"Name", "Author", "Copy", "Note\ntake 3"};
      t.warnings = {"Not carried: APPL."};
      t.roundTripTexts = t.convertedTexts;
      s.push_back(t);
    }
    return s;
  }();
  return sources;
}

// The last field is the refusal message expected for the file. writeRefusedSource picks the
// encoding by looking at the name, so renaming an entry can turn it into a different kind of file.
const std::vector<RefusedSource>& refusedSources() {
  static const std::vector<RefusedSource> sources = {
      {"ffmpeg_float.wav", Writer::ffmpeg, "Unsupported format: floating-point WAV"},
      {"ffmpeg_float.aifc", Writer::ffmpeg, "Unsupported format: AIFF-C with compression 'fl32'"},
      {"sox_ulaw.wav", Writer::sox, "Unsupported format: format tag 7"},
      {"sox_adpcm.wav", Writer::sox, "Unsupported format: format tag 17"},
      {"sox_alaw.wav", Writer::sox, "Unsupported format: format tag 6"},
      // libsndfile's own codes for little-endian 24 and 32 bits.
      {"sndfile_le24.aifc", Writer::sndfile, "Unsupported format: AIFF-C with compression '42n1'"},
      {"sndfile_le32.aifc", Writer::sndfile, "Unsupported format: AIFF-C with compression '23ni'"},
  };
  return sources;
}

// One line for failure messages, for example "pitch 6025 ct, gain 0, keys 0-127, velocities 1-127;
// loops: fwd 100-1100 alt 2000-3000; cues: 50 4000 4999".
std::string describe(const MetaView& v) {
  std::ostringstream out;
  if (v.hasInstrument) {
    out << "pitch " << v.pitchCents << " ct, gain " << v.gain << ", keys " << v.lowNote << "-" << v.highNote
        << ", velocities " << v.lowVelocity << "-" << v.highVelocity;
  } else {
    out << "no instrument";
  }
  out << "; loops:";
  for (const auto& l : v.loops) {
    out << " " << (l.mode == LoopMode::forward ? "fwd" : l.mode == LoopMode::alternating ? "alt" : "back") << " "
        << l.start << "-" << l.end;
  }
  out << "; cues:";
  for (auto c : v.cues) out << " " << c;
  return out.str();
}

Bytes rawSamples(const std::string& name, int bits, int channels, std::uint32_t frames, bool unsigned8) {
  (void)unsigned8;  // random bytes are valid in either convention
  // An FNV-1a hash of the name seeds the generator. The standard fixes the output of mt19937, so
  // the same name and size give the same bytes on every run and platform, and the samples can be
  // made again instead of being stored.
  std::uint32_t seed = 2166136261u;
  for (char c : name) seed = (seed ^ static_cast<unsigned char>(c)) * 16777619u;
  std::mt19937 random(seed);
  const std::size_t bytes = static_cast<std::size_t>((bits + 7) / 8) * static_cast<std::size_t>(channels) * frames;
  Bytes data(bytes);
  for (auto& b : data) b = static_cast<std::uint8_t>(random() >> 24);
  // The extremes of every sample's range appear at the start.
  const std::size_t width = static_cast<std::size_t>((bits + 7) / 8);
  // Writes two little-endian samples, the highest and the lowest signed value. With width 2 the
  // data starts FF 7F 00 80, which is 32767 and -32768; with width 1 it starts 7F 80. Data too
  // short for two samples is left random.
  for (std::size_t k = 0; k < width && 2 * width <= data.size(); ++k) {
    data[k] = k + 1 == width ? 0x7F : 0xFF;
    data[width + k] = k + 1 == width ? 0x80 : 0x00;
  }
  return data;
}

namespace {

bool writeBytes(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// Reverses each sample of width bytes: with width 3, 11 22 33 becomes 33 22 11. An incomplete
// sample at the end would stay zero.
Bytes toBigEndian(const Bytes& little, int width) {
  Bytes big(little.size());
  const auto w = static_cast<std::size_t>(width);
  for (std::size_t i = 0; i + w <= little.size(); i += w) {
    for (std::size_t k = 0; k < w; ++k) big[i + k] = little[i + w - 1 - k];
  }
  return big;
}

// A raw little-endian sample file handed to a peer, removed afterwards.
struct RawFile {
  // The object has to live until the peer has finished reading, which is why the writers keep it
  // as a local variable across runProgram. The name is that of the source with ".raw-" in front,
  // so it cannot collide with the file being written in the same folder.
  fs::path path;
  RawFile(const fs::path& folder, const SampleSource& s, bool unsigned8)
      : path(folder / (".raw-" + s.name)) {
    writeBytes(path, rawSamples(s.name, s.bits, s.channels, s.frames, unsigned8));
  }
  ~RawFile() {
    // The error_code form is used so that a failed removal does not throw out of a destructor.
    std::error_code ec;
    fs::remove(path, ec);
  }
};

// Turns a peer's run into a yes or no and prints its output on failure, so that writeSources can
// go on with the next file.
bool report(const RunResult& run, const std::string& what) {
  if (run.exitedWith(0)) return true;
  std::fprintf(stderr, "%s: %s\n", what.c_str(), run.describe().c_str());
  return false;
}

bool writeWithSox(const fs::path& folder, const SampleSource& s) {
  // WAV stores 8-bit samples unsigned, AIFF stores them signed. The raw input is declared in the
  // same encoding and depth as the output, so SoX has nothing to convert and the random bytes
  // arrive unchanged.
  const bool unsigned8 = s.wav && s.bits == 8;
  RawFile raw(folder, s, unsigned8);
  const std::string encoding = unsigned8 ? "unsigned-integer" : "signed-integer";
  const std::string type = s.wav ? "wav" : s.compression.empty() ? "aiff" : "aifc";
  // SoX applies the options before a file name to that file: the first group describes the raw
  // little-endian input, the second the file to write.
  return report(runProgram({"sox", "-V1", "-t", "raw", "-e", encoding, "-b", std::to_string(s.bits), "-L", "-c",
                            std::to_string(s.channels), "-r", std::to_string(s.rate), raw.path.string(), "-t", type,
                            "-e", encoding, "-b", std::to_string(s.bits), (folder / s.name).string()}),
                "sox writing " + s.name);
}

bool writeWithFfmpeg(const fs::path& folder, const SampleSource& s) {
  const bool unsigned8 = s.wav && s.bits == 8;
  RawFile raw(folder, s, unsigned8);
  // The raw input is little-endian at every depth, for example "s24le". The codec sets the byte
  // order in the file: pcm_s24be for a 24-bit AIFF, pcm_s16le for "sowt" or a 16-bit WAV.
  const std::string rawFormat = s.bits == 8 ? (unsigned8 ? "u8" : "s8") : "s" + std::to_string(s.bits) + "le";
  std::string codec;
  if (s.bits == 8) codec = unsigned8 ? "pcm_u8" : "pcm_s8";
  else codec = "pcm_s" + std::to_string(s.bits) + (s.wav || s.compression == "sowt" ? "le" : "be");
  const RunResult run =
      runProgram({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", rawFormat, "-ar", std::to_string(s.rate), "-ac",
                  std::to_string(s.channels), "-i", raw.path.string(), "-c:a", codec, "-f", s.wav ? "wav" : "aiff",
                  s.streamed ? "-" : (folder / s.name).string()});
  if (!report(run, "ffmpeg writing " + s.name)) return false;
  // A streamed source was written to stdout, which runProgram captures through a pipe. FFmpeg
  // cannot seek back there to fill in sizes, and the captured bytes are saved just as they came.
  return !s.streamed || writeBytes(folder / s.name, Bytes(run.out.begin(), run.out.end()));
}

// Signed types only; the caller picks the unsigned type for 8-bit WAV itself. Depths other than 8,
// 16 and 24 are treated as 32.
int sndfileSubtype(int bits) {
  switch (bits) {
    case 8: return SF_FORMAT_PCM_S8;
    case 16: return SF_FORMAT_PCM_16;
    case 24: return SF_FORMAT_PCM_24;
    default: return SF_FORMAT_PCM_32;
  }
}

// Left-justified 32-bit values of raw little-endian samples.
std::vector<int> leftJustified(const Bytes& raw, int bits, bool unsigned8) {
  // The first byte of a sample is the lowest and lands just above the unused bits. For 16 bits, FF
  // 7F is shifted by 16 and 24 and gives 0x7FFF0000.
  const auto width = static_cast<std::size_t>((bits + 7) / 8);
  std::vector<int> values(raw.size() / width);
  for (std::size_t i = 0; i < values.size(); ++i) {
    std::uint32_t v = 0;
    for (std::size_t k = 0; k < width; ++k) v |= std::uint32_t{raw[i * width + k]} << (32 - 8 * width + 8 * k);
    // Flipping the top bit moves the unsigned midpoint to zero: byte 80 becomes 0x80000000 and
    // then 0.
    if (unsigned8) v ^= 0x80000000u;
    values[i] = static_cast<int>(v);
  }
  return values;
}

// Writes one file through the library, with the samples that rawSamples gives for its name.
// instrument and cues may each be null, and then no such chunk is requested.
bool writeWithSndfile(const fs::path& folder, const std::string& name, bool wav, int bits, int channels,
                      std::uint32_t rate, std::uint32_t frames, const std::string& compression,
                      const SF_INSTRUMENT* instrument, const SF_CUES* cues) {
  SF_INFO info{};
  info.samplerate = static_cast<int>(rate);
  info.channels = channels;
  info.format = (wav ? SF_FORMAT_WAV : SF_FORMAT_AIFF) | (wav && bits == 8 ? SF_FORMAT_PCM_U8 : sndfileSubtype(bits));
  // Without one of these flags libsndfile uses the container's default byte order. Combined with
  // AIFF they select the compression types that the tables call "sowt" and "twos".
  if (compression == "sowt") info.format |= SF_ENDIAN_LITTLE;
  if (compression == "twos") info.format |= SF_ENDIAN_BIG;
  const fs::path path = folder / name;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (file == nullptr) {
    // With no file handle yet, passing null makes sf_strerror report why the last open failed.
    std::fprintf(stderr, "libsndfile writing %s: %s\n", name.c_str(), sf_strerror(nullptr));
    return false;
  }
  bool ok = true;
  // Instrument and cue points are handed over before the first sample is written. sf_command takes
  // a mutable pointer, hence the local copies.
  if (instrument != nullptr) {
    SF_INSTRUMENT copy = *instrument;
    ok = ok && sf_command(file, SFC_SET_INSTRUMENT, &copy, sizeof copy) == SF_TRUE;
  }
  if (cues != nullptr) {
    SF_CUES copy = *cues;
    ok = ok && sf_command(file, SFC_SET_CUE, &copy, sizeof copy) == SF_TRUE;
  }
  const auto values = leftJustified(rawSamples(name, bits, channels, frames, false), bits, false);
  // sf_writef_int counts frames and not single values. It expects full-range ints, which is why
  // the samples were shifted to the top of 32 bits.
  ok = ok && sf_writef_int(file, values.data(), frames) == static_cast<sf_count_t>(frames);
  // sf_close stands to the left of && so that the file is closed even after an earlier step
  // failed.
  ok = sf_close(file) == 0 && ok;
  if (!ok) std::fprintf(stderr, "libsndfile writing %s failed\n", name.c_str());
  return ok;
}

// Wraps finished sample bytes in fmt and data chunks. A container no wider than the sample needs
// gets the plain fmt chunk, and that includes 12 bits in 2 bytes and 20 bits in 3. The extensible
// form is used for 24 bits in 4 bytes, stating 32 container bits and 24 valid ones.
Bytes wavFile(int bits, int containerBytes, int channels, std::uint32_t rate, const Bytes& samples) {
  ChunkFile file = ChunkFile::wav();
  const int plainBytes = (bits + 7) / 8;
  if (containerBytes == 0 || containerBytes == plainBytes) {
    file.chunk("fmt ", test::fmtPcm(static_cast<std::uint16_t>(channels), rate, static_cast<std::uint16_t>(bits)));
  } else {
    // The speaker mask of WAVEFORMATEXTENSIBLE: front centre for mono, front left and right for
    // stereo, and no assignment for other channel counts.
    const std::uint32_t mask = channels == 1 ? 4 : channels == 2 ? 3 : 0;
    file.chunk("fmt ", test::fmtExtensible(static_cast<std::uint16_t>(channels), rate,
                                           static_cast<std::uint16_t>(8 * containerBytes),
                                           static_cast<std::uint16_t>(bits), mask));
  }
  file.chunk("data", samples);
  return file.build();
}

// The peers return from inside the switch; the builder's entries fall through to the code below,
// which puts the file together chunk by chunk.
bool writeSampleSource(const fs::path& folder, const SampleSource& s) {
  switch (s.writer) {
    case Writer::sox: return writeWithSox(folder, s);
    case Writer::ffmpeg: return writeWithFfmpeg(folder, s);
    case Writer::sndfile:
      return writeWithSndfile(folder, s.name, s.wav, s.bits, s.channels, s.rate, s.frames, s.compression, nullptr,
                              nullptr);
    case Writer::builder: break;
  }
  if (s.wav) {
    const int container = s.wavContainerBytes != 0 ? s.wavContainerBytes : (s.bits + 7) / 8;
    // Whole containers are filled with random bytes, so the depth passed on is that of the
    // container: 32 for 24 valid bits in 4 bytes.
    Bytes samples = rawSamples(s.name, 8 * container, s.channels, s.frames, false);
    // The whole bytes below the valid bits are zero, as writers leave them;
    // bits set there would keep the whole containers.
    const auto dropped = static_cast<std::size_t>(container - (s.bits + 7) / 8);
    for (std::size_t at = 0; at < samples.size(); at += static_cast<std::size_t>(container)) {
      for (std::size_t k = 0; k < dropped; ++k) samples[at + k] = 0;
    }
    return writeBytes(folder / s.name, wavFile(s.bits, container, s.channels, s.rate, samples));
  }
  const int width = (s.bits + 7) / 8;
  Bytes samples = rawSamples(s.name, s.bits, s.channels, s.frames, false);
  // rawSamples counts as little-endian, which "sowt" keeps; the other AIFF forms need each sample
  // reversed.
  if (s.compression != "sowt") samples = toBigEndian(samples, width);
  ChunkFile file = s.compression.empty() ? ChunkFile::aiff() : ChunkFile::aifc();
  // AIFF-C has a format version chunk, plain AIFF has none.
  if (!s.compression.empty()) file.chunk("FVER", {0xA2, 0x80, 0x51, 0x40});
  // COMM gets the true depth, such as 12 or 20, although the samples in SSND take whole bytes.
  file.chunk("COMM", test::commData(static_cast<std::int16_t>(s.channels), s.frames, static_cast<std::int16_t>(s.bits),
                                    test::extended80(s.rate), s.compression, s.compression == "sowt" ? "" : "not compressed"));
  file.chunk("SSND", test::ssndData(samples));
  return writeBytes(folder / s.name, file.build());
}

// An 80-bit extended number of any positive rate, for rates that are not whole.
Bytes extended80(double rate) {
  int exponent = 0;
  // 22050.5 gives exponent 15 and a mantissa of about 0.673.
  double mantissa = std::frexp(rate, &exponent);  // rate = mantissa × 2^exponent, 0.5 ≤ mantissa < 1
  // As the mantissa is at least one half and below 1, scaling by 2^64 sets the top bit, the
  // explicit leading 1 of this format, and still fits 64 bits. 22050.5 gives 0xAC45000000000000.
  const auto bits = static_cast<std::uint64_t>(std::ldexp(mantissa, 64));
  ByteWriter w(ByteOrder::bigEndian);
  // The exponent is stored with a bias of 16383 for a leading digit of 1, while frexp starts at
  // one half, so the offset is one less. 22050.5 gives 16382 + 15 = 16397, or 0x400D.
  w.u16(static_cast<std::uint16_t>(16382 + exponent)).u64(bits);
  return w.take();
}

// Writes one metadata source, either through libsndfile's instrument and cue structures or chunk
// by chunk. The order of the chunks is fixed here, and a chunk is written only if the entry has
// data for it, apart from the constant LIST and COMT chunks.
bool writeMetadataSource(const fs::path& folder, const MetadataSource& m) {
  if (m.writer == Writer::sndfile) {
    SF_INSTRUMENT instrument{};
    instrument.basenote = static_cast<char>(m.unityNote);
    instrument.detune = static_cast<char>(m.pitchFraction);
    instrument.velocity_lo = 1;
    instrument.velocity_hi = 127;
    instrument.key_lo = 0;
    instrument.key_hi = 127;
    instrument.loop_count = static_cast<int>(m.wavLoops.size());
    // The loop and cue arrays in libsndfile's structures have a fixed size and are filled without
    // a check, so the table entry must stay within them.
    for (std::size_t i = 0; i < m.wavLoops.size(); ++i) {
      const auto& l = m.wavLoops[i];
      instrument.loops[i].mode = l.type == 1 ? SF_LOOP_ALTERNATING : l.type == 2 ? SF_LOOP_BACKWARD : SF_LOOP_FORWARD;
      instrument.loops[i].start = l.start;
      // The table's last frame 1099 is passed as 1100.
      instrument.loops[i].end = l.end + 1;  // libsndfile's end is exclusive
      instrument.loops[i].count = l.playCount;
    }
    SF_CUES cues{};
    cues.cue_count = static_cast<std::uint32_t>(m.wavCues.size());
    for (std::size_t i = 0; i < m.wavCues.size(); ++i) {
      cues.cue_points[i].indx = static_cast<std::int32_t>(m.wavCues[i].first);
      cues.cue_points[i].fcc_chunk = 0x61746164;  // "data"
      cues.cue_points[i].sample_offset = m.wavCues[i].second;
    }
    return writeWithSndfile(folder, m.name, m.wav, m.bits, m.channels, m.rate, m.frames, m.compression, &instrument,
                            &cues);
  }

  const int width = (m.bits + 7) / 8;
  Bytes samples = rawSamples(m.name, m.bits, m.channels, m.frames, m.wav);
  if (m.wav) {
    // These bytes follow the last whole frame; with extraDataBytes at 0 nothing is added.
    samples.insert(samples.end(), m.extraDataBytes, 0x55);
    ChunkFile file = ChunkFile::wav();
    file.chunk("fmt ", test::fmtPcm(static_cast<std::uint16_t>(m.channels), m.rate, static_cast<std::uint16_t>(m.bits)));
    // This chunk stands between fmt and data, so a reader that takes the samples from a fixed
    // offset would go wrong. The four bytes after ISFT are the little-endian length of "test".
    file.chunk("LIST", {'I', 'N', 'F', 'O', 'I', 'S', 'F', 'T', 4, 0, 0, 0, 't', 'e', 's', 't'});
    file.chunk("data", samples);
    // Cue points, loops and inst come after the samples, so a reader has to go on past the data
    // chunk to find them.
    if (!m.wavCues.empty()) file.chunk("cue ", test::cueData(m.wavCues));
    if (m.hasSmpl) {
      std::vector<test::TestLoop> loops;
      for (std::size_t i = 0; i < m.wavLoops.size(); ++i) {
        const auto& l = m.wavLoops[i];
        // A loop is identified by its index. The ids 0 to 2 in builder_three_loops.wav match none
        // of its cue ids 7 to 10, so those loops and cue points are linked by position alone.
        loops.push_back({static_cast<std::uint32_t>(i), l.type, l.start, l.end, 0, l.playCount});
      }
      file.chunk("smpl", test::smplData(m.unityNote, m.pitchFraction, loops));
    }
    if (m.wavInst) {
      const auto& i = *m.wavInst;
      file.chunk("inst", test::instData(i.unshiftedNote, i.fineTune, i.gain, i.lowNote, i.highNote, i.lowVelocity,
                                        i.highVelocity));
    }
    return writeBytes(folder / m.name, file.build());
  }

  if (m.compression != "sowt") samples = toBigEndian(samples, width);
  ChunkFile file = m.compression.empty() ? ChunkFile::aiff() : ChunkFile::aifc();
  if (!m.compression.empty()) file.chunk("FVER", {0xA2, 0x80, 0x51, 0x40});
  // aiffRate is for rates that are not whole; 0 means that the integer rate applies.
  const Bytes rate = m.aiffRate != 0 ? extended80(m.aiffRate) : test::extended80(m.rate);
  // declaredFrames changes what COMM claims and not how many samples follow:
  // builder_rate_short.aif declares 1200 frames and holds 1000.
  file.chunk("COMM", test::commData(static_cast<std::int16_t>(m.channels), m.declaredFrames != 0 ? m.declaredFrames : m.frames,
                                    static_cast<std::int16_t>(m.bits), rate, m.compression, ""));
  if (!m.markers.empty()) file.chunk("MARK", test::markData(m.markers));
  if (m.aiffInst) {
    const auto& i = *m.aiffInst;
    // The loops refer to markers by id, so begin and end must be ids from the MARK chunk; the
    // positions themselves are not stored here.
    file.chunk("INST", test::instChunkData(i.baseNote, i.detune, i.lowNote, i.highNote, i.lowVelocity, i.highVelocity,
                                           i.gain, i.sustain.playMode, i.sustain.begin, i.sustain.end,
                                           i.release.playMode, i.release.begin, i.release.end));
  }
  // A comment chunk whose count is 0: it is present and holds nothing.
  file.chunk("COMT", {0, 0});
  file.chunk("SSND", test::ssndData(samples));
  return writeBytes(folder / m.name, file.build());
}

bool writeRefusedSource(const fs::path& folder, const RefusedSource& r) {
  // Carries the name and the size of the raw input, 999 frames of 16-bit stereo, to RawFile. Its
  // wav flag says nothing about the file that is written.
  const SampleSource like{r.name, r.writer, true, 16, 2, 44100, 999, "", 0};
  const fs::path out = folder / r.name;
  if (r.writer == Writer::sndfile) {
    // "sowt" requests little-endian samples; at 24 and 32 bits libsndfile then writes the
    // compression codes that the table expects to be refused.
    return writeWithSndfile(folder, r.name, false, r.name == "sndfile_le24.aifc" ? 24 : 32, 2, 44100, 999, "sowt",
                            nullptr, nullptr);
  }
  RawFile raw(folder, like, false);
  if (r.writer == Writer::ffmpeg) {
    const bool wav = out.extension() == ".wav";
    // Both codecs write 32-bit floats, in the byte order of the container.
    return report(runProgram({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "s16le", "-ar", "44100", "-ac", "2",
                              "-i", raw.path.string(), "-c:a", wav ? "pcm_f32le" : "pcm_f32be", "-f",
                              wav ? "wav" : "aiff", out.string()}),
                  "ffmpeg writing " + r.name);
  }
  // The encoding is read from the file name, and anything without "adpcm" or "alaw" becomes u-law.
  const std::string encoding = r.name.find("adpcm") != std::string::npos ? "ima-adpcm"
                               : r.name.find("alaw") != std::string::npos ? "a-law"
                                                                           : "u-law";
  return report(runProgram({"sox", "-V1", "-t", "raw", "-e", "signed-integer", "-b", "16", "-L", "-c", "2", "-r",
                            "44100", raw.path.string(), "-t", out.extension() == ".wav" ? "wav" : "aifc", "-e",
                            encoding, out.string()}),
                "sox writing " + r.name);
}

// Writes one file for the tests of names and texts. The audio is a short tone or silence, as only
// the texts matter. In the builder's part several texts, ids and positions are fixed in the code
// and must agree with the entries in textSources.
bool writeTextSource(const fs::path& folder, const TextSource& t) {
  const fs::path path = folder / t.name;
  if (t.writer == Writer::ffmpeg) {
    return report(runProgram({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                              "sine=frequency=440:sample_rate=44100:duration=0.1", "-c:a", t.wav ? "pcm_s16le" : "pcm_s16be",
                              "-metadata", "title=" + t.texts.title, "-metadata", "artist=" + t.texts.artist, "-metadata",
                              "copyright=" + t.texts.copyright, "-metadata", "comment=" + t.texts.comment, "-f",
                              t.wav ? "wav" : "aiff", path.string()}),
                  "ffmpeg writing " + t.name);
  }
  if (t.writer == Writer::sox) {
    // SoX is given convertedTexts because the entry leaves texts empty: the comment goes into a
    // chunk that libsndfile does not read, so it is first visible after the conversion.
    return report(runProgram({"sox", "-V1", "-n", "-r", "44100", "-b", "16", "-c", "1", "--comment",
                              t.convertedTexts.comment, path.string(), "synth", "0.1", "sine", "440"}),
                  "sox writing " + t.name);
  }
  if (t.writer == Writer::sndfile) {
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 1;
    info.format = (t.wav ? SF_FORMAT_WAV : SF_FORMAT_AIFF) | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr) return false;
    SF_CUES cues{};
    // The WAV's cue points get names here that do not reach the file, so the table leaves names
    // empty and these points are spelled out. For AIFF the names come from the table.
    const std::vector<NamedPosition> points = t.wav ? std::vector<NamedPosition>{{10, "Kick"}, {500, "Snare"}} : t.names;
    cues.cue_count = static_cast<std::uint32_t>(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
      cues.cue_points[i].indx = static_cast<std::int32_t>(i + 1);
      cues.cue_points[i].fcc_chunk = 0x61746164;  // "data"
      cues.cue_points[i].sample_offset = points[i].position;
      // A name that is too long is cut to the field's size and still ends in a zero.
      std::snprintf(cues.cue_points[i].name, sizeof cues.cue_points[i].name, "%s", points[i].name.c_str());
    }
    bool ok = sf_command(file, SFC_SET_CUE, &cues, sizeof cues) == SF_TRUE;
    // The call stands before "&& ok" so that each text is set even if an earlier step failed, and
    // one failure still makes the result false.
    ok = sf_set_string(file, SF_STR_TITLE, t.texts.title.c_str()) == 0 && ok;
    ok = sf_set_string(file, SF_STR_ARTIST, t.texts.artist.c_str()) == 0 && ok;
    ok = sf_set_string(file, SF_STR_COPYRIGHT, t.texts.copyright.c_str()) == 0 && ok;
    ok = sf_set_string(file, SF_STR_COMMENT, t.texts.comment.c_str()) == 0 && ok;
    const std::vector<short> silence(t.frames, 0);
    ok = sf_writef_short(file, silence.data(), t.frames) == static_cast<sf_count_t>(t.frames) && ok;
    return sf_close(file) == 0 && ok;
  }

  // Silence in 16-bit mono, two bytes per frame.
  const Bytes samples(2 * t.frames, 0);
  if (t.wav) {
    // A labl chunk's content written out: cue id 2 as four little-endian bytes, then "Grüße" in
    // Windows-1252 and a closing zero.
    const Bytes windows1252{2, 0, 0, 0, 'G', 'r', 0xFC, 0xDF, 'e', 0};
    ChunkFile file = ChunkFile::wav();
    file.chunk("fmt ", test::fmtPcm(1, 44100, 16)).chunk("data", samples);
    // The loop has id 5, the same as the first cue point and the label "Body", and that ties the
    // three together. Its last frame 199 is included, hence "Body End" at 200.
    file.chunk("smpl", test::smplData(60, 0, {{5, 0, 100, 199, 0, 0}}));
    // The ids are out of order, so a label has to be matched by its id and not by its place in the
    // list.
    file.chunk("cue ", test::cueData({{5, 100}, {2, 10}, {3, 400}, {4, 800}}));
    file.chunk("LIST", test::listData("adtl", {{"labl", test::cueTextData(5, "Body")},
                                               {"labl", windows1252},
                                               {"labl", test::cueTextData(3, "Verse")},
                                               {"labl", test::cueTextData(4, "Caf\xC3\xA9 \xE2\x82\xAC")},
                                               {"ltxt", test::ltxtData(3, 150)}}));
    file.chunk("LIST", test::listData("INFO", {{"INAM", test::zeroText(t.texts.title)},
                                               {"IART", test::zeroText(t.texts.artist)},
                                               {"ICOP", test::zeroText(t.texts.copyright)},
                                               {"ICMT", Bytes{'C', 'a', 'f', 0xE9, 0}},
                                               {"ISFT", test::zeroText("Builder")}}));
    // Its content is not looked at here; its presence leads to the expected warning "Not carried:
    // bext".
    file.chunk("bext", Bytes(32, 0));
    return writeBytes(path, file.build());
  }
  std::vector<test::TestMarker> markers;
  std::int16_t id = 0;
  // Ids count from 1 in the order of the table.
  for (const NamedPosition& n : t.names) markers.push_back({++id, n.position, n.name});
  ChunkFile file = ChunkFile::aiff();
  file.chunk("COMM", test::commData(1, t.frames, 16, test::extended80(44100)));
  file.chunk("MARK", test::markData(markers));
  // One sustain loop in play mode 1, from marker 1 to marker 2. In builder_names.aif these are
  // "Body Start" at 100 and "Body End" at 200.
  file.chunk("INST", test::instChunkData(60, 0, 0, 127, 1, 127, 0, 1, 1, 2));
  file.chunk("NAME", test::textData(t.texts.title)).chunk("AUTH", test::textData(t.texts.artist));
  file.chunk("(c) ", test::textData(t.texts.copyright)).chunk("ANNO", test::textData(t.texts.comment));
  file.chunk("COMT", test::comtData({{0, "take 3"}}));
  file.chunk("APPL", Bytes(8, 0));
  file.chunk("SSND", test::ssndData(samples));
  return writeBytes(path, file.build());
}

// Returns an empty string if the writer can be used. libsndfile and the builder run inside this
// program, so there is nothing to look for.
std::string missingWriter(Writer writer) {
  if (writer == Writer::sox && !findProgram("sox")) return "sox is not installed";
  if (writer == Writer::ffmpeg && !findProgram("ffmpeg")) return "ffmpeg is not installed";
  return {};
}

}  // namespace

// Empties the folder and writes every source anew, so it must hold nothing else worth keeping.
// Removing it also removes the old stamp, and a run that breaks off cannot pass for complete. The
// result is false if any writer failed.
bool writeSources(const fs::path& folder) {
  std::error_code ec;
  fs::remove_all(folder, ec);
  fs::create_directories(folder);
  bool ok = true;
  auto note = [&](const std::string& name, const std::string& why) {
    // Leaves the reason beside the place where the source would be, for sourceMissing to read
    // later.
    writeBytes(folder / (name + ".missing"), Bytes(why.begin(), why.end()));
  };
  for (const auto& s : sampleSources()) {
    // A program that is not installed does not count as a failure: ok stays as it was, and the
    // stamp can still be written.
    if (auto why = missingWriter(s.writer); !why.empty()) {
      note(s.name, why);
      continue;
    }
    // The writer is called before "&& ok", so one failure does not keep the remaining sources from
    // being written.
    ok = writeSampleSource(folder, s) && ok;
  }
  // No check for missing programs is needed, as the entries of this table use only libsndfile and
  // the builder.
  for (const auto& m : metadataSources()) ok = writeMetadataSource(folder, m) && ok;
  for (const auto& t : textSources()) {
    if (auto why = missingWriter(t.writer); !why.empty()) {
      note(t.name, why);
      continue;
    }
    ok = writeTextSource(folder, t) && ok;
  }
  for (const auto& r : refusedSources()) {
    if (auto why = missingWriter(r.writer); !why.empty()) {
      note(r.name, why);
      continue;
    }
    ok = writeRefusedSource(folder, r) && ok;
  }
  // Must stay the last step, after all four tables.
  if (ok) writeBytes(folder / kCompleteStamp, {});
  return ok;
}

fs::path sourcesFolder() { return fs::path(INTEROP_SOURCES_DIR); }

// Returns an empty string if the source is there. A leading "!" marks a source that should exist
// and does not; a text without it is the note left for a program that is not installed.
std::string sourceMissing(const std::string& name) {
  const fs::path folder = sourcesFolder();
  // Checked before the file itself, so a source from an unfinished run is not used even if it
  // exists.
  if (!fs::exists(folder / kCompleteStamp)) {
    return "!the sources in " + folder.string() +
           " are not complete: run ctest (its fixture interop_make_sources writes them)";
  }
  if (fs::exists(folder / name)) return {};
  if (fs::exists(folder / (name + ".missing"))) {
    const Bytes why = test::readFile(folder / (name + ".missing"));
    return std::string(why.begin(), why.end());
  }
  return "!" + name + " was not written";
}

}  // namespace korvalt::interop
