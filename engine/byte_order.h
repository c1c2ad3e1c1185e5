#pragma once
// The byte order of a container's integers, set once per file: RIFF is
// little-endian, IFF (AIFF, AIFF-C) big-endian.

namespace korvalt {

enum class ByteOrder {
  littleEndian,
  bigEndian,
};

}  // namespace korvalt
