#include "engine/mapped_read_guard.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <cerrno>
#include <filesystem>

#ifndef _WIN32
#include "tests/support/child_process.h"
#endif
#include "engine/conversion_error.h"
#include "engine/mapped_file.h"
#include "engine/wav_format.h"
#include "tests/support/chunk_builder.h"
#include "tests/support/temp_dir.h"

namespace korvalt {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::TempDir;

// Sample data over several pages with the loops behind it.
Bytes wavWithLoopsAtTheEnd() {
  return test::ChunkFile::wav()
      .chunk("fmt ", test::fmtPcm(1, 44100, 16))
      .chunk("data", Bytes(5 * 4096, 0x22))
      .chunk("smpl", test::smplData(60, 0, {{1, 0, 10, 49, 0, 0}}))
      .build();
}

#ifdef _WIN32
// The page of x86-64 and of ARM64 Windows.
std::uint64_t pageBytes() { return 4096; }
#else
std::uint64_t pageBytes() { return static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE)); }
#endif

// Another program shortens the file after it was mapped: the header parse
// touches pages that are gone and fails with an I/O error, not the process.
TEST(MappedReadGuard, HeaderParseOfAShortenedFileIsAnIoError) {
  const struct {
    const char* what;
    std::uint64_t keptBytes;
  } cases[] = {
      {"emptied", 0},
      {"loops cut off", 2 * pageBytes()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const TempDir dir;
    test::writeFile(dir / "in.wav", wavWithLoopsAtTheEnd());
    const MappedFile mapped(dir / "in.wav");
    const auto whole = guardedMappedRead(mapped, [&] { return readWav(mapped.view()); });
    ASSERT_TRUE(whole.sampler.has_value());
#ifdef _WIN32
    std::error_code shortened;
    fs::resize_file(dir / "in.wav", c.keptBytes, shortened);
    if (shortened) GTEST_SKIP() << "the system does not let a mapped file be shortened: " << shortened.message();
#else
    fs::resize_file(dir / "in.wav", c.keptBytes);
#endif
    try {
      guardedMappedRead(mapped, [&] { return readWav(mapped.view()); });
      ADD_FAILURE() << "no error";
    } catch (const fs::filesystem_error& e) {
      EXPECT_EQ(e.code().value(), EIO);
      EXPECT_EQ(e.path1(), dir / "in.wav");
    }
  }
}

// readAt reads through the file: the bytes as they are now, and past a new
// end the same I/O error as a lost page of the mapping.
TEST(MappedReadGuard, ReadAtReadsTheFileAndFailsPastItsEnd) {
  const TempDir dir;
  Bytes bytes(3 * pageBytes() + 100);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 13 + i / 256);
  test::writeFile(dir / "in", bytes);
  const MappedFile mapped(dir / "in");
  Bytes got(pageBytes() + 7);
  mapped.readAt(pageBytes() - 3, got);
  EXPECT_EQ(got, Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(pageBytes() - 3),
                       bytes.begin() + static_cast<std::ptrdiff_t>(2 * pageBytes() + 4)));
#ifdef _WIN32
  std::error_code shortened;
  fs::resize_file(dir / "in", pageBytes(), shortened);
  if (shortened) GTEST_SKIP() << "the system does not let a mapped file be shortened: " << shortened.message();
#else
  fs::resize_file(dir / "in", pageBytes());
#endif
  const struct {
    const char* what;
    std::uint64_t offset;
  } cases[] = {
      {"across the new end", pageBytes() - 3},
      {"wholly past it", 2 * pageBytes()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      mapped.readAt(c.offset, got);
      ADD_FAILURE() << "no error";
    } catch (const fs::filesystem_error& e) {
      EXPECT_EQ(e.code().value(), EIO);
      EXPECT_EQ(e.path1(), dir / "in");
    }
  }
}

// A guard inside another hands the watch back when it ends: the outer read
// still fails cleanly on a page that is gone, in a child so that a missing
// guard cannot end the test run.
TEST(MappedReadGuard, InnerGuardRestoresTheOuterOne) {
#ifdef _WIN32
  GTEST_SKIP() << "runs in a forked child, which Windows has not";
#else
  const TempDir dir;
  test::writeFile(dir / "outer", Bytes(4 * pageBytes(), 1));
  test::writeFile(dir / "inner", Bytes(pageBytes(), 2));
  const int status = test::runInChild([&] {
    const MappedFile outer(dir / "outer");
    const MappedFile inner(dir / "inner");
    fs::resize_file(dir / "outer", pageBytes());
    try {
      guardedMappedRead(outer, [&] {
        const int innerByte = guardedMappedRead(inner, [&] { return int{inner.view().u8(0)}; });
        if (innerByte != 2) throw std::runtime_error("inner read");
        volatile std::uint8_t gone = outer.view().u8(3 * pageBytes());
        (void)gone;
      });
      return 10;
    } catch (const fs::filesystem_error& e) {
      return e.code().value() == EIO && e.path1() == dir / "outer" ? 0 : 11;
    }
  });
  EXPECT_EQ(status, 0);
#endif
}

}  // namespace
}  // namespace korvalt
