#pragma once
// Reads a sound file with libsndfile, an independent reader, to judge what
// the converters wrote.

#include <sndfile.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace korvalt::test {

struct SndfileContents {
  int channels = 0;
  int sampleRate = 0;
  int format = 0;  // SF_FORMAT_* major | subtype
  sf_count_t frames = 0;
  std::vector<int> samples;  // interleaved, each scaled to 32 bits by libsndfile
  std::optional<SF_INSTRUMENT> instrument;
  std::vector<SF_CUE_POINT> cues;
  // The texts libsndfile reads from LIST/INFO or the AIFF text chunks, as
  // their bytes; empty when absent.
  std::string title, artist, copyright, comment;
};

// sf_get_string's text of this type; empty when absent.
inline std::string sndfileString(SNDFILE* file, int type) {
  const char* value = sf_get_string(file, type);
  return value == nullptr ? std::string() : std::string(value);
}

inline SndfileContents readWithSndfile(const std::filesystem::path& path) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (file == nullptr) throw std::runtime_error("libsndfile cannot open " + path.string() + ": " + sf_strerror(nullptr));
  SndfileContents contents;
  contents.channels = info.channels;
  contents.sampleRate = info.samplerate;
  contents.format = info.format;
  contents.frames = info.frames;
  contents.samples.resize(static_cast<std::size_t>(info.frames) * static_cast<std::size_t>(info.channels));
  const sf_count_t read = sf_readf_int(file, contents.samples.data(), info.frames);
  contents.samples.resize(static_cast<std::size_t>(read) * static_cast<std::size_t>(info.channels));

  SF_INSTRUMENT instrument{};
  if (sf_command(file, SFC_GET_INSTRUMENT, &instrument, sizeof instrument) == SF_TRUE) contents.instrument = instrument;
  std::uint32_t cueCount = 0;
  if (sf_command(file, SFC_GET_CUE_COUNT, &cueCount, sizeof cueCount) == SF_TRUE && cueCount > 0) {
    SF_CUES cues{};
    if (sf_command(file, SFC_GET_CUE, &cues, sizeof cues) == SF_TRUE) {
      for (std::uint32_t i = 0; i < cues.cue_count && i < 100; ++i) contents.cues.push_back(cues.cue_points[i]);
    }
  }
  contents.title = sndfileString(file, SF_STR_TITLE);
  contents.artist = sndfileString(file, SF_STR_ARTIST);
  contents.copyright = sndfileString(file, SF_STR_COPYRIGHT);
  contents.comment = sndfileString(file, SF_STR_COMMENT);
  sf_close(file);
  return contents;
}

}  // namespace korvalt::test
