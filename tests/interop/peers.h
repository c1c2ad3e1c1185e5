#pragma once
// What SoX, FFmpeg and libsndfile make of a file: its format, its samples as
// left-justified 32-bit values, and the loops, cue points and instrument data
// that libsndfile reads back.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace korvalt::interop {

struct PeerAudio {
  bool opened = false;
  std::string complaint;  // the peer's refusal or warnings; empty when it read the file cleanly
  int channels = 0;
  std::uint32_t sampleRate = 0;
  int bits = 0;  // bits per sample as the peer states them
  std::vector<std::int32_t> samples;  // interleaved, every sample shifted to the top of 32 bits
};

// Each returns opened = false with the reason in complaint when the peer
// cannot open the file (or is not installed: see peerMissing).
PeerAudio readWithSndfile(const std::filesystem::path& file);
PeerAudio decodeWithSox(const std::filesystem::path& file);
PeerAudio decodeWithFfmpeg(const std::filesystem::path& file);

// Empty when the programs a peer needs are installed, otherwise which is missing.
std::string peerMissing(const std::string& peer);

// libsndfile's loop modes (SF_LOOP_NONE 800, FORWARD 801, BACKWARD 802, ALTERNATING 803).
struct PeerLoop {
  int mode = 0;
  std::uint32_t start = 0;
  std::uint32_t end = 0;  // libsndfile's end: one past the last frame in both formats
  std::uint32_t count = 0;
  bool operator==(const PeerLoop&) const = default;
};

struct PeerCue {
  std::int32_t id = 0;
  std::uint32_t position = 0;  // the sample offset
  std::string name;
};

struct PeerMarker {
  int id = 0;
  std::uint32_t position = 0;
  std::string name;
};

struct SndfileMetadata {
  bool opened = false;
  std::string error;
  bool hasInstrument = false;
  int basenote = 0;
  int detune = 0;  // WAV: cents above the unity note (0..99); AIFF: the INST detune
  int gain = 0;
  int keyLow = 0, keyHigh = 0, velocityLow = 0, velocityHigh = 0;
  std::vector<PeerLoop> loops;
  std::vector<PeerCue> cues;
  std::string log;  // libsndfile's parse log, as sndfile-info prints it
  // From the log of an AIFF file: the INST play modes as libsndfile logs them
  // (800 + the raw mode) and the markers; empty for WAV.
  std::vector<int> aiffPlayModes;
  std::vector<PeerMarker> aiffMarkers;
  // sf_get_string's title, artist, copyright and comment; empty when absent.
  std::string title, artist, copyright, comment;
};

SndfileMetadata readMetadataWithSndfile(const std::filesystem::path& file);

// Text bytes as libsndfile hands them over, as UTF-8: WAV texts that are not
// UTF-8 as Windows-1252, AIFF texts as Mac OS Roman (with the euro sign and
// the logo of the current table).
std::string decoded(const std::string& bytes, bool wav);

// Whether libsndfile's parse log reports something wrong with the file.
std::string sndfileLogComplaint(const std::string& log);

}  // namespace korvalt::interop
