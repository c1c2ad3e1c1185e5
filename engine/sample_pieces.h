#pragma once
// The one loop that carries a file's sample frames from the source to the
// output in pieces of about 2 MiB, for both directions.
//
// Two lanes take the pieces in turn: the caller's thread and one helper
// thread each read a piece into a buffer of their own, convert it into
// another and write it at its place in the file, one lane writing at a time,
// so that one lane reads and converts while the other's bytes go through the
// system's write path, each on data still in its own core's cache. The first
// piece, and a file of one piece, run on the caller's thread alone; no lane
// takes a piece more than a few past the last one reported.
//
// What the caller sees stays on its thread and in order: progress after each
// piece, in piece order, once the piece and all before it are written; the
// first error of either lane, or the first piece a check refused. An
// exception from progress (a cancel) leaves as soon as the piece under way in
// the other lane is done.

#include <cstdint>
#include <functional>
#include <span>

#include "engine/conversion_types.h"
#include "engine/mapped_file.h"
#include "engine/output_file.h"

namespace korvalt {

struct SamplePieces {
  std::uint64_t frames = 0;          // frames to carry
  std::uint64_t sourceOffset = 0;    // of the first frame in the source
  std::uint64_t sourceFrameBytes = 0;
  std::uint64_t outputFrameBytes = 0;
  std::uint64_t framesPerPiece = 0;  // at least 1
};

// Converts frames whole frames of in into out; in is a copy of the source's
// bytes, read for this piece.
using ConvertFrames =
    std::function<void(std::span<const std::uint8_t> in, std::span<std::uint8_t> out, std::uint64_t frames)>;

// Whether frames whole frames of in can be converted as the caller means to:
// false when they do not fit that conversion (low bytes it would drop hold
// bits). Runs on the same bytes, before convert.
using CheckFrames = std::function<bool(std::span<const std::uint8_t> in, std::uint64_t frames)>;

enum class SamplePass {
  written,  // every frame
  refused,  // a check said no; what was written is incomplete
};

// Writes the converted frames after what out holds, reporting progress as the
// fraction of frames written. The source's bytes are read with
// MappedFile::readAt; a source shortened meanwhile fails with an I/O error.
void writeSamplePieces(MappedFile& source, const SamplePieces& pieces, const ConvertFrames& convert, OutputFile& out,
                       const ProgressCallback& progress);

// The same, each piece offered to check first: the first piece it refuses
// stops the pass unconverted, as soon as the piece under way in the other
// lane is done.
[[nodiscard]] SamplePass writeSamplePieces(MappedFile& source, const SamplePieces& pieces, const CheckFrames& check,
                                           const ConvertFrames& convert, OutputFile& out,
                                           const ProgressCallback& progress);

}  // namespace korvalt
