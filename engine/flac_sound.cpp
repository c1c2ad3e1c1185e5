/*
 * Builds a Sound from a FLAC file's metadata by merging three sources in a fixed order. The
 * foreign WAV or AIFF chunks come first, the stream's own values then correct or replace what they
 * say about the audio, and Vorbis comments fill text and loops that are still empty. soundOf works
 * from a FlacInfo alone, and readFlacSound adds the audio length, for which the file size is
 * needed.
 */
#include "engine/flac_sound.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/aiff_sound.h"
#include "engine/conversion_error.h"
#include "engine/wav_sound.h"
#include "text/texts.h"

namespace korvalt {

namespace {

// Folds ASCII letters only, independent of the locale. The lengths must match too, so "LOOP" does
// not match "LOOPSTART".
bool sameName(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [&](char x, char y) { return lower(x) == lower(y); });
}

// The value of the first comment of that name; Vorbis names ignore case.
std::optional<std::string> commentValue(const FlacInfo& info, std::string_view name) {
  for (const std::string& comment : info.comments) {
    // Only the first equals sign separates name and value, so "TITLE=a=b" has the value "a=b".
    // Entries without one are passed over.
    const auto equals = comment.find('=');
    if (equals == std::string::npos) continue;
    if (sameName(std::string_view(comment).substr(0, equals), name)) return comment.substr(equals + 1);
  }
  return std::nullopt;
}

// The whole text must be a decimal number that fits 64 bits. "12 ", "-1" and "12ab" give no value,
// like a missing comment.
std::optional<std::uint64_t> frameValue(const std::optional<std::string>& text) {
  if (!text || text->empty()) return std::nullopt;
  std::uint64_t value = 0;
  const char* end = text->data() + text->size();
  const auto [at, error] = std::from_chars(text->data(), end, value);
  if (error != std::errc() || at != end) return std::nullopt;
  return value;
}

// The tags fill what the foreign blocks left empty.
void readTags(const FlacInfo& info, Sound& sound) {
  for (const TextField field : kTextFields) {
    if (!sound.text[field].empty()) continue;
    if (auto value = commentValue(info, vorbisCommentName(field))) sound.text[field] = std::move(*value);
  }
  // Loops from the foreign blocks win as a whole, and the tags are not merged into them.
  if (!sound.loops.empty()) return;
  const auto start = frameValue(commentValue(info, kLoopStartTag));
  const auto length = frameValue(commentValue(info, kLoopLengthTag));
  // Both tags are needed. The sum is tested by subtraction first, since start plus length could
  // wrap to an end before the start.
  if (!start || !length || *length == 0 || *length > UINT64_MAX - *start) return;
  SoundLoop loop;
  loop.start = *start;
  loop.end = *start + *length;
  loop.number = 1;
  sound.loops.push_back(loop);
}

// The WAV or AIFF reader sees the rebuilt bytes, not the FLAC file. Its data position and chunk
// list describe that buffer, so soundOf replaces them.
Sound foreignSound(const FlacInfo& info) {
  const std::vector<std::uint8_t> bytes = foreignContainerBytes(info);
  const ByteView view(bytes);
  return info.foreign == ForeignContainer::wav ? readWavSound(view) : readAiffSound(view);
}

}  // namespace

const char* vorbisCommentName(TextField field) {
  switch (field) {
    case TextField::title:
      return "TITLE";
    case TextField::artist:
      return "ARTIST";
    case TextField::copyright:
      return "COPYRIGHT";
    case TextField::comment:
      break;
  }
  return "COMMENT";
}

SoundFormat restoredFormat(const FlacInfo& info) {
  return info.foreign == ForeignContainer::aiff ? SoundFormat::aiff : SoundFormat::wav;
}

Sound soundOf(const FlacInfo& info) {
  const FlacStreamInfo& stream = info.stream;
  // Rounds up to whole bytes: 12 bits take 2 bytes, and 20 bits take 3.
  const std::int64_t container = (stream.bitsPerSample + 7) / 8;
  Sound sound;
  if (info.foreign != ForeignContainer::none) {
    sound = foreignSound(info);
    // A different channel count means the metadata belongs to other audio, so it fails.
    // Differences in rate or width are settled below in favour of the stream.
    if (sound.channels != stream.channels) {
      throw ConversionError(ConversionError::Code::damagedFlac,
                            tr("its foreign metadata gives another number of channels than its audio"));
    }
    // A rate the container states more exactly than FLAC's whole hertz stays.
    if (std::round(sound.sampleRate) != static_cast<double>(stream.sampleRate)) sound.sampleRate = stream.sampleRate;
    // The container's significant bits stand where its samples are as wide as the stream's.
    if (sound.encoding.containerBytes != container) sound.encoding.bits = stream.bitsPerSample;
    // Set only after the comparison above, which needs the width the foreign metadata gave.
    sound.encoding.containerBytes = container;
    sound.notCarried.insert(sound.notCarried.begin(), info.otherBlocks.begin(), info.otherBlocks.end());
  } else {
    sound.channels = stream.channels;
    sound.sampleRate = stream.sampleRate;
    sound.encoding = {stream.bitsPerSample, container, ByteOrder::littleEndian, false};
    sound.notCarried = info.otherBlocks;
  }
  sound.format = SoundFormat::flac;
  sound.frames = stream.totalFrames;
  // The length stays 0 because a FlacInfo does not hold the file size.
  sound.data = {static_cast<std::int64_t>(info.audioOffset), 0, false};
  // Has to follow the foreign metadata, since it fills only what is empty by now.
  readTags(info, sound);
  sound.chunks = info.blocks;
  sound.chunksNotListed = info.blocksNotListed;
  return sound;
}

Sound readFlacSound(ByteView file) {
  Sound sound = soundOf(readFlac(file));
  // Covers the compressed audio from the first frame to the end of the file.
  sound.data.length = static_cast<std::int64_t>(file.size()) - sound.data.offset;
  return sound;
}

}  // namespace korvalt
