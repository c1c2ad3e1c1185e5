#pragma once
// A FLAC file as a Sound: the WAV or AIFF metadata its foreign blocks keep,
// then its Vorbis comments, around the stream's own sample format.

#include "engine/byte_view.h"
#include "engine/flac_format.h"
#include "engine/sound.h"
#include "engine/sound_format.h"

namespace korvalt {

// Reads a whole FLAC file's metadata; fails as readFlac does, or when the
// foreign blocks are damaged or do not describe the stream's audio.
Sound readFlacSound(ByteView file);
Sound soundOf(const FlacInfo& info);

// The format a FLAC file converts back to: the one its foreign blocks came
// from, WAV without any.
SoundFormat restoredFormat(const FlacInfo& info);

// The Vorbis comment names of the text fields, and of the first loop as
// trackers and game-audio tools store it (frames).
inline constexpr const char* kLoopStartTag = "LOOPSTART";
inline constexpr const char* kLoopLengthTag = "LOOPLENGTH";
const char* vorbisCommentName(TextField field);

}  // namespace korvalt
