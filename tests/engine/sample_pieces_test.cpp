#include "engine/sample_pieces.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#endif

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include "tests/support/child_process.h"
#endif
#include "tests/support/temp_dir.h"

namespace korvalt {
namespace {

namespace fs = std::filesystem;
using test::hiddenEntries;
using test::readFile;
using test::TempDir;
using test::writeFile;
using Bytes = std::vector<std::uint8_t>;

const Bytes kHeader = {'H', 'E', 'A', 'D', 'E', 'R', '!'};  // odd length: pieces land unaligned
const Bytes kTrailer = {'E', 'N', 'D'};
const Bytes kOld = {'o', 'l', 'd'};
constexpr std::uint64_t kSourceOffset = 45;

// A source of frames of inBytes bytes after kSourceOffset bytes of header,
// each byte distinct from its neighbours.
Bytes sourceBytes(std::uint64_t frames, std::uint64_t inBytes) {
  Bytes bytes(kSourceOffset + frames * inBytes);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
  return bytes;
}

// A source of 4-byte frames after kSourceOffset bytes of header, each frame
// holding its number, so that a conversion can tell which frames it was given.
Bytes numberedFrames(std::uint64_t frames) {
  Bytes bytes = sourceBytes(0, 4);
  for (std::uint64_t f = 0; f < frames; ++f) {
    for (int b = 0; b < 4; ++b) bytes.push_back(static_cast<std::uint8_t>(f >> (8 * b)));
  }
  return bytes;
}

// The number numberedFrames gave the first frame of in.
std::uint64_t firstFrameNumber(std::span<const std::uint8_t> in) {
  return std::uint64_t{in[0]} | std::uint64_t{in[1]} << 8 | std::uint64_t{in[2]} << 16 | std::uint64_t{in[3]} << 24;
}

// The stand-in conversion: each frame's first outBytes bytes in reverse.
void reverseFrames(std::span<const std::uint8_t> in, std::span<std::uint8_t> out, std::uint64_t frames,
                   std::uint64_t inBytes, std::uint64_t outBytes) {
  for (std::uint64_t f = 0; f < frames; ++f) {
    for (std::uint64_t b = 0; b < outBytes; ++b) out[f * outBytes + b] = in[f * inBytes + outBytes - 1 - b];
  }
}

// Header, every frame converted in one go, trailer: what any way of cutting
// the frames into pieces must give.
Bytes expectedFile(const Bytes& source, const SamplePieces& shape) {
  Bytes out = kHeader;
  Bytes samples(shape.frames * shape.outputFrameBytes);
  reverseFrames(std::span(source).subspan(kSourceOffset), samples, shape.frames, shape.sourceFrameBytes,
                shape.outputFrameBytes);
  out.insert(out.end(), samples.begin(), samples.end());
  out.insert(out.end(), kTrailer.begin(), kTrailer.end());
  return out;
}

SamplePieces shapeOf(std::uint64_t frames, std::uint64_t framesPerPiece, std::uint64_t inBytes,
                     std::uint64_t outBytes) {
  SamplePieces shape;
  shape.frames = frames;
  shape.sourceOffset = kSourceOffset;
  shape.sourceFrameBytes = inBytes;
  shape.outputFrameBytes = outBytes;
  shape.framesPerPiece = framesPerPiece;
  return shape;
}

ConvertFrames reverseConversion(const SamplePieces& shape) {
  return [&shape](std::span<const std::uint8_t> in, std::span<std::uint8_t> out, std::uint64_t frames) {
    reverseFrames(in, out, frames, shape.sourceFrameBytes, shape.outputFrameBytes);
  };
}

TEST(SamplePieces, EveryCutGivesTheSameBytesAndProgressInOrderOnTheCallersThread) {
  const struct {
    const char* name;
    SamplePieces shape;
  } cases[] = {
      {"no frames", shapeOf(0, 100, 4, 4)},
      {"one piece", shapeOf(1000, 4096, 4, 4)},
      {"exactly one full piece", shapeOf(4096, 4096, 4, 4)},
      {"two pieces, the last short", shapeOf(4097, 4096, 4, 4)},
      {"many pieces, bytes dropped", shapeOf(100000, 3000, 4, 3)},
      {"one frame per piece", shapeOf(300, 1, 6, 6)},
      {"frames of odd size", shapeOf(50001, 777, 3, 3)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TempDir dir;
    const Bytes source = sourceBytes(c.shape.frames, c.shape.sourceFrameBytes);
    writeFile(dir / "in", source);
    std::vector<double> fractions;
    bool otherThread = false;
    const auto caller = std::this_thread::get_id();
    {
      MappedFile mapped(dir / "in");
      OutputFile out(dir / "out", kHeader);
      writeSamplePieces(mapped, c.shape, reverseConversion(c.shape), out, [&](double fraction) {
        otherThread = otherThread || std::this_thread::get_id() != caller;
        fractions.push_back(fraction);
      });
      out.append(kTrailer);
      out.commit();
    }
    EXPECT_EQ(readFile(dir / "out"), expectedFile(source, c.shape));
    EXPECT_FALSE(otherThread) << "progress reported on another thread";
    // One report per piece, each the fraction of frames written up to its end.
    const std::uint64_t pieces = (c.shape.frames + c.shape.framesPerPiece - 1) / c.shape.framesPerPiece;
    ASSERT_EQ(fractions.size(), pieces);
    for (std::uint64_t i = 0; i < pieces; ++i) {
      const auto framesDone = std::min(c.shape.frames, (i + 1) * c.shape.framesPerPiece);
      EXPECT_DOUBLE_EQ(fractions[i], static_cast<double>(framesDone) / static_cast<double>(c.shape.frames))
          << "piece " << i;
    }
  }
}

struct Stop {};

// A cancel from progress, or a failure in either lane's piece, ends the
// loop with that exception: the pieces started after it are at most the one
// the other lane had under way, and the output stays as it was.
TEST(SamplePieces, CancelOrFailureEndsWithinOnePiece) {
  // 64 pieces, each long enough to outlast the throwing of an exception.
  const SamplePieces shape = shapeOf(64 * 16384, 16384, 4, 4);
  const struct {
    const char* name;
    int cancelAtReport;          // 0: never
    std::uint64_t failingPiece;  // 64: none
  } cases[] = {
      {"cancel at the first report", 1, 64},
      {"cancel at the tenth report", 10, 64},
      {"the first piece fails", 0, 0},
      {"a middle piece fails", 0, 31},
      {"the last piece fails", 0, 63},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TempDir dir;
    writeFile(dir / "in", numberedFrames(shape.frames));
    writeFile(dir / "out", kOld);
    std::atomic<int> started{0};
    std::atomic<int> startedAtStop{-1};
    int reports = 0;
    MappedFile mapped(dir / "in");
    const ConvertFrames convert = [&](std::span<const std::uint8_t> in, std::span<std::uint8_t> piece,
                                      std::uint64_t frames) {
      const auto index = firstFrameNumber(in) / shape.framesPerPiece;
      if (index == c.failingPiece) {
        startedAtStop = started.load();
        throw std::runtime_error("piece failed");
      }
      ++started;
      reverseFrames(in, piece, frames, shape.sourceFrameBytes, shape.outputFrameBytes);
    };
    bool threw = false;
    try {
      OutputFile out(dir / "out", kHeader);
      writeSamplePieces(mapped, shape, convert, out, [&](double) {
        if (++reports == c.cancelAtReport) {
          startedAtStop = started.load();
          throw Stop{};
        }
      });
      out.commit();
    } catch (const Stop&) {
      threw = c.cancelAtReport != 0;
    } catch (const std::runtime_error&) {
      threw = c.failingPiece < 64;
    }
    EXPECT_TRUE(threw);
    EXPECT_LE(started.load() - startedAtStop.load(), 1);
    EXPECT_EQ(readFile(dir / "out"), kOld);
    EXPECT_TRUE(hiddenEntries(dir.path()).empty());
  }
}

// A check that refuses a piece, in either lane, ends the pass with that
// answer and no exception: that piece is not converted, the pieces started
// after it are at most the one the other lane had under way, and the output
// stays as it was. A check that refuses none leaves the bytes as without it.
TEST(SamplePieces, RefusedPieceEndsThePassWithinOnePiece) {
  const SamplePieces shape = shapeOf(32 * 16384, 16384, 4, 4);
  const struct {
    const char* name;
    std::uint64_t refusedPiece;  // 32: none
  } cases[] = {
      {"the first piece refused", 0},
      {"a middle piece refused", 15},
      {"the last piece refused", 31},
      {"none refused", 32},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TempDir dir;
    const Bytes source = numberedFrames(shape.frames);
    writeFile(dir / "in", source);
    writeFile(dir / "out", kOld);
    std::atomic<int> started{0};
    std::atomic<int> startedAtRefusal{-1};
    std::atomic<bool> refusedConverted{false};
    MappedFile mapped(dir / "in");
    const auto indexOf = [&](std::span<const std::uint8_t> in) { return firstFrameNumber(in) / shape.framesPerPiece; };
    const CheckFrames check = [&](std::span<const std::uint8_t> in, std::uint64_t) {
      if (indexOf(in) != c.refusedPiece) return true;
      startedAtRefusal = started.load();
      return false;
    };
    const ConvertFrames convert = [&](std::span<const std::uint8_t> in, std::span<std::uint8_t> piece,
                                      std::uint64_t frames) {
      if (indexOf(in) == c.refusedPiece) refusedConverted = true;
      ++started;
      reverseFrames(in, piece, frames, shape.sourceFrameBytes, shape.outputFrameBytes);
    };
    SamplePass pass = SamplePass::written;
    {
      OutputFile out(dir / "out", kHeader);
      pass = writeSamplePieces(mapped, shape, check, convert, out, nullptr);
      if (pass == SamplePass::written) {
        out.append(kTrailer);
        out.commit();
      }
    }
    EXPECT_FALSE(refusedConverted.load());
    if (c.refusedPiece < 32) {
      EXPECT_EQ(pass, SamplePass::refused);
      EXPECT_LE(started.load() - startedAtRefusal.load(), 1);
      EXPECT_EQ(readFile(dir / "out"), kOld);
    } else {
      EXPECT_EQ(pass, SamplePass::written);
      EXPECT_EQ(readFile(dir / "out"), expectedFile(source, shape));
    }
    EXPECT_TRUE(hiddenEntries(dir.path()).empty());
  }
}

// A write refused by the system in the middle of the pieces (a size limit,
// as a full disk would) comes back as the system's error, with nothing left.
TEST(SamplePieces, RefusedWriteIsTheSystemsError) {
#ifdef _WIN32
  GTEST_SKIP() << "a file-size limit (RLIMIT_FSIZE) is POSIX";
#else
  const SamplePieces shape = shapeOf(4 * 1024 * 1024 / 4, 16 * 1024, 4, 4);  // 4 MiB in 64 pieces
  const TempDir dir;
  writeFile(dir / "in", sourceBytes(shape.frames, shape.sourceFrameBytes));
  const int status = test::runInChild([&] {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{1 << 20, 1 << 20};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 20;
    try {
      MappedFile mapped(dir / "in");
      OutputFile out(dir / "out", kHeader);
      writeSamplePieces(mapped, shape, reverseConversion(shape), out, nullptr);
      return 10;
    } catch (const fs::filesystem_error& e) {
      return e.code().value() == EFBIG ? 0 : 12;
    }
  });
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(fs::exists(dir / "out"));
  EXPECT_TRUE(hiddenEntries(dir.path()).empty());
#endif
}

}  // namespace
}  // namespace korvalt
