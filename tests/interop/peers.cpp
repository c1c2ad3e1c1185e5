/*
 * Reads audio files with libsndfile, SoX and FFmpeg and brings the results into one form, with
 * samples as 32-bit integers, so that tests can compare them value by value. libsndfile is called
 * as a library, while the other two run as programs: their standard output is parsed and their
 * standard error becomes the complaint. When a file cannot be opened, only the complaint or error
 * is filled in. Metadata comes from libsndfile's commands and, for AIFF marker names and play
 * modes, from the text of its log.
 */
#include "tests/interop/peers.h"

#include <iconv.h>
#include <sndfile.h>

#include <algorithm>
#include <cstring>
#include <sstream>

#include "tests/interop/process.h"
#include "tests/support/sndfile_reader.h"

namespace korvalt::interop {

namespace {

// Joins each four bytes by shifting, so the result does not depend on the host's byte order: 00 00
// 34 12 becomes 0x12340000. One to three bytes left at the end are ignored.
std::vector<std::int32_t> littleEndianInts(const std::string& bytes) {
  std::vector<std::int32_t> values(bytes.size() / 4);
  for (std::size_t i = 0; i < values.size(); ++i) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + 4 * i;
    const std::uint32_t v = std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
                            std::uint32_t{p[3]} << 24;
    values[i] = static_cast<std::int32_t>(v);
  }
  return values;
}

// The value after "key" up to the end of its line, trimmed; empty if absent.
std::string valueAfter(const std::string& text, const std::string& key) {
  const auto at = text.find(key);
  if (at == std::string::npos) return {};
  auto start = at + key.size();
  auto end = text.find('\n', start);
  // For the key "Sample Rate", the line "Sample Rate    : 48000" leaves "    : 48000" here, and
  // the trimming below reduces it to "48000".
  std::string value = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
  while (!value.empty() && (value.front() == ' ' || value.front() == ':' || value.front() == '=')) value.erase(0, 1);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\r')) value.pop_back();
  return value;
}

// Drops each line that contains the marker. If nothing else was there the result is empty, which
// callers take as no complaint.
std::string withoutLines(const std::string& text, const std::string& marker) {
  std::istringstream lines(text);
  std::string line, kept;
  while (std::getline(lines, line)) {
    if (line.find(marker) == std::string::npos) kept += line + "\n";
  }
  return kept;
}

// Takes the number at the start and ignores what follows, so "16-bit" gives 16. Text without a
// number, or with one too large for an int, gives 0.
int leadingInt(const std::string& text) {
  try {
    return std::stoi(text);
  } catch (...) {
    return 0;
  }
}

std::string sndfileLog(SNDFILE* file) {
  std::string log(65536, '\0');
  sf_command(file, SFC_GET_LOG_INFO, log.data(), static_cast<int>(log.size()));
  // The buffer began as zeros, so cutting it at the first zero leaves just the text. A log longer
  // than the buffer loses its end.
  log.resize(std::strlen(log.c_str()));
  return log;
}

// Walks the log line by line and tells sections apart by indentation: one leading space starts a
// chunk, deeper lines belong to it. A marker is collected over several lines and stored when the
// next one begins, when the MARK section ends or when the log ends.
void parseAiffLog(SndfileMetadata& meta) {
  std::istringstream lines(meta.log);
  std::string line;
  bool inMark = false;
  PeerMarker marker;
  bool haveMarker = false;
  bool expectMode = false;
  while (std::getline(lines, line)) {
    if (line.rfind(" MARK :", 0) == 0) {
      inMark = true;
      // Skips the test below, which would take this line, itself indented by one space, for the
      // end of the section.
      continue;
    }
    // Exactly one leading space means that another chunk starts here.
    if (!line.empty() && line[0] == ' ' && line.size() > 1 && line[1] != ' ') {
      if (inMark && haveMarker) meta.aiffMarkers.push_back(marker);
      haveMarker = false;
      inMark = false;
    }
    if (inMark) {
      if (line.find("Mark ID") != std::string::npos) {
        if (haveMarker) meta.aiffMarkers.push_back(marker);
        marker = PeerMarker{};
        marker.id = leadingInt(valueAfter(line, "Mark ID"));
        haveMarker = true;
      } else if (line.find("Position") != std::string::npos) {
        marker.position = static_cast<std::uint32_t>(std::stoul(valueAfter(line, "Position")));
      } else if (line.find("Name") != std::string::npos) {
        marker.name = valueAfter(line, "Name");
      }
    }
    // Only the first mode line after one of these headings counts. The modes are stored in log
    // order, and readMetaView pairs them with the loops by index.
    if (line == "  Sustain" || line == "  Release") {
      expectMode = true;
    } else if (expectMode && line.find("mode") != std::string::npos) {
      meta.aiffPlayModes.push_back(leadingInt(valueAfter(line, "mode")));
      expectMode = false;
    }
  }
  // Stores the last marker when no other chunk follows MARK in the log.
  if (inMark && haveMarker) meta.aiffMarkers.push_back(marker);
}

}  // namespace

// An empty result means the peer can be used. Names not listed here also give that, such as
// "sndfile", which is linked in rather than run. FFmpeg needs both of its programs, one for the
// properties and one for the samples.
std::string peerMissing(const std::string& peer) {
  if (peer == "sox" && !findProgram("sox")) return "sox is not installed";
  if (peer == "ffmpeg" && (!findProgram("ffmpeg") || !findProgram("ffprobe"))) return "ffmpeg/ffprobe are not installed";
  if (peer == "sndfile-info" && !findProgram("sndfile-info")) return "sndfile-info is not installed";
  return {};
}

std::string sndfileLogComplaint(const std::string& log) {
  std::istringstream lines(log);
  std::string line;
  std::string complaints;
  // Two notes libsndfile gives on legal files, also on SoX's and FFmpeg's
  // own: RIFF allows an odd data size when the pad byte follows, and only
  // compressed formats need a fact chunk (libsndfile counts the extensible
  // form among them).
  const char* benign[] = {"'data' chunk should be an even number of bytes", "should have a 'fact' chunk"};
  while (std::getline(lines, line)) {
    bool known = false;
    for (const char* note : benign) known = known || line.find(note) != std::string::npos;
    // The benign notes must be sorted out first, because the one on the data chunk contains
    // "should be", a sign looked for below.
    if (known) continue;
    // Some signs lack their first letter so that both cases match: "rror" finds "Error" and
    // "error".
    for (const char* sign : {"should be", "***", "nknown", "rror", "too big", "Bad ", "bad "}) {
      if (line.find(sign) != std::string::npos) {
        complaints += line + "\n";
        // A line that shows several signs is added once.
        break;
      }
    }
  }
  return complaints;
}

PeerAudio readWithSndfile(const std::filesystem::path& file) {
  PeerAudio audio;
  // sf_open expects the format field to be zero when reading.
  SF_INFO info{};
  SNDFILE* sf = sf_open(file.c_str(), SFM_READ, &info);
  if (sf == nullptr) {
    // There is no handle after a failed open, so the error is asked for with a null one.
    audio.complaint = std::string("libsndfile: ") + sf_strerror(nullptr);
    return audio;
  }
  audio.opened = true;
  audio.channels = info.channels;
  audio.sampleRate = static_cast<std::uint32_t>(info.samplerate);
  // The subformat gives the size of the stored sample. Formats other than integer PCM, such as
  // float, are reported as 0 bits.
  switch (info.format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8: audio.bits = 8; break;
    case SF_FORMAT_PCM_16: audio.bits = 16; break;
    case SF_FORMAT_PCM_24: audio.bits = 24; break;
    case SF_FORMAT_PCM_32: audio.bits = 32; break;
    default: audio.bits = 0; break;
  }
  audio.samples.resize(static_cast<std::size_t>(info.frames) * static_cast<std::size_t>(info.channels));
  // Counts are in frames, so 10 stereo frames fill 20 values. libsndfile scales narrower samples
  // up to 32 bits: the 16-bit value 0x1234 arrives as 0x12340000.
  const sf_count_t got = sf_readf_int(sf, audio.samples.data(), info.frames);
  // A short read is noted as a complaint, but opened stays true.
  if (got != info.frames) audio.complaint += "libsndfile read " + std::to_string(got) + " of " +
                                             std::to_string(info.frames) + " frames\n";
  audio.complaint += sndfileLogComplaint(sndfileLog(sf));
  sf_close(sf);
  return audio;
}

PeerAudio decodeWithSox(const std::filesystem::path& file) {
  PeerAudio audio;
  if (auto missing = peerMissing("sox"); !missing.empty()) {
    audio.complaint = missing;
    return audio;
  }
  // -V2 shows SoX's warnings and errors and nothing else.
  const RunResult info = runProgram({"sox", "--info", "-V2", file.string()});
  if (!info.exitedWith(0)) {
    audio.complaint = "sox --info: " + info.describe();
    return audio;
  }
  // Asks for headerless signed 32-bit little-endian samples on standard output, the layout
  // littleEndianInts expects.
  const RunResult decoded =
      runProgram({"sox", "-V2", file.string(), "-t", "raw", "-e", "signed-integer", "-b", "32", "-L", "-"});
  if (!decoded.exitedWith(0)) {
    audio.complaint = "sox: " + decoded.describe();
    return audio;
  }
  // Set only after both runs succeed, so true means that the samples were decoded, not just the
  // header read.
  audio.opened = true;
  audio.complaint = info.err + decoded.err;
  audio.channels = leadingInt(valueAfter(info.out, "Channels"));
  audio.sampleRate = static_cast<std::uint32_t>(leadingInt(valueAfter(info.out, "Sample Rate")));
  // SoX prints the precision as "16-bit"; leadingInt keeps the 16.
  audio.bits = leadingInt(valueAfter(info.out, "Precision"));
  audio.samples = littleEndianInts(decoded.out);
  return audio;
}

PeerAudio decodeWithFfmpeg(const std::filesystem::path& file) {
  PeerAudio audio;
  if (auto missing = peerMissing("ffmpeg"); !missing.empty()) {
    audio.complaint = missing;
    return audio;
  }
  // The nw=1 option leaves out the section wrappers, so the output is plain lines such as
  // "channels=2", which valueAfter can search.
  const RunResult probe = runProgram({"ffprobe", "-v", "warning", "-select_streams", "a:0", "-show_entries",
                                      "stream=channels,sample_rate,bits_per_sample", "-of", "default=nw=1",
                                      file.string()});
  if (!probe.exitedWith(0)) {
    audio.complaint = "ffprobe: " + probe.describe();
    return audio;
  }
  // -nostdin keeps ffmpeg from reading commands from standard input while it runs.
  const RunResult decoded = runProgram(
      {"ffmpeg", "-nostdin", "-v", "warning", "-i", file.string(), "-f", "s32le", "-c:a", "pcm_s32le", "-"});
  if (!decoded.exitedWith(0)) {
    audio.complaint = "ffmpeg: " + decoded.describe();
    return audio;
  }
  audio.opened = true;
  // FFmpeg notes the layout it assumes for every file without a channel
  // mask, which AIFF never has: not a complaint about the file.
  audio.complaint = withoutLines(probe.err + decoded.err, "Guessed Channel Layout");
  audio.channels = leadingInt(valueAfter(probe.out, "channels="));
  audio.sampleRate = static_cast<std::uint32_t>(leadingInt(valueAfter(probe.out, "sample_rate=")));
  audio.bits = leadingInt(valueAfter(probe.out, "bits_per_sample="));
  audio.samples = littleEndianInts(decoded.out);
  return audio;
}

// Collects the instrument, loops, cue points, markers and texts in one pass over an open file.
// Parts the file lacks keep their defaults, and only a failed open sets the error.
SndfileMetadata readMetadataWithSndfile(const std::filesystem::path& file) {
  SndfileMetadata meta;
  SF_INFO info{};
  SNDFILE* sf = sf_open(file.c_str(), SFM_READ, &info);
  if (sf == nullptr) {
    meta.error = std::string("libsndfile: ") + sf_strerror(nullptr);
    return meta;
  }
  meta.opened = true;
  meta.log = sndfileLog(sf);

  SF_INSTRUMENT instrument{};
  if (sf_command(sf, SFC_GET_INSTRUMENT, &instrument, sizeof instrument) == SF_TRUE) {
    meta.hasInstrument = true;
    meta.basenote = instrument.basenote;
    meta.detune = instrument.detune;
    meta.gain = instrument.gain;
    meta.keyLow = instrument.key_lo;
    meta.keyHigh = instrument.key_hi;
    meta.velocityLow = instrument.velocity_lo;
    meta.velocityHigh = instrument.velocity_hi;
    // An AIFF release loop sits in the second entry even when the sustain
    // loop is off and the count is 1, so both AIFF entries are always read.
    const int entries = std::max(instrument.loop_count, (info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_AIFF ? 2 : 0);
    // The loops array of SF_INSTRUMENT has 16 entries, so a larger count must not be followed.
    for (int i = 0; i < entries && i < 16; ++i) {
      meta.loops.push_back(PeerLoop{instrument.loops[i].mode, instrument.loops[i].start, instrument.loops[i].end,
                                    instrument.loops[i].count});
    }
  }

  std::uint32_t cueCount = 0;
  if (sf_command(sf, SFC_GET_CUE_COUNT, &cueCount, sizeof cueCount) == SF_TRUE && cueCount > 0) {
    SF_CUES cues{};
    if (sf_command(sf, SFC_GET_CUE, &cues, sizeof cues) == SF_TRUE) {
      // SF_CUES has room for 100 cue points; a file with more yields the first 100.
      for (std::uint32_t i = 0; i < cues.cue_count && i < 100; ++i) {
        meta.cues.push_back(PeerCue{cues.cue_points[i].indx, cues.cue_points[i].sample_offset,
                                    cues.cue_points[i].name});
      }
    }
  }
  // Works on meta.log, which must have been filled before this point.
  if ((info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_AIFF) parseAiffLog(meta);
  meta.title = test::sndfileString(sf, SF_STR_TITLE);
  meta.artist = test::sndfileString(sf, SF_STR_ARTIST);
  meta.copyright = test::sndfileString(sf, SF_STR_COPYRIGHT);
  meta.comment = test::sndfileString(sf, SF_STR_COMMENT);
  sf_close(sf);
  return meta;
}

// Turns a name or text into UTF-8 so that both formats can be compared. AIFF bytes are read as Mac
// Roman. WAV bytes are kept if they are valid UTF-8 as a whole and read as Windows-1252 otherwise:
// C3 A9 stays as it is, while a lone E9 becomes the same é.
std::string decoded(const std::string& bytes, bool wav) {
  std::string out;
  iconv_t cd = iconv_open("UTF-8", wav ? "WINDOWS-1252" : "MACINTOSH");
  if (wav) {
    iconv_t check = iconv_open("UTF-8", "UTF-8");
    std::string copy = bytes;
    char buffer[1024];
    char* in = copy.data();
    std::size_t inLeft = copy.size();
    char* o = buffer;
    std::size_t outLeft = sizeof buffer;
    // iconv reports an error for a malformed or unfinished sequence, which makes this conversion
    // from UTF-8 to itself a validity check.
    const bool utf8 = iconv(check, &in, &inLeft, &o, &outLeft) != static_cast<std::size_t>(-1);
    iconv_close(check);
    if (utf8) {
      iconv_close(cd);
      return bytes;
    }
  }
  // Both encodings use one byte for each character, so converting byte by byte is enough, and a
  // byte without a mapping costs one '?' rather than the rest of the text.
  for (const char ch : bytes) {
    // This byte and the next are mapped by hand, so their result does not hang on the MACINTOSH
    // table of the local iconv.
    if (!wav && static_cast<unsigned char>(ch) == 0xDB) { out += "\u20AC"; continue; }
    if (!wav && static_cast<unsigned char>(ch) == 0xF0) { out += "\uF8FF"; continue; }
    char in[1] = {ch};
    char buffer[8];
    char* inp = in;
    char* o = buffer;
    std::size_t inLeft = 1, outLeft = sizeof buffer;
    if (iconv(cd, &inp, &inLeft, &o, &outLeft) == static_cast<std::size_t>(-1)) out += '?';
    else out.append(buffer, sizeof buffer - outLeft);
  }
  iconv_close(cd);
  return out;
}


}  // namespace korvalt::interop
